/*
 * Edits one goods record in the session's shared goods dataset, either appending new goods or
 * changing the current row, depending on what RecordEditor reports through isAdding. showSteps
 * prepares the form for that mode, and loadRecord copies the current row into the inputs. save
 * checks the inputs and reads the prices, then hands them to addGoods or changeGoods, which write
 * through writeRow and writeValues. m_oldCode, set on load, tells a plain edit from a rename,
 * which must also rewrite bill lines in one transaction. m_categoryCode carries the category,
 * chosen in the tree dialog or preset from the open goods list, into the Category field.
 */
#include "TFrm_AddGoods.h"
#include "ui_TFrm_AddGoods.h"
#include "TFrm_Goods.h"
#include "areas/SalesArea.h"
#include "store/Dataset.h"
#include "store/Connection.h"
#include "ui/Session.h"
#include "main/TFrm_Tree.h"
#include "store/Transaction.h"
#include "store/queries/Goods.h"
#include "ui/Guarded.h"
#include "ui/Messages.h"
#include "ui/Session.h"

#include <QAction>
#include <QLocale>
#include <QStyle>
#include <cmath>

namespace {
const QString Warning = QStringLiteral("警告");
} // namespace

TFrm_AddGoods::TFrm_AddGoods(Session *session, QWidget *parent)
    : RecordEditor(parent), ui(std::make_unique<Ui::TFrm_AddGoods>()), m_session(session)
{
    ui->setupUi(this);
    // The category is picked through an icon action inside the category input; its trigger opens
    // the tree dialog in chooseCategory.
    m_categoryButton = ui->Edit_Category->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon),
                                                    QLineEdit::TrailingPosition);
    m_categoryButton->setObjectName(QStringLiteral("Btn_Category"));
    m_categoryButton->setToolTip(QStringLiteral("选择商品类别"));
    ui->Btn_OK->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    ui->Bit_Exit->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    setNavigator(ui->navigator);

    connect(m_categoryButton, &QAction::triggered, this, &TFrm_AddGoods::chooseCategory);
    connect(ui->Btn_OK, &QPushButton::clicked, this, &TFrm_AddGoods::save);
    connect(ui->Bit_Exit, &QPushButton::clicked, this, &QDialog::reject);
}

TFrm_AddGoods::~TFrm_AddGoods() = default;

void TFrm_AddGoods::showSteps()
{
    ui->Combo_Units->clear();
    // The unit choices are read from the connection each time the editor is shown, so units stored
    // since the last showing appear.
    ui->Combo_Units->addItems(Goods::units(m_session->connection()));
    // Opened from the main window's goods menu the goods list may never have been
    // shown: the editor then works on every goods.
    if (!m_session->sales().goods()->isOpen())
        Goods::openAll(*m_session->sales().goods());

    // Adding detaches and disables the navigator, so moving through rows cannot load a stored
    // record over the inputs of the new goods.
    if (isAdding()) {
        setWindowTitle(QStringLiteral("添加商品"));
        ui->Btn_OK->setText(QStringLiteral("新增(&A)"));
        ui->navigator->setDataset(nullptr);
        ui->navigator->setEnabled(false);
        clearInputs();
        // rememberedCategory is empty when no goods list is open or none of its categories below
        // the root was chosen, so m_categoryCode then starts empty.
        m_categoryCode = TFrm_Goods::rememberedCategory();
        ui->Edit_Category->setText(Goods::categoryName(m_session->connection(), m_categoryCode));
    } else {
        setWindowTitle(QStringLiteral("编辑商品"));
        ui->Btn_OK->setText(QStringLiteral("保存(&S)"));
        ui->navigator->setDataset(m_session->sales().goods());
        // With no rows the inputs stay blank; changeGoods later writes nothing while the dataset
        // is empty.
        if (m_session->sales().goods()->isEmpty())
            clearInputs();
        else
            loadRecord();
    }
    ui->Edit_GoodsCode->setFocus();
}

void TFrm_AddGoods::clearInputs()
{
    // The category input and m_categoryCode are not touched, so goods added one after another keep
    // the same category.
    for (QLineEdit *input : {ui->Edit_GoodsCode, ui->Edit_GoodsName, ui->Edit_GoodsUnit})
        input->clear();
    // Both the selection and the typed text of the editable unit combo are cleared.
    ui->Combo_Units->setCurrentIndex(-1);
    ui->Combo_Units->setEditText(QString());
    ui->remarkMemo->clear();
    for (QLineEdit *price : {ui->Edit_InPrice, ui->Edit_SalePrice, ui->Edit_CostPrice})
        price->setText(QStringLiteral("0"));
}

void TFrm_AddGoods::loadRecord()
{
    guarded(this, [this] {
        const Dataset *goods = m_session->sales().goods();
        m_categoryCode = goods->text(QStringLiteral("Category"));
        ui->Edit_Category->setText(Goods::categoryName(m_session->connection(), m_categoryCode));
        // The code as loaded is kept so that save can tell whether the user renamed the goods.
        m_oldCode = goods->text(QStringLiteral("GoodsCode"));
        ui->Edit_GoodsCode->setText(m_oldCode);
        ui->Edit_GoodsName->setText(goods->text(QStringLiteral("GoodsName")));
        ui->Edit_GoodsUnit->setText(goods->text(QStringLiteral("GoodsUnit")));
        ui->Edit_InPrice->setText(goods->text(QStringLiteral("InPrice")));
        ui->Edit_SalePrice->setText(goods->text(QStringLiteral("SalePrice")));
        ui->Edit_CostPrice->setText(goods->text(QStringLiteral("CostPrice")));
        ui->Combo_Units->setEditText(goods->text(QStringLiteral("Units")));
        ui->remarkMemo->setPlainText(goods->text(QStringLiteral("Memo")));
    });
}

void TFrm_AddGoods::chooseCategory()
{
    guarded(this, [this] {
        TFrm_Tree tree(m_session, this);
        tree.categoryTable = QStringLiteral("Goods_Category");
        tree.rootCaption = QStringLiteral("商品分类");
        tree.selectMode = TFrm_Tree::GoodsEditor;
        tree.exec();
        // Cancelling the tree leaves the previous category. The stored code is the node's code
        // trimmed, while the input shows the node's name.
        if (tree.selected) {
            m_categoryCode = tree.selectedCode.trimmed();
            ui->Edit_Category->setText(tree.selectedName);
        }
    });
}

std::optional<TFrm_AddGoods::Prices> TFrm_AddGoods::readPrices()
{
    // A price is a decimal number with a point, as the grid shows it; an empty input is 0.
    const auto read = [this](QLineEdit *input, double &price) {
        const QString text = input->text().trimmed();
        bool ok = true;
        // QLocale::c() makes the point the decimal separator whatever the system locale: "12.5"
        // reads 12.5, "12,5" fails, and "" gives 0.
        price = text.isEmpty() ? 0.0 : QLocale::c().toDouble(text, &ok);
        // A conversion that succeeds but gives an infinite or NaN value is refused as well.
        if (ok && std::isfinite(price))
            return true;
        return false;
    };
    Prices prices;
    const struct { QLineEdit *input; double *price; const char *name; } inputs[] = {
        {ui->Edit_InPrice, &prices.in, "采购价"},
        {ui->Edit_SalePrice, &prices.sale, "销售定价"},
        {ui->Edit_CostPrice, &prices.cost, "成本价"},
    };
    // The first bad input stops the loop. Its text is quoted in the warning, and focus and
    // selection go to it so that the user can retype it. No prices are returned.
    for (const auto &input : inputs) {
        if (!read(input.input, *input.price)) {
            Messages::box(this, QStringLiteral("%1“%2”不是有效的数字，请输入数字，例如 12.5!")
                                    .arg(QString::fromUtf8(input.name), input.input->text()),
                          Warning, Msg::Icon::Information);
            input.input->setFocus();
            input.input->selectAll();
            return std::nullopt;
        }
    }
    return prices;
}

void TFrm_AddGoods::save()
{
    const QString code = ui->Edit_GoodsCode->text();
    if (code.isEmpty()) {
        Messages::box(this, QStringLiteral("商品编码不能为空!"), Warning, Msg::Icon::Information);
        ui->Edit_GoodsCode->setFocus();
        return;
    }
    if (ui->Edit_GoodsName->text().isEmpty()) {
        Messages::box(this, QStringLiteral("商品名称不能为空!"), Warning, Msg::Icon::Information);
        ui->Edit_GoodsName->setFocus();
        return;
    }
    // Every check happens before anything is written, so a refused input leaves the dataset as it
    // was.
    const std::optional<Prices> prices = readPrices();
    if (!prices)
        return;
    guarded(this, [&] {
        if (isAdding())
            addGoods(*prices);
        else
            changeGoods(*prices);
    });
}

bool TFrm_AddGoods::refuseDuplicate(const QString &code, const QString &message)
{
    // The code is looked up in the store, not in the rows the dataset shows. True means the user
    // was warned and the caller must stop.
    if (!Goods::codeExists(m_session->connection(), code))
        return false;
    Messages::box(this, message, Warning, Msg::Icon::Information);
    ui->Edit_GoodsCode->setFocus();
    return true;
}

// Writes the inputs into the row being appended or edited and posts it; a refused row
// is given up, so that the list shows what is stored.
void TFrm_AddGoods::writeRow(const Prices &prices)
{
    Dataset *goods = m_session->sales().goods();
    // If setting a value or posting throws, the append or edit is cancelled before the error goes
    // on, so the dataset is not left in edit state with half-written values.
    try {
        writeValues(prices);
    } catch (...) {
        goods->cancel();
        throw;
    }
}

void TFrm_AddGoods::writeValues(const Prices &prices)
{
    Dataset *goods = m_session->sales().goods();
    goods->setValue(QStringLiteral("Category"), m_categoryCode);
    goods->setValue(QStringLiteral("GoodsCode"), ui->Edit_GoodsCode->text());
    goods->setValue(QStringLiteral("GoodsName"), ui->Edit_GoodsName->text());
    goods->setValue(QStringLiteral("GoodsUnit"), ui->Edit_GoodsUnit->text());
    goods->setValue(QStringLiteral("InPrice"), prices.in);
    goods->setValue(QStringLiteral("SalePrice"), prices.sale);
    goods->setValue(QStringLiteral("CostPrice"), prices.cost);
    // currentText gives the unit whether it was picked from the list or typed.
    goods->setValue(QStringLiteral("Units"), ui->Combo_Units->currentText());
    goods->setValue(QStringLiteral("Memo"), ui->remarkMemo->toPlainText());
    goods->post();
}

void TFrm_AddGoods::addGoods(const Prices &prices)
{
    // The duplicate check runs before append, so a refused code never opens a new row.
    if (refuseDuplicate(ui->Edit_GoodsCode->text(), QStringLiteral("商品编码有重复，请您换一个产品编码!")))
        return;
    Dataset *goods = m_session->sales().goods();
    goods->append();
    writeRow(prices);
    // The dialog stays open after adding, ready for the next goods.
    clearInputs(); // the category stays for the next goods
    ui->Edit_GoodsCode->setFocus();
}

void TFrm_AddGoods::changeGoods(const Prices &prices)
{
    Dataset *goods = m_session->sales().goods();
    const QString code = ui->Edit_GoodsCode->text();
    // Without a current row there is nothing to change; the save returns without a message.
    if (goods->isEmpty() || goods->currentRow() < 0)
        return;
    // An unchanged code needs neither a uniqueness check nor a bill-line update, so the row is
    // edited and posted outside any transaction.
    if (code == m_oldCode) {
        goods->edit();
        writeRow(prices);
        accept();
        return;
    }
    if (refuseDuplicate(code, QStringLiteral("货品编码有重复，请您换一个货品编码!")))
        return;
    // posted records whether the goods row reached post inside the transaction. Only then can a
    // failed transaction leave the dataset showing values that were rolled back.
    bool posted = false;
    const bool saved = tryInTransaction(*m_session->connection(), [&] {
        goods->edit();
        writeRow(prices);
        posted = true;
        // Runs in the same transaction as the row, so renaming, say, "A01" to "A02" changes the
        // goods row and every bill line that uses it, or neither.
        Goods::renameInBillLines(m_session->connection(), m_oldCode, code);
    });
    if (saved) {
        accept();
        return;
    }
    // The row shows what is stored again; the inputs keep what was typed for another try.
    if (posted)
        goods->refresh();
    Messages::box(this, QStringLiteral("保存数据失败!"), QStringLiteral("提醒"), Msg::Icon::Information);
}
