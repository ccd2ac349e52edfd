#pragma once

#include <QByteArray>
#include <QString>

struct zip;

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

private:
    QString m_path;
    struct zip *m_zip = nullptr;
};

} // namespace SheetReading
