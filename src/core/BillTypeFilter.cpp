/*
 * Builds the document-type box texts and the code lookup from one fixed table, so the texts the
 * box offers and the codes they select cannot drift apart.
 */
#include "BillTypeFilter.h"

#include <QList>
#include <utility>

namespace {

const QList<std::pair<QString, QString>>& table() {
    static const QList<std::pair<QString, QString>> rows{
        {QStringLiteral("客户询价单"), QStringLiteral("KX")},
        {QStringLiteral("问询供应单"), QStringLiteral("XG")},
        {QStringLiteral("供应报价单"), QStringLiteral("GB")},
        {QStringLiteral("客户报价单"), QStringLiteral("BJ")},
    };
    return rows;
}

} // namespace

const QStringList& BillTypeTexts() {
    // Filled once, on the first call, from the table's texts in table order; the select-everything
    // text is appended last and has no row in the table.
    static const QStringList texts = [] {
        QStringList out;
        for (const auto& row : table())
            out << row.first;
        out << QStringLiteral("所有单据");
        return out;
    }();
    return texts;
}

std::optional<QString> BillTypeCode(const QString& boxText) {
    // An exact, case-sensitive match against each row; the appended last text finds no row and
    // falls through to nullopt.
    for (const auto& [text, code] : table())
        if (text == boxText)
            return code;
    return std::nullopt;
}
