#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <memory>

struct zip;
struct zip_file;

namespace SheetReading {

// A zipped spreadsheet file (.xlsx, .ods) opened for reading its parts. An entry larger
// than 2 GB, or one that does not unpack to the size it claims, is refused.
class ZipArchive
{
public:
    explicit ZipArchive(const QString &path); // refuses what is no zip file
    ~ZipArchive();
    ZipArchive(const ZipArchive &) = delete;
    ZipArchive &operator=(const ZipArchive &) = delete;

    bool contains(const QString &name) const;
    // The whole entry; an empty array when it does not exist and optional is set.
    QByteArray read(const QString &name, bool optional = false) const;
    // The entry unpacked as it is read, a piece at a time, for parts too large to hold;
    // null when it does not exist and optional is set.
    std::unique_ptr<class ZipEntryDevice> open(const QString &name, bool optional = false) const;

private:
    // The entry's index with its size known; -1 when it does not exist and optional is set.
    qint64 locate(const QString &name, bool optional, quint64 *size) const;

    QString m_path;
    struct zip *m_zip = nullptr;
};

// One entry of a ZipArchive, inflated as it is read (a sequential device). An entry that
// fails to unpack, or unpacks to another size than it claims, ends the reading early
// with failed() set: the reader then refuses the file (no exception crosses Qt's code).
class ZipEntryDevice : public QIODevice
{
public:
    ZipEntryDevice(::zip_file *file, quint64 size);
    ~ZipEntryDevice() override;
    bool isSequential() const override { return true; }
    bool failed() const { return m_failed; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    ::zip_file *m_file;
    quint64 m_size;
    quint64 m_read = 0;
    bool m_failed = false;
};

} // namespace SheetReading
