/*
 * A Session for window tests without a main window. Any right is granted, and the database and its
 * areas come from the given data module. Commands exist only as handlers in a map, and child
 * windows are built and shown on each request.
 */
#pragma once

#include "data/TFrm_Data.h"
#include "ui/Session.h"

#include <QHash>
#include <QWidget>
#include <map>

// A session for window tests that need no main window: the database and areas of a data
// module, an operator with every right, commands that only remember their handlers, child
// windows shown on their own.
class StandInSession : public Session
{
public:
    explicit StandInSession(TFrm_Data &data, QString operatorName = QStringLiteral("Admin"))
        : m_data(data), m_operator(std::move(operatorName)) {}

    QString operatorName() const override { return m_operator; }
    int permit() const override { return 0; }
    bool hasRight(Right) const override { return true; }

    DatabaseHost &database() const override { return m_data; }
    CustomerArea &customers() const override { return m_data.customers(); }
    ActivityArea &activities() const override { return m_data.activities(); }
    SalesArea &sales() const override { return m_data.sales(); }
    CompanyArea &company() const override { return m_data.company(); }

    QAction *command(const QString &) const override { return nullptr; }
    // Because command returns no action, runCommand goes straight to the handler map. A name never
    // set returns false, and setting a name again replaces its handler.
    bool runCommand(const QString &name) override { return runHandler(name); }
    bool runHandler(const QString &name) override
    {
        const auto found = m_handlers.find(name);
        if (found == m_handlers.end())
            return false;
        found->second();
        return true;
    }
    void setHandler(const QString &name, std::function<void()> handler) override { m_handlers[name] = std::move(handler); }

    void setStatusPanel(int panel, const QString &text) override { m_panels[panel] = text; }
    QString statusPanel(int panel) const override { return m_panels.value(panel); }
    void stopReminderTimer() override {}
    QWidget *dialogParent() const override { return nullptr; }
    QWidget *showChildWindow(const std::type_info &, const std::function<QWidget *()> &create, bool) override
    {
        QWidget *window = create();
        window->show();
        return window;
    }

private:
    // Held by reference: the data module must outlive this session.
    TFrm_Data &m_data;
    QString m_operator;
    std::map<QString, std::function<void()>> m_handlers;
    QHash<int, QString> m_panels;
};
