/*
 * Compacts the embedded database after a confirmation. It refuses with the reason when
 * DatabaseFiles::serverRefusal gives one, reports a DatabaseError and returns, or restarts the
 * program on success.
 */
#include "CompactDataBase.h"

#include "core/DatabaseError.h"
#include "core/DatabaseFiles.h"
#include "core/DbConnection.h"
#include "widgets/DMFrm.h"
#include "widgets/Seams.h"

void CompactDataBase(QWidget* parent) {
    DbConnection& conn = *frmDM()->conQ;
    const QString refusal = DatabaseFiles::serverRefusal(conn);
    // A non-empty reason means compacting is not done on this connection; the user sees the reason
    // and nothing else happens.
    if (!refusal.isEmpty()) {
        ShowInformation(parent, refusal);
        return;
    }
    const QString question =
        QStringLiteral("注意：\r\n1、本功能只对本地数据库有效；\r\n2、压缩数据库可以节省硬盘空间；\r\n"
                       "3、没有提示前，请耐心等待完成。\r\n\r\n  确实要压缩数据库吗？");
    if (seams().messageBox(parent, QStringLiteral("提示"), question, Seams::Icon::Question,
                           QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    try {
        DatabaseFiles::compact(conn);
    } catch (const DatabaseError& e) {
        ShowError(parent, QStringLiteral("压缩数据库出错！\n\n%1").arg(e.message()));
        return;
    }
    ShowInformation(parent, QStringLiteral("数据库压缩成功！系统即将关闭并重启。"));
    RestartProgram();
}
