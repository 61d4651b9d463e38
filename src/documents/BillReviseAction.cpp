#include "BillReviseAction.h"

#include "core/BillRevision.h"
#include "core/Clock.h"
#include "core/Session.h"
#include "widgets/AuthorityCheck.h"
#include "widgets/DMFrm.h"
#include "widgets/Seams.h"
#include "widgets/SlotGuard.h"

QString ReviseShownBill(QWidget* parent) {
    TfrmDM* dm = frmDM();
    if (NoAuthority(dm->UserAuthority, Rights::AddBill, parent))
        return {};
    TableObject* bills = dm->use(dm->tblT_Bill);
    TableObject* lines = dm->use(dm->tblT_BillDetail);
    // Reloading would drop unsaved changes, and the revision copies what is stored.
    if (bills->state() != DataState::Browse || lines->state() != DataState::Browse) {
        ShowInformation(parent, QStringLiteral("请先保存当前单据，再进行修订。"));
        return {};
    }
    const QString source = bills->isEmpty() ? QString() : bills->value(QStringLiteral("BillCode")).toString();
    if (source.isEmpty()) {
        ShowInformation(parent, QStringLiteral("没有可以修订的单据。"));
        return {};
    }
    if (bills->value(QStringLiteral("Estate")).toString() == kEstateRevised) {
        QString latest;
        RunGuarded(parent, [&] { latest = LatestRevision(*dm->conQ, source); });
        ShowInformation(
            parent, latest.isEmpty()
                        ? QStringLiteral("单据“%1”已被修订，请修订最新的版本。").arg(source)
                        : QStringLiteral("单据“%1”已被修订为“%2”，请修订最新的版本。").arg(source, latest));
        return {};
    }

    QString code;
    if (!RunGuarded(parent, [&] {
            code = ReviseBill(*dm->conQ, source, CurrentSession().businessDate.date(), appClock().now(),
                              CurrentSession().operatorName);
        }))
        return {};

    // The revision is stored; showing it can fail only in reading it back.
    const bool shown = RunGuarded(parent, [&] {
        bills->refresh();
        bills->locate({QStringLiteral("BillCode")}, {code});
        lines->refresh();
    });
    if (!shown || bills->isEmpty() || bills->value(QStringLiteral("BillCode")).toString() != code) {
        ShowInformation(parent, QStringLiteral("已修订为单据“%1”，但没能显示它，请刷新后再查看。").arg(code));
        return {};
    }
    return code;
}
