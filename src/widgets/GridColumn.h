#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

// One column of a data grid, as a FieldShow row describes it (or as a screen sets it up).
struct GridColumn {
    QString field;            // the dataset field shown; one the dataset lacks gives an empty column
    QString title;            // the caption
    int width = 0;            // pixels; 0 leaves the default
    bool visible = true;      // hidden columns still count by index
    bool twoDecimals = false; // numbers shown as "0.00"
    bool button = false;      // the cell shows an ellipsis button; the screen handles the click
    bool readOnly = false;
    QColor color;          // background; invalid for the row colours
    QStringList pickItems; // a pick list: the texts shown ...
    QStringList pickKeys;  // ... and the values stored for them (same order)

    static GridColumn titled(const QString& field, const QString& title) {
        GridColumn c;
        c.field = field;
        c.title = title;
        return c;
    }
};
