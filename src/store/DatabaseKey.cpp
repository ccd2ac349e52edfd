#include "DatabaseKey.h"
#include "KeyRing.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <bitset>

namespace DatabaseKey {

namespace {

QMutex &lock()
{
    static QMutex mutex;
    return mutex;
}

QHash<QString, QByteArray> &keys()
{
    static QHash<QString, QByteArray> known;
    return known;
}

QString identity(const QString &path)
{
    const QFileInfo file(path);
    const QString canonical = file.canonicalFilePath();
    return canonical.isEmpty() ? file.absoluteFilePath() : canonical;
}

} // namespace

QByteArray defaultKey()
{
    return QByteArrayLiteral("382QT719");
}

QByteArray forFile(const QString &path)
{
    QMutexLocker locked(&lock());
    return keys().value(identity(path), defaultKey());
}

std::optional<QByteArray> kept(const QString &path)
{
    return KeyRing::instance().read(path);
}

void remember(const QString &path, const QByteArray &key)
{
    QMutexLocker locked(&lock());
    if (key.isEmpty() || key == defaultKey())
        keys().remove(identity(path));
    else
        keys().insert(identity(path), key);
}

bool looksEncrypted(const QString &path)
{
    // The engine's pages are 1024 bytes or a multiple; an encrypted one is
    // indistinguishable from noise, so nearly every byte value occurs in it (251 of 256 on
    // average). Text or a plain database header does not.
    constexpr qint64 Page = 1024;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < Page || file.size() % Page != 0)
        return false;
    const QByteArray page = file.read(Page);
    if (page.startsWith(QByteArrayLiteral("SQLite format 3")))
        return false;
    std::bitset<256> seen;
    for (const char byte : page)
        seen.set(static_cast<unsigned char>(byte));
    return seen.count() >= 200;
}

} // namespace DatabaseKey
