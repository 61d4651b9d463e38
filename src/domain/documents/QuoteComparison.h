#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVector>

class DbConnection;

// The supplier quotations (GB) of one customer inquiry (KX) side by side, and the quotation (BJ) made
// from the offers picked in them.

// One supplier quotation: a column group of the comparison.
struct QuoteSupplier {
    QString billCode;
    QString name; // the GB header's counterparty
    QDateTime addDate;
    QDateTime validity; // the GB header's ValidityDate
};

// What one supplier quotation offers for one inquiry line; an offer that is not quoted shows empty.
struct QuoteOffer {
    bool quoted = false; // a matching line with a price (a NULL price is no price; 0 is one)
    // A matching line whose price is still the one a copy carried over into it: no offer of the
    // supplier ("未报价"), so not quoted; `price` holds the carried-over price.
    bool carriedOver = false;
    double price = 0;
    QVariant quantity; // the GB line's TNumber
    QString units;     // the GB line's Units; empty when it states none
    QDateTime validity;
    QString deliverMode; // the GB line's, else the GB header's
    bool lowest = false; // at the lowest price above zero of the row (0: a line not filled in yet)
};

// One goods line of the inquiry with every supplier's offer for it, in the order of the suppliers.
struct QuoteRow {
    qint64 lineId = 0; // the KX line's ID
    QString goodsCode, goodsName, goodsModel, goodsSpec, units;
    QVariant quantity; // the KX line's TNumber
    QVector<QuoteOffer> offers;
    // The inquiry line and its offers name more than one unit (per 根 against per 米): their prices are
    // not ranked, no offer is the lowest and none is preselected.
    bool mixedUnits = false;
    int preselected = -1; // the first supplier at the lowest price; -1 when nobody quoted above zero
    // No quantity asked (empty or 0): a quotation from this row quotes a quantity of 0.
    bool withoutQuantity() const { return quantity.isNull() || quantity.toDouble() == 0; }
};

struct QuoteComparison {
    QString inquiryCode;
    QString customer;
    QVector<QuoteSupplier> suppliers; // by addDate, then code
    QVector<QuoteRow> rows;           // in the inquiry's line order
    int unmatchedLines = 0;           // GB lines that match no inquiry line
};

// Reads the inquiry's lines and the GB documents that descend from it: those with a line whose
// CorrelativeCode is the inquiry's code, or the code of an XG document with such a line (one XG level;
// longer chains do not count). The codes of the inquiry's revision chain count as its own; a revised GB
// ("已修订") is left out, its revision standing for it. A GB line goes to an inquiry line of the same
// goods (GoodsCode where both have one, else name, model and spec alike); the n-th such GB line of a
// document goes to the n-th inquiry line of those goods. A GB line whose price is still the one its
// copy carried over (CopiedPrice) is no offer. Units are compared trimmed and without regard to
// case; a GB line without units is taken to be in the inquiry line's. Throws DatabaseError when the
// code is no stored KX document, or a revised one (the latest version is the one compared).
QuoteComparison LoadQuoteComparison(DbConnection& conn, const QString& kxCode);

// The rows picked (`picks` as for GenerateQuotationFromComparison) whose inquiry line asks no
// quantity, in row order: the quotation would quote them at 0, so the user is asked first.
QVector<int> PickedRowsWithoutQuantity(const QuoteComparison& comparison, const QVector<int>& picks);

// The price with a markup in per cent, worked out in decimal from the shortest text of both numbers
// and rounded half away from zero to two places (1.005 at 0 % is 1.01). False when the markup is not
// a number or below -100, or the result is out of range.
bool MarkedUpPrice(double inPrice, double markupPercent, double* result);

// Stores a new BJ for the inquiry's customer with one line per row picked (`picks`: one supplier
// index per row of `comparison`, -1 for none): the inquiry line's goods and quantity, the picked
// offer's price as InPrice, Price marked up as MarkedUpPrice does, and the GB code as CorrelativeCode.
// One unit of work under a fresh code of the BJ series of `businessDate`; the header's counterparty,
// own side and terms are the inquiry's as they are now. Returns the new code. Throws DatabaseError and
// stores nothing when no row is picked, the markup is refused, the inquiry, one of its picked lines or
// a picked GB document has been deleted or revised meanwhile, a picked price or an inquiry quantity is
// no longer the one compared, or a row is refused.
QString GenerateQuotationFromComparison(DbConnection& conn, const QuoteComparison& comparison,
                                        const QVector<int>& picks, double markupPercent,
                                        const QDate& businessDate, const QDateTime& now,
                                        const QString& operatorName = QString());
