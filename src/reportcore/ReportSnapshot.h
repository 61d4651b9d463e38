#pragma once

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

class ReportData;
struct ReportTemplate;

// The rows of one data source as a report reads them: only the fields its template names, copied
// from the table object on the thread that owns it, so the pages can be laid out on another thread.
class ReportRows {
public:
    int fieldIndex(const QString& name) const { return m_index.value(name.toLower(), -1); }
    QString fieldName(int field) const { return m_names.value(field); }
    int rowCount() const { return m_rowCount; }
    int current() const { return m_current; } // the calling window's current row; -1 for none
    QVariant value(int row, int field) const {
        return row >= 0 && row < m_rowCount && field >= 0 && field < m_columns.size() ? m_columns[field][row]
                                                                                      : QVariant();
    }

    void setRows(int count, int current) {
        m_rowCount = count;
        m_current = current;
    }
    // Adds a field by its stored name with a value per row; returns its index.
    int addField(const QString& name, QVector<QVariant> values);
    // Another spelling a template reads the field by (names match in any case anyway).
    void addAlias(const QString& name, int field) { m_index.insert(name.toLower(), field); }

private:
    QStringList m_names;
    QHash<QString, int> m_index; // lower-case name -> field
    QVector<QVector<QVariant>> m_columns;
    int m_rowCount = 0;
    int m_current = -1;
};

struct ReportSnapshot {
    QStringList names;                       // the sources as offered, in order
    QHash<QString, ReportRows> sources;      // lower-case name -> rows
    QHash<int, QVector<ReportRows>> details; // detail band -> its rows under each row of its master
    QDate today;

    const ReportRows* source(const QString& name) const {
        const auto it = sources.constFind(name.toLower());
        return it == sources.constEnd() ? nullptr : &it.value();
    }
};

// Copies what the template reads from the sources: run on the thread the table objects live on.
ReportSnapshot TakeReportSnapshot(const ReportTemplate& layout, const ReportData& data);
