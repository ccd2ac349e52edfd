#pragma once

#include "store/Dataset.h"

#include <QObject>
#include <QString>

// A data source: what a grid or an editor binds to, and what a detail query follows.
// The areas keep one beside each list that grids share, under the name it has always had.
class DataSource : public QObject
{
    Q_OBJECT
public:
    DataSource(const QString &name, Dataset *dataset, QObject *parent)
        : QObject(parent), m_dataset(dataset) { setObjectName(name); }
    Dataset *dataset() const { return m_dataset; }

private:
    Dataset *m_dataset;
};

namespace SharedQuery {
// A query that lives as long as its area, named as stored layouts and tests know it, with
// no connection until the database is opened.
inline Dataset *make(QObject *area, const char *name, const QString &sql = {})
{
    auto *query = new Dataset(nullptr, area);
    query->setObjectName(QString::fromLatin1(name));
    query->setSql(sql);
    return query;
}
} // namespace SharedQuery
