/*
 * Lists the editable properties of a report item, a band and the page as rows of key, caption,
 * value text and choices, and writes an edited row's text back into the object. The list functions
 * format numbers with mm and choices from the same helper lists that the apply functions parse
 * with choice, so a value shown reads back unchanged. Each apply function dispatches on the key
 * and validates with number, choice or color. It reports the reason through error. Item and page
 * share applyFont for their font keys.
 */
#include "DesignProperties.h"

#include "DesignNames.h"

#include <QRegularExpression>
#include <cmath>

namespace {

const QString kYes = QStringLiteral("是");
const QString kNo = QStringLiteral("否");
constexpr double kLargestMm = 100000; // 100 m: anything larger is a slip of the keyboard

// Prints two decimals, then strips trailing zeros and a dot left bare: 12.50 becomes "12.5", and
// 10.00 becomes "10" because the leftmost match starts at the dot, so the zeros before it stay.
QString mm(double v) {
    return QString::number(v, 'f', 2).remove(QRegularExpression(QStringLiteral("\\.?0+$")));
}

// Accepts trimmed text as a finite double that is at least min and at most kLargestMm in
// magnitude. A min at or below -1e9 marks a field with no lower bound and gets the plain message;
// otherwise the message names the minimum as formatted by mm. On failure out is left untouched.
bool number(const QString& text, double min, double* out, QString* error) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    // "nan", "inf" and sizes past any paper read as numbers but cannot be drawn or printed.
    if (!ok || !std::isfinite(v) || v < min || std::abs(v) > kLargestMm) {
        *error = min <= -1e9 ? QStringLiteral("“%1”不是数字。").arg(text)
                             : QStringLiteral("“%1”不是不小于 %2 的数字。").arg(text, mm(min));
        return false;
    }
    *out = v;
    return true;
}

// Matches the text exactly, untrimmed and case-sensitive, against the offered choices and returns
// its index; the error lists every choice.
bool choice(const QString& text, const QStringList& choices, int* out, QString* error) {
    const int at = choices.indexOf(text);
    if (at < 0) {
        *error = QStringLiteral("“%1”不是可选的值（%2）。").arg(text, choices.join(QStringLiteral("、")));
        return false;
    }
    *out = at;
    return true;
}

// Index 0 is left, 1 centre and 2 right, the same order alignIndex returns and the h[] table in
// ApplyItemProperty maps back.
QStringList alignChoices() {
    return {QStringLiteral("左"), QStringLiteral("中"), QStringLiteral("右")};
}
// Indices here are cast to and from ReportItem::Overflow, so their order must follow that enum's
// values.
QStringList overflowChoices() {
    return {QStringLiteral("自动"), QStringLiteral("换行"), QStringLiteral("缩小"), QStringLiteral("加高")};
}
// Index 0 means yes: every yes/no property sets its flag to at == 0.
QStringList yesNo() {
    return {kYes, kNo};
}

// Centre is tested before right, so an alignment with neither flag set, left included, maps to
// index 0.
int alignIndex(Qt::Alignment a) {
    return a & Qt::AlignHCenter ? 1 : (a & Qt::AlignRight ? 2 : 0);
}
// An invalid colour shows as empty text, which color accepts back as "no colour" only where
// mayBeEmpty is set.
QString colorText(const QColor& c) {
    return c.isValid() ? c.name() : QString();
}

// Empty text clears the colour only where mayBeEmpty allows it; any other text goes through
// QColor::fromString after trimming.
bool color(const QString& text, bool mayBeEmpty, QColor* out, QString* error) {
    if (text.trimmed().isEmpty() && mayBeEmpty) {
        *out = QColor();
        return true;
    }
    const QColor c = QColor::fromString(text.trimmed());
    if (!c.isValid()) {
        *error = QStringLiteral("“%1”不是颜色（如 #000000）。").arg(text);
        return false;
    }
    *out = c;
    return true;
}

// Family, point size and bold as texts, in the order both property lists read them as f[0], f[1]
// and f[2].
QStringList fontProps(const QFont& f) {
    return {f.family(), mm(f.pointSizeF()), f.bold() ? kYes : kNo};
}

// Handles the four font keys whatever the owner is, with size at least 1 point. For any other key
// it sets handled to false and still returns true, so callers must check handled before trying
// their own keys.
bool applyFont(QFont& font, const QString& key, const QString& value, QString* error, bool* handled) {
    *handled = true;
    if (key == QLatin1String("font")) {
        if (value.trimmed().isEmpty()) {
            *error = QStringLiteral("字体不能为空。");
            return false;
        }
        font.setFamily(value.trimmed());
        return true;
    }
    if (key == QLatin1String("size")) {
        double v = 0;
        if (!number(value, 1, &v, error))
            return false;
        font.setPointSizeF(v);
        return true;
    }
    int at = 0;
    if (key == QLatin1String("bold")) {
        if (!choice(value, yesNo(), &at, error))
            return false;
        font.setBold(at == 0);
        return true;
    }
    if (key == QLatin1String("italic")) {
        if (!choice(value, yesNo(), &at, error))
            return false;
        font.setItalic(at == 0);
        return true;
    }
    *handled = false;
    return true;
}

} // namespace

// Every item gets kind and the four geometry rows; for a line, x and y are its start and w and h
// its signed extent, hence the other captions. Other rows depend on kind: the text rows for text,
// colour for all but pictures, fill for text and rectangles, line width for lines and rectangles,
// file and field for pictures.
QList<DesignProperty> ItemProperties(const ReportItem& item) {
    const bool line = item.kind == ReportItem::Kind::Line;
    QList<DesignProperty> p{
        {QStringLiteral("kind"), QStringLiteral("类型"), ItemKindName(item.kind), {}},
        {QStringLiteral("x"),
         line ? QStringLiteral("起点X(mm)") : QStringLiteral("左(mm)"),
         mm(item.mm.left()),
         {}},
        {QStringLiteral("y"),
         line ? QStringLiteral("起点Y(mm)") : QStringLiteral("上(mm)"),
         mm(item.mm.top()),
         {}},
        {QStringLiteral("w"),
         line ? QStringLiteral("X长度(mm)") : QStringLiteral("宽(mm)"),
         mm(item.mm.width()),
         {}},
        {QStringLiteral("h"),
         line ? QStringLiteral("Y长度(mm)") : QStringLiteral("高(mm)"),
         mm(item.mm.height()),
         {}},
    };
    if (item.kind == ReportItem::Kind::Text) {
        const QStringList f = fontProps(item.font);
        p << DesignProperty{QStringLiteral("text"), QStringLiteral("文本"), item.text, {}}
          << DesignProperty{QStringLiteral("font"), QStringLiteral("字体"), f[0], {}}
          << DesignProperty{QStringLiteral("size"), QStringLiteral("字号"), f[1], {}}
          << DesignProperty{QStringLiteral("bold"), QStringLiteral("粗体"), f[2], yesNo()}
          << DesignProperty{QStringLiteral("italic"), QStringLiteral("斜体"), item.font.italic() ? kYes : kNo,
                            yesNo()}
          << DesignProperty{QStringLiteral("align"), QStringLiteral("水平对齐"),
                            alignChoices()[alignIndex(item.align)], alignChoices()}
          << DesignProperty{QStringLiteral("overflow"), QStringLiteral("超出时"),
                            overflowChoices()[int(item.overflow)], overflowChoices()}
          << DesignProperty{QStringLiteral("frame"), QStringLiteral("边框"), item.frame ? kYes : kNo,
                            yesNo()};
    }
    if (item.kind != ReportItem::Kind::Picture)
        p << DesignProperty{QStringLiteral("color"), QStringLiteral("颜色"), colorText(item.color), {}};
    if (item.kind == ReportItem::Kind::Text || item.kind == ReportItem::Kind::Rect)
        p << DesignProperty{QStringLiteral("fill"), QStringLiteral("填充"), colorText(item.fill), {}};
    if (item.kind == ReportItem::Kind::Line || item.kind == ReportItem::Kind::Rect)
        p << DesignProperty{
            QStringLiteral("lineWidth"), QStringLiteral("线宽(mm)"), mm(item.lineWidthMm), {}};
    if (item.kind == ReportItem::Kind::Picture)
        p << DesignProperty{QStringLiteral("file"), QStringLiteral("图片文件"), item.file, {}}
          << DesignProperty{QStringLiteral("field"), QStringLiteral("图片字段"), item.field, {}};
    return p;
}

// A null error is pointed at a local so the helpers can always write through it.
bool ApplyItemProperty(ReportItem& item, const QString& key, const QString& value, QString* error) {
    QString ignored;
    if (!error)
        error = &ignored;
    const bool line = item.kind == ReportItem::Kind::Line;
    double v = 0;
    int at = 0;
    // Either coordinate may be any number within kLargestMm; moveLeft and moveTop keep the size.
    if (key == QLatin1String("x") || key == QLatin1String("y")) {
        if (!number(value, -1e10, &v, error))
            return false;
        if (key == QLatin1String("x"))
            item.mm.moveLeft(v);
        else
            item.mm.moveTop(v);
        return true;
    }
    // setWidth and setHeight keep the top left corner where it is.
    if (key == QLatin1String("w") || key == QLatin1String("h")) {
        // A line runs either way; a box needs a size.
        if (!number(value, line ? -1e10 : 0, &v, error))
            return false;
        if (key == QLatin1String("w"))
            item.mm.setWidth(v);
        else
            item.mm.setHeight(v);
        return true;
    }
    // Font keys are tried before the item's own keys, whatever the item's kind; a bad font value
    // stops here with its error.
    bool handled = false;
    if (!applyFont(item.font, key, value, error, &handled))
        return false;
    if (handled)
        return true;
    if (key == QLatin1String("text")) {
        item.text = value;
        return true;
    }
    if (key == QLatin1String("align")) {
        if (!choice(value, alignChoices(), &at, error))
            return false;
        // Only the horizontal bits are replaced: centre on an item aligned AlignVCenter gives
        // AlignHCenter | AlignVCenter.
        const Qt::Alignment h[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
        item.align = (item.align & Qt::AlignVertical_Mask) | h[at];
        return true;
    }
    if (key == QLatin1String("overflow")) {
        if (!choice(value, overflowChoices(), &at, error))
            return false;
        item.overflow = ReportItem::Overflow(at);
        return true;
    }
    if (key == QLatin1String("frame")) {
        if (!choice(value, yesNo(), &at, error))
            return false;
        item.frame = at == 0;
        return true;
    }
    // An item's colour may not be emptied, its fill may.
    if (key == QLatin1String("color"))
        return color(value, false, &item.color, error);
    if (key == QLatin1String("fill"))
        return color(value, true, &item.fill, error);
    if (key == QLatin1String("lineWidth")) {
        if (!number(value, 0, &v, error))
            return false;
        item.lineWidthMm = v;
        return true;
    }
    // File and field are stored trimmed, while text is kept exactly as typed.
    if (key == QLatin1String("file")) {
        item.file = value.trimmed();
        return true;
    }
    if (key == QLatin1String("field")) {
        item.field = value.trimmed();
        return true;
    }
    *error = QStringLiteral("不能修改“%1”。").arg(key);
    return false;
}

// The kind row offers every band kind's name in BandKinds order.
QList<DesignProperty> BandProperties(const ReportBand& band) {
    QStringList kinds;
    for (ReportBand::Kind k : BandKinds())
        kinds << BandKindName(k);
    return {{QStringLiteral("kind"), QStringLiteral("类型"), BandKindName(band.kind), kinds},
            {QStringLiteral("height"), QStringLiteral("高(mm)"), mm(band.heightMm), {}},
            {QStringLiteral("source"), QStringLiteral("数据源"), band.source, {}},
            {QStringLiteral("master"), QStringLiteral("主数据源"), band.master, {}},
            {QStringLiteral("condition"), QStringLiteral("分组条件"), band.condition, {}}};
}

bool ApplyBandProperty(ReportBand& band, const QString& key, const QString& value, QString* error) {
    QString ignored;
    if (!error)
        error = &ignored;
    // The names are rebuilt in BandKinds order, so the index found maps to the kind at the same
    // place.
    if (key == QLatin1String("kind")) {
        QStringList kinds;
        for (ReportBand::Kind k : BandKinds())
            kinds << BandKindName(k);
        int at = 0;
        if (!choice(value, kinds, &at, error))
            return false;
        band.kind = BandKinds()[at];
        return true;
    }
    // A band's height may be zero or more.
    if (key == QLatin1String("height")) {
        double v = 0;
        if (!number(value, 0, &v, error))
            return false;
        band.heightMm = v;
        return true;
    }
    // Source, master and condition are stored trimmed; any other key is refused.
    if (key == QLatin1String("source"))
        band.source = value.trimmed();
    else if (key == QLatin1String("master"))
        band.master = value.trimmed();
    else if (key == QLatin1String("condition"))
        band.condition = value.trimmed();
    else {
        *error = QStringLiteral("不能修改“%1”。").arg(key);
        return false;
    }
    return true;
}

// Page rows: name, paper size, the four margins and the default font's family, size and bold;
// italic is not listed, though applyFont accepts it.
QList<DesignProperty> PageProperties(const ReportTemplate& layout) {
    const QStringList f = fontProps(layout.font);
    return {{QStringLiteral("name"), QStringLiteral("报表名称"), layout.name, {}},
            {QStringLiteral("width"), QStringLiteral("纸宽(mm)"), mm(layout.pageMm.width()), {}},
            {QStringLiteral("height"), QStringLiteral("纸高(mm)"), mm(layout.pageMm.height()), {}},
            {QStringLiteral("left"), QStringLiteral("左边距(mm)"), mm(layout.marginsMm.left()), {}},
            {QStringLiteral("top"), QStringLiteral("上边距(mm)"), mm(layout.marginsMm.top()), {}},
            {QStringLiteral("right"), QStringLiteral("右边距(mm)"), mm(layout.marginsMm.right()), {}},
            {QStringLiteral("bottom"), QStringLiteral("下边距(mm)"), mm(layout.marginsMm.bottom()), {}},
            {QStringLiteral("font"), QStringLiteral("默认字体"), f[0], {}},
            {QStringLiteral("size"), QStringLiteral("默认字号"), f[1], {}},
            {QStringLiteral("bold"), QStringLiteral("粗体"), f[2], yesNo()}};
}

// The name is taken first, then the font keys. Every other key is parsed as a number before the
// key itself is checked, so an unknown key with non-numeric text reports the number error.
bool ApplyPageProperty(ReportTemplate& layout, const QString& key, const QString& value, QString* error) {
    QString ignored;
    if (!error)
        error = &ignored;
    if (key == QLatin1String("name")) {
        layout.name = value.trimmed();
        return true;
    }
    bool handled = false;
    if (!applyFont(layout.font, key, value, error, &handled))
        return false;
    if (handled)
        return true;
    double v = 0;
    // Paper sides must be at least 10 mm, margins at least 0.
    const bool paper = key == QLatin1String("width") || key == QLatin1String("height");
    if (!number(value, paper ? 10 : 0, &v, error))
        return false;
    // The value is stored before the margin check below, so when that check fails the layout
    // passed in already holds the new value.
    if (key == QLatin1String("width"))
        layout.pageMm.setWidth(v);
    else if (key == QLatin1String("height"))
        layout.pageMm.setHeight(v);
    else if (key == QLatin1String("left"))
        layout.marginsMm.setLeft(v);
    else if (key == QLatin1String("top"))
        layout.marginsMm.setTop(v);
    else if (key == QLatin1String("right"))
        layout.marginsMm.setRight(v);
    else if (key == QLatin1String("bottom"))
        layout.marginsMm.setBottom(v);
    else {
        *error = QStringLiteral("不能修改“%1”。").arg(key);
        return false;
    }
    // Margins that leave no room would print nothing.
    if (layout.marginsMm.left() + layout.marginsMm.right() >= layout.pageMm.width() ||
        layout.marginsMm.top() + layout.marginsMm.bottom() >= layout.pageMm.height()) {
        *error = QStringLiteral("边距超出了纸张。");
        // With width 210 and a right margin of 10, a left margin of 200 gives 210 >= 210 and is
        // refused.
        return false;
    }
    return true;
}
