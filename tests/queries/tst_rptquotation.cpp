#include "DataRow.h"
#include "EngineTest.h"
#include "GuiTest.h"
#include "ProgramFixture.h"
#include "core/AppPaths.h"
#include "core/TableObject.h"
#include "domain/documents/BillWrite.h"
#include "domain/queries/DetailQuery.h"
#include "domain/queries/DetailSummary.h"
#include "masterdata/ListFrm.h"
#include "queries/RptQuotationFrm.h"
#include "queries/SummaryView.h"
#include "shell/MainFrm.h"
#include "widgets/DMFrm.h"
#include "widgets/DataGrid.h"
#include "widgets/GridLayout.h"
#include "widgets/TableModel.h"

#include <QAction>
#include <QApplication>
#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

using GuiTest::click;
using GuiTest::in;

namespace {

QDateTime at(const char* text) {
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

void addBill(DbConnection& c, const QString& code, const QString& cout, const QDateTime& validity) {
    c.exec("INSERT INTO T_Bill (BillCode, Identifier, CoutName, ValidityDate) VALUES (?, ?, ?, ?)",
           {code, code.left(2), cout, c.dialect().dateParam(validity)});
}

// A line as the program stores it: its amount is the line-amount module's.
void addLine(DbConnection& c, const QString& code, const QVariant& goods, const QVariant& price = {},
             const QVariant& quantity = {}) {
    QVariantMap line{{"Identifier", code.left(2)}};
    if (goods.isValid())
        line.insert("GoodsName", goods);
    if (price.isValid())
        line.insert("Price", price);
    if (quantity.isValid())
        line.insert("TNumber", quantity);
    StoreBillLines(c, code, {line});
}

// The lines of the result as "bill/goods", sorted.
QStringList listed(const TableObject& t) {
    QStringList out;
    for (int r = 0; r < t.recordCount(); ++r)
        out << t.valueAt(r, t.fieldIndex("BillCode")).toString() + u'/' +
                   t.valueAt(r, t.fieldIndex("GoodsName")).toString();
    out.sort();
    return out;
}

} // namespace

// The query and its summary without a window, on both engines.
class TestDetailQuery : public EngineTest {
    Q_OBJECT
public:
    // The build's line-amount module computes the amounts of the lines stored.
    TestDetailQuery() : EngineTest(true) { AppPaths::setProgramDir(TestDb::appDir()); }

private:
    // Documents around November 2026, each with the lines named.
    void periodFixture() {
        DbConnection& c = *m_conn;
        const struct {
            const char* code;
            const char* cout;
            const char* validity;
            QVariantList goods;
        } documents[] = {
            {"KX-1", "甲公司", "2026-11-01 00:00:00", {"100% 棉布", "1000 棉布"}},
            {"KX-2", "O'Brien 贸易", "2026-11-30 23:59:00", {"a_b 螺丝"}},
            {"KX-3", "乙_公司", "2026-12-01 00:00:00", {"axb 螺丝"}},
            {"KX-4", "100% 商行", "2026-10-31 23:59:59", {"O'Brien 阀门"}},
            {"KX-5", "1000 商行", "2026-11-02 08:00:00", {"铁钉"}},
            {"BJ-1", "甲公司", "2026-11-15 12:00:00", {"O'Brien 阀门", "axb 螺丝"}},
            {"XG-1", "丙公司", "2026-11-10 10:00:00", {"棉纱"}},
            {"GB-1", "丁公司", "2026-11-20 10:00:00", {"钢管", QVariant()}}, // a line without goods
        };
        for (const auto& d : documents) {
            addBill(c, QString::fromLatin1(d.code), QString::fromUtf8(d.cout), at(d.validity));
            for (const QVariant& goods : d.goods)
                addLine(c, QString::fromLatin1(d.code), goods);
        }
    }
    QStringList run(const DetailQueryRequest& r) {
        TableObject t(m_conn, "T_BillDetail");
        const QString refusal = RunDetailQuery(t, r);
        if (!refusal.isEmpty())
            return {"refused: " + refusal};
        return listed(t);
    }

private slots:
    // The type selects the documents; the period takes the validity date from the first moment of
    // the start day to the last of the end day.
    void typeAndPeriod_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QDate>("begin");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<QStringList>("lines");
        const QDate nov1(2026, 11, 1), nov30(2026, 11, 30);
        dataRow("客户询价单", "客户询价单", nov1, nov30,
                QStringList{"KX-1/1000 棉布", "KX-1/100% 棉布", "KX-2/a_b 螺丝", "KX-5/铁钉"});
        dataRow("客户报价单", "客户报价单", nov1, nov30, QStringList{"BJ-1/O'Brien 阀门", "BJ-1/axb 螺丝"});
        dataRow("问询供应单", "问询供应单", nov1, nov30, QStringList{"XG-1/棉纱"});
        dataRow("供应报价单", "供应报价单", nov1, nov30, QStringList{"GB-1/", "GB-1/钢管"});
        dataRow("所有单据", "所有单据", nov1, nov30,
                QStringList{"BJ-1/O'Brien 阀门", "BJ-1/axb 螺丝", "GB-1/", "GB-1/钢管", "KX-1/1000 棉布",
                            "KX-1/100% 棉布", "KX-2/a_b 螺丝", "KX-5/铁钉", "XG-1/棉纱"});
        dataRow("start day at midnight", "客户询价单", QDate(2026, 12, 1), QDate(2026, 12, 5),
                QStringList{"KX-3/axb 螺丝"});
        dataRow("end day's last second", "客户询价单", QDate(2026, 10, 1), QDate(2026, 10, 31),
                QStringList{"KX-4/O'Brien 阀门"});
        dataRow("one day", "客户询价单", nov30, nov30, QStringList{"KX-2/a_b 螺丝"});
        // The date boxes go no further than 9999-12-31; a period ending there still lists its lines.
        dataRow(
            "end at the boxes' last day", "客户询价单", nov1, QDate(9999, 12, 31),
            QStringList{"KX-1/1000 棉布", "KX-1/100% 棉布", "KX-2/a_b 螺丝", "KX-3/axb 螺丝", "KX-5/铁钉"});
        dataRow("nothing in the period", "所有单据", QDate(2027, 1, 1), QDate(2027, 1, 31), QStringList{});
    }
    void typeAndPeriod() {
        QFETCH(QString, type);
        QFETCH(QDate, begin);
        QFETCH(QDate, end);
        QFETCH(QStringList, lines);
        lines.sort();
        periodFixture();
        QCOMPARE(run({type, QString(), begin, end, DetailQueryKind::Goods}), lines);
    }

    // The name box matches its text literally anywhere in the goods name or the counterparty: quotes,
    // "%" and "_" match themselves; an empty box matches every line, those without a name too.
    void nameFilter_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("lines");
        const int goods = int(DetailQueryKind::Goods), cout = int(DetailQueryKind::Counterparty);
        dataRow("goods, empty", goods, "",
                QStringList{"BJ-1/O'Brien 阀门", "BJ-1/axb 螺丝", "GB-1/", "GB-1/钢管", "KX-1/1000 棉布",
                            "KX-1/100% 棉布", "KX-2/a_b 螺丝", "KX-3/axb 螺丝", "KX-4/O'Brien 阀门",
                            "KX-5/铁钉", "XG-1/棉纱"});
        dataRow("goods, fragment", goods, "棉", QStringList{"KX-1/1000 棉布", "KX-1/100% 棉布", "XG-1/棉纱"});
        dataRow("goods, percent", goods, "100%", QStringList{"KX-1/100% 棉布"});
        dataRow("goods, underscore", goods, "a_b", QStringList{"KX-2/a_b 螺丝"});
        dataRow("goods, quote", goods, "O'Brien", QStringList{"BJ-1/O'Brien 阀门", "KX-4/O'Brien 阀门"});
        dataRow("goods, no match", goods, "' OR 1=1 --", QStringList{});
        dataRow("counterparty, fragment", cout, "甲",
                QStringList{"BJ-1/O'Brien 阀门", "BJ-1/axb 螺丝", "KX-1/1000 棉布", "KX-1/100% 棉布"});
        dataRow("counterparty, percent", cout, "100%", QStringList{"KX-4/O'Brien 阀门"});
        dataRow("counterparty, underscore", cout, "_公司", QStringList{"KX-3/axb 螺丝"});
        dataRow("counterparty, quote", cout, "O'Brien", QStringList{"KX-2/a_b 螺丝"});
    }
    void nameFilter() {
        QFETCH(int, kind);
        QFETCH(QString, name);
        QFETCH(QStringList, lines);
        lines.sort();
        periodFixture();
        QCOMPARE(run({"所有单据", name, QDate(2026, 10, 1), QDate(2026, 12, 31), DetailQueryKind(kind)}),
                 lines);
    }

    // A type text that is none of the five, or a period that ends before it starts, is refused with
    // a message, and nothing is read.
    void refusals_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<QString>("says");
        dataRow("typed type", "客户询价", QDate(2026, 11, 30), "单据类型“客户询价”不是可选的类型");
        dataRow("quote in the type", "KX' OR '1'='1", QDate(2026, 11, 30), "KX' OR '1'='1");
        dataRow("end before begin", "所有单据", QDate(2026, 10, 31), "结束日期早于开始日期");
    }
    void refusals() {
        QFETCH(QString, type);
        QFETCH(QDate, end);
        QFETCH(QString, says);
        periodFixture();
        TableObject t(m_conn, "T_BillDetail");
        const QString refusal =
            RunDetailQuery(t, {type, QString(), QDate(2026, 11, 1), end, DetailQueryKind::Goods});
        QVERIFY2(refusal.contains(says), qPrintable(refusal));
        QVERIFY(!t.isActive());
    }

    // A name as long as the name box allows is refused with a message rather than a database error;
    // a long one within the limit runs (emoji and backslashes included) and finds nothing.
    void overlongName() {
        periodFixture();
        TableObject t(m_conn, "T_BillDetail");
        const QDate oct1(2026, 10, 1), dec31(2026, 12, 31);
        const QString refusal = RunDetailQuery(
            t, {"所有单据", QString(20000, QChar(0x68C9)), oct1, dec31, DetailQueryKind::Goods});
        QVERIFY2(refusal.contains("名称过长"), qPrintable(refusal));
        QVERIFY(!t.isActive());
        const QString longest = QString::fromUtf8("😀\\[%_").repeated(kDetailNameMaxLength / 6);
        QCOMPARE(run({"所有单据", longest, oct1, dec31, DetailQueryKind::Counterparty}), QStringList{});
    }

    // Only FieldShow fields that are columns of the lines reach the statement, each once.
    void columnsCheckedAgainstSchema() {
        const QStringList shipped = DetailQueryColumns(*m_conn);
        QCOMPARE(shipped.mid(0, 3), (QStringList{"Copy", "Text21", "GoodsName"}));
        QVERIFY(!shipped.contains("CoutName", Qt::CaseInsensitive) &&
                !shipped.contains("BillCode", Qt::CaseInsensitive));
        for (const char* field : {"GoodsName\" FROM T_Bill; --", "NoSuchColumn", "goodsname", "CoutName"})
            m_conn->exec(
                "INSERT INTO FieldShow (TableName, ShowID, Show, Name, Field) VALUES (?, ?, 1, ?, ?)",
                {"T_BillDetail", 200, "x", QString::fromUtf8(field)});
        QCOMPARE(DetailQueryColumns(*m_conn), shipped);
        periodFixture();
        QCOMPARE(
            run({"问询供应单", QString(), QDate(2026, 11, 1), QDate(2026, 11, 30), DetailQueryKind::Goods}),
            QStringList{"XG-1/棉纱"});
    }

    // Figures worked out by hand for a small result: per goods name and per counterparty, with the
    // months of a period longer than a month (an empty month included) and without them otherwise.
    void summaryFigures() {
        DbConnection& c = *m_conn;
        addBill(c, "KX-1", "甲公司", at("2026-10-05 10:00:00"));
        addLine(c, "KX-1", "棉布", 2, 3);
        addLine(c, "KX-1", "棉布", 4, 5);
        addLine(c, "KX-1", "螺丝", QVariant(), 10);
        addBill(c, "BJ-1", "乙公司", at("2026-11-20 10:00:00"));
        addLine(c, "BJ-1", "螺丝", 1.5, 4);
        addLine(c, "BJ-1", "棉布", 3, 1);
        TableObject t(m_conn, "T_BillDetail");
        const QDate sep1(2026, 9, 1), nov30(2026, 11, 30);
        QCOMPARE(RunDetailQuery(t, {"所有单据", QString(), sep1, nov30, DetailQueryKind::Goods}), QString());

        const DetailSummary goods = SummariseDetail(t, DetailQueryKind::Goods, sep1, nov30);
        QCOMPARE(goods.groups.size(), 2);
        const SummaryGroup& cloth = goods.groups[0];
        QCOMPARE(cloth.name, QString("棉布"));
        QCOMPARE(cloth.lines, 3);
        QCOMPARE(cloth.quantity, 9.0);
        QCOMPARE(cloth.amount, 29.0);
        QCOMPARE(cloth.lowPrice, 2.0);
        QCOMPARE(cloth.averagePrice(), 29.0 / 9); // weighed by the quantities
        QCOMPARE(cloth.highPrice, 4.0);
        const SummaryGroup& screws = goods.groups[1];
        QCOMPARE(screws.name, QString("螺丝"));
        QCOMPARE(screws.lines, 2);
        QCOMPARE(screws.quantity, 14.0);
        QCOMPARE(screws.amount, 6.0);
        QCOMPARE(screws.priced, 1); // the line without a price counts, but not among the prices
        QCOMPARE(screws.lowPrice, 1.5);
        QCOMPARE(screws.highPrice, 1.5);
        QCOMPARE(goods.total.lines, 5);
        QCOMPARE(goods.total.amount, 35.0);
        QCOMPARE(goods.total.averagePrice(), 35.0 / 13); // over the lines with a price
        QCOMPARE(goods.months.size(), 3);
        QCOMPARE(goods.months[0].month, sep1);
        QCOMPARE(goods.months[0].amount, 0.0);
        QCOMPARE(goods.months[1].amount, 26.0);
        QCOMPARE(goods.months[2].month, QDate(2026, 11, 1));
        QCOMPARE(goods.months[2].amount, 9.0);

        // A period to the date box's last day would make a bar of each of some 95,000 months: only
        // the months from the first to the last with lines are listed.
        QCOMPARE(
            RunDetailQuery(t, {"所有单据", QString(), sep1, QDate(9999, 12, 31), DetailQueryKind::Goods}),
            QString());
        const DetailSummary open = SummariseDetail(t, DetailQueryKind::Goods, sep1, QDate(9999, 12, 31));
        QCOMPARE(open.months.size(), 2);
        QCOMPARE(open.months[0].month, QDate(2026, 10, 1));
        QCOMPARE(open.months[1].amount, 9.0);
        QCOMPARE(RunDetailQuery(t, {"所有单据", QString(), sep1, nov30, DetailQueryKind::Goods}), QString());

        const DetailSummary people =
            SummariseDetail(t, DetailQueryKind::Counterparty, QDate(2026, 11, 1), nov30);
        QCOMPARE(people.groups.size(), 2);
        QCOMPARE(people.groups[0].name, QString("甲公司"));
        QCOMPARE(people.groups[0].lines, 3);
        QCOMPARE(people.groups[0].quantity, 18.0);
        QCOMPARE(people.groups[0].amount, 26.0);
        QCOMPARE(people.groups[1].name, QString("乙公司"));
        QCOMPARE(people.groups[1].amount, 9.0);
        QVERIFY(people.months.isEmpty());

        const ExportTable table = SummaryExportTable(goods);
        QCOMPARE(table.captions.first(), QString("货物名称"));
        QCOMPARE(table.rowCount, 3);
        QStringList texts;
        for (const ExportCell& cell : table.row(1))
            texts << cell.text;
        QCOMPARE(texts, (QStringList{"螺丝", "2", "14.00", "6.00", "1.50", "1.50", "1.50"}));
        QCOMPARE(table.row(2).first().text, QString("合计"));
        QCOMPARE(table.row(2)[3].number, 35.0);
    }

    // The average price weighs each line by its quantity (the amounts over the quantities of the
    // lines with a price): lines of 11, 12 and 2 at 20, 24 and 30 average 22.72, not the 24.67 of
    // the prices alone. A line without a price changes nothing; priced lines without quantity give
    // no average.
    void averagePriceWeighsQuantities_data() {
        QTest::addColumn<QVariantList>("prices");
        QTest::addColumn<QVariantList>("quantities");
        QTest::addColumn<QString>("average");
        dataRow("weighted", QVariantList{20, 24, 30}, QVariantList{11, 12, 2}, "22.72");
        dataRow("line without a price", QVariantList{10, QVariant()}, QVariantList{1, 100}, "10.00");
        dataRow("line without quantity", QVariantList{10, 30}, QVariantList{4, QVariant()}, "10.00");
        dataRow("no quantity at all", QVariantList{10, 30}, QVariantList{QVariant(), 0}, "");
    }
    void averagePriceWeighsQuantities() {
        QFETCH(QVariantList, prices);
        QFETCH(QVariantList, quantities);
        QFETCH(QString, average);
        addBill(*m_conn, "KX-1", "甲公司", at("2026-11-05 10:00:00"));
        for (int i = 0; i < prices.size(); ++i)
            addLine(*m_conn, "KX-1", "棉布", prices[i], quantities[i]);
        TableObject t(m_conn, "T_BillDetail");
        const QDate nov1(2026, 11, 1), nov30(2026, 11, 30);
        QCOMPARE(RunDetailQuery(t, {"所有单据", QString(), nov1, nov30, DetailQueryKind::Goods}), QString());
        const ExportTable table = SummaryExportTable(SummariseDetail(t, DetailQueryKind::Goods, nov1, nov30));
        QCOMPARE(table.captions[5], QStringLiteral("平均单价"));
        QCOMPARE(table.rowCount, 2);
        for (int r = 0; r < table.rowCount; ++r) // the group and the total
            QCOMPARE(table.row(r)[5].text, average);
    }

    // Names that differ only in blanks around them are one group, shown without the blanks (they look
    // the same in every list); names differing in case stay apart.
    void summaryFoldsBlanks() {
        DbConnection& c = *m_conn;
        addBill(c, "KX-1", "甲公司", at("2026-11-05 10:00:00"));
        addLine(c, "KX-1", "棉布", 1, 1);
        addLine(c, "KX-1", "棉布  ", 2, 1);
        addLine(c, "KX-1", " 棉布", 4, 1);
        addLine(c, "KX-1", "PVC", 8, 1);
        addLine(c, "KX-1", "pvc", 16, 1);
        TableObject t(m_conn, "T_BillDetail");
        const QDate nov1(2026, 11, 1), nov30(2026, 11, 30);
        QCOMPARE(RunDetailQuery(t, {"所有单据", QString(), nov1, nov30, DetailQueryKind::Goods}), QString());
        const DetailSummary s = SummariseDetail(t, DetailQueryKind::Goods, nov1, nov30);
        QStringList groups;
        for (const SummaryGroup& g : s.groups)
            groups << QStringLiteral("%1:%2:%3").arg(g.name).arg(g.lines).arg(g.amount);
        QCOMPARE(groups, (QStringList{"pvc:1:16", "PVC:1:8", "棉布:3:7"}));
    }
};

// The screen in a logged-in program on the embedded file, with the clock at 2026-12-12 09:30.
class TestRptQuotationScreen : public ProgramTest {
    Q_OBJECT

    void start() {
        m_fx.prepare();
        m_fx.placeLineModule();
        QString error;
        m_other = m_fx.useEngine(false, &error);
        QVERIFY2(m_other, qPrintable(error));
        // Made today, valid until now: the first day of the default period is the first of the month.
        addBill(*m_other, "KX-9", "甲公司", m_fx.seams->clock);
        addLine(*m_other, "KX-9", "棉布", 2, 3);
        addBill(*m_other, "BJ-9", "乙公司", m_fx.seams->clock.addDays(-1));
        addLine(*m_other, "BJ-9", "螺丝", 1, 4);
        m_program = m_fx.startLoggedIn();
        QVERIFY(m_program);
    }
    static QAction* mainAction(const char* name) {
        return frmMain()->findChild<QAction*>(QString::fromLatin1(name));
    }
    TfrmRptQuotation* open(const char* entry = "tbQuery") {
        mainAction(entry)->trigger();
        return frmMain()->findChild<TfrmRptQuotation*>();
    }

private slots:
    void cleanup() { ProgramTest::cleanup(); }

    // Both entries bring up one maximised window on the goods tab, the period on the current month up
    // to today, every box with its caption, and the editor's line columns after the counterparty.
    void opensFromBothEntries() {
        start();
        TfrmRptQuotation* w = open();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QString("询价报价查询及汇总"));
        auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
        QVERIFY(sub && sub->isMaximized());
        QTabWidget* tabs = in<QTabWidget>(w, "pcRpt");
        QCOMPARE(tabs->tabText(0), QString("按货物名称汇总"));
        QCOMPARE(tabs->tabText(1), QString("按往来名称汇总"));
        QCOMPARE(tabs->currentIndex(), 0);
        QComboBox* type = in<QComboBox>(w, "cbbDJ");
        QCOMPARE(GuiTest::items(type),
                 (QStringList{"客户询价单", "问询供应单", "供应报价单", "客户报价单", "所有单据"}));
        QCOMPARE(type->currentText(), QString("客户询价单"));
        QCOMPARE(in<QDateEdit>(w, "edtBegin")->date(), QDate(2026, 12, 1));
        QCOMPARE(in<QDateEdit>(w, "edtEnd")->date(), QDate(2026, 12, 12));
        const std::pair<const char*, const char*> buddies[] = {
            {"lblDJ", "cbbDJ"}, {"lblObject", "edtObjField"}, {"lblPeriod", "edtBegin"}, {"lblTo", "edtEnd"}};
        for (const auto& [label, field] : buddies)
            QCOMPARE(in<QLabel>(w, label)->buddy(), in<QWidget>(w, field));
        QCOMPARE(in<QLabel>(w, "lblObject")->text(), QString("货物名称："));
        for (const char* b : {"btnShow", "btnExport", "btnPrint"})
            QVERIFY(in<QPushButton>(w, b)->focusPolicy() & Qt::TabFocus);
        QVERIFY(in<QToolButton>(w, "btnObject")->focusPolicy() & Qt::TabFocus);
        DataGrid* grid = w->grid();
        QVERIFY(grid->isReadOnly() && grid->hasFilterRow());
        QStringList fields;
        for (const GridColumn& c : grid->columns())
            fields << c.field;
        QStringList expected{"BillCode", "CoutName"};
        for (const GridColumn& c : ReadGridLayout(*frmDM()->conQ, "T_BillDetail"))
            expected << c.field;
        QCOMPARE(fields, expected);

        sub->close();
        QVERIFY(open("mnuDetailQuery") == w);
        QCOMPARE(frmMain()->findChildren<TfrmRptQuotation*>().size(), 1);
        QVERIFY(sub->isMaximized());
    }

    // A document made today and valid until now is listed for the default period; switching tabs keeps
    // the type and the period, clears the name and makes the name a counterparty.
    void todayListedAndTabSwitch() {
        start();
        TfrmRptQuotation* w = open();
        click(w, "btnShow");
        QCOMPARE(listed(*w->query()), QStringList{"KX-9/棉布"});
        QCOMPARE(w->grid()->tableModel()->rowCount(), 1);
        QVERIFY(m_fx.seams->messages.isEmpty());

        in<QComboBox>(w, "cbbDJ")->setCurrentText("所有单据");
        in<QDateEdit>(w, "edtBegin")->setDate(QDate(2026, 11, 2));
        in<QLineEdit>(w, "edtObjField")->setText("棉");
        in<QTabWidget>(w, "pcRpt")->setCurrentIndex(1);
        QCOMPARE(in<QWidget>(w, "pnlShared")->parentWidget()->objectName(), QString("tsCout"));
        QCOMPARE(in<QLabel>(w, "lblObject")->text(), QString("往来名称："));
        QCOMPARE(in<QLineEdit>(w, "edtObjField")->text(), QString());
        QCOMPARE(in<QComboBox>(w, "cbbDJ")->currentText(), QString("所有单据"));
        QCOMPARE(in<QDateEdit>(w, "edtBegin")->date(), QDate(2026, 11, 2));
        QCOMPARE(in<QDateEdit>(w, "edtEnd")->date(), QDate(2026, 12, 12));
        QCOMPARE(w->mode(), DetailQueryKind::Counterparty);
        in<QLineEdit>(w, "edtObjField")->setText("乙");
        click(w, "btnShow");
        QCOMPARE(listed(*w->query()), QStringList{"BJ-9/螺丝"});
    }

    // A typed type text that is none of the five gives a warning naming it instead of a database error.
    void unknownTypeWarns() {
        start();
        TfrmRptQuotation* w = open();
        in<QComboBox>(w, "cbbDJ")->setEditText("询价单");
        click(w, "btnShow");
        QCOMPARE(m_fx.seams->messages.size(), 1);
        QCOMPARE(m_fx.seams->messages[0].icon, Seams::Icon::Warning);
        QVERIFY(m_fx.seams->messages[0].text.contains("“询价单”"));
        QVERIFY(!w->query()->isActive());
    }

    // The grid exports under the title of the query; the summary view exports its figures and its
    // charts as a PNG or PDF picture.
    void exports() {
        start();
        TfrmRptQuotation* w = open();
        in<QComboBox>(w, "cbbDJ")->setCurrentText("所有单据");
        click(w, "btnShow");
        m_fx.seams->nextFilter = "Comma separated values (*.csv)";
        m_fx.seams->nextFileName = m_fx.workDir + "/lines";
        click(w, "btnExport");
        QVERIFY(m_fx.seams->lastDialog.value(1).endsWith("/单据明细汇总及查询表"));
        const QString lines = QString::fromUtf8(TestDb::readBytes(m_fx.workDir + "/lines.csv"));
        QVERIFY(lines.contains("往来名称") && lines.contains("甲公司") && lines.contains("螺丝"));

        in<QTabWidget>(w, "pcView")->setCurrentIndex(1);
        QTableWidget* table = w->summaryView()->table();
        QCOMPARE(table->rowCount(), 3);
        // The average's header says how it is worked out.
        QCOMPARE(table->horizontalHeaderItem(5)->text(), QString("平均单价"));
        const QString tip = table->horizontalHeaderItem(5)->toolTip();
        QVERIFY2(tip.contains("数量加权") && tip.contains("金额合计"), qPrintable(tip));
        QCOMPARE(table->item(0, 0)->text(), QString("棉布"));
        QCOMPARE(table->item(0, 3)->text(), QString("6.00"));
        QCOMPARE(table->item(2, 0)->text(), QString("合计"));
        m_fx.seams->nextFileName = m_fx.workDir + "/summary";
        click(w, "btnExport");
        QVERIFY(m_fx.seams->lastDialog.value(1).endsWith("/单据明细汇总及查询表（汇总）"));
        const QString summary = QString::fromUtf8(TestDb::readBytes(m_fx.workDir + "/summary.csv"));
        QVERIFY2(summary.contains("明细行数") && summary.contains("10.00"), qPrintable(summary));

        m_fx.seams->nextFilter = "PNG 图片 (*.png)";
        m_fx.seams->nextFileName = m_fx.workDir + "/charts";
        click(w, "btnPicture");
        QImage png(m_fx.workDir + "/charts.png");
        QVERIFY(!png.isNull() && png.width() > 100);
        m_fx.seams->nextFilter = "PDF 文件 (*.pdf)";
        click(w, "btnPicture");
        QVERIFY(TestDb::readBytes(m_fx.workDir + "/charts.pdf").startsWith("%PDF"));
        QVERIFY(m_fx.seams->messages.isEmpty());
    }

    // The bar chart names each of its groups readably: a short name in full, a long one cut with an
    // ellipsis after its first characters, never only an ellipsis.
    void chartNamesReadable() {
        start();
        addBill(*m_other, "KX-20", "丙公司", m_fx.seams->clock);
        addLine(*m_other, "KX-20", "螺丝 M8×30 镀锌六角头全螺纹螺栓（国标GB5783）", 500, 1);
        addLine(*m_other, "KX-20", "油漆", 300, 1);
        addLine(*m_other, "KX-20", "PVC 管件", 100, 1);
        // A full chart: its bars stand closer than the names are high.
        for (const char* name : {"钢管", "阀门", "铁钉", "棉纱", "焊条", "胶带", "轴承"})
            addLine(*m_other, "KX-20", QString::fromUtf8(name), 200, 1);
        TfrmRptQuotation* w = open();
        frmMain()->resize(1400, 900);
        click(w, "btnShow");
        in<QTabWidget>(w, "pcView")->setCurrentIndex(1);
        QChartView* view = w->summaryView()->topChart();
        // The chart lays itself out in posted events, at its size in the window.
        QTRY_VERIFY(view->isVisible() && view->chart()->plotArea().width() > 0);
        QTest::qWait(50);
        QStringList shown;
        for (QGraphicsItem* item : view->scene()->items())
            if (auto* text = dynamic_cast<QGraphicsTextItem*>(item))
                shown << text->toPlainText();
        for (const char* name : {"油漆", "PVC 管件", "轴承"})
            QVERIFY2(shown.contains(QString::fromUtf8(name)), qPrintable(shown.join(" | ")));
        QVERIFY2(std::any_of(shown.cbegin(), shown.cend(),
                             [](const QString& t) { return t.startsWith("螺丝 M8") && t.endsWith(u'…'); }),
                 qPrintable(shown.join(" | ")));
    }

    // The ellipsis opens the list browser on goods ("货物汇总") or on contacts ("客户汇总"); its
    // select button writes the chosen name into the name box.
    void ellipsisPicksName() {
        start();
        m_other->exec("INSERT INTO T_Goods (Code, Name, Type) VALUES ('0100001', '测试货物', '01')");
        m_other->exec("INSERT INTO T_Cout (Code, Name, Type) VALUES ('WL00001', '测试往来', '01')");
        TfrmRptQuotation* w = open();
        QStringList seen;
        m_fx.seams->onModal = [&](QDialog* d) {
            if (d != frmList())
                return 0;
            seen << frmList()->listMark + u' ' + frmList()->ChoiceMark;
            TfrmDM* dm = frmDM();
            const bool goods = frmList()->listMark == "Goods";
            if (!(goods ? dm->tblT_Goods : dm->tblT_Cout)->locate({"Code"}, {goods ? "0100001" : "WL00001"}))
                return 0;
            in<QAction>(d, "btnSelect")->trigger();
            return d->result();
        };
        in<QToolButton>(w, "btnObject")->click();
        QCOMPARE(in<QLineEdit>(w, "edtObjField")->text(), QString("测试货物"));
        in<QTabWidget>(w, "pcRpt")->setCurrentIndex(1);
        in<QToolButton>(w, "btnObject")->click();
        QCOMPARE(in<QLineEdit>(w, "edtObjField")->text(), QString("测试往来"));
        QCOMPARE(seen, (QStringList{"Goods 货物汇总", "Cout 客户汇总"}));
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    int status = 0;
    {
        TestDetailQuery core;
        status |= QTest::qExec(&core, argc, argv);
    }
    {
        TestRptQuotationScreen screen;
        status |= QTest::qExec(&screen, argc, argv);
    }
    return status;
}

#include "tst_rptquotation.moc"
