#include "ServerDatabase.h"
#include "PageCache.h"
#include "Bulk.h"
#include "Connection.h"
#include "DbError.h"
#include "Schema.h"
#include "SearchKeys.h"
#include "SqlDialect.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringList>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>
#include <cmath>
#include <vector>

namespace ServerDatabase {

QString Address::uri() const
{
    // Written by hand: QUrl refuses a user name without a host, which is how a URI names a
    // server on a local socket.
    auto part = [](const QString &text) { return QString::fromLatin1(QUrl::toPercentEncoding(text.trimmed())); };
    const QString who = user.trimmed().isEmpty() ? QString() : part(user) + QLatin1Char('@');
    const QString prefix = QStringLiteral("postgresql://") + who;
    if (host.trimmed().startsWith(QLatin1Char('/')))
        return prefix + QLatin1Char('/') + part(database) + QStringLiteral("?host=")
               + QString::fromLatin1(QUrl::toPercentEncoding(host.trimmed(), "/"))
               + QStringLiteral("&port=") + QString::number(port);
    const QString name = host.trimmed().isEmpty() ? QStringLiteral("localhost") : host.trimmed();
    return prefix + name + QLatin1Char(':') + QString::number(port) + QLatin1Char('/') + part(database);
}

Address Address::fromUri(const QString &uri)
{
    static const QRegularExpression form(QStringLiteral(
        "^postgres(?:ql)?://(?:([^@/]*)@)?(\\[[^\\]]*\\]|[^/?:]*)(?::(\\d+))?(?:/([^?]*))?(?:\\?(.*))?$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = form.match(uri.trimmed());
    auto decoded = [](const QString &text) { return QUrl::fromPercentEncoding(text.toUtf8()); };
    Address address;
    if (!match.hasMatch())
        return address;
    address.user = decoded(match.captured(1));
    address.host = decoded(match.captured(2));
    if (!match.captured(3).isEmpty())
        address.port = match.captured(3).toInt();
    address.database = decoded(match.captured(4));
    const QUrlQuery query(match.captured(5));
    if (query.hasQueryItem(QStringLiteral("host")))
        address.host = query.queryItemValue(QStringLiteral("host"), QUrl::FullyDecoded);
    if (query.hasQueryItem(QStringLiteral("port")))
        address.port = query.queryItemValue(QStringLiteral("port")).toInt();
    return address;
}

void initialise(const QString &uri)
{
    auto connection = Connection::create(uri);
    if (connection->isTable(QStringLiteral("custom")) || connection->isTable(QStringLiteral("admin")))
        throw DbError(QStringLiteral("服务器数据库中已有本系统的表,未作任何改动: %1").arg(Connection::shownLocation(uri)));
    connection->begin();
    try {
        connection->execScript(Schema::schemaSql(SqlEngine::Postgres));
        connection->execScript(Schema::addedTablesSql(SqlEngine::Postgres));
        connection->execScript(Schema::initialRowsSql(SqlEngine::Postgres));
        connection->commit();
    } catch (...) {
        connection->rollback();
        throw;
    }
}

namespace {

// The program's tables in the schema's order (views left out: they hold no rows).
QStringList programTables(Connection &connection)
{
    QStringList tables;
    QSet<QString> seen;
    // The tables of the first release, then those added since (the recycle bin, the change
    // history) where the database has them; the search keys are made again, not copied.
    QList<SchemaTranslation::DeclaredColumn> columns = Schema::declaredColumns();
    for (const auto &column : SchemaTranslation::declaredColumns(Schema::addedTablesSql()))
        if (!Schema::derivedTables().contains(column.table, Qt::CaseInsensitive))
            columns.append(column);
    for (const auto &column : std::as_const(columns)) {
        const QString table = column.table;
        if (seen.contains(table.toLower()))
            continue;
        seen.insert(table.toLower());
        if (connection.isTable(table))
            tables.append(table);
    }
    return tables;
}

// What the target's column can hold, from its declared type: the program's schema types
// (INTEGER, BOOLEAN, CURRENCY, …) or the server's own names where a column is not the
// program's.
struct ColumnCheck {
    enum class Kind { Any, Date, Integer, Small, Numeric, Float, Text } kind = Kind::Any;
    double limit = 0;  // numeric: the magnitude a value must stay below
    int length = 0;    // text: the most characters the server's column takes (0: any)
};

ColumnCheck columnCheck(const QString &declaredType, bool server)
{
    const QString type = declaredType.trimmed().toLower();
    const bool serverSpelling = declaredType.trimmed() == type;
    ColumnCheck check;
    if (type.contains(QLatin1String("datetext")) || type == QLatin1String("date")) {
        check.kind = ColumnCheck::Kind::Date;
        return check;
    }
    if (!server)
        return check; // the file's engine holds any value in any column
    static const QRegularExpression numeric(QStringLiteral("^numeric\\((\\d+),\\s*(\\d+)\\)$"));
    // The server's own spelling of a bounded text: the schema's VARCHAR(n) is unbounded
    // text on a server, but an administrator may have narrowed a column.
    static const QRegularExpression varchar(QStringLiteral("^character(?: varying)?\\((\\d+)\\)$"));
    if (type == QLatin1String("boolean") || type == QLatin1String("smallint")) {
        check.kind = ColumnCheck::Kind::Small;
    } else if (type == QLatin1String("integer") || type == QLatin1String("int") || type == QLatin1String("int4")) {
        check.kind = ColumnCheck::Kind::Integer;
    } else if (type == QLatin1String("currency")) {
        check.kind = ColumnCheck::Kind::Numeric;
        check.limit = 1e15; // numeric(19,4) on the server
    } else if (const auto digits = numeric.match(type); digits.hasMatch()) {
        check.kind = ColumnCheck::Kind::Numeric;
        check.limit = std::pow(10.0, digits.captured(1).toInt() - digits.captured(2).toInt());
    } else if (type == QLatin1String("double") || type == QLatin1String("double precision") || type == QLatin1String("real")) {
        check.kind = ColumnCheck::Kind::Float;
    } else if (const auto bounded = varchar.match(type); bounded.hasMatch() && serverSpelling) {
        check.kind = ColumnCheck::Kind::Text;
        check.length = bounded.captured(1).toInt();
    } else if (type.contains(QLatin1String("char")) || type.contains(QLatin1String("text"))) {
        check.kind = ColumnCheck::Kind::Text; // the schema's VARCHAR(n) is unbounded text on a server
    }
    return check;
}

// A date column's value as the target stores it: yyyy-MM-dd text on the file (as the
// program writes dates), a date on the server (which reads that same text).
QVariant dateValue(const QVariant &value, bool *valid)
{
    *valid = true;
    if (value.isNull())
        return value;
    const QString text = value.toString().trimmed();
    if (text.isEmpty())
        return QVariant();
    const QString date = SqlDialect::normalizeDate(text);
    if (date.isEmpty())
        *valid = false;
    return date;
}

QString shown(const QVariant &value)
{
    const QString text = value.typeId() == QMetaType::QByteArray ? QString::fromUtf8(value.toByteArray()) : value.toString();
    return text.size() > 60 ? text.left(60) + QStringLiteral("…") : text;
}

// Why the target's column cannot hold the value, or an empty text when it can. The value
// may be changed into the form the target stores (a date as yyyy-MM-dd).
QString problemWith(QVariant &value, const ColumnCheck &check)
{
    if (check.kind == ColumnCheck::Kind::Any || !value.isValid() || value.isNull())
        return {};
    const int type = value.typeId();
    const bool number = type == QMetaType::LongLong || type == QMetaType::Int || type == QMetaType::Double;
    switch (check.kind) {
    case ColumnCheck::Kind::Date: {
        bool valid = true;
        const QVariant original = value;
        value = dateValue(value, &valid);
        return valid ? QString() : QStringLiteral("不是有效的日期: %1").arg(shown(original));
    }
    case ColumnCheck::Kind::Integer:
    case ColumnCheck::Kind::Small: {
        bool ok = true;
        qint64 whole = 0;
        if (type == QMetaType::Double) {
            const double d = value.toDouble();
            ok = std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9e18;
            whole = qint64(d);
        } else if (number) {
            whole = value.toLongLong();
        } else {
            whole = value.toString().trimmed().toLongLong(&ok);
        }
        if (!ok)
            return QStringLiteral("不是整数: %1").arg(shown(value));
        const qint64 high = check.kind == ColumnCheck::Kind::Small ? 32767 : 2147483647;
        if (whole > high || whole < -high - 1)
            return QStringLiteral("超出服务器列的范围 (%1 至 %2): %3").arg(-high - 1).arg(high).arg(shown(value));
        return {};
    }
    case ColumnCheck::Kind::Numeric:
    case ColumnCheck::Kind::Float: {
        bool ok = true;
        const double d = number ? value.toDouble() : value.toString().trimmed().toDouble(&ok);
        if (!ok)
            return QStringLiteral("不是数值: %1").arg(shown(value));
        if (check.kind == ColumnCheck::Kind::Numeric && !(std::fabs(d) < check.limit))
            return QStringLiteral("超出服务器列的范围 (绝对值须小于 %1): %2").arg(check.limit, 0, 'g', 20).arg(shown(value));
        return {};
    }
    case ColumnCheck::Kind::Text: {
        if (type == QMetaType::QByteArray) {
            const QByteArray bytes = value.toByteArray();
            if (bytes.contains('\0'))
                return QStringLiteral("含有 NUL 字节, 服务器的文本列不能保存");
            if (QString::fromUtf8(bytes).toUtf8() != bytes)
                return QStringLiteral("含有不是 UTF-8 文本的字节, 服务器的文本列不能保存");
            if (check.length > 0 && QString::fromUtf8(bytes).size() > check.length)
                return QStringLiteral("长 %1 个字符, 超过服务器列的 %2 个字符: %3").arg(QString::fromUtf8(bytes).size()).arg(check.length).arg(shown(value));
            return {};
        }
        if (type == QMetaType::QString) {
            const QString text = value.toString();
            if (text.contains(QChar(0)))
                return QStringLiteral("含有 NUL 字符, 服务器的文本列不能保存");
            if (check.length > 0 && text.size() > check.length)
                return QStringLiteral("长 %1 个字符, 超过服务器列的 %2 个字符: %3").arg(text.size()).arg(check.length).arg(shown(value));
        }
        return {};
    }
    case ColumnCheck::Kind::Any:
        break;
    }
    return {};
}

// Copies one table's rows; the number copied.
qint64 copyTable(Connection &from, Connection &to, const QString &table,
                 const std::function<bool(const QString &table, qint64 rows)> &progress)
{
    QHash<QString, QString> targetTypes;
    for (const ColumnInfo &column : to.tableColumns(table))
        targetTypes.insert(column.name.toLower(), column.declaredType);
    const bool server = to.engine() == SqlEngine::Postgres;
    QStringList names;
    std::vector<ColumnCheck> checks;
    for (const ColumnInfo &column : from.tableColumns(table)) {
        const auto target = targetTypes.constFind(column.name.toLower());
        if (target == targetTypes.constEnd())
            continue;
        names.append(column.name);
        ColumnCheck check = columnCheck(*target, server);
        if (check.kind == ColumnCheck::Kind::Any && columnCheck(column.declaredType, false).kind == ColumnCheck::Kind::Date)
            check.kind = ColumnCheck::Kind::Date;
        checks.push_back(check);
    }
    to.exec(QStringLiteral("DELETE FROM %1").arg(to.quoteName(table)));
    if (names.isEmpty())
        return 0;
    // The key of every row sent, so that a row the server refuses later is named.
    QStringList keys;
    BulkWriter write(to, table, names, [&](qint64 row) {
        return QStringLiteral("%1 为 %2").arg(names.at(0), keys.value(row));
    });
    // The rows' search keys go with them.
    const std::unique_ptr<SearchKeys::CopiedRows> searchKeys = SearchKeys::CopiedRows::of(to, table, names);
    BulkReader read(from, table, names);
    std::vector<QVariant> values(size_t(names.size()));
    qint64 rows = 0;
    while (read.next()) {
        for (int c = 0; c < names.size(); ++c) {
            values[size_t(c)] = read.value(c);
            const QString problem = problemWith(values[size_t(c)], checks[size_t(c)]);
            if (!problem.isEmpty())
                throw DbError(QStringLiteral("表 %1 中 %2 为 %3 的行, 列 %4 %5")
                                  .arg(table, names.at(0), read.value(0).toString(), names.at(c), problem));
        }
        keys.append(values[0].toString());
        write.add(values.data());
        if (searchKeys)
            searchKeys->add(values.data());
        ++rows;
        if (progress && rows % 1000 == 0 && !progress(table, rows))
            throw DbError(QStringLiteral("已取消"));
    }
    write.finish();
    if (searchKeys)
        searchKeys->finish();
    return rows;
}

} // namespace

CopyResult copyTables(Connection &from, Connection &to,
                      const std::function<bool(const QString &table, qint64 rows)> &progress)
{
    CopyResult result;
    const QStringList tables = programTables(from);
    Schema::addMissingTables(to); // a server prepared by an older program lacks the added tables
    const bool keyed = SearchKeys::present(to);
    to.begin();
    try {
        // Keys made from the rows that are replaced would name other customers; the copied
        // rows' keys are made as they are copied, so the copy finds by pinyin and
        // duplicates at once.
        for (const QString &table : Schema::derivedTables())
            if (to.isTable(table))
                to.exec(SqlDialect::toEngine(QStringLiteral("delete from ") + table, to.engine()));
        for (const QString &table : tables) {
            if (!to.isTable(table))
                throw DbError(QStringLiteral("目标数据库中没有表 %1").arg(table));
            const qint64 rows = copyTable(from, to, table, progress);
            ++result.tables;
            result.rows += rows;
            if (progress && !progress(table, rows))
                throw DbError(QStringLiteral("已取消"));
        }
        to.continueAutonumbers();
        to.commit();
    } catch (...) {
        to.rollback();
        throw;
    }
    if (!keyed) {
        SearchKeys::prepare(to);
        SearchKeys::repair(to);
    }
    return result;
}

CopyResult copy(const QString &from, const QString &to, bool replace,
                const std::function<bool(const QString &table, qint64 rows)> &progress)
{
    auto source = Connection::openReadOnly(from);
    if (!Connection::isServerLocation(to)) {
        if (QFileInfo::exists(to))
            throw DbError(QStringLiteral("文件已存在,未作任何改动: %1").arg(Connection::shownLocation(to)));
        Schema::createDatabase(to);
        try {
            auto target = Connection::open(to);
            const LargePageCache cache(*target, 256);
            return copyTables(*source, *target, progress);
        } catch (...) {
            QFile::remove(to);
            throw;
        }
    }
    {
        auto probe = Connection::create(to);
        if (!probe->isTable(QStringLiteral("custom"))) {
            probe.reset();
            initialise(to);
        }
    }
    auto target = Connection::open(to);
    if (!replace) {
        Statement customers(*target, QStringLiteral("SELECT count(*) FROM custom"));
        if (customers.step() && customers.columnInt64(0) > 0)
            throw DbError(QStringLiteral("服务器数据库中已有 %1 个客户,未作任何改动。要以复制的数据替换它们,请加 --replace。")
                              .arg(customers.columnInt64(0)));
    }
    return copyTables(*source, *target, progress);
}

} // namespace ServerDatabase
