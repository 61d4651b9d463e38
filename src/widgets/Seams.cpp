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
        static const QMessageBox::Icon icons[] = {QMessageBox::Information, QMessageBox::Warning,
                                                  QMessageBox::Critical, QMessageBox::Question};
        QMessageBox box(icons[int(icon)], caption, text, buttons, parent);
        box.setDefaultButton(defaultButton);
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
        const QUrl url =
            target.contains(QStringLiteral("://")) || target.startsWith(QStringLiteral("mailto:"))
                ? QUrl(target)
                : QUrl::fromLocalFile(QDir::current().absoluteFilePath(target));
        QDesktopServices::openUrl(url);
    }
    void endProgram(int code) override { QCoreApplication::exit(code); }
    QDateTime now() override { return QDateTime::currentDateTime(); }
};

std::unique_ptr<Seams>& current() {
    static std::unique_ptr<Seams> s;
    return s;
}

QMessageBox::StandardButton box(QWidget* parent, const QString& caption, const QString& text,
                                Seams::Icon icon, QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                QMessageBox::StandardButton def = QMessageBox::Ok) {
    return seams().messageBox(parent, caption, text, icon, buttons, def);
}

} // namespace

Seams& seams() {
    if (!current())
        current() = std::make_unique<DesktopSeams>();
    return *current();
}

void setSeams(Seams* replacement) {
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
    return box(parent, QStringLiteral("询问"), text, Seams::Icon::Question,
               QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

void RestartProgram() {
    seams().launchProgram(QDir::current().absoluteFilePath(QStringLiteral("quotation")));
    seams().endProgram(0);
}
