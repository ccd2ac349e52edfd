/*
 * Lets the operator move column titles between a hidden list (SrcList) and a shown list (DstList)
 * for one layout, then writes each title's shown flag through ColumnChoice. The constructor loads
 * both lists from the connection and wires the arrow buttons and double-clicks to the two move
 * helpers. After every move, updateButtons enables an arrow only while the list it takes from has
 * items. Nothing is written until the OK button runs store, which closes the dialog once every
 * title is written.
 */
#include "TFrm_Field.h"
#include "ui_TFrm_Field.h"
#include "store/Connection.h"
#include "ui/Session.h"
#include "store/queries/ColumnChoice.h"
#include "ui/Guarded.h"
#include "ui/Messages.h"

#include <QStyle>

namespace {

// Item texts in list order; an empty list gives an empty QStringList.
QStringList titlesOf(const QListWidget *list)
{
    QStringList titles;
    for (int i = 0; i < list->count(); ++i)
        titles.append(list->item(i)->text());
    return titles;
}

} // namespace

TFrm_Field::TFrm_Field(Session *session, const QString &layout, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFrm_Field>()), m_session(session), m_layout(layout)
{
    ui->setupUi(this);
    ui->Btn_ok->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    ui->Btn_exit->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));

    connect(ui->SP_right, &QToolButton::clicked, this, &TFrm_Field::moveRight);
    connect(ui->SP_allright, &QToolButton::clicked, this, &TFrm_Field::moveAllRight);
    connect(ui->SP_left, &QToolButton::clicked, this, &TFrm_Field::moveLeft);
    connect(ui->SP_allleft, &QToolButton::clicked, this, &TFrm_Field::moveAllLeft);
    // A double-click first makes the clicked item current, then moves it as the single-arrow
    // button would.
    connect(ui->SrcList, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        ui->SrcList->setCurrentItem(item);
        moveRight();
    });
    connect(ui->DstList, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        ui->DstList->setCurrentItem(item);
        moveLeft();
    });
    connect(ui->Btn_ok, &QPushButton::clicked, this, [this] { guarded(this, [this] { store(); }); });
    connect(ui->Btn_exit, &QPushButton::clicked, this, &QDialog::reject);

    // load runs under guarded, so a failed read leaves the lists empty or half filled and the
    // dialog still opens; updateButtons then disables the arrows of any empty list.
    guarded(this, [this] { load(); });
    updateButtons();
}

TFrm_Field::~TFrm_Field() = default;

void TFrm_Field::load()
{
    ui->SrcList->addItems(ColumnChoice::titles(m_session->connection(), m_layout, false));
    ui->DstList->addItems(ColumnChoice::titles(m_session->connection(), m_layout, true));
}

QStringList TFrm_Field::hiddenTitles() const
{
    return titlesOf(ui->SrcList);
}

QStringList TFrm_Field::shownTitles() const
{
    return titlesOf(ui->DstList);
}

void TFrm_Field::updateButtons()
{
    ui->SP_right->setEnabled(ui->SrcList->count() > 0);
    ui->SP_allright->setEnabled(ui->SrcList->count() > 0);
    ui->SP_left->setEnabled(ui->DstList->count() > 0);
    ui->SP_allleft->setEnabled(ui->DstList->count() > 0);
}

void TFrm_Field::moveSelected(QListWidget *from, QListWidget *to)
{
    const QList<QListWidgetItem *> selected = from->selectedItems();
    // Only the first selected item moves, even when several are selected, and it goes to the end
    // of the other list.
    if (!selected.isEmpty())
        to->addItem(from->takeItem(from->row(selected.first())));
    // Row 0 becomes current again, so repeated clicks keep moving titles from the top of the list.
    if (from->count() > 0)
        from->setCurrentRow(0);
    updateButtons();
}

void TFrm_Field::moveAll(QListWidget *from, QListWidget *to)
{
    // Taking row 0 each time keeps the titles in order: A, B, C moved onto a list holding D give
    // D, A, B, C.
    while (from->count() > 0)
        to->addItem(from->takeItem(0));
    updateButtons();
}

void TFrm_Field::moveRight() { moveSelected(ui->SrcList, ui->DstList); }
void TFrm_Field::moveAllRight() { moveAll(ui->SrcList, ui->DstList); }
void TFrm_Field::moveLeft() { moveSelected(ui->DstList, ui->SrcList); }
void TFrm_Field::moveAllLeft() { moveAll(ui->DstList, ui->SrcList); }

void TFrm_Field::store()
{
    // One statement per title; a failing one stops the rest, those already run stay.
    for (const QString &title : hiddenTitles())
        ColumnChoice::setShown(m_session->connection(), m_layout, title.trimmed(), false);
    for (const QString &title : shownTitles())
        ColumnChoice::setShown(m_session->connection(), m_layout, title.trimmed(), true);
    // Reached only when every setShown returned; if one throws, guarded handles it and the dialog
    // stays open with both lists unchanged.
    Messages::plain(this, QStringLiteral("修改完成！"));
    accept();
}
