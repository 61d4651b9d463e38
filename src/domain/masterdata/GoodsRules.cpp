#include "domain/masterdata/GoodsRules.h"

#include "core/Numbering.h"
#include "core/TableObject.h"
#include "domain/masterdata/RecordRules.h"

GoodsSave SaveGoods(TableObject& goods, const QString& generatedCode) {
    const QString code = QStringLiteral("Code");
    if (!MissingFields(goods, {QStringLiteral("Type"), QStringLiteral("Name")}).isEmpty())
        return GoodsSave::Missing;
    const bool adding = goods.state() == DataState::Insert;
    const QString shown = goods.value(code).toString();
    // A code typed and wiped again is no code, as one never typed: empty codes would otherwise
    // collide in the unique index while missing ones do not.
    if (shown.isEmpty() && !goods.value(code).isNull())
        goods.setValue(code, QVariant());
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
