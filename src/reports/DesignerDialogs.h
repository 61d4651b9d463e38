#pragma once

#include "reportcore/ReportTemplate.h"

#include <QDialog>

class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;

// "表达式编辑器": a text with [expressions], the data sources' fields and the registered functions to
// insert, and a check with the report engine's parser. OK refuses a broken expression, naming its
// position, and puts the cursor there.
class TdlgExpression : public QDialog {
    Q_OBJECT
public:
    explicit TdlgExpression(const QString& text, QWidget* parent = nullptr);
    QString text() const;
    // Checks the text; shows the verdict below it and returns whether it may be kept.
    bool check();
    void accept() override;

private:
    void insert(const QString& text);
    QPlainTextEdit* edtExpression;
    QListWidget* lstFields;
    QListWidget* lstFunctions;
    QLabel* lblCheck;
};

// "查找替换": a text to find in the items' texts and what to put in its place.
class TdlgReplace : public QDialog {
    Q_OBJECT
public:
    explicit TdlgReplace(QWidget* parent = nullptr);
    QString findText() const;
    QString replaceText() const;

private:
    QLineEdit* edtFind;
    QLineEdit* edtReplace;
};

// "页面设置": paper, orientation, margins and the default font.
class TdlgPageSetup : public QDialog {
    Q_OBJECT
public:
    explicit TdlgPageSetup(const ReportTemplate& layout, QWidget* parent = nullptr);
    QSizeF pageMm() const;
    QMarginsF marginsMm() const;
    QFont font() const;

private:
    void onPaper();
    QComboBox* cbxPaper;
    QComboBox* cbxOrientation;
    QDoubleSpinBox* edtWidth;
    QDoubleSpinBox* edtHeight;
    QDoubleSpinBox* edtLeft;
    QDoubleSpinBox* edtTop;
    QDoubleSpinBox* edtRight;
    QDoubleSpinBox* edtBottom;
    QFontComboBox* cbxFont;
    QDoubleSpinBox* edtFontSize;
};
