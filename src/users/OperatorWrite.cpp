/*
 * Runs an operator write in one transaction after rechecking the logged-in operator's row and
 * right in that same transaction, and shows any refusal only afterwards.
 */
#include "OperatorWrite.h"

#include "core/Session.h"
#include "core/TransactionGuard.h"
#include "domain/users/OperatorRules.h"
#include "widgets/AuthorityCheck.h"
#include "widgets/DMFrm.h"
#include "widgets/Seams.h"

namespace {

QString actingOperatorGoneText() {
    return QStringLiteral("当前登录的操作员已被删除，不能再修改操作员资料，请重新登录。");
}

} // namespace

bool WriteAsOperatorManager(QWidget* parent, const std::function<QString()>& rule,
                            const std::function<void(const ActingOperator&)>& write) {
    DbConnection& conn = *frmDM()->conQ;
    ActingOperator acting;
    bool withdrawn = false;
    QString refusal;
    {
        TransactionGuard work(conn);
        acting = ReadActingOperator(conn, CurrentSession().operatorName);
        if (!acting.exists)
            refusal = actingOperatorGoneText();
        else if (Authority::refuses(acting.authority, Rights::ManageOperators))
            withdrawn = true;
        else if (rule)
            refusal = rule();
        if (!withdrawn && refusal.isEmpty()) {
            write(acting);
            work.commit();
            return true;
        }
    }
    // A missing right is reported through NoAuthority's message; any other refusal shows its own
    // text.
    if (withdrawn)
        NoAuthority(acting.authority, Rights::ManageOperators, parent);
    else
        ShowInformation(parent, refusal);
    return false;
}
