#pragma once

#include <QDialog>
#include <QPointer>
#include <memory>

class TFrm_Custom;
class Session;
namespace Ui { class TFrm_BatchEdit; }

// Batch category edit: gives the customers selected in the browser's grid one category.
// Each customer is updated by its own statement, found by its code as stored; the
// browser's list is not re-loaded.
class TFrm_BatchEdit : public QDialog
{
    Q_OBJECT
public:
    TFrm_BatchEdit(Session *session, TFrm_Custom *browser, QWidget *parent = nullptr);
    ~TFrm_BatchEdit() override;

    // Writes the category into every selected customer ("批量修改成功" afterwards).
    void apply();
    // Esc, 退出 and the close box: a category typed or picked is work; asks
    // "放弃所做的修改吗？" (否 the default) before throwing it away.
    void reject() override;

private:
    void lookupCategory();
    QList<int> selectedRows() const;

    std::unique_ptr<Ui::TFrm_BatchEdit> ui;
    Session *m_session;
    QPointer<TFrm_Custom> m_browser;
    QString m_applied; // the category last written: nothing left to lose
};
