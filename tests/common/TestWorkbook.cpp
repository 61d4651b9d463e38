/*
 * Writes workbook and zip files for tests: real .xlsx files through libxlsxwriter, and hand-built
 * archives through minizip for content that library does not produce. Failures are reported with
 * QVERIFY and QCOMPARE, which return only from the helper that failed. Every zip entry is streamed
 * through addEntry. WriteTestXlsxXml assembles a one-sheet package from XML fragments and writes
 * the sheet last, so its body can be repeated without being held in memory.
 */
#include "TestWorkbook.h"

#include <QDate>
#include <QFile>
#include <QTest>
#include <functional>
#include <xlsxwriter.h>
#include <zip.h>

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
                    // Only the date part is kept; the time is set to midnight.
                    lxw_datetime when{d.year(), d.month(), d.day(), 0, 0, 0};
                    worksheet_write_datetime(ws, lxw_row_t(r), lxw_col_t(c), &when, date);
                } else if (v.isValid()) {
                    worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), v.toDouble(), nullptr);
                }
            }
        }
        // Only the sheet whose position equals active is activated here; an active outside the
        // range activates none of them.
        if (index++ == active)
            worksheet_activate(ws);
    }
    QCOMPARE(workbook_close(book), LXW_NO_ERROR);
}

namespace {

// Adds one entry: head, then body `times` times over, then tail.
void addEntry(zipFile zip, const QString& name, const QByteArray& head, const QByteArray& body, qint64 times,
              const QByteArray& tail) {
    zip_fileinfo info{};
    // Entries use deflate at the fastest level with the zip64 flag set, so a body repeated many
    // times can pass the 32-bit sizes.
    QCOMPARE(zipOpenNewFileInZip64(zip, name.toUtf8().constData(), &info, nullptr, 0, nullptr, 0, nullptr,
                                   Z_DEFLATED, Z_BEST_SPEED, 1),
             ZIP_OK);
    QCOMPARE(zipWriteInFileInZip(zip, head.constData(), unsigned(head.size())), ZIP_OK);
    // The body is written one copy at a time, so body.size() times `times` bytes never sit in
    // memory at once; times 0 writes the head and tail only.
    for (qint64 i = 0; i < times; ++i)
        QCOMPARE(zipWriteInFileInZip(zip, body.constData(), unsigned(body.size())), ZIP_OK);
    QCOMPARE(zipWriteInFileInZip(zip, tail.constData(), unsigned(tail.size())), ZIP_OK);
    QCOMPARE(zipCloseFileInZip(zip), ZIP_OK);
}

void writeZip(const QString& path, const QList<std::pair<QString, QByteArray>>& entries,
              const std::function<void(zipFile)>& more = {}) {
    QFile::remove(path);
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    QVERIFY(zip);
    for (const auto& [name, bytes] : entries)
        addEntry(zip, name, bytes, {}, 0, {});
    if (more)
        more(zip);
    QCOMPARE(zipClose(zip, nullptr), ZIP_OK);
}

} // namespace

void WriteTestZip(const QString& path, const QList<std::pair<QString, QByteArray>>& entries) {
    writeZip(path, entries);
}

void WriteTestXlsxXml(const QString& path, const QByteArray& sheetData,
                      const QList<std::pair<QString, QByteArray>>& extra, const QByteArray& workbookPr,
                      const QByteArray& sheetTarget, qint64 sheetRepeat) {
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    QList<std::pair<QString, QByteArray>> entries{
        {"_rels/.rels",
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"" +
             rel + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml",
         "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
         "xmlns:r=\"" +
             rel + "\">" + workbookPr +
             "<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"}};
    QByteArray rels = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                      "<Relationship Id=\"rId1\" Type=\"" +
                      rel + "/worksheet\" Target=\"" + sheetTarget + "\"/>";
    int id = 1;
    for (const auto& [name, bytes] : extra) {
        entries << std::pair{name, bytes};
        // The worksheet is always rId1. Only a shared-strings or styles part gets a relation,
        // numbered in the order it appears, so both given become rId2 and rId3; any other extra
        // entry is stored with no relation.
        if (name == "xl/sharedStrings.xml")
            rels += "<Relationship Id=\"rId" + QByteArray::number(++id) + "\" Type=\"" + rel +
                    "/sharedStrings\" Target=\"sharedStrings.xml\"/>";
        else if (name == "xl/styles.xml")
            rels += "<Relationship Id=\"rId" + QByteArray::number(++id) + "\" Type=\"" + rel +
                    "/styles\" Target=\"styles.xml\"/>";
    }
    entries << std::pair{QString("xl/_rels/workbook.xml.rels"), rels + "</Relationships>"};
    // The sheet part is streamed last through the callback, so sheetRepeat copies of sheetData sit
    // between its opening and closing tags, e.g. one row repeated a million times.
    writeZip(path, entries, [&](zipFile zip) {
        addEntry(zip, "xl/worksheets/sheet1.xml",
                 "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>",
                 sheetData, sheetRepeat, "</sheetData></worksheet>");
    });
}
