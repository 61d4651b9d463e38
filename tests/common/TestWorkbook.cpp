#include "TestWorkbook.h"

#include <QDate>
#include <QFile>
#include <QTest>
#include <xlsxwriter.h>

void WriteTestXlsx(const QString& path, const QList<TestSheet>& sheets, int active) {
    QFile::remove(path);
    lxw_workbook* book = workbook_new(QFile::encodeName(path).constData());
    QVERIFY(book);
    lxw_format* date = workbook_add_format(book);
    format_set_num_format(date, "yyyy-mm-dd");
    int index = 0;
    for (const TestSheet& sheet : sheets) {
        lxw_worksheet* ws = workbook_add_worksheet(book, sheet.first.toUtf8().constData());
        for (int r = 0; r < sheet.second.size(); ++r) {
            const QVariantList& row = sheet.second[r];
            for (int c = 0; c < row.size(); ++c) {
                const QVariant& v = row[c];
                if (v.typeId() == QMetaType::QString) {
                    worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), v.toString().toUtf8().constData(),
                                           nullptr);
                } else if (v.typeId() == QMetaType::QDate) {
                    const QDate d = v.toDate();
                    lxw_datetime when{d.year(), d.month(), d.day(), 0, 0, 0};
                    worksheet_write_datetime(ws, lxw_row_t(r), lxw_col_t(c), &when, date);
                } else if (v.isValid()) {
                    worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), v.toDouble(), nullptr);
                }
            }
        }
        if (index++ == active)
            worksheet_activate(ws);
    }
    QCOMPARE(workbook_close(book), LXW_NO_ERROR);
}
