#pragma once

#include "core/Workbook.h"
#include "domain/maintenance/ImportRules.h"

#include <QDialog>
#include <functional>

class DbConnection;
class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;

// "设置字段映射": maps the program fields of goods or contacts to the headings of a workbook's sheet
// and imports its rows, all or nothing, behind a progress box that can cancel.
class TfrmImport : public QDialog {
    Q_OBJECT
public:
    explicit TfrmImport(QWidget* parent = nullptr);

    QString ImportType; // the target table: T_Goods or T_Cout
    // Opens the program's help; set by the opener.
    std::function<void()> openHelp;

    // The menu entry: asks for a workbook, reads it and shows the window modally; nothing happens
    // when the dialog is cancelled or the workbook cannot be read (the user is told).
    void OpenFor(const QString& table);
    // Reads the workbook's sheets and shows "Sheet1" (or, without one, the sheet that was active);
    // false, after telling the user, when it cannot be read.
    bool LoadWorkbook(const QString& file, const QString& table);
    void btnImportClick();

    const SheetData& sheet() const { return m_sheet; }

private:
    DbConnection& conn() const;
    // Reads the sheet and shows it; false when the user cancelled the reading.
    bool showSheet(const QString& name);
    void showSheetData(SheetData sheet);
    void fillMapping();
    void headingChosen(int row, const QString& heading);
    void showFailures(const QList<RowFailure>& failures);
    void showProgress(int read, int stored);
    void refreshSharedTable();

    QString m_file;
    SheetData m_sheet;
    QList<MappingRow> m_rows;
    bool m_imported = false; // the sheet shown has been imported

    QLabel* lblCount;
    QComboBox* cbbSheet;
    QTableWidget* grdMapping;
    QCheckBox* chkMakeCode;
    QPushButton* btnHelp;
    QPushButton* btnImport;
    QPushButton* btnExit;
    QProgressBar* pbImport;
    QLabel* lblFailures;
    QTableWidget* grdFailures;
};
