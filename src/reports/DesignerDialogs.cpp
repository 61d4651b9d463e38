/*
 * Builds the three modal dialogs the designer opens: an expression editor that lists the data
 * sources' fields and the registered report functions for insertion and checks its text with
 * CheckReportExpression, a find-and-replace form of two line edits, and a page setup form whose
 * paper and orientation choices fill the width and height boxes from a fixed paper table. The
 * dialogs only collect values. The caller reads them through each dialog's getters after it is
 * accepted.
 */
#include "DesignerDialogs.h"

#include "reportcore/ExpressionCheck.h"
#include "reportcore/ReportEngine.h"
#include "widgets/DialogButtons.h"
#include "widgets/Seams.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A label whose mnemonic, the letter after & in the caption, moves focus to the buddy widget. It
// is parented to the dialog, which owns it.
QLabel* buddyLabel(const QString& caption, QWidget* buddy, QWidget* parent) {
    auto* label = new QLabel(caption, parent);
    label->setBuddy(buddy);
    return label;
}

// A paper size in millimetres, always given in portrait: every entry of kPapers has w shorter than
// h, which the matching in TdlgPageSetup and the swap in onPaper rely on.
struct Paper {
    const char* name;
    double w;
    double h;
};
// The papers offered in cbxPaper, in this order, so a combo index below the table size is an index
// into this table. The next index is the custom entry.
constexpr Paper kPapers[] = {
    {"A4", 210, 297}, {"A5", 148, 210}, {"A3", 297, 420}, {"B5", 176, 250}, {"Letter", 215.9, 279.4}};

// A millimetre spin box with one decimal from 0 to max. The range is set before the value because
// QDoubleSpinBox's default maximum of 99.99 would otherwise clip a page height of 297 mm.
QDoubleSpinBox* mmBox(QWidget* parent, const char* name, double value, double max) {
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setDecimals(1);
    box->setRange(0, max);
    box->setSuffix(QStringLiteral(" mm"));
    box->setValue(value);
    return box;
}

} // namespace

// The fields and function lists are filled once, from the sources and functions known when the
// dialog is built.
TdlgExpression::TdlgExpression(const QString& text, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgExpression"));
    setWindowTitle(QStringLiteral("表达式编辑器"));
    edtExpression = new QPlainTextEdit(text, this);
    edtExpression->setObjectName(QStringLiteral("edtExpression"));
    // Tab moves focus on to the lists and buttons instead of typing a tab character into the
    // expression.
    edtExpression->setTabChangesFocus(true);
    lstFields = new QListWidget(this);
    lstFields->setObjectName(QStringLiteral("lstFields"));
    // Each field is listed as "source.field". Activating it inserts it in brackets, so the field
    // id of a source orders inserts "[orders.id]".
    for (const ReportSourceFields& source : ReportSources())
        for (const QString& field : source.fields)
            lstFields->addItem(source.name + u'.' + field);
    lstFunctions = new QListWidget(this);
    lstFunctions->setObjectName(QStringLiteral("lstFunctions"));
    for (const ReportFunctionInfo& f : RegisteredReportFunctions()) {
        // The row shows the declaration when there is one, else the name. The bare name is kept
        // under Qt::UserRole because that is what gets inserted.
        auto* row = new QListWidgetItem(f.declaration.isEmpty() ? f.name : f.declaration, lstFunctions);
        row->setData(Qt::UserRole, f.name);
        row->setToolTip(f.description);
    }
    // itemActivated fires on a double click or on Enter, so both mouse and keyboard can insert.
    connect(lstFields, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* row) { insert(u'[' + row->text() + u']'); });
    connect(lstFunctions, &QListWidget::itemActivated, this, [this](QListWidgetItem* row) {
        // A function is inserted as its name with empty parentheses, for instance "SUM()", for the
        // arguments to be typed in.
        insert(row->data(Qt::UserRole).toString() + QStringLiteral("()"));
    });
    lblCheck = new QLabel(this);
    lblCheck->setObjectName(QStringLiteral("lblCheck"));
    lblCheck->setWordWrap(true);
    QPushButton* btnCheck = NamedButton(this, "btnCheck", QStringLiteral("检查(&K)"));
    // The check button only shows the verdict below the editor; the dialog stays open.
    connect(btnCheck, &QPushButton::clicked, this, &TdlgExpression::check);
    QPushButton* btnOk = NamedButton(this, "btnOK", QStringLiteral("确定(&O)"));
    QPushButton* btnCancel = NamedButton(this, "btnCancel", QStringLiteral("取消(&C)"));
    btnOk->setDefault(true);
    // OK goes through the overridden accept, so a failing check keeps the dialog open.
    connect(btnOk, &QPushButton::clicked, this, &TdlgExpression::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* grid = new QGridLayout(this);
    grid->addWidget(buddyLabel(QStringLiteral("文本与[表达式](&E)："), edtExpression, this), 0, 0, 1, 2);
    grid->addWidget(edtExpression, 1, 0, 1, 2);
    grid->addWidget(buddyLabel(QStringLiteral("字段(&D)："), lstFields, this), 2, 0);
    grid->addWidget(buddyLabel(QStringLiteral("函数(&U)："), lstFunctions, this), 2, 1);
    grid->addWidget(lstFields, 3, 0);
    grid->addWidget(lstFunctions, 3, 1);
    grid->addWidget(lblCheck, 4, 0, 1, 2);
    // The check button is put at the front of the row, before OK and Cancel.
    auto* buttons = ButtonRow(btnOk, btnCancel);
    buttons->insertWidget(0, btnCheck);
    grid->addLayout(buttons, 5, 0, 1, 2);
    resize(640, 480);
}

QString TdlgExpression::text() const {
    return edtExpression->toPlainText();
}

void TdlgExpression::insert(const QString& text) {
    // insertPlainText replaces any selected text. Focus returns to the editor so typing continues
    // after a list row was activated.
    edtExpression->insertPlainText(text);
    edtExpression->setFocus();
}

bool TdlgExpression::check() {
    const ExpressionProblem problem = CheckReportExpression(text());
    if (problem.ok) {
        lblCheck->setText(QStringLiteral("表达式正确。"));
        return true;
    }
    // The problem's position counts from zero but is shown counting from one: an error at the
    // first character is reported as character 1.
    lblCheck->setText(
        QStringLiteral("第 %1 个字符处有错误：%2").arg(problem.position + 1).arg(problem.message));
    QTextCursor cursor = edtExpression->textCursor();
    // The clamp keeps the cursor inside the text. A position of 12 in a 10-character text lands at
    // 10, and a negative one lands at 0.
    cursor.setPosition(std::clamp(problem.position, 0, int(text().size())));
    edtExpression->setTextCursor(cursor);
    edtExpression->setFocus();
    return false;
}

void TdlgExpression::accept() {
    // The message box repeats the label's verdict. The dialog stays open with the cursor on the
    // error.
    if (!check()) {
        ShowError(this, lblCheck->text());
        return;
    }
    QDialog::accept();
}

// Nothing is checked here; the designer ignores an accepted dialog with an empty find text.
TdlgReplace::TdlgReplace(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgReplace"));
    setWindowTitle(QStringLiteral("查找替换"));
    auto* form = new QFormLayout;
    edtFind = AddEditRow(form, this, "edtFind", QStringLiteral("查找内容(&F)："));
    edtReplace = AddEditRow(form, this, "edtReplace", QStringLiteral("替换为(&R)："));
    QPushButton* btnOk = NamedButton(this, "btnOK", QStringLiteral("全部替换(&A)"));
    QPushButton* btnCancel = NamedButton(this, "btnCancel", QStringLiteral("取消(&C)"));
    btnOk->setDefault(true);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(ButtonRow(btnOk, btnCancel));
}

QString TdlgReplace::findText() const {
    return edtFind->text();
}
QString TdlgReplace::replaceText() const {
    return edtReplace->text();
}

TdlgPageSetup::TdlgPageSetup(const ReportTemplate& layout, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgPageSetup"));
    setWindowTitle(QStringLiteral("页面设置"));
    cbxPaper = new QComboBox(this);
    cbxPaper->setObjectName(QStringLiteral("cbxPaper"));
    for (const Paper& p : kPapers)
        cbxPaper->addItem(QString::fromLatin1(p.name));
    cbxPaper->addItem(QStringLiteral("自定义"));
    cbxOrientation = new QComboBox(this);
    cbxOrientation->setObjectName(QStringLiteral("cbxOrientation"));
    cbxOrientation->addItems({QStringLiteral("纵向"), QStringLiteral("横向")});
    edtWidth = mmBox(this, "edtWidth", layout.pageMm.width(), 2000);
    edtHeight = mmBox(this, "edtHeight", layout.pageMm.height(), 2000);
    edtLeft = mmBox(this, "edtLeft", layout.marginsMm.left(), 200);
    edtTop = mmBox(this, "edtTop", layout.marginsMm.top(), 200);
    edtRight = mmBox(this, "edtRight", layout.marginsMm.right(), 200);
    edtBottom = mmBox(this, "edtBottom", layout.marginsMm.bottom(), 200);
    cbxFont = new QFontComboBox(this);
    cbxFont->setObjectName(QStringLiteral("cbxFont"));
    cbxFont->setCurrentFont(layout.font);
    edtFontSize = new QDoubleSpinBox(this);
    edtFontSize->setObjectName(QStringLiteral("edtFontSize"));
    edtFontSize->setRange(1, 200);
    // pointSizeF is -1 for a font sized in pixels; such a font starts the box at 9.
    edtFontSize->setValue(layout.font.pointSizeF() > 0 ? layout.font.pointSizeF() : 9);
    // The paper that matches the size, either way round; else "自定义".
    const QSizeF size = layout.pageMm;
    // Orientation follows the page itself: landscape only when it is wider than tall, so a square
    // page counts as portrait.
    cbxOrientation->setCurrentIndex(size.width() > size.height() ? 1 : 0);
    // Starts at the index just past the table, the custom entry, for a size that matches no paper.
    int paper = int(std::size(kPapers));
    for (int i = 0; i < int(std::size(kPapers)); ++i) {
        const QSizeF p(kPapers[i].w, kPapers[i].h);
        // The shorter side is compared with w and the longer with h, so a landscape A4 page of 297
        // × 210 mm still selects A4.
        if (qFuzzyCompare(p.width(), std::min(size.width(), size.height())) &&
            qFuzzyCompare(p.height(), std::max(size.width(), size.height())))
            paper = i;
    }
    cbxPaper->setCurrentIndex(paper);
    // Both combos were set before these connections, so opening the dialog never rewrites the
    // template's own width and height from the table.
    connect(cbxPaper, &QComboBox::currentIndexChanged, this, &TdlgPageSetup::onPaper);
    connect(cbxOrientation, &QComboBox::currentIndexChanged, this, &TdlgPageSetup::onPaper);
    auto* form = new QFormLayout;
    form->addRow(buddyLabel(QStringLiteral("纸张(&P)："), cbxPaper, this), cbxPaper);
    form->addRow(buddyLabel(QStringLiteral("方向(&O)："), cbxOrientation, this), cbxOrientation);
    form->addRow(buddyLabel(QStringLiteral("宽(&W)："), edtWidth, this), edtWidth);
    form->addRow(buddyLabel(QStringLiteral("高(&H)："), edtHeight, this), edtHeight);
    form->addRow(buddyLabel(QStringLiteral("左边距(&L)："), edtLeft, this), edtLeft);
    form->addRow(buddyLabel(QStringLiteral("上边距(&T)："), edtTop, this), edtTop);
    form->addRow(buddyLabel(QStringLiteral("右边距(&R)："), edtRight, this), edtRight);
    form->addRow(buddyLabel(QStringLiteral("下边距(&B)："), edtBottom, this), edtBottom);
    form->addRow(buddyLabel(QStringLiteral("默认字体(&F)："), cbxFont, this), cbxFont);
    form->addRow(buddyLabel(QStringLiteral("字号(&S)："), edtFontSize, this), edtFontSize);
    QPushButton* btnOk = NamedButton(this, "btnOK", QStringLiteral("确定(&K)"));
    QPushButton* btnCancel = NamedButton(this, "btnCancel", QStringLiteral("取消(&C)"));
    btnOk->setDefault(true);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* layout2 = new QVBoxLayout(this);
    layout2->addLayout(form);
    layout2->addLayout(ButtonRow(btnOk, btnCancel));
}

// Keeps the width and height boxes in step with the chosen paper and orientation.
void TdlgPageSetup::onPaper() {
    const int paper = cbxPaper->currentIndex();
    // The custom entry and an empty selection (-1) leave the boxes alone, so a hand-entered size
    // survives choosing the custom entry.
    if (paper < 0 || paper >= int(std::size(kPapers)))
        return;
    const bool landscape = cbxOrientation->currentIndex() == 1;
    // Landscape swaps the table's sides: A4 in landscape gives a width of 297 and a height of 210.
    edtWidth->setValue(landscape ? kPapers[paper].h : kPapers[paper].w);
    edtHeight->setValue(landscape ? kPapers[paper].w : kPapers[paper].h);
}

// The values are returned as entered. The designer's pageSettings checks the margins against the
// page.
QSizeF TdlgPageSetup::pageMm() const {
    return {edtWidth->value(), edtHeight->value()};
}
QMarginsF TdlgPageSetup::marginsMm() const {
    return {edtLeft->value(), edtTop->value(), edtRight->value(), edtBottom->value()};
}
QFont TdlgPageSetup::font() const {
    // The family comes from the combo, and the size box overrides whatever size the combo's font
    // carries.
    QFont f = cbxFont->currentFont();
    f.setPointSizeF(edtFontSize->value());
    return f;
}
