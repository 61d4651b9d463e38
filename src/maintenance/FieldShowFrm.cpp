/*
 * Builds the window that edits the FieldShow grid layouts: a toolbar with Edit, Save and a colour
 * field, over a grid bound to the data module's dsFieldShow that starts read-only. Edit unlocks
 * the grid only after the user accepts a warning. Save posts the tblFieldShow row when it is in
 * Edit or Insert state, then locks the grid again. Closing posts a pending row the same way and
 * stays open if the post fails. The colour button only fills the colour field and writes nothing
 * to the table here.
 */
#include "FieldShowFrm.h"

#include "core/DatabaseError.h"
#include "widgets/DMFrm.h"
#include "widgets/DataGrid.h"
#include "widgets/GridLayout.h"
#include "widgets/Seams.h"
#include "widgets/SlotGuard.h"
#include "widgets/ToolActions.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

TfrmFieldShow::TfrmFieldShow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmFieldShow"));
    setWindowTitle(QStringLiteral("设置系统加载参数"));

    auto* bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btnEdit = AddToolAction(bar, "btnEdit", QStringLiteral("修改 &E"),
                            style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    btnSave = AddToolAction(bar, "btnSave", QStringLiteral("保存 &S"),
                            style()->standardIcon(QStyle::SP_DialogSaveButton));
    bar->addSeparator();
    edtColor = new QLineEdit(bar);
    edtColor->setObjectName(QStringLiteral("edtColor"));
    edtColor->setMaximumWidth(120);
    auto* colorLabel = new QLabel(QStringLiteral("颜色数值："), bar);
    colorLabel->setBuddy(edtColor);
    btnColor = new QToolButton(bar);
    btnColor->setObjectName(QStringLiteral("btnColor"));
    btnColor->setText(QStringLiteral("..."));
    btnColor->setToolTip(QStringLiteral("选择颜色"));
    bar->addWidget(colorLabel);
    bar->addWidget(edtColor);
    bar->addWidget(btnColor);

    grdFieldShow = new DataGrid(nullptr, this);
    grdFieldShow->setObjectName(QStringLiteral("grdFieldShow"));
    LoadGridLayout(*frmDM()->conQ, grdFieldShow, QStringLiteral("FieldShow"), frmDM()->dsFieldShow, true);
    grdFieldShow->setFitColumns(true);
    // Stays read-only until the warning in btnEditClick is accepted; btnSaveClick sets it back
    // after a successful post.
    grdFieldShow->setReadOnly(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    layout->addWidget(grdFieldShow, 1);

    connect(btnEdit, &QAction::triggered, this, Guarded(this, &TfrmFieldShow::btnEditClick));
    connect(btnSave, &QAction::triggered, this, Guarded(this, &TfrmFieldShow::btnSaveClick));
    connect(btnColor, &QToolButton::clicked, this, Guarded(this, &TfrmFieldShow::btnColorClick));
}

void TfrmFieldShow::btnEditClick() {
    const QMessageBox::StandardButton answer = seams().messageBox(
        this, QStringLiteral("警告"),
        QStringLiteral(
            "1、修改此表的内容将直接影响系统的运作\r\n\r\n2、请确保您即将进行的修改是符合系统规则的\r\n\r\n"
            "3、请确保您了解您修改的项目所带来的后果\r\n\r\n4、您一旦对系统表格进行修改将不可逆转\r\n\r\n"
            "5、恢复系统表格的数据，起价费用RMB200.00元"),
        Seams::Icon::Warning, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
    // Any answer but OK, including closing the box, leaves the grid read-only.
    if (answer == QMessageBox::Ok)
        grdFieldShow->setReadOnly(false);
}

bool TfrmFieldShow::isEditing() const {
    // Browse or any other state means no row awaits posting, so Save reports no change and closing
    // goes ahead.
    const DataState state = frmDM()->tblFieldShow->state();
    return state == DataState::Edit || state == DataState::Insert;
}

bool TfrmFieldShow::postEditedRow() {
    try {
        frmDM()->tblFieldShow->post();
        return true;
    } catch (const DatabaseError& e) {
        // The row stays as typed and being edited, so the user can correct it and save again.
        ShowError(this, QStringLiteral("系统加载参数保存失败，数据库拒绝了这次修改：\n\n%1\n\n"
                                       "修改仍保留在表格中，可以更正后再保存。")
                            .arg(e.message()));
        return false;
    }
}

void TfrmFieldShow::btnSaveClick() {
    if (!isEditing()) {
        ShowInformation(this, QStringLiteral("系统参数没有更改！"));
        return;
    }
    if (!postEditedRow())
        return;
    // Locked only after the post succeeds; after a refusal the grid stays editable so the row can
    // be corrected.
    grdFieldShow->setReadOnly(true);
    ShowInformation(this, QStringLiteral("系统加载参数保存成功！重启程序后即可生效。"));
}

void TfrmFieldShow::closeEvent(QCloseEvent* event) {
    // Closed for good (a change of operator): the row being edited is saved as leaving it would,
    // and a row the database refuses keeps the window open.
    if (isEditing() && !postEditedRow()) {
        event->ignore();
        return;
    }
    // Reached when nothing was being edited or the post succeeded, so the close is accepted.
    QWidget::closeEvent(event);
}

void TfrmFieldShow::btnColorClick() {
    // The current hex text becomes the dialog's starting colour. An invalid colour coming back
    // leaves the field as it was.
    const QColor chosen = seams().color(this, HexToColor(edtColor->text()), QStringLiteral("选择颜色"));
    if (!chosen.isValid())
        return;
    QPalette pal = edtColor->palette();
    pal.setColor(QPalette::Base, chosen);
    // The text colour contrasts with the chosen background, using lightness on a 0–255 scale. For
    // example, a colour of lightness 50 gets white text and one of lightness 200 gets black.
    pal.setColor(QPalette::Text, chosen.lightness() < 128 ? Qt::white : Qt::black);
    edtColor->setPalette(pal);
    // The field keeps the colour as text in the form ColorToHex writes, which HexToColor reads
    // back on the next click.
    edtColor->setText(ColorToHex(chosen));
}
