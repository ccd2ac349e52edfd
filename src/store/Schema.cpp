/*
 * Reads the SQL scripts built into the "store" resource and derives from them the schema, the
 * added tables, the initial rows and column metadata, turning them into the server's form for
 * Postgres. The two schema scripts are read once into function-local statics, while the initial
 * rows are read on every call. addMissingTables takes from the added-tables script the CREATE
 * TABLE and CREATE INDEX statements of the tables the connection lacks, and runs them in one
 * transaction. createDatabase runs all three scripts into a new file in one transaction and
 * removes the file if they fail.
 */
#include "Schema.h"
#include "Connection.h"
#include "DbError.h"
#include "SqlDialect.h"

#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QRegularExpression>

static void initStoreResources()
{
    // This registers the resource file named store, so the ":/store/sql" paths can be opened by
    // QFile.
    Q_INIT_RESOURCE(store);
}

namespace Schema {

static QString resourceText(const QString &name)
{
    initStoreResources();
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("缺少资源 %1").arg(name));
    return QString::fromUtf8(file.readAll());
}

static const QString &fileSchema()
{
    // The text is read on the first call. If the read throws, the static stays uninitialised and
    // the next call tries again.
    static const QString text = resourceText(QStringLiteral(":/store/sql/schema.sql"));
    return text;
}

QString schemaSql(SqlEngine engine)
{
    if (engine == SqlEngine::Postgres)
        return SchemaTranslation::toPostgres(fileSchema());
    return fileSchema();
}

static const QString &addedTablesSchema()
{
    static const QString text = resourceText(QStringLiteral(":/store/sql/added_tables.sql"));
    return text;
}

QString addedTablesSql(SqlEngine engine)
{
    if (engine == SqlEngine::Postgres)
        return SchemaTranslation::toPostgres(addedTablesSchema());
    return addedTablesSchema();
}

QStringList addedTables()
{
    // Table names are listed once each, in the order of their first declared column in the
    // added-tables script.
    static const QStringList names = [] {
        QStringList tables;
        for (const auto &column : SchemaTranslation::declaredColumns(addedTablesSchema()))
            if (!tables.contains(column.table))
                tables.append(column.table);
        return tables;
    }();
    return names;
}

QStringList derivedTables()
{
    return {QStringLiteral("T_CustKey"), QStringLiteral("T_ContactKey"), QStringLiteral("T_GoodsKey"), QStringLiteral("T_KeyOwed")};
}

void addMissingTables(Connection &connection)
{
    if (connection.isReadOnly())
        return;
    static const QRegularExpression createTable(QStringLiteral("^\\s*CREATE\\s+TABLE\\s+(\\w+)"),
                                                QRegularExpression::CaseInsensitiveOption);
    // The index pattern captures the table after ON, so an index is counted under the table it
    // belongs to.
    static const QRegularExpression createIndex(QStringLiteral("^\\s*CREATE\\s+INDEX\\s+\\w+\\s+ON\\s+(\\w+)"),
                                                QRegularExpression::CaseInsensitiveOption);
    // The statements of the missing tables and of their indexes, in script order.
    QStringList missing;
    QString script;
    for (const QString &statement : SqlDialect::splitStatements(addedTablesSchema())) {
        QString text = statement;
        static const QRegularExpression comments(QStringLiteral("--[^\\n]*"));
        // Line comments are removed first, so a leading "--" line does not stop the anchored
        // patterns from matching the CREATE that follows it.
        text.remove(comments);
        QRegularExpressionMatch table = createTable.match(text);
        if (!table.hasMatch())
            table = createIndex.match(text);
        if (!table.hasMatch())
            continue;
        const QString name = table.captured(1);
        // A table the database already has is skipped together with its indexes. Once a name is in
        // missing, its later index statements are kept without checking the database again. For
        // example, an absent T_KeyOwed keeps both its CREATE TABLE and its CREATE INDEX ... ON
        // T_KeyOwed.
        if (!missing.contains(name, Qt::CaseInsensitive) && connection.isTable(name))
            continue;
        if (!missing.contains(name, Qt::CaseInsensitive))
            missing.append(name);
        script += text.trimmed() + QStringLiteral(";\n");
    }
    if (script.isEmpty())
        return;
    const QString engineScript = connection.engine() == SqlEngine::Postgres ? SchemaTranslation::toPostgres(script) : script;
    connection.begin();
    try {
        connection.execScript(engineScript);
        connection.commit();
    } catch (...) {
        // Rolling back before rethrowing means a failure in any statement leaves none of the
        // missing tables made, and the caller still receives the error.
        connection.rollback();
        throw;
    }
}

QString initialRowsSql(SqlEngine engine)
{
    const QString rows = resourceText(QStringLiteral(":/store/sql/initial_rows.sql"));
    // The server form passes the rows through toEngine rather than toPostgres, and appends the
    // identity reset for the key columns of both schema scripts.
    if (engine == SqlEngine::Postgres)
        return SqlDialect::toEngine(rows, SqlEngine::Postgres) + QStringLiteral("\n\n")
               + SchemaTranslation::identityResetSql(identityColumns());
    return rows;
}

QList<SchemaTranslation::DeclaredColumn> declaredColumns()
{
    static const QList<SchemaTranslation::DeclaredColumn> columns = SchemaTranslation::declaredColumns(fileSchema());
    return columns;
}

QList<SchemaTranslation::IdentityColumn> identityColumns()
{
    // The keys of the main schema come first, followed by those of the added tables.
    static const QList<SchemaTranslation::IdentityColumn> keys =
        SchemaTranslation::identityColumns(fileSchema()) + SchemaTranslation::identityColumns(addedTablesSchema());
    return keys;
}

void createDatabase(const QString &path)
{
    if (QFileInfo::exists(path))
        throw DbError(QStringLiteral("文件已存在: %1").arg(path));
    // Missing parent directories are made before the file is created. A failure in
    // Connection::create happens outside the try, so that case removes nothing.
    QDir().mkpath(QFileInfo(path).absolutePath());
    auto connection = Connection::create(path);
    try {
        connection->begin();
        connection->execScript(schemaSql());
        connection->execScript(addedTablesSql());
        connection->execScript(initialRowsSql());
        connection->commit();
    } catch (...) {
        // The connection is released first, so the file is no longer open when it is removed.
        connection.reset();
        QFile::remove(path);
        throw;
    }
}

} // namespace Schema
