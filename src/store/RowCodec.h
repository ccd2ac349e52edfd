#pragma once

#include <QByteArray>
#include <QList>
#include <QVariant>
#include <string>

class Statement;

// The packed form of a dataset's rows: each cell a tag byte followed by its payload
// (varint for integers and long text lengths, 8 bytes for doubles, UTF-8 for text). A
// text of up to 251 bytes carries its length in the tag itself. This keeps a million
// customers in little more memory than their text, and copying a row out of the engine
// is one append per cell.
namespace RowCodec {

// The first `columns` columns of the statement's current row, packed into `out`.
void packStatementRow(const Statement &statement, int columns, std::string &out);
// The first `count` values packed; dates as yyyy-MM-dd text, yes/no as 1 or 0.
QByteArray pack(const QList<QVariant> &values, int count);
// The cell at `index` of a packed row, as read (integer, double, text or null).
QVariant cell(const char *cells, int index);

} // namespace RowCodec
