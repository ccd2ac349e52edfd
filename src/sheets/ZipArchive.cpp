/*
 * Opens a zipped spreadsheet read-only through libzip and hands out its entries in two ways: whole
 * as one array (read) or unpacked piece by piece through a sequential QIODevice (open). Both go
 * through locate, which finds the entry by name, ignoring case, and takes its unpacked size from
 * the archive's directory. A missing required entry, an unknown size, an oversized entry or a
 * failed unpacking is reported through fail() with the archive's path. ZipEntryDevice takes over
 * the opened entry's handle and checks the bytes it reads against the claimed size, setting its
 * own failed flag instead.
 */
#include "ZipArchive.h"
#include "SheetReading.h"

#include <QFile>
#include <zip.h>

namespace SheetReading {

ZipArchive::ZipArchive(const QString &path) : m_path(path)
{
    int error = 0;
    // QFile::encodeName gives the path in the file system's 8-bit encoding, which zip_open takes;
    // only a null result is checked, and libzip's code in error is not used.
    m_zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!m_zip)
        fail(path, QStringLiteral("文件不是有效的Excel或OpenDocument表格文件。"));
}

ZipArchive::~ZipArchive()
{
    // zip_discard closes the archive without writing anything back, which matches the read-only
    // open.
    zip_discard(m_zip);
}

bool ZipArchive::contains(const QString &name) const
{
    // Names go to libzip as UTF-8, and ZIP_FL_NOCASE lets "xl/Workbook.xml" find
    // "xl/workbook.xml".
    return zip_name_locate(m_zip, name.toUtf8().constData(), ZIP_FL_NOCASE) >= 0;
}

qint64 ZipArchive::locate(const QString &name, bool optional, quint64 *size) const
{
    const zip_int64_t index = zip_name_locate(m_zip, name.toUtf8().constData(), ZIP_FL_NOCASE);
    if (index < 0) {
        if (optional)
            return -1;
        fail(m_path, QStringLiteral("缺少 %1。").arg(name));
    }
    zip_stat_t stat;
    zip_stat_init(&stat);
    // The size must be flagged valid, because read allocates by it and both read and the device
    // check the unpacked bytes against it.
    if (zip_stat_index(m_zip, zip_uint64_t(index), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
        fail(m_path, QStringLiteral("%1 太大或已损坏。").arg(name));
    *size = stat.size;
    return index;
}

QByteArray ZipArchive::read(const QString &name, bool optional) const
{
    quint64 size = 0;
    const qint64 index = locate(name, optional, &size);
    if (index < 0)
        return {};
    // 2^31 bytes is the 2 GB limit; an entry of exactly that size still passes.
    if (size > quint64(1) << 31) // held whole in one array
        fail(m_path, QStringLiteral("%1 太大或已损坏。").arg(name));
    zip_file_t *file = zip_fopen_index(m_zip, zip_uint64_t(index), 0);
    if (!file)
        fail(m_path, QStringLiteral("%1 无法解压。").arg(name));
    // The array is left unzeroed because zip_fread fills it and a short read is refused.
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    const zip_int64_t got = zip_fread(file, bytes.data(), size);
    // The entry is closed before the count is checked, so a refused read does not keep the handle
    // open.
    zip_fclose(file);
    if (got < 0 || zip_uint64_t(got) != size)
        fail(m_path, QStringLiteral("%1 无法解压。").arg(name));
    return bytes;
}

std::unique_ptr<ZipEntryDevice> ZipArchive::open(const QString &name, bool optional) const
{
    quint64 size = 0;
    const qint64 index = locate(name, optional, &size);
    if (index < 0)
        return {};
    zip_file_t *file = zip_fopen_index(m_zip, zip_uint64_t(index), 0);
    if (!file)
        fail(m_path, QStringLiteral("%1 无法解压。").arg(name));
    auto device = std::make_unique<ZipEntryDevice>(file, size);
    // The device now owns the zip_file and closes it in its destructor; opening it ReadOnly lets
    // QIODevice reads reach readData.
    device->open(QIODevice::ReadOnly);
    return device;
}

ZipEntryDevice::ZipEntryDevice(zip_file *file, quint64 size) : m_file(file), m_size(size) {}

ZipEntryDevice::~ZipEntryDevice()
{
    zip_fclose(m_file);
}

qint64 ZipEntryDevice::readData(char *data, qint64 maxSize)
{
    // Once failed, every later read returns -1 again.
    if (m_failed || maxSize <= 0)
        return m_failed ? -1 : 0;
    const zip_int64_t got = zip_fread(m_file, data, zip_uint64_t(maxSize));
    // Three cases fail: a libzip error, more bytes than the claimed size, or the end (0) before
    // it; e.g. size 100 with 60 read, then 0, fails.
    if (got < 0 || m_read + quint64(std::max<zip_int64_t>(got, 0)) > m_size || (got == 0 && m_read != m_size)) {
        m_failed = true;
        return -1;
    }
    m_read += quint64(got);
    // At the true end m_read equals m_size and failed stays false.
    return got == 0 ? -1 : got; // -1: the end of the entry
}

} // namespace SheetReading
