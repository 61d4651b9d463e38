/*
 * Revises the document shown in the shared header table and makes the revision current.
 * StoredShownBill supplies the stored code or an empty one after it has refused. A document marked
 * revised whose revision still exists is refused. Otherwise ReviseBill stores the revision with
 * the session's business date, the clock's time, the operator and the type's validity days. Any
 * step that fails, including a RunGuarded call that reports false, ends with an empty result.
 */
#include "BillReviseAction.h"

#include "BillCopyAction.h"

#include "core/Clock.h"
#include "core/Session.h"
#include "domain/documents/BillRevision.h"
#include "domain/documents/BillValidity.h"
#include "widgets/DMFrm.h"
#include "widgets/Seams.h"
#include "widgets/SlotGuard.h"

QString ReviseShownBill(QWidget* parent) {
    const QString source =
        StoredShownBill(parent, QStringLiteral("进行修订"), QStringLiteral("没有可以修订的单据。"));
    if (source.isEmpty())
        return {};
    TfrmDM* dm = frmDM();
    TableObject* bills = dm->use(dm->tblT_Bill);
    // A revised document whose revision is gone is revised again (see ReviseBill).
    if (bills->value(QStringLiteral("Estate")).toString() == kEstateRevised) {
        QString latest;
        if (!RunGuarded(parent, [&] { latest = LatestRevision(*dm->conQ, source); }))
            return {};
        // An empty LatestRevision result means the revision has gone, so the revised document
        // falls through and is revised again.
        if (!latest.isEmpty()) {
            ShowInformation(parent,
                            QStringLiteral("单据“%1”已被修订为“%2”，请修订最新的版本。").arg(source, latest));
            return {};
        }
    }

    const QString type = bills->value(QStringLiteral("Identifier")).toString();
    QString code;
    if (!RunGuarded(parent, [&] {
            code = ReviseBill(*dm->conQ, source, CurrentSession().businessDate.date(), appClock().now(),
                              CurrentSession().operatorName, ValidityDays(type));
        }))
        return {};

    // The revision is stored; showing it can fail only in reading it back.
    if (!ShowStoredBill(parent, type, code)) {
        ShowInformation(parent, QStringLiteral("已修订为单据“%1”，但没能显示它，请刷新后再查看。").arg(code));
        return {};
    }
    return code;
}
