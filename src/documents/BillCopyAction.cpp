#include "BillCopyAction.h"

#include "core/Clock.h"
#include "core/Session.h"
#include "documents/BillLinks.h"
#include "domain/documents/BillCopy.h"
#include "domain/documents/BillValidity.h"
#include "widgets/AuthorityCheck.h"
#include "widgets/DMFrm.h"
#include "widgets/Seams.h"
#include "widgets/SlotGuard.h"

QString StoredShownBill(QWidget* parent, const QString& action, const QString& nothingShown) {
    TfrmDM* dm = frmDM();
    if (NoAuthority(dm->UserAuthority, Rights::AddBill, parent))
        return {};
    TableObject* bills = dm->use(dm->tblT_Bill);
    TableObject* lines = dm->use(dm->tblT_BillDetail);
    // Reloading would drop unsaved changes, and only what is stored is copied.
    if (bills->state() != DataState::Browse || lines->state() != DataState::Browse) {
        ShowInformation(parent, QStringLiteral("请先保存当前单据，再%1。").arg(action));
        return {};
    }
    const QString source = bills->isEmpty() ? QString() : bills->value(QStringLiteral("BillCode")).toString();
    if (source.isEmpty())
        ShowInformation(parent, nothingShown);
    return source;
}

QString CopyShownBill(QWidget* parent, const QString& targetType) {
    const QString source =
        StoredShownBill(parent, QStringLiteral("进行复制"), QStringLiteral("没有可以复制的单据。"));
    if (source.isEmpty())
        return {};
    TfrmDM* dm = frmDM();

    // The copy comes first: when it fails, the shared tables have not moved off the source.
    QString code;
    if (!RunGuarded(parent, [&] {
            code = CopyBill(*dm->conQ, source, targetType, CurrentSession().businessDate.date(),
                            appClock().now(), ValidityDays(targetType));
        }))
        return {};

    // The new document is stored; showing it can fail only in reading it back. The editor takes the
    // current document for the copy: any other one ("取消&C" deletes it) must not be taken for it.
    if (!ShowStoredBill(parent, targetType, code)) {
        ShowInformation(parent, QStringLiteral("已复制为单据“%1”，但没能显示它，请刷新后再查看。").arg(code));
        return {};
    }
    return code;
}

bool ShowStoredBill(QWidget* parent, const QString& type, const QString& code) {
    TfrmDM* dm = frmDM();
    TableObject* bills = dm->use(dm->tblT_Bill);
    TableObject* lines = dm->use(dm->tblT_BillDetail);
    const bool shown = RunGuarded(parent, [&] {
        if (!BillLinks::runTabSteps(type)) {
            bills->setFilter(
                {FilterCondition{QStringLiteral("Identifier"), FilterCondition::Op::Equal, type}});
            bills->setFiltered(true);
        }
        bills->refresh();
        bills->locate({QStringLiteral("BillCode")}, {code});
        lines->refresh();
    });
    return shown && !bills->isEmpty() && bills->value(QStringLiteral("BillCode")).toString() == code;
}
