/*
 * Shows the standard refusal message whenever the permission string refuses the right.
 */
#include "AuthorityCheck.h"

#include "Seams.h"

bool NoAuthority(const QString& authority, Right right, QWidget* parent) {
    if (!Authority::refuses(authority, right))
        return false;
    ShowInformation(parent, QStringLiteral("您没有此权限，请与管理员系统！"));
    return true;
}
