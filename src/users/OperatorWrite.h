#pragma once

#include <QString>
#include <functional>

class QWidget;
struct ActingOperator;

// Every write of the operator and permission windows. The rights were checked at login, but another
// station may since have withdrawn them or deleted the operator: so the acting operator (the one
// logged in) must exist and hold the right to manage operators as stored now, and the write's own
// rule (a refusal text, empty to go on) must allow it. Checks and write are one unit of work; a
// refusal is shown only after it has ended, so that no box waits while the operator rows are locked.
// Answers whether the write was made; the write's own errors pass through (it is then undone).
bool WriteAsOperatorManager(QWidget* parent, const std::function<QString()>& rule,
                            const std::function<void(const ActingOperator&)>& write);
