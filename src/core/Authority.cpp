/*
 * Maps each right to one character of the permission string. place turns (group, position) into a
 * zero-based index used by readFlag and writeFlag. refuses reads the same character but treats a
 * missing one as no refusal. shownFlags is the fixed list behind the permission window.
 */
#include "Authority.h"

namespace Authority {

namespace {

// Zero-based index. Example: (3, 5) gives 8×2 + 4 = 20, the 21st character. A group or position of
// 0 gives a negative index, which readFlag reads as false and writeFlag leaves unchanged.
qsizetype place(int group, int position) {
    return 8 * (group - 1) + position - 1;
}

constexpr Flag flag(Right r, const char* caption) {
    return {r.group, r.position, caption};
}

} // namespace

// Built on the first call; every later call returns the same vector.
const QVector<Flag>& shownFlags() {
    static const QVector<Flag> flags = {
        flag(Rights::ChangeOwnPassword, "修改自身登录密码"),
        flag(Rights::ManageOperators, "操作员管理"),
        flag(Rights::ClearData, "数据初始化"),
        flag(Rights::Configure, "应用配置"),
        flag(Rights::ManageReports, "打印管理"),
        flag(Rights::ImportData, "导入数据"),
        flag(Rights::BackupRestore, "备份与恢复数据库"),
        flag(Rights::CompactDatabase, "压缩与修复数据库"),
        flag(Rights::EditCategories, "类别资料设置"),
        flag(Rights::EditPostAreas, "邮政区域设置"),
        flag(Rights::EditLookups, "杂项资料设置"),
        flag(Rights::EditBusinessStates, "业务状态管理"),
        flag(Rights::EditStaff, "企业人员管理"),
        flag(Rights::EditCompany, "企业信息管理"),
        flag(Rights::BrowseBills, "浏览单据"),
        flag(Rights::AddBill, "新增单据"),
        flag(Rights::EditBill, "编辑单据"),
        flag(Rights::DeleteBill, "删除单据"),
        flag(Rights::PrintBill, "打印单据"),
        flag(Rights::ExportBills, "导出单据"),
        flag(Rights::AuditBill, "审核单据"),
        flag(Rights::BrowseSamples, "浏览单据"),
        flag(Rights::AddSample, "新增单据"),
        flag(Rights::EditSample, "编辑单据"),
        flag(Rights::DeleteSample, "删除单据"),
        flag(Rights::PrintSample, "打印单据"),
        flag(Rights::ExportSamples, "导出单据"),
        flag(Rights::BrowseGoods, "浏览货物明细"),
        flag(Rights::AddGoods, "新增货物明细"),
        flag(Rights::EditGoods, "编辑货物明细"),
        flag(Rights::DeleteGoods, "删除货物明细"),
        flag(Rights::PrintGoods, "打印货物清单"),
        flag(Rights::ExportGoods, "导出货物清单"),
        flag(Rights::BrowseContacts, "浏览往来明细"),
        flag(Rights::AddContact, "新增往来明细"),
        flag(Rights::EditContact, "编辑往来明细"),
        flag(Rights::DeleteContact, "删除往来明细"),
        flag(Rights::PrintContacts, "打印往来清单"),
        flag(Rights::ExportContacts, "导出往来清单"),
        flag(Rights::ReportCenter, "报表中心"),
        flag(Rights::ValidityWarnings, "时效预警"),
        flag(Rights::BusinessQuery, "业务查询"),
    };
    return flags;
}

bool readFlag(const QString& authority, int group, int position) {
    const qsizetype i = place(group, position);
    // Any index outside the string reads as not granted.
    return i >= 0 && i < authority.size() && authority.at(i) == u'1';
}

QString writeFlag(const QString& authority, int group, int position, bool granted) {
    QString out = authority;
    const qsizetype i = place(group, position);
    if (i < 0)
        return out;
    // Example: "1" written at (2, 1) has i = 8. It is padded to "100000000" and then character 8
    // is set.
    if (out.size() <= i)
        out = out.leftJustified(i + 1, u'0');
    out[i] = granted ? u'1' : u'0';
    return out;
}

// A missing character is not granted by readFlag, yet is not refused here. With authority "11" and
// right (1, 5), groupChars is "11" and position 5 exceeds its size, so the result is false. A
// group past the string's end gives an empty groupChars and also false.
bool refuses(const QString& authority, Right right) {
    // The group's eight characters, then the position among them.
    const QString groupChars = authority.mid(8 * (right.group - 1), 8);
    return right.position >= 1 && right.position <= groupChars.size() &&
           groupChars.at(right.position - 1) == u'0';
}

} // namespace Authority
