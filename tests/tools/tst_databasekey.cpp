// An office's own database key: changing it safely, asking for it at start and for a
// backup made under another key, keeping it in the keyring, and telling a wrong key apart
// from a foreign file.
#include "ModalDialogs.h"
#include "WindowFixture.h"
#include "store/Connection.h"
#include "store/DatabaseKey.h"
#include "store/DbError.h"
#include "store/KeyRing.h"
#include "store/queries/Maintenance.h"
#include "tools/TFrm_Backup.h"
#include "tools/TFrm_DatabaseKey.h"
#include "ui/Commands.h"
#include "ui/DatabaseKeyPrompt.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

// The desktop's keyring, kept in memory.
class MemoryKeyRing : public KeyRing
{
public:
    std::optional<QByteArray> read(const QString &database) override
    {
        ++reads;
        const auto found = keys.constFind(entryName(database));
        return found == keys.cend() ? std::nullopt : std::optional<QByteArray>(*found);
    }
    bool store(const QString &database, const QByteArray &key) override
    {
        keys.insert(entryName(database), key);
        return true;
    }
    void remove(const QString &database) override { keys.remove(entryName(database)); }

    QHash<QString, QByteArray> keys;
    int reads = 0;
};

int customers(const QString &path, const QByteArray &key)
{
    auto connection = Connection::openReadOnly(path, key);
    Statement count(*connection, QStringLiteral("select count(*) from custom"));
    count.step();
    return count.value(0).toInt();
}

DbError::Kind refusal(const QString &path, const QByteArray &key = {})
{
    try {
        Connection::openReadOnly(path, key);
    } catch (const DbError &error) {
        return error.kind();
    }
    return DbError::Kind::Statement; // opened
}

// Answers every key prompt that opens while it lives, from a list of keys: a key is typed
// and confirmed, the end of the list cancels. The prompts' texts are kept.
class KeyPromptAnswers : public QObject
{
public:
    explicit KeyPromptAnswers(QList<QByteArray> keys, bool keep = false) : m_keys(std::move(keys)), m_keep(keep)
    {
        connect(&m_timer, &QTimer::timeout, this, [this] { answer(); });
        m_timer.start(10);
    }
    QStringList texts;

private:
    void answer()
    {
        auto *prompt = qobject_cast<DatabaseKeyPrompt *>(QApplication::activeModalWidget());
        if (!prompt || prompt->property("answered").toBool())
            return;
        prompt->setProperty("answered", true);
        texts.append(prompt->findChild<QLabel *>(QStringLiteral("KeyPromptText"))->text());
        if (m_keys.isEmpty()) {
            prompt->reject();
            return;
        }
        prompt->findChild<QLineEdit *>(QStringLiteral("Edt_DbKey"))->setText(QString::fromUtf8(m_keys.takeFirst()));
        prompt->findChild<QCheckBox *>(QStringLiteral("Chk_KeepKey"))->setChecked(m_keep);
        prompt->findChild<QPushButton *>(QStringLiteral("Btn_OK"))->click();
    }
    QList<QByteArray> m_keys;
    bool m_keep;
    QTimer m_timer;
};

} // namespace

class TestDatabaseKey : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void changeKeyRoundTrip();
    void changeKeyRefusedWhileInUse();
    void startupAsksForTheKey_data();
    void startupAsksForTheKey();
    void windowChangesKeyForAdminOnly();
    void restoreAsksForBackupKey();

private:
    MemoryKeyRing *m_keyRing = nullptr;
    std::unique_ptr<WindowFixture> f;
};

void TestDatabaseKey::init()
{
    auto keyRing = std::make_unique<MemoryKeyRing>();
    m_keyRing = keyRing.get();
    KeyRing::setInstance(std::move(keyRing));
    f = std::make_unique<WindowFixture>();
    f->db()->exec(QStringLiteral("insert into custom (CustCode, Company) values (1, '北京''长城''贸易有限公司'), (2, '上海浦东')"));
}

void TestDatabaseKey::cleanup()
{
    DatabaseKey::remember(f->program.databasePath(), {});
    f.reset();
    KeyRing::setInstance(nullptr);
}

// The new key alone opens the file afterwards, the old one is told "数据库密码不正确"
// (not "不是本系统的数据库文件"), a backup keeps the key, and an empty key returns to the default.
void TestDatabaseKey::changeKeyRoundTrip()
{
    const QString path = f->program.databasePath();
    f->data->closeConnection();
    Maintenance::changeKey(path, "分公司'钥匙");
    QCOMPARE(customers(path, "分公司'钥匙"), 2);
    QCOMPARE(int(refusal(path, Connection::DatabasePassword)), int(DbError::Kind::WrongKey));
    try {
        Connection::openReadOnly(path, Connection::DatabasePassword);
    } catch (const DbError &error) {
        QCOMPARE(error.text(), QStringLiteral("数据库密码不正确: ") + path);
    }
    QCOMPARE(customers(path, {}), 2); // remembered for the file within the run
    QVERIFY(QDir(QFileInfo(path).absolutePath()).entryList({QStringLiteral(".~rekey*")}, QDir::Files | QDir::Hidden).isEmpty());

    QTemporaryDir folder;
    const QString backup = Maintenance::backupInto(path, folder.path());
    QCOMPARE(customers(backup, "分公司'钥匙"), 2);
    QCOMPARE(int(refusal(backup, Connection::DatabasePassword)), int(DbError::Kind::WrongKey));

    Maintenance::changeKey(path, {});
    QCOMPARE(customers(path, Connection::DatabasePassword), 2);
    QCOMPARE(int(refusal(path, "分公司'钥匙")), int(DbError::Kind::WrongKey));
    QVERIFY(Maintenance::checkDatabaseFile(path).isEmpty());

    // A key given for the run (KEHU_DB_KEY) that is not this file's: the default still opens it.
    DatabaseKey::remember(path, "给别的文件的钥匙");
    QCOMPARE(customers(path, {}), 2);
    QCOMPARE(DatabaseKey::forFile(path), DatabaseKey::defaultKey());
}

void TestDatabaseKey::changeKeyRefusedWhileInUse()
{
    const QString path = f->program.databasePath();
    f->db()->begin(); // another program in the middle of a save
    try {
        Maintenance::changeKey(path, "new");
        QFAIL("changed while in use");
    } catch (const DbError &error) {
        QCOMPARE(int(error.kind()), int(DbError::Kind::Busy));
    }
    f->db()->rollback();
    QCOMPARE(customers(path, Connection::DatabasePassword), 2);
}

void TestDatabaseKey::startupAsksForTheKey_data()
{
    QTest::addColumn<QList<QByteArray>>("typed");   // the answers to the prompts; past the end: cancelled
    QTest::addColumn<bool>("inKeyRing");            // the keyring holds the key already
    QTest::addColumn<bool>("connected");
    QTest::addColumn<int>("prompts");
    const QByteArray key = "办公室钥匙";
    QTest::newRow("the right key") << QList<QByteArray>{key} << false << true << 1;
    QTest::newRow("a wrong key, then the right one") << QList<QByteArray>{"abc", key} << false << true << 2;
    QTest::newRow("cancelled") << QList<QByteArray>{} << false << false << 1;
    QTest::newRow("kept in the keyring") << QList<QByteArray>{} << true << true << 0;
}

void TestDatabaseKey::startupAsksForTheKey()
{
    QFETCH(QList<QByteArray>, typed);
    QFETCH(bool, inKeyRing);
    QFETCH(bool, connected);
    QFETCH(int, prompts);
    const QByteArray key = "办公室钥匙";
    const QString path = f->program.databasePath();
    f->data->closeConnection();
    Maintenance::changeKey(path, key);
    DatabaseKey::remember(path, {}); // a new run knows nothing of it
    if (inKeyRing)
        m_keyRing->keys.insert(KeyRing::entryName(path), key);

    KeyPromptAnswers answers(typed, true);
    TFrm_Data started;
    QCOMPARE(started.connectOK(), connected);
    QCOMPARE(answers.texts.size(), prompts);
    for (int i = 0; i < prompts; ++i) {
        QVERIFY2(answers.texts.at(i).contains(QDir::toNativeSeparators(path)), qPrintable(answers.texts.at(i)));
        QCOMPARE(answers.texts.at(i).startsWith(QStringLiteral("数据库密码不正确")), i > 0);
    }
    if (connected) {
        QCOMPARE(customers(path, {}), 2);
        QCOMPARE(m_keyRing->keys.value(KeyRing::entryName(path)), key); // ticked: kept
    }
    // Nothing of the key goes into the settings file.
    QFile config(f->program.dir() + QStringLiteral("Config.ini"));
    if (config.open(QIODevice::ReadOnly))
        QVERIFY(!config.readAll().contains(key));
}

void TestDatabaseKey::windowChangesKeyForAdminOnly()
{
    const QString path = f->program.databasePath();
    f->login(QStringLiteral("张三"), true, 0);
    f->main->runHandler(QString::fromLatin1(Cmd::ChangeDatabaseKey));
    QCOMPARE(f->messages.last().text, QStringLiteral("只有系统管理员(Admin)可以更改数据库加密密码。"));

    f->login(QStringLiteral("Admin"), true, 0);
    f->main->runHandler(QString::fromLatin1(Cmd::Main_Schedule));
    TFrm_DatabaseKey window(f->main.get(), f->main.get());
    window.show();
    auto *newKey = child<QLineEdit>(&window, "Edt_NewKey");
    auto *repeat = child<QLineEdit>(&window, "Edt_RepeatKey");
    newKey->setText(QStringLiteral("新钥匙"));
    repeat->setText(QStringLiteral("新钥"));
    child<QPushButton>(&window, "Btn_OK")->click();
    QCOMPARE(f->messages.last().text, QStringLiteral("两次输入的新密码不一致,请重新输入。"));
    QCOMPARE(customers(path, Connection::DatabasePassword), 2);

    repeat->setText(QStringLiteral("新钥匙"));
    child<QCheckBox>(&window, "Chk_KeepKey")->setChecked(true);
    f->messages.answer(Msg::Answer::No);
    child<QPushButton>(&window, "Btn_OK")->click();
    QCOMPARE(customers(path, Connection::DatabasePassword), 2); // answered no: unchanged

    f->messages.answer(Msg::Answer::Yes);
    child<QPushButton>(&window, "Btn_OK")->click();
    QCOMPARE(f->messages.last().text, QStringLiteral("数据库加密密码已更改。\n新密码已保存在系统钥匙环中。"));
    QCOMPARE(m_keyRing->keys.value(KeyRing::entryName(path)), QStringLiteral("新钥匙").toUtf8());
    QCOMPARE(customers(path, QStringLiteral("新钥匙").toUtf8()), 2);
    QCOMPARE(int(refusal(path, Connection::DatabasePassword)), int(DbError::Kind::WrongKey));
    QVERIFY(f->main->childWindows().isEmpty());
    QCOMPARE(f->count(QStringLiteral("select count(*) from custom")), 2); // working on the file again
    f->db()->exec(QStringLiteral("insert into custom (CustCode, Company) values (3, '改密码后')"));
    QCOMPARE(customers(path, QStringLiteral("新钥匙").toUtf8()), 3);

    // Back to the default key: nothing is kept in the keyring any more.
    newKey->setText(QString());
    repeat->setText(QString());
    f->messages.answer(Msg::Answer::Yes);
    child<QPushButton>(&window, "Btn_OK")->click();
    QCOMPARE(f->messages.last().text, QStringLiteral("数据库已恢复默认密码。"));
    QVERIFY(m_keyRing->keys.isEmpty());
    QCOMPARE(customers(path, Connection::DatabasePassword), 3);
}

// A backup made before the key changed (or on another office's file) has its key asked
// for; the restored database keeps the database's own key.
void TestDatabaseKey::restoreAsksForBackupKey()
{
    const QString path = f->program.databasePath();
    QTemporaryDir folder;
    const QString backup = Maintenance::backupInto(path, folder.path());
    Maintenance::changeKey(backup, "备份钥匙");
    DatabaseKey::remember(backup, {});
    f->db()->exec(QStringLiteral("delete from custom"));

    TFrm_Backup window(f->main.get(), f->main.get());
    window.show();
    window.setFolder(folder.path());
    child<QListWidget>(&window, "backupFileList")->setCurrentRow(0);

    {
        // A wrong key is asked again; cancelled, nothing is replaced.
        KeyPromptAnswers answers({"wrong"});
        f->messages.answer(Msg::Answer::Yes);
        child<QPushButton>(&window, "Btn_Store")->click();
        QCOMPARE(answers.texts.size(), 2);
        QVERIFY(answers.texts.at(1).startsWith(QStringLiteral("数据库密码不正确")));
        QCOMPARE(f->count(QStringLiteral("select count(*) from custom")), 0);
    }
    {
        KeyPromptAnswers answers({"备份钥匙"});
        f->messages.answer(Msg::Answer::Yes);
        child<QPushButton>(&window, "Btn_Store")->click();
        QCOMPARE(answers.texts.size(), 1);
        QVERIFY(answers.texts.at(0).contains(QDir::toNativeSeparators(backup)));
    }
    QCOMPARE(f->messages.last().text, QStringLiteral("数据恢复成功!"));
    QCOMPARE(f->count(QStringLiteral("select count(*) from custom")), 2);
    QCOMPARE(customers(path, Connection::DatabasePassword), 2); // the database's own key
    QCOMPARE(customers(backup, "备份钥匙"), 2);                   // the backup as it was
}

QTEST_MAIN(TestDatabaseKey)
#include "tst_databasekey.moc"
