// The recycle bin and the change history against the program without them, in one run:
//   delete all selected   N customers (each with contacts, a contact record, a bill and its
//                         lines) deleted one by one as the command does: the cascade keeping
//                         everything in the recycle bin / the same cascade discarding it
//   restore               the same customers put back from the bin (printed, no baseline)
//   customer save         a customer's phone changed through the dataset with its history
//                         line / in a database without the history table
// Usage: bench_recycle [--rows N] [--saves N] [--repeat N]
#include "BenchData.h"
#include "store/Connection.h"
#include "store/Dataset.h"
#include "store/Schema.h"
#include "store/Transaction.h"
#include "store/History.h"
#include "store/queries/Records.h"
#include "store/queries/RecycleBin.h"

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

void line(const char *what, double ours, double raw)
{
    std::printf("%-44s %10.1f ms  without %10.1f ms  ratio %.2f\n", what, ours, raw, raw > 0 ? ours / raw : 0.0);
    std::fflush(stdout);
}

// Customers 1..n with two contacts each (BenchData), then a contact record, a bill and two
// bill lines each.
void fillDatabase(const QString &path, int rows)
{
    Schema::createDatabase(path);
    auto db = Connection::open(path);
    BenchData::fill(*db, rows, 2);
    db->begin();
    db->exec(QStringLiteral("insert into T_Schedule (CustCode, Company, Subject, StartDate, F_User) "
                            "select CustCode, Company, '回访', '2026-12-01', F_User from custom"));
    db->exec(QStringLiteral("insert into T_Bill (BillCode, BillDate, CustCode, CustName, F_User) "
                            "select 'FH' || CustCode, '2026-12-01', CustCode, Company, F_User from custom"));
    db->exec(QStringLiteral("insert into T_BillDetail (BillCode, GoodsCode, GoodsName, Number, SalePrice, Discount, SaleMoney) "
                            "select BillCode, 'G1', '激光打印机', 2, 1999.5, 1, 3999 from T_Bill"));
    db->exec(QStringLiteral("insert into T_BillDetail (BillCode, GoodsCode, GoodsName, Number, SalePrice, Discount, SaleMoney) "
                            "select BillCode, 'G2', '硒鼓', 1, 300, 0.9, 270 from T_Bill"));
    db->commit();
}

// Deletes every customer of the list one by one, as "delete all selected" does.
double deleteAll(Connection &db, bool keep)
{
    Dataset customers(&db);
    customers.setSql(QStringLiteral("select * from custom order by CustID"));
    customers.open();
    customers.waitForLoaded();
    RecycleBin::Keeper keeper(db, QStringLiteral("Admin"));
    QElapsedTimer t;
    t.start();
    while (customers.recordCount() > 0) {
        customers.setCurrentRow(0);
        const QVariant code = customers.value(QStringLiteral("CustCode"));
        const QVariant id = customers.value(QStringLiteral("CustID"));
        if (keep) {
            tryInTransaction(db, [&] {
                Records::deleteCustomerDetails(db, code, keeper.keepCustomer(id, code));
                customers.remove();
            });
        } else {
            const QStringList bills = Records::billCodesOfCustomer(db, code);
            tryInTransaction(db, [&] {
                Records::deleteCustomerDetails(db, code, bills);
                customers.remove();
            });
        }
    }
    return double(t.nsecsElapsed()) / 1e6;
}

// Changes the phone of `count` customers through the dataset, as the editor saves.
double saveCustomers(Connection &db, int count)
{
    Dataset customers(&db);
    customers.setSql(QStringLiteral("select * from custom where CustID<=%1 order by CustID").arg(count));
    customers.open();
    customers.waitForLoaded();
    static int round = 0;
    ++round;
    QElapsedTimer t;
    t.start();
    for (int row = 0; row < customers.recordCount(); ++row) {
        customers.setCurrentRow(row);
        customers.edit();
        customers.setValue(QStringLiteral("tel"), QStringLiteral("0571-%1-%2").arg(round).arg(row));
        customers.post();
    }
    return double(t.nsecsElapsed()) / 1e6 / std::max(1, int(customers.recordCount()));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int rows = option(args, "--rows", 100000);
    const int saves = option(args, "--saves", 500);
    const int repeat = option(args, "--repeat", 3);

    QTemporaryDir folder;
    const QString source = folder.filePath(QStringLiteral("Source.mdb"));
    fillDatabase(source, rows);
    std::printf("%d customers, each with 2 contacts, 1 contact record, 1 bill of 2 lines\n", rows);

    // Interleaved rounds, each on a fresh copy of the same file.
    QList<double> kept, discarded;
    double restored = 0;
    for (int round = 0; round < repeat; ++round) {
        for (bool keep : {false, true}) {
            const QString path = folder.filePath(QStringLiteral("Round.mdb"));
            QFile::remove(path);
            QFile::copy(source, path);
            auto db = Connection::open(path);
            (keep ? kept : discarded).append(deleteAll(*db, keep));
            if (keep && round == 0) {
                QElapsedTimer t;
                t.start();
                for (const RecycleBin::Item &item : RecycleBin::items(*db))
                    RecycleBin::restore(*db, item.id);
                restored = double(t.nsecsElapsed()) / 1e6;
            }
        }
    }
    std::sort(kept.begin(), kept.end());
    std::sort(discarded.begin(), discarded.end());
    line(qPrintable(QStringLiteral("delete all selected (%1 customers)").arg(rows)), kept.at(kept.size() / 2),
         discarded.at(discarded.size() / 2));
    std::printf("%-44s %10.1f ms\n", "restore of every deleted customer", restored);

    // Saves with the history table and without it.
    const QString withHistory = folder.filePath(QStringLiteral("History.mdb"));
    const QString without = folder.filePath(QStringLiteral("NoHistory.mdb"));
    QFile::copy(source, withHistory);
    QFile::copy(source, without);
    auto historyDb = Connection::open(withHistory);
    auto plainDb = Connection::open(without);
    plainDb->exec(QStringLiteral("drop table T_History"));
    History::setOperatorName(QStringLiteral("Admin"));
    QList<double> withTimes, withoutTimes;
    for (int round = 0; round < repeat; ++round) {
        withoutTimes.append(saveCustomers(*plainDb, saves));
        withTimes.append(saveCustomers(*historyDb, saves));
    }
    std::sort(withTimes.begin(), withTimes.end());
    std::sort(withoutTimes.begin(), withoutTimes.end());
    line("customer save (each)", withTimes.at(withTimes.size() / 2), withoutTimes.at(withoutTimes.size() / 2));
    return 0;
}
