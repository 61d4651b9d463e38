/*
 * Holds the one process-wide Seams object, plus the desktop implementation used when no other was
 * installed, and builds the program's standard boxes and restart step on top of it. seams()
 * creates DesktopSeams on first use, and setSeams swaps it and hands the same pointer to the
 * application clock, so the two always change together. Each box helper goes through
 * seams().messageBox, so a test that installs its own seams answers every one of them.
 */
#include "Seams.h"

#include "ScreenFit.h"

#include <QApplication>
#include <QColorDialog>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>
#include <memory>

namespace {

class DesktopSeams final : public Seams {
public:
    QMessageBox::StandardButton messageBox(QWidget* parent, const QString& caption, const QString& text,
                                           Icon icon, QMessageBox::StandardButtons buttons,
                                           QMessageBox::StandardButton defaultButton) override {
        // Indexed by the Seams::Icon value, so this order must match the enum: Information,
        // Warning, Error, Question.
        static const QMessageBox::Icon icons[] = {QMessageBox::Information, QMessageBox::Warning,
                                                  QMessageBox::Critical, QMessageBox::Question};
        QMessageBox box(icons[int(icon)], caption, text, buttons, parent);
        box.setDefaultButton(defaultButton);
        // For a box built with standard buttons, exec returns the standard button that was
        // clicked.
        return static_cast<QMessageBox::StandardButton>(box.exec());
    }
    QString openFileName(QWidget* parent, const QString& caption, const QString& dir,
                         const QString& filter) override {
        return QFileDialog::getOpenFileName(parent, caption, dir, filter);
    }
    QString saveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter,
                         QString* selectedFilter) override {
        return QFileDialog::getSaveFileName(parent, caption, dir, filter, selectedFilter);
    }
    QString existingDirectory(QWidget* parent, const QString& caption, const QString& dir) override {
        return QFileDialog::getExistingDirectory(parent, caption, dir);
    }
    QColor color(QWidget* parent, const QColor& initial, const QString& caption) override {
        return QColorDialog::getColor(initial, parent, caption);
    }
    int execModal(QDialog* dialog) override {
        // Shrunk to fit the screen before exec shows it.
        FitToScreen(dialog);
        return dialog->exec();
    }
    bool launchProgram(const QString& path) override {
        // Watched for a moment: the Tools launchers end at once with a failure when they find
        // nothing to start, and otherwise become the program they start.
        auto* process = new QProcess;
        process->setProgram(path);
        // Stdin comes from the null device so the child never waits on this program's input; its
        // output goes to this program's own channels.
        process->setStandardInputFile(QProcess::nullDevice());
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        process->start();
        // Three seconds to start; a program that never starts is deleted and reported as not
        // launched.
        if (!process->waitForStarted(3000)) {
            delete process;
            return false;
        }
        // Half a second: a launcher that exits within it is judged by its exit, and only a normal
        // exit with code 0 counts as started.
        if (process->waitForFinished(500)) {
            const bool ok = process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
            delete process;
            return ok;
        }
        // Still running: the program was started. The process object is released when it ends,
        // and never deleted before (that would end the program with this one).
        QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
        return true;
    }
    bool openDocument(const QString& target) override {
        // Anything containing a scheme separator or starting with mailto: goes to the handler as
        // an address; anything else is a path resolved against the current directory, so
        // "docs/a.pdf" becomes <current dir>/docs/a.pdf.
        const bool address =
            target.contains(QStringLiteral("://")) || target.startsWith(QStringLiteral("mailto:"));
        const QString local = address ? QString() : QDir::current().absoluteFilePath(target);
        // A local file that does not exist returns false without asking the desktop.
        if (!address && !QFileInfo::exists(local))
            return false;
        return QDesktopServices::openUrl(address ? QUrl(target) : QUrl::fromLocalFile(local));
    }
    void endProgram(int code) override { QCoreApplication::exit(code); }
    QDateTime now() override { return QDateTime::currentDateTime(); }
};

// A function-local static, so the slot exists on first call whatever the order of static
// initialisation; it owns the seams in force.
std::unique_ptr<Seams>& current() {
    static std::unique_ptr<Seams> s;
    return s;
}

// The defaults give a single OK button that is also the default one.
QMessageBox::StandardButton box(QWidget* parent, const QString& caption, const QString& text,
                                Seams::Icon icon, QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                QMessageBox::StandardButton def = QMessageBox::Ok) {
    return seams().messageBox(parent, caption, text, icon, buttons, def);
}

} // namespace

Seams& seams() {
    // Created on first use, and again after setSeams(nullptr) has emptied the slot.
    if (!current())
        current() = std::make_unique<DesktopSeams>();
    return *current();
}

void setSeams(Seams* replacement) {
    // The clock gets the new pointer first; reset then destroys the previous seams and takes
    // ownership of the replacement.
    setAppClock(replacement);
    current().reset(replacement);
}

void ShowInformation(QWidget* parent, const QString& text) {
    ShowInformation(parent, QStringLiteral("提示"), text);
}

void ShowWarning(QWidget* parent, const QString& text) {
    box(parent, QStringLiteral("警告"), text, Seams::Icon::Warning);
}

void ShowError(QWidget* parent, const QString& text) {
    ShowError(parent, QStringLiteral("错误"), text);
}

void ShowInformation(QWidget* parent, const QString& caption, const QString& text) {
    box(parent, caption, text, Seams::Icon::Information);
}

void ShowError(QWidget* parent, const QString& caption, const QString& text) {
    box(parent, caption, text, Seams::Icon::Error);
}

bool AskQuestion(QWidget* parent, const QString& text) {
    // No is the default button, so pressing Enter answers No; only Yes returns true.
    return box(parent, QStringLiteral("询问"), text, Seams::Icon::Question,
               QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

void RestartProgram() {
    // Resolved against the current directory, not the directory of the running executable.
    const QString target = QDir::current().absoluteFilePath(QStringLiteral("quotation"));
    // When the launch fails, the user is told to start the program by hand; this program ends with
    // code 0 either way.
    if (!seams().launchProgram(target))
        ShowWarning(nullptr, QStringLiteral("程序无法自动重新启动（没有找到或无法运行 %1），"
                                            "请在本程序结束后手动启动它。")
                                 .arg(QDir::toNativeSeparators(target)));
    seams().endProgram(0);
}
