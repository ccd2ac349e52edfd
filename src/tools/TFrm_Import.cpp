/*
 * Runs the customer import from a spreadsheet. importCommand picks a file, reads it once for a
 * summary, stores its titles and opens the mapping window. The window binds two datasets on the
 * session's connection: m_mapping holds the mapping rows edited in the grid, and m_titles holds
 * the stored titles that feed the title pick list. start stores any cell still being edited and
 * checks the mapping. It asks TFrm_ImportDuplicates about groups of alike rows, then calls
 * CustomerImport::run with a progress callback, the fill-ins and the per-row choices. A success
 * refreshes the open customer list and accepts the window; a failure or a cancel leaves the window
 * open with a message.
 */
#include "TFrm_Import.h"
#include "TFrm_ImportDuplicates.h"
#include "ui_TFrm_Import.h"
#include "areas/CustomerArea.h"
#include "store/Dataset.h"
#include "store/Connection.h"
#include "ui/Session.h"
#include "main/GridColumns.h"
#include "store/DbError.h"
#include "store/ProgramDir.h"
#include "store/queries/Import.h"
#include "ui/DataGrid.h"
#include "ui/Guarded.h"
#include "ui/Messages.h"
#include "ui/Platform.h"
#include "ui/Session.h"
#include "ui/WaitCursor.h"

#include <QAbstractItemDelegate>
#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QProgressDialog>
#include <QStyledItemDelegate>

namespace {

// Name of the column layout that GridColumns::applyColumns uses for the mapping grid.
const QString Layout = QStringLiteral("import");

// The target captions are not for editing.
class ReadOnlyDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Returning no editor makes a column uneditable even though the grid itself is not read-only;
    // the constructor puts this on every column except the title column.
    QWidget *createEditor(QWidget *, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return nullptr;
    }
};

// The spreadsheet title of a target: picked from the sheet's titles or typed; an empty
// choice leaves the target unmapped.
class TitleDelegate : public QStyledItemDelegate
{
public:
    // The titles are copied once, when the window is built, so every editor opened later offers
    // the same list.
    TitleDelegate(const QStringList &titles, QObject *parent) : QStyledItemDelegate(parent), m_titles(titles) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *combo = new QComboBox(parent);
        combo->setObjectName(QStringLiteral("TitlePicker"));
        combo->setEditable(true);
        // NoInsert keeps typed text out of the list, but currentText still returns it, so a title
        // the sheet lacks can still be typed and stored.
        combo->setInsertPolicy(QComboBox::NoInsert);
        // The empty first entry lets the operator clear a mapping; setModelData turns it into
        // Import::Unmapped.
        combo->addItem(QString());
        combo->addItems(m_titles);
        return combo;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        auto *combo = static_cast<QComboBox *>(editor);
        const QString title = index.data(Qt::EditRole).toString().trimmed();
        // A stored title found in the list selects that entry. One not found (for example a title
        // typed earlier) is shown as edit text instead, so opening the editor does not lose it.
        const int at = combo->findText(title);
        if (at >= 0)
            combo->setCurrentIndex(at);
        else
            combo->setEditText(title);
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        const QString title = static_cast<QComboBox *>(editor)->currentText();
        // Blank or whitespace-only text is stored as Import::Unmapped rather than as a title; any
        // other text is stored untrimmed.
        model->setData(index, title.trimmed().isEmpty() ? Import::Unmapped : title, Qt::EditRole);
    }

private:
    QStringList m_titles;
};

} // namespace

// Reads the sheet here to build its summary; anything summarize throws goes to the caller, because
// no catch surrounds it.
TFrm_Import::TFrm_Import(Session *session, const SheetSource &sheet, QWidget *parent)
    : TFrm_Import(session, sheet, CustomerImport::summarize(sheet), parent)
{
}

TFrm_Import::TFrm_Import(Session *session, SheetSource sheet, CustomerImport::SheetSummary summary, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFrm_Import>()), m_session(session), m_sheet(std::move(sheet)),
      m_summary(std::move(summary))
{
    ui->setupUi(this);
    Connection *connection = session->connection();
    m_mapping = std::make_unique<Dataset>(connection);
    m_mapping->setObjectName(QStringLiteral("Qry_Import"));
    m_titles = std::make_unique<Dataset>(connection);

    ui->rowCountLabel->setText(QStringLiteral("Excel中共有 ") + QString::number(m_summary.dataRows)
                        + QStringLiteral(" 条记录"));

    // The pick list holds the distinct non-blank S_Field values in stored order, so a title
    // repeated in the table appears only once.
    Import::openTitles(*m_titles);
    QStringList titles;
    for (int row = 0; row < m_titles->recordCount(); ++row) {
        const QString title = m_titles->value(row, m_titles->checkedFieldIndex(QStringLiteral("S_Field"))).toString();
        if (!title.trimmed().isEmpty() && !titles.contains(title))
            titles.append(title);
    }

    DataGrid *grid = ui->mappingGrid;
    // The grid is made editable as a whole; the delegates set below decide which columns accept
    // input.
    grid->setReadOnly(false);
    grid->setDataset(m_mapping.get());
    Import::openMapping(*m_mapping);
    GridColumns::applyColumns(session, grid, m_mapping.get(), Layout);
    const int captionColumn = grid->columnOfField(QStringLiteral("FieldName"));
    const int titleColumn = grid->columnOfField(QStringLiteral("F_Field"));
    // When there is no F_Field column, titleColumn is -1, and every column gets the read-only
    // delegate.
    for (int column = 0; column < grid->gridColumnCount(); ++column)
        if (column != titleColumn)
            grid->setItemDelegateForColumn(column, new ReadOnlyDelegate(grid));
    if (titleColumn >= 0) {
        grid->setItemDelegateForColumn(titleColumn, new TitleDelegate(titles, grid));
        grid->setButtonColumn(titleColumn, false);
        // AnyKeyPressed lets typing on a title cell open its editor at once, without a
        // double-click.
        grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                              | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    }
    // Puts the current cell on row 0, in the title column, or in the caption column when the
    // layout has no title column.
    if (captionColumn >= 0)
        grid->setCurrentIndex(grid->model()->index(0, titleColumn >= 0 ? titleColumn : captionColumn));

    // Columns of the file that no mapping takes are said before anything is stored, and
    // again whenever a changed mapping row is saved.
    showUnmapped();
    // Browse follows a finished post or cancel, so the unmapped-column count is worked out again
    // from the mapping as stored.
    connect(m_mapping.get(), &Dataset::stateChanged, this, [this](Dataset::State state) {
        if (state == Dataset::State::Browse)
            showUnmapped();
    });
    connect(ui->Btn_Start, &QPushButton::clicked, this, [this] { start(); });
    connect(ui->Btn_Exit, &QPushButton::clicked, this, &QDialog::reject);
}

TFrm_Import::~TFrm_Import() = default;

void TFrm_Import::showUnmapped()
{
    int unmapped = 0;
    // When the count cannot be worked out, unmapped stays 0 and the label is hidden.
    try {
        unmapped = CustomerImport::unmappedColumnCount(*m_session->connection(), m_summary);
    } catch (const CustomerImport::Failure &) {
        // a mapping that cannot run is named when the import starts
    }
    ui->Lbl_Unmapped->setText(unmapped > 0 ? QStringLiteral("文件中有 %1 列没有对应的字段,这些列不导入。").arg(unmapped)
                                           : QString());
    ui->Lbl_Unmapped->setVisible(unmapped > 0);
}

bool TFrm_Import::commitPending()
{
    DataGrid *grid = ui->mappingGrid;
    // An open cell editor is written into the model and closed first. commitData and closeEditor
    // are protected slots of QAbstractItemView, which is why they are reached through invokeMethod
    // by name.
    if (QWidget *editor = grid->indexWidget(grid->currentIndex())) {
        QMetaObject::invokeMethod(grid, "commitData", Qt::DirectConnection, Q_ARG(QWidget *, editor));
        QMetaObject::invokeMethod(grid, "closeEditor", Qt::DirectConnection, Q_ARG(QWidget *, editor),
                                  Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
    }
    // With no row in Edit or Insert state there is nothing to store, and the caller may go on.
    if (m_mapping->state() != Dataset::State::Edit && m_mapping->state() != Dataset::State::Insert)
        return true;
    if (guarded(this, [this] { m_mapping->post(); }))
        return true;
    // When the post does not go through, the edit is cancelled so the dataset leaves edit state,
    // and false tells the caller to stop.
    guarded(this, [this] { m_mapping->cancel(); });
    return false;
}

// Every way of closing (Exit, Esc, accept) passes here. A pending title that cannot be stored
// keeps the window open.
void TFrm_Import::done(int result)
{
    if (!commitPending())
        return;
    QDialog::done(result);
}

namespace {

// What an import left out, as lines after its success message; empty when nothing was.
QString leftOutText(int skippedRows, int unmappedColumns)
{
    // Each part starts with a newline so it can follow the success message. For example,
    // skippedRows 2 and unmappedColumns 0 give a single line about 2 skipped rows.
    QString text;
    if (skippedRows > 0)
        text += QStringLiteral("\n有 %1 行的对应列都是空的,已跳过。").arg(skippedRows);
    if (unmappedColumns > 0)
        text += QStringLiteral("\n文件中有 %1 列没有对应的字段,没有导入。").arg(unmappedColumns);
    return text;
}

} // namespace

bool TFrm_Import::start()
{
    // Stores the title being typed first, so the import runs against the mapping as the operator
    // last saw it.
    if (!commitPending())
        return false;
    Connection *connection = m_session->connection();
    // Rows that look like stored customers or like each other are decided on first.
    QHash<int, CustomerImport::DuplicateChoice> choices;
    QList<CustomerImport::DuplicateGroup> groups;
    try {
        WaitCursor wait;
        // The mapping is checked before the duplicate search; a Failure from either shows a
        // warning, and nothing is stored.
        CustomerImport::checkMapping(*connection);
        groups = CustomerImport::duplicateGroups(*connection, m_sheet);
    } catch (const CustomerImport::Failure &error) {
        Messages::box(this, error.text(), QStringLiteral("警告"), Msg::Icon::Warning);
        return false;
    }
    // No groups means no question is asked, and choices stays empty.
    if (!groups.isEmpty()) {
        TFrm_ImportDuplicates question(groups, this);
        // Rejecting the duplicates question cancels the whole import before any row is read for
        // storing.
        if (question.exec() != QDialog::Accepted) {
            Messages::box(this, QStringLiteral("导入已取消,没有导入任何数据。"), QStringLiteral("提醒"), Msg::Icon::Information);
            return false;
        }
        choices = question.choices();
    }
    // Start stays disabled for the whole run and is enabled again whatever the outcome.
    ui->Btn_Start->setEnabled(false);
    const int total = m_summary.dataRows;
    std::unique_ptr<QProgressDialog> bar;
    // No progress bar is made for a sheet with no data rows; the callback then returns true at
    // once.
    if (total > 0) {
        bar = std::make_unique<QProgressDialog>(QStringLiteral("正在导入客户数据…"), QStringLiteral("取消"), 0, total, this);
        bar->setObjectName(QStringLiteral("ImportProgress"));
        bar->setWindowTitle(QStringLiteral("从Excel导入客户数据"));
        bar->setWindowModality(Qt::WindowModal);
        // The bar appears only after 500 ms, so a short import does not flash it.
        bar->setMinimumDuration(500);
    }
    bool stored = false;
    bool cancelled = false;
    QString failure;
    CustomerImport::Summary summary;
    int unmapped = 0;
    {
        WaitCursor wait;
        try {
            // The check, the unmapped count and the run share one try, so a Failure from any of
            // them ends up in failure.
            CustomerImport::checkMapping(*connection);
            unmapped = CustomerImport::unmappedColumnCount(*connection, m_summary);
            // The callback moves the bar to the count of rows done (for example 50 of 200) and
            // returns false once Cancel was pressed.
            stored = CustomerImport::run(*connection, m_sheet, [&bar](int done, int) {
                if (!bar)
                    return true;
                bar->setValue(done);
                return !bar->wasCanceled();
            }, &summary, fillIns(), choices, groups, total);
            // A run that returns false without throwing is taken as cancelled.
            cancelled = !stored;
        } catch (const CustomerImport::Failure &error) {
            failure = error.text();
        }
    }
    // The bar is destroyed before any message box is shown.
    bar.reset();
    ui->Btn_Start->setEnabled(true);
    if (stored)
        m_session->database().makeOwedSearchKeys();
    // Failure is reported before cancel, and success is reported only when neither happened.
    if (!failure.isEmpty()) {
        Messages::box(this, failure, QStringLiteral("警告"), Msg::Icon::Warning);
    } else if (cancelled) {
        Messages::box(this, QStringLiteral("导入已取消,没有导入任何数据。"), QStringLiteral("提醒"), Msg::Icon::Information);
    } else {
        QString duplicates;
        if (summary.skippedDuplicates > 0)
            duplicates += QStringLiteral("\n跳过了 %1 行可能重复的数据。").arg(summary.skippedDuplicates);
        if (summary.filledIn > 0)
            duplicates += QStringLiteral("\n以 %1 行数据补全了已有客户的空白字段。").arg(summary.filledIn);
        // For example, 3 empty rows skipped and 1 duplicate skipped give the success line, the
        // skipped-empty line and then the duplicate line.
        Messages::plain(this, QStringLiteral("导入数据成功!") + leftOutText(summary.skippedEmpty, unmapped) + duplicates);
        showImportedCustomers();
        // accept goes through done, where commitPending finds nothing pending after start has
        // already stored it.
        accept();
    }
    return stored;
}

// An unticked box leaves its field at the FillIns default.
CustomerImport::FillIns TFrm_Import::fillIns() const
{
    CustomerImport::FillIns fill;
    if (ui->CB_FillUser->isChecked())
        fill.operatorName = m_session->operatorName();
    if (ui->CB_FillDate->isChecked())
        fill.addedOn = QDate::currentDate();
    return fill;
}

// The open customer list (the browser's) reads its statement again, as after any change
// written past it, so the new customers are seen at once.
void TFrm_Import::showImportedCustomers()
{
    Dataset *customers = m_session->customers().list();
    // A list that is not open is left alone; it reads current data when it is opened.
    if (customers->isOpen())
        guarded(this, [customers] { customers->refresh(); });
}

void TFrm_Import::importCommand(Session *session)
{
    QWidget *parent = session->dialogParent();
    // The file dialog starts in the program's data folder.
    const QString path = Platform::openFileName(parent, QStringLiteral("Excel文件导入到数据库"), ProgramDir::dataPath(),
                                                Spreadsheet::fileFilter());
    // A cancelled file dialog returns an empty path and ends the command.
    if (path.isEmpty())
        return;
    const SheetSource sheet = SheetSource::file(path);
    CustomerImport::SheetSummary summary;
    try {
        WaitCursor wait;
        // Only a SpreadsheetError is caught here; it shows a warning, and no window is opened.
        summary = CustomerImport::summarize(sheet);
    } catch (const SpreadsheetError &error) {
        Messages::box(parent, error.text(), QStringLiteral("警告"), Msg::Icon::Warning);
        return;
    }
    try {
        // The titles are stored before the window is built, because its pick list is read back
        // from them through Import::openTitles.
        CustomerImport::storeTitles(*session->connection(), summary.titles);
    } catch (const DbError &error) {
        Messages::errorReport(parent, error.text());
        return;
    }
    // Passes the summary already made, so the sheet is not summarized a second time.
    TFrm_Import window(session, sheet, std::move(summary), parent);
    window.exec();
}
