#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QPushButton;
class QTabWidget;

// "配置权限": ticks an operator's rights; "授权 (&O)" writes the string back into the operator
// window's current row.
class TfrmAuthority : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAuthority(QWidget* parent = nullptr);

    // The permission string being edited; set before each showing.
    QString objAuthority;

    bool readAuthority(int group, int position) const;
    // The string with the check box's flag (the digits of its name, chkGP) set by its tick.
    static QString writeAuthority(const QString& authority, const QCheckBox* check);
    void CreateAuthority();
    void btnOKClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QCheckBox* box(int group, int position) const;

    QTabWidget* pgcAuthority;
    QPushButton* btnOK;
    QPushButton* btnQuit;
};
