/*
 * Builds the About dialog: a centred picture loaded from an image file, a bold product title and
 * selectable contact text above a right-aligned OK button that accepts. The instance constructed
 * last is the one frmAbout returns; its destructor clears that pointer only while it still points
 * at itself, so destroying an older instance leaves a newer one registered. The title accessors
 * read and write the title label directly.
 */
#include "AboutFrm.h"

#include "widgets/DialogButtons.h"
#include "widgets/FormImage.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
TfrmAbout* g_about = nullptr;
}

TfrmAbout* frmAbout() {
    return g_about;
}

TfrmAbout::~TfrmAbout() {
    if (g_about == this)
        g_about = nullptr;
}

TfrmAbout::TfrmAbout(QWidget* parent) : QDialog(parent) {
    g_about = this;
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("关于我们"));
    m_image = new QLabel(this);
    m_image->setObjectName(QStringLiteral("imgAbout"));
    m_image->setAlignment(Qt::AlignCenter);
    LoadFormImage(m_image, QStringLiteral("Images/About.bmp"));

    m_product = new QLabel(QStringLiteral("报价管理软件(通用版) v2.00(20090303)"), this);
    m_product->setObjectName(QStringLiteral("lblProduct"));
    QFont f = m_product->font();
    f.setBold(true);
    m_product->setFont(f);

    auto* contact = new QLabel(QStringLiteral("开发：Dovrel 软件工作室\n"
                                              "电话：021-00000000\n"
                                              "邮箱：support@dovrel.example\n"
                                              "主页：https://www.dovrel.example"),
                               this);
    contact->setObjectName(QStringLiteral("lblContact"));
    // The contact text can be selected and copied with the mouse but not edited.
    contact->setTextInteractionFlags(Qt::TextSelectableByMouse);

    QPushButton* ok = NamedButton(this, "btnOK", QStringLiteral("确定(&O)"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_image);
    layout->addWidget(m_product);
    layout->addWidget(contact);
    layout->addWidget(ok, 0, Qt::AlignRight);
    // SetFixedSize holds the dialog at its layout's size hint, so a longer title set through
    // SetProductTitle resizes the dialog while the user cannot.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TfrmAbout::SetProductTitle(const QString& title) {
    m_product->setText(title);
}

QString TfrmAbout::ProductTitle() const {
    return m_product->text();
}
