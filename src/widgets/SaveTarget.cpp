/*
 * Decides which file a save writes, asking before replacing an existing file whose name the dialog
 * never confirmed; SaveTargetWithExtension builds that name and passes it to ConfirmSaveTarget.
 */
#include "SaveTarget.h"

#include "Seams.h"

#include <QDir>
#include <QFileInfo>

QString ConfirmSaveTarget(QWidget* parent, const QString& chosen, const QString& target) {
    // There is no question when the dialog was cancelled (empty result), when target equals chosen
    // (the dialog already confirmed it), or when target does not exist yet.
    if (chosen.isEmpty() || target == chosen || !QFileInfo::exists(target))
        return chosen.isEmpty() ? QString() : target;
    if (!AskQuestion(parent,
                     QStringLiteral("文件 %1 已存在，是否替换？").arg(QDir::toNativeSeparators(target))))
        return {};
    return target;
}

QString SaveTargetWithExtension(QWidget* parent, const QString& chosen, const QString& extension) {
    return ConfirmSaveTarget(parent, chosen,
                             chosen.endsWith(extension, Qt::CaseInsensitive) ? chosen : chosen + extension);
}
