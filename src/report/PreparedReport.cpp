/*
 * Saves any PageSource to a file and reads it back as a PageSource of its own. savePrepared
 * records each page by painting it into a QPicture, then writes one QDataStream: magic, version,
 * title, paper size, the dots per millimetre the pictures were recorded at, and for each page the
 * picture's bytes followed by its texts. openPrepared reads these back in the same order into a
 * PreparedPages, whose paintPage replays each picture scaled to the device being drawn on.
 */
#include "PreparedReport.h"
#include "store/OutputFile.h"

#include <QDataStream>
#include <QFile>
#include <QPainter>
#include <QPicture>

namespace Report {

namespace {

// Both the magic and the version must match exactly on reading, or the file is refused as not a
// prepared report.
const QByteArray Magic = QByteArrayLiteral("KEHU-PREPARED-REPORT");
constexpr quint32 Version = 1;
// Caps the page count read from a file before any page is read.
constexpr int MaxPages = 100000;

struct Page
{
    QByteArray picture; // QPicture::data()
    QList<PageText> texts;
};

// The pages read back from a file: drawn by replaying each page's picture at the
// resolution of the device drawn on.
class PreparedPages : public PageSource
{
public:
    QString title;
    QSizeF size;      // mm
    double recordedPerMm = 1;
    QList<Page> pages;

    int pageCount() const override { return int(pages.size()); }
    QSizeF pageSize() const override { return size; }
    QString documentTitle() const override { return title; }
    void paintPage(QPainter &painter, int page) const override
    {
        if (page < 0 || page >= pages.size())
            return;
        QPicture picture;
        picture.setData(pages[page].picture.constData(), uint(pages[page].picture.size()));
        painter.save();
        // drawPicture() itself scales by the device's logical resolution against the
        // picture's; the rest makes the recorded millimetres the device's millimetres.
        const QPaintDevice *device = painter.device();
        // For example, pictures recorded at 4 dots per mm and replayed on a device with 12 dots
        // per mm give a scale of 3; the logical-DPI ratio then cancels the scaling that
        // drawPicture adds by itself.
        const double scale = dotsPerMm(device) / recordedPerMm;
        painter.scale(scale * picture.logicalDpiX() / device->logicalDpiX(),
                      scale * picture.logicalDpiY() / device->logicalDpiY());
        painter.drawPicture(0, 0, picture);
        painter.restore();
    }
    // value() gives an empty list for a page that is out of range.
    QList<PageText> pageTexts(int page) const override { return pages.value(page).texts; }
};

} // namespace

bool savePrepared(const PageSource &source, const QString &path, QString *error)
{
    QByteArray bytes;
    {
        // The stream sits in its own block, so it has finished writing to bytes before bytes go to
        // the file.
        QDataStream out(&bytes, QIODevice::WriteOnly);
        // Writer and reader fix the same stream version, so the title, sizes and rectangles read
        // back exactly as they were written.
        out.setVersion(QDataStream::Qt_6_4);
        QPicture probe;
        // Stored so that a later replay can convert the recorded device units to millimetres on
        // any device.
        const double perMm = dotsPerMm(&probe);
        out << Magic << Version << source.documentTitle() << source.pageSize() << perMm << qint32(source.pageCount());
        for (int page = 0; page < source.pageCount(); ++page) {
            QPicture picture;
            {
                // The painter's block ends before picture.data() is read, so the page's recording
                // is complete.
                QPainter painter(&picture);
                source.paintPage(painter, page);
            }
            out << QByteArray(picture.data(), int(picture.size()));
            const QList<PageText> texts = source.pageTexts(page);
            out << qint32(texts.size());
            for (const PageText &text : texts)
                out << text.rect << text.text << text.bold;
        }
    }
    OutputFile target(path);
    QFile file(target.temporaryPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush()) {
        *error = QStringLiteral("无法写入文件“%1”: %2").arg(path, file.errorString());
        return false;
    }
    file.close();
    return target.commit(error);
}

std::shared_ptr<const PageSource> openPrepared(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("无法打开文件“%1”: %2").arg(path, file.errorString());
        return nullptr;
    }
    QDataStream in(&file);
    in.setVersion(QDataStream::Qt_6_4);
    QByteArray magic;
    quint32 version = 0;
    in >> magic >> version;
    if (magic != Magic || version != Version) {
        *error = QStringLiteral("“%1”不是本系统保存的预览文件。").arg(path);
        return nullptr;
    }
    auto pages = std::make_shared<PreparedPages>();
    qint32 count = 0;
    in >> pages->title >> pages->size >> pages->recordedPerMm >> count;
    // The file counts as damaged after a failed read, a count outside 0..MaxPages, a non-positive
    // recording resolution or an empty paper size; in that case the loop reads no pages.
    const bool sane = in.status() == QDataStream::Ok && count >= 0 && count <= MaxPages && pages->recordedPerMm > 0
                      && pages->size.width() > 0 && pages->size.height() > 0;
    for (qint32 page = 0; sane && page < count && in.status() == QDataStream::Ok; ++page) {
        Page read;
        qint32 texts = 0;
        in >> read.picture >> texts;
        // A negative text count reads no texts.
        for (qint32 t = 0; t < texts && in.status() == QDataStream::Ok; ++t) {
            PageText text;
            in >> text.rect >> text.text >> text.bold;
            read.texts.append(text);
        }
        pages->pages.append(std::move(read));
    }
    // The number of pages actually read must equal the stored count, which catches a stream that
    // ended early.
    if (!sane || in.status() != QDataStream::Ok || pages->pages.size() != count) {
        *error = QStringLiteral("预览文件“%1”已损坏。").arg(path);
        return nullptr;
    }
    return pages;
}

} // namespace Report
