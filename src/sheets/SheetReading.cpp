/*
 * Helpers shared by the spreadsheet readers: refusing a file with a SpreadsheetError that names
 * it, checking a part's XML, and reading a device into a growing buffer.
 */
#include "SheetReading.h"
#include "Spreadsheet.h"

#include <QByteArray>
#include <QFileInfo>
#include <QIODevice>
#include <algorithm>
#include <QXmlStreamReader>

namespace SheetReading {

[[noreturn]] void fail(const QString &path, const QString &why)
{
    throw SpreadsheetError(QStringLiteral("无法读取文件 \"%1\": %2").arg(QFileInfo(path).fileName(), why));
}

void checkXml(const QXmlStreamReader &xml, const QString &path, const QString &part)
{
    // A truncated document is not refused here; only other XML errors are.
    if (xml.hasError() && xml.error() != QXmlStreamReader::PrematureEndOfDocumentError)
        fail(path, QStringLiteral("%1 已损坏 (%2)。").arg(part, xml.errorString()));
}

bool appendChunk(QIODevice &device, QByteArray &buffer, qsizetype chunk)
{
    const qsizetype had = buffer.size();
    buffer.resize(had + chunk);
    const qint64 got = device.read(buffer.data() + had, chunk);
    // After a failed or short read the buffer shrinks back to the bytes actually read.
    buffer.resize(had + std::max<qint64>(got, 0));
    return got > 0;
}

} // namespace SheetReading
