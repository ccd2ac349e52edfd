#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

// Where an office's own database key may be kept between runs: the desktop's keyring
// (GNOME keyring, KWallet), one entry per database file, never the settings file.
// Tests put a stand-in in place of the desktop's.
class KeyRing
{
public:
    virtual ~KeyRing() = default;
    // The key kept for the database, or nothing (none kept, or no keyring at hand).
    virtual std::optional<QByteArray> read(const QString &database) = 0;
    // Keeps the key; false when no keyring took it.
    virtual bool store(const QString &database, const QByteArray &key) = 0;
    virtual void remove(const QString &database) = 0;

    static KeyRing &instance();
    // Replaces the keyring the program uses (tests); nullptr returns to the desktop's.
    static void setInstance(std::unique_ptr<KeyRing> keyRing);
    // The name an entry has: the database's resolved path.
    static QString entryName(const QString &database);
};

// The desktop's keyring through QtKeychain. Without a desktop session (no session bus)
// nothing is kept and nothing is read, without waiting.
class DesktopKeyRing : public KeyRing
{
public:
    std::optional<QByteArray> read(const QString &database) override;
    bool store(const QString &database, const QByteArray &key) override;
    void remove(const QString &database) override;
};
