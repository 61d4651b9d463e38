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

BillSave saveInOneUnit(TableObject& header, TableObject& lines) {
    DbConnection& conn = *header.connection();
    TransactionGuard work(conn);
    refuseRevisedMeanwhile(header);
    // Without its stored header the line is dropped; saving the header then tells of the deletion.
    if (pending(lines) && !lockStoredHeader(header))
        lines.cancel();
    if (pending(lines)) {
        try {
            TransactionGuard line(conn);
            lines.post();
            line.commit();
        } catch (const DatabaseError&) {
            // The header is what the user saves; a line that cannot be stored must not stop it.
            lines.cancel();
        }
    }
    if (header.state() == DataState::Browse)
        header.edit();
    try {
        TransactionGuard row(conn);
        header.post();
        row.commit();
    } catch (const RecordChangedError& e) {
        // A header changed meanwhile is still there, locked: its line is kept. A deleted one takes
        // none with it.
        if (e.kind() == RecordChangedError::Changed)
            work.commit();
        throw;
    } catch (const DatabaseError&) {
        work.commit(); // the line stays stored, the header pending as typed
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

void DeleteBillWithLines(TableObject& header, TableObject& lines) {
    lines.cancel();
    header.cancel();
    if (header.isEmpty())
        return;
    const QString code = header.value(QStringLiteral("BillCode")).toString();
    DbConnection& conn = *header.connection();
    {
        TransactionGuard work(conn);
        // A header without a code owns no lines: lines with an empty code are nobody's.
        if (!code.isEmpty())
            conn.exec(QStringLiteral("DELETE FROM T_BillDetail WHERE BillCode = ?"), {code});
        header.remove();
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

BillSave SaveBill(TableObject& header, TableObject& lines, const QString& counterparty) {
    if (counterparty.isEmpty())
        return BillSave::MissingCounterparty;
    try {
        return saveInOneUnit(header, lines);
    } catch (const RecordChangedError&) {
        // The lines are shown as they are stored.
        lines.cancel();
        if (lines.isActive())
            lines.refresh();
        throw;
    }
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
