#pragma once

#include "reportcore/ReportTemplate.h"

#include <QList>
#include <QString>

// The Chinese names the designer shows for band kinds, in the order of ReportBand::Kind.
QList<ReportBand::Kind> BandKinds();
QString BandKindName(ReportBand::Kind kind);
// A band's strip caption: its kind, then its data source or group condition.
QString BandCaption(const ReportBand& band);
QString ItemKindName(ReportItem::Kind kind);
// What the report tree shows for an item: its kind and the start of its text or picture source.
QString ItemCaption(const ReportItem& item);
