#include "SheetReading.h"
#include "Spreadsheet.h"

#include <QFileInfo>
#include <QXmlStreamReader>

namespace SheetReading {

[[noreturn]] void fail(const QString &path, const QString &why)
{
    throw SpreadsheetError(QStringLiteral("无法读取文件 \"%1\": %2").arg(QFileInfo(path).fileName(), why));
}

void checkXml(const QXmlStreamReader &xml, const QString &path, const QString &part)
{
    if (xml.hasError() && xml.error() != QXmlStreamReader::PrematureEndOfDocumentError)
        fail(path, QStringLiteral("%1 已损坏 (%2)。").arg(part, xml.errorString()));
}

} // namespace SheetReading
