/*
 * Holds the one Seams object through which every message box, file and colour dialog, launch,
 * document opening, clock read and program exit goes. seams() creates a DesktopSeams on first use,
 * backed by Qt's dialogs, QProcess and QDesktopServices. setSeams swaps in another implementation
 * and owns it from then on. The message helpers below build their boxes through whichever Seams is
 * current at the time of the call.
 */
#include "Seams.h"

#include <QApplication>
#include <QColorDialog>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QProcess>
#include <QUrl>
#include <memory>

namespace {

class DesktopSeams final : public Seams {
public:
    QMessageBox::StandardButton messageBox(QWidget* parent, const QString& caption, const QString& text,
                                           Icon icon, QMessageBox::StandardButtons buttons,
                                           QMessageBox::StandardButton defaultButton) override {
        // int(icon) indexes this array directly, so its order must match the values of
        // Seams::Icon's enumerators.
        static const QMessageBox::Icon icons[] = {QMessageBox::Information, QMessageBox::Warning,
                                                  QMessageBox::Critical, QMessageBox::Question};
        QMessageBox box(icons[int(icon)], caption, text, buttons, parent);
        box.setDefaultButton(defaultButton);
        // exec returns the standard button that was clicked, which is cast back to its enum.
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
    int execModal(QDialog* dialog) override { return dialog->exec(); }
    void launchProgram(const QString& path) override { QProcess::startDetached(path, {}); }
    void openDocument(const QString& target) override {
        // A target with :// or a mailto: prefix is treated as a URL. Anything else is a path
        // resolved against the current directory: Help/index.html becomes a file URL for
        // <cwd>/Help/index.html, and an absolute path is kept as it is.
        const QUrl url =
            target.contains(QStringLiteral("://")) || target.startsWith(QStringLiteral("mailto:"))
                ? QUrl(target)
                : QUrl::fromLocalFile(QDir::current().absoluteFilePath(target));
        QDesktopServices::openUrl(url);
    }
    void endProgram(int code) override { QCoreApplication::exit(code); }
    QDateTime now() override { return QDateTime::currentDateTime(); }
};

// A function-local static, made on first call and destroyed when the program exits, which deletes
// the Seams it holds.
std::unique_ptr<Seams>& current() {
    static std::unique_ptr<Seams> s;
    return s;
}

// The caption literals are decoded as UTF-8. Buttons default to OK alone, with OK as the default
// button.
QMessageBox::StandardButton box(QWidget* parent, const char* caption, const QString& text, Seams::Icon icon,
                                QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                QMessageBox::StandardButton def = QMessageBox::Ok) {
    return seams().messageBox(parent, QString::fromUtf8(caption), text, icon, buttons, def);
}

} // namespace

Seams& seams() {
    // Created lazily, so a replacement installed by setSeams before the first call means no
    // DesktopSeams is ever made.
    if (!current())
        current() = std::make_unique<DesktopSeams>();
    return *current();
}

void setSeams(Seams* replacement) {
    // reset deletes the previous implementation and takes ownership of the new one. Passing null
    // makes the next seams() call create a fresh DesktopSeams.
    current().reset(replacement);
}

void ShowInformation(QWidget* parent, const QString& text) {
    box(parent, "提示", text, Seams::Icon::Information);
}

void ShowWarning(QWidget* parent, const QString& text) {
    box(parent, "警告", text, Seams::Icon::Warning);
}

void ShowError(QWidget* parent, const QString& text) {
    box(parent, "错误", text, Seams::Icon::Error);
}

void ShowInformation(QWidget* parent, const QString& caption, const QString& text) {
    seams().messageBox(parent, caption, text, Seams::Icon::Information, QMessageBox::Ok, QMessageBox::Ok);
}

void ShowError(QWidget* parent, const QString& caption, const QString& text) {
    seams().messageBox(parent, caption, text, Seams::Icon::Error, QMessageBox::Ok, QMessageBox::Ok);
}

bool AskQuestion(QWidget* parent, const QString& text) {
    // No is the default button, so pressing Enter answers no. Only an explicit Yes returns true.
    return box(parent, "询问", text, Seams::Icon::Question, QMessageBox::Yes | QMessageBox::No,
               QMessageBox::No) == QMessageBox::Yes;
}

void RestartProgram() {
    // Starts the program file named quotation in the current directory, then ends this run with
    // code 0. The new process is started before this one is asked to exit.
    seams().launchProgram(QDir::current().absoluteFilePath(QStringLiteral("quotation")));
    seams().endProgram(0);
}
