// N workstations on one PostgreSQL server, each a thread with its own connection and the
// program's own store layer (the statements of src/store/queries and Dataset, no windows),
// running a clerk's mix for a bounded time: open a category list, search as they type,
// open a customer with its detail pages, change a field and save, add a contact activity,
// save a bill. Prints, for N = 1, 5, 10 and 20, the throughput and the p50/p99 latency of
// each action, and checks at the end that no save was lost and that no stale-row refusal
// was wrong (a refusal only where another workstation really changed the field since it
// was read).
// The server: --uri URI (the database kehu_bench_ws is dropped and made again there),
// else KEHU_TEST_PG_URI. --seconds S per N (default 60), --rows N customers (default
// 100,000), --think MS a clerk's pause between actions (default 1000, varied ±50 %),
// --counts 1,5,10,20. --no-lists leaves out the category lists and searches (the actions
// that read the whole customer table), to tell their load apart from the saves' waits.
#include "BenchData.h"
#include "store/Connection.h"
#include "store/Dataset.h"
#include "store/DbError.h"
#include "store/History.h"
#include "store/Schema.h"
#include "store/ServerDatabase.h"
#include "store/Transaction.h"
#include "store/queries/Bills.h"
#include "store/queries/Contacts.h"
#include "store/queries/Customers.h"

#include <QCoreApplication>
#include <QDate>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

enum Action { CategoryList, SearchKey, OpenCustomer, SaveCustomer, AddActivity, SaveBill, WriteTurn, ActionCount };
const char *const ActionNames[ActionCount] = {"category list", "search keystroke", "open customer",
                                              "change and save", "add activity", "save bill",
                                              "(waiting for turn)"};

// The customers every workstation changes: few enough that two often change one at once.
constexpr int HotCustomers = 40;

struct Save {
    int custCode;
    QString before, after;
};

struct Refusal {
    int custCode;
    QString read, storedNow;
};

// What all workstations of one round did, gathered under a lock at their end.
struct Round {
    std::mutex lock;
    std::vector<double> ms[ActionCount];
    std::vector<Save> saves;
    std::vector<Refusal> refusals;
    std::vector<QString> activities; // their subjects
    QHash<QString, int> bills;       // bill number -> lines
    QStringList errors;
};

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t at = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
    return values[at];
}

const QStringList SearchWords = {"华信", "东方", "宏达", "金桥", "恒通", "瑞丰", "中天", "鼎盛", "天宇", "海纳"};
const QStringList Categories = {"0110", "0111", "0112", "0210", "0211", "0212", "0310", "0311", "0312"};

// A save as the program makes it (tryInTransaction), with the time spent waiting for the
// database's write turn (the start of the transaction) noted apart.
template <typename Work>
bool saveInTurn(Connection &connection, Work &&work, DbError::Kind *failedKind, std::vector<double> *turnMs)
{
    const auto start = Clock::now();
    connection.begin();
    turnMs->push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    try {
        work();
        connection.commit();
        return true;
    } catch (const DbError &error) {
        connection.rollback();
        if (failedKind)
            *failedKind = error.kind();
        return false;
    }
}

// One clerk at one workstation.
void workstation(const QString &uri, int round_, int index, Clock::time_point end, int thinkMs, int customers, bool lists,
                 Round *round)
{
    std::vector<double> ms[ActionCount];
    std::vector<Save> saves;
    std::vector<Refusal> refusals;
    std::vector<QString> activities;
    QHash<QString, int> bills;
    QStringList errors;
    QRandomGenerator rng(quint32(9000 + index));
    try {
        auto connection = Connection::open(uri);
        const OperatorScope scope{QStringLiteral("Admin"), true};
        int sequence = 0;
        auto timed = [&](Action action, auto &&work) {
            const auto start = Clock::now();
            work();
            ms[action].push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        };
        while (Clock::now() < end) {
            const int pick = lists ? int(rng.bounded(7)) : 2 + int(rng.bounded(5));
            try {
                if (pick == 0) {
                    Dataset list(connection.get());
                    timed(CategoryList, [&] {
                        Customers::openCategory(list, scope, Categories.at(int(rng.bounded(Categories.size()))));
                    });
                } else if (pick == 1) {
                    // Search as one types: a list per key press, the word growing.
                    const QString word = SearchWords.at(int(rng.bounded(SearchWords.size())));
                    for (int typed = 1; typed <= word.size(); ++typed) {
                        Dataset list(connection.get());
                        timed(SearchKey, [&] { Customers::openMatching(list, scope, QStringLiteral("Company"), word.left(typed)); });
                        std::this_thread::sleep_for(std::chrono::milliseconds(150));
                    }
                } else if (pick == 2 || pick == 3) {
                    // A customer with the browser's detail pages, which follow it.
                    const int code = 1 + int(rng.bounded(customers));
                    timed(OpenCustomer, [&] {
                        Dataset customer(connection.get());
                        Customers::openByCodes(customer, scope, {QVariant(qlonglong(code))});
                        Dataset contacts(connection.get()), schedules(connection.get()), billList(connection.get()),
                            lines(connection.get());
                        for (Dataset *detail : {&contacts, &schedules, &billList, &lines})
                            detail->setMaster(&customer);
                        Contacts::openOfCustomer(contacts, scope);
                        Customers::openSchedules(schedules, scope);
                        Customers::openBills(billList);
                        Customers::openBillLines(lines);
                    });
                } else if (pick == 4) {
                    // One of the customers everyone works on: its phone changed and saved.
                    const int code = 1 + int(rng.bounded(HotCustomers));
                    Dataset customer(connection.get());
                    Customers::openByCodes(customer, scope, {QVariant(qlonglong(code))});
                    const QString read = customer.text(QStringLiteral("tel"));
                    std::this_thread::sleep_for(std::chrono::milliseconds(50 + rng.bounded(200))); // typing
                    const QString mine = QStringLiteral("ws%1.%2-%3").arg(round_).arg(index).arg(++sequence);
                    DbError::Kind failure = DbError::Kind::Statement;
                    bool saved = false;
                    timed(SaveCustomer, [&] {
                        customer.edit();
                        customer.setValue(QStringLiteral("tel"), mine);
                        saved = saveInTurn(*connection, [&] { customer.post(); }, &failure, &ms[WriteTurn]);
                    });
                    if (saved)
                        saves.push_back({code, read, mine});
                    else if (failure == DbError::Kind::StaleRow)
                        refusals.push_back({code, read, customer.text(QStringLiteral("tel"))});
                    else
                        errors.append(QStringLiteral("保存客户 %1 失败").arg(code));
                    if (customer.state() != Dataset::State::Browse)
                        customer.cancel();
                } else if (pick == 5) {
                    const int code = 1 + int(rng.bounded(customers));
                    const QString subject = QStringLiteral("ws%1.%2-活动%3").arg(round_).arg(index).arg(++sequence);
                    Dataset customer(connection.get());
                    Customers::openByCodes(customer, scope, {QVariant(qlonglong(code))});
                    Dataset schedules(connection.get());
                    schedules.setMaster(&customer);
                    Customers::openSchedules(schedules, scope);
                    bool saved = false;
                    timed(AddActivity, [&] {
                        saved = saveInTurn(*connection, [&] {
                            schedules.append();
                            schedules.setValue(QStringLiteral("CustCode"), QString::number(code));
                            schedules.setValue(QStringLiteral("Company"), customer.text(QStringLiteral("Company")));
                            schedules.setValue(QStringLiteral("Subject"), subject);
                            schedules.setValue(QStringLiteral("Type"), QStringLiteral("电话"));
                            schedules.setValue(QStringLiteral("StartDate"), QDate::currentDate());
                            schedules.setValue(QStringLiteral("F_User"), QStringLiteral("Admin"));
                            schedules.post();
                        }, nullptr, &ms[WriteTurn]);
                    });
                    if (saved)
                        activities.push_back(subject);
                    else
                        errors.append(QStringLiteral("活动 %1 没有保存").arg(subject));
                } else {
                    // A bill of three lines, numbered as the bill editor numbers it, inside the
                    // save's transaction (which holds the write turn, so no number is taken twice).
                    const int code = 1 + int(rng.bounded(customers));
                    QString number;
                    bool saved = false;
                    timed(SaveBill, [&] {
                        saved = saveInTurn(*connection, [&] {
                            number = Bills::nextNumber(connection.get(), QDate::currentDate());
                            Dataset header(connection.get());
                            Bills::openHeader(header, number);
                            header.append();
                            header.setValue(QStringLiteral("BillCode"), number);
                            header.setValue(QStringLiteral("BillDate"), QDate::currentDate());
                            header.setValue(QStringLiteral("CustCode"), code);
                            header.setValue(QStringLiteral("F_User"), QStringLiteral("Admin"));
                            header.post();
                            Dataset lines(connection.get());
                            Bills::openLines(lines, number);
                            for (int l = 0; l < 3; ++l) {
                                lines.append();
                                lines.setValue(QStringLiteral("BillCode"), number);
                                lines.setValue(QStringLiteral("GoodsCode"), QStringLiteral("G%1").arg(l + 1));
                                lines.setValue(QStringLiteral("GoodsName"), QStringLiteral("商品%1").arg(l + 1));
                                lines.setValue(QStringLiteral("Number"), 2);
                                lines.setValue(QStringLiteral("SalePrice"), 12.5);
                                lines.setValue(QStringLiteral("Discount"), 1);
                                lines.setValue(QStringLiteral("SaleMoney"), 25);
                                lines.post();
                            }
                        }, nullptr, &ms[WriteTurn]);
                    });
                    if (saved) {
                        if (bills.contains(number))
                            errors.append(QStringLiteral("单据编号 %1 用了两次").arg(number));
                        bills.insert(number, 3);
                    } else {
                        errors.append(QStringLiteral("单据没有保存"));
                    }
                }
            } catch (const DbError &error) {
                errors.append(error.text());
            }
            const int pause = thinkMs / 2 + int(rng.bounded(thinkMs + 1));
            std::this_thread::sleep_until(std::min(end, Clock::now() + std::chrono::milliseconds(pause)));
        }
    } catch (const DbError &error) {
        errors.append(error.text());
    }
    std::lock_guard<std::mutex> hold(round->lock);
    for (int a = 0; a < ActionCount; ++a)
        round->ms[a].insert(round->ms[a].end(), ms[a].begin(), ms[a].end());
    round->saves.insert(round->saves.end(), saves.begin(), saves.end());
    round->refusals.insert(round->refusals.end(), refusals.begin(), refusals.end());
    round->activities.insert(round->activities.end(), activities.begin(), activities.end());
    for (auto it = bills.cbegin(); it != bills.cend(); ++it)
        round->bills.insert(it.key(), it.value());
    round->errors += errors;
}

QString storedTel(Connection &connection, int code)
{
    Statement row(connection, QStringLiteral("select tel from custom where custcode = %1").arg(code));
    return row.step() ? row.value(0).toString() : QString();
}

// The round's checks against what the server holds; the problems found.
QStringList verify(Connection &connection, const Round &round, const QHash<int, QString> &telBefore)
{
    QStringList problems = round.errors;
    // Every successful save of a customer's phone was made over the one before it: they
    // form one chain from the phone as it was to the phone stored now. A lost save would
    // leave two saves over the same value, or a chain that does not end at what is stored.
    QHash<int, QHash<QString, QString>> next; // code -> before -> after
    QHash<int, int> count;
    for (const Save &save : round.saves) {
        if (next[save.custCode].contains(save.before))
            problems.append(QStringLiteral("客户 %1: 两次保存都基于 %2, 有一次丢失").arg(save.custCode).arg(save.before));
        next[save.custCode].insert(save.before, save.after);
        ++count[save.custCode];
    }
    for (auto it = telBefore.cbegin(); it != telBefore.cend(); ++it) {
        QString value = it.value();
        int steps = 0;
        while (next.value(it.key()).contains(value) && steps <= count.value(it.key())) {
            value = next.value(it.key()).value(value);
            ++steps;
        }
        const QString stored = storedTel(connection, it.key());
        if (steps != count.value(it.key()) || value != stored)
            problems.append(QStringLiteral("客户 %1: %2 次保存, 链上 %3 次, 存着 %4").arg(it.key()).arg(count.value(it.key())).arg(steps).arg(stored));
    }
    // A refusal is right only where the field changed since it was read.
    for (const Refusal &refusal : round.refusals)
        if (refusal.storedNow == refusal.read)
            problems.append(QStringLiteral("客户 %1: 拒绝保存, 但 %2 没有被别人修改").arg(refusal.custCode).arg(refusal.read));
    // Every activity and every bill line saved is there.
    QSet<QString> subjects;
    Statement schedules(connection, QStringLiteral("select subject from t_schedule where subject like 'ws%'"));
    while (schedules.step())
        subjects.insert(schedules.value(0).toString());
    for (const QString &subject : round.activities)
        if (!subjects.contains(subject))
            problems.append(QStringLiteral("活动 %1 丢失").arg(subject));
    QHash<QString, int> lines;
    Statement billLines(connection, QStringLiteral("select billcode, count(*) from t_billdetail group by billcode"));
    while (billLines.step())
        lines.insert(billLines.value(0).toString(), billLines.value(1).toInt());
    for (auto it = round.bills.cbegin(); it != round.bills.cend(); ++it)
        if (lines.value(it.key()) != it.value())
            problems.append(QStringLiteral("单据 %1: %2 行, 应为 %3").arg(it.key()).arg(lines.value(it.key())).arg(it.value()));
    return problems;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // each round's lines as it ends, also into a file
    int customers = 100000;
    int seconds = 60;
    int thinkMs = 1000;
    QList<int> counts = {1, 5, 10, 20};
    const bool lists = !QCoreApplication::arguments().contains(QStringLiteral("--no-lists"));
    QString admin = qEnvironmentVariable("KEHU_TEST_PG_URI");
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        const QString value = args.at(i + 1);
        if (args.at(i) == QLatin1String("--rows"))
            customers = value.toInt();
        else if (args.at(i) == QLatin1String("--seconds"))
            seconds = value.toInt();
        else if (args.at(i) == QLatin1String("--think"))
            thinkMs = value.toInt();
        else if (args.at(i) == QLatin1String("--uri"))
            admin = value;
        else if (args.at(i) == QLatin1String("--counts")) {
            counts.clear();
            for (const QString &n : value.split(QLatin1Char(',')))
                counts.append(n.toInt());
        }
    }
    if (admin.isEmpty()) {
        std::printf("bench_workstations: no PostgreSQL server (--uri or KEHU_TEST_PG_URI): nothing measured\n");
        return 0;
    }
    static const QRegularExpression path(QStringLiteral("^(postgres(?:ql)?://[^/?]*)(/[^?]*)?(.*)$"));
    const QString uri = QString(admin).replace(path, QStringLiteral("\\1/kehu_bench_ws\\3"));
    {
        auto server = Connection::create(admin);
        server->exec(QStringLiteral("DROP DATABASE IF EXISTS kehu_bench_ws WITH (FORCE)"));
        server->exec(QStringLiteral("CREATE DATABASE kehu_bench_ws"));
    }
    {
        // The office's data made on a file and copied onto the server, as an office moves.
        QTemporaryDir scratch;
        const QString file = scratch.filePath(QStringLiteral("Custom.mdb"));
        Schema::createDatabase(file);
        BenchData::fill(*Connection::open(file), customers, 2);
        const auto start = Clock::now();
        ServerDatabase::copy(file, uri, true);
        Connection::open(uri)->exec(QStringLiteral("ANALYZE"));
        std::printf("server database: %d customers, %d contacts (copied in %.1f s); %d s per round, a clerk's pause %d ms ±50 %%\n",
                    customers, customers * 2, std::chrono::duration<double>(Clock::now() - start).count(), seconds, thinkMs);
    }
    History::setOperatorName(QStringLiteral("bench"));
    double baseP99[ActionCount] = {};
    bool allSound = true;
    for (const int n : counts) {
        auto check = Connection::open(uri);
        QHash<int, QString> telBefore;
        for (int code = 1; code <= HotCustomers; ++code)
            telBefore.insert(code, storedTel(*check, code));
        Round round;
        const auto end = Clock::now() + std::chrono::seconds(seconds);
        std::vector<std::thread> threads;
        for (int i = 0; i < n; ++i)
            threads.emplace_back(workstation, uri, n, i + 1, end, thinkMs, customers, lists, &round);
        for (std::thread &thread : threads)
            thread.join();
        const QStringList problems = verify(*check, round, telBefore);
        std::printf("N = %2d workstations: %zu saves, %zu stale-row refusals, %zu activities, %lld bills; %s\n", n,
                    round.saves.size(), round.refusals.size(), round.activities.size(), qlonglong(round.bills.size()),
                    problems.isEmpty() ? "nothing lost, every refusal right" : "PROBLEMS:");
        for (const QString &problem : problems.mid(0, 10))
            std::printf("    %s\n", problem.toUtf8().constData());
        allSound = allSound && problems.isEmpty();
        for (int a = 0; a < ActionCount; ++a) {
            const double p50 = percentile(round.ms[a], 0.5), p99 = percentile(round.ms[a], 0.99);
            if (n == counts.first())
                baseP99[a] = p99;
            std::printf("  %-17s %6zu  %6.2f/s   p50 %8.1f ms   p99 %8.1f ms   p99 / N=%d p99 %5.2f%s\n",
                        ActionNames[a], round.ms[a].size(), double(round.ms[a].size()) / seconds, p50, p99, counts.first(),
                        baseP99[a] > 0 ? p99 / baseP99[a] : 0.0, a == WriteTurn ? "  (part of the saves)" : "  (goal <= 3)");
        }
    }
    Connection::create(admin)->exec(QStringLiteral("DROP DATABASE IF EXISTS kehu_bench_ws WITH (FORCE)"));
    return allSound ? 0 : 1;
}
