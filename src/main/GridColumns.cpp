/*
 * Gives a grid its columns from the rows of a saved layout, turns the sort marks on its titles
 * into a sort for its query, and writes the operator's column order and widths back. applyColumns
 * binds the grid to the query, clears its columns, reopens the company area's shared layouts query
 * for the layout and adds one column per row. applySort hands sortText's result to the query.
 * saveColumns stores each column's position and width through Layouts::saveColumn.
 */
#include "GridColumns.h"
#include "areas/CompanyArea.h"
#include "store/Dataset.h"
#include "store/Connection.h"
#include "ui/Session.h"
#include "store/Dataset.h"
#include "store/queries/Layouts.h"
#include "ui/Messages.h"

namespace GridColumns {

void applyColumns(Session *session, DataGrid *grid, Dataset *query, const QString &layout)
{
    // The grid is rebound only when it shows another dataset.
    if (grid->dataset() != query)
        grid->setDataset(query);
    grid->clearColumns();

    // The layouts query is shared through the company area, so every call reopens it for the
    // layout asked for.
    Dataset *rows = session->company().layouts();
    Layouts::openShown(*rows, layout);
    if (rows->recordCount() == 0)
        return;

    const int fieldCol = rows->checkedFieldIndex(QStringLiteral("Field"));
    const int widthCol = rows->checkedFieldIndex(QStringLiteral("Width"));
    const int nameCol = rows->checkedFieldIndex(QStringLiteral("Name"));
    const int sumCol = rows->checkedFieldIndex(QStringLiteral("SumField"));
    const int buttonCol = rows->checkedFieldIndex(QStringLiteral("ShowButton"));

    // Titles are repainted however the loop ends: a bad row stops it half way.
    struct RefreshTitles
    {
        DataGrid *grid;
        ~RefreshTitles() { grid->refreshTitles(); }
    } refresh{grid};

    for (int row = 0; row < rows->recordCount(); ++row) {
        const QString field = Dataset::displayText(rows->value(row, fieldCol));
        const QVariant width = rows->value(row, widthCol);
        const QString name = Dataset::displayText(rows->value(row, nameCol));
        // Only a stored 1 turns the footer sum or the button on. Null, 0 and any other value leave
        // it off.
        const bool sum = rows->value(row, sumCol).toLongLong() == 1;
        const bool button = rows->value(row, buttonCol).toLongLong() == 1;

        // A null width becomes -1 for addColumn.
        if (!grid->addColumn(field, width.isNull() ? -1 : int(width.toLongLong())))
            break; // the grid is full
        // The column just added is the last one, so its index is the count minus one.
        const int column = grid->gridColumnCount() - 1;
        query->setDisplayLabel(field, name); // throws for a field the query lacks
        if (sum)
            grid->setSumColumn(column, true);
        if (button)
            grid->setButtonColumn(column, true);
    }
}

QString sortText(const QList<DataGrid::SortMark> &marks)
{
    QString text;
    for (const DataGrid::SortMark &mark : marks)
        text += mark.field + (mark.descending ? QStringLiteral(" DESC , ") : QStringLiteral(", "));
    if (!text.isEmpty()) {
        text.chop(2);
        text.prepend(QStringLiteral("  "));
    }
    return text;
}

void applySort(DataGrid *grid, Dataset *query)
{
    const QString text = sortText(grid->sortMarks());
    // A closed query is left alone. An empty text goes to setSort as it is.
    if (query->isOpen())
        query->setSort(text);
}

void saveColumns(Session *session, DataGrid *grid, const QString &layout, int notify)
{
    // The index i follows the grid's current order, so a column the operator dragged first is
    // stored at position 0.
    const QList<DataGrid::ColumnState> columns = grid->columnOrder();
    for (int i = 0; i < columns.size(); ++i) {
        Layouts::saveColumn(*session->connection(), layout, columns.at(i).field, i, columns.at(i).width);
    }
    // Any notify other than 1 saves without a message.
    if (notify == 1)
        Messages::confirm(grid, QStringLiteral("列属性已成功保存!"), Msg::Buttons::Ok);
}

} // namespace GridColumns
