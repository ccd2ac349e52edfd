#pragma once

#include <QVariantList>

class Connection;

class Dataset;

// The statements that fill the report rows of the customer reports.
namespace ReportRows {
// The customers with the given codes: "Custom" rows (main contact) or, with every
// contact, "S_ViewCust" rows, one per contact and one for a customer without any.
// Whole-number codes stand in the statement as numbers; any other code is bound as a
// value. An empty list opens nothing and returns false.
bool openCustomers(Dataset &query, const QVariantList &codes, bool everyContact);
} // namespace ReportRows

// Sample rows for the designer's preview: the first customers, or the lines and the
// customer and header of the latest bill.
namespace ReportRows {
void openFirstCustomers(Dataset &query, bool everyContact, int count);
void openLatestBill(Dataset &lines, Dataset &customer, Dataset &header);
// Every customer's code, in the order they were added (printing "all customers").
QVariantList allCustomerCodes(Connection &connection);
} // namespace ReportRows
