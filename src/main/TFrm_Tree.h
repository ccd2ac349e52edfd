#pragma once

#include <QDialog>
#include <memory>

class Connection;
class Dataset;
class QAction;
class QLabel;
class QLineEdit;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class Session;

// Category window: edits a category table (Cust_Category or Goods_Category) as a tree
// and, opened as a picker, hands the chosen category to its opener.
class TFrm_Tree : public QDialog
{
    Q_OBJECT
public:
    enum SelectModes { ManageOnly = 0, CustomerEditor = 1, CustomerSearch = 2, GoodsEditor = 3, BatchEdit = 4 };

    explicit TFrm_Tree(Session *session, QWidget *parent = nullptr);
    ~TFrm_Tree() override;

    // Set by the opener before the window is shown.
    QString categoryTable = QStringLiteral("Cust_Category");
    QString rootCaption;
    int selectMode = ManageOnly;
    // The category the opener holds (a code): the window opens on it. Empty: on the root.
    QString currentCode;

    // What a picker hands back: set by Select before the window closes.
    bool selected = false;
    QString selectedCode; // trimmed code; empty for the root
    QString selectedName;

    QTreeWidget *categoryTree;
    QLabel *codeLabel, *nameLabel;
    QLineEdit *Edit_Code, *Edit_Name;
    QToolBar *toolBar;
    QAction *TB_Add, *N1, *N2, *TB_Edit, *TB_Del, *TB_Save, *TB_Cancel, *TB_Select, *TB_Refresh, *TB_Close;

    bool addMode() const { return m_addMode; }
    bool addChild() const { return m_addChild; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void nodeClicked(QTreeWidgetItem *item);
    void showCurrentCategory();
    void startAdding(bool child);
    void startRenaming();
    void save();
    void saveNew();
    void saveName();
    void deleteNode();
    void cancel();
    void select();
    void refresh();
    void setEditing(bool editing);
    QTreeWidgetItem *nodeForCode(const QString &code) const;

    Session *m_session;
    std::unique_ptr<Connection> m_connection;
    Dataset *m_sameCode, *m_codeLookup, *m_categoryRows;
    bool m_addMode = false;
    bool m_addChild = false;
    bool m_shown = false;
};
