/*
 * Maps the document-type texts of the query screens to type identifiers through one fixed list,
 * which is built once on first use; the lookup walks that list.
 */
#include "domain/documents/BillTypeFilter.h"

const QList<BillTypeChoice>& BillTypeChoices() {
    static const QList<BillTypeChoice> choices{{QStringLiteral("客户询价单"), QStringLiteral("KX")},
                                               {QStringLiteral("问询供应单"), QStringLiteral("XG")},
                                               {QStringLiteral("供应报价单"), QStringLiteral("GB")},
                                               {QStringLiteral("客户报价单"), QStringLiteral("BJ")},
                                               {QStringLiteral("所有单据"), QString()}};
    return choices;
}

// Matching is exact and case-sensitive: "所有单据" gives an engaged empty text, and any text not in
// the list gives nullopt.
std::optional<QString> BillTypeOfText(const QString& text) {
    for (const BillTypeChoice& c : BillTypeChoices())
        if (c.text == text)
            return c.identifier;
    return std::nullopt;
}
