/*
 * Binds the sales menu commands to handlers in the session: the goods dialog, add and edit editors
 * for goods and bills, and the sales analysis window. Each command name is a Latin-1 constant
 * turned into the QString key the session looks up.
 */
#include "SalesCommands.h"
#include "TFrm_A_Sale.h"
#include "TFrm_AddBill.h"
#include "TFrm_AddGoods.h"
#include "TFrm_Goods.h"
#include "areas/SalesArea.h"
#include "ui/Session.h"
#include "ui/Commands.h"
#include "ui/Messages.h"
#include "ui/RecordEditor.h"
#include "ui/Session.h"

void installSalesCommands(Session *session)
{
    const auto handle = [session](const char *name, std::function<void()> handler) {
        session->setHandler(QString::fromLatin1(name), std::move(handler));
    };
    handle(Cmd::M_Goods, [session] {
        // The goods dialog lives on the stack and is destroyed when exec returns.
        TFrm_Goods goods(session, session->dialogParent());
        goods.exec();
    });
    handle(Cmd::AddGoods, [session] { execEditor<TFrm_AddGoods>(session, EditorMode::Add); });
    handle(Cmd::EditGoods, [session] { execEditor<TFrm_AddGoods>(session, EditorMode::Edit); });
    handle(Cmd::AddBill, [session] { execEditor<TFrm_AddBill>(session, EditorMode::Add); });
    // A bill is edited from the customer's bill list; without a bill there is nothing to edit.
    handle(Cmd::EditBill, [session] {
        // Both conditions are needed: an open list with no current row has no bill to edit.
        if (session->sales().bills()->isOpen() && session->sales().bills()->currentRow() >= 0)
            execEditor<TFrm_AddBill>(session, EditorMode::Edit);
        else
            Messages::box(session->dialogParent(), QStringLiteral("请先在客户的“销售记录”中选择要编辑的销售单。"),
                          Msg::ProgramTitle, Msg::Icon::Information);
    });
    handle(Cmd::M_A_Sale, [session] {
        // The analysis window is created by the factory passed here.
        session->showChild<TFrm_A_Sale>([session] { return new TFrm_A_Sale(session); }, true);
    });
}
