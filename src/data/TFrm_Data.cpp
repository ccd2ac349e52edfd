#include "TFrm_Data.h"
#include "store/SearchKeys.h"
#include "store/queries/RecycleBin.h"
#include "store/DatabaseKey.h"
#include "store/KeyRing.h"
#include "ui/DatabaseKeyPrompt.h"
#include "store/queries/SchemaCheck.h"
#include "store/DbError.h"
#include "store/ProgramDir.h"
#include "store/SettingKeys.h"
#include "ui/Messages.h"

#include <QDir>
#include <QProgressDialog>
#include <cmath>

TFrm_Data::TFrm_Data(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("Frm_Data"));
    // An installed program keeps each person's settings and database in their home; the
    // first start there copies the delivered database (ProgramDir).
    QString unprovided;
    if (!ProgramDir::provideDatabase(&unprovided))
        Messages::box(nullptr, unprovided, Msg::ProgramTitle, Msg::Icon::Warning);
    m_settings = std::make_unique<IniSettings>(ProgramDir::configFile());

    m_keying = new BackgroundKeying(this);
    m_customers = new CustomerArea(this);
    m_activities = new ActivityArea(m_customers->list(), this);
    m_sales = new SalesArea(m_customers->list(), this);
    m_company = new CompanyArea(this);

    m_dbConn = Setting::DBConn.read(*m_settings);
    m_databasePath = databasePathFor(m_dbConn, ProgramDir::dataPath());
    for (;;) {
        try {
            if (!switchDatabaseAskingKey(m_databasePath, nullptr))
                return; // nobody knows the key: there is nothing to work on
            m_connectOK = true;
            if (isReadOnly())
                Messages::box(nullptr, readOnlyNotice(), Msg::ProgramTitle, Msg::Icon::Information);
            break;
        } catch (const DbError &error) {
            // A database another program holds locked is the right one, only busy:
            // offer to try again and leave the setting as it is.
            if (error.kind() == DbError::Kind::Busy) {
                const Msg::Answer again = Messages::box(nullptr,
                    QStringLiteral("数据库正被其他程序使用,暂时无法连接。\n\n%1\n\n要重试吗?")
                        .arg(QDir::toNativeSeparators(Connection::shownLocation(m_databasePath))),
                    Msg::ProgramTitle, Msg::Icon::Warning, Msg::Buttons::YesNo);
                if (again == Msg::Answer::Yes)
                    continue;
                return;
            }
            // A file refused for its shape says what is wrong with it before the question.
            if (SchemaCheck::isRefusalText(error.text()))
                Messages::box(nullptr, error.text() + QStringLiteral("\n\n") + QDir::toNativeSeparators(m_databasePath),
                              Msg::ProgramTitle, Msg::Icon::Warning);
            const Msg::Answer answer = Messages::box(nullptr, QStringLiteral("连接数据库失败,您要连接本机数据库吗! "),
                                                     Msg::ProgramTitle, Msg::Icon::Information, Msg::Buttons::YesNo);
            if (answer == Msg::Answer::Yes)
                Setting::DBConn.write(*m_settings, QString());
            return;
        }
    }
    m_company->loadReports(); // a missing template is skipped without a message
}

TFrm_Data::~TFrm_Data()
{
    // Queries go before the connection they read from.
    for (Dataset *query : queries())
        query->setConnection(nullptr);
}

QList<Dataset *> TFrm_Data::queries() const
{
    return findChildren<Dataset *>();
}

QString TFrm_Data::databasePathFor(const QString &dbConn, const QString &programDir)
{
    // Any text, blanks included, is taken as a path; only an empty value means the local file.
    return dbConn.isEmpty() ? programDir + QStringLiteral("DataBase/Custom.mdb") : dbConn;
}

void TFrm_Data::switchDatabase(const QString &path, bool readOnly)
{
    // Keys owed by the database left behind stay owed there, made at its next opening.
    m_keying->stop();
    std::unique_ptr<Connection> opened = readOnly ? Connection::openReadOnly(path) : Connection::open(path);
    // A file lacking a table or column the windows need, or carrying a trigger or view
    // of someone else's, is not worked on.
    if (opened->engine() == SqlEngine::Sqlite) {
        const SchemaCheck::Differences differences = SchemaCheck::compare(*opened);
        if (!differences.acceptable())
            throw DbError(SchemaCheck::refusalText(differences), DbError::Kind::NotOurDatabase);
    }
    catchUpSearchKeys(*opened);
    purgeRecycleBin(*opened);
    for (Dataset *query : queries())
        query->setConnection(opened.get());
    m_connection = std::move(opened);
    m_databasePath = path;
    // The queries were closed with the old connection: a compaction, a restore or a new key
    // must not leave the printouts without their sender.
    reopenSharedQueries();
}

void TFrm_Data::purgeRecycleBin(Connection &connection)
{
    // What was deleted longer ago than the setting says goes for good; a busy or read-only
    // file keeps it until the next start.
    const int days = Setting::RecycleDays.read(*m_settings);
    if (days <= 0)
        return;
    try {
        RecycleBin::purgeBefore(connection, QDateTime::currentDateTime().addDays(-days));
    } catch (const DbError &) {
    }
}

void TFrm_Data::catchUpSearchKeys(Connection &connection)
{
    // The tables added since the first release (search keys, recycle bin, change history)
    // are made in a database from before them; the keys of pinyin search and of the
    // duplicate check are made for rows changed outside the program. Without them searches
    // still match names as typed, so a failure here (a busy file) does not keep the
    // database closed.
    try {
        if (!SearchKeys::prepare(connection))
            return;
        std::unique_ptr<QProgressDialog> shown;
        SearchKeys::repair(connection, [&shown](qint64 done, qint64 total) {
            if (!shown) {
                shown = std::make_unique<QProgressDialog>(QStringLiteral("正在建立拼音检索和查重所用的索引..."), QString(), 0, 100);
                shown->setWindowTitle(Msg::ProgramTitle);
                shown->setMinimumDuration(500);
                shown->setCancelButton(nullptr);
            }
            shown->setValue(total > 0 ? int(qMin<qint64>(100, done * 100 / total)) : 100);
        });
    } catch (const DbError &error) {
        qWarning("search keys not brought up to date: %s", qPrintable(error.text()));
    }
}

void TFrm_Data::reopenSharedQueries()
{
    m_company->reopen();
}

bool TFrm_Data::switchDatabaseAskingKey(const QString &path, QWidget *parent, bool readOnly)
{
    bool asked = false;
    bool keep = false;
    for (;;) {
        try {
            switchDatabase(path, readOnly);
            if (keep)
                KeyRing::instance().store(path, m_connection->key());
            return true;
        } catch (const DbError &error) {
            if (error.kind() != DbError::Kind::WrongKey)
                throw;
        }
        const std::optional<DatabaseKeyPrompt::Answer> given = DatabaseKeyPrompt::ask(parent, path, asked, true);
        if (!given)
            return false;
        asked = true;
        keep = given->keep;
        DatabaseKey::remember(path, DatabaseKey::orDefault(given->key));
    }
}

void TFrm_Data::makeOwedSearchKeys()
{
    // Started at the next turn of the event loop: the window that asked finishes its own
    // work (its message, its list's refresh) first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_connection && !m_connection->isReadOnly())
                m_keying->start(m_databasePath);
        },
        Qt::QueuedConnection);
}

void TFrm_Data::closeConnection()
{
    // The file is wanted alone (a compaction, a restore): keys not yet made stay owed.
    m_keying->stop();
    for (Dataset *query : queries())
        query->setConnection(nullptr);
    m_connection.reset();
}

void TFrm_Data::closeCustomerQueries()
{
    // The lists that follow a customer go before the customer list itself.
    m_activities->close();
    m_sales->closeCustomerLists();
    m_customers->close();
}
