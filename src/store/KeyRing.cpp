/*
 * Keeps database keys in the desktop's secret store through QtKeychain, one entry per resolved
 * database path under one fixed service name. instance() creates the desktop keyring on first use
 * unless a test has installed another. Each operation runs one QtKeychain job synchronously
 * through finish(), and returns nothing or false at once when no session bus is announced.
 */
#include "KeyRing.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>
#include <qt6keychain/keychain.h>

namespace {

constexpr const char *Service = "kehu 客户管理数据库";
// A keyring that asks the user to unlock it waits for them; past this the key is asked
// for by the program instead.
constexpr int KeyRingWaitMs = 60000;

std::unique_ptr<KeyRing> &installed()
{
    static std::unique_ptr<KeyRing> keyRing;
    return keyRing;
}

bool haveSessionBus()
{
    // Only checks that the variable is set; with it unset, no job is started and nothing waits.
    return !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS");
}

// QtKeychain's jobs answer through signals: wait for the one started here.
bool finish(QKeychain::Job &job)
{
    // The job lives on the caller's stack, so it must not delete itself when it finishes.
    job.setAutoDelete(false);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    // Bounds the wait: after KeyRingWaitMs the loop ends whether or not finished came, and the
    // result then rests on job.error().
    QTimer::singleShot(KeyRingWaitMs, &loop, &QEventLoop::quit);
    job.start();
    loop.exec();
    return job.error() == QKeychain::NoError;
}

} // namespace

KeyRing &KeyRing::instance()
{
    // Also runs after setInstance(nullptr), which puts the desktop keyring back.
    if (!installed())
        installed() = std::make_unique<DesktopKeyRing>();
    return *installed();
}

void KeyRing::setInstance(std::unique_ptr<KeyRing> keyRing)
{
    installed() = std::move(keyRing);
}

QString KeyRing::entryName(const QString &database)
{
    const QFileInfo file(database);
    const QString canonical = file.canonicalFilePath();
    // canonicalFilePath() is empty for a file that does not exist yet, so a database still to be
    // created is named by its absolute path.
    return canonical.isEmpty() ? file.absoluteFilePath() : canonical;
}

std::optional<QByteArray> DesktopKeyRing::read(const QString &database)
{
    if (!haveSessionBus())
        return std::nullopt;
    QKeychain::ReadPasswordJob job(QString::fromUtf8(Service));
    // No fallback store outside the keyring.
    job.setInsecureFallback(false);
    job.setKey(entryName(database));
    if (!finish(job))
        return std::nullopt;
    return job.binaryData();
}

bool DesktopKeyRing::store(const QString &database, const QByteArray &key)
{
    if (!haveSessionBus())
        return false;
    QKeychain::WritePasswordJob job(QString::fromUtf8(Service));
    job.setInsecureFallback(false);
    job.setKey(entryName(database));
    job.setBinaryData(key);
    return finish(job);
}

void DesktopKeyRing::remove(const QString &database)
{
    if (!haveSessionBus())
        return;
    QKeychain::DeletePasswordJob job(QString::fromUtf8(Service));
    job.setInsecureFallback(false);
    job.setKey(entryName(database));
    // The outcome of removing is not reported.
    finish(job);
}
