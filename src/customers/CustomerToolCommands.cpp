/*
 * Registers the customer tool commands on the session. Each handler runs a modal dialog built on
 * the stack, so a call blocks until its dialog closes and the dialog is destroyed on return. The
 * export and batch-edit handlers work on the customer browser TFrm_Custom, found as a child of the
 * session's dialog parent, and export opens that browser first if it is missing.
 */
#include "CustomerToolCommands.h"
#include "TFrm_BatchEdit.h"
#include "TFrm_Duplicates.h"
#include "TFrm_Custom.h"
#include "TFrm_Email.h"
#include "TFrm_Field.h"
#include "TFrm_S_Cust.h"
#include "main/GridExport.h"
#include "ui/DataGrid.h"
#include "ui/Commands.h"
#include "ui/Session.h"

#include <QPointer>
#include <memory>

void installCustomerToolCommands(Session *session)
{
    // The open column chooser, so the command never opens a second one.
    auto chooser = std::make_shared<QPointer<TFrm_Field>>();

    session->setHandler(QString::fromLatin1(Cmd::SearchCust), [session] {
        TFrm_S_Cust dialog(session);
        dialog.exec();
    });
    session->setHandler(QString::fromLatin1(Cmd::ShowField_Cust), [session, chooser] {
        // The QPointer goes null when the stack dialog is destroyed at the end of the handler, so
        // only a chooser still inside exec blocks a new one.
        if (!chooser->isNull())
            return;
        TFrm_Field dialog(session, QStringLiteral("Custom"), session->dialogParent());
        *chooser = &dialog;
        dialog.exec();
    });
    session->setHandler(QString::fromLatin1(Cmd::FindDuplicates), [session] {
        TFrm_Duplicates dialog(session, session->dialogParent());
        dialog.exec();
    });
    session->setHandler(QString::fromLatin1(Cmd::ExportEmail), [session] {
        TFrm_Email dialog(session, session->dialogParent());
        dialog.exec();
    });
    // The grid exports work on the browser's grids; the browser opens first when it is closed.
    const auto exportGrid = [session](const char *gridName, const QString &fileName) {
        // findChild searches recursively and returns the first browser found.
        auto *browser = session->dialogParent()->findChild<TFrm_Custom *>();
        if (!browser) {
            // Running Cust_CustContact is expected to open the browser; if the second search still
            // finds none, the export does nothing.
            session->runHandler(QString::fromLatin1(Cmd::Cust_CustContact));
            browser = session->dialogParent()->findChild<TFrm_Custom *>();
        }
        if (browser)
            GridExport::exportGrid(session->dialogParent(), browser->findChild<DataGrid *>(QString::fromLatin1(gridName)), fileName);
    };
    session->setHandler(QString::fromLatin1(Cmd::ExportCustCSV), [exportGrid] { exportGrid("Grid_Cust", QStringLiteral("客户资料")); });
    session->setHandler(QString::fromLatin1(Cmd::ExportContactCSV), [exportGrid] { exportGrid("Grid_Contact", QStringLiteral("联系人")); });
    // The batch edit works on the rows selected in the open browser.
    session->setHandler(QString::fromLatin1(Cmd::BatchEdit), [session] {
        auto *browser = session->dialogParent()->findChild<TFrm_Custom *>();
        // Unlike the exports, batch edit does not open the browser; with none open the command
        // does nothing.
        if (!browser)
            return;
        TFrm_BatchEdit dialog(session, browser, session->dialogParent());
        dialog.exec();
    });
}
