/*
 * Turns the print subcommand into a PDF: envelopes, labels and customer sheets from stored
 * customers, a sales bill by its number, or the rows of any select laid out as a grid.
 * printCommand first removes --replace and checks the file named after --pdf, then printReport
 * picks the path by the first word. Each path takes its options out of the argument list, loads a
 * report template from the program directory, fills a values source from datasets on one
 * connection and hands a renderer or grid pager to writePdf. Exit status: 0 written, 1 refused or
 * failed, 2 wrong arguments.
 */
#include "PrintCommand.h"

#include "report/ReportContact.h"
#include "report/GridPages.h"
#include "report/MoneyInCapitals.h"
#include "store/queries/ReportRows.h"
#include "report/ReportRenderer.h"
#include "report/ReportTemplate.h"
#include "report/ReportValues.h"
#include "store/Connection.h"
#include "store/Dataset.h"
#include "store/DbError.h"
#include "store/Gbk.h"
#include "store/OutputFile.h"
#include "store/ProgramDir.h"
#include "store/queries/Bills.h"
#include "store/queries/Shared.h"
#include "store/SqlDialect.h"
#include "store/StatementGuard.h"

#include <cstdio>
#include <optional>
#include <stdexcept>

namespace {

// Returns 2 so that callers can return it directly as the exit status for wrong arguments.
int usage()
{
    std::fprintf(stderr, "usage: kehu-cli print envelope|label|custbasic (--customers 3,5,8 | --all) "
                         "[--contacts main|all] [--default 负责人] [--first N] --pdf OUT.pdf [--replace] [--db PATH]\n"
                         "       kehu-cli print bill BILLNUMBER --pdf OUT.pdf [--replace] [--db PATH]\n"
                         "       kehu-cli print list \"STATEMENT\" [--title TITLE] --pdf OUT.pdf [--replace] [--db PATH]\n");
    return 2;
}

// Removes the first occurrence of name and its value from args, so what remains are positional
// words or unknown ones the callers reject; a second occurrence stays behind. An absent option
// gives an empty string and leaves missingValue untouched, while a name that is the last word sets
// it. Example: ["42","--pdf","a.pdf"] with --pdf returns a.pdf and leaves ["42"].
QString takeOption(QStringList &args, const QString &name, bool *missingValue)
{
    const int at = int(args.indexOf(name));
    if (at < 0)
        return {};
    if (at + 1 >= args.size()) {
        *missingValue = true;
        return {};
    }
    const QString value = args.at(at + 1);
    args.remove(at, 2);
    return value;
}

// The template from the program directory, opened; a missing or damaged one is told on
// stderr.
std::optional<Report::ReportDocument> loadTemplate(const QString &name, const QString &file,
                                                   const QString &contactVariable)
{
    ReportTemplate report(name, file, contactVariable);
    report.load(ProgramDir::readableBase(file));
    QString error;
    auto document = report.document(&error);
    if (!document)
        std::fprintf(stderr, "%s\n", error.toUtf8().constData());
    return document;
}

// Writes the laid-out report to the PDF file and says what was written; 1 on failure.
// The pages go to a temporary file renamed over the named one when complete.
int writePdf(const Report::PageSource &renderer, int rows, const QString &pdf)
{
    QString error;
    OutputFile target(pdf);
    // If either the export or the commit fails, the error it set is printed; the named file is
    // replaced only by a successful commit.
    if (!Report::exportPdf(renderer, target.temporaryPath(), &error) || !target.commit(&error)) {
        std::fprintf(stderr, "%s\n", error.toUtf8().constData());
        return 1;
    }
    std::printf("%d 行，%d 页：%s\n", rows, renderer.pageCount(), pdf.toUtf8().constData());
    return 0;
}

// A stored sales bill as the bill editor prints it: its lines with their amounts, the
// customer of the company name the bill shows, and the total in capital numerals.
int printBill(QStringList args, const QString &database)
{
    bool missing = false;
    const QString pdf = takeOption(args, QStringLiteral("--pdf"), &missing);
    // Exactly one positional word, the bill number, must remain once --pdf is taken out.
    if (missing || pdf.isEmpty() || args.size() != 1)
        return usage();
    const QString number = args.first();
    const auto document = loadTemplate(QStringLiteral("fr_Bills"), QStringLiteral("Reports/fr_Bills.frf"),
                                       QStringLiteral("contactname"));
    if (!document)
        return 1;
    try {
        auto connection = Connection::open(database);
        Dataset header(connection.get()), lines(connection.get()), customer(connection.get()), info(connection.get());
        // The header decides whether the bill exists: an unknown number stops before lines or
        // customer are read.
        Bills::openHeader(header, number);
        if (header.isEmpty()) {
            std::fprintf(stderr, "没有编号为 %s 的销售单。\n", number.toUtf8().constData());
            return 1;
        }
        Bills::addLineAmount(lines);
        Bills::openLines(lines, number);
        // The customer is looked up by the CustName stored in the bill's header.
        Bills::openCustomer(customer, header.text(QStringLiteral("CustName")));
        Shared::openCompanyInfo(info);
        QString inCapitals;
        // An amount the capitals conversion cannot express throws out_of_range; it is reported
        // with its own message and exit 1 instead of a PDF.
        try {
            inCapitals = signedMoneyInCapitals(Bills::linesTotal(lines));
        } catch (const std::out_of_range &) {
            std::fprintf(stderr, "%s\n", moneyOutOfRangeMessage().toUtf8().constData());
            return 1;
        }
        // lines is the dataset the renderer walks; the others are reached under the names Custom,
        // Bill and Info.
        Report::DatasetValues values(&lines);
        values.addDataset(QStringLiteral("Custom"), &customer);
        values.addDataset(QStringLiteral("Bill"), &header);
        values.addDataset(QStringLiteral("Info"), &info);
        Report::ReportRenderer renderer(*document, &values, ProgramDir::deliveredPath());
        // The capitals text is set on the template object Memo_BigMoney directly rather than
        // through a dataset.
        renderer.setObjectText(QStringLiteral("Memo_BigMoney"), inCapitals);
        return writePdf(renderer, lines.recordCount(), pdf);
    } catch (const DbError &failure) {
        std::fprintf(stderr, "%s\n", failure.text().toUtf8().constData());
        return 1;
    }
}

// The rows of any select printed as the windows print a list: columns as wide as their
// content, landscape when they need it, long cells wrapped, columns that do not fit going on
// over further pages with the first column repeated.
int printList(QStringList args, const QString &database)
{
    bool missing = false;
    // Both options share one missing flag, so a bare --title or --pdf at the end leads to usage
    // either way.
    const QString title = takeOption(args, QStringLiteral("--title"), &missing);
    const QString pdf = takeOption(args, QStringLiteral("--pdf"), &missing);
    if (missing || pdf.isEmpty() || args.size() != 1)
        return usage();
    const QString statement = args.first();
    // The statement is screened before any connection opens; a refusal is printed and ends with
    // exit 1.
    const QString notAllowed = StatementGuard::refusal(statement);
    if (!notAllowed.isEmpty()) {
        std::fprintf(stderr, "%s\n", notAllowed.toUtf8().constData());
        return 1;
    }
    try {
        auto connection = Connection::openReadOnly(database);
        // A statement that yields no columns after translation to the engine's dialect is refused
        // before rows are read.
        if (Statement(*connection, SqlDialect::toEngine(statement, connection->engine())).columnCount() == 0) {
            std::fprintf(stderr, "只能打印查询(select)的结果。\n");
            return 1;
        }
        Dataset rows(connection.get());
        rows.setSql(statement);
        // Held through a shared pointer so the cell function below can keep the rows alive by
        // copying it.
        auto cells = std::make_shared<std::vector<QStringList>>();
        Report::GridTable table;
        table.title = title.isEmpty() ? QStringLiteral("列表") : title;
        // The first callback takes the headers, the second turns each row's values into display
        // text; all rows are kept as strings, so memory grows with the result.
        rows.streamRows([&] { table.headers = rows.fieldNames(); },
                        [&](const QList<QVariant> &values) {
                            QStringList line;
                            line.reserve(values.size());
                            for (const QVariant &value : values)
                                line.append(Dataset::displayText(value));
                            cells->push_back(std::move(line));
                        });
        table.rowCount = int(cells->size());
        // value(column) gives an empty string for a column beyond a row's cells.
        table.cell = [cells](int row, int column) { return cells->at(size_t(row)).value(column); };
        Report::GridPrintOptions options;
        options.stretchRows = true;
        const Report::GridPages pages(table, options);
        return writePdf(pages, table.rowCount, pdf);
    } catch (const DbError &failure) {
        std::fprintf(stderr, "%s\n", failure.text().toUtf8().constData());
        return 1;
    }
}

// Why the PDF named after --pdf may not be written (printed on standard error), or empty.
QString outputRefusal(const QStringList &args, const QString &database, bool replace)
{
    // A missing --pdf or one without a value is not refused here; the later parsing turns that
    // into usage.
    const int at = int(args.indexOf(QStringLiteral("--pdf")));
    if (at < 0 || at + 1 >= args.size())
        return {};
    const QString pdf = args.at(at + 1);
    // The verdict depends on the database path and on --replace as well as the output path.
    const OutputFile::Refusal refused = OutputFile::refusal(pdf, database, replace);
    // Only a file that already exists gets the hint about --replace added.
    if (refused == OutputFile::Refusal::Exists)
        return OutputFile::refusalText(refused, pdf) + QStringLiteral("要替换它请加 --replace。");
    return OutputFile::refusalText(refused, pdf);
}

// The customer numbers of --customers: whole numbers separated by commas, nothing else.
std::optional<QVariantList> customerCodes(const QString &list)
{
    // Empty items from doubled or trailing commas are skipped, so "3,,5," gives 3 and 5, and an
    // empty text gives an empty list rather than nothing; one negative or non-numeric item rejects
    // the whole list.
    QVariantList codes;
    for (const QString &item : list.split(u',', Qt::SkipEmptyParts)) {
        bool whole = false;
        const qlonglong code = item.trimmed().toLongLong(&whole);
        if (!whole || code < 0)
            return std::nullopt;
        codes.append(code);
    }
    return codes;
}

// Whether --first names a place on the template's sheet of labels; says why not on stderr.
bool firstLabelFits(const Report::ReportDocument &document, int firstLabel)
{
    // A template that is not a sheet of labels has one place; a sheet of 24 labels accepts --first
    // from 1 to 24.
    const int places = document.labels.active() ? document.labels.perSheet() : 1;
    if (firstLabel >= 1 && firstLabel <= places)
        return true;
    if (places == 1)
        std::fprintf(stderr, "此报表不是标签纸,--first 只能是 1。\n");
    else
        std::fprintf(stderr, "--first 应在 1 到 %d 之间(每张标签纸 %d 个标签)。\n", places, places);
    return false;
}

// Envelopes, labels and customer sheets, or a bill; the output file already checked.
int printReport(QStringList args, const QString &database)
{
    struct Kind
    {
        const char *word, *report, *file, *variable;
    };
    // Per customer report: the word on the command line, the report name, the template file and
    // the contact variable; custbasic names its variable contact_name.
    static const Kind kinds[] = {{"envelope", "fr_Envelop", "Reports/fr_Envelop.frf", "contactname"},
                                 {"label", "fr_EnveLabel", "Reports/fr_Label.frf", "contactname"},
                                 {"custbasic", "fr_CustBasic", "Reports/fr_CustBasic.frf", "contact_name"}};
    if (args.isEmpty())
        return usage();
    // bill and list are handed their remaining words before the customer report kinds are matched,
    // and parse their own options.
    if (args.first() == QLatin1String("bill"))
        return printBill(args.mid(1), database);
    if (args.first() == QLatin1String("list"))
        return printList(args.mid(1), database);
    const Kind *kind = nullptr;
    for (const Kind &k : kinds)
        if (args.first() == QLatin1String(k.word))
            kind = &k;
    if (!kind)
        return usage();
    args.removeFirst();
    bool missing = false;
    const QString customers = takeOption(args, QStringLiteral("--customers"), &missing);
    const QString contacts = takeOption(args, QStringLiteral("--contacts"), &missing);
    const QString defaultGiven = takeOption(args, QStringLiteral("--default"), &missing);
    const QString first = takeOption(args, QStringLiteral("--first"), &missing);
    const QString pdf = takeOption(args, QStringLiteral("--pdf"), &missing);
    const bool all = args.removeAll(QStringLiteral("--all")) > 0;
    // all == !customers.isEmpty() requires exactly one of --all and --customers; anything left in
    // args is an unknown word or a repeated option.
    if (missing || !args.isEmpty() || pdf.isEmpty() || all == !customers.isEmpty()
        || !(contacts.isEmpty() || contacts == u"main" || contacts == u"all"))
        return usage();
    bool firstOk = true;
    // An absent --first gives 0, meaning no starting place is set; an explicit 0 passes here but
    // is refused by firstLabelFits.
    const int firstLabel = first.isEmpty() ? 0 : first.toInt(&firstOk);
    if (!firstOk || firstLabel < 0)
        return usage();
    // With --all the customers text is empty, so this parses to an empty list that is not used.
    const std::optional<QVariantList> givenCodes = customerCodes(customers);
    if (!all && !givenCodes) {
        std::fprintf(stderr, "--customers 须是以逗号分隔的客户编号,例如 3,5,8。\n");
        return 2;
    }
    const bool everyContact = contacts == u"all";
    // The print dialog's default recipient, cut to 20 GBK bytes as it is there.
    const QString defaultContact = Gbk::cut(defaultGiven.isEmpty() ? QStringLiteral("负责人") : defaultGiven, 20);

    // The same variable name goes to the template and to the contact provider.
    const QString variable = QString::fromLatin1(kind->variable);
    const auto document = loadTemplate(QString::fromLatin1(kind->report), QString::fromLatin1(kind->file), variable);
    if (!document)
        return 1;
    if (!first.isEmpty() && !firstLabelFits(*document, firstLabel))
        return 2;
    try {
        auto connection = Connection::open(database);
        // --customers "," parses to an empty list and ends here with exit 1.
        const QVariantList codes = all ? ReportRows::allCustomerCodes(*connection) : *givenCodes;
        if (codes.isEmpty()) {
            std::fprintf(stderr, "没有可打印的客户。\n");
            return 1;
        }
        Dataset rows(connection.get()), info(connection.get());
        ReportRows::openCustomers(rows, codes, everyContact);
        // Codes of customers that do not exist would print an empty page.
        if (rows.recordCount() == 0) {
            std::fprintf(stderr, "没有可打印的客户。\n");
            return 1;
        }
        Shared::openCompanyInfo(info);
        Report::DatasetValues values(&rows);
        values.addDataset(QStringLiteral("Info"), &info);
        // The contact name by the same rule as the windows' printouts.
        ReportContactOptions contact;
        contact.fillContact = true;
        // useMainContact is 0 for --contacts all and 1 otherwise, including when --contacts is
        // absent.
        contact.useMainContact = everyContact ? 0 : 1;
        contact.defaultContact = defaultContact;
        ReportContact::provide(values, contact, rows, variable);
        Report::ReportRenderer renderer(*document, &values, ProgramDir::deliveredPath());
        // The starting label is set only for a positive --first, which firstLabelFits has already
        // checked against the sheet.
        if (firstLabel > 0)
            renderer.setFirstLabel(firstLabel);
        return writePdf(renderer, rows.recordCount(), pdf);
    } catch (const DbError &failure) {
        std::fprintf(stderr, "%s\n", failure.text().toUtf8().constData());
        return 1;
    }
}

} // namespace

int printCommand(QStringList args, const QString &database)
{
    // --replace is removed before any subcommand parses, so it is accepted anywhere in the line.
    const bool replace = args.removeAll(QStringLiteral("--replace")) > 0;
    // The output file is checked before any template or database is opened, so a refused path
    // costs nothing else.
    const QString refusal = outputRefusal(args, database, replace);
    if (!refusal.isEmpty()) {
        std::fprintf(stderr, "%s\n", refusal.toUtf8().constData());
        return 1;
    }
    return printReport(args, database);
}

