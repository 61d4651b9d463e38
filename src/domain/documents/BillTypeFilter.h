#pragma once

#include <QList>
#include <QString>
#include <optional>

// The document-type box of the query screens: the texts offered and the document type each selects.
struct BillTypeChoice {
    QString text;       // "客户询价单" and the others
    QString identifier; // "KX" ...; empty for "所有单据"
};

// The five texts in the order the box offers them, starting with "客户询价单".
const QList<BillTypeChoice>& BillTypeChoices();
// The type a text selects: the identifier, an empty text for "所有单据", nothing for any other text
// (the box accepts typing).
std::optional<QString> BillTypeOfText(const QString& text);
