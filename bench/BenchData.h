#pragma once

#include <QString>
#include <functional>
#include <vector>

class Connection;
class Dataset;

// Scratch data for benchmarks: realistic Chinese customers and contacts.
namespace BenchData {
// The median of `repeat` timed runs of work, in milliseconds.
double medianMs(int repeat, const std::function<void()> &work);
// Inserts `customers` customers (codes 1..n) and `contactsPerCustomer` contacts each.
void fill(Connection &connection, int customers, int contactsPerCustomer);
// The process's resident memory now.
qint64 residentBytes();
// The middle value (0 for none).
double median(std::vector<double> values);

struct LoadRun
{
    double firstRowsMs = 0, fullMs = 0, longestBlockMs = 0;
    int rowsBeforeBlock = 0, rowsAfterBlock = 0; // where in the load the longest block fell
    qint64 bytes = 0;         // what the dataset holds for the rows
    qint64 residentBytes = 0; // growth of the process, allocator included
};
// Opens `list` (set to load in the background) with programSql as the browser does and
// lets the event loop run until every row is in.
LoadRun loadInBackground(Dataset &list, const QString &programSql);
}
