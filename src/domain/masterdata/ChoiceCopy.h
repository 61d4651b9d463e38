#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <optional>

class TableObject;

// The current row of the list browser as text, by column name (any case), taken when "选择&S" is
// pressed: the opener reads it after the list has moved on or closed.
class ListRow {
public:
    ListRow() = default;
    // The table's current row as shown; an empty row when the table shows none.
    explicit ListRow(const TableObject& table);
    // The table's current row as it is stored at this moment (its calculated columns as shown): the
    // list may have been read before another station changed the record, and the opener must not
    // take values nobody saw. An empty row when the table shows none; throws DatabaseError when the
    // record has been deleted meanwhile.
    static ListRow stored(const TableObject& table);

    // The column's text; empty for a column the row does not have.
    QString text(const QString& column) const;
    bool isEmpty() const { return m_texts.isEmpty(); }

private:
    QHash<QString, QString> m_texts; // lower-case column -> text
};

// What a selection mode copies from the chosen list row into its opener.
struct ChoiceCopy {
    struct Field {
        QString listColumn;
        QString target; // a field of the opener's record, or "Object" for the detail query's box
    };
    QList<Field> fields;
    QString focus; // the opener's field that takes the focus afterwards; empty: none

    // The texts to write, target -> text, in the order of the fields.
    QList<std::pair<QString, QString>> values(const ListRow& row) const;
    // Writes the texts into the opener's record being edited (every target a field of `record`).
    void writeInto(TableObject& record, const ListRow& row) const;
};

// The copy of a selection mode ("报价单据", "货物寄送" and the others); none for a mode that copies
// nothing.
std::optional<ChoiceCopy> ChoiceCopyFor(const QString& choiceMark);
