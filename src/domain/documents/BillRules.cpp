#include "domain/documents/BillRules.h"

#include "core/DbConnection.h"
#include "core/Dialect.h"
#include "core/Numbering.h"
#include "core/Schema.h"
#include "core/TableObject.h"
#include "core/TransactionGuard.h"
#include "domain/documents/BillRevision.h"
#include "domain/documents/BillValidity.h"

#include <QSqlQuery>

namespace {
const QString kEstateOpen = QStringLiteral("处理中");

bool pending(const TableObject& t) {
    return t.state() == DataState::Insert || t.state() == DataState::Edit;
}

// Inside a unit of work: locks the header's stored row so that no station deletes it before the
// work commits; false when another station has deleted it already. A line stored under its code
// then would turn up under the next document that gets the code.
bool lockStoredHeader(const TableObject& header) {
    DbConnection& conn = *header.connection();
    QSqlQuery q =
        conn.exec(QStringLiteral("SELECT ID FROM T_Bill WHERE ID = ?") + conn.dialect().rowLockClause(),
                  {header.value(QStringLiteral("ID"))});
    return q.next();
}

// Inside a unit of work: refuses the save of a document that another station has revised since it
// was shown. What is typed here would land in the superseded document, unseen by whoever works on
// its revision.
void refuseRevisedMeanwhile(const TableObject& header) {
    if (header.state() == DataState::Insert)
        return;
    DbConnection& conn = *header.connection();
    const Dialect& d = conn.dialect();
    QSqlQuery q = conn.exec(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = ?")
                                    .arg(d.quote(QStringLiteral("Estate")), d.quote(kRowVersion),
                                         d.quote(QStringLiteral("T_Bill")), d.quote(QStringLiteral("ID"))) +
                                d.rowLockClause(),
                            {header.value(QStringLiteral("ID"))});
    if (!q.next() || q.value(0).toString() != kEstateRevised ||
        q.value(1).toLongLong() == header.value(kRowVersion).toLongLong())
        return;
    q.finish();
    const QString code = header.value(QStringLiteral("BillCode")).toString();
    const QString latest = LatestRevision(conn, code);
    throw DatabaseError((latest.isEmpty()
                             ? QStringLiteral("单据“%1”已被其他工作站设为“已修订”。").arg(code)
                             : QStringLiteral("单据“%1”已被其他工作站修订为“%2”。").arg(code, latest)) +
                        QStringLiteral("修改没有保存，请取消后在最新的版本中修改。"));
}

// Names the field for a message: its caption where the caller knows one.
QString fieldName(const FieldCaption& caption, const QString& field) {
    const QString shown = caption ? caption(field) : QString();
    return shown.isEmpty() ? field : shown;
}

// The line being saved, for a message: its number in the grid and its goods.
QString linePrefix(const TableObject& lines) {
    const QString goods = lines.value(QStringLiteral("GoodsName")).toString();
    return goods.isEmpty() ? QStringLiteral("第%1行明细：").arg(lines.recNo() + 1)
                           : QStringLiteral("第%1行明细（%2）：").arg(lines.recNo() + 1).arg(goods);
}

// Saves the pending line; a refusal names the line and, where it can, the field.
void postLine(TableObject& lines, const FieldCaption& caption) {
    // Named before the post: a line another station deleted is gone after it.
    const QString prefix = linePrefix(lines);
    try {
        lines.post();
    } catch (const RecordChangedError& e) {
        throw RecordChangedError(e.kind(), prefix + e.summary());
    } catch (const FieldTooLongError& e) {
        throw DatabaseError(prefix + QStringLiteral("“%1”最多能存%2个字，输入的内容太长。单据没有保存。")
                                         .arg(fieldName(caption, e.field()))
                                         .arg(e.size()));
    } catch (const DatabaseError& e) {
        throw DatabaseError(DatabaseError::Kind::Other,
                            prefix + QStringLiteral("这一行不能保存，单据没有保存。"), e.message());
    }
}

// Both tables keep what was typed when another station changed their row meanwhile.
class KeepInput {
public:
    KeepInput(TableObject& header, TableObject& lines)
        : m_header(header), m_lines(lines), m_wasHeader(header.keepsInputWhenStale()),
          m_wasLines(lines.keepsInputWhenStale()) {
        header.setKeepInputWhenStale(true);
        lines.setKeepInputWhenStale(true);
    }
    ~KeepInput() {
        m_header.setKeepInputWhenStale(m_wasHeader);
        m_lines.setKeepInputWhenStale(m_wasLines);
    }

private:
    TableObject& m_header;
    TableObject& m_lines;
    bool m_wasHeader, m_wasLines;
};

// The line and the header in one unit of work: all of it is stored or none, and whatever is refused
// or cut off leaves both pending as typed (the tables undo their posts when the unit rolls back).
BillSave saveInOneUnit(TableObject& header, TableObject& lines, const FieldCaption& caption) {
    DbConnection& conn = *header.connection();
    KeepInput keep(header, lines);
    TransactionGuard work(conn);
    refuseRevisedMeanwhile(header);
    if (!lockStoredHeader(header)) {
        // Another station deleted the document: nothing typed into it can be stored.
        work.rollback();
        lines.cancel();
        header.cancel();
        header.reread(); // drops the document and throws
        throw RecordChangedError(RecordChangedError::Deleted);
    }
    if (pending(lines))
        postLine(lines, caption);
    if (header.state() == DataState::Browse)
        header.edit();
    try {
        header.post();
    } catch (const RecordChangedError&) {
        throw;
    } catch (const FieldTooLongError& e) {
        throw DatabaseError(QStringLiteral("“%1”最多能存%2个字，输入的内容太长。单据没有保存。")
                                .arg(fieldName(caption, e.field()))
                                .arg(e.size()));
    } catch (const DatabaseError&) {
        return BillSave::Failed;
    }
    work.commit();
    return BillSave::Saved;
}
} // namespace

bool IsAudited(const TableObject& header) {
    return header.isActive() && !header.isEmpty() && header.value(QStringLiteral("AuditOrNot")).toBool();
}

void KeepToType(TableObject& header, const QString& type) {
    if (header.filtered()) {
        for (const FilterCondition& c : header.filter())
            if (c.field.compare(QLatin1String("Identifier"), Qt::CaseInsensitive) == 0 &&
                c.op == FilterCondition::Op::Equal && c.value.toString() == type)
                return;
    }
    if (header.state() != DataState::Browse)
        return; // a pending row is not left by a change of filter
    // Lifted first, so that the current row stays current where it belongs to the type.
    header.setFiltered(false);
    header.setFilter({{QStringLiteral("Identifier"), FilterCondition::Op::Equal, type}});
    header.setFiltered(true);
}

QString CreateBill(TableObject& header, TableObject& lines, const TableObject* company, const NewBill& bill) {
    header.append();
    QString code;
    try {
        header.setValue(QStringLiteral("ValidityDate"), ValidUntil(bill.now, bill.validityDays));
        header.setValue(QStringLiteral("addDate"), bill.now);
        header.setValue(QStringLiteral("Cass"), 0);
        header.setValue(QStringLiteral("Estate"), kEstateOpen);
        header.setValue(QStringLiteral("Maker"), bill.operatorName);
        header.setValue(QStringLiteral("Identifier"), bill.type);
        header.setValue(QStringLiteral("AuditOrNot"), false);
        DbConnection& conn = *header.connection();
        code = PostWithFreshCode(header, QStringLiteral("BillCode"), [&] {
            return GetNewBillCode(conn, QStringLiteral("T_Bill"), bill.prefix, bill.businessDate,
                                  QStringLiteral("BillCode"), bill.type);
        });
    } catch (...) {
        header.cancel();
        throw;
    }
    header.edit();
    if (company && company->isActive() && !company->isEmpty()) {
        for (const auto& [from, to] : {std::pair{"Name", "OurName"},
                                       {"Contact", "OurPrincipal"},
                                       {"Tel", "OurTel"},
                                       {"Fax", "OurFax"}})
            header.setValue(QString::fromLatin1(to), company->value(QString::fromLatin1(from)));
    }
    AddBillLine(lines, header);
    return code;
}

void AddBillLine(TableObject& lines, const TableObject& header) {
    TransactionGuard work(*lines.connection());
    // A line added to a superseded version would stay there, unseen in the revision.
    refuseRevisedMeanwhile(header);
    if (!lockStoredHeader(header))
        throw RecordChangedError(RecordChangedError::Deleted);
    lines.append();
    lines.setValue(QStringLiteral("Estate"), kEstateOpen);
    const QVariant made = header.value(QStringLiteral("addDate"));
    lines.setValue(QStringLiteral("AddDate"), made);
    lines.setValue(QStringLiteral("ValidityDate"), header.value(QStringLiteral("ValidityDate")));
    lines.setValue(QStringLiteral("SendDate"), made);
    lines.post();
    work.commit();
    lines.edit();
}

void RefuseSuperseded(DbConnection& conn, const QString& code) {
    if (code.isEmpty())
        return;
    const QString current = LatestRevision(conn, code);
    if (!current.isEmpty())
        throw SupersededError(code, current);
}

void EditBill(TableObject& header, TableObject& lines) {
    if (header.isEmpty())
        return;
    header.reread(); // a deleted document is dropped here
    RefuseSuperseded(*header.connection(), header.value(QStringLiteral("BillCode")).toString());
    if (lines.isActive())
        lines.refresh();
    header.edit();
    // A document without lines starts an empty one, stored by the next save.
    if (lines.isEmpty())
        lines.append();
    else
        lines.edit();
}

void DeleteBillWithLines(TableObject& header, TableObject& lines) {
    lines.cancel();
    header.cancel();
    if (header.isEmpty())
        return;
    const QString code = header.value(QStringLiteral("BillCode")).toString();
    DbConnection& conn = *header.connection();
    {
        TransactionGuard work(conn);
        RefuseSuperseded(conn, code);
        // A header without a code owns no lines: lines with an empty code are nobody's.
        if (!code.isEmpty())
            conn.exec(QStringLiteral("DELETE FROM T_BillDetail WHERE BillCode = ?"), {code});
        const QString revised = header.value(QStringLiteral("RevisionOf")).toString();
        header.remove();
        // The version this one revised is the current one again, unless another revision of it
        // (made elsewhere from an older chain) still stands.
        if (!revised.isEmpty() && LatestRevision(conn, revised).isEmpty())
            conn.exec(
                QStringLiteral("UPDATE T_Bill SET Estate = ?, %1 = %1 + 1 WHERE BillCode = ? AND Estate = ?")
                    .arg(conn.dialect().quote(kRowVersion)),
                {kEstateOpen, revised, kEstateRevised});
        work.commit();
    }
    // The lines shown belonged to the deleted header (or to the one now current): read them again.
    if (lines.isActive())
        lines.refresh();
}

void DiscardBillChanges(TableObject& header, TableObject& lines) {
    lines.cancel();
    header.cancel();
}

BillSave SaveBill(TableObject& header, TableObject& lines, const QString& counterparty,
                  const FieldCaption& caption) {
    if (counterparty.isEmpty())
        return BillSave::MissingCounterparty;
    return saveInOneUnit(header, lines, caption);
}

bool ToggleAudit(TableObject& header, const QString& operatorName, const QDateTime& now) {
    const bool browsing = header.state() == DataState::Browse;
    if (browsing)
        header.edit();
    const bool audit = !header.value(QStringLiteral("AuditOrNot")).toBool();
    header.setValue(QStringLiteral("AuditOrNot"), audit);
    header.setValue(QStringLiteral("AuditDate"), audit ? QVariant(now) : QVariant());
    header.setValue(QStringLiteral("AuditName"), audit ? operatorName : QString());
    if (browsing) {
        try {
            header.post();
        } catch (...) {
            header.cancel(); // the document is browsed as it is stored
            throw;
        }
    }
    return audit;
}
