#pragma once

#include <QString>
#include <QVector>

class QWidget;

// The operator's permission string: seven groups of eight characters, flag (group, position) at
// character 8*(group-1)+position counting from 1; "1" grants, "0" refuses.
namespace Authority {

struct Flag {
    int group;
    int position;
    const char* caption; // the permission window's check box caption
};

// The 42 flags the permission window shows, in order 1.1 ... 7.3 (4.7 has no shown check box).
const QVector<Flag>& shownFlags();

// Whether the flag's character is "1" (a missing character is not).
bool readFlag(const QString& authority, int group, int position);
// The string with that one character set; other characters and the length stay. A string too short
// to hold the place is first filled up with "0" (those places belong to no check box or are written
// later in the window's ascending order).
QString writeFlag(const QString& authority, int group, int position, bool granted);

} // namespace Authority

// The one permission check: a "0" at the flag's place shows "您没有此权限，请与管理员系统！" and answers
// true (refused); anything else, a string too short included, answers false.
bool NoAuthority(const QString& authority, int group, int position, QWidget* parent = nullptr);
