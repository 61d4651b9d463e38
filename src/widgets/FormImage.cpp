/*
 * Loads a picture file into an image label; when it cannot be loaded the label is cleared, the
 * user is shown an information box, and the answer is false.
 */
#include "FormImage.h"

#include "Seams.h"

#include <QLabel>
#include <QPixmap>

bool LoadFormImage(QLabel* image, const QString& fileName) {
    QPixmap pixmap;
    // QPixmap::load fails on a missing or unreadable file; clearing the label then keeps no
    // earlier picture showing.
    if (!pixmap.load(fileName)) {
        image->clear();
        // The message box is placed over the label's window and tells the user the program still
        // runs normally.
        ShowInformation(image->window(), QStringLiteral("装载程序图片时出错，但不影响系统的正常运行。\r\n\r\n"
                                                        "您可以依循一下途径解决问题：\r\n"
                                                        "1、检查程序Images目录下的BMP文件的完整性；\r\n"
                                                        "2、与我们联系，获得程序的完整或升级版本；\r\n"
                                                        "3、重装程序到其他目录后，恢复Images的内容；\r\n"
                                                        "4、直接忽略此提示信息，系统依然能正常运作；"));
        return false;
    }
    image->setPixmap(pixmap);
    return true;
}
