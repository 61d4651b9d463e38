#pragma once

#include <QString>
#include <QVector>

// One right of the operator's permission string: flag (group, position).
struct Right {
    int group = 0;
    int position = 0;
    constexpr bool isNone() const { return group == 0; }
};

// Every right by name; the menus, the screens and the permission window use these and no loose
// numbers. None is for actions that need no permission.
namespace Rights {
inline constexpr Right None{};
// 1: system settings
inline constexpr Right ChangeOwnPassword{1, 1};
inline constexpr Right ManageOperators{1, 2};
inline constexpr Right ClearData{1, 3};
inline constexpr Right Configure{1, 4};
inline constexpr Right ManageReports{1, 5};
inline constexpr Right ImportData{1, 6};
inline constexpr Right BackupRestore{1, 7};
inline constexpr Right CompactDatabase{1, 8};
// 2: basic data
inline constexpr Right EditCategories{2, 1};
inline constexpr Right EditPostAreas{2, 2};
inline constexpr Right EditLookups{2, 3};
inline constexpr Right EditBusinessStates{2, 4};
inline constexpr Right EditStaff{2, 5};
inline constexpr Right EditCompany{2, 6};
// 3: inquiries and quotations
inline constexpr Right BrowseBills{3, 1};
inline constexpr Right AddBill{3, 2};
inline constexpr Right EditBill{3, 3};
inline constexpr Right DeleteBill{3, 4};
inline constexpr Right PrintBill{3, 5};
inline constexpr Right ExportBills{3, 6};
inline constexpr Right AuditBill{3, 7};
// 4: samples
inline constexpr Right BrowseSamples{4, 1};
inline constexpr Right AddSample{4, 2};
inline constexpr Right EditSample{4, 3};
inline constexpr Right DeleteSample{4, 4};
inline constexpr Right PrintSample{4, 5};
inline constexpr Right ExportSamples{4, 6};
inline constexpr Right AuditSample{4, 7}; // kept in the string, shown and checked nowhere
// 5: goods
inline constexpr Right BrowseGoods{5, 1};
inline constexpr Right AddGoods{5, 2};
inline constexpr Right EditGoods{5, 3};
inline constexpr Right DeleteGoods{5, 4};
inline constexpr Right PrintGoods{5, 5};
inline constexpr Right ExportGoods{5, 6};
// 6: contacts
inline constexpr Right BrowseContacts{6, 1};
inline constexpr Right AddContact{6, 2};
inline constexpr Right EditContact{6, 3};
inline constexpr Right DeleteContact{6, 4};
inline constexpr Right PrintContacts{6, 5};
inline constexpr Right ExportContacts{6, 6};
// 7: queries
inline constexpr Right ReportCenter{7, 1};
inline constexpr Right ValidityWarnings{7, 2};
inline constexpr Right BusinessQuery{7, 3}; // shown and stored; no action checks it
} // namespace Rights

// The operator's permission string: seven groups of eight characters, flag (group, position) at
// character 8*(group-1)+position counting from 1; "1" grants, "0" refuses.
namespace Authority {

struct Flag {
    int group;
    int position;
    const char* caption; // the permission window's check box caption
    constexpr Right right() const { return {group, position}; }
};

// The 42 flags the permission window shows, in order 1.1 ... 7.3 (4.7 has no shown check box).
const QVector<Flag>& shownFlags();

// Whether the flag's character is "1" (a missing character is not).
bool readFlag(const QString& authority, int group, int position);
// The string with that one character set; other characters and the length stay. A string too short
// to hold the place is first filled up with "0" (those places belong to no check box or are written
// later in the window's ascending order).
QString writeFlag(const QString& authority, int group, int position, bool granted);
// Whether the string refuses the right: a "0" at its place. An empty or short string refuses nothing.
bool refuses(const QString& authority, Right right);

} // namespace Authority
