#include "DataRow.h"
#include "GuiTest.h"
#include "ProgramFixture.h"
#include "TestDb.h"
#include "core/BulkInsert.h"
#include "core/DbConnection.h"
#include "core/Session.h"
#include "core/TableObject.h"
#include "documents/BillFrm.h"
#include "documents/BillLinks.h"
#include "documents/CompareFrm.h"
#include "documents/NavigationFrm.h"
#include "documents/QuoteCompareModel.h"
#include "domain/documents/BillCopy.h"
#include "domain/documents/BillWrite.h"
#include "shell/MainFrm.h"
#include "widgets/DMFrm.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlQuery>
#include <QStyle>
#include <QTableView>
#include <QTest>

using GuiTest::in;

// "供应报价比较" in a logged-in program on both engines: opened from the editor on an inquiry, picks
// changed with the keyboard and the mouse, a markup typed, the quotation generated and shown; opened
// from the navigator; and the refusals (not an inquiry, no quotations, no right).
class TestCompare : public ProgramTest {
    Q_OBJECT

    static constexpr const char* kInquiry = "KX-2026-12-01-0001";

    // The program on the engine, holding the documents of fixture().
    void start() {
        QFETCH_GLOBAL(bool, server);
        START_PROGRAM_ON(m_fx, server, m_other, m_program);
        CurrentSession().businessDate = QDateTime(QDate(2026, 12, 10), QTime(8, 0));
        fixture();
    }
    void header(const QString& code, const QString& cout, int day) {
        BulkInsert b(*m_other, "T_Bill", {"BillCode", "Identifier", "CoutName", "addDate", "ValidityDate"});
        b.append({code, code.left(2), cout, QDateTime(QDate(2026, 12, day), QTime(8, 0)),
                  QDateTime(QDate(2027, 1, day), QTime(8, 0))});
        b.commit();
    }
    // Lines of goods name, link and price (null: none), each of quantity 10.
    void lines(const QString& code, const QList<QVariantList>& rows) {
        BulkInsert b(*m_other, "T_BillDetail",
                     {"BillCode", "GoodsName", "CorrelativeCode", "Price", "TNumber"});
        for (const QVariantList& r : rows)
            b.append(QVariantList{code} + r + QVariantList{10.0});
        b.commit();
    }
    // An inquiry of three lines, quoted by three suppliers: one straight from it, two through an XG
    // inquiry; nobody quotes the flange.
    void fixture() {
        header(kInquiry, "客户甲", 1);
        lines(kInquiry, {{"钢管", QVariant(), QVariant()},
                         {"阀门", QVariant(), QVariant()},
                         {"法兰", QVariant(), QVariant()}});
        header("XG-2026-12-02-0001", "供应商乙", 2);
        lines("XG-2026-12-02-0001", {{"钢管", kInquiry, QVariant()}});
        header("GB-2026-12-03-0001", "供应商甲", 3);
        lines("GB-2026-12-03-0001", {{"钢管", kInquiry, 10.0}, {"阀门", kInquiry, 4.0}});
        header("GB-2026-12-03-0002", "供应商乙", 3);
        lines("GB-2026-12-03-0002",
              {{"钢管", "XG-2026-12-02-0001", 9.0}, {"阀门", "XG-2026-12-02-0001", 5.0}});
        header("GB-2026-12-03-0003", "供应商丙", 3);
        lines("GB-2026-12-03-0003", {{"钢管", "XG-2026-12-02-0001", 11.0}});
        header("KX-2026-12-01-0002", "客户乙", 1);
        header("BJ-2026-12-01-0001", "客户甲", 1);
    }
    static TableObject* bills() { return frmDM()->use(frmDM()->tblT_Bill); }
    static void current(const QString& code) {
        bills()->setFiltered(false);
        bills()->refresh();
        QVERIFY(bills()->locate({"BillCode"}, {code}));
    }
    QStringList shown() const { return m_fx.seams->captionedMessages(); }
    QList<QVariantList> storedLines(const QString& code) {
        QSqlQuery q = m_other->exec(
            "SELECT GoodsName, CorrelativeCode, InPrice, Price, TNumber FROM T_BillDetail WHERE BillCode = ? "
            "ORDER BY ID",
            {code});
        QList<QVariantList> out;
        while (q.next())
            out << QVariantList{q.value(0).toString(), q.value(1).toString(), q.value(2).toDouble(),
                                q.value(3).toDouble(), q.value(4).toDouble()};
        return out;
    }
    // The cells of a comparison row as shown.
    static QStringList shownRow(const QuoteCompareModel* model, int row) {
        QStringList cells;
        for (int c = 0; c < model->columnCount(); ++c)
            cells << model->index(row, c).data().toString();
        return cells;
    }
    // Answers the comparison: the preselection as shown, then the picks changed from the keyboard (the
    // third supplier for the pipe), the combo (none for the valve) and the mouse (the second for it), a
    // markup of 10 %, generate.
    int answerComparison(QDialog* d, QStringList* seen) {
        auto* dialog = qobject_cast<TfrmCompare*>(d);
        if (!dialog)
            return QDialog::Rejected;
        auto* grid = in<QTableView>(dialog, "grdCompare");
        QuoteCompareModel* model = dialog->model();
        *seen << in<QLabel>(dialog, "lblInquiry")->text();
        for (int row = 0; row < model->rowCount(); ++row)
            *seen << shownRow(model, row).join(u'|');
        dialog->show();
        grid->setFocus();
        grid->setCurrentIndex(
            model->index(0, QuoteCompareModel::kFirstGroupColumn + 2 * QuoteCompareModel::kGroupColumns));
        QTest::keyClick(grid, Qt::Key_Space);
        // The valve's pick from its combo (甲 preselected): up to "不选用"; the unquoted flange has none.
        grid->setCurrentIndex(model->index(2, QuoteCompareModel::kPickColumn));
        QTest::keyClick(grid, Qt::Key_F2);
        *seen << QStringLiteral("flange combo %1").arg(grid->findChildren<QComboBox*>("cbbPick").size());
        grid->setCurrentIndex(model->index(1, QuoteCompareModel::kPickColumn));
        QTest::keyClick(grid, Qt::Key_F2);
        if (auto* combo = grid->findChild<QComboBox*>("cbbPick")) {
            *seen << GuiTest::items(combo).join(u',');
            QTest::keyClick(combo, Qt::Key_Up);
            QTest::keyClick(combo, Qt::Key_Return);
        }
        *seen << QStringLiteral("valve after combo %1").arg(model->picks()[1]);
        const QModelIndex valve =
            model->index(1, QuoteCompareModel::kFirstGroupColumn + QuoteCompareModel::kGroupColumns + 1);
        grid->scrollTo(valve);
        const QPoint at = grid->visualRect(valve).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
        auto* markup = in<QDoubleSpinBox>(dialog, "edtMarkup");
        markup->setFocus();
        markup->selectAll();
        QTest::keyClicks(markup, "10");
        *seen << QStringLiteral("picks %1 %2 %3")
                     .arg(model->picks()[0])
                     .arg(model->picks()[1])
                     .arg(model->picks()[2]);
        QTest::mouseClick(in<QPushButton>(dialog, "btnGenerate"), Qt::LeftButton);
        return dialog->result();
    }

    // Runs `body` on the comparison window once it is shown (any other dialog is cancelled); the
    // window ends with the result `body` returns.
    void onComparisonWindow(const std::function<int(TfrmCompare*)>& body) {
        m_fx.seams->onModal = [body](QDialog* d) {
            auto* dialog = qobject_cast<TfrmCompare*>(d);
            if (!dialog)
                return int(QDialog::Rejected);
            dialog->show();
            return body(dialog);
        };
    }

private slots:
    void initTestCase_data() { TestDb::addEngineRows(); }

    void generateFromTheEditor() {
        start();
        current(kInquiry);
        QStringList seen;
        QString title, code;
        bool enabled = false;
        m_fx.seams->onModal = [&](QDialog* d) {
            if (d != frmBill())
                return answerComparison(d, &seen);
            enabled = in<QAction>(frmBill(), "btnCompare")->isEnabled();
            in<QAction>(frmBill(), "btnCompare")->trigger();
            title = frmBill()->windowTitle();
            code = bills()->value("BillCode").toString();
            return 0;
        };
        QVERIFY(BillLinks::openEditor("KX", "浏览"));
        QVERIFY2(m_fx.seams->messages.isEmpty(), qPrintable(shown().join(u'\n')));
        QVERIFY(enabled);
        QCOMPARE(seen.value(0),
                 QStringLiteral("询价单：KX-2026-12-01-0001　　客户：客户甲　　供应商报价：3 份"));
        // The goods, the pick, then per supplier (甲, 乙, 丙) price, quantity, validity and delivery.
        QCOMPARE(seen.value(1),
                 QStringLiteral("钢管|||10.00||供应商乙 (GB-2026-12-03-0002)|10.00|10.00|2027-01-03||"
                                "★ 9.00 ✔|10.00|2027-01-03||11.00|10.00|2027-01-03|"));
        QCOMPARE(seen.value(2),
                 QStringLiteral("阀门|||10.00||供应商甲 (GB-2026-12-03-0001)|★ 4.00 ✔|10.00|2027-01-03||"
                                "5.00|10.00|2027-01-03|||||"));
        QCOMPARE(seen.value(3), QStringLiteral("法兰|||10.00||（无报价）") + QString(12, u'|'));
        QCOMPARE(
            seen.mid(4),
            (QStringList{"flange combo 0",
                         "（不选用）,供应商甲 (GB-2026-12-03-0001)  4.00,供应商乙 (GB-2026-12-03-0002)  5.00",
                         "valve after combo -1", "picks 2 1 -1"}));

        // The editor shows the new quotation.
        QCOMPARE(code, QStringLiteral("BJ-2026-12-10-0001"));
        QCOMPARE(title, QStringLiteral("浏览报价客户"));
        QCOMPARE(frmDM()->tblT_BillDetail->recordCount(), 2);
        QCOMPARE(storedLines(code), (QList<QVariantList>{{"钢管", "GB-2026-12-03-0003", 11.0, 12.1, 10.0},
                                                         {"阀门", "GB-2026-12-03-0002", 5.0, 5.5, 10.0}}));
        QSqlQuery q = m_other->exec("SELECT CoutName FROM T_Bill WHERE BillCode = ?", {code});
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("客户甲"));
    }

    void generateFromTheNavigator() {
        start();
        QStringList editorCalls;
        BillLinks::setEditor([&](const QString& type, const QString& caption) {
            editorCalls << type + u' ' + caption + u' ' + bills()->value("BillCode").toString();
        });
        frmMain()->findChild<QAction*>("tbNavigation")->trigger();
        auto* nav = frmMain()->findChild<TfrmNavigation*>();
        QVERIFY(nav);
        QVERIFY(bills()->locate({"BillCode"}, {kInquiry}));
        QStringList seen;
        m_fx.seams->onModal = [&](QDialog* d) { return answerComparison(d, &seen); };
        in<QAction>(nav, "btnCompare")->trigger();
        QVERIFY2(m_fx.seams->messages.isEmpty(), qPrintable(shown().join(u'\n')));
        QCOMPARE(editorCalls, QStringList{"BJ 浏览 BJ-2026-12-10-0001"});
        QCOMPARE(nav->currentType(), QStringLiteral("BJ"));
        QCOMPARE(storedLines("BJ-2026-12-10-0001").size(), 2);

        // On another tab the navigator says where to go.
        m_fx.seams->messages.clear();
        in<QAction>(nav, "btnCompare")->trigger();
        QCOMPARE(shown(), QStringList{"提示:请在“客户询价”页选择一张询价单，再比较供应报价。"});
        BillLinks::setEditor({});
    }

    // Each price stays readable with its marks whichever supplier is picked: a price column sized to
    // the prices alone cut the picked one to "11…".
    void pickedPricesReadInFull() {
        start();
        current(kInquiry);
        QStringList cut;
        onComparisonWindow([&](TfrmCompare* dialog) {
            auto* grid = in<QTableView>(dialog, "grdCompare");
            QuoteCompareModel* model = dialog->model();
            const int margin =
                2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1);
            for (int row = 0; row < model->rowCount(); ++row)
                for (int s : model->quotedBy(row)) {
                    model->pick(row, s);
                    const int column =
                        QuoteCompareModel::kFirstGroupColumn + s * QuoteCompareModel::kGroupColumns;
                    const QModelIndex cell = model->index(row, column);
                    const QVariant font = cell.data(Qt::FontRole);
                    const QFontMetrics metrics(font.isValid() ? font.value<QFont>() : grid->font());
                    if (grid->columnWidth(column) <
                        metrics.horizontalAdvance(cell.data().toString()) + margin)
                        cut << cell.data().toString();
                }
            return int(QDialog::Rejected);
        });
        QWidget parent;
        QCOMPARE(CompareCurrentInquiry(&parent), QString());
        QVERIFY(m_fx.seams->modalShown.contains("frmCompare"));
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u',')));
    }

    // A markup typed below zero sells under the suppliers' prices (at -100 % for nothing): asked first,
    // and "no" stores nothing and keeps the window.
    void negativeMarkupAsksFirst() {
        start();
        current(kInquiry);
        QStringList seen;
        onComparisonWindow([&](TfrmCompare* dialog) {
            auto* markup = in<QDoubleSpinBox>(dialog, "edtMarkup");
            markup->setFocus();
            markup->selectAll();
            QTest::keyClicks(markup, "-1000");
            seen << QString::number(markup->value());
            m_fx.seams->answers = {QMessageBox::No};
            QTest::mouseClick(in<QPushButton>(dialog, "btnGenerate"), Qt::LeftButton);
            seen << QStringLiteral("after no: %1 %2").arg(dialog->isVisible()).arg(dialog->generatedCode());
            m_fx.seams->answers = {QMessageBox::Yes};
            QTest::mouseClick(in<QPushButton>(dialog, "btnGenerate"), Qt::LeftButton);
            return dialog->result();
        });
        QWidget parent;
        BillLinks::setEditor([](const QString&, const QString&) {});
        const QString code = CompareCurrentInquiry(&parent);
        BillLinks::setEditor({});
        QCOMPARE(seen, (QStringList{"-100", "after no: 1 "}));
        QCOMPARE(m_fx.seams->messages.size(), 2);
        QCOMPARE(m_fx.seams->messages[0].icon, Seams::Icon::Question);
        QVERIFY2(m_fx.seams->messages[0].text.contains("-100"), qPrintable(m_fx.seams->messages[0].text));
        QCOMPARE(code, QStringLiteral("BJ-2026-12-10-0001"));
        QCOMPARE(storedLines(code), (QList<QVariantList>{{"钢管", "GB-2026-12-03-0002", 9.0, 0.0, 10.0},
                                                         {"阀门", "GB-2026-12-03-0001", 4.0, 0.0, 10.0}}));
    }

    // Prices of more than two places show them: two offers both shown as "9.99" with only one marked
    // lowest read as a fault, and the stored purchase price would differ from the one shown.
    void pricesShowTheirPlaces_data() {
        QTest::addColumn<double>("price");
        QTest::addColumn<QString>("shown");
        dataRow("two places", 9.5, "9.50");
        dataRow("three places", 9.994, "9.994");
        dataRow("many places", 0.123456789, "0.123457");
        dataRow("large", 12345678.9, "12345678.90");
    }
    void pricesShowTheirPlaces() {
        QFETCH(double, price);
        QFETCH(QString, shown);
        QuoteComparison c;
        c.suppliers = {QuoteSupplier{"GB-1", "甲", {}, {}}, QuoteSupplier{"GB-2", "乙", {}, {}}};
        QuoteRow r;
        r.offers.resize(2);
        r.offers[0].quoted = r.offers[1].quoted = true;
        r.offers[0].price = price;
        r.offers[1].price = price + 1;
        r.offers[0].lowest = true;
        r.preselected = 1;
        c.rows = {r};
        QuoteCompareModel model(c);
        QCOMPARE(model.index(0, QuoteCompareModel::kFirstGroupColumn).data().toString(), "★ " + shown);
        QCOMPARE(QuoteCompareModel::priceText(price), shown);
    }

    // A goods name of the longest stored (200 characters) keeps the suppliers in sight: the goods column
    // stops at a readable width and the whole name is in the cell's tip.
    void longGoodsNameKeepsTheSuppliersInSight() {
        start();
        const QString name = QString(200, u'管');
        m_other->exec("UPDATE T_BillDetail SET GoodsName = ? WHERE GoodsName = ?",
                      {name, QStringLiteral("钢管")});
        current(kInquiry);
        QStringList seen;
        onComparisonWindow([&](TfrmCompare* dialog) {
            auto* grid = in<QTableView>(dialog, "grdCompare");
            const QModelIndex goods = dialog->model()->index(0, 0);
            seen << QString::number(goods.data(Qt::ToolTipRole).toString().size());
            const int right = grid->columnViewportPosition(QuoteCompareModel::kFirstGroupColumn);
            seen << (right >= 0 && right < grid->viewport()->width()
                         ? "first group in sight"
                         : QStringLiteral("first group at %1").arg(right));
            return int(QDialog::Rejected);
        });
        QWidget parent;
        QCOMPARE(CompareCurrentInquiry(&parent), QString());
        QCOMPARE(seen, (QStringList{"200", "first group in sight"}));
    }

    // Another station changes a quoted price while the window is open: 生成报价 stores nothing, says
    // why, and the window stays for the user to close and compare again.
    void staleOfferIsRefused() {
        start();
        current(kInquiry);
        QString after;
        onComparisonWindow([&](TfrmCompare* dialog) {
            m_other->exec("UPDATE T_BillDetail SET Price = 8.5 WHERE BillCode = 'GB-2026-12-03-0002'");
            QTest::mouseClick(in<QPushButton>(dialog, "btnGenerate"), Qt::LeftButton);
            after = QStringLiteral("%1 %2").arg(dialog->isVisible()).arg(dialog->generatedCode());
            return int(QDialog::Rejected);
        });
        QWidget parent;
        QCOMPARE(CompareCurrentInquiry(&parent), QString());
        QCOMPARE(after, QStringLiteral("1 "));
        QCOMPARE(m_fx.seams->messages.size(), 1);
        QVERIFY2(m_fx.seams->messages[0].text.contains("GB-2026-12-03-0002") &&
                     m_fx.seams->messages[0].text.contains("请重新比较"),
                 qPrintable(m_fx.seams->messages[0].text));
        QSqlQuery q = m_other->exec("SELECT COUNT(*) FROM T_Bill WHERE Identifier = 'BJ'");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 1);
    }

    // The customer asks for 角钢 by the 米 and one supplier quotes per 根: the prices are not ranked,
    // the row says why, and nothing is picked for it.
    void mixedUnitsAreNotRanked() {
        start();
        auto line = [](const char* units, const QVariant& price) {
            QVariantMap v{
                {"GoodsName", QStringLiteral("角钢")}, {"Units", QString::fromUtf8(units)}, {"TNumber", 10}};
            if (price.isValid()) {
                v.insert("Price", price);
                v.insert("CorrelativeCode", QString::fromLatin1(kInquiry));
            }
            return v;
        };
        StoreBillLines(*m_other, kInquiry, {line("米", {})});
        StoreBillLines(*m_other, "GB-2026-12-03-0001", {line("根", 30.0)});
        StoreBillLines(*m_other, "GB-2026-12-03-0002", {line("米", 12.0)});
        current(kInquiry);
        QList<QStringList> seen;
        onComparisonWindow([&](TfrmCompare* dialog) {
            seen << shownRow(dialog->model(), 3) << QStringList{QString::number(dialog->model()->picks()[3])};
            return int(QDialog::Rejected);
        });
        QWidget parent;
        QCOMPARE(CompareCurrentInquiry(&parent), QString());
        const QStringList row = QStringList{"角钢", "", "", "10.00", "米", "（单位不同，未比价）"} +
                                QStringList{"30.00/根", "10.00", "2027-01-03", ""} +
                                QStringList{"12.00/米", "10.00", "2027-01-03", ""} +
                                QStringList(4, QString());
        QCOMPARE(seen, (QList<QStringList>{row, {"-1"}}));
    }

    // A supplier quotation copied from the inquiry carries the customer's target price: until the
    // supplier's own price is typed over it, it shows as "未报价" and is not picked.
    void carriedOverPriceShowsUnquoted() {
        start();
        StoreBillLines(*m_other, kInquiry,
                       {{{"GoodsName", "螺栓"}, {"Price", 7.0}, {"TNumber", 10}, {"Copy", true}}});
        StoreBillLines(
            *m_other, "GB-2026-12-03-0001",
            {{{"GoodsName", "螺栓"}, {"Price", 9.0}, {"TNumber", 10}, {"CorrelativeCode", kInquiry}}});
        const QString copy = CopyBill(*m_other, kInquiry, "GB", QDate(2026, 12, 4),
                                      QDateTime(QDate(2026, 12, 4), QTime(8, 0)));
        current(kInquiry);
        QList<QStringList> seen;
        onComparisonWindow([&](TfrmCompare* dialog) {
            QuoteCompareModel* model = dialog->model();
            seen << QStringList{model->supplierCaption(3)} << shownRow(model, 3)
                 << QStringList{QString::number(model->picks()[3])};
            return int(QDialog::Rejected);
        });
        QWidget parent;
        QCOMPARE(CompareCurrentInquiry(&parent), QString());
        const QStringList row = QStringList{"螺栓", "", "", "10.00", "", "供应商甲 (GB-2026-12-03-0001)"} +
                                QStringList{"★ 9.00 ✔", "10.00", "2027-01-03", ""} +
                                QStringList(8, QString()) + QStringList{"未报价", "", "", ""};
        QCOMPARE(seen, (QList<QStringList>{{QStringLiteral("客户甲 (%1)").arg(copy)}, row, {"0"}}));
    }

    // An inquiry line without a quantity is marked, and 生成报价 asks before quoting it at 0: "no"
    // stores nothing and keeps the window, "yes" stores the quotation.
    void lineWithoutQuantityAsksFirst_data() {
        QTest::addColumn<QVariant>("quantity");
        dataRow("empty", QVariant());
        dataRow("zero", QVariant(0.0));
    }
    void lineWithoutQuantityAsksFirst() {
        QFETCH(QVariant, quantity);
        start();
        QVariantMap asked{{"GoodsName", "垫片"}};
        if (quantity.isValid())
            asked.insert("TNumber", quantity);
        StoreBillLines(*m_other, kInquiry, {asked});
        StoreBillLines(
            *m_other, "GB-2026-12-03-0001",
            {{{"GoodsName", "垫片"}, {"Price", 1.5}, {"TNumber", 100}, {"CorrelativeCode", kInquiry}}});
        current(kInquiry);
        QStringList seen;
        onComparisonWindow([&](TfrmCompare* dialog) {
            seen << dialog->model()->index(3, 3).data().toString();
            m_fx.seams->answers = {QMessageBox::No};
            QTest::mouseClick(in<QPushButton>(dialog, "btnGenerate"), Qt::LeftButton);
            seen << QStringLiteral("after no: %1 %2").arg(dialog->isVisible()).arg(dialog->generatedCode());
            m_fx.seams->answers = {QMessageBox::Yes};
            QTest::mouseClick(in<QPushButton>(dialog, "btnGenerate"), Qt::LeftButton);
            return dialog->result();
        });
        QWidget parent;
        BillLinks::setEditor([](const QString&, const QString&) {});
        const QString code = CompareCurrentInquiry(&parent);
        BillLinks::setEditor({});
        QCOMPARE(seen, (QStringList{"无数量", "after no: 1 "}));
        QCOMPARE(m_fx.seams->messages.size(), 2);
        QCOMPARE(m_fx.seams->messages[0].icon, Seams::Icon::Question);
        QVERIFY2(m_fx.seams->messages[0].text.contains("第 4 行"), qPrintable(m_fx.seams->messages[0].text));
        QCOMPARE(code, QStringLiteral("BJ-2026-12-10-0001"));
        QCOMPARE(storedLines(code), (QList<QVariantList>{{"钢管", "GB-2026-12-03-0002", 9.0, 9.0, 10.0},
                                                         {"阀门", "GB-2026-12-03-0001", 4.0, 4.0, 10.0},
                                                         {"垫片", "GB-2026-12-03-0001", 1.5, 1.5, 0.0}}));
    }

    // Every control from the keyboard: the grid and the markup by their captions' mnemonics, the
    // buttons by Tab from the markup (Tab inside the grid moves between its cells).
    void keyboardReachesEveryControl() {
        start();
        current(kInquiry);
        QStringList seen;
        onComparisonWindow([&](TfrmCompare* dialog) {
            dialog->activateWindow();
            if (!QTest::qWaitForWindowActive(dialog))
                seen << "not active";
            auto focused = [] {
                return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
            };
            for (const auto& [key, from] : {std::pair{Qt::Key_M, "btnClose"}, {Qt::Key_L, "btnClose"}}) {
                in<QWidget>(dialog, from)->setFocus();
                QTest::keyClick(dialog, key, Qt::AltModifier);
                seen << focused();
            }
            in<QWidget>(dialog, "edtMarkup")->setFocus();
            for (int i = 0; i < 3; ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                seen << focused();
            }
            return int(QDialog::Rejected);
        });
        QWidget parent;
        QCOMPARE(CompareCurrentInquiry(&parent), QString());
        QCOMPARE(seen, (QStringList{"edtMarkup", "grdCompare", "btnGenerate", "btnClose", "grdCompare"}));
    }

    void refusals() {
        start();
        QWidget parent;
        auto refused = [&](const QString& code, const QString& message) {
            m_fx.seams->messages.clear();
            m_fx.seams->modalShown.clear();
            current(code);
            QCOMPARE(CompareCurrentInquiry(&parent), QString());
            QCOMPARE(shown(), QStringList{message});
            QVERIFY(!m_fx.seams->modalShown.contains("frmCompare"));
        };
        refused("BJ-2026-12-01-0001", "提示:请先选择一张客户询价单，再比较供应报价。");
        refused("KX-2026-12-01-0002", "提示:该询价单还没有供应商报价。");
        const QString rights = frmDM()->UserAuthority;
        frmDM()->UserAuthority[8 * 2 + 1] = u'0'; // flag 3.2
        refused(kInquiry, "提示:您没有此权限，请与管理员系统！");
        frmDM()->UserAuthority = rights;

        // Closed without generating: nothing is stored, the inquiry stays current.
        m_fx.seams->messages.clear();
        m_fx.seams->onModal = [](QDialog*) { return QDialog::Rejected; };
        QCOMPARE(CompareCurrentInquiry(&parent), QString());
        QVERIFY(m_fx.seams->modalShown.contains("frmCompare"));
        QCOMPARE(bills()->value("BillCode").toString(), QString::fromLatin1(kInquiry));
        QSqlQuery q = m_other->exec("SELECT COUNT(*) FROM T_Bill WHERE Identifier = 'BJ'");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 1);
    }
};

QTEST_MAIN(TestCompare)
#include "tst_compare.moc"
