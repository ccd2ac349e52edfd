/*
 * Turns a PageSource's positioned texts into RTF, CSV, HTML or plain text. pageLines sorts a
 * page's texts by height, groups them into lines and orders each line from left to right.
 * document() then walks every page's lines and writes each line in the chosen format, using the
 * escaping helpers for cell text and twips() for RTF sizes. exportTexts encodes the result as
 * UTF-8 and writes it to an OutputFile's temporary path, committing only after every byte has been
 * written and flushed.
 */
#include "PageExport.h"
#include "store/OutputFile.h"

#include <QFile>
#include <algorithm>
#include <cmath>

namespace Report {

namespace {

constexpr double LineTolerance = 2.0; // mm between the middles of texts on one line
constexpr double TwipsPerMm = 1440 / 25.4;
// Widths are stretched by 1.3 in the RTF output and heights are kept as they are; the paper size
// and every row and cell position go through these factors.
constexpr double RtfWidthScale = 1.3, RtfHeightScale = 1.0;

// Quotes a field only when it holds the ';' separator, a quote or a line break, and doubles any
// inner quotes: a"b becomes "a""b", while plain text is written unchanged.
QString csvField(const QString &text)
{
    QString field = text;
    if (field.contains(u';') || field.contains(u'"') || field.contains(u'\n') || field.contains(u'\r')) {
        field.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        field = u'"' + field + u'"';
    }
    return field;
}

QString htmlText(const QString &text)
{
    QString escaped = text.toHtmlEscaped();
    // Line breaks inside a text stay visible as <br> in its table cell.
    escaped.replace(u'\n', QStringLiteral("<br>"));
    return escaped;
}

// RTF is 7-bit: other characters as \uN? (N a signed 16-bit number, '?' for readers
// without Unicode), and the control characters of RTF escaped.
QString rtfText(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (c == u'\\' || c == u'{' || c == u'}')
            out += u'\\' + QString(c);
        else if (c == u'\n')
            out += QStringLiteral("\\line ");
        else if (u < 0x80)
            out += c;
        else
            out += QStringLiteral("\\u%1?").arg(qint16(u));
    }
    return out;
}

// Rounds to the nearest twip: a 210 mm width at scale 1.3 gives 210 × 56.69 × 1.3 ≈ 15477, and a
// 297 mm height at scale 1.0 gives 16838.
int twips(double mm, double scale)
{
    return int(std::lround(mm * TwipsPerMm * scale));
}

// A header is written only for RTF and HTML; CSV and plain text start directly with the first
// line.
QString document(const PageSource &source, TextFormat format)
{
    QString out;
    switch (format) {
    case TextFormat::Rtf:
        // Declares one font as the default for every cell and sets all four margins to zero, so
        // row and cell positions count from the paper's edge, as the texts' rectangles do.
        out += QStringLiteral("{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 SimSun;}}\n");
        out += QStringLiteral("\\paperw%1\\paperh%2\\margl0\\margr0\\margt0\\margb0\n")
                   .arg(twips(source.pageSize().width(), RtfWidthScale))
                   .arg(twips(source.pageSize().height(), RtfHeightScale));
        break;
    case TextFormat::Html:
        out += QStringLiteral("<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\"><title>%1</title>\n"
                              "<style>table{border-collapse:collapse;margin-bottom:2em}td{border:1px solid #999;padding:2px 4px}"
                              "td.b{font-weight:bold}</style></head><body>\n")
                   .arg(htmlText(source.documentTitle()));
        break;
    default:
        break;
    }
    for (int page = 0; page < source.pageCount(); ++page) {
        const QList<QList<PageText>> lines = pageLines(source, page);
        // Each page becomes its own HTML table, numbered from 1 in data-page.
        if (format == TextFormat::Html)
            out += QStringLiteral("<table class=\"page\" data-page=\"%1\">\n").arg(page + 1);
        // A form feed goes between pages, never before the first page or after the last.
        if (format == TextFormat::Plain && page > 0)
            out += u'\f';
        for (const QList<PageText> &line : lines) {
            QStringList cells;
            for (const PageText &text : line)
                cells.append(text.text);
            switch (format) {
            case TextFormat::Plain: {
                QStringList flat;
                for (const QString &cell : cells)
                    flat.append(QString(cell).replace(u'\n', u' '));
                out += flat.join(QStringLiteral("  ")) + u'\n';
                break;
            }
            case TextFormat::Csv: {
                QStringList fields;
                for (const QString &cell : cells)
                    fields.append(csvField(cell));
                // CSV records end with CR LF.
                out += fields.join(u';') + QStringLiteral("\r\n");
                break;
            }
            case TextFormat::Html:
                out += QStringLiteral("<tr>");
                for (const PageText &text : line)
                    out += QStringLiteral("<td%1>%2</td>").arg(text.bold ? QStringLiteral(" class=\"b\"") : QString(),
                                                               htmlText(text.text));
                out += QStringLiteral("</tr>\n");
                break;
            case TextFormat::Rtf: {
                double height = 0;
                for (const PageText &text : line)
                    height = std::max(height, text.rect.height());
                // The row starts at the first text's left edge and is as tall as the line's
                // tallest text; line is never empty here, because pageLines creates a line only
                // together with its first text.
                out += QStringLiteral("\\trowd\\trgaph57\\trleft%1\\trrh%2\n")
                           .arg(twips(line.first().rect.left(), RtfWidthScale))
                           .arg(twips(height, RtfHeightScale));
                // Cell right edges always grow by at least 1 mm: with the first text at 10 mm and
                // right edges of 30 and 25 mm, the cells end at 30 and 31 mm.
                double right = line.first().rect.left();
                for (const PageText &text : line) {
                    // Overlapping texts still get cells of some width, in order.
                    right = std::max(right + 1, text.rect.right());
                    out += QStringLiteral("\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs\\cellx%1\n")
                               .arg(twips(right, RtfWidthScale));
                }
                // Cell contents follow the cell definitions in the same order, and each one sets
                // bold on or off explicitly so that one cell's bold does not carry into the next.
                for (const PageText &text : line)
                    out += QStringLiteral("\\pard\\intbl%1 %2\\cell\n").arg(text.bold ? QStringLiteral("\\b") : QStringLiteral("\\b0"),
                                                                          rtfText(text.text));
                out += QStringLiteral("\\row\n");
                break;
            }
            }
        }
        if (format == TextFormat::Html)
            out += QStringLiteral("</table>\n");
        // A page break goes after every page but the last.
        if (format == TextFormat::Rtf && page + 1 < source.pageCount())
            out += QStringLiteral("\\pard\\page\n");
    }
    if (format == TextFormat::Html)
        out += QStringLiteral("</body></html>\n");
    if (format == TextFormat::Rtf)
        out += QStringLiteral("}\n");
    return out;
}

} // namespace

// Texts with equal vertical middles keep their given order, because the sort is stable; blank or
// whitespace-only texts are dropped and never open a line.
QList<QList<PageText>> pageLines(const PageSource &source, int page)
{
    QList<PageText> texts = source.pageTexts(page);
    std::stable_sort(texts.begin(), texts.end(), [](const PageText &a, const PageText &b) {
        return a.rect.center().y() < b.rect.center().y();
    });
    QList<QList<PageText>> lines;
    double lineMiddle = -1e9;
    for (const PageText &text : texts) {
        if (text.text.trimmed().isEmpty())
            continue;
        // A new line starts when a middle lies more than LineTolerance below the middle of the
        // current line's first text, not the previous text: with middles of 10, 11.5 and 12.5 mm,
        // 11.5 − 10 ≤ 2 but 12.5 − 10 > 2, so they make two lines.
        if (lines.isEmpty() || text.rect.center().y() - lineMiddle > LineTolerance) {
            lines.append(QList<PageText>());
            lineMiddle = text.rect.center().y();
        }
        lines.last().append(text);
    }
    for (QList<PageText> &line : lines)
        std::stable_sort(line.begin(), line.end(), [](const PageText &a, const PageText &b) { return a.rect.left() < b.rect.left(); });
    return lines;
}

bool exportTexts(const PageSource &source, TextFormat format, const QString &path, QString *error)
{
    // The document goes to the temporary path and only commit() places it at path, so every
    // failure before that returns without committing.
    OutputFile target(path);
    QFile file(target.temporaryPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *error = QStringLiteral("无法写入文件“%1”: %2").arg(path, file.errorString());
        return false;
    }
    // The whole document is built in memory before anything is written.
    QByteArray bytes = document(source, format).toUtf8();
    // A spreadsheet program takes a CSV file for UTF-8 only with the byte-order mark.
    if (format == TextFormat::Csv)
        bytes.prepend("\xEF\xBB\xBF");
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        *error = QStringLiteral("无法写入文件“%1”: %2").arg(path, file.errorString());
        return false;
    }
    file.close();
    // The result of commit() is the result of the export, and error is passed on to it.
    return target.commit(error);
}

QString extensionOf(TextFormat format)
{
    switch (format) {
    case TextFormat::Rtf: return QStringLiteral(".rtf");
    case TextFormat::Csv: return QStringLiteral(".csv");
    case TextFormat::Html: return QStringLiteral(".html");
    case TextFormat::Plain: return QStringLiteral(".txt");
    }
    // Reached only for a value outside the four enumerators, and gives an empty string.
    return {};
}

QString filterOf(TextFormat format)
{
    switch (format) {
    case TextFormat::Rtf: return QStringLiteral("RTF文档 (*.rtf)");
    case TextFormat::Csv: return QStringLiteral("CSV文件,以分号分隔 (*.csv)");
    case TextFormat::Html: return QStringLiteral("网页 (*.html *.htm)");
    case TextFormat::Plain: return QStringLiteral("文本文件 (*.txt)");
    }
    return {};
}

} // namespace Report
