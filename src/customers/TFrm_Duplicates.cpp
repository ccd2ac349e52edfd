/*
 * Finds groups of customers that may be duplicates and merges one group into a single kept
 * customer. TFrm_Duplicates shows the groups from Duplicates::groups as a tree, one top line per
 * group with its customers below it. Every line carries its group's position in m_found, so a
 * merge can start from any line. Merging opens TFrm_MergeCustomers, a table with one row per
 * mergeable column and one column per customer, where the operator picks the kept customer and,
 * row by row, whose value survives. After the dialog is accepted, Duplicates::merge writes the
 * change, an open customer browser is reloaded and the groups are searched again.
 */
#include "TFrm_Duplicates.h"
#include "TFrm_Custom.h"
#include "store/Connection.h"
#include "store/DbError.h"
#include "ui/Guarded.h"
#include "ui/Messages.h"
#include "ui/Session.h"
#include "ui/WaitCursor.h"

#include <QComboBox>
#include <QDate>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString Title = QStringLiteral("查找重复客户");

// Builds the text for one table cell. Dates are shown in ISO form and line breaks become spaces so
// the cell stays on one line. Anything over 60 characters is cut to its first 60 plus an ellipsis,
// so a 75-character address shows only its first 60.
QString shownValue(const QVariant &value)
{
    QString text = value.typeId() == QMetaType::QDate ? value.toDate().toString(Qt::ISODate) : value.toString();
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text.size() > 60 ? text.left(60) + QStringLiteral("…") : text;
}

} // namespace

TFrm_Duplicates::TFrm_Duplicates(Session *session, QWidget *parent)
    : QDialog(parent), m_session(session)
{
    setObjectName(QStringLiteral("Frm_Duplicates"));
    setWindowTitle(Title);
    resize(900, 560);

    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("Lbl_Summary"));
    m_groups = new QTreeWidget(this);
    m_groups->setObjectName(QStringLiteral("Tree_Groups"));
    m_groups->setAccessibleName(QStringLiteral("重复客户分组"));
    m_groups->setHeaderLabels({QStringLiteral("客户编号"), QStringLiteral("公司名称"), QStringLiteral("客户类别"),
                               QStringLiteral("相同之处")});
    m_groups->header()->resizeSection(0, 160);
    m_groups->header()->resizeSection(1, 380);
    m_groups->header()->resizeSection(2, 140);
    m_summary->setBuddy(m_groups);

    auto *find = new QPushButton(QStringLiteral("重新查找(&F)"), this);
    find->setObjectName(QStringLiteral("Btn_Find"));
    m_merge = new QPushButton(QStringLiteral("合并(&M)..."), this);
    m_merge->setObjectName(QStringLiteral("Btn_Merge"));
    auto *close = new QPushButton(QStringLiteral("退出(&X)"), this);
    close->setObjectName(QStringLiteral("Btn_Close"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(find);
    buttons->addStretch();
    buttons->addWidget(m_merge);
    buttons->addWidget(close);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_summary);
    layout->addWidget(m_groups, 1);
    layout->addLayout(buttons);

    connect(find, &QPushButton::clicked, this, &TFrm_Duplicates::findGroups);
    connect(m_merge, &QPushButton::clicked, this, &TFrm_Duplicates::mergeCurrent);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_groups, &QTreeWidget::itemDoubleClicked, this, &TFrm_Duplicates::mergeCurrent);
    m_merge->setDefault(true);
    // The first search runs as the dialog opens; the Find button only repeats it.
    findGroups();
}

void TFrm_Duplicates::findGroups()
{
    guarded(this, [this] {
        WaitCursor wait;
        // m_found and the tree are rebuilt together, so a position stored in a tree line is always
        // a valid index into m_found.
        m_found = Duplicates::groups(*m_session->connection());
        m_groups->clear();
        int index = 0;
        for (const Duplicates::Group &group : m_found) {
            auto *top = new QTreeWidgetItem(m_groups, {QStringLiteral("第 %1 组").arg(++index),
                                                       QStringLiteral("%1 个客户").arg(group.customers.size()), QString(),
                                                       Duplicates::describe(group.reasons) + QStringLiteral("相同")});
            // The group line and each of its customer lines store the group's zero-based position.
            // index was already incremented for the caption, hence the minus one. This lets
            // mergeCurrent work whichever line is current.
            top->setData(0, Qt::UserRole, index - 1);
            for (const Duplicates::Customer &customer : group.customers) {
                auto *item = new QTreeWidgetItem(top, {customer.custCode.toString(), customer.company, customer.category,
                                                       Duplicates::describe(customer.matched)});
                item->setData(0, Qt::UserRole, index - 1);
            }
            top->setExpanded(true);
        }
        m_summary->setText(m_found.isEmpty() ? QStringLiteral("没有找到可能重复的客户。")
                                             : QStringLiteral("找到 %1 组可能重复的客户(&G):").arg(m_found.size()));
        // With no groups, Merge is disabled. Otherwise the first group becomes current, so Enter
        // on the default Merge button acts on it.
        m_merge->setEnabled(!m_found.isEmpty());
        if (m_groups->topLevelItemCount() > 0)
            m_groups->setCurrentItem(m_groups->topLevelItem(0));
    });
}

void TFrm_Duplicates::mergeCurrent()
{
    QTreeWidgetItem *item = m_groups->currentItem();
    if (!item) {
        Messages::plain(this, QStringLiteral("请先选择要合并的一组客户。"));
        return;
    }
    const int index = item->data(0, Qt::UserRole).toInt();
    // A position outside m_found is ignored without a message.
    if (index < 0 || index >= m_found.size())
        return;
    guarded(this, [&] {
        TFrm_MergeCustomers dialog(m_session, m_found.at(index), this);
        if (dialog.exec() != QDialog::Accepted)
            return;
        Duplicates::MergeResult result;
        try {
            WaitCursor wait;
            result = Duplicates::merge(*m_session->connection(), dialog.keptCustomer(), dialog.mergedCustomers(),
                                       dialog.chosenValues());
        } catch (const DbError &error) {
            Messages::box(this, QStringLiteral("合并失败,没有任何改动。\n") + error.text(), Title, Msg::Icon::Warning);
            return;
        }
        Messages::box(this, result.text(), Title, Msg::Icon::Information);
        // An open customer list shows the customers as they are now.
        if (auto *browser = m_session->dialogParent()->findChild<TFrm_Custom *>())
            browser->reloadCustomers();
        // Searching again takes the merged group out of the list and renumbers the remaining
        // groups.
        findGroups();
    });
}

// ---------------------------------------------------------------- the merge dialog

TFrm_MergeCustomers::TFrm_MergeCustomers(Session *session, const Duplicates::Group &group, QWidget *parent)
    : QDialog(parent), m_columns(Duplicates::mergeableColumns())
{
    setObjectName(QStringLiteral("Frm_MergeCustomers"));
    setWindowTitle(QStringLiteral("合并客户"));
    resize(960, 620);
    for (const Duplicates::Customer &customer : group.customers)
        m_ids.append(customer.custId);
    m_rows = Duplicates::mergeableValues(*session->connection(), m_ids);

    auto *keepLabel = new QLabel(QStringLiteral("保留的客户(&K):"), this);
    m_keep = new QComboBox(this);
    m_keep->setObjectName(QStringLiteral("Combo_Keep"));
    for (const Duplicates::Customer &customer : group.customers)
        m_keep->addItem(QStringLiteral("%1  %2").arg(customer.custCode.toString(), customer.company));
    keepLabel->setBuddy(m_keep);

    auto *hint = new QLabel(QStringLiteral("每一行点选要保留的值(&V);其他客户的联系人、联系记录和销售单都转到保留的客户名下,其他客户被删除。"), this);
    hint->setWordWrap(true);
    // Table rows are the mergeable columns and table columns are the customers. A customer whose
    // value list is shorter than m_columns shows empty cells for the missing rows.
    m_values = new QTableWidget(int(m_columns.size()), int(m_ids.size()), this);
    m_values->setObjectName(QStringLiteral("Table_Values"));
    m_values->setAccessibleName(QStringLiteral("合并的字段"));
    hint->setBuddy(m_values);
    QStringList rowCaptions, customerCaptions;
    for (const auto &[column, caption] : m_columns)
        rowCaptions.append(caption);
    for (const Duplicates::Customer &customer : group.customers)
        customerCaptions.append(customer.custCode.toString());
    m_values->setVerticalHeaderLabels(rowCaptions);
    m_values->setHorizontalHeaderLabels(customerCaptions);
    m_values->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_values->setSelectionMode(QAbstractItemView::SingleSelection);
    m_values->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    for (int row = 0; row < m_columns.size(); ++row)
        for (int index = 0; index < m_ids.size(); ++index) {
            const QList<QVariant> &values = m_rows.at(index);
            m_values->setItem(row, index, new QTableWidgetItem(row < values.size() ? shownValue(values.at(row)) : QString()));
        }
    // These are placeholder choices; keepChanged(0) below replaces them with the defaults for the
    // first customer.
    m_chosen = QList<int>(m_columns.size(), 0);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *merge = buttons->addButton(QStringLiteral("合并(&M)"), QDialogButtonBox::AcceptRole);
    merge->setObjectName(QStringLiteral("Btn_DoMerge"));
    QPushButton *cancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("Btn_Cancel"));
    cancel->setDefault(true); // a merge deletes customers: Enter alone does not start it

    auto *keepRow = new QHBoxLayout;
    keepRow->addWidget(keepLabel);
    keepRow->addWidget(m_keep, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(keepRow);
    layout->addWidget(hint);
    layout->addWidget(m_values, 1);
    layout->addWidget(buttons);

    connect(m_keep, &QComboBox::currentIndexChanged, this, &TFrm_MergeCustomers::keepChanged);
    connect(m_values, &QTableWidget::cellClicked, this, &TFrm_MergeCustomers::chooseValue);
    connect(m_values, &QTableWidget::cellActivated, this, &TFrm_MergeCustomers::chooseValue);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    keepChanged(0);
}

qint64 TFrm_MergeCustomers::keptCustomer() const
{
    // The combo lists customers in m_ids order, so its current index picks the kept id.
    return m_ids.value(m_keep->currentIndex());
}

QList<qint64> TFrm_MergeCustomers::mergedCustomers() const
{
    QList<qint64> others = m_ids;
    // Returns every other customer of the group, still in group order.
    others.removeAt(m_keep->currentIndex());
    return others;
}

QVariantMap TFrm_MergeCustomers::chosenValues() const
{
    QVariantMap values;
    const int kept = m_keep->currentIndex();
    for (int row = 0; row < m_columns.size(); ++row) {
        const int from = m_chosen.at(row);
        // Only values taken from another customer go into the map, keyed by column name. For
        // example, with customer 1 kept and row 2 chosen from customer 0, the map gets
        // m_rows[0][2] under row 2's column name. A chosen customer with no value for that row
        // adds nothing.
        if (from == kept || m_rows.at(from).size() <= row)
            continue; // the kept customer's own value stays as it is
        values.insert(m_columns.at(row).first, m_rows.at(from).at(row));
    }
    return values;
}

void TFrm_MergeCustomers::keepChanged(int index)
{
    // The kept customer's values by default; where it has none, the first other's that has one.
    for (int row = 0; row < m_columns.size(); ++row) {
        // Each row starts on the kept customer. If its value is missing or only blanks, the first
        // customer in group order with a non-blank value is chosen: with customer 2 kept and
        // blank, customer 0 blank and customer 1 holding "123", the row takes customer 1. If all
        // are blank, the kept one stays. Changing the kept customer therefore discards every
        // earlier pick.
        int chosen = index;
        const auto empty = [&](int customer) {
            const QList<QVariant> &values = m_rows.at(customer);
            return values.size() <= row || values.at(row).toString().trimmed().isEmpty();
        };
        if (empty(index))
            for (int other = 0; other < m_ids.size(); ++other)
                if (!empty(other)) {
                    chosen = other;
                    break;
                }
        m_chosen[row] = chosen;
        markChosen(row);
    }
}

void TFrm_MergeCustomers::chooseValue(int row, int index)
{
    // A click and an activation (double-click or Enter) both land here; cells outside the table's
    // range are ignored.
    if (row < 0 || row >= m_chosen.size() || index < 0 || index >= m_ids.size())
        return;
    m_chosen[row] = index;
    markChosen(row);
}

void TFrm_MergeCustomers::markChosen(int row)
{
    for (int index = 0; index < m_ids.size(); ++index) {
        QTableWidgetItem *item = m_values->item(row, index);
        const bool chosen = m_chosen.at(row) == index;
        QFont font = item->font();
        font.setBold(chosen);
        item->setFont(font);
        item->setCheckState(chosen ? Qt::Checked : Qt::Unchecked);
        // The check mark only displays the choice. User-checkable is removed so the mark cannot be
        // toggled on its own, and a choice changes only through chooseValue.
        item->setFlags((item->flags() | Qt::ItemIsEnabled | Qt::ItemIsSelectable) & ~Qt::ItemIsUserCheckable);
    }
}
