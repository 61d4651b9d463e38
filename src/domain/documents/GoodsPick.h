#pragma once

#include "core/StoredRow.h"
#include "core/TableObject.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <utility>

class DbConnection;

// What the goods picker does with the goods and the document lines, without a window.

// The search of the picker's four boxes, in the order code, name, spec, model: the last box that is
// not empty filters, its column containing the text as typed (quotes, "%" and "_" are plain
// characters). No condition when every box is empty.
QList<FilterCondition> GoodsSearchFilter(const QString& code, const QString& name, const QString& spec,
                                         const QString& model);

// Every goods record but the ones picked (by Code); no condition when none was picked.
QList<FilterCondition> GoodsExclusion(const QStringList& pickedCodes);

// The goods record current in `goods` as it is stored at the moment of picking: the list may have
// been read before another station changed it, and a price nobody saw must not go into a document.
// Throws DatabaseError when it has been deleted meanwhile.
StoredRow PickedGoods(const TableObject& goods);

// The line columns a pick writes from a goods record, in order: the goods texts, code, model, spec,
// units, safety and prices (an empty price gives 0), the state "处理中", and the dates of the current
// header (制单日期 for AddDate and SendDate, 有效截止 for ValidityDate; an empty header date gives an
// empty line date). The goods remark only when `withRemark`.
QList<std::pair<QString, QVariant>> GoodsLineValues(const StoredRow& goods, const TableObject& header,
                                                    bool withRemark);

// Writes them, from the current goods record as stored now (PickedGoods), into the line being added
// or edited; its other columns keep what they hold.
void FillLineFromGoods(TableObject& line, const TableObject& goods, const TableObject& header,
                       bool withRemark);

// Stores a new line of the document `billCode` with them (no remark), from the current goods record
// as stored now, as one statement with bound values; throws DatabaseError when the document or the
// goods record no longer exists (nothing is stored) or the database refuses the line.
void StoreGoodsLine(DbConnection& conn, const QString& billCode, const TableObject& goods,
                    const TableObject& header);
