#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// A minimal RFC 4180 reader for the files the exports write, enough to prove the quoting reads back.
namespace TestCsv {

// One field, with whether it stood in quotes (a spreadsheet that quotes text cells tells a text from
// a number or a date that way).
struct Cell {
    QString text;
    bool quoted = false;
};

inline QList<QList<Cell>> cells(const QString& text, QChar separator = u',') {
    QList<QList<Cell>> rows;
    QList<Cell> row;
    Cell field;
    bool inQuotes = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (inQuotes) {
            if (c == u'"' && i + 1 < text.size() && text.at(i + 1) == u'"') {
                field.text += u'"';
                ++i;
            } else if (c == u'"') {
                inQuotes = false;
            } else {
                field.text += c;
            }
        } else if (c == u'"') {
            inQuotes = true;
            field.quoted = true;
        } else if (c == separator) {
            row << field;
            field = {};
        } else if (c == u'\n') {
            row << field;
            rows << row;
            row.clear();
            field = {};
        } else if (c != u'\r') {
            field.text += c;
        }
    }
    return rows;
}

// The fields' texts alone.
inline QList<QStringList> texts(const QString& text, QChar separator = u',') {
    QList<QStringList> rows;
    for (const QList<Cell>& row : cells(text, separator)) {
        QStringList out;
        for (const Cell& cell : row)
            out << cell.text;
        rows << out;
    }
    return rows;
}

} // namespace TestCsv
