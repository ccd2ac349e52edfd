/*
 * A dialog that lists the clearing actions the connection offers, all ticked, and runs the ticked
 * ones after the user confirms. The ticked captions themselves are handed to ClearData::run, which
 * reports overall success. The result is shown in a message, and nothing cleared goes to the
 * recycle bin.
 */
#include "TFrm_ClearData.h"
#include "ui_TFrm_ClearData.h"
#include "store/Connection.h"
#include "ui/Session.h"
#include "store/queries/ClearData.h"
#include "ui/Guarded.h"
#include "ui/Messages.h"
#include "ui/Session.h"
#include "ui/WaitCursor.h"

#include <QLabel>

TFrm_ClearData::TFrm_ClearData(Session *session, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFrm_ClearData>()), m_session(session)
{
    ui->setupUi(this);
    // Deletions elsewhere go to the recycle bin; clearing does not, and the clerk is told.
    auto *notRecycled = new QLabel(QStringLiteral("清除的数据不放入回收站, 清除后不能恢复。"), this);
    notRecycled->setObjectName(QStringLiteral("notRecycledLabel"));
    notRecycled->setStyleSheet(QStringLiteral("color: #b00000;"));
    // Placed at index 1 of windowLayout, just after its first item. The dialog owns the label.
    ui->windowLayout->insertWidget(1, notRecycled);
    ui->CLB_Data->clear();
    for (const QString &caption : ClearData::offeredActions(*session->connection())) {
        auto *item = new QListWidgetItem(caption, ui->CLB_Data);
        // Every offered action is checkable and starts ticked, so confirming without changes runs
        // them all.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    if (ui->CLB_Data->count() > 0)
        ui->CLB_Data->setCurrentRow(0);
    connect(ui->Btn_OK, &QPushButton::clicked, this, [this] { clear(); });
    connect(ui->Btn_Exit, &QPushButton::clicked, this, &QDialog::reject);
}

TFrm_ClearData::~TFrm_ClearData() = default;

// Returns false without running anything when the user declines. Otherwise it returns
// ClearData::run's result; with nothing ticked, run still gets an empty list.
bool TFrm_ClearData::clear()
{
    if (Messages::confirm(this, QStringLiteral("提醒,执行本操作您将丢失所有的数据,您确定要数据初始化吗?"),
                          Msg::Buttons::YesNoDefaultNo) != Msg::Answer::Yes)
        return false;
    QStringList ticked;
    for (int row = 0; row < ui->CLB_Data->count(); ++row)
        if (ui->CLB_Data->item(row)->checkState() == Qt::Checked)
            ticked.append(ui->CLB_Data->item(row)->text());
    bool cleared = false;
    {
        WaitCursor wait;
        cleared = ClearData::run(*m_session->connection(), ticked);
    }
    if (cleared)
        Messages::confirm(this, QStringLiteral("数据初始化成功!"), Msg::Buttons::Ok);
    else
        Messages::dialog(this, QStringLiteral("数据初始化失败!"), Msg::Icon::Warning);
    return cleared;
}
