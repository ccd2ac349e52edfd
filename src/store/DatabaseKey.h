#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The keys the program's database files are encrypted with. Every file starts with the
// default key, the same in every installation; an office may give its files a key of its
// own (Maintenance::changeKey). Within one run, the key that opened a file is remembered
// for it, so that every later connection to that file (a list's background reader, a
// backup, a check) opens it without being told the key again.
namespace DatabaseKey {

QByteArray defaultKey();
// The key remembered for the file (compared by its resolved path), else the default key.
QByteArray forFile(const QString &path);
// The key kept for the file in the desktop's keyring (KeyRing::instance()), asked when the
// key known for it does not open it; nothing when none is kept.
std::optional<QByteArray> kept(const QString &path);
// Remembers the key for the file; the default key (or an empty one) forgets it.
void remember(const QString &path, const QByteArray &key);
// An empty new key means "back to the default key".
inline QByteArray orDefault(const QByteArray &key) { return key.isEmpty() ? defaultKey() : key; }

// True when the file's first page looks like encrypted bytes (no database header, the
// spread of bytes noise has): a file of ours that some other key opens, not a text, an
// empty file or an unencrypted database of another program.
bool looksEncrypted(const QString &path);

} // namespace DatabaseKey
