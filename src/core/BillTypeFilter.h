#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The document-type box of the query screens: the five texts it offers, in its order, the first being
// the one it starts on and the last, "所有单据", the one that selects every type.
const QStringList& BillTypeTexts();

// The type code a box text selects: "客户询价单" KX, "问询供应单" XG, "供应报价单" GB, "客户报价单" BJ.
// None for "所有单据" and for a text the box does not offer (BillTypeTexts() tells them apart).
std::optional<QString> BillTypeCode(const QString& boxText);
