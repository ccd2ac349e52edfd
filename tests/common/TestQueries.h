#pragma once

#include "store/Dataset.h"

#include <QString>

// A test sets a query's statement and opens or runs it directly, where the program goes
// through store/queries/.
inline void runQuery(Dataset *query, const QString &sql)
{
    query->close();
    query->setSql(sql);
    query->open();
}

inline int runSql(Dataset *query, const QString &sql)
{
    query->close();
    query->setSql(sql);
    return query->execute();
}
