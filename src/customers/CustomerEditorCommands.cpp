/*
 * Registers the customer and contact editor commands on the session, each handler running the
 * matching editor through execEditor in add or edit mode. The handlers capture the raw session
 * pointer, so the session must outlive them.
 */
#include "CustomerEditorCommands.h"
#include "TFrm_AddContact.h"
#include "TFrm_AddCust.h"
#include "areas/CustomerArea.h"
#include "ui/Session.h"
#include "ui/Commands.h"
#include "ui/RecordEditor.h"
#include "ui/Session.h"

void installCustomerEditorCommands(Session *session)
{
    session->setHandler(QString::fromLatin1(Cmd::AddCust), [session] { execEditor<TFrm_AddCust>(session, EditorMode::Add); });
    // Editing needs a customer to edit: with an empty list the command does nothing.
    session->setHandler(QString::fromLatin1(Cmd::EditCust), [session] {
        if (session->customers().list()->currentRow() >= 0)
            execEditor<TFrm_AddCust>(session, EditorMode::Edit);
    });
    session->setHandler(QString::fromLatin1(Cmd::AddContact),
                        [session] { execEditor<TFrm_AddContact>(session, EditorMode::Add); });
    // As with customers, editing a contact needs a current contact row; at -1 the command does
    // nothing.
    session->setHandler(QString::fromLatin1(Cmd::EditContact), [session] {
        if (session->customers().contacts()->currentRow() >= 0)
            execEditor<TFrm_AddContact>(session, EditorMode::Edit);
    });
}
