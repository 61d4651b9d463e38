#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVector>

#include "core/StoredKeys.h"

class DbConnection;

// The business state of a document that a later revision replaces.
inline const QString kEstateRevised = QString::fromUtf8(StoredKeys::Estate::Revised);

// Revises a stored document: a new document of the same type with every header column and every line
// of the revised one, remembering its code in RevisionOf. The new document is "处理中", made `now` by the
// operator, not audited, and valid until the revised one's validity date, or when that has passed
// `validityDays` days from `now` (none when it has none); it keeps the counterparty's reference
// (SourceBill). Its lines keep their values, dates and links (CorrelativeCode) and are "处理中". The
// revised document becomes "已修订".
//
// One unit of work: all of it or nothing. The new code comes from the type's series of the business
// date and is worked out again when another station takes it first. Returns the new code; throws
// DatabaseError when the document is gone, already revised (by another station, say) into a revision
// that is still stored, or a row is refused.
QString ReviseBill(DbConnection& conn, const QString& code, const QDate& businessDate, const QDateTime& now,
                   const QString& operatorName, int validityDays = 0);

struct RevisionEntry {
    QString code;
    QDateTime addDate;
    QString estate;
    QString maker;
    bool shown = false; // the document the chain was asked for
};

// The chain of revisions the document belongs to, from the first document to the latest revision,
// a generation after the other (each ordered by addDate and code). A document never revised (nor a
// revision) gives itself alone; a code that is not stored gives none. A loop in the links ends at a
// code already seen, and is ordered by addDate and code alone.
QVector<RevisionEntry> RevisionChain(DbConnection& conn, const QString& code);

// The latest revision of a revised document, following RevisionOf forward; empty when there is none.
QString LatestRevision(DbConnection& conn, const QString& code);
