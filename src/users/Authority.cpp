/*
 * Maps a permission flag (group, position) onto its character in the operator's permission string,
 * and reads, writes and checks that one character. place() gives the zero-based index,
 * shownFlags() lists what the permission window offers, and NoAuthority() is the check that also
 * tells the user.
 */
#include "Authority.h"

#include "shell/Seams.h"

namespace Authority {

namespace {

// The index is zero-based: flag 3.2 is at 8*2+2-1 = 17, the 18th character. A group or position
// below 1 can give a negative index, which readFlag and writeFlag turn away.
qsizetype place(int group, int position) {
    return 8 * (group - 1) + position - 1;
}

} // namespace

const QVector<Flag>& shownFlags() {
    static const QVector<Flag> flags = {
        {1, 1, "修改自身登录密码"}, {1, 2, "操作员管理"},       {1, 3, "数据初始化"},
        {1, 4, "应用配置"},         {1, 5, "打印管理"},         {1, 6, "导入数据"},
        {1, 7, "备份与恢复数据库"}, {1, 8, "压缩与修复数据库"}, {2, 1, "类别资料设置"},
        {2, 2, "邮政区域设置"},     {2, 3, "杂项资料设置"},     {2, 4, "业务状态管理"},
        {2, 5, "企业人员管理"},     {2, 6, "企业信息管理"},     {3, 1, "浏览单据"},
        {3, 2, "新增单据"},         {3, 3, "编辑单据"},         {3, 4, "删除单据"},
        {3, 5, "打印单据"},         {3, 6, "导出单据"},         {3, 7, "审核单据"},
        {4, 1, "浏览单据"},         {4, 2, "新增单据"},         {4, 3, "编辑单据"},
        {4, 4, "删除单据"},         {4, 5, "打印单据"},         {4, 6, "导出单据"},
        {5, 1, "浏览货物明细"},     {5, 2, "新增货物明细"},     {5, 3, "编辑货物明细"},
        {5, 4, "删除货物明细"},     {5, 5, "打印货物清单"},     {5, 6, "导出货物清单"},
        {6, 1, "浏览往来明细"},     {6, 2, "新增往来明细"},     {6, 3, "编辑往来明细"},
        {6, 4, "删除往来明细"},     {6, 5, "打印往来清单"},     {6, 6, "导出往来清单"},
        {7, 1, "报表中心"},         {7, 2, "时效预警"},         {7, 3, "业务查询"},
    };
    return flags;
}

bool readFlag(const QString& authority, int group, int position) {
    const qsizetype i = place(group, position);
    return i >= 0 && i < authority.size() && authority.at(i) == u'1';
}

QString writeFlag(const QString& authority, int group, int position, bool granted) {
    QString out = authority;
    const qsizetype i = place(group, position);
    if (i < 0)
        return out;
    // Padding with "0" keeps the added characters refused. For example, writing flag 7.3 into a
    // 20-character string first stretches it to 51 characters.
    if (out.size() <= i)
        out = out.leftJustified(i + 1, u'0');
    out[i] = granted ? u'1' : u'0';
    return out;
}

} // namespace Authority

bool NoAuthority(const QString& authority, int group, int position, QWidget* parent) {
    // The group's eight characters, then the position among them.
    const QString groupChars = authority.mid(8 * (group - 1), 8);
    // This reads within the group's eight-character slice, so a position above 8 never reaches the
    // next group. A missing character, or any character other than "0", is not a refusal.
    if (position < 1 || position > groupChars.size() || groupChars.at(position - 1) != u'0')
        return false;
    ShowInformation(parent, QStringLiteral("您没有此权限，请与管理员系统！"));
    return true;
}
