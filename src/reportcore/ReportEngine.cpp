/*
 * Turns a report template and a snapshot of its data sources into pages of placed items, then
 * paints those pages onto a painter or into a PDF. Renderer compiles every text and band condition
 * through Expressions first. It then walks the bands: each master row becomes its source's current
 * row, group headers and footers open and close as their condition's value changes, and each band
 * is evaluated, fitted and placed, moving to or being split across new pages. Expressions keep the
 * row each source is on and run either directly or as script functions; Renderer answers their
 * aggregates through RowAccess.
 */
#include "ReportEngine.h"

#include "LineText.h"
#include "TextFit.h"

#include "ScriptWatchdog.h"
#include "core/Clock.h"
#include "core/CnMoney.h"
#include "core/ExportWriters.h"
#include "core/NumberText.h"
#include "core/TableObject.h"
#include "core/TaskProgress.h"

#include <QBuffer>
#include <QDir>
#include <QJSEngine>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSet>
#include <cmath>
#include <map>
#include <memory>
#include <numeric>
#include <unordered_map>

// Names are stored lower-case, so source() finds them in any letter case; m_order keeps each name
// as given, in the order added. Adding a name twice replaces its table but lists the name again.
void ReportData::addSource(const QString& name, TableObject* table) {
    m_sources.insert(name.toLower(), table);
    m_order << name;
}

TableObject* ReportData::source(const QString& name) const {
    return m_sources.value(name.toLower());
}

// Each page is listed at most once, at its first matching item, in page order.
QList<int> PreparedReport::find(const QString& text) const {
    QList<int> out;
    for (int p = 0; p < pages.size(); ++p)
        for (const PlacedItem& i : pages[p].items)
            if (i.text.contains(text, Qt::CaseInsensitive)) {
                out << p;
                break;
            }
    return out;
}

// Built once. normalise() uses these names to fix the letter case templates write them in,
// checkNames admits the same three names, and the Expressions constructor defines script functions
// for them.
const QList<ReportFunctionInfo>& RegisteredReportFunctions() {
    static const QList<ReportFunctionInfo> functions = {
        {QStringLiteral("FloatToCnMoney"), QStringLiteral("function FloatToCnMoney(AFloat: Double): string"),
         QStringLiteral("Dovrel函数"), QStringLiteral("人民币大写金额转换函数")},
        {QStringLiteral("FormatFloat"),
         QStringLiteral("function FormatFloat(Fmt: String; Value: Extended): String"),
         QStringLiteral("格式化"), QStringLiteral("按格式（如 0.00、#,##0.00）写出数字")},
        {QStringLiteral("FormatDateTime"),
         QStringLiteral("function FormatDateTime(Fmt: String; Value: TDateTime): String"),
         QStringLiteral("格式化"), QStringLiteral("按格式（如 yyyy-mm-dd）写出日期")},
    };
    return functions;
}

// The index of the closing character matching the opening one at `open`, or -1 when the text ends
// first. Quoted text, in single or double quotes, is skipped whole: in (a + ')') the quoted ')'
// does not count and the last one closes.
qsizetype MatchingReportBracket(const QString& s, qsizetype open, QChar opening, QChar closing) {
    int depth = 0;
    QChar quote;
    for (qsizetype i = open; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == opening) {
            ++depth;
        } else if (c == closing && --depth == 0) {
            return i;
        }
    }
    return -1;
}

namespace {

// The text the TotalPages variable holds while pages are being made; run() replaces it in each
// placed text once the number of pages is known, and fits that text again.
const QString kTotalPages = QStringLiteral("\x01TOTALPAGES\x01");

// Formats numbers and dates the way templates ask for them, in Delphi's notation ("0.00",
// "#,##0.00", "yyyy-mm-dd hh:nn").
class ReportFunctions : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE QString floatToCnMoney(const QJSValue& v) const { return FloatToCnMoney(v.toNumber()); }
    Q_INVOKABLE QString formatFloat(const QString& format, const QJSValue& v) const {
        // A value that is not a number gives an empty text.
        const double d = v.toNumber();
        if (std::isnan(d))
            return {};
        // The decimals are the '0' and '#' signs after the first dot: '#,##0.00' gives 2, and a
        // format with no dot, such as '0', gives 0.
        const qsizetype dot = format.indexOf(u'.');
        const int decimals =
            dot < 0 ? 0 : int(format.mid(dot + 1).count(u'0') + format.mid(dot + 1).count(u'#'));
        QString s = QString::number(d, 'f', decimals);
        if (format.contains(u',')) {
            const qsizetype point = s.indexOf(u'.');
            qsizetype end = point < 0 ? s.size() : point;
            const qsizetype start = s.startsWith(u'-') ? 1 : 0;
            // Commas go in every three digits of the whole part, counting from its end, never
            // right after a minus sign. Example: 1234567.891 with '#,##0.00' is '1234567.89', then
            // commas at 4 and at 1 give '1,234,567.89'; -1234.5 gives '-1,234.50'.
            for (qsizetype i = end - 3; i > start; i -= 3)
                s.insert(i, u',');
        }
        return s;
    }
    Q_INVOKABLE QString formatDateTime(const QString& format, const QJSValue& v) const {
        // A script date is taken as it is; anything else is read as ISO 8601 text, and what cannot
        // be read gives an empty text.
        const QDateTime d = v.isDate() ? v.toDateTime() : QDateTime::fromString(v.toString(), Qt::ISODate);
        if (!d.isValid())
            return {};
        QString f = format;
        // Delphi's months (mm) become Qt's MM before Delphi's minutes (nn) become Qt's mm; the
        // other order would turn the minutes into months. 'yyyy-mm-dd hh:nn' becomes 'yyyy-MM-dd
        // HH:mm'.
        f.replace(QLatin1String("mm"), QLatin1String("MM")).replace(QLatin1String("nn"), QLatin1String("mm"));
        f.replace(QLatin1String("hh"), QLatin1String("HH"));
        return d.toString(f);
    }
};

// How the expressions reach the rows of the sources while a report runs.
class RowAccess {
public:
    // Renderer implements this. For each aggregate an expression holds, Expressions asks for the
    // scope, visits its rows one after another and then restores the row the band is on.
    virtual ~RowAccess() = default;
    // The rows an aggregate over the source covers.
    virtual QVector<int> scopeOf(const QString& source) = 0;
    // Puts a row into the source's object for an aggregate to read.
    virtual void visitRow(const QString& source, int row) = 0;
    // After an aggregate: back to the row the band is on.
    virtual void restoreRow(const QString& source) = 0;
};

// Expressions of one report: compiled once, run per row.
class Expressions {
public:
    Expressions(const ReportSnapshot& data, const QString& programDir, std::chrono::milliseconds timeLimit)
        : m_data(data), m_programDir(programDir), m_watchdog(m_engine, timeLimit) {
        // The function object stays owned by C++, so the script engine never deletes this class's
        // member. Scripts reach it as __fn through the three wrapper functions evaluated below.
        QJSEngine::setObjectOwnership(&m_functions, QJSEngine::CppOwnership);
        m_engine.globalObject().setProperty(QStringLiteral("__fn"), m_engine.newQObject(&m_functions));
        m_engine.evaluate(
            QStringLiteral("function FloatToCnMoney(v) { return __fn.floatToCnMoney(v); }\n"
                           "function FormatFloat(f, v) { return __fn.formatFloat(f, v); }\n"
                           "function FormatDateTime(f, v) { return __fn.formatDateTime(f, v); }\n"));
        // Each source gets an empty script object under its name; call() fills it with field
        // values only when a script reads it.
        for (const QString& name : data.names) {
            QJSValue object = m_engine.newObject();
            m_engine.globalObject().setProperty(name, object);
            m_objects.insert(name.toLower(), object);
        }
    }

    // A text with [expressions] as a list of literal parts and compiled functions.
    struct Part {
        QString literal;
        // An index into m_programs and the lists kept beside it; -1 marks a literal part.
        int expression = -1;
    };
    // One aggregate call found in an expression. Its number is its index in m_aggregates, and the
    // expression reads its value as __agg[number].
    struct Aggregate {
        QString function; // SUM, COUNT, AVG, MIN, MAX
        QString source;
        int inner = -1; // compiled inner expression; -1 for COUNT(Source)
    };

    // Example: 'Total [SUM(Bill.Amount)] yuan' gives a literal 'Total ', one compiled expression
    // and a literal ' yuan'; a text without '[' gives one literal part, and an empty text none.
    // Every expression is compiled here, so a broken one stops the report before any page exists.
    QList<Part> compileText(const QString& text) {
        QList<Part> parts;
        qsizetype at = 0;
        while (at < text.size()) {
            const qsizetype open = text.indexOf(u'[', at);
            if (open < 0) {
                parts.append({text.mid(at), -1});
                break;
            }
            const qsizetype close = closingBracket(text, open);
            if (close < 0)
                throw ReportError(QStringLiteral("表达式缺少“]”：%1").arg(text));
            if (open > at)
                parts.append({text.mid(at, open - at), -1});
            parts.append({QString(), compile(text.mid(open + 1, close - open - 1))});
            at = close + 1;
        }
        return parts;
    }

    // Returns the expression's number. Aggregates are cut out first, then names are checked and
    // fields required, then the rest becomes a script function. Every per-expression list gets its
    // entry together, so all stay aligned by number.
    int compile(const QString& source) {
        QString js = normalise(source);
        // Aggregates become slots filled before the expression runs.
        static const QRegularExpression agg(QStringLiteral("\\b(SUM|COUNT|AVG|MIN|MAX)\\s*\\("),
                                            QRegularExpression::CaseInsensitiveOption);
        QRegularExpressionMatch m;
        // The search starts over after each replacement because the text has changed; the leftmost
        // aggregate is taken each time, and aggregates inside it are handled by the recursive
        // compile of its argument. 'SUM(Bill.Amount) / COUNT(Bill)' becomes '__agg[0] / __agg[1]'
        // in a report with no earlier aggregates.
        while ((m = agg.match(js)).hasMatch()) {
            const qsizetype open = m.capturedEnd() - 1;
            const qsizetype close = closingParen(js, open);
            if (close < 0)
                throw ReportError(QStringLiteral("表达式缺少“)”：%1").arg(source));
            const QString inner = js.mid(open + 1, close - open - 1).trimmed();
            Aggregate a;
            a.function = m.captured(1).toUpper();
            a.source = sourceIn(inner);
            if (a.source.isEmpty())
                throw ReportError(QStringLiteral("汇总函数没有指明数据源：%1").arg(source));
            // COUNT(Source) counts the rows of its scope and has no inner expression;
            // COUNT(Source.Field) compiles the field and counts the rows where it gives a number.
            if (!(a.function == QLatin1String("COUNT") && inner.compare(a.source, Qt::CaseInsensitive) == 0))
                a.inner = compile(inner);
            // The inner expression was compiled before this line, so aggregates nested in it get
            // lower numbers than this one.
            m_aggregates << a;
            js.replace(m.capturedStart(), close - m.capturedStart() + 1,
                       QStringLiteral("__agg[%1]").arg(m_aggregates.size() - 1));
        }
        // Checked after the replacement, so the __agg slots pass; the aggregates' arguments were
        // checked by their own compile.
        checkNames(js, source);
        for (const auto& ref : references(js))
            requireField(ref.first, ref.second);
        // The Function constructor parses the text as a body of its own, so nothing in it can close
        // the wrapper and run while compiling.
        const QJSValue fn = m_engine.globalObject()
                                .property(QStringLiteral("Function"))
                                .callAsConstructor({QJSValue(QStringLiteral("return (%1\n);").arg(js))});
        if (fn.isError())
            fail(source, fn);
        m_programs.append(fn);
        m_sources.append(source);
        m_formatsNumber.append(formatsNumber(normalise(source)));
        m_aggregatesOf.append(aggregatesIn(js));
        // Only expressions without aggregates may be worked out directly; those with aggregates
        // always run their script.
        m_direct.append(m_aggregatesOf.last().isEmpty() ? directForm(js) : Direct{});
        return int(m_programs.size() - 1);
    }

    // Runs an expression; aggregates read the rows `rows` gives them.
    QJSValue run(int expression, RowAccess& rows) {
        // A direct form skips the script engine and every aggregate.
        if (m_direct[expression].kind != Direct::None)
            return directValue(m_direct[expression]);
        if (!m_aggregatesOf[expression].isEmpty()) {
            for (int a : m_aggregatesOf[expression])
                m_aggValues[a] = aggregate(a, rows);
            // The __agg array holds every aggregate value computed so far in the report. Only the
            // slots this expression names were refreshed for it, and those are the only ones its
            // script reads.
            QJSValue list = m_engine.newArray(uint(m_aggValues.size()));
            for (auto it = m_aggValues.constBegin(); it != m_aggValues.constEnd(); ++it)
                list.setProperty(quint32(it.key()), it.value());
            m_engine.globalObject().setProperty(QStringLiteral("__agg"), list);
        }
        return call(expression);
    }

    // With `number`: whether the text shows a number, that is an expression gives a number or
    // formats one, and the rest names no more than its currency (IsCurrencyMark).
    QString text(const QList<Part>& parts, RowAccess& rows, bool* number = nullptr) {
        // around collects the literal parts and any shown text that is not numeric. Example: the
        // parts '¥' and [Bill.Amount] giving 12.5 give '¥12.5', numeric true and around '¥', which
        // is then passed to IsCurrencyMark.
        QString out, around;
        bool numeric = false;
        for (const Part& p : parts) {
            if (p.expression < 0) {
                out += p.literal;
                around += p.literal;
                continue;
            }
            const QJSValue v = run(p.expression, rows);
            const QString shown = display(v);
            out += shown;
            // An expression that shows nothing, such as null or a number that is not finite, does
            // not make the text numeric.
            if ((v.isNumber() || m_formatsNumber[p.expression]) && !shown.isEmpty())
                numeric = true;
            else
                around += shown;
        }
        if (number)
            *number = numeric && IsCurrencyMark(around);
        return out;
    }

    bool timedOut() const { return m_watchdog.expired(); }
    // Milliseconds shown as seconds: 5000 gives '5', 1500 gives '1.5'.
    QString timeLimitText() const { return QString::number(m_watchdog.limit().count() / 1000.0); }

    // Kept twice: in the engine for scripts, and in m_variables for expressions worked out
    // directly, which never touch the engine.
    void setVariable(const QString& name, const QJSValue& value) {
        m_engine.globalObject().setProperty(name, value);
        m_variables.insert(name, value);
    }

    // Makes a row of the source the one its expressions read (-1: none, every field null). The
    // script engine's object is filled only when a script runs: most expressions are read directly.
    void setRow(const QString& source, const ReportRows* rows, int row) {
        // Only a change of rows object or row marks the source stale, so call() refills a source's
        // script object at most once for each row it moves to.
        Current& c = m_current[source.toLower()];
        if (c.rows != rows || c.row != row) {
            c.rows = rows;
            c.row = row;
            c.stale = true;
        }
    }

    // A local time of midnight shows as yyyy-MM-dd alone, other times with HH:mm:ss. Numbers keep
    // 15 significant digits, so 0.1 + 0.2 shows as 0.3 and 1234 as 1234; infinities and NaN show
    // as nothing.
    QString display(const QJSValue& v) const {
        if (v.isNull() || v.isUndefined())
            return {};
        if (v.isDate()) {
            const QDateTime d = v.toDateTime().toLocalTime();
            return d.time() == QTime(0, 0) ? d.date().toString(QStringLiteral("yyyy-MM-dd"))
                                           : d.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        }
        if (v.isNumber()) {
            const double d = v.toNumber();
            return std::isfinite(d) ? QString::number(d, 'g', 15) : QString();
        }
        return v.toString();
    }

private:
    // An expression that only reads a field or a variable, or formats a field with one of the
    // program's functions, is worked out without the script engine, giving the same value.
    struct Direct {
        enum Kind { None, Field, Variable, FormatFloat, FormatDateTime, CnMoney };
        Kind kind = None;
        QString source; // lower-case
        QString field;
        QString text;                     // the variable's name or the format
        const ReportRows* rows = nullptr; // the rows the field index below was looked up in
        int index = -1;
    };
    struct Current {
        const ReportRows* rows = nullptr;
        int row = -1;
        bool stale = true;
    };

    // Examples: 'Bill.Amount' is a Field of source 'bill', and 'Page' is a Variable.
    // "FormatFloat('0.00', Bill.Amount)" is a FormatFloat with text '0.00': the quoted format is
    // in capture 2 or 3, and the other one is empty. 'Math.PI' matches the field form, but Math is
    // no source, so it is left to the script. rows and index start empty and are looked up on
    // first use.
    Direct directForm(const QString& js) const {
        static const QString ref = QStringLiteral("([A-Za-z_]\\w*)\\.([A-Za-z_]\\w*)");
        static const QRegularExpression field(QStringLiteral("^\\s*%1\\s*$").arg(ref));
        static const QRegularExpression variable(QStringLiteral("^\\s*(Line|Page|Date|TotalPages)\\s*$"));
        static const QRegularExpression format(
            QStringLiteral(
                "^\\s*(FormatFloat|FormatDateTime)\\s*\\(\\s*(?:'([^'\\\\]*)'|\"([^\"\\\\]*)\")\\s*,\\s*%1"
                "\\s*\\)\\s*$")
                .arg(ref));
        static const QRegularExpression money(
            QStringLiteral("^\\s*FloatToCnMoney\\s*\\(\\s*%1\\s*\\)\\s*$").arg(ref));
        Direct d;
        QRegularExpressionMatch m;
        if ((m = field.match(js)).hasMatch()) {
            d = {Direct::Field, m.captured(1).toLower(), m.captured(2), {}};
        } else if ((m = variable.match(js)).hasMatch()) {
            d = {Direct::Variable, {}, {}, m.captured(1)};
        } else if ((m = format.match(js)).hasMatch()) {
            d = {m.captured(1) == QLatin1String("FormatFloat") ? Direct::FormatFloat : Direct::FormatDateTime,
                 m.captured(4).toLower(), m.captured(5), m.captured(2) + m.captured(3)};
        } else if ((m = money.match(js)).hasMatch()) {
            d = {Direct::CnMoney, m.captured(1).toLower(), m.captured(2), {}};
        }
        if (d.kind != Direct::None && d.kind != Direct::Variable && !m_data.source(d.source))
            return {}; // a member of something else: left to the script
        return d;
    }

    // The value the script would see for Source.Field.
    QJSValue fieldValue(Direct& d) {
        // The field's index is looked up again only when the source's rows object changes, as it
        // does from one master row's detail rows to the next. With no rows, or row -1, the value
        // is null, as the script's object would hold it.
        const Current c = m_current.value(d.source);
        if (!c.rows || c.row < 0)
            return QJSValue(QJSValue::NullValue);
        if (d.rows != c.rows) {
            d.rows = c.rows;
            d.index = c.rows->fieldIndex(d.field);
        }
        return toJs(c.rows->value(c.row, d.index));
    }

    // Calls the program's functions on the field's value directly, the same calls the wrapper
    // scripts make through __fn.
    QJSValue directValue(Direct& d) {
        switch (d.kind) {
        case Direct::Field:
            return fieldValue(d);
        case Direct::Variable:
            return m_variables.value(d.text);
        case Direct::FormatFloat:
            return QJSValue(m_functions.formatFloat(d.text, fieldValue(d)));
        case Direct::FormatDateTime:
            return QJSValue(m_functions.formatDateTime(d.text, fieldValue(d)));
        case Direct::CnMoney:
            return QJSValue(m_functions.floatToCnMoney(fieldValue(d)));
        case Direct::None:
            break;
        }
        return {};
    }

    // Runs an expression's script, the rows it reads put into the sources' objects first.
    QJSValue call(int expression) {
        // Checked here as well because aggregates run their inner expressions through call(), not
        // run().
        if (m_direct[expression].kind != Direct::None)
            return directValue(m_direct[expression]);
        // Only sources whose row moved since the last script are written, and only with the fields
        // the template reads (m_fields), under every spelling requireField recorded. A source
        // without a row gets null in each field.
        for (auto it = m_current.begin(); it != m_current.end(); ++it) {
            Current& c = it.value();
            if (!c.stale)
                continue;
            c.stale = false;
            QJSValue object = m_objects.value(it.key());
            for (const QString& field : m_fields.value(it.key()))
                object.setProperty(field, !c.rows || c.row < 0
                                              ? QJSValue(QJSValue::NullValue)
                                              : toJs(c.rows->value(c.row, c.rows->fieldIndex(field))));
        }
        QJSValue result = m_programs[expression].call();
        if (result.isError())
            fail(m_sources[expression], result);
        return result;
    }

    // Every integer and floating type becomes a script number (a double), dates become script
    // dates, and anything else, byte arrays included, goes in as text.
    QJSValue toJs(const QVariant& v) {
        if (v.isNull())
            return QJSValue(QJSValue::NullValue);
        switch (v.typeId()) {
        case QMetaType::Double:
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            return QJSValue(v.toDouble());
        case QMetaType::Bool:
            return QJSValue(v.toBool());
        case QMetaType::QDateTime:
        case QMetaType::QDate:
            return m_engine.toScriptValue(v.toDateTime());
        default:
            return QJSValue(v.toString());
        }
    }

    // True only when the whole expression is one FormatFloat call. "FormatFloat('0.00', x)" is
    // one; "FormatFloat('0.00', x) + ' yuan'" is not, because its call closes before the end.
    static bool formatsNumber(const QString& js) {
        static const QRegularExpression call(QStringLiteral("^FormatFloat\\s*\\("));
        const QString t = js.trimmed();
        const QRegularExpressionMatch m = call.match(t);
        return m.hasMatch() && closingParen(t, m.capturedEnd() - 1) == t.size() - 1;
    }

    static qsizetype closingBracket(const QString& s, qsizetype open) {
        return MatchingReportBracket(s, open, u'[', u']');
    }
    static qsizetype closingParen(const QString& s, qsizetype open) {
        return MatchingReportBracket(s, open, u'(', u')');
    }

    // Function and source names as templates may write them (any letter case).
    QString normalise(const QString& source) const {
        // Examples: 'formatfloat (' becomes 'FormatFloat(', 'bill.' becomes 'Bill.' for a source
        // named Bill, and 'page' becomes 'Page', while 'Bill.date' keeps its field name because a
        // dot comes right before it.
        QString js = source;
        for (const ReportFunctionInfo& f : RegisteredReportFunctions()) {
            const QRegularExpression re(QStringLiteral("\\b%1\\s*\\(").arg(f.name),
                                        QRegularExpression::CaseInsensitiveOption);
            js.replace(re, f.name + QStringLiteral("("));
        }
        for (const QString& s : m_data.names) {
            const QRegularExpression re(QStringLiteral("\\b%1\\.").arg(s),
                                        QRegularExpression::CaseInsensitiveOption);
            js.replace(re, s + u'.');
        }
        static const QRegularExpression page(QStringLiteral("\\b(Page|TotalPages|Line|Date)\\b"),
                                             QRegularExpression::CaseInsensitiveOption);
        QString out;
        qsizetype last = 0;
        for (auto it = page.globalMatch(js); it.hasNext();) {
            const auto m = it.next();
            if (m.capturedStart() > 0 && js.at(m.capturedStart() - 1) == u'.')
                continue; // a field such as Bill.Date
            out += js.mid(last, m.capturedStart() - last);
            const QString word = m.captured(1).toLower();
            out += word == QLatin1String("page")         ? QStringLiteral("Page")
                   : word == QLatin1String("totalpages") ? QStringLiteral("TotalPages")
                   : word == QLatin1String("line")       ? QStringLiteral("Line")
                                                         : QStringLiteral("Date");
            last = m.capturedEnd();
        }
        return out + js.mid(last);
    }

    // Only Source.Field pairs whose first name is a source are returned; 'Math.abs' is passed
    // over.
    QList<std::pair<QString, QString>> references(const QString& js) const {
        static const QRegularExpression ref(QStringLiteral("\\b([A-Za-z_]\\w*)\\.([A-Za-z_]\\w*)"));
        QList<std::pair<QString, QString>> out;
        for (auto it = ref.globalMatch(js); it.hasNext();) {
            const auto m = it.next();
            if (m_data.source(m.captured(1)))
                out.append({m.captured(1), m.captured(2)});
        }
        return out;
    }
    // The first source, in the snapshot's order, that the argument either is or reads a field of.
    // An argument naming none, such as '1', gives an empty name, and compile() refuses it.
    QString sourceIn(const QString& inner) const {
        for (const QString& s : m_data.names)
            if (inner.compare(s, Qt::CaseInsensitive) == 0 ||
                inner.contains(QRegularExpression(QStringLiteral("\\b%1\\.").arg(s),
                                                  QRegularExpression::CaseInsensitiveOption)))
                return s;
        return {};
    }
    QList<int> aggregatesIn(const QString& js) const {
        static const QRegularExpression slot(QStringLiteral("__agg\\[(\\d+)\\]"));
        QList<int> out;
        for (auto it = slot.globalMatch(js); it.hasNext();)
            out << it.next().captured(1).toInt();
        return out;
    }
    // Called only for pairs from references(), so the source exists. The field's name as the rows
    // spell it is recorded, and the template's spelling too when it differs, so call() fills the
    // script object under both.
    void requireField(const QString& source, const QString& field) {
        const ReportRows* t = m_data.source(source);
        const int f = t->fieldIndex(field);
        if (f < 0)
            throw ReportError(QStringLiteral("数据源 %1 没有字段 %2").arg(source, field));
        QStringList& fields = m_fields[source.toLower()];
        const QString name = t->fieldName(f);
        if (!fields.contains(name)) {
            fields << name;
            if (name != field)
                fields << field; // the spelling the template uses reads the same value
        }
    }

    // Example over the values 3, a non-number and 5: SUM 8, COUNT 2, AVG 4, MIN 3, MAX 5. An empty
    // scope gives SUM 0 and COUNT 0, while AVG, MIN and MAX give null.
    QJSValue aggregate(int index, RowAccess& access) {
        const Aggregate& a = m_aggregates[index];
        const QVector<int> rows = access.scopeOf(a.source);
        // COUNT(Source): the number of rows in scope, none of them visited.
        if (a.inner < 0)
            return QJSValue(double(rows.size()));
        double sum = 0, best = std::nan("");
        int count = 0;
        for (int r : rows) {
            access.visitRow(a.source, r);
            const double v = call(a.inner).toNumber();
            if (std::isnan(v))
                continue;
            sum += v;
            ++count;
            if (std::isnan(best) || (a.function == QLatin1String("MIN") ? v < best : v > best))
                best = v;
        }
        // The rows were visited without being remembered, so the source can go back to the band's
        // row.
        access.restoreRow(a.source);
        if (a.function == QLatin1String("SUM"))
            return QJSValue(sum);
        if (a.function == QLatin1String("COUNT"))
            return QJSValue(double(count));
        if (a.function == QLatin1String("AVG"))
            return count ? QJSValue(sum / count) : QJSValue(QJSValue::NullValue);
        return std::isnan(best) ? QJSValue(QJSValue::NullValue) : QJSValue(best);
    }

    [[noreturn]] void fail(const QString& source, const QJSValue& error) const {
        // When the time limit has passed, the failure is reported as a timeout; otherwise it is
        // reported with the script's own error text.
        if (timedOut())
            throw ReportError(QStringLiteral("表达式 [%1] 运行超过 %2 秒，已中止（可能是死循环）。")
                                  .arg(source, timeLimitText()));
        throw ReportError(QStringLiteral("表达式有误：[%1]（%2）").arg(source, error.toString()));
    }

    // Only names and operators that cannot loop or build a huge value pass: the interrupt cannot stop
    // the engine's own functions (String.repeat, typed arrays and the like), which run as one step.
    // Comments, regular expressions, braces, semicolons, assignments and brackets are refused, so
    // the check sees the same tokens the parser does.
    void checkNames(const QString& js, const QString& source) const {
        static const QSet<QString> globals = {
            QStringLiteral("Math"),          QStringLiteral("Number"),         QStringLiteral("String"),
            QStringLiteral("parseInt"),      QStringLiteral("parseFloat"),     QStringLiteral("isNaN"),
            QStringLiteral("isFinite"),      QStringLiteral("true"),           QStringLiteral("false"),
            QStringLiteral("null"),          QStringLiteral("undefined"),      QStringLiteral("NaN"),
            QStringLiteral("Infinity"),      QStringLiteral("typeof"),         QStringLiteral("__agg"),
            QStringLiteral("Page"),          QStringLiteral("TotalPages"),     QStringLiteral("Line"),
            QStringLiteral("Date"),          QStringLiteral("FloatToCnMoney"), QStringLiteral("FormatFloat"),
            QStringLiteral("FormatDateTime")};
        static const QSet<QString> members = {
            QStringLiteral("length"),      QStringLiteral("toFixed"),  QStringLiteral("toPrecision"),
            QStringLiteral("toString"),    QStringLiteral("substr"),   QStringLiteral("substring"),
            QStringLiteral("slice"),       QStringLiteral("trim"),     QStringLiteral("toUpperCase"),
            QStringLiteral("toLowerCase"), QStringLiteral("indexOf"),  QStringLiteral("lastIndexOf"),
            QStringLiteral("charAt"),      QStringLiteral("includes"), QStringLiteral("startsWith"),
            QStringLiteral("endsWith"),    QStringLiteral("abs"),      QStringLiteral("ceil"),
            QStringLiteral("floor"),       QStringLiteral("round"),    QStringLiteral("trunc"),
            QStringLiteral("sign"),        QStringLiteral("sqrt"),     QStringLiteral("pow"),
            QStringLiteral("min"),         QStringLiteral("max"),      QStringLiteral("PI")};
        static const QRegularExpression number(
            QStringLiteral("0[xX][0-9a-fA-F]+|(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?"));
        auto refuse = [&](const QString& what) {
            throw ReportError(QStringLiteral("表达式有误：[%1]（不能使用“%2”）").arg(source, what));
        };
        // afterDot means the last token was '.', so only a member name may follow. afterSource
        // means the last name was a source, so any field name may follow its dot. operand means
        // the last token ends a value, which a '.', a '/' or a '[' needs before it. previous is
        // the last name, kept for '['.
        bool afterDot = false, afterSource = false, operand = false;
        QString previous;
        for (qsizetype i = 0; i < js.size();) {
            const QChar c = js.at(i);
            if (c.isSpace()) {
                ++i;
                continue;
            }
            // A backslash skips the character after it, so an escaped quote does not end the
            // string; a string left open is refused.
            if (c == u'\'' || c == u'"') {
                qsizetype end = i + 1;
                while (end < js.size() && js.at(end) != c)
                    end += js.at(end) == u'\\' ? 2 : 1;
                if (end >= js.size())
                    refuse(QStringLiteral("未结束的字符串"));
                i = end + 1;
                afterDot = afterSource = false;
                operand = true;
                continue;
            }
            // Examples: 'Bill.Amount.toFixed(2)' passes, because Bill is a source, Amount follows
            // a source and toFixed is a member. 'x + 1' is refused at x, and 'Math.random()' at
            // random.
            if (c.isLetter() || c == u'_' || c == u'$') {
                qsizetype end = i + 1;
                while (end < js.size() && (js.at(end).isLetterOrNumber() || js.at(end) == u'_'))
                    ++end;
                const QString name = js.mid(i, end - i);
                const bool source = !afterDot && m_data.source(name);
                if (afterDot ? !(afterSource || members.contains(name)) : !(source || globals.contains(name)))
                    refuse(name);
                afterSource = source;
                afterDot = false;
                // typeof is an operator, not a value, so a '.' or '/' right after it is refused.
                operand = name != QLatin1String("typeof");
                previous = name;
                i = end;
                continue;
            }
            const QRegularExpressionMatch n = number.match(js, i, QRegularExpression::NormalMatch,
                                                           QRegularExpression::AnchorAtOffsetMatchOption);
            // A number such as 1.5 or .5 is read whole here, so its dot is not taken as member
            // access. Digits right after a dot are not read here and are refused below.
            if (n.hasMatch() && !afterDot) {
                i = n.capturedEnd();
                afterSource = false;
                operand = true;
                continue;
            }
            const QStringView rest = QStringView(js).mid(i);
            if (c == u'.') {
                if (rest.startsWith(QLatin1String("..."))) {
                    i += 3;
                    operand = afterSource = false;
                    continue;
                }
                // A dot with no value before it, as in '+ .x', is refused.
                if (!operand)
                    refuse(c);
                afterDot = true;
                ++i;
                continue;
            }
            // After a dot only a member name may come.
            if (afterDot)
                refuse(c);
            if (c == u'[') {
                if (previous != QLatin1String("__agg") || !operand)
                    refuse(c); // computed member names would pass by the names above
            } else if (c == u'/') {
                if (!operand || rest.startsWith(QLatin1String("//")) || rest.startsWith(QLatin1String("/*")))
                    refuse(c); // a regular expression or a comment
            } else if (c == u'=') {
                const QChar before = i > 0 ? js.at(i - 1) : QChar();
                const QChar twoBefore = i > 1 ? js.at(i - 2) : QChar();
                const bool comparison =
                    rest.startsWith(QLatin1String("==")) ||
                    ((before == u'=' || before == u'!' || before == u'<' || before == u'>') &&
                     !(before == twoBefore && (before == u'<' || before == u'>')));
                if (!comparison || rest.startsWith(QLatin1String("=>")))
                    refuse(QStringLiteral("="));
            } else if (rest.startsWith(QLatin1String("++")) || rest.startsWith(QLatin1String("--"))) {
                refuse(rest.left(2).toString());
            } else if (!QStringLiteral("(),?:+-*%!<>&|^~]").contains(c)) {
                refuse(c);
            }
            // Among the signs, only ')' and ']' end a value, so '(x).toFixed(2)' passes the dot
            // while '+.x' does not.
            operand = c == u')' || c == u']';
            afterSource = false;
            previous.clear();
            ++i;
        }
    }

    // Held by reference: the snapshot must outlive these expressions.
    const ReportSnapshot& m_data;
    QString m_programDir;
    QJSEngine m_engine;
    ScriptWatchdog m_watchdog; // after the engine: stops before it goes
    ReportFunctions m_functions;
    QHash<QString, QJSValue> m_objects;   // lower-case source -> its JS object
    QHash<QString, QStringList> m_fields; // lower-case source -> fields the template reads
    // m_programs, m_sources, m_formatsNumber, m_aggregatesOf and m_direct are indexed alike, by
    // expression number.
    QList<QJSValue> m_programs;
    QStringList m_sources;
    QList<bool> m_formatsNumber; // per expression: the whole expression is FormatFloat(...)
    QList<QList<int>> m_aggregatesOf;
    QList<Aggregate> m_aggregates;
    // Aggregate number -> its last computed value; run() copies all of them into the __agg array.
    QHash<int, QJSValue> m_aggValues;
    QList<Direct> m_direct;               // per expression
    QHash<QString, Current> m_current;    // lower-case source -> the row its expressions read
    QHash<QString, QJSValue> m_variables; // Line, Page and the like, as the scripts see them
};

// The font an item's text is set in on paper.
QFont itemFont(const ReportItem& item) {
    QFont f = item.font;
    // Horizontal hinting would widen glyphs on the screen beyond what was measured for the paper.
    f.setHintingPreference(QFont::PreferVerticalHinting);
    // Text set in Noto CJK comes out of a PDF wrong when copied or searched: readers lose digits
    // after letters and read some ideographs as radicals. A Latin font for letters and digits and
    // a CJK font without shared glyphs keep the text as it was.
    if (f.family().contains(QLatin1String("CJK"), Qt::CaseInsensitive))
        f.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("WenQuanYi Micro Hei"), f.family()});
    return f;
}

// Lays the bands out page by page.
class Renderer : private RowAccess {
public:
    Renderer(const ReportTemplate& layout, const ReportSnapshot& data, const QString& programDir,
             const ReportLimits& limits, TaskProgress* progress)
        : m_layout(layout), m_data(data), m_programDir(programDir), m_limits(limits), m_progress(progress),
          m_expr(data, programDir, std::chrono::milliseconds(limits.timeLimitMs)) {
        // Every band's item texts and its condition are compiled before any page is made, so a
        // broken expression stops the report at once. Items that are not texts get an empty part
        // list, and m_compiled and m_conditions are indexed by band number like the template's
        // bands.
        for (const ReportBand& band : layout.bands) {
            QList<QList<Expressions::Part>> items;
            for (const ReportItem& item : band.items)
                items << m_expr.compileText(item.kind == ReportItem::Kind::Text ? item.text : QString());
            m_compiled << items;
            m_conditions << (band.condition.isEmpty() ? -1 : m_expr.compile(band.condition));
        }
        // The page's height between its margins, in millimetres; the page footers' summed height
        // is taken off its bottom for the body.
        m_contentHeight = layout.pageMm.height() - layout.marginsMm.top() - layout.marginsMm.bottom();
        for (const ReportBand& band : layout.bands)
            if (band.kind == ReportBand::Kind::PageFooter)
                m_footerHeight += band.heightMm;
        if (m_progress) {
            // The total is the row count of every master band's source; countRow reports progress
            // against it.
            int rows = 0;
            for (const ReportBand& band : layout.bands)
                if (const ReportRows* t =
                        band.kind == ReportBand::Kind::MasterData ? data.source(band.source) : nullptr)
                    rows += t->rowCount();
            m_progress->total = rows;
        }
    }

    PreparedReport run() {
        PreparedReport out;
        out.pageMm = m_layout.pageMm;
        m_out = &out;
        // Each source starts on the row its table has current. Date and TotalPages stay fixed for
        // the run, and Line starts at 0.
        for (const QString& s : m_data.names)
            restore(s);
        m_expr.setVariable(QStringLiteral("Date"),
                           QJSValue(m_data.today.toString(QStringLiteral("yyyy-MM-dd"))));
        m_expr.setVariable(QStringLiteral("TotalPages"), QJSValue(kTotalPages));
        m_expr.setVariable(QStringLiteral("Line"), QJSValue(0));
        newPage(true);
        const QList<ReportBand>& bands = m_layout.bands;
        // Group headers and master bands are taken as whole sections, and summaries are printed
        // where they stand. Page headers and footers come only from newPage and finishPage.
        for (int i = 0; i < bands.size(); ++i) {
            const ReportBand::Kind k = bands[i].kind;
            if (k == ReportBand::Kind::ReportTitle)
                continue; // printed by the first page
            if (k == ReportBand::Kind::GroupHeader || k == ReportBand::Kind::MasterData) {
                // dataSection returns the index after the section; the loop's ++i then brings i to
                // it.
                i = dataSection(i) - 1;
            } else if (k == ReportBand::Kind::Summary) {
                emitBand(i);
            }
        }
        finishPage();
        // The marker is replaced only once the last page exists, and the text is fitted again
        // because the number changes its length.
        const QString total = QString::number(out.pages.size());
        for (PreparedPage& p : out.pages)
            for (PlacedItem& item : p.items)
                if (item.text.contains(kTotalPages)) {
                    item.text.replace(kTotalPages, total);
                    fit(item);
                }
        return out;
    }

private:
    // A master band with the group headers before it and the detail bands and group footers after it;
    // returns the index after the section.
    int dataSection(int first) {
        // The section must have any number of group headers, then one master band, then detail
        // bands and group footers in any order. The master's scope is all its rows, so aggregates
        // in the master band cover the whole source.
        const QList<ReportBand>& bands = m_layout.bands;
        QList<int> headers, details, footers;
        int i = first;
        while (i < bands.size() && bands[i].kind == ReportBand::Kind::GroupHeader)
            headers << i++;
        if (i >= bands.size() || bands[i].kind != ReportBand::Kind::MasterData)
            throw ReportError(QStringLiteral("分组区段后面没有主数据区段"));
        const int master = i++;
        while (i < bands.size() && (bands[i].kind == ReportBand::Kind::DetailData ||
                                    bands[i].kind == ReportBand::Kind::GroupFooter)) {
            (bands[i].kind == ReportBand::Kind::DetailData ? details : footers) << i;
            ++i;
        }
        const QString source = bands[master].source;
        const ReportRows* table = m_data.source(source);
        if (!table)
            throw ReportError(QStringLiteral("没有名为 %1 的数据源").arg(source));
        const int rows = table->rowCount();
        QVector<int> all(rows);
        std::iota(all.begin(), all.end(), 0);
        m_scope[source.toLower()] = all;
        QList<QString> groupValues(headers.size());
        QList<int> groupStart(headers.size(), 0);
        bool started = false;
        for (int r = 0; r < rows; ++r) {
            countRow();
            setRow(source, r);
            // A changed group value closes the groups from that level down and opens them again.
            int changed = -1;
            // Example with headers on customer and on month. On the first row changed is 0 and
            // both headers print. On a row where only the month differs, changed is 1, the inner
            // footer prints and the month header prints again. An empty condition gives an empty
            // value, so that group never changes after the first row.
            QList<QString> values;
            for (int g = 0; g < headers.size(); ++g) {
                const int cond = m_conditions[headers[g]];
                // The condition runs with this row already current.
                values << (cond < 0 ? QString() : m_expr.display(runExpr(cond)));
                if (changed < 0 && (!started || values[g] != groupValues[g]))
                    changed = g;
            }
            if (changed >= 0) {
                if (started)
                    closeGroups(footers, headers.size() - changed, source, groupStart, r);
                for (int g = changed; g < headers.size(); ++g) {
                    groupStart[g] = r;
                    emitBand(headers[g]);
                }
                groupValues = values;
            }
            started = true;
            // Line is the row's number within the master source, counted from 1; detail bands set
            // it again for their own rows.
            m_expr.setVariable(QStringLiteral("Line"), QJSValue(r + 1));
            emitBand(master);
            for (int d : details)
                detailRows(d, table, r);
        }
        // At the end every level closes, each scope running to the last row.
        if (started)
            closeGroups(footers, int(headers.size()), source, groupStart, rows);
        restore(source);
        return i;
    }

    void closeGroups(const QList<int>& footers, int levels, const QString& source,
                     const QList<int>& groupStart, int end) {
        // Footers close inner groups first: the first footer after the master belongs to the last header.
        for (int f = 0; f < footers.size() && f < levels; ++f) {
            // Example with two headers, groupStart [0, 4] and end 7: the first footer covers rows
            // 4 to 6, the second rows 0 to 6. The source's scope is narrowed to those rows for the
            // footer's aggregates and put back afterwards.
            const int level = int(groupStart.size()) - 1 - f;
            QVector<int> rows;
            for (int r = level >= 0 ? groupStart[level] : 0; r < end; ++r)
                rows << r;
            const QVector<int> saved = m_scope.value(source.toLower());
            m_scope[source.toLower()] = rows;
            emitBand(footers[f]);
            m_scope[source.toLower()] = saved;
        }
    }

    void detailRows(int band, const ReportRows* master, int masterRow) {
        // The detail rows come from the snapshot, which must hold for this band one rows object
        // per master row, and the master source must have a BillCode field. While the source is in
        // m_detailRows, setRow and restoreRow treat it as these rows, and its scope covers all of
        // them.
        const ReportBand& b = m_layout.bands[band];
        if (!m_data.source(b.source))
            throw ReportError(QStringLiteral("没有名为 %1 的数据源").arg(b.source));
        if (master->fieldIndex(QStringLiteral("BillCode")) < 0)
            throw ReportError(QStringLiteral("数据源 %1 没有 BillCode，不能作主表").arg(b.master));
        // The snapshot read the rows under each master row from the database.
        const ReportRows* records = &m_data.details.constFind(band).value().at(masterRow);
        const QString key = b.source.toLower();
        m_detailRows[key] = records;
        QVector<int> all(records->rowCount());
        std::iota(all.begin(), all.end(), 0);
        m_scope[key] = all;
        for (int r = 0; r < records->rowCount(); ++r) {
            countRow();
            m_expr.setRow(b.source, records, r);
            // Line restarts from 1 for the detail rows of each master row.
            m_expr.setVariable(QStringLiteral("Line"), QJSValue(r + 1));
            emitBand(band);
        }
    }

    QJSValue runExpr(int expression) { return m_expr.run(expression, *this); }

    QVector<int> scopeOf(const QString& source) override {
        // Without a scope set by a section, an aggregate covers every row of the source, or none
        // for an unknown source.
        const auto it = m_scope.constFind(source.toLower());
        if (it != m_scope.constEnd())
            return it.value();
        const ReportRows* t = m_data.source(source);
        QVector<int> all(t ? t->rowCount() : 0);
        std::iota(all.begin(), all.end(), 0);
        return all;
    }

    void setRow(const QString& source, int row, bool remember = true) {
        // A source on detail rows moves only among them and ignores rows out of range. For other
        // sources, a row past the end or an unknown source reads as no row, with every field null.
        // remember records the row in m_current for restoreRow and pictures; visitRow passes
        // false.
        const auto detail = m_detailRows.constFind(source.toLower());
        if (detail != m_detailRows.constEnd()) {
            if (row >= 0 && row < detail.value()->rowCount())
                m_expr.setRow(source, detail.value(), row);
            return;
        }
        const ReportRows* t = m_data.source(source);
        m_expr.setRow(source, t, t && row < t->rowCount() ? row : -1);
        if (remember)
            m_current[source.toLower()] = row;
    }
    // Back to the row the calling window left current.
    void restore(const QString& source) {
        // Clears what a section set up for the source (its detail rows and its scope), then goes
        // back to the row its table has current.
        const ReportRows* t = m_data.source(source);
        if (!t)
            return;
        m_detailRows.remove(source.toLower());
        m_scope.remove(source.toLower());
        setRow(source, t->current());
    }

    void countRow() {
        // The row limit counts master and detail rows together, over the whole report.
        ThrowIfCancelled(m_progress);
        if (++m_rows > m_limits.maxRows)
            throw ReportError(
                QStringLiteral("报表的数据超过 %1 行，已停止。请缩小数据范围。").arg(m_limits.maxRows));
        if (m_progress)
            m_progress->done.store(m_rows, std::memory_order_relaxed);
    }
    void newPage(bool first) {
        // The page limit is checked before a page is added, so a report holds at most maxPages
        // pages. Page is the new page's number from 1. The title goes only on the first page, and
        // m_bodyTop marks where the body starts under the headers.
        if (m_out->pages.size() >= m_limits.maxPages)
            throw ReportError(QStringLiteral("报表超过 %1 页，已停止。请检查模板各区段的高度或缩小数据范围。")
                                  .arg(m_limits.maxPages));
        m_out->pages.append(PreparedPage{});
        m_y = 0;
        m_expr.setVariable(QStringLiteral("Page"), QJSValue(double(m_out->pages.size())));
        if (first)
            for (int i = 0; i < m_layout.bands.size(); ++i)
                if (m_layout.bands[i].kind == ReportBand::Kind::ReportTitle)
                    place(i);
        for (int i = 0; i < m_layout.bands.size(); ++i)
            if (m_layout.bands[i].kind == ReportBand::Kind::PageHeader)
                place(i);
        m_bodyTop = m_y;
    }
    void finishPage() {
        // Footers go at the body's bottom, whatever room the bands left.
        m_y = m_contentHeight - m_footerHeight;
        for (int i = 0; i < m_layout.bands.size(); ++i)
            if (m_layout.bands[i].kind == ReportBand::Kind::PageFooter)
                place(i);
    }
    // A band's items placed from the band's top left corner, with the band's height: taller than the
    // template's where a growing text needs more room.
    struct BandLayout {
        int band = 0;
        QList<PlacedItem> items;
        double heightMm = 0;
    };

    // A band goes on the next page when the rest of this one is too small for it. A band grown taller
    // than a page's body is cut at the page's bottom: its growing texts go on in continuation rows on
    // the pages after, and its other items print once, on the first part.
    void emitBand(int band) {
        // Example with a body from 20 to 250 millimetres and m_y at 200: a band grown to 80
        // millimetres goes to a new page, since it fits the 230 of a fresh body. A band grown to
        // 300 stays and is split here, as long as its template height fits in the 50 left. A band
        // at the top of a body never moves.
        BandLayout layout = layOut(band);
        const double freshRoom = bodyBottom() - m_bodyTop;
        if (m_y + layout.heightMm > bodyBottom() + 1e-6 && m_y > m_bodyTop + 1e-6 &&
            (layout.heightMm <= freshRoom + 1e-6 ||
             bodyBottom() - m_y < m_layout.bands[band].heightMm - 1e-6)) {
            finishPage();
            newPage(false);
            layout = layOut(band); // its texts may read the page number
        }
        BandLayout rest;
        for (bool moved = false;; moved = true) {
            // Each pass puts the part that fits, starts a page and carries the rest on, until the
            // rest fits or cannot be cut.
            while (m_y + layout.heightMm > bodyBottom() + 1e-6 && split(layout, bodyBottom() - m_y, rest)) {
                put(layout);
                finishPage();
                newPage(false);
                layout = std::move(rest);
            }
            // Nothing could be cut off here (a growing box lower than one of its lines): the band
            // starts on the next page, where its lines can go on as usual.
            if (moved || m_y + layout.heightMm <= bodyBottom() + 1e-6 || m_y <= m_bodyTop + 1e-6)
                break;
            finishPage();
            newPage(false);
            layout = layOut(band);
        }
        put(layout);
    }
    double bodyBottom() const { return m_contentHeight - m_footerHeight; }
    // Cuts a grown band to `room` millimetres: the lines of its growing texts that do not fit move
    // into `rest`, a continuation row with the band's frames and lines and no other text. False when
    // nothing can move (no growing text, or the room is smaller than the band as the template has it).
    bool split(BandLayout& layout, double room, BandLayout& rest) {
        const ReportBand& b = m_layout.bands[layout.band];
        // Below the band's template height nothing can be cut, since the parts that do not grow
        // need all of it.
        if (room < b.heightMm - 1e-6)
            return false;
        BandLayout head = layout;
        rest = BandLayout{layout.band, {}, b.heightMm};
        bool moved = false;
        for (PlacedItem& part : head.items) {
            const ReportItem& item = *part.item;
            PlacedItem next = part;
            // Pictures print only on the first part.
            next.image = QImage();
            if (item.kind == ReportItem::Kind::Text) {
                // Every text in the continuation starts empty; only texts whose lines move get
                // text there. Example: with a band 8 high, a growing box 5 high, lines of 4
                // millimetres and 20 millimetres of room, the box may reach 5 + 20 - 8 - 1 = 16,
                // so 4 lines stay and the rest move.
                next.text.clear();
                next.lines.clear();
                // A grown text may reach down to the band's bottom edge and keeps half a millimetre
                // above and below its lines; the lines its own box holds need no growth, so they fit
                // whenever the band as the template has it does.
                const int fitting = item.overflow == ReportItem::Overflow::Grow && part.lineMm > 0
                                        ? int(std::floor(std::max(item.mm.height(), item.mm.height() + room -
                                                                                        b.heightMm - 1.0) /
                                                             part.lineMm +
                                                         1e-9))
                                        : int(part.lines.size());
                // A growing text with no line that fits means nothing can be cut off here.
                if (fitting < 1 && !part.lines.isEmpty())
                    return false;
                if (fitting < part.lines.size()) {
                    const QString whole = part.text;
                    next.lines = part.lines.mid(fitting);
                    part.lines = part.lines.first(fitting);
                    next.text = linesOf(whole, part.lines, next.lines, &part.text);
                    moved = true;
                }
            }
            rest.items << next;
        }
        if (!moved)
            return false;
        // Both parts are grown again from the template's boxes with their new numbers of lines.
        layout = std::move(head);
        grow(layout);
        grow(rest);
        return true;
    }
    // The text of a wrapped item cut between two runs of its lines: the first run's part goes into
    // `head`, the second's is returned (each as it stands in the text, line breaks and all).
    static QString linesOf(const QString& text, const QStringList& first, const QStringList& second,
                           QString* head) {
        // Lines are found one after another in the text with '\r' removed. Example: 'ab cd ef'
        // wrapped as 'ab', 'cd' then 'ef' gives the head 'ab cd', up to the end of 'cd', and the
        // rest 'ef', from where 'ef' starts.
        QString plain = text;
        plain.remove(u'\r');
        qsizetype at = 0, headEnd = 0, restStart = -1;
        for (int i = 0; i < first.size() + second.size(); ++i) {
            const QString& line = i < first.size() ? first[i] : second[i - first.size()];
            const qsizetype found = plain.indexOf(line, at);
            if (found < 0) { // cannot happen for lines wrapped from this text; the lines themselves then
                *head = first.join(u'\n');
                return second.join(u'\n');
            }
            if (i == first.size())
                restStart = found;
            at = found + line.size();
            if (i == first.size() - 1)
                headEnd = at;
        }
        *head = plain.left(headEnd);
        return plain.mid(restStart);
    }
    void place(int band) { put(layOut(band)); }
    void put(const BandLayout& layout) {
        // Items were placed relative to their band; here they move onto the page, margins
        // included, so painting adds no margins of its own. The band's record keeps where its
        // items start in the page's list and how many there are.
        const QPointF origin(m_layout.marginsMm.left(), m_layout.marginsMm.top() + m_y);
        PreparedPage& page = m_out->pages.last();
        page.bands.append({&m_layout.bands[layout.band], int(page.items.size()), int(layout.items.size()),
                           QRectF(origin, QSizeF(m_layout.pageMm.width() - m_layout.marginsMm.left() -
                                                     m_layout.marginsMm.right(),
                                                 layout.heightMm))});
        for (PlacedItem placed : layout.items) {
            placed.mm.translate(origin);
            page.items << placed;
        }
        m_y += layout.heightMm;
    }
    BandLayout layOut(int band) {
        // Bands without expressions never meet the interrupt.
        if (m_expr.timedOut())
            throw ReportError(QStringLiteral("报表运行超过 %1 秒，已中止。").arg(m_expr.timeLimitText()));
        const ReportBand& b = m_layout.bands[band];
        BandLayout out;
        out.band = band;
        for (int i = 0; i < b.items.size(); ++i) {
            const ReportItem& item = b.items[i];
            PlacedItem placed;
            placed.item = &item;
            placed.mm = item.mm;
            if (item.kind == ReportItem::Kind::Text) {
                // number tells the fitter whether the text shows a number, as Expressions::text
                // decides it.
                placed.text = m_expr.text(m_compiled[band][i], *this, &placed.number);
                fit(placed);
            } else if (item.kind == ReportItem::Kind::Picture) {
                placed.image = picture(item);
            }
            out.items << placed;
        }
        grow(out);
        return out;
    }
    // Makes the band as tall as its growing texts' lines need, from the template's boxes.
    void grow(BandLayout& out) {
        const ReportBand& b = m_layout.bands[out.band];
        double extra = 0;
        for (PlacedItem& placed : out.items) {
            const ReportItem& item = *placed.item;
            // Every box starts again from the template's, so growing after a split measures from
            // the template and not from a grown box.
            placed.mm = item.mm;
            // A growing text keeps half a millimetre above and below its lines.
            if (item.kind == ReportItem::Kind::Text && item.overflow == ReportItem::Overflow::Grow &&
                placed.lineMm * double(placed.lines.size()) > item.mm.height())
                extra = std::max(extra, placed.lineMm * double(placed.lines.size()) + 1.0 - item.mm.height());
        }
        out.heightMm = b.heightMm;
        if (extra > 1e-6) {
            // Whatever reaches down to the band's bottom edge (frames of the row, its lines) goes
            // down with it.
            const double bottom = b.heightMm - 0.05;
            for (PlacedItem& placed : out.items) {
                QRectF& r = placed.mm;
                // A line's ends that lie on the bottom edge move down: a horizontal line there
                // moves down by the growth, and a vertical one reaching it gets longer.
                if (placed.item->kind == ReportItem::Kind::Line) {
                    if (r.top() >= bottom)
                        r.setTop(r.top() + extra);
                    if (r.bottom() >= bottom)
                        r.setBottom(r.bottom() + extra);
                } else if (r.bottom() >= bottom) {
                    r.setBottom(r.bottom() + extra);
                } else if (placed.item->overflow == ReportItem::Overflow::Grow) {
                    // A growing text higher up gets the height of its own lines, not the band's
                    // growth.
                    r.setHeight(std::max(r.height(), placed.lineMm * double(placed.lines.size()) + 1.0));
                }
            }
            out.heightMm += extra;
        }
    }
    void fit(PlacedItem& placed) {
        const ReportItem& item = *placed.item;
        // Each item's font is made once, with itemFont; the fitter gives the font, the lines and
        // the line height the text is set in.
        auto font = m_fonts.find(&item);
        if (font == m_fonts.end())
            font = m_fonts.insert(&item, itemFont(item));
        const FittedText fitted = m_fitter.fit(item, *font, placed.text, placed.number);
        placed.font = fitted.font;
        placed.lines = fitted.lines;
        placed.lineMm = fitted.lineMm;
    }
    // After an aggregate has walked a source's rows: the row the band was on.
    void visitRow(const QString& source, int row) override { setRow(source, row, false); }
    void restoreRow(const QString& source) override {
        const auto it = m_current.constFind(source.toLower());
        // Sources on detail rows are left where the aggregate left them; others go back to the row
        // setRow last remembered, or to no row.
        if (m_detailRows.contains(source.toLower()))
            return;
        setRow(source, it != m_current.constEnd() ? it.value() : -1);
    }
    QImage picture(const ReportItem& item) {
        // A fixed file is read relative to the program's directory. Otherwise field is
        // 'Source.Field': a byte array is image data, and any other non-empty value is a file path
        // relative to the program's directory. A file that cannot be read gives a null image,
        // which painting skips.
        if (!item.file.isEmpty())
            return QImage(QDir(m_programDir).filePath(item.file));
        const qsizetype dot = item.field.indexOf(u'.');
        const ReportRows* t = m_data.source(item.field.left(dot));
        if (!t || dot < 0)
            throw ReportError(QStringLiteral("图片字段无效：%1").arg(item.field));
        const int f = t->fieldIndex(item.field.mid(dot + 1));
        if (f < 0)
            throw ReportError(QStringLiteral("数据源没有字段 %1").arg(item.field));
        // The row remembered for the source, or its table's current row when none is.
        const int row = m_current.value(item.field.left(dot).toLower(), t->current());
        const QVariant v = t->value(row, f);
        QImage img;
        if (v.typeId() == QMetaType::QByteArray)
            img.loadFromData(v.toByteArray());
        else if (!v.toString().isEmpty())
            img.load(QDir(m_programDir).filePath(v.toString()));
        return img;
    }

    const ReportTemplate& m_layout;
    const ReportSnapshot& m_data;
    QString m_programDir;
    ReportLimits m_limits;
    TaskProgress* m_progress;
    Expressions m_expr;
    QList<QList<QList<Expressions::Part>>> m_compiled; // band -> item -> parts
    TextFitter m_fitter;
    QHash<const ReportItem*, QFont> m_fonts;
    QList<int> m_conditions;
    PreparedReport* m_out = nullptr;
    double m_y = 0;
    double m_bodyTop = 0; // where the page's bands begin below its headers (and the report's title)
    double m_contentHeight = 0;
    double m_footerHeight = 0;
    int m_rows = 0;
    // Lower-case source -> the rows aggregates over it cover, set by sections and narrowed by
    // group footers.
    QHash<QString, QVector<int>> m_scope;
    // Lower-case source -> the row setRow last remembered for it.
    QHash<QString, int> m_current;
    QHash<QString, const ReportRows*> m_detailRows; // lower-case source -> the detail rows it is on
};

} // namespace

void CompileReportText(const QString& text, const ReportSnapshot& sources) {
    // A throwaway expression set with its own script engine: the text is compiled, nothing runs,
    // and the first problem comes out as a ReportError.
    Expressions expressions(sources, {}, std::chrono::milliseconds(ReportLimits().timeLimitMs));
    expressions.compileText(text);
}

PreparedReport PrepareReport(const ReportTemplate& layout, const ReportData& data, const QString& programDir,
                             const ReportLimits& limits) {
    // Reads a snapshot of the sources the template uses, then prepares the report from it.
    return PrepareReport(layout, TakeReportSnapshot(layout, data), programDir, limits);
}

PreparedReport PrepareReport(const ReportTemplate& layout, const ReportSnapshot& data,
                             const QString& programDir, const ReportLimits& limits, TaskProgress* progress) {
    // Placed items and page bands point into this copy's bands; the result holds the copy, so
    // those pointers stay valid for as long as the report is kept.
    auto shared = std::make_shared<const ReportTemplate>(layout);
    try {
        Renderer renderer(*shared, data, programDir, limits, progress);
        PreparedReport out = renderer.run();
        out.layout = shared;
        return out;
    } catch (const ReportError& e) {
        // Each error is prefixed with the template's file name, else its name, else a fixed
        // unnamed label.
        const QString name = !layout.fileName.isEmpty() ? layout.fileName
                             : !layout.name.isEmpty()   ? layout.name
                                                        : QStringLiteral("（未命名）");
        throw ReportError(QStringLiteral("报表模板 %1：%2").arg(name, e.message()));
    }
}

namespace {

// Paints pages, keeping each item's font from page to page: a font made afresh for every text is
// looked up in the font database again, which cost more than drawing the text.
class PagePainter {
public:
    // Pixels per millimetre: the logical dots per inch divided by 25.4, times the scale; a 300 dpi
    // device at scale 1 gives about 11.8.
    PagePainter(QPainter& painter, const PreparedReport& report, double scale)
        : m_painter(painter), m_report(report), m_scale(scale),
          m_dpm(painter.device()->logicalDpiX() / 25.4 * scale) {}

    void paint(int page) {
        // A page number out of range paints nothing.
        if (page < 0 || page >= m_report.pages.size())
            return;
        QPainter& painter = m_painter;
        for (const PlacedItem& p : m_report.pages[page].items) {
            const ReportItem& item = *p.item;
            // One pen for the lines and the text of an item: the text takes only its colour, and
            // fewer changes of pen keep the PDF's page streams short.
            QPen pen(item.color);
            // A line is never thinner than half a device pixel.
            pen.setWidthF(std::max(0.5, item.lineWidthMm * m_dpm));
            const QRectF r = px(p.mm);
            switch (item.kind) {
            case ReportItem::Kind::Line:
                painter.setPen(pen);
                painter.drawLine(r.topLeft(), r.bottomRight());
                break;
            case ReportItem::Kind::Rect:
                if (item.fill.isValid())
                    painter.fillRect(r, item.fill);
                painter.setPen(pen);
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(r);
                break;
            case ReportItem::Kind::Picture:
                if (!p.image.isNull())
                    painter.drawImage(r, p.image);
                break;
            case ReportItem::Kind::Text: {
                if (item.fill.isValid())
                    painter.fillRect(r, item.fill);
                painter.setPen(pen);
                if (item.frame) {
                    painter.setBrush(Qt::NoBrush);
                    painter.drawRect(r);
                }
                // The lines as the preparation set them, the block placed by the item's alignment.
                const std::pair<const ReportItem*, double> key(&item, p.font.pointSizeF());
                auto font = m_fonts.find(key);
                if (font == m_fonts.end()) {
                    QFont f = p.font;
                    // The scale enlarges the font along with the page, while positions are scaled
                    // by m_dpm.
                    f.setPointSizeF(p.font.pointSizeF() * m_scale);
                    font = m_fonts.emplace(key, std::make_unique<ItemFont>(f, painter.device())).first;
                }
                painter.setFont(font->second->font);
                const double pad = kTextPaddingMm * m_dpm;
                const double line = p.lineMm * m_dpm;
                const double block = line * double(p.lines.size());
                double top = r.top();
                if (item.align & Qt::AlignBottom)
                    top = r.bottom() - block;
                else if (item.align & Qt::AlignVCenter)
                    top = r.top() + (r.height() - block) / 2;
                // Each line is centred vertically in its own row, `line` high, with the item's
                // horizontal alignment.
                const int flags = int(item.align & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter;
                for (const QString& text : p.lines) {
                    font->second->text.draw(painter, QRectF(r.left() + pad, top, r.width() - 2 * pad, line),
                                            flags, text);
                    top += line;
                }
                break;
            }
            }
        }
    }

private:
    QRectF px(const QRectF& mm) const {
        return QRectF(mm.left() * m_dpm, mm.top() * m_dpm, mm.width() * m_dpm, mm.height() * m_dpm);
    }

    QPainter& m_painter;
    const PreparedReport& m_report;
    double m_scale;
    double m_dpm;
    struct ItemFont {
        ItemFont(const QFont& f, QPaintDevice* device) : font(f), text(f, device) {}
        QFont font;
        LineText text;
    };
    std::map<std::pair<const ReportItem*, double>, std::unique_ptr<ItemFont>> m_fonts;
};

} // namespace

void PaintReportPage(QPainter& painter, const PreparedReport& report, int page, double scale) {
    // A new page painter per call, so its font cache lasts for one page only.
    PagePainter(painter, report, scale).paint(page);
}

bool ExportReportPdf(const PreparedReport& report, const QString& file, QString* error,
                     TaskProgress* progress) {
    // Made in memory and written as a whole, so a failing disk leaves the previous file as it was:
    // the PDF writer ignores failed writes.
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&pdf);
        writer.setResolution(300);
        writer.setPageSize(QPageSize(report.pageMm, QPageSize::Millimeter));
        // The placed items already include the template's margins.
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setCreator(QStringLiteral("Dovrel报价管理软件"));
        QPainter painter;
        if (!painter.begin(&writer)) {
            *error = QStringLiteral("无法生成 PDF 文件 %1").arg(QDir::toNativeSeparators(file));
            return false;
        }
        // One page painter serves every page, so fonts and their glyph caches are made once for
        // the whole document.
        PagePainter pagePainter(painter, report, 1.0);
        // An empty report still gives one blank page.
        const int pages = int(std::max<qsizetype>(1, report.pages.size()));
        if (progress)
            progress->total = pages;
        for (int p = 0; p < pages; ++p) {
            // Cancellation is checked before each page.
            ThrowIfCancelled(progress);
            if (p > 0)
                writer.newPage();
            pagePainter.paint(p);
            if (progress)
                progress->done = p + 1;
        }
        // Ending the painter finishes the PDF in the buffer; the file is written only after the
        // writer is gone, with the whole document at once.
        if (!painter.end()) {
            *error = QStringLiteral("无法生成 PDF 文件 %1").arg(QDir::toNativeSeparators(file));
            return false;
        }
    }
    return WriteFileWhole(file, pdf.data(), error);
}

#include "ReportEngine.moc"
