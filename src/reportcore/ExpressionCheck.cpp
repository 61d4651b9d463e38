/*
 * Checks the bracketed expressions of a template text before any report runs, by handing each one
 * to the report engine's compiler over sources that have every field and no rows. ReportSources
 * builds the offered sources once from the table schema, and emptySources turns them into such a
 * snapshot, also once. CheckReportExpression stops at the first expression the compiler refuses.
 * It turns that refusal into a position in the whole text with refusedAt, which looks for the
 * refused name or sign inside that expression.
 */
#include "ExpressionCheck.h"

#include "ReportEngine.h"
#include "core/Schema.h"

#include <QRegularExpression>

namespace {

// The closing bracket that matches the one at `open`, skipping quoted text, as the engine reads it.
qsizetype closingBracket(const QString& s, qsizetype open) {
    int depth = 0;
    QChar quote;
    for (qsizetype i = open; i < s.size(); ++i) {
        const QChar c = s.at(i);
        // Inside a quote nothing counts until the same quote character comes again: in [A + ']']
        // the quoted ']' is skipped and the last one closes.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'[') {
            ++depth;
        } else if (c == u']' && --depth == 0) {
            return i;
        }
    }
    return -1;
}

// Built on first use: one rows object per offered source, with its fields and no rows, keyed by
// the lower-case name, while names keeps the spelling of ReportSources. Compiling against it finds
// sources and fields without reading any data.
const ReportSnapshot& emptySources() {
    static const ReportSnapshot snapshot = [] {
        ReportSnapshot s;
        for (const ReportSourceFields& source : ReportSources()) {
            ReportRows rows;
            for (const QString& field : source.fields)
                rows.addField(field, {});
            s.names << source.name;
            s.sources.insert(source.name.toLower(), rows);
        }
        return s;
    }();
    return snapshot;
}

// Where in the expression the engine's refusal points: the refused name or sign, or the missing
// field, where the message names one; else (a syntax error) the expression's start.
int refusedAt(const QString& expression, const QString& message) {
    // The first alternative takes the refused name or sign from a checkNames refusal, the second
    // the field name from requireField's missing-field message; any other message, such as a
    // script syntax error, gives 0.
    static const QRegularExpression refused(QStringLiteral("不能使用“(.+)”|没有字段 (\\S+)$"));
    const QRegularExpressionMatch m = refused.match(message);
    if (!m.hasMatch())
        return 0;
    const QString what = m.captured(1).isEmpty() ? m.captured(2) : m.captured(1);
    // A name is searched for as a whole word, either standing alone or right after a dot, never
    // inside a longer name; a sign is searched for literally. For 'Bill.Amout + 1' refusing Amout
    // this gives 5.
    const bool word = what.at(0).isLetterOrNumber() || what.at(0) == u'_';
    const QRegularExpression at(
        word ? QStringLiteral("(?<![\\w.])%1\\b|(?<=\\.)%1\\b").arg(QRegularExpression::escape(what))
             : QRegularExpression::escape(what));
    const QRegularExpressionMatch found = at.match(expression);
    return found.hasMatch() ? int(found.capturedStart()) : 0;
}

} // namespace

// Each offered source pairs the name templates use with its table; the fields come from the schema
// without the row-version column, and a table the schema does not know is offered with no fields.
const QList<ReportSourceFields>& ReportSources() {
    static const QList<ReportSourceFields> sources = [] {
        const QList<std::pair<QString, QString>> offered = {
            {QStringLiteral("Bill"), QStringLiteral("T_Bill")},
            {QStringLiteral("BillDetail"), QStringLiteral("T_BillDetail")},
            {QStringLiteral("Goods"), QStringLiteral("T_Goods")},
            {QStringLiteral("Cout"), QStringLiteral("T_Cout")},
            {QStringLiteral("Company"), QStringLiteral("Company")},
            {QStringLiteral("Model"), QStringLiteral("T_Model")},
            {QStringLiteral("Send"), QStringLiteral("T_Send")}};
        QList<ReportSourceFields> out;
        for (const auto& [name, table] : offered) {
            ReportSourceFields source{name, table, {}};
            if (const TableDef* def = Schema::table(table))
                for (const ColumnDef& column : def->columns)
                    if (column.name != kRowVersion)
                        source.fields << column.name;
            out << source;
        }
        return out;
    }();
    return sources;
}

ExpressionProblem CheckReportExpression(const QString& text) {
    qsizetype at = 0;
    while (at < text.size()) {
        const qsizetype open = text.indexOf(u'[', at);
        if (open < 0)
            break;
        const qsizetype close = closingBracket(text, open);
        if (close < 0)
            return {false, int(open), QStringLiteral("表达式缺少“]”")};
        const QString expression = text.mid(open + 1, close - open - 1);
        try {
            CompileReportText(text.mid(open, close - open + 1), emptySources());
        } catch (const ReportError& e) {
            // open + 1 is where the expression starts in the text: in 'Sum: [Bill.Amout + 1]' the
            // '[' is at 5 and the refused field at 5 within the expression, giving 11.
            return {false, int(open + 1 + refusedAt(expression, e.message())), e.message()};
        }
        at = close + 1;
    }
    return {true, -1, {}};
}
