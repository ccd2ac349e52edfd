/*
 * Builds the modal "about" dialog from the product name and version passed in. A standard
 * information icon sits on the left, and a column holds the product name in a larger bold font,
 * the version and a wrapped description. Its OK button accepts the dialog, and the layout keeps
 * the window at a fixed size. Object names are set on the dialog and its widgets, so code can find
 * them with findChild.
 */
#include "TFrm_About.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TFrm_About::TFrm_About(const QString &productName, const QString &version, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Frm_About"));
    setWindowTitle(QStringLiteral("关于我们"));
    setModal(true);

    picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("picture"));
    picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(48, 48));
    picture->setAlignment(Qt::AlignTop);

    Lbl_Product = new QLabel(productName, this);
    Lbl_Product->setObjectName(QStringLiteral("Lbl_Product"));
    QFont big = Lbl_Product->font();
    // The title font is scaled from the label's own font: a 9 pt font becomes 13.5 pt.
    big.setPointSizeF(big.pointSizeF() * 1.5);
    big.setBold(true);
    Lbl_Product->setFont(big);
    Lbl_Version = new QLabel(QStringLiteral("版本：") + version, this);
    Lbl_Version->setObjectName(QStringLiteral("Lbl_Version"));
    Lbl_Description = new QLabel(
        QStringLiteral("管理客户与联系人、联系活动与提醒、工作日志、商品与销售单据，并打印信封、标签和客户资料。"), this);
    Lbl_Description->setObjectName(QStringLiteral("Lbl_Description"));
    Lbl_Description->setWordWrap(true);
    // The minimum width gives the wrapped description a width to break its lines against. Without
    // it, the fixed-size layout could squeeze the text into a narrow column.
    Lbl_Description->setMinimumWidth(300);

    Btn_OK = new QPushButton(QStringLiteral("确定"), this);
    Btn_OK->setObjectName(QStringLiteral("Btn_OK"));
    // As the default button, OK also answers the Enter key.
    Btn_OK->setDefault(true);
    connect(Btn_OK, &QPushButton::clicked, this, &QDialog::accept);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(8);
    texts->addWidget(Lbl_Product);
    texts->addWidget(Lbl_Version);
    texts->addWidget(Lbl_Description);
    auto *top = new QHBoxLayout;
    top->setSpacing(16);
    top->addWidget(picture);
    // A stretch of 1 gives the text column any width that the icon does not take.
    top->addLayout(texts, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Btn_OK);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 16);
    layout->setSpacing(16);
    layout->addLayout(top);
    layout->addLayout(buttons);
    // SetFixedSize sizes the dialog to its layout's size hint and stops the operator from resizing
    // it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}
