/*
 * Asks what to do with the groups of possibly duplicate rows before an import. A tree has one top
 * item per group, with child items for each sheet row and for each stored customer it resembles,
 * and a choice combo in the third column of the top item. m_choices keeps those combos in group
 * order, and choices() relies on that order to pair combo g with m_groups[g]. A combo below the
 * tree sets one choice on every group. choices() flattens the per-group choices into a map from
 * row number to choice.
 */
#include "TFrm_ImportDuplicates.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using CustomerImport::DuplicateChoice;

TFrm_ImportDuplicates::TFrm_ImportDuplicates(const QList<CustomerImport::DuplicateGroup> &groups, QWidget *parent)
    : QDialog(parent), m_groups(groups)
{
    setObjectName(QStringLiteral("Frm_ImportDuplicates"));
    setWindowTitle(QStringLiteral("导入的数据中可能有重复的客户"));
    resize(900, 520);
    auto *intro = new QLabel(QStringLiteral("以下 %1 组行与已有客户或彼此相似(公司名称、电话或电子邮件相同)。请为每组选择处理方式(&G):")
                                 .arg(groups.size()), this);
    intro->setWordWrap(true);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("Tree_ImportGroups"));
    m_tree->setAccessibleName(QStringLiteral("可能重复的导入行"));
    m_tree->setHeaderLabels({QStringLiteral("行或已有客户"), QStringLiteral("公司名称"), QStringLiteral("处理方式")});
    m_tree->header()->resizeSection(0, 220);
    m_tree->header()->resizeSection(1, 380);
    intro->setBuddy(m_tree);
    // g indexes the groups, the "第 n 组" labels (g + 1) and m_choices alike.
    for (int g = 0; g < groups.size(); ++g) {
        const CustomerImport::DuplicateGroup &group = groups.at(g);
        auto *top = new QTreeWidgetItem(m_tree, {QStringLiteral("第 %1 组").arg(g + 1), group.company});
        for (int row : group.rows)
            new QTreeWidgetItem(top, {QStringLiteral("Excel第 %1 行").arg(row), QString()});
        for (const Duplicates::Customer &customer : group.stored)
            new QTreeWidgetItem(top, {QStringLiteral("已有客户 %1").arg(customer.custCode.toString()),
                                      customer.company + QStringLiteral("  (") + Duplicates::describe(customer.matched)
                                          + QStringLiteral("相同)")});
        auto *choice = new QComboBox(m_tree);
        choice->setAccessibleName(QStringLiteral("第 %1 组的处理方式").arg(g + 1));
        // Skip is the first entry and so the default. A group with no stored customer labels it
        // "只导入第一行", because skipping such a group keeps its first row.
        choice->addItem(group.stored.isEmpty() ? QStringLiteral("只导入第一行") : QStringLiteral("跳过"),
                        int(DuplicateChoice::Skip));
        choice->addItem(QStringLiteral("仍然导入"), int(DuplicateChoice::Import));
        // Filling empty fields is offered only when the group has a stored customer to fill.
        if (!group.stored.isEmpty())
            choice->addItem(QStringLiteral("补全已有客户的空白字段"), int(DuplicateChoice::FillEmpty));
        m_tree->setItemWidget(top, 2, choice);
        m_choices.append(choice);
        top->setExpanded(true);
    }

    auto *allLabel = new QLabel(QStringLiteral("全部设为(&A):"), this);
    auto *all = new QComboBox(this);
    all->setObjectName(QStringLiteral("Combo_All"));
    all->addItem(QStringLiteral("跳过"), int(DuplicateChoice::Skip));
    all->addItem(QStringLiteral("仍然导入"), int(DuplicateChoice::Import));
    all->addItem(QStringLiteral("补全已有客户的空白字段"), int(DuplicateChoice::FillEmpty));
    // Nothing is preselected. activated fires only on a pick by the user, and does so even when
    // the same entry is picked again.
    all->setCurrentIndex(-1);
    allLabel->setBuddy(all);
    connect(all, &QComboBox::activated, this,
            [this, all](int index) { chooseForAll(DuplicateChoice(all->itemData(index).toInt())); });

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *go = buttons->addButton(QStringLiteral("继续导入(&C)"), QDialogButtonBox::AcceptRole);
    go->setObjectName(QStringLiteral("Btn_Continue"));
    go->setDefault(true);
    QPushButton *cancel = buttons->addButton(QStringLiteral("取消导入"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("Btn_Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *allRow = new QHBoxLayout;
    allRow->addWidget(allLabel);
    allRow->addWidget(all);
    allRow->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(m_tree, 1);
    layout->addLayout(allRow);
    layout->addWidget(buttons);
}

void TFrm_ImportDuplicates::chooseForAll(DuplicateChoice choice)
{
    for (QComboBox *combo : std::as_const(m_choices)) {
        // A group that lacks the choice keeps its own; for example, FillEmpty leaves groups
        // without stored customers unchanged.
        const int at = combo->findData(int(choice));
        if (at >= 0)
            combo->setCurrentIndex(at);
    }
}

QHash<int, DuplicateChoice> TFrm_ImportDuplicates::choices() const
{
    QHash<int, DuplicateChoice> result;
    for (int g = 0; g < m_groups.size(); ++g) {
        const CustomerImport::DuplicateGroup &group = m_groups.at(g);
        // The choice is read from the combo's item data, not from its text.
        const auto choice = DuplicateChoice(m_choices.at(g)->currentData().toInt());
        for (int i = 0; i < group.rows.size(); ++i) {
            // A group of rows alike only keeps its first row when skipped.
            if (choice == DuplicateChoice::Skip && group.stored.isEmpty() && i == 0)
                continue;
            result.insert(group.rows.at(i), choice);
        }
    }
    return result;
}
