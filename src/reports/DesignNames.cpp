/*
 * Turns report band and item kinds into the Chinese names the designer shows, and builds short
 * captions from them. BandKindName and ItemKindName map each kind to a fixed name. BandCaption and
 * ItemCaption add a detail after that name: the band's source and condition, or the item's text or
 * picture source. BandKinds gives the order in which band kinds are offered.
 */
#include "DesignNames.h"

// The band "kind" choice list is built in this order, and the index chosen there is mapped back
// through this same list, so its order decides only the order in which kinds are offered.
QList<ReportBand::Kind> BandKinds() {
    using K = ReportBand::Kind;
    return {K::ReportTitle, K::PageHeader,  K::MasterData, K::DetailData,
            K::GroupHeader, K::GroupFooter, K::Summary,    K::PageFooter};
}

QString BandKindName(ReportBand::Kind kind) {
    switch (kind) {
    case ReportBand::Kind::ReportTitle:
        return QStringLiteral("报表标题");
    case ReportBand::Kind::PageHeader:
        return QStringLiteral("页眉");
    case ReportBand::Kind::MasterData:
        return QStringLiteral("主数据");
    case ReportBand::Kind::DetailData:
        return QStringLiteral("明细数据");
    case ReportBand::Kind::GroupHeader:
        return QStringLiteral("分组头");
    case ReportBand::Kind::GroupFooter:
        return QStringLiteral("分组尾");
    case ReportBand::Kind::Summary:
        return QStringLiteral("报表合计");
    case ReportBand::Kind::PageFooter:
        return QStringLiteral("页脚");
    }
    // A kind value outside the listed cases yields an empty name.
    return {};
}

QString BandCaption(const ReportBand& band) {
    // Source and condition are each appended after a full-width colon only when non-empty, so a
    // band with both shows kind, source and condition in that order.
    QString caption = BandKindName(band.kind);
    if (!band.source.isEmpty())
        caption += QStringLiteral("：") + band.source;
    if (!band.condition.isEmpty())
        caption += QStringLiteral("：") + band.condition;
    return caption;
}

QString ItemKindName(ReportItem::Kind kind) {
    switch (kind) {
    case ReportItem::Kind::Text:
        return QStringLiteral("文本");
    case ReportItem::Kind::Line:
        return QStringLiteral("线条");
    case ReportItem::Kind::Rect:
        return QStringLiteral("矩形");
    case ReportItem::Kind::Picture:
        return QStringLiteral("图片");
    }
    return {};
}

QString ItemCaption(const ReportItem& item) {
    // A picture shows its file, or its data field when no file is set; other kinds show their
    // text. Text over 30 characters is cut to its first 30 plus an ellipsis, and an empty detail
    // leaves only the kind name.
    QString detail =
        item.kind == ReportItem::Kind::Picture ? (item.file.isEmpty() ? item.field : item.file) : item.text;
    if (detail.size() > 30)
        detail = detail.left(30) + QStringLiteral("…");
    return detail.isEmpty() ? ItemKindName(item.kind)
                            : ItemKindName(item.kind) + QStringLiteral(" ") + detail;
}
