#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <stdexcept>
#include <utility>

// A template that cannot be read or run: the message says where and why.
class ReportError : public std::runtime_error {
public:
    explicit ReportError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

// What a file said about one element beyond the values the program reads: which attributes it
// stated (so saving states them again, even where they repeat a default) and the attributes the
// program does not know (carried through unchanged).
struct FileAttributes {
    QStringList stated;
    QList<std::pair<QString, QString>> unknown;
};

// One printed object of a band, placed in millimetres from the band's top left corner.
struct ReportItem {
    enum class Kind { Text, Line, Rect, Picture };
    Kind kind = Kind::Text;
    QRectF mm;    // text, rectangle, picture; a line runs from topLeft to bottomRight
    QString text; // with [expressions]
    QFont font;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    // What a text too large for its box does; it is never cut. Auto: numbers shrink, other texts wrap.
    enum class Overflow { Auto, Wrap, Shrink, Grow };
    Overflow overflow = Overflow::Auto;
    bool frame = false;
    QColor color = Qt::black;
    QColor fill; // invalid: none
    double lineWidthMm = 0.2;
    QString file;  // picture from a file under the program folder
    QString field; // picture from a data column ("Source.Field")
    int group = 0; // the designer moves items of the same group together; 0: none
    FileAttributes attributes;
};

struct ReportBand {
    enum class Kind {
        ReportTitle,
        PageHeader,
        MasterData,
        DetailData,
        GroupHeader,
        GroupFooter,
        Summary,
        PageFooter
    };
    Kind kind = Kind::MasterData;
    double heightMm = 0;
    QString source;    // data bands
    QString master;    // detail bands: the master band's source; rows follow it by BillCode
    QString condition; // group header: the expression whose change starts a new group
    QList<ReportItem> items;
    FileAttributes attributes;
};

// A report template: the page and the bands in file order.
struct ReportTemplate {
    QString name;
    QString fileName; // as it was read, for messages
    QSizeF pageMm{210, 297};
    QMarginsF marginsMm{10, 10, 10, 10};
    QFont font;
    QList<ReportBand> bands;
    FileAttributes reportAttributes, pageAttributes;
    QStringList comments; // the comments before the report element

    // An empty template (no bands) prints one empty page.
    bool isEmpty() const { return bands.isEmpty(); }
};

// Reads a template; throws ReportError for malformed XML or an unknown element or band kind.
ReportTemplate ParseReportTemplate(const QByteArray& xml, const QString& fileName = {});
// A missing or unreadable file gives an empty template, as printing from a menu entry whose template
// does not exist should; a file that is there but broken throws.
ReportTemplate LoadReportTemplate(const QString& path);
