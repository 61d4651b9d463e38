#include "GoodsRules.h"

#include "core/Numbering.h"
#include "core/RecordRules.h"
#include "core/TableObject.h"

GoodsSave SaveGoods(TableObject& goods, const QString& generatedCode) {
    const QString code = QStringLiteral("Code");
    if (!MissingFields(goods, {QStringLiteral("Type"), QStringLiteral("Name")}).isEmpty())
        return GoodsSave::Missing;
    const bool adding = goods.state() == DataState::Insert;
    const QString shown = goods.value(code).toString();
    if (adding && !generatedCode.isEmpty() && shown == generatedCode) {
        DbConnection& conn = *goods.connection();
        PostUniqueCode(goods, code, [&] {
            return GetNewGoodsCode(conn, goods.value(QStringLiteral("Type")).toString(),
                                   QStringLiteral("T_Goods"), code);
        });
        return GoodsSave::Saved;
    }
    // A typed code already stored is told before anything is written; the unique index still refuses
    // one that another station saves in the meantime.
    if (adding && !shown.isEmpty() &&
        ValueExists(*goods.connection(), QStringLiteral("T_Goods"), code, shown))
        return GoodsSave::Duplicate;
    return PostUniqueCode(goods, code) == CodeSave::Duplicate ? GoodsSave::Duplicate : GoodsSave::Saved;
}
