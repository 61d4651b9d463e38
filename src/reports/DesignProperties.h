#pragma once

#include "reportcore/ReportTemplate.h"

#include <QList>
#include <QString>
#include <QStringList>

// One row of the object inspector: a key, its caption, its value as text and, for a choice, the texts
// it may take.
struct DesignProperty {
    QString key;
    QString caption;
    QString value;
    QStringList choices; // empty: free text
};

// The properties of an item, a band and the page, and their change from the inspector's text. The
// apply functions change the copy they are given and return false, with the reason, for a value that
// does not fit (a number that is not one, a negative size, a choice not offered).
QList<DesignProperty> ItemProperties(const ReportItem& item);
bool ApplyItemProperty(ReportItem& item, const QString& key, const QString& value, QString* error);
QList<DesignProperty> BandProperties(const ReportBand& band);
bool ApplyBandProperty(ReportBand& band, const QString& key, const QString& value, QString* error);
QList<DesignProperty> PageProperties(const ReportTemplate& layout);
bool ApplyPageProperty(ReportTemplate& layout, const QString& key, const QString& value, QString* error);
