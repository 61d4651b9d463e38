/*
 * Maps a list mark to one of two constant record-set descriptions, built once on the first call
 * and returned by reference so callers may keep them.
 */
#include "ListSets.h"

const ListSet& ListSetFor(const QString& listMark) {
    static const ListSet goods{QStringLiteral("Goods"), QStringLiteral("T_Goods"), QStringLiteral("Goods"),
                               QStringLiteral("名称"),  QStringLiteral("货物"),    Rights::AddGoods,
                               Rights::EditGoods,       Rights::DeleteGoods,       Rights::PrintGoods,
                               Rights::ExportGoods};
    static const ListSet contacts{
        QStringLiteral("Cout"), QStringLiteral("T_Cout"), QStringLiteral("Cout"), QStringLiteral("往来名称"),
        QStringLiteral("往来"), Rights::AddContact,       Rights::EditContact,    Rights::DeleteContact,
        Rights::PrintContacts,  Rights::ExportContacts};
    // Only an exact "Cout" picks the contacts; any other mark falls back to the goods.
    return listMark == QLatin1String("Cout") ? contacts : goods;
}
