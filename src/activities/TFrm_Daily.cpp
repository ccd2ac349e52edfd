/*
 * Shows the operator's work diary in a read-only grid over the session's shared diary dataset. The
 * constructor connects the context menu, double click, search button and Enter key to session
 * commands or to search(), then loads the operator's own entries. Each load, own or by keyword,
 * unlinks the shared dataset, reopens it through a Diary query and then calls applyLayout().
 * applyLayout() has to follow every open because it checks which fields the new result has.
 */
#include "TFrm_Daily.h"
#include "ui_TFrm_Daily.h"
#include "areas/ActivityArea.h"
#include "store/Dataset.h"
#include "ui/Session.h"
#include "store/queries/Diary.h"
#include "ui/Commands.h"
#include "ui/DataGrid.h"
#include "ui/Guarded.h"
#include "ui/Session.h"
#include "ui/WaitCursor.h"

#include <QAction>
#include <QMenu>
#include <QScopeGuard>

TFrm_Daily::TFrm_Daily(Session *session)
    : QWidget(nullptr), ui(std::make_unique<Ui::TFrm_Daily>()), m_session(session)
{
    ui->setupUi(this);
    ui->diaryGrid->setReadOnly(true);
    ui->diaryGrid->setAccessibleName(QStringLiteral("历史记录"));
    // The grid shows whatever rows the shared dataset holds, so each reopen below appears here
    // without binding the grid again.
    ui->diaryGrid->setDataset(m_session->activities().diary());

    m_contextMenu = new QMenu(this);
    m_contextMenu->setObjectName(QStringLiteral("contextMenu"));
    const std::pair<QAction *, const char *> entries[] = {
        {ui->N_AddDaily, Cmd::AddDaily}, {ui->N_EditDaily, Cmd::EditDaily}, {ui->N_DelDaily, Cmd::DelDaily}};
    for (const auto &[action, command] : entries) {
        m_contextMenu->addAction(action);
        // Each action runs the session command of the paired name; the name is turned into a
        // QString once, when the menu is built.
        connect(action, &QAction::triggered, this,
                [this, name = QString::fromLatin1(command)] { m_session->runCommand(name); });
    }

    connect(ui->Btn_Search, &QPushButton::clicked, this, &TFrm_Daily::search);
    connect(ui->Edit_Key, &QLineEdit::returnPressed, this, &TFrm_Daily::search);
    connect(ui->diaryGrid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { m_contextMenu->popup(ui->diaryGrid->viewport()->mapToGlobal(at)); });
    connect(ui->diaryGrid, &QAbstractItemView::doubleClicked, this,
            [this] { m_session->runCommand(QString::fromLatin1(Cmd::EditDaily)); });

    ui->Edit_Key->clear();
    guarded(this, [this] { loadOwnEntries(); });
}

TFrm_Daily::~TFrm_Daily() = default;

void TFrm_Daily::loadOwnEntries()
{
    // The diary follows no customer: moving in the customer list leaves it as it is.
    m_session->activities().diary()->unlink();
    Diary::openOwn(*m_session->activities().diary(), m_session->operatorName());
    applyLayout();
}

// The diary has no stored column layout: its columns and Chinese titles are fixed here,
// the key left out.
void TFrm_Daily::applyLayout()
{
    struct Column
    {
        const char *field;
        const char *title;
        int width;
    };
    static const Column columns[] = {
        {"AddDate", "日期", 90}, {"Subject", "主题", 200}, {"Content", "内容", 360}, {"author", "作者", 80}};
    Dataset *daily = m_session->activities().diary();
    DataGrid *grid = ui->diaryGrid;
    grid->clearColumns();
    for (const Column &column : columns) {
        const QString field = QString::fromLatin1(column.field);
        // A field the current result lacks gets no column: a result without author shows three
        // columns.
        if (daily->fieldIndex(field) < 0)
            continue;
        grid->addColumn(field, column.width);
        daily->setDisplayLabel(field, QString::fromUtf8(column.title));
    }
    grid->refreshTitles();
}

void TFrm_Daily::search()
{
    // Enter in Edit_Key also reaches here; while a running search holds the button disabled, a
    // second request is dropped.
    if (!ui->Btn_Search->isEnabled())
        return;
    // The button and the cursor are back before a failure is reported.
    guarded(this, [this] {
        ui->Btn_Search->setEnabled(false);
        const auto enableAgain = qScopeGuard([this] { ui->Btn_Search->setEnabled(true); });
        WaitCursor wait;
        m_session->activities().diary()->unlink();
        Diary::openSearch(*m_session->activities().diary(), ui->Edit_Key->text());
        applyLayout();
    });
}
