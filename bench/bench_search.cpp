// Pinyin search and the duplicate keys at a million customers, each against a raw baseline
// measured in the same run:
//   first screenful   the program's pinyin search (Customers::openMatching: first 100 rows
//                     in hand when open() returns) / a raw `like` of the same names written
//                     in Chinese on the indexed Company column, stepped to 100 rows
//   whole result      the same, stepped to the end on both sides
//   save              a customer saved through the dataset with its keys / without keys
//   import            100,000 rows inserted as the import does, writing down the keys it owes
//                     / without key tables; and the whole import of a .csv of as many rows
//                     (reading, storing, history, keys owed) into a file with its key tables
//                     / the same without. Each is printed again with the keys made after
//                     the import (what the window does in the background once it is done).
//   duplicate scan    Duplicates::groups / raw `group by … having count(*)>1` over the
//                     same normalised keys
//   first keying      SearchKeys::repair of a database without keys (printed, no baseline)
// Usage: bench_search [--rows N] [--import N] [--repeat N] [--keep FILE | --reuse FILE]
//                     [--only search|save|import|scan]
// --keep FILE keeps a copy of the generated, keyed database; --reuse FILE starts from a copy
// of such a file instead of generating one (--rows is then what the file holds).
#include "BenchData.h"
#include "RawEngine.h"
#include "store/Connection.h"
#include "store/Dataset.h"
#include "store/Schema.h"
#include "store/SearchKeys.h"
#include "store/queries/Customers.h"
#include "store/queries/Duplicates.h"
#include "store/queries/Import.h"
#include "sheets/CustomerImport.h"
#include "sheets/SheetRows.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

namespace {

int option(const QStringList &args, const char *name, int fallback)
{
    const int at = int(args.indexOf(QString::fromLatin1(name)));
    return at >= 0 && at + 1 < args.size() ? args.at(at + 1).toInt() : fallback;
}

// Steps a raw statement until `limit` rows (0: all); returns the rows.
int rawRows(RawEngine &raw, const QString &sql, int limit)
{
    sqlite3_stmt *stmt = raw.prepare(sql);
    int rows = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(stmt); ++c)
            sqlite3_column_text(stmt, c);
        if (++rows == limit)
            break;
    }
    sqlite3_finalize(stmt);
    return rows;
}

void line(const char *what, double ours, double raw)
{
    std::printf("%-44s %10.1f ms  raw %10.1f ms  ratio %.2f\n", what, ours, raw, raw > 0 ? ours / raw : 0.0);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int rows = option(args, "--rows", 1000000);
    const int importRows = option(args, "--import", 100000);
    const int repeat = option(args, "--repeat", 5);

    const auto text = [&](const char *name) {
        const int at = int(args.indexOf(QString::fromLatin1(name)));
        return at >= 0 && at + 1 < args.size() ? args.at(at + 1) : QString();
    };
    const QString only = text("--only");
    const auto runs = [&](const char *part) { return only.isEmpty() || only == QLatin1String(part); };

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Custom.mdb"));
    std::unique_ptr<Connection> connection;
    if (const QString reuse = text("--reuse"); !reuse.isEmpty()) {
        QFile::copy(reuse, path);
        connection = Connection::open(path);
        std::printf("customers of %s\n", qPrintable(reuse));
    } else {
        Schema::createDatabase(path);
        connection = Connection::open(path);
        BenchData::fill(*connection, rows, 1);
        QElapsedTimer keying;
        keying.start();
        const qint64 keyed = SearchKeys::repair(*connection);
        std::printf("%d customers; first keying of %lld rows: %.1f ms\n", rows, keyed, double(keying.elapsed()));
    }
    // --keep FILE: a copy of the keyed database, to look at its plans in the engine's shell
    // or to start the next run from.
    if (const QString keep = text("--keep"); !keep.isEmpty()) {
        QFile::remove(keep);
        QFile::copy(path, keep);
    }

    RawEngine raw(path);
    const OperatorScope scope{QStringLiteral("Admin"), true};
    const std::pair<const char *, const char *> keywords[] = {
        {"bj", "北京"}, {"huaxin", "华信"}, {"bjhxkj", "北京华信科技"}, {"cqhdwl", "重庆宏达物流"}};
    for (const auto &[pinyin, chinese] : keywords) {
        if (!runs("search"))
            break;
        const QString shown = QStringLiteral("'%1' against '%2'").arg(QLatin1String(pinyin), QString::fromUtf8(chinese));
        const QString rawSql = QStringLiteral("select * from custom where Company like '%%1%'").arg(QString::fromUtf8(chinese));
        double opened = 0;
        // One list for every key press, as the browser keeps its customer list (and so its
        // read connection, whose opening derives the file's key once).
        Dataset list(connection.get());
        list.setBackgroundLoading(true); // as the customer list loads
        Customers::openMatching(list, scope, QStringLiteral("Company"), QStringLiteral("zzzz"));
        list.close();
        const double first = BenchData::medianMs(repeat, [&] {
            QElapsedTimer t;
            t.start();
            Customers::openMatching(list, scope, QStringLiteral("Company"), QString::fromLatin1(pinyin));
            opened = double(t.nsecsElapsed()) / 1e6;
            list.close();
        });
        const double rawFirst = BenchData::medianMs(repeat, [&] { rawRows(raw, rawSql, 100); });
        line(qPrintable(QStringLiteral("first screenful ") + shown), first, rawFirst);
        std::printf("%-44s %10.1f ms (the window waits this long at most)\n", "  open() returned after", opened);
        const double whole = BenchData::medianMs(repeat, [&] {
            Customers::openMatching(list, scope, QStringLiteral("Company"), QString::fromLatin1(pinyin));
            list.waitForLoaded();
            list.close();
        });
        const double rawWhole = BenchData::medianMs(repeat, [&] { rawRows(raw, rawSql, 0); });
        line("  whole result", whole, rawWhole);
    }

    // A customer saved through the dataset, as the editor saves it, with and without keys.
    const auto saveCustomers = [&](Connection &db, int count) {
        Dataset list(&db);
        list.setSql(QStringLiteral("select * from custom where CustID<0"));
        list.open();
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < count; ++i) {
            list.append();
            list.setValue(QStringLiteral("CustCode"), 9000000 + i);
            list.setValue(QStringLiteral("Company"), QStringLiteral("杭州新世纪电子有限公司%1").arg(i));
            list.setValue(QStringLiteral("tel"), QStringLiteral("0571-8888%1").arg(i % 10000, 4, 10, QLatin1Char('0')));
            list.post();
        }
        return double(t.nsecsElapsed()) / 1e6 / count;
    };
    if (runs("save") || runs("import")) {
        QTemporaryDir plainFolder;
        const QString plainPath = plainFolder.filePath(QStringLiteral("Plain.mdb"));
        Schema::createDatabase(plainPath);
        auto plain = Connection::open(plainPath);
        plain->begin();
        for (const QString &table : Schema::addedTables())
            plain->exec(QStringLiteral("drop table ") + table);
        plain->commit();
        BenchData::fill(*plain, std::min(rows, 100000), 0);
        // The keyed copy: the same rows with their keys. Rounds alternate between the two files,
        // so a disk busy with something else weighs on both alike (a save waits for the disk).
        const QString keyedPath = plainFolder.filePath(QStringLiteral("Keyed.mdb"));
        plain.reset();
        QFile::copy(plainPath, keyedPath);
        plain = Connection::open(plainPath);
        auto keyedCopy = Connection::open(keyedPath);
        SearchKeys::prepare(*keyedCopy);
        SearchKeys::repair(*keyedCopy);
        QList<double> plainSaves, keyedSaves;
        for (int round = 0; runs("save") && round < std::max(3, repeat); ++round) {
            plainSaves.append(saveCustomers(*plain, 100));
            keyedSaves.append(saveCustomers(*keyedCopy, 100));
        }
        std::sort(plainSaves.begin(), plainSaves.end());
        std::sort(keyedSaves.begin(), keyedSaves.end());
        if (runs("save"))
            line("customer save (each)", keyedSaves.at(keyedSaves.size() / 2), plainSaves.at(plainSaves.size() / 2));

        // An import's inserts, with and without the keys of the rows it added: the import
        // writes down the keys it owes; the keys themselves are made after it (timed apart).
        double keyingMs = 0;
        const auto importRowsInto = [&](Connection &db, bool keys) {
            db.begin();
            const qint64 first = Import::highestCustomerCode(db) + 1;
            Import::RowWriter writer(db, {QStringLiteral("Company"), QStringLiteral("tel"), QStringLiteral("address")},
                                     {QStringLiteral("ContactName"), QStringLiteral("tel")});
            Statement maxId(db, QStringLiteral("select coalesce(max(CustID),0) from custom"));
            maxId.step();
            const qint64 before = maxId.value(0).toLongLong();
            Statement maxContact(db, QStringLiteral("select coalesce(max(ContactID),0) from contact"));
            maxContact.step();
            const qint64 contactsBefore = maxContact.value(0).toLongLong();
            for (int i = 0; i < importRows; ++i)
                writer.write(first + i,
                             {QStringLiteral("南京恒通建材有限公司%1").arg(i), QStringLiteral("025-5%1").arg(i, 7, 10, QLatin1Char('0')),
                              QStringLiteral("南京市中山路%1号").arg(i)},
                             {QStringLiteral("陈静"), QStringLiteral("025-5%1").arg(i, 7, 10, QLatin1Char('0'))});
            if (keys) {
                SearchKeys::rowsAddedKeyedLater(db, SearchKeys::Keyed::Customers, before + 1);
                SearchKeys::rowsAddedKeyedLater(db, SearchKeys::Keyed::Contacts, contactsBefore + 1);
                QElapsedTimer keying;
                keying.start();
                SearchKeys::catchUp(db);
                keyingMs = double(keying.nsecsElapsed()) / 1e6;
            }
            db.rollback(); // every round starts from the same rows
        };
        QList<double> plainImports, keyedImports, keyingRuns;
        for (int round = 0; runs("import") && round < std::max(1, repeat / 2); ++round) {
            QElapsedTimer t;
            t.start();
            importRowsInto(*plain, false);
            plainImports.append(double(t.nsecsElapsed()) / 1e6);
            t.restart();
            importRowsInto(*keyedCopy, true);
            keyedImports.append(double(t.nsecsElapsed()) / 1e6 - keyingMs);
            keyingRuns.append(keyingMs);
        }
        std::sort(plainImports.begin(), plainImports.end());
        std::sort(keyedImports.begin(), keyedImports.end());
        std::sort(keyingRuns.begin(), keyingRuns.end());
        if (runs("import")) {
            const double plainMs = plainImports.at(plainImports.size() / 2);
            const double keyedMs = keyedImports.at(keyedImports.size() / 2);
            line(qPrintable(QStringLiteral("import of %1 rows, keys owed").arg(importRows)), keyedMs, plainMs);
            line("  and then their keys made", keyedMs + keyingRuns.at(keyingRuns.size() / 2), plainMs);
        }
    }

    if (runs("import")) {
        // The whole import as the import window runs it (the sheet read, the rows stored,
        // the history line of each customer, the keys), into the keyed file and into the
        // same file without its key tables.
        QTemporaryDir importFolder;
        const QString csv = importFolder.filePath(QStringLiteral("import.csv"));
        {
            QFile file(csv);
            file.open(QIODevice::WriteOnly);
            QByteArray block = "公司名称,联系人,电话,手机,电子信箱,通讯地址,联系人姓名,联系人手机\r\n";
            for (int i = 0; i < importRows; ++i) {
                block += QStringLiteral("南京恒通建材有限公司%1,陈静,025-5%2,139%3,sales%1@hengtong.cn,南京市中山路%1号,陈静,139%3\r\n")
                             .arg(i)
                             .arg(i, 7, 10, QLatin1Char('0'))
                             .arg(i, 8, 10, QLatin1Char('0'))
                             .toUtf8();
                if (block.size() > (1 << 20)) {
                    file.write(block);
                    block.clear();
                }
            }
            file.write(block);
        }
        const QString keyedBase = importFolder.filePath(QStringLiteral("keyed.mdb"));
        const QString unkeyedBase = importFolder.filePath(QStringLiteral("unkeyed.mdb"));
        {
            Schema::createDatabase(keyedBase);
            auto db = Connection::open(keyedBase);
            BenchData::fill(*db, std::min(rows, 100000), 0);
            SearchKeys::prepare(*db);
            SearchKeys::repair(*db);
            CustomerImport::storeTitles(*db, SheetSource::file(csv));
        }
        QFile::copy(keyedBase, unkeyedBase);
        {
            auto db = Connection::open(unkeyedBase);
            db->begin();
            for (const QString &table : Schema::derivedTables())
                db->exec(QStringLiteral("drop table ") + table);
            db->commit();
        }
        const auto wholeImport = [&](const QString &base) {
            const QString round = importFolder.filePath(QStringLiteral("round.mdb"));
            QFile::remove(round);
            QFile::copy(base, round);
            auto db = Connection::open(round);
            QElapsedTimer t;
            t.start();
            CustomerImport::run(*db, SheetSource::file(csv));
            const double importMs = double(t.nsecsElapsed()) / 1e6;
            t.restart();
            SearchKeys::catchUp(*db); // what the window then starts in the background
            return std::make_pair(importMs, double(t.nsecsElapsed()) / 1e6);
        };
        QList<double> unkeyedRuns, keyedRuns, keyingAfter;
        for (int round = 0; round < std::max(3, repeat / 2); ++round) {
            unkeyedRuns.append(wholeImport(unkeyedBase).first);
            const auto [importMs, keysMs] = wholeImport(keyedBase);
            keyedRuns.append(importMs);
            keyingAfter.append(importMs + keysMs);
        }
        std::sort(unkeyedRuns.begin(), unkeyedRuns.end());
        std::sort(keyedRuns.begin(), keyedRuns.end());
        std::sort(keyingAfter.begin(), keyingAfter.end());
        line(qPrintable(QStringLiteral("  whole import of a %1-row .csv, keys owed").arg(importRows)), keyedRuns.at(keyedRuns.size() / 2),
             unkeyedRuns.at(unkeyedRuns.size() / 2));
        line("    and then their keys made (in the background)", keyingAfter.at(keyingAfter.size() / 2),
             unkeyedRuns.at(unkeyedRuns.size() / 2));
    }

    if (runs("scan")) {
        // The duplicate scan against the raw group-bys over the same keys.
        int groups = 0;
        const double scan = BenchData::medianMs(std::max(1, repeat / 2), [&] { groups = int(Duplicates::groups(*connection).size()); });
        const double rawScan = BenchData::medianMs(std::max(1, repeat / 2), [&] {
            for (const char *column : {"CompanyKey", "EmailKey"})
                rawRows(raw, QStringLiteral("select %1, count(*) from T_CustKey where %1 is not null group by %1 having count(*)>1")
                                 .arg(QLatin1String(column)), 0);
            rawRows(raw, QStringLiteral("select PersonKey, count(*) from T_CustKey where PersonKey is not null and CompanyKey is null "
                                        "group by PersonKey having count(*)>1"), 0);
            rawRows(raw, QStringLiteral("select K, count(*) from (select TelKey as K, CustID from T_CustKey where TelKey is not null "
                                        "union select MobileKey as K, CustID from T_CustKey where MobileKey is not null) group by K "
                                        "having count(*)>1"), 0);
        });
        line(qPrintable(QStringLiteral("duplicate scan (%1 groups)").arg(groups)), scan, rawScan);
    }
    return 0;
}
