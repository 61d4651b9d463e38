#include "MailReport.h"

#include "MailChoiceFrm.h"
#include "ShowReport.h"
#include "core/MailCommand.h"
#include "core/MailOutbox.h"
#include "core/TableObject.h"
#include "widgets/AuthorityCheck.h"
#include "widgets/BackgroundTask.h"
#include "widgets/DMFrm.h"
#include "widgets/MainWindowBase.h"
#include "widgets/SaveTarget.h"
#include "widgets/Seams.h"
#include "widgets/SlotGuard.h"
#include "widgets/ToolActions.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPointer>
#include <QSaveFile>

namespace {

const QString kPdfFilter = QStringLiteral("PDF 文件 (*.pdf)");
constexpr qsizetype kShownOutput = 2000; // of the mail program's own words, in a box

struct MarkedEntry {
    QString caption;
    QString report;
};

QList<MarkedEntry> markedEntries(const QMenu* menu) {
    QList<MarkedEntry> entries;
    for (const QAction* a : menu->actions()) {
        const QString report = a->data().toString();
        if (a->isSeparator() || report.isEmpty())
            continue;
        QString caption = a->iconText(); // without the mnemonic's '&'
        // An entry whose caption was left empty still prints: it is named by its template.
        if (caption.trimmed().isEmpty())
            caption = QFileInfo(QString(report).replace(u'\\', u'/')).fileName();
        entries.push_back({caption, report});
    }
    return entries;
}

// The file the user names for a PDF offered as `name`; empty when none is.
QString askPdfTarget(QWidget* screen, const QString& name) {
    return SaveTargetWithExtension(screen,
                                   seams().saveFileName(screen, QStringLiteral("另存 PDF 文件"),
                                                        QDir::current().filePath(name), kPdfFilter, nullptr),
                                   QStringLiteral(".pdf"));
}

// Copies the attachment to a place the user names; the old file there stays whole until the copy is.
void savePdfElsewhere(QWidget* screen, const QString& pdf) {
    const QString target = askPdfTarget(screen, QFileInfo(pdf).fileName());
    if (target.isEmpty())
        return;
    QFile in(pdf);
    QSaveFile out(target);
    bool written = in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly);
    while (written && !in.atEnd()) {
        const QByteArray chunk = in.read(1 << 20);
        written = !chunk.isEmpty() && out.write(chunk) == chunk.size();
    }
    if (!written || !out.commit()) {
        out.cancelWriting();
        ShowError(screen,
                  QStringLiteral("无法保存文件 %1：%2")
                      .arg(QDir::toNativeSeparators(target),
                           out.error() != QFileDevice::NoError ? out.errorString() : in.errorString()));
    }
}

// Says why the mail program gave up, in its own words too, and offers the PDF to save instead.
void reportFailure(QWidget* parent, const MailRun& run, const QString& pdf) {
    QString why = run.result == MailRun::Result::NotStarted ? QStringLiteral("邮件程序 xdg-email 无法启动")
                  : run.exitCode < 0
                      ? QStringLiteral("邮件程序 xdg-email 异常终止")
                      : QStringLiteral("邮件程序 xdg-email 未能打开邮件（退出码 %1）").arg(run.exitCode);
    if (!run.output.isEmpty())
        why += QStringLiteral("：\n") + run.output.left(kShownOutput);
    if (seams().messageBox(parent, QStringLiteral("错误"),
                           why + QStringLiteral("\n\n是否将 PDF 文件另存到其他位置？"), Seams::Icon::Error,
                           QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) == QMessageBox::Yes)
        savePdfElsewhere(parent, pdf);
}

void sendFromMenu(QMenu* menu, QWidget* screen, const MailSource& source) {
    if (!source.right.isNone() && NoAuthority(frmDM()->UserAuthority, source.right, screen))
        return;
    TableObject* table = source.table;
    if (table->state() == DataState::Insert || table->state() == DataState::Edit) {
        ShowInformation(screen, QStringLiteral("当前记录尚未保存，请先保存后再发送邮件。"));
        return;
    }
    if (!table->isActive() || table->isEmpty()) {
        ShowInformation(screen, QStringLiteral("没有可以发送的记录。"));
        return;
    }
    const QList<MarkedEntry> entries = markedEntries(menu);
    if (entries.isEmpty())
        return;
    int chosen = 0;
    if (entries.size() > 1) {
        QStringList captions;
        for (const MarkedEntry& e : entries)
            captions << e.caption;
        TfrmMailChoice choice(captions, screen);
        if (seams().execModal(&choice) != QDialog::Accepted || choice.chosen() < 0)
            return;
        chosen = choice.chosen();
    }
    DbConnection& conn = *frmDM()->conQ;
    const MailDocument mail = source.describe(conn, *table);
    if (!MailRecordStored(conn, *table)) {
        ShowError(screen,
                  QStringLiteral("“%1”已不存在（可能已被其他工作站删除），没有发送邮件。").arg(mail.code));
        return;
    }
    // Another station may have revised it since the screen read it: the customer would get the old one.
    if (!mail.revisedBy.isEmpty() &&
        !AskQuestion(screen, QStringLiteral("“%1”已被修订，最新的修订是“%2”。是否仍要发送这份旧单据？")
                                 .arg(mail.code, mail.revisedBy)))
        return;
    SendReportByMail(screen, entries[chosen].report, mail);
}

} // namespace

void SetPrintTemplate(QAction* entry, const QString& relativePath) {
    entry->setData(relativePath);
}

QAction* AddPrintEntry(QMenu* menu, QWidget* screen, const QString& caption, const QString& objectName,
                       const QString& relativePath, const std::function<void(const QString&)>& print) {
    QAction* entry = AddCaptionedEntry(menu, caption);
    entry->setObjectName(objectName);
    SetPrintTemplate(entry, relativePath);
    QObject::connect(entry, &QAction::triggered, screen,
                     Guarded(screen, [print, relativePath] { print(relativePath); }));
    return entry;
}

QAction* AddMailEntry(QMenu* printMenu, QWidget* screen, const MailSource& source) {
    printMenu->addSeparator();
    QAction* mail = printMenu->addAction(QStringLiteral("发送邮件…"));
    mail->setObjectName(QStringLiteral("mniMail"));
    QObject::connect(mail, &QAction::triggered, screen, Guarded(screen, [printMenu, screen, source] {
                         sendFromMenu(printMenu, screen, source);
                     }));
    return mail;
}

void SendReportByMail(QWidget* screen, const QString& relativeTemplate, const MailDocument& mail) {
    // Printing shows an empty page for a missing template; a mail would carry it to the customer.
    const QString templateFile = ReportTemplateFile(relativeTemplate);
    if (!QFileInfo(templateFile).isFile()) {
        ShowError(
            screen,
            QStringLiteral("报表模板 %1 不存在，无法发送邮件。").arg(QDir::toNativeSeparators(templateFile)));
        return;
    }
    std::optional<PreparedReport> report = PrepareReportFile(relativeTemplate);
    if (!report)
        return;
    QString error;
    const QString folder = NewMailFolder(&error);
    const QString name = MailFileStem(mail.code) + QStringLiteral(".pdf");
    QString pdf;
    if (folder.isEmpty()) {
        // Nothing can be handed to the mail program; the document can still be kept.
        const QString why = QStringLiteral("无法建立存放邮件附件的临时文件夹：%1").arg(error);
        if (!AskQuestion(screen, why + QStringLiteral("\n\n是否将 PDF 文件另存到其他位置？")))
            return;
        pdf = askPdfTarget(screen, name);
    } else {
        pdf = QDir(folder).filePath(name);
    }
    if (pdf.isEmpty())
        return;
    bool written = false;
    if (!RunInBackground(screen, QStringLiteral("正在生成 PDF 文件……"), [&](TaskProgress& progress) {
            written = ExportReportPdf(*report, pdf, &error, &progress);
        }))
        return; // cancelled
    if (!written) {
        ShowError(screen, error);
        return;
    }
    if (folder.isEmpty())
        return; // saved where the user named it

    const QString program = FindMailProgram();
    if (program.isEmpty()) {
        if (AskQuestion(screen,
                        QStringLiteral("没有找到邮件程序 xdg-email。是否将 PDF 文件另存到其他位置？")))
            savePdfElsewhere(screen, pdf);
        return;
    }
    // The box about a failure comes when the mail program has ended; the screen may have gone by then.
    QPointer<QWidget> owner = screen;
    StartMailProgram(program, MailCommandArguments(mail.subject, pdf, mail.addresses),
                     [owner, pdf](const MailRun& run) {
                         if (run.result == MailRun::Result::Done)
                             return;
                         QWidget* parent = owner && owner->isVisible() ? owner.data() : mainWindow();
                         RunGuarded(parent, [&] { reportFailure(parent, run, pdf); });
                     });
}
