#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "SchemaTranslation.h"
#include "SqlEngine.h"

class Connection;

// The delivered database: every table, the two views and the initial rows. The
// program itself never creates a table; the build-time tool and the tests call this.
namespace Schema {


// Writes a new encrypted database file at path (replacing none: the file must not exist).
void createDatabase(const QString &path);

// The statements that create the tables, views and indexes, and those that insert the
// initial rows, in the given engine's form. Both are derived from the one script each
// (store/sql/schema.sql, store/sql/initial_rows.sql). The server form (see
// SchemaTranslation.h for its types) is run by the server set-up on an empty database,
// the two together in one transaction: it starts with CREATE EXTENSION citext, and the
// initial rows end by moving every autonumber sequence past the keys they inserted.
QString schemaSql(SqlEngine engine = SqlEngine::Sqlite);
QString initialRowsSql(SqlEngine engine = SqlEngine::Sqlite);
// The tables added after the first release (store/sql/added_tables.sql: the search keys
// of SearchKeys.h, the recycle bin, the change history): part of every new database, and
// made by addMissingTables() in a database from before them. A database without them is
// still the program's.
QString addedTablesSql(SqlEngine engine = SqlEngine::Sqlite);
// The names of those tables.
QStringList addedTables();
// Of those, the ones derived from the other rows (the search keys): never copied, made
// again from the rows.
QStringList derivedTables();
// Creates, with their indexes, the added tables the database lacks, in one transaction.
// Nothing on a read-only database. Throws DbError.
void addMissingTables(Connection &connection);

// Every table and view column with its type as the schema script declares it
// ({"custom", "CustCode", "INTEGER"}, {"custom", "AddDate", "DATETEXT"} ...), in script
// order. The server reports names in lower case and only its base types; this list gives
// result columns back their spelling and their declared type (and so their field kind).
QList<SchemaTranslation::DeclaredColumn> declaredColumns();
// The autonumber key of every table. On the server they are identity columns generated
// by default: after rows are copied in with their own keys, move each sequence on with
// SchemaTranslation::identityResetSql(identityColumns()).
QList<SchemaTranslation::IdentityColumn> identityColumns();

} // namespace Schema
