#pragma once

#include <QDialog>

class QListWidget;
class QPushButton;

// "初始化数据": runs the clearing actions of the ClearData table that the user ticks.
class TfrmClearData : public QDialog {
    Q_OBJECT
public:
    explicit TfrmClearData(QWidget* parent = nullptr);

    void btnClearClick();

private:
    // Lists the actions; a line keeps its tick when an action of that caption was listed before.
    void loadActions();

    QListWidget* lstClearData;
    QPushButton* btnClear;
    QPushButton* btnQuit;
};
