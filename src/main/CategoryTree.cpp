/*
 * Builds a category tree from a category query, and tells how deep a node sits in it.
 * fillCategoryTree reads the rows in code order and gives each one a level through
 * CategoryCode::codeLevel. Each row is hung under the newest node of the level above, which a
 * small array of "last node per level" keeps track of. categoryNodeLevel counts a node's
 * ancestors, so its numbers match the levels used while filling.
 */
#include "CategoryTree.h"
#include "store/CategoryCode.h"
#include "store/Dataset.h"
#include "store/queries/Categories.h"

#include <QApplication>
#include <QStyle>
#include <QTreeWidget>
#include <array>

void fillCategoryTree(QTreeWidget *tree, Dataset *query, const QString &table, const QString &rootCaption)
{
    // Code order is what lets a row find its parent: with 01, 0101, 02, 0201, the row 0201 lands
    // under 02 because 02 has replaced 01 in slot 1 by then.
    Categories::openInCodeOrder(*query, table);
    tree->setUpdatesEnabled(false);
    tree->clear();
    auto *root = new QTreeWidgetItem(tree, QStringList(rootCaption));
    const QIcon folder = QApplication::style()->standardIcon(QStyle::SP_DirIcon);
    // Slot k holds the most recent node of level k, and slot 0 is the root. Empty slots are null,
    // so a level whose parent was never filled is skipped below.
    std::array<QTreeWidgetItem *, 10> lastAtLevel{};
    lastAtLevel[0] = root;
    const int code = query->checkedFieldIndex(QStringLiteral("code"));
    const int name = query->checkedFieldIndex(QStringLiteral("name"));
    for (int row = 0; row < query->recordCount(); ++row) {
        const QString c = Dataset::displayText(query->value(row, code)).trimmed();
        const int level = CategoryCode::codeLevel(CategoryCode::Pattern, c);
        if (level <= 0 || !lastAtLevel[size_t(level - 1)])
            continue; // no level, or a row whose parent level has no node yet
        auto *item = new QTreeWidgetItem(lastAtLevel[size_t(level - 1)],
                                         QStringList(c + QLatin1Char('-') + Dataset::displayText(query->value(row, name)).trimmed()));
        item->setIcon(0, folder);
        lastAtLevel[size_t(level)] = item;
    }
    root->setExpanded(true);
    tree->setUpdatesEnabled(true);
}

int categoryNodeLevel(const QTreeWidgetItem *item)
{
    int level = 0;
    // Counts the parents above the node: the root gives 0, its child 1, a grandchild 2. A null
    // item also gives 0.
    for (const QTreeWidgetItem *p = item ? item->parent() : nullptr; p; p = p->parent())
        ++level;
    return level;
}
