#pragma once

#include "ReportSnapshot.h"
#include "ReportTemplate.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QString>
#include <memory>

class DbConnection;
class QPainter;
class TableObject;
struct TaskProgress;

// The named data sources a report reads ("Bill", "BillDetail", "Goods", "Cout", "Company"): each a
// table object as the calling window left it. Single values come from its current record, a data
// band runs over its rows, and a detail band reads the rows of its table whose BillCode is the
// master row's.
class ReportData {
public:
    void addSource(const QString& name, TableObject* table);
    TableObject* source(const QString& name) const; // case-insensitive; null when unknown
    QStringList names() const { return m_order; }

private:
    QHash<QString, TableObject*> m_sources; // lower-case name
    QStringList m_order;
};

// One object placed on a prepared page, in millimetres from the page's top left corner.
struct PlacedItem {
    const ReportItem* item = nullptr; // the template's object, for its style
    QRectF mm;
    QString text;
    QImage image;
    // How the text is set, decided while preparing: the font at paper size (smaller than the
    // item's where the text shrank to fit) and the lines, each lineMm tall. Painting draws these.
    QFont font;
    QStringList lines;
    double lineMm = 0;
    bool number = false; // the text shows a number (a formatted one, perhaps after a currency sign)
};

// One band printed on a page: its items are the page's items [first, first + count).
struct PlacedBand {
    const ReportBand* band = nullptr;
    int first = 0;
    int count = 0;
    QRectF mm; // the band's area on the page
};

struct PreparedPage {
    QList<PlacedItem> items;
    QList<PlacedBand> bands; // in the order they were printed
};

// The pages of a report run over its data. It keeps the template alive for its items' styles.
struct PreparedReport {
    std::shared_ptr<const ReportTemplate> layout;
    QList<PreparedPage> pages;
    QSizeF pageMm{210, 297};

    // The page numbers whose texts contain the text (any case), in order.
    QList<int> find(const QString& text) const;
};

// A function the program adds to the templates' expressions, registered once with its declaration,
// category and description (as the designer lists them). Templates may write its name in any case.
struct ReportFunctionInfo {
    QString name;
    QString declaration;
    QString category;
    QString description;
};
const QList<ReportFunctionInfo>& RegisteredReportFunctions();

// Bounds that keep a faulty template from freezing the program or eating its memory: a report that
// reaches one stops with a message instead.
struct ReportLimits {
    int timeLimitMs = 30000; // the whole preparation, expressions included
    int maxPages = 10000;
    int maxRows = 200000; // data rows of all data bands together
};

// Runs the template over the data. Throws ReportError, naming the template, for an expression that
// fails, is not allowed or runs past the time limit, a field a source lacks, a source that is not
// offered, or a report beyond the limits.
PreparedReport PrepareReport(const ReportTemplate& layout, const ReportData& data,
                             const QString& programDir = {}, const ReportLimits& limits = {});
// The same over rows already copied, so it may run on a worker thread. With `progress`, it counts
// the data rows done and throws TaskCancelled once the progress is cancelled.
PreparedReport PrepareReport(const ReportTemplate& layout, const ReportSnapshot& data,
                             const QString& programDir = {}, const ReportLimits& limits = {},
                             TaskProgress* progress = nullptr);

// Compiles the text's [expressions] over the sources as preparing a report does, without running
// them (the designer's check); throws ReportError for the first that fails.
void CompileReportText(const QString& text, const ReportSnapshot& sources);

// The position of the character closing the bracket opened at `open` (quoted text skipped, as the
// engine reads an expression); -1 when it is missing.
qsizetype MatchingReportBracket(const QString& s, qsizetype open, QChar opening, QChar closing);

// Paints one page at the painter's device resolution; `scale` zooms (1 = the paper size).
void PaintReportPage(QPainter& painter, const PreparedReport& report, int page, double scale = 1.0);
// Writes every page into a PDF file with the fonts embedded; false with the reason on failure. With
// `progress`, it counts the pages done and throws TaskCancelled, leaving the file as it was, once the
// progress is cancelled.
bool ExportReportPdf(const PreparedReport& report, const QString& file, QString* error,
                     TaskProgress* progress = nullptr);
