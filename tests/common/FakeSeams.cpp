#include "FakeSeams.h"

#include <QDialog>
#include <QPixmap>

FakeSeams* FakeSeams::install() {
    auto* s = new FakeSeams;
    setSeams(s);
    return s;
}

QMessageBox::StandardButton FakeSeams::messageBox(QWidget*, const QString& caption, const QString& text,
                                                  Icon icon, QMessageBox::StandardButtons,
                                                  QMessageBox::StandardButton def) {
    messages.push_back({caption, text, icon});
    if (onMessage)
        onMessage(messages.last());
    return answers.isEmpty() ? def : answers.takeFirst();
}

int FakeSeams::execModal(QDialog* dialog) {
    modalShown << dialog->objectName();
    if (!onModal)
        return QDialog::Rejected;
    // Shown for real (not modal) so that show handlers run and widgets can be driven.
    dialog->show();
    const int result = onModal(dialog);
    // QUOTATION_SCREEN_PNG names a folder: each dialog is saved there as the test left it, for a look.
    const QString shots = qEnvironmentVariable("QUOTATION_SCREEN_PNG");
    if (!shots.isEmpty() && dialog->isVisible())
        dialog->grab().save(shots + u'/' + dialog->objectName() + u'-' + QString::number(modalShown.size()) +
                            QStringLiteral(".png"));
    dialog->hide();
    return result;
}

QStringList FakeSeams::messageTexts() const {
    QStringList out;
    for (const Message& m : messages)
        out << m.text;
    return out;
}

QStringList FakeSeams::captionedMessages() const {
    QStringList out;
    for (const Message& m : messages)
        out << m.caption + u':' + m.text;
    return out;
}
