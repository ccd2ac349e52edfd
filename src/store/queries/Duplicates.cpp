#include "Duplicates.h"
#include "store/History.h"
#include "Run.h"
#include "store/Connection.h"
#include "store/DbError.h"
#include "store/SearchKeys.h"
#include "store/SqlDialect.h"
#include "text/DuplicateKeys.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <numeric>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace Duplicates {

namespace {

struct Keys
{
    QString company, person, tel, mobile, email;
};

Keys keysOf(const Candidate &candidate)
{
    return {DuplicateKeys::companyKey(candidate.company), DuplicateKeys::personKey(candidate.person),
            DuplicateKeys::phoneKey(candidate.tel), DuplicateKeys::phoneKey(candidate.mobile),
            DuplicateKeys::emailKey(candidate.email)};
}

// What two customers' keys share. A person counts only where there is no company name to
// go by: the same person name at two companies is common, at two private customers not.
Reasons shared(const Keys &a, const Keys &b)
{
    Reasons reasons = 0;
    if (!a.company.isEmpty() && a.company == b.company)
        reasons |= int(Reason::Company);
    if (a.company.isEmpty() && b.company.isEmpty() && !a.person.isEmpty() && a.person == b.person)
        reasons |= int(Reason::Person);
    const QSet<QString> phones{a.tel, a.mobile};
    if ((!b.tel.isEmpty() && phones.contains(b.tel)) || (!b.mobile.isEmpty() && phones.contains(b.mobile)))
        reasons |= int(Reason::Phone);
    if (!a.email.isEmpty() && a.email == b.email)
        reasons |= int(Reason::Email);
    return reasons;
}

QString sql(Connection &connection, const QString &programSql)
{
    return SqlDialect::toEngine(programSql, connection.engine());
}

const QString CustomerColumns = QStringLiteral(
    "k.CustID, k.CompanyKey, k.PersonKey, k.TelKey, k.MobileKey, k.EmailKey, c.CustCode, c.Company, "
    "coalesce(cc.name, c.Category)");

// A customer read with CustomerColumns, and its keys.
Customer customerOf(const Statement &row, Keys *keys)
{
    *keys = {row.value(1).toString(), row.value(2).toString(), row.value(3).toString(), row.value(4).toString(),
             row.value(5).toString()};
    Customer customer;
    customer.custId = row.value(0).toLongLong();
    customer.custCode = row.value(6);
    customer.company = row.value(7).toString();
    customer.category = row.value(8).toString();
    return customer;
}

QString joinedCustomers()
{
    return QStringLiteral(" from T_CustKey k join custom c on c.CustID=k.CustID "
                          "left join Cust_Category cc on cc.code=c.Category ");
}

// A customer in a run: one of the customers that share one key. The members of a run are
// noted one after another, so a run is a stretch of the list.
struct RunMember
{
    qint64 id = 0;
    quint32 run = 0;
    quint8 reason = 0;
};

// (key, CustID) of every customer with a key in that column, sorted by key: one pass over
// the column's partial index, which holds the id.
QString keyOrder(const QString &keyColumn)
{
    return QStringLiteral("select %1, CustID from T_CustKey where %1 is not null order by %1, CustID").arg(keyColumn);
}

// Reads the pairs a statement gives, one at a time; the key stays the engine's bytes
// (valid until the next step), so a key only one customer has is never copied.
class PairReader
{
public:
    PairReader(Connection &connection, const QString &statement) : m_rows(connection, sql(connection, statement)) {}
    bool next()
    {
        if (!m_rows.step())
            return false;
        const QByteArrayView key = m_rows.textBytes(0);
        m_key = std::string_view(key.data(), std::size_t(key.size()));
        m_id = m_rows.columnInt64(1);
        return true;
    }
    std::string_view key() const { return m_key; }
    qint64 id() const { return m_id; }

private:
    Statement m_rows;
    std::string_view m_key;
    qint64 m_id = 0;
};

// Two key-sorted readers as one. Phone keys are digits only, which every collation a
// server may sort by orders as this comparison of bytes does.
class MergedPairs
{
public:
    MergedPairs(PairReader &a, PairReader &b) : m_a(a), m_b(b)
    {
        m_hasA = m_a.next();
        m_hasB = m_b.next();
    }
    bool next()
    {
        if (m_current) // the reader whose pair was given last moves on
            (m_current == &m_a ? m_hasA : m_hasB) = m_current->next();
        if (!m_hasA && !m_hasB)
            return false;
        const bool takeA = m_hasA && (!m_hasB || std::make_pair(m_a.key(), m_a.id()) <= std::make_pair(m_b.key(), m_b.id()));
        m_current = takeA ? &m_a : &m_b;
        return true;
    }
    std::string_view key() const { return m_current->key(); }
    qint64 id() const { return m_current->id(); }

private:
    PairReader &m_a, &m_b;
    PairReader *m_current = nullptr;
    bool m_hasA = false, m_hasB = false;
};

// Notes the customers of each key more than one of them has, as a run. `pairs` gives
// (key, CustID) sorted by key, then by id; a pair repeated (a phone standing as 电话 and
// as 手机 at one customer) counts once. A key only one customer has costs nothing beyond
// reading it.
template <typename Pairs>
void noteRuns(Pairs &pairs, Reason reason, std::vector<RunMember> &members, quint32 &runs)
{
    std::string runKey; // reused: assigning keeps its buffer
    qint64 first = 0, last = 0;
    bool open = false, noted = false;
    while (pairs.next()) {
        const qint64 id = pairs.id();
        if (open && pairs.key() == runKey) {
            if (id != last) {
                if (!noted) {
                    ++runs;
                    members.push_back({first, runs, quint8(reason)});
                    noted = true;
                }
                members.push_back({id, runs, quint8(reason)});
            }
            last = id;
            continue;
        }
        runKey.assign(pairs.key());
        first = last = id;
        open = true;
        noted = false;
    }
}

// Customers joined into groups through the runs they are in (union-find over positions in
// the sorted list of the customers noted).
class Groups
{
public:
    explicit Groups(const std::vector<RunMember> &members)
    {
        m_ids.reserve(members.size());
        for (const RunMember &member : members)
            m_ids.push_back(member.id);
        std::sort(m_ids.begin(), m_ids.end());
        m_ids.erase(std::unique(m_ids.begin(), m_ids.end()), m_ids.end());
        m_parent.resize(m_ids.size());
        std::iota(m_parent.begin(), m_parent.end(), 0);
        m_reasons.assign(m_ids.size(), 0);
        int runFirst = -1;
        for (std::size_t i = 0; i < members.size(); ++i) {
            const int at = int(std::lower_bound(m_ids.begin(), m_ids.end(), members[i].id) - m_ids.begin());
            m_reasons[std::size_t(at)] |= members[i].reason;
            if (i > 0 && members[i - 1].run == members[i].run)
                join(runFirst, at);
            else
                runFirst = at;
        }
    }
    // The customers in groups, sorted.
    const std::vector<qint64> &ids() const { return m_ids; }
    // What the customer at that position shares with another in its group.
    Reasons reasonsAt(std::size_t at) const { return m_reasons[at]; }
    int groupAt(std::size_t at) { return root(int(at)); }

private:
    int root(int at)
    {
        int top = at;
        while (m_parent[std::size_t(top)] != top)
            top = m_parent[std::size_t(top)];
        while (at != top) { // path compression keeps later finds short
            const int next = m_parent[std::size_t(at)];
            m_parent[std::size_t(at)] = top;
            at = next;
        }
        return top;
    }
    void join(int a, int b)
    {
        const int ra = root(a), rb = root(b);
        if (ra != rb)
            m_parent[std::size_t(std::max(ra, rb))] = std::min(ra, rb); // the lowest id stands for its group
    }

    std::vector<qint64> m_ids;
    std::vector<int> m_parent;
    std::vector<quint8> m_reasons;
};

} // namespace

QString describe(Reasons reasons)
{
    QStringList parts;
    if (reasons & int(Reason::Company))
        parts.append(QStringLiteral("公司名称"));
    if (reasons & int(Reason::Person))
        parts.append(QStringLiteral("联系人"));
    if (reasons & int(Reason::Phone))
        parts.append(QStringLiteral("电话"));
    if (reasons & int(Reason::Email))
        parts.append(QStringLiteral("电子邮件"));
    return parts.join(QStringLiteral("、"));
}

namespace {

// The keys an import still owes are made first, so that its customers are compared too. A
// failure (a file busy past the time-out) leaves them to the next check, which then
// compares the customers keyed so far; inside a caller's transaction nothing is keyed.
void makeOwedKeys(Connection &connection)
{
    if (connection.inTransaction())
        return;
    try {
        SearchKeys::catchUp(connection);
    } catch (const DbError &error) {
        qWarning("owed search keys not made: %s", qPrintable(error.text()));
    }
}

// The stored customers like the candidate, by the keys made so far.
QList<Customer> storedLike(Connection &connection, const Candidate &candidate, qint64 exceptCustId, int limit)
{
    const Keys keys = keysOf(candidate);
    QStringList conditions;
    if (!keys.company.isEmpty())
        conditions.append(QStringLiteral("k.CompanyKey=:Company"));
    if (keys.company.isEmpty() && !keys.person.isEmpty())
        conditions.append(QStringLiteral("(k.PersonKey=:Person and k.CompanyKey is null)"));
    if (!keys.tel.isEmpty())
        conditions.append(QStringLiteral("k.TelKey=:Tel or k.MobileKey=:Tel"));
    if (!keys.mobile.isEmpty())
        conditions.append(QStringLiteral("k.TelKey=:Mobile or k.MobileKey=:Mobile"));
    if (!keys.email.isEmpty())
        conditions.append(QStringLiteral("k.EmailKey=:Email"));
    if (conditions.isEmpty())
        return {};
    Statement rows(connection, sql(connection, QStringLiteral("select top %1 ").arg(limit) + CustomerColumns + joinedCustomers()
                                                   + QStringLiteral("where (") + conditions.join(QStringLiteral(" or "))
                                                   + QStringLiteral(") and k.CustID<>:Except order by k.CustID")));
    for (int i = 1; i <= rows.parameterCount(); ++i) {
        const QString name = rows.parameterName(i);
        const QString value = name.compare(u"Company", Qt::CaseInsensitive) == 0 ? keys.company
                            : name.compare(u"Person", Qt::CaseInsensitive) == 0  ? keys.person
                            : name.compare(u"Tel", Qt::CaseInsensitive) == 0     ? keys.tel
                            : name.compare(u"Mobile", Qt::CaseInsensitive) == 0  ? keys.mobile
                            : name.compare(u"Email", Qt::CaseInsensitive) == 0   ? keys.email
                                                                                 : QString();
        if (name.compare(u"Except", Qt::CaseInsensitive) == 0)
            rows.bind(i, exceptCustId);
        else
            rows.bind(i, value);
    }
    QList<Customer> found;
    while (rows.step()) {
        Keys stored;
        Customer customer = customerOf(rows, &stored);
        customer.matched = shared(keys, stored);
        if (customer.matched)
            found.append(customer);
    }
    return found;
}

} // namespace

QList<Customer> likelyOf(Connection &connection, const Candidate &candidate, qint64 exceptCustId, int limit)
{
    if (!SearchKeys::present(connection))
        return {};
    makeOwedKeys(connection);
    return storedLike(connection, candidate, exceptCustId, limit);
}

QString warningText(const QList<Customer> &customers, int shown)
{
    QStringList lines{QStringLiteral("可能与以下客户重复:")};
    for (const Customer &customer : customers.mid(0, shown))
        lines.append(QStringLiteral("%1  %2  %3  (%4相同)")
                         .arg(customer.custCode.toString(), customer.company,
                              customer.category.isEmpty() ? QStringLiteral("未分类") : customer.category,
                              describe(customer.matched)));
    if (customers.size() > shown)
        lines.append(QStringLiteral("……等 %1 个客户").arg(customers.size()));
    return lines.join(QLatin1Char('\n'));
}

QList<Group> groups(Connection &connection)
{
    if (!SearchKeys::present(connection))
        return {};
    makeOwedKeys(connection);
    std::vector<RunMember> members;
    quint32 runs = 0;
    {
        PairReader companies(connection, keyOrder(QStringLiteral("CompanyKey")));
        noteRuns(companies, Reason::Company, members, runs);
    }
    {
        PairReader emails(connection, keyOrder(QStringLiteral("EmailKey")));
        noteRuns(emails, Reason::Email, members, runs);
    }
    {
        // A person name counts only between customers without a company name.
        PairReader persons(connection, QStringLiteral("select PersonKey, CustID from T_CustKey where PersonKey is not null "
                                                      "and CompanyKey is null order by PersonKey, CustID"));
        noteRuns(persons, Reason::Person, members, runs);
    }
    {
        // A phone may stand as 电话 at one customer and as 手机 at another.
        PairReader tel(connection, keyOrder(QStringLiteral("TelKey")));
        PairReader mobile(connection, keyOrder(QStringLiteral("MobileKey")));
        MergedPairs phones(tel, mobile);
        noteRuns(phones, Reason::Phone, members, runs);
    }
    Groups linked(members);
    members = {};
    const std::vector<qint64> &ids = linked.ids();

    // The customers of the groups, their categories named from one read of the small
    // category table.
    QHash<QString, QString> categoryNames;
    {
        Statement categories(connection, sql(connection, QStringLiteral("select code, name from Cust_Category")));
        while (categories.step())
            if (!categories.value(1).isNull())
                categoryNames.insert(categories.value(0).toString(), categories.value(1).toString());
    }
    std::vector<Customer> customers(ids.size());
    std::vector<bool> found(ids.size(), false);
    // Rows come in id order; each is taken where it stands in the sorted ids.
    const auto take = [&](Statement &rows, std::size_t at, std::size_t to) {
        while (rows.step()) {
            const qint64 id = rows.columnInt64(0);
            while (at < to && ids[at] < id)
                ++at;
            if (at == to)
                break;
            if (ids[at] != id)
                continue;
            Customer &customer = customers[at];
            customer.custId = id;
            customer.custCode = rows.value(1);
            customer.company = rows.value(2).toString();
            const QString category = rows.value(3).toString();
            customer.category = categoryNames.value(category, category);
            customer.matched = linked.reasonsAt(at);
            found[at] = true;
        }
    };
    const QString columns = QStringLiteral("select CustID, CustCode, Company, Category from custom ");
    Statement count(connection, sql(connection, QStringLiteral("select count(*) from custom")));
    count.step();
    if (qint64(ids.size()) * 4 > count.columnInt64(0)) {
        // Most customers are in groups: one walk through the table costs less than
        // finding each of them.
        Statement rows(connection, sql(connection, columns + QStringLiteral("order by CustID")));
        take(rows, 0, ids.size());
    } else {
        // In slices of sorted keys: a statement each, so that the engine takes its read
        // lock once per slice and walks the file in order.
        constexpr std::size_t Slice = 2000;
        for (std::size_t from = 0; from < ids.size(); from += Slice) {
            const std::size_t to = std::min(ids.size(), from + Slice);
            QString list;
            list.reserve(int(to - from) * 8);
            for (std::size_t i = from; i < to; ++i) {
                if (i > from)
                    list += QLatin1Char(',');
                list += QString::number(ids[i]);
            }
            Statement rows(connection, sql(connection, columns + QStringLiteral("where CustID in (%1) order by CustID").arg(list)));
            take(rows, from, to);
        }
    }
    // Groups in the order of their first customer: a group's lowest id stands for it.
    QList<Group> result;
    std::vector<int> groupOf(ids.size(), -1);
    std::vector<int> sizes;
    for (std::size_t at = 0; at < ids.size(); ++at) {
        const auto top = std::size_t(linked.groupAt(at));
        if (groupOf[top] < 0) {
            groupOf[top] = int(sizes.size());
            sizes.push_back(0);
        }
        ++sizes[std::size_t(groupOf[top])];
    }
    result.resize(qsizetype(sizes.size()));
    for (std::size_t g = 0; g < sizes.size(); ++g)
        result[qsizetype(g)].customers.reserve(sizes[g]);
    for (std::size_t at = 0; at < ids.size(); ++at) {
        const auto top = std::size_t(linked.groupAt(at));
        Group &group = result[groupOf[top]];
        group.reasons |= linked.reasonsAt(at);
        if (found[at])
            group.customers.append(std::move(customers[at]));
    }
    // A customer deleted while the keys were read leaves its group smaller.
    result.removeIf([](const Group &group) { return group.customers.size() < 2; });
    std::sort(result.begin(), result.end(),
              [](const Group &a, const Group &b) { return a.customers.first().custId < b.customers.first().custId; });
    return result;
}

QList<int> likeEarlier(const QList<Candidate> &candidates)
{
    QHash<QString, int> seen; // "kind:key" -> first candidate with it
    QList<int> result;
    result.reserve(candidates.size());
    for (int i = 0; i < candidates.size(); ++i) {
        const Keys keys = keysOf(candidates.at(i));
        QStringList own;
        if (!keys.company.isEmpty())
            own.append(QStringLiteral("c:") + keys.company);
        else if (!keys.person.isEmpty())
            own.append(QStringLiteral("p:") + keys.person);
        for (const QString &phone : {keys.tel, keys.mobile})
            if (!phone.isEmpty())
                own.append(QStringLiteral("t:") + phone);
        if (!keys.email.isEmpty())
            own.append(QStringLiteral("e:") + keys.email);
        int earlier = -1;
        for (const QString &key : own) {
            const auto it = seen.constFind(key);
            if (it != seen.constEnd() && (earlier < 0 || *it < earlier))
                earlier = *it;
        }
        for (const QString &key : own)
            if (!seen.contains(key))
                seen.insert(key, i);
        result.append(earlier);
    }
    return result;
}

namespace {

// The file engine keeps temporary tables in memory unless told otherwise; the keys of a
// large sheet go to a temporary file instead, for as long as they are held.
void temporaryOnDisk(Connection &connection, bool onDisk)
{
    if (connection.engine() == SqlEngine::Sqlite)
        connection.exec(onDisk ? QStringLiteral("pragma temp_store=1") : QStringLiteral("pragma temp_store=0"));
}

QVariant keyValue(const QString &key)
{
    return key.isEmpty() ? QVariant() : QVariant(key);
}

// The key columns of the sheet's rows, each indexed (only rows that have the key) and read
// in the order of its index, so that no statement sorts: a sort of a million keys would
// fill the memory with the engine's sort files, which it maps.
const char *const SheetKeyColumns[] = {"CompanyKey", "PersonKey", "TelKey", "MobileKey", "EmailKey"};

} // namespace

SheetKeys::SheetKeys(Connection &connection) : m_connection(connection)
{
    m_withStored = SearchKeys::present(connection);
    if (m_withStored)
        makeOwedKeys(connection);
    const bool file = connection.engine() == SqlEngine::Sqlite;
    temporaryOnDisk(connection, true);
    try {
        // On a file a deferred transaction whose statements touch only the temporary table
        // takes no lock on the database: other workstations save while the rows go in.
        // (An immediate one would hold every writer off for as long as the sheet is read.)
        if (file) {
            connection.exec(QStringLiteral("begin"));
            // Left by a check whose ending failed (the connection lives on).
            connection.exec(QStringLiteral("drop table if exists temp.T_SheetKey"));
        } else {
            connection.begin();
        }
        // On a server the columns take the types of the stored keys', so that they
        // compare alike; a file compares texts alike whatever their declared type.
        connection.exec(sql(connection, m_withStored && !file
            ? QStringLiteral("create temp table T_SheetKey as select CustID as RowNo, SrcCompany as Company, "
                             "SrcPerson as Person, SrcTel as Tel, SrcMobile as Mobile, SrcEmail as Email, CompanyKey, "
                             "PersonKey, TelKey, MobileKey, EmailKey from T_CustKey where 1=0")
            : QStringLiteral("create temp table T_SheetKey (RowNo integer, Company text, Person text, Tel text, "
                             "Mobile text, Email text, CompanyKey text, PersonKey text, TelKey text, MobileKey text, "
                             "EmailKey text)")));
        connection.exec(sql(connection, QStringLiteral("create index idx_T_SheetKey_RowNo on T_SheetKey (RowNo)")));
        for (const char *column : SheetKeyColumns)
            connection.exec(sql(connection, QStringLiteral("create index idx_T_SheetKey_%1 on T_SheetKey (%1, RowNo) "
                                                           "where %1 is not null").arg(QLatin1String(column))));
        m_insert = std::make_unique<Statement>(connection, sql(connection, QStringLiteral(
            "insert into T_SheetKey (RowNo, Company, Person, Tel, Mobile, Email, CompanyKey, PersonKey, TelKey, "
            "MobileKey, EmailKey) values (:RowNo, :Company, :Person, :Tel, :Mobile, :Email, :CompanyKey, :PersonKey, "
            ":TelKey, :MobileKey, :EmailKey)")));
    } catch (...) {
        m_insert.reset();
        if (connection.inTransaction())
            connection.rollback();
        temporaryOnDisk(connection, false);
        throw;
    }
}

void SheetKeys::settle()
{
    // On a file the rows' transaction ends before the stored keys are read: a read inside
    // it would keep the database's shared lock, and with it every writer's commit, until
    // the check is over. The temporary table outlives the transaction.
    if (m_connection.engine() != SqlEngine::Sqlite || !m_connection.inTransaction())
        return;
    m_insert.reset();
    m_connection.commit();
}

void SheetKeys::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    m_insert.reset();
    if (m_connection.inTransaction())
        m_connection.rollback(); // the table goes with the transaction
    else
        m_connection.exec(QStringLiteral("drop table if exists temp.T_SheetKey"));
    temporaryOnDisk(m_connection, false);
}

SheetKeys::~SheetKeys()
{
    try {
        finish();
    } catch (const DbError &) {
        // a failure on the way out, already being told: nothing of the table was stored
    }
}

void SheetKeys::add(int row, const Candidate &candidate)
{
    const Keys keys = keysOf(candidate);
    m_insert->reset();
    m_insert->bind(1, row);
    m_insert->bind(2, candidate.company);
    m_insert->bind(3, candidate.person);
    m_insert->bind(4, candidate.tel);
    m_insert->bind(5, candidate.mobile);
    m_insert->bind(6, candidate.email);
    m_insert->bind(7, keyValue(keys.company));
    m_insert->bind(8, keyValue(keys.company.isEmpty() ? keys.person : QString()));
    m_insert->bind(9, keyValue(keys.tel));
    m_insert->bind(10, keyValue(keys.mobile));
    m_insert->bind(11, keyValue(keys.email));
    m_insert->step();
}

QList<int> SheetKeys::rowsLikeStored()
{
    settle();
    QList<int> rows;
    if (!m_withStored)
        return rows;
    // The conditions of likelyOf(), each a look-up in an index of the stored keys.
    Statement found(m_connection, sql(m_connection, QStringLiteral(
        "select s.RowNo from T_SheetKey s where "
        "exists (select 1 from T_CustKey k where k.CompanyKey=s.CompanyKey) "
        "or exists (select 1 from T_CustKey k where k.PersonKey=s.PersonKey and k.CompanyKey is null) "
        "or exists (select 1 from T_CustKey k where k.TelKey=s.TelKey) "
        "or exists (select 1 from T_CustKey k where k.MobileKey=s.TelKey) "
        "or exists (select 1 from T_CustKey k where k.TelKey=s.MobileKey) "
        "or exists (select 1 from T_CustKey k where k.MobileKey=s.MobileKey) "
        "or exists (select 1 from T_CustKey k where k.EmailKey=s.EmailKey) "
        "order by s.RowNo")));
    while (found.step())
        rows.append(found.value(0).toInt());
    return rows;
}

QHash<int, int> SheetKeys::earlierRows()
{
    settle();
    // Of every key that more than one row has, its first row; a row's earlier row is the
    // first of the first rows of its keys, where that is not the row itself. Each kind of
    // key is read in the order of its index, so the rows of a key come together: a
    // company name; a person, only where there is no company name; a phone, as 电话 or as
    // 手机 (the two indexes merged); an e-mail address.
    QHash<int, int> earlier;
    const auto runs = [&](const QString &statement) {
        Statement rows(m_connection, sql(m_connection, statement));
        QString runKey;
        int first = 0;
        while (rows.step()) {
            const QString key = rows.value(0).toString();
            const int row = rows.value(1).toInt();
            if (first == 0 || key != runKey) {
                runKey = key;
                first = row;
            } else if (row != first) {
                const auto it = earlier.find(row);
                if (it == earlier.end())
                    earlier.insert(row, first);
                else if (first < *it)
                    *it = first;
            }
        }
    };
    runs(QStringLiteral("select CompanyKey, RowNo from T_SheetKey where CompanyKey is not null order by CompanyKey, RowNo"));
    runs(QStringLiteral("select PersonKey, RowNo from T_SheetKey where PersonKey is not null order by PersonKey, RowNo"));
    runs(QStringLiteral("select TelKey as K, RowNo from T_SheetKey where TelKey is not null union all "
                        "select MobileKey as K, RowNo from T_SheetKey where MobileKey is not null order by 1, 2"));
    runs(QStringLiteral("select EmailKey, RowNo from T_SheetKey where EmailKey is not null order by EmailKey, RowNo"));
    return earlier;
}

QList<Customer> SheetKeys::storedCustomersLike(int row, int limit)
{
    // The owed keys were made when the check began.
    return m_withStored ? storedLike(m_connection, candidate(row), 0, limit) : QList<Customer>();
}

Candidate SheetKeys::candidate(int row)
{
    settle();
    Statement found(m_connection, sql(m_connection, QStringLiteral(
        "select Company, Person, Tel, Mobile, Email from T_SheetKey where RowNo=:RowNo")));
    found.bind(1, row);
    if (!found.step())
        return {};
    return {found.value(0).toString(), found.value(1).toString(), found.value(2).toString(), found.value(3).toString(),
            found.value(4).toString()};
}

QList<std::pair<QString, QString>> mergeableColumns()
{
    return {{QStringLiteral("Company"), QStringLiteral("公司名称")},  {QStringLiteral("Category"), QStringLiteral("客户类别")},
            {QStringLiteral("CustType"), QStringLiteral("客户类型")}, {QStringLiteral("CustLevel"), QStringLiteral("客户等级")},
            {QStringLiteral("CustFrom"), QStringLiteral("客户来源")}, {QStringLiteral("country"), QStringLiteral("国家")},
            {QStringLiteral("province"), QStringLiteral("省份")},     {QStringLiteral("city"), QStringLiteral("城市")},
            {QStringLiteral("address"), QStringLiteral("地址")},      {QStringLiteral("postcode"), QStringLiteral("邮编")},
            {QStringLiteral("tel"), QStringLiteral("电话")},          {QStringLiteral("Mobile"), QStringLiteral("手机")},
            {QStringLiteral("fax"), QStringLiteral("传真")},          {QStringLiteral("email"), QStringLiteral("电子邮件")},
            {QStringLiteral("url"), QStringLiteral("网址")},          {QStringLiteral("income"), QStringLiteral("年营业额")},
            {QStringLiteral("OtherInfo"), QStringLiteral("其他信息")}, {QStringLiteral("F_User"), QStringLiteral("业务员")},
            {QStringLiteral("AddDate"), QStringLiteral("添加日期")},  {QStringLiteral("introduce"), QStringLiteral("客户简介")},
            {QStringLiteral("memo2"), QStringLiteral("备注")},        {QStringLiteral("memo3"), QStringLiteral("竞争对手")}};
}

QList<QList<QVariant>> mergeableValues(Connection &connection, const QList<qint64> &ids)
{
    QStringList columns;
    for (const auto &[column, caption] : mergeableColumns())
        columns.append(QLatin1Char('[') + column + QLatin1Char(']'));
    Statement row(connection, sql(connection, QStringLiteral("select %1 from custom where CustID=:CustID").arg(columns.join(QLatin1Char(',')))));
    QList<QList<QVariant>> result;
    for (qint64 id : ids) {
        row.reset();
        row.bind(1, id);
        QList<QVariant> values;
        if (row.step())
            for (int i = 0; i < columns.size(); ++i)
                values.append(row.value(i));
        result.append(values);
    }
    return result;
}

QString MergeResult::text() const
{
    return QStringLiteral("已合并 %1 个客户: 移动了 %2 个联系人、%3 条联系记录、%4 张销售单。")
        .arg(customers)
        .arg(contacts)
        .arg(schedules)
        .arg(bills);
}

MergeResult merge(Connection &connection, qint64 keep, const QList<qint64> &others, const QVariantMap &values)
{
    QStringList allowed;
    for (const auto &[column, caption] : mergeableColumns())
        allowed.append(column.toLower());
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        if (!allowed.contains(it.key().toLower()))
            throw DbError(QStringLiteral("合并时不能修改列 %1").arg(it.key()));
    MergeResult result;
    connection.begin();
    try {
        const auto codeOf = [&](qint64 custId) {
            const QVariant code = Run::scalar(connection, QStringLiteral("select CustCode from custom where CustID=:CustID"),
                                              {{"CustID", custId}});
            if (code.isNull())
                throw DbError(QStringLiteral("要合并的客户已不存在,可能已被其他用户删除。"));
            return code;
        };
        const QVariant keptCode = codeOf(keep);
        // The kept customer's fields as the clerk chose them, each change in its history.
        if (!values.isEmpty()) {
            QList<History::Change> changes;
            for (auto it = values.cbegin(); it != values.cend(); ++it)
                changes.append({it.key(),
                                Run::scalar(connection, QStringLiteral("select [%1] from custom where CustID=:CustID")
                                                            .arg(Run::requireIdentifier(it.key(), QStringLiteral("列名"))),
                                            {{"CustID", keep}}),
                                it.value()});
            History::record(connection, keptCode, {}, changes);
            QStringList sets;
            for (auto it = values.cbegin(); it != values.cend(); ++it)
                sets.append(QStringLiteral("[%1]=:%1").arg(Run::requireIdentifier(it.key(), QStringLiteral("列名"))));
            Statement update(connection, sql(connection, QStringLiteral("update custom set %1 where CustID=:CustID")
                                                             .arg(sets.join(QLatin1Char(',')))));
            int i = 1;
            for (auto it = values.cbegin(); it != values.cend(); ++it)
                update.bind(i++, it.value());
            update.bind(i, keep);
            update.step();
        }
        const QString keptName =
            Run::scalar(connection, QStringLiteral("select Company from custom where CustID=:CustID"), {{"CustID", keep}})
                .toString();
        // The name the kept customer's own rows copy follows its (possibly chosen) name.
        Run::exec(connection, QStringLiteral("update Contact set Company=:Name where CustCode=:Code"),
                  {{"Name", keptName}, {"Code", keptCode}});
        Run::exec(connection, QStringLiteral("update T_Schedule set Company=:Name where CustCode=:Code"),
                  {{"Name", keptName}, {"Code", keptCode}});
        Run::exec(connection, QStringLiteral("update T_Bill set CustName=:Name where CustCode=:Code"),
                  {{"Name", keptName}, {"Code", keptCode}});
        const QVariant keptMain = Run::scalar(connection,
            QStringLiteral("select top 1 ContactID from Contact where CustCode=:Code and MainContact=True order by ContactID"),
            {{"Code", keptCode}});
        for (qint64 other : others) {
            if (other == keep)
                continue;
            const QVariant code = codeOf(other);
            const QString otherName = Run::scalar(connection, QStringLiteral("select Company from custom where CustID=:CustID"),
                                                  {{"CustID", other}}).toString();
            History::record(connection, keptCode, {},
                            {{QStringLiteral("(合并)"), QVariant(), QStringLiteral("%1 %2").arg(code.toString(), otherName)}});
            const Run::Values moved = {{"Name", keptName}, {"Kept", keptCode}, {"Code", code}};
            // Contacts that were the other customer's main contact stop being main here; the
            // kept customer's main contact is chosen below.
            result.contacts += Run::exec(connection,
                QStringLiteral("update Contact set CustCode=:Kept, Company=:Name where CustCode=:Code"), moved);
            result.schedules += Run::exec(connection,
                QStringLiteral("update T_Schedule set CustCode=:Kept, Company=:Name where CustCode=:Code"), moved);
            result.bills += Run::exec(connection,
                QStringLiteral("update T_Bill set CustCode=:Kept, CustName=:Name where CustCode=:Code"), moved);
            Run::exec(connection, QStringLiteral("delete from custom where CustID=:CustID"), {{"CustID", other}});
            SearchKeys::rowRemoved(connection, QStringLiteral("custom"), other);
            ++result.customers;
        }
        // One main contact: the kept customer's own, else the first moved one that was a
        // main contact, else the first contact.
        const QVariant main = !keptMain.isNull() ? keptMain : Run::scalar(connection,
            QStringLiteral("select top 1 ContactID from Contact where CustCode=:Code order by MainContact desc, ContactID"),
            {{"Code", keptCode}});
        Run::exec(connection, QStringLiteral("update Contact set MainContact=False where CustCode=:Code and ContactID<>:Main"),
                  {{"Code", keptCode}, {"Main", main.isNull() ? QVariant(0) : main}});
        if (!main.isNull()) {
            Run::exec(connection, QStringLiteral("update Contact set MainContact=True where ContactID=:Main"), {{"Main", main}});
            const QVariant name = Run::scalar(connection, QStringLiteral("select ContactName from Contact where ContactID=:Main"),
                                              {{"Main", main}});
            Run::exec(connection, QStringLiteral("update custom set MainContact=:Name where CustID=:CustID"),
                      {{"Name", name}, {"CustID", keep}});
        }
        SearchKeys::rowWritten(connection, QStringLiteral("custom"), keep);
        connection.commit();
    } catch (...) {
        connection.rollback();
        throw;
    }
    return result;
}

} // namespace Duplicates
