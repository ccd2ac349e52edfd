#pragma once

#include <QString>

class QIODevice;
class QByteArray;
class QXmlStreamReader;

// What the readers of the several spreadsheet formats share.
namespace SheetReading {

// Refuses the file with SpreadsheetError, naming it and saying why.
[[noreturn]] void fail(const QString &path, const QString &why);
// Refuses the file when a part of it is not well-formed XML.
void checkXml(const QXmlStreamReader &xml, const QString &path, const QString &part);
// Appends up to `chunk` more bytes of the device to the buffer; false once the device
// gave nothing (its end, or a failure its owner tells).
bool appendChunk(QIODevice &device, QByteArray &buffer, qsizetype chunk);

} // namespace SheetReading
