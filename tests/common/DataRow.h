#pragma once

#include <QTest>

// One row of a Qt Test data table, its values in column order: written this way a table reads one
// row a line, where the formatter would break a chain of << between two string literals.
template <class... Values> void dataRow(const char* name, const Values&... values) {
    (QTest::newRow(name) << ... << values);
}
