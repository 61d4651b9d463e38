#pragma once

#include "core/Authority.h"

class QWidget;

// The one permission check of a guarded action: when the string refuses the right, shows
// "您没有此权限，请与管理员系统！" and answers true (refused); otherwise answers false and shows nothing.
bool NoAuthority(const QString& authority, Right right, QWidget* parent = nullptr);
