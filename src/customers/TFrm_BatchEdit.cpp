/*
 * Gives every customer selected in the browser's customer grid one category. The constructor shows
 * how many rows are selected. The browse button fills Edit_Category with a category code picked
 * from the tree dialog. apply reads each selected row's CustCode by row position and writes the
 * category with one Customers::setCategory call per code. It then makes the last processed row
 * current, restores the grid's selection and reloads the browser's list. m_applied remembers the
 * category last written, so that reject asks before closing only when something typed has not yet
 * been written.
 */
#include "TFrm_BatchEdit.h"
#include "ui_TFrm_BatchEdit.h"
#include "TFrm_Custom.h"
#include "areas/CustomerArea.h"
#include "store/Dataset.h"
#include "store/Connection.h"
#include "ui/Session.h"
#include "main/TFrm_Tree.h"
#include "store/queries/Customers.h"
#include "ui/DataGrid.h"
#include "ui/Guarded.h"
#include "ui/Messages.h"
#include "ui/RecordEditor.h"

#include <QItemSelectionModel>
#include <QStyle>

TFrm_BatchEdit::TFrm_BatchEdit(Session *session, TFrm_Custom *browser, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFrm_BatchEdit>()), m_session(session), m_browser(browser)
{
    ui->setupUi(this);
    // The count is taken once, here; changing the grid's selection while the dialog is open does
    // not update the label.
    ui->lbl->setText(QStringLiteral("当前选中的记录数为: ") + QString::number(selectedRows().size()));
    ui->Btn_OK->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    ui->Btn_Exit->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    // Keeps the designed width and shrinks the height to the size hint.
    resize(width(), sizeHint().height());

    connect(ui->Btn_Category, &QToolButton::clicked, this, [this] { guarded(this, [this] { lookupCategory(); }); });
    connect(ui->Btn_OK, &QPushButton::clicked, this, [this] { guarded(this, [this] { apply(); }); });
    connect(ui->Btn_Exit, &QPushButton::clicked, this, &QDialog::reject);
    ui->Edit_Category->clear();
}

TFrm_BatchEdit::~TFrm_BatchEdit() = default;

void TFrm_BatchEdit::reject()
{
    const QString category = ui->Edit_Category->text();
    // Asks only for text that is not blank and is not the category already written. For example,
    // after applying "01", closing with "01" still in the input closes without asking, and a blank
    // input closes at once.
    if (!category.trimmed().isEmpty() && category != m_applied
        && Messages::box(this, RecordEditor::discardQuestion(), QStringLiteral("询问"), Msg::Icon::Question,
                         Msg::Buttons::YesNoDefaultNo)
               != Msg::Answer::Yes)
        return;
    QDialog::reject();
}

QList<int> TFrm_BatchEdit::selectedRows() const
{
    // m_browser is a QPointer, so it becomes null once the browser is destroyed; apply then gets
    // no rows and writes nothing.
    return m_browser ? m_browser->selectedRows() : QList<int>();
}

void TFrm_BatchEdit::lookupCategory()
{
    TFrm_Tree tree(m_session, this);
    tree.categoryTable = QStringLiteral("Cust_Category");
    tree.rootCaption = QStringLiteral("客户分类");
    tree.selectMode = TFrm_Tree::BatchEdit;
    // The input holds a code, not a name, so the tree opens on the code typed or last picked.
    tree.currentCode = ui->Edit_Category->text();
    tree.exec();
    if (tree.selected)
        ui->Edit_Category->setText(tree.selectedCode);
}

void TFrm_BatchEdit::apply()
{
    const QString category = ui->Edit_Category->text();
    // Only a completely empty text is refused here.
    if (category.isEmpty()) {
        Messages::box(this, QStringLiteral("客户类别不能为空!"), QStringLiteral("询问"), Msg::Icon::Information);
        ui->Edit_Category->setFocus();
        return;
    }
    Dataset *customers = m_session->customers().list();
    // A closed list has no rows to read, so the method returns without any message.
    if (!customers->isOpen())
        return;
    customers->waitForLoaded(); // every selected row is there
    const QList<int> rows = selectedRows();
    const int codeField = rows.isEmpty() ? -1 : customers->checkedFieldIndex(QStringLiteral("CustCode"));

    // The codes are read by row position, so the grid's selection survives; at the end the
    // last row processed becomes the current customer, also when an update fails.
    int processed = -1;
    // Captures the grid's selection before setCurrentRow and reapplies it with ClearAndSelect, so
    // moving the current row leaves the selected set as it was.
    auto finish = [this, customers, &processed] {
        // processed stays at -1 when there are no selected rows, and a row beyond the loaded count
        // is ignored.
        if (processed < 0 || processed >= customers->recordCount())
            return;
        DataGrid *grid = m_browser ? m_browser->findChild<DataGrid *>(QStringLiteral("Grid_Cust")) : nullptr;
        const QItemSelection selection = grid && grid->selectionModel() ? grid->selectionModel()->selection()
                                                                        : QItemSelection();
        customers->setCurrentRow(processed);
        if (grid && grid->selectionModel())
            grid->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    };
    try {
        for (int row : rows) {
            processed = row;
            const QVariant code = customers->value(row, codeField);
            // A row without a code is still recorded in processed, so it can become the current
            // row.
            if (code.isNull())
                continue; // no code, nothing to match the statement against
            Customers::setCategory(m_session->connection(), code, category);
        }
    } catch (...) {
        finish();
        // The customers changed before the failure show their new category.
        try {
            // Any failure of the reload is swallowed, so the exception rethrown below is the
            // original update failure.
            if (m_browser && processed > 0)
                m_browser->reloadCustomers();
        } catch (...) {
        }
        throw;
    }
    finish();
    // The grid shows the categories as they are stored now, the same customers selected.
    if (m_browser && !rows.isEmpty())
        m_browser->reloadCustomers();
    // Set only after every update has succeeded, so that reject asks again after a failed apply.
    m_applied = category;
    Messages::box(this, QStringLiteral("批量修改成功"), QStringLiteral("成功"), Msg::Icon::Information);
}
