#include "DataCommands.h"
#include "store/History.h"
#include "KeyInput.h"
#include "sheets/CustomerImport.h"
#include "sheets/Spreadsheet.h"
#include "sheets/WorkbookWriter.h"
#include "store/Today.h"
#include "store/Connection.h"
#include "store/SearchKeys.h"
#include "store/Dataset.h"
#include "store/DatabaseKey.h"
#include "store/DbError.h"
#include "store/KeyRing.h"
#include "store/OutputFile.h"
#include "store/SqlDialect.h"
#include "store/StatementGuard.h"
#include "store/queries/Maintenance.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

namespace {

void say(FILE *stream, const QString &text)
{
    std::fprintf(stream, "%s\n", text.toUtf8().constData());
}

int fail(const QString &text)
{
    say(stderr, text);
    return 1;
}

int usage()
{
    std::fprintf(stderr, "usage: kehu-cli backup FOLDER [--keep N] [--db PATH]\n"
                         "       kehu-cli restore FILE [--db PATH]\n"
                         "       kehu-cli import FILE [--mapping default|saved] [--no-add-date] [--db PATH]\n"
                         "       kehu-cli export \"STATEMENT\" OUT.xlsx [--replace] [--db PATH]\n"
                         "       kehu-cli compact [--db PATH]\n"
                         "       kehu-cli rekey [--db PATH]\n");
    return 2;
}

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// keep > 0: the backup is checked as a restore would check it, and only then are the
// backups in the folder beyond the newest keep removed.
int backup(const QString &folder, const QString &database, int keep)
{
    try {
        if (keep <= 0) {
            const QString target = Maintenance::backupInto(database, QDir::cleanPath(folder));
            say(stdout, QStringLiteral("备份成功,文件备份在:") + shown(target));
            return 0;
        }
        const Maintenance::RotatedBackup done =
            Maintenance::backupAndKeepNewest(database, QDir::cleanPath(folder), Today::date(), keep);
        say(stdout, QStringLiteral("备份成功,文件备份在:") + shown(done.path));
        for (const QString &name : done.removed)
            say(stdout, QStringLiteral("已删除较早的备份: ") + name);
        return 0;
    } catch (const DbError &error) {
        return fail(QStringLiteral("备份失败!\n") + error.text());
    }
}

int restore(const QString &file, const QString &database)
{
    const QString failed = QStringLiteral("数据恢复失败!\n");
    if (!QFileInfo::exists(file))
        return fail(failed + QStringLiteral("文件 \"%1\" 不存在。").arg(shown(file)));
    // A backup made under another key than the database's own: its key is asked for.
    QByteArray key = Maintenance::knownKeyOf(file, database);
    if (key.isEmpty() && DatabaseKey::looksEncrypted(file)) {
        const std::optional<QByteArray> given =
            KeyInput::ask(QStringLiteral("备份文件 \"%1\" 的数据库密码: ").arg(shown(file)), false);
        if (!given)
            return fail(failed + QStringLiteral("没有输入备份文件的数据库密码。"));
        key = DatabaseKey::orDefault(*given);
    }
    const QString refusal = Maintenance::restoreRefusal(file, database, key);
    if (!refusal.isEmpty())
        return fail(failed + refusal);
    const QString safety = Maintenance::safetyCopyPath(database);
    try {
        Maintenance::replaceDatabase(file, database, safety, key);
    } catch (const DbError &error) {
        return fail(failed + error.text());
    }
    say(stdout, QStringLiteral("数据恢复成功!"));
    if (QFileInfo::exists(safety))
        say(stdout, QStringLiteral("替换前的数据库另存为 \"%1\"。").arg(shown(safety)));
    return 0;
}

// The tool runs as no operator: the new customers get today as their date added (unless
// told not to) and no operator.
CustomerImport::FillIns cliFillIns(bool fillDate)
{
    CustomerImport::FillIns fill;
    if (fillDate)
        fill.addedOn = QDate::currentDate();
    return fill;
}

int importCustomers(const QString &file, bool savedMapping, bool fillDate, const QString &database)
{
    // The file is read once for its titles (the first row), then row by row as the rows
    // are stored: a file of any length takes the same memory. The columns the file uses
    // are found by that one reading.
    const SheetSource sheet = SheetSource::file(file);
    CustomerImport::SheetSummary read;
    try {
        read.titles = CustomerImport::sheetTitles(sheet);
    } catch (const SpreadsheetError &error) {
        return fail(error.text());
    }
    try {
        auto connection = Connection::open(database);
        History::setOperatorName(QStringLiteral("kehu-cli")); // the history names the tool
        CustomerImport::storeTitles(*connection, read.titles, !savedMapping);
        CustomerImport::checkMapping(*connection);
        CustomerImport::Summary summary;
        CustomerImport::run(*connection, sheet, {}, &summary, cliFillIns(fillDate));
        // Said before the result, so a script's log shows what was left out.
        read.filledColumns = summary.filledColumns;
        const int unmapped = CustomerImport::unmappedColumnCount(*connection, read);
        if (unmapped > 0)
            say(stdout, QStringLiteral("文件中有 %1 列没有对应的字段,这些列不导入。").arg(unmapped));
        say(stdout, QStringLiteral("导入数据成功!共导入 %1 条记录。").arg(summary.imported));
        if (summary.skippedEmpty > 0)
            say(stdout, QStringLiteral("有 %1 行的对应列都是空的,已跳过。").arg(summary.skippedEmpty));
        // The rows are stored; their search keys are made before the tool ends, so that
        // the workstations find them by pinyin at once. A failure here leaves them owed,
        // made by the program's next opening or duplicate check.
        try {
            SearchKeys::catchUp(*connection);
        } catch (const DbError &error) {
            say(stderr, QStringLiteral("拼音检索和查重所用的索引未能建立,将在下次打开数据库时建立: %1").arg(error.text()));
        }
        return 0;
    } catch (const CustomerImport::Failure &error) {
        return fail(error.text());
    } catch (const DbError &error) {
        return fail(error.text());
    }
}

// The rows are written as they are stepped, none of them kept.
int exportRows(const QString &statement, const QString &out, const QString &database, bool replace)
{
    // Excel's widest default: about ten characters of the default font.
    constexpr int ColumnPixels = 75;
    const OutputFile::Refusal refused = OutputFile::refusal(out, database, replace);
    if (refused == OutputFile::Refusal::Exists)
        return fail(QStringLiteral("导出失败: ") + OutputFile::refusalText(refused, out)
                    + QStringLiteral("要替换它请加 --replace。"));
    if (refused != OutputFile::Refusal::None)
        return fail(QStringLiteral("导出失败: ") + OutputFile::refusalText(refused, out));
    const QString notAllowed = StatementGuard::refusal(statement);
    if (!notAllowed.isEmpty())
        return fail(QStringLiteral("导出失败: ") + notAllowed);
    try {
        auto connection = Connection::openReadOnly(database);
        if (Statement(*connection, SqlDialect::toEngine(statement, connection->engine())).columnCount() == 0)
            return fail(QStringLiteral("导出失败: 只能导出查询(select)的结果。"));
        Dataset rows(connection.get());
        rows.setSql(statement);
        OutputFile target(out);
        WorkbookWriter book(target.temporaryPath());
        QList<FieldKind> kinds;
        int written = 0;
        rows.streamRows(
            [&] {
                const QStringList names = rows.fieldNames();
                for (int c = 0; c < names.size(); ++c) {
                    book.title(c, names.at(c), ColumnPixels);
                    kinds.append(rows.fieldDef(c).kind);
                }
            },
            [&](const QList<QVariant> &values) {
                ++written;
                for (qsizetype c = 0; c < values.size(); ++c)
                    book.cell(written, int(c), kinds.at(c), values.at(c));
            });
        if (!book.close())
            return fail(book.error());
        QString error;
        if (!target.commit(&error))
            return fail(QStringLiteral("导出失败: ") + error);
        say(stdout, QStringLiteral("已导出 %1 行到 \"%2\"。").arg(written).arg(shown(out)));
        return 0;
    } catch (const DbError &error) {
        return fail(QStringLiteral("导出失败: ") + error.text());
    } catch (const std::exception &error) {
        return fail(QString::fromStdString(error.what()));
    }
}

int compact(const QString &database)
{
    // A server's database is tidied while others work on it (VACUUM ANALYZE).
    const bool server = Connection::isServerLocation(database);
    if (!server && !QFileInfo::exists(database))
        return fail(QStringLiteral("压缩数据库失败!\n文件 \"%1\" 不存在。").arg(shown(database)));
    if (!server && Maintenance::inUse(database))
        return fail(QStringLiteral("压缩数据库失败!\n数据库正被其他程序使用,请先关闭其他程序。"));
    if (!Maintenance::compactFile(database))
        return fail(QStringLiteral("压缩数据库失败!"));
    say(stdout, QStringLiteral("压缩数据库成功!"));
    return 0;
}

int rekey(const QString &database)
{
    const QString failed = QStringLiteral("更改数据库密码失败!\n");
    if (Connection::isServerLocation(database))
        return fail(failed + QStringLiteral("服务器上的数据库不用加密密码。"));
    if (!QFileInfo::exists(database))
        return fail(failed + QStringLiteral("文件 \"%1\" 不存在。").arg(shown(database)));
    try {
        // The current key must open the file before a new one is asked for.
        Connection::openReadOnly(database);
    } catch (const DbError &error) {
        if (error.kind() == DbError::Kind::WrongKey)
            return fail(failed + error.text() + QStringLiteral("\n请用环境变量 KEHU_DB_KEY 给出当前的密码。"));
        return fail(failed + error.text());
    }
    const std::optional<QByteArray> given =
        KeyInput::ask(QStringLiteral("新的数据库密码(留空则恢复默认密码): "), true);
    if (!given)
        return fail(failed + QStringLiteral("没有输入新的密码。"));
    try {
        Maintenance::changeKey(database, *given);
    } catch (const DbError &error) {
        return fail(failed + error.text());
    }
    // A keyring that kept the old key keeps the new one; the default key is kept nowhere.
    if (given->isEmpty())
        KeyRing::instance().remove(database);
    else if (KeyRing::instance().read(database))
        KeyRing::instance().store(database, *given);
    say(stdout, given->isEmpty() ? QStringLiteral("数据库已恢复默认密码。") : QStringLiteral("数据库密码已更改。"));
    return 0;
}

} // namespace

bool isDataCommand(const QStringList &args)
{
    static const QStringList Commands = {QStringLiteral("backup"), QStringLiteral("restore"), QStringLiteral("import"),
                                         QStringLiteral("export"), QStringLiteral("compact"),
                                         QStringLiteral("rekey")};
    return !args.isEmpty() && Commands.contains(args.first());
}

int dataCommand(const QStringList &given, const QString &database)
{
    QStringList args = given;
    const QString command = args.takeFirst();
    if (command == QLatin1String("backup")) {
        int keep = 0;
        const int at = args.indexOf(QStringLiteral("--keep"));
        if (at >= 0) {
            bool number = false;
            keep = at + 1 < args.size() ? args.at(at + 1).toInt(&number) : 0;
            if (!number || keep < 1)
                return usage();
            args.remove(at, 2);
        }
        if (args.size() == 1)
            return backup(args.at(0), database, keep);
        return usage();
    }
    if (command == QLatin1String("restore") && args.size() == 1)
        return restore(args.at(0), database);
    if (command == QLatin1String("export")) {
        const bool replace = args.removeAll(QStringLiteral("--replace")) > 0;
        if (args.size() == 2)
            return exportRows(args.at(0), args.at(1), database, replace);
    }
    if (command == QLatin1String("compact") && args.isEmpty())
        return compact(database);
    if (command == QLatin1String("rekey") && args.isEmpty())
        return rekey(database);
    if (command == QLatin1String("import")) {
        const bool fillDate = args.removeAll(QStringLiteral("--no-add-date")) == 0;
        bool saved = false;
        const int mapping = args.indexOf(QStringLiteral("--mapping"));
        if (mapping >= 0) {
            if (mapping + 1 >= args.size())
                return usage();
            const QString how = args.at(mapping + 1);
            if (how != QLatin1String("default") && how != QLatin1String("saved"))
                return usage();
            saved = how == QLatin1String("saved");
            args.remove(mapping, 2);
        }
        if (args.size() == 1)
            return importCustomers(args.at(0), saved, fillDate, database);
    }
    return usage();
}
