#include "GuiTest.h"
#include "ProgramFixture.h"
#include "TestDb.h"
#include "core/DbConnection.h"
#include "core/TableObject.h"
#include "documents/AwokeFrm.h"
#include "shell/MainFrm.h"
#include "widgets/DataGrid.h"
#include "widgets/FieldBinder.h"
#include "widgets/GridLayout.h"
#include "widgets/TableModel.h"

#include <QAction>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <algorithm>

using GuiTest::click;
using GuiTest::in;

// The validity-warning window in a logged-in program on both engines, opened from the toolbar: its
// parts, the two tabs with the one filter group, the buttons and the export titles.
class TestAwoke : public ProgramTest {
    Q_OBJECT

    void start() {
        QFETCH_GLOBAL(bool, server);
        START_PROGRAM_ON(m_fx, server, m_other, m_program);
    }
    QVariant date(const QDateTime& v) const { return m_other->dialect().toParam(ColumnKind::Date, v); }
    static QDateTime at(int day, int h = 0, int m = 0) {
        return QDateTime(QDate(2026, 12, day), QTime(h, m));
    }
    // A document of the type its code begins with, to the counterparty "<code>公司".
    void header(const QString& code, const QString& estate, const QDateTime& validity) {
        m_other->exec("INSERT INTO T_Bill (BillCode, Identifier, CoutName, Estate, ValidityDate) "
                      "VALUES (?, ?, ?, ?, ?)",
                      {code, code.left(2), code + "公司", estate, date(validity)});
    }
    void line(const QString& code, const QString& goods, const QDateTime& validity) {
        m_other->exec(
            "INSERT INTO T_BillDetail (BillCode, GoodsName, Estate, ValidityDate) VALUES (?, ?, ?, ?)",
            {code, goods, QStringLiteral("处理中"), date(validity)});
    }
    // Today is the fake clock's 2026-12-12 09:30.
    void fixture() {
        header("KX-1", "处理中", at(12, 17, 45));
        header("KX-2", "处理中", at(1));
        header("KX-3", "已完成", at(12, 8));
        header("BJ-1", "处理中", at(5));
        line("KX-1", "甲", at(12, 20));
        line("KX-2", "乙", at(3));
        line("BJ-1", "丙", at(12, 10));
    }

    // Opens the window from the toolbar and runs the steps while it is shown.
    void open(const std::function<void(TfrmAwoke*)>& steps) {
        m_fx.seams->onModal = [&](QDialog* d) {
            auto* w = qobject_cast<TfrmAwoke*>(d);
            if (!w)
                qFatal("another dialog: %s", qPrintable(d->objectName()));
            steps(w);
            return 0;
        };
        QAction* entry = frmMain()->findChild<QAction*>("tbAwoke");
        QVERIFY(entry);
        entry->trigger();
        m_fx.seams->onModal = nullptr;
    }
    static void period(QWidget* w, int firstDay, int lastDay) {
        in<QDateTimeEdit>(w, "edtBegin")->setDate(QDate(2026, 12, firstDay));
        in<QDateTimeEdit>(w, "edtEnd")->setDate(QDate(2026, 12, lastDay));
    }
    // The key of each row a grid shows, sorted; the model must show as many rows as the result holds.
    static QStringList shown(DataGrid* grid, const char* key) {
        TableObject* t = grid->dataSource()->dataSet();
        QStringList out;
        if (!t->isActive())
            return out;
        for (int r = 0; r < t->recordCount(); ++r)
            out << t->valueAt(r, t->fieldIndex(key)).toString();
        std::sort(out.begin(), out.end());
        if (grid->tableModel()->rowCount() != out.size())
            out << QStringLiteral("(grid shows %1 rows)").arg(grid->tableModel()->rowCount());
        return out;
    }
    QStringList texts() const { return m_fx.seams->captionedMessages(); }

private slots:
    void initTestCase_data() { TestDb::addEngineRows(); }

    // Made on the first opening and reused: caption, banner, tabs, the filter group on the first tab,
    // the box on its first text, the period on today, read-only grids laid out from FieldShow.
    void opensOnceWithItsParts() {
        start();
        TfrmAwoke* first = nullptr;
        open([&](TfrmAwoke* w) {
            first = w;
            QCOMPARE(w->windowTitle(), QString("时效预警"));
            QCOMPARE(in<QLabel>(w, "lblTitle")->text(), QString("时　效　预　警"));
            auto* tabs = in<QTabWidget>(w, "pcAwoke");
            QCOMPARE(tabs->count(), 2);
            QCOMPARE(tabs->tabText(0), QString("按单据表头预警"));
            QCOMPARE(tabs->tabText(1), QString("按单价明细预警"));
            QCOMPARE(tabs->currentIndex(), 0);
            QCOMPARE(in<QGroupBox>(w, "gbFilter")->parentWidget()->objectName(), QString("tsBT"));
            auto* box = in<QComboBox>(w, "cbbAwoke");
            QCOMPARE(box->currentText(), QString("客户询价单"));
            QCOMPARE(box->count(), 5);
            QCOMPARE(in<QDateTimeEdit>(w, "edtBegin")->dateTime(), m_fx.seams->clock);
            QCOMPARE(in<QDateTimeEdit>(w, "edtEnd")->dateTime(), m_fx.seams->clock);
            for (const char* b : {"btnQuery", "btnAll", "btnExport", "btnPrint"})
                QVERIFY(in<QPushButton>(w, b)->isEnabled());
            QCOMPARE(in<QPushButton>(w, "btnQuery")->text(), QString("查询 (&F)"));
            QCOMPARE(in<QPushButton>(w, "btnAll")->text(), QString("全部 (&A)"));
            QCOMPARE(in<QPushButton>(w, "btnExport")->text(), QString("导出 (&E)"));
            QCOMPARE(in<QPushButton>(w, "btnPrint")->text(), QString("打印 (&P)"));
            QCOMPARE(in<QLabel>(w, "lblType")->buddy(), box);
            for (DataGrid* g : {w->headerGrid(), w->lineGrid()}) {
                QVERIFY(g->isReadOnly());
                QVERIFY(!g->verticalHeader()->isHidden()); // row numbers
                QVERIFY(g->horizontalHeader()->sectionsMovable());
            }
            QCOMPARE(w->headerGrid()->objectName(), QString("dbgrdhBT"));
            QCOMPARE(w->lineGrid()->objectName(), QString("dbgrdhMx"));
            const QList<GridColumn> lineColumns = ReadGridLayout(*m_other, "T_BillDetail");
            QVERIFY(!lineColumns.isEmpty());
            // The warning's own four columns first (one of them the editor's 有效期), then the
            // editor's line columns; the headers' layout with the days left added.
            QCOMPARE(w->lineGrid()->columns().size(), lineColumns.size() + 3);
            QCOMPARE(w->lineGrid()->columns()[4].title, lineColumns.first().title);
            QCOMPARE(w->headerGrid()->columns().size(), ReadGridLayout(*m_other, "T_Bill").size() + 1);
        });
        // Changed dates are set back to today on the next showing.
        m_fx.seams->clock = m_fx.seams->clock.addDays(1);
        open([&](TfrmAwoke* w) {
            QCOMPARE(w, first);
            QCOMPARE(in<QDateTimeEdit>(w, "edtEnd")->dateTime(), m_fx.seams->clock);
        });
        QCOMPARE(m_fx.seams->modalShown, (QStringList{"frmAwoke", "frmAwoke"}));
        QVERIFY(m_fx.seams->messages.isEmpty());
    }

    // "查询 (&F)" on both tabs: documents, then lines through their document's type; showing a tab
    // empties both grids and sets the period back to today.
    void queriesAndSwitchesTabs() {
        start();
        fixture();
        open([&](TfrmAwoke* w) {
            auto* tabs = in<QTabWidget>(w, "pcAwoke");
            click(w, "btnQuery");
            QCOMPARE(shown(w->headerGrid(), "BillCode"), QStringList{"KX-1"});
            period(w, 1, 12);
            click(w, "btnQuery");
            QCOMPARE(shown(w->headerGrid(), "BillCode"), (QStringList{"KX-1", "KX-2"}));
            in<QComboBox>(w, "cbbAwoke")->setCurrentText("所有单据");
            click(w, "btnQuery");
            QCOMPARE(shown(w->headerGrid(), "BillCode"), (QStringList{"BJ-1", "KX-1", "KX-2"}));

            tabs->setCurrentIndex(1);
            QCOMPARE(w->mode(), AwokeMode::Lines);
            QCOMPARE(in<QGroupBox>(w, "gbFilter")->parentWidget()->objectName(), QString("tsMx"));
            QCOMPARE(w->headerGrid()->tableModel()->rowCount(), 0);
            QCOMPARE(in<QDateTimeEdit>(w, "edtBegin")->dateTime(), m_fx.seams->clock);
            QCOMPARE(in<QDateTimeEdit>(w, "edtEnd")->dateTime(), m_fx.seams->clock);
            click(w, "btnQuery");
            QCOMPARE(shown(w->lineGrid(), "GoodsName"), (QStringList{"丙", "甲"}));
            in<QComboBox>(w, "cbbAwoke")->setCurrentText("客户询价单");
            click(w, "btnQuery");
            QCOMPARE(shown(w->lineGrid(), "GoodsName"), QStringList{"甲"});
            // The grid names the line's document in its first column.
            const QAbstractItemModel* lines = w->lineGrid()->tableModel();
            QCOMPARE(lines->data(lines->index(0, 0)).toString(), QString("KX-1"));
            click(w, "btnAll");
            QCOMPARE(shown(w->lineGrid(), "GoodsName"), (QStringList{"乙", "甲"}));

            tabs->setCurrentIndex(0);
            QCOMPARE(w->mode(), AwokeMode::Headers);
            QCOMPARE(w->lineGrid()->tableModel()->rowCount(), 0);
            QCOMPARE(in<QGroupBox>(w, "gbFilter")->parentWidget()->objectName(), QString("tsBT"));
        });
        QVERIFY2(m_fx.seams->messages.isEmpty(), qPrintable(texts().join('\n')));
    }

    // What a warning is about leads both grids, in view without scrolling: the document's code, its
    // counterparty (a line's is its document's), the end of validity and the days left from today
    // (the fake clock's 2026-12-12), 0 on the last day and below 0 once it has passed.
    void theWarningLeadsTheGrids() {
        start();
        fixture();
        auto leading = [](DataGrid* grid) {
            QStringList out;
            for (int c = 0; c < 4; ++c) {
                const GridColumn& column = grid->columns().value(c);
                const int x = grid->horizontalHeader()->sectionViewportPosition(c);
                const bool inView = !grid->isColumnHidden(c) && x >= 0 &&
                                    x + grid->columnWidth(c) <= grid->viewport()->width();
                out << column.field + "/" + column.title + (inView ? "" : " (out of view)");
            }
            return out.join(", ");
        };
        // Each row's first, second and fourth cells as shown, sorted.
        auto rows = [](DataGrid* grid) {
            const QAbstractItemModel* m = grid->tableModel();
            QStringList out;
            for (int r = 0; r < m->rowCount(); ++r)
                out << QStringList{m->index(r, 0).data().toString(), m->index(r, 1).data().toString(),
                                   m->index(r, 3).data().toString()}
                           .join('|');
            out.sort();
            return out;
        };
        QString headerLead, lineLead;
        QStringList headerRows, lineRows;
        open([&](TfrmAwoke* w) {
            in<QComboBox>(w, "cbbAwoke")->setCurrentText("所有单据");
            click(w, "btnAll");
            headerLead = leading(w->headerGrid());
            headerRows = rows(w->headerGrid());
            in<QTabWidget>(w, "pcAwoke")->setCurrentIndex(1);
            in<QComboBox>(w, "cbbAwoke")->setCurrentText("所有单据");
            click(w, "btnAll");
            lineLead = leading(w->lineGrid());
            lineRows = rows(w->lineGrid());
        });
        QCOMPARE(headerLead,
                 QString("BillCode/单据号码, CoutName/往来单位, ValidityDate/有效期至, DaysLeft/剩余天数"));
        QCOMPARE(lineLead,
                 QString("BillCode/单据编号, BillCoutName/往来单位, ValidityDate/有效期, DaysLeft/剩余天数"));
        QCOMPARE(headerRows, (QStringList{"BJ-1|BJ-1公司|-7", "KX-1|KX-1公司|0", "KX-2|KX-2公司|-11"}));
        QCOMPARE(lineRows, (QStringList{"BJ-1|BJ-1公司|0", "KX-1|KX-1公司|0", "KX-2|KX-2公司|-9"}));
        QVERIFY2(m_fx.seams->messages.isEmpty(), qPrintable(texts().join('\n')));
    }

    // A typed type text that is none of the five: "查询 (&F)" says so and shows nothing; "全部 (&A)"
    // lists every document in progress.
    void unknownTypeText() {
        start();
        fixture();
        open([&](TfrmAwoke* w) {
            click(w, "btnAll");
            QCOMPARE(shown(w->headerGrid(), "BillCode"), (QStringList{"KX-1", "KX-2"}));
            in<QComboBox>(w, "cbbAwoke")->setEditText("报价单");
            click(w, "btnQuery");
            QCOMPARE(m_fx.seams->messages.size(), 1);
            QCOMPARE(m_fx.seams->messages[0].caption, QString("警告"));
            QVERIFY2(m_fx.seams->messages[0].text.contains("报价单"), qPrintable(texts().join('\n')));
            QCOMPARE(w->headerGrid()->tableModel()->rowCount(), 0);
            click(w, "btnAll");
            QCOMPARE(shown(w->headerGrid(), "BillCode"), (QStringList{"BJ-1", "KX-1", "KX-2"}));
        });
        QCOMPARE(m_fx.seams->messages.size(), 1);
    }

    // "导出 (&E)" offers the tab's title as the file name.
    void exportTitles() {
        start();
        fixture();
        open([&](TfrmAwoke* w) {
            m_fx.seams->nextFileName.clear(); // the file dialog is cancelled
            click(w, "btnAll");
            click(w, "btnExport");
            QVERIFY2(m_fx.seams->lastDialog.value(1).endsWith("/单据表头预警列表"),
                     qPrintable(m_fx.seams->lastDialog.join('|')));
            in<QTabWidget>(w, "pcAwoke")->setCurrentIndex(1);
            click(w, "btnAll");
            click(w, "btnExport");
            QVERIFY2(m_fx.seams->lastDialog.value(1).endsWith("/单据明细预警列表"),
                     qPrintable(m_fx.seams->lastDialog.join('|')));
        });
        QVERIFY2(m_fx.seams->messages.isEmpty(), qPrintable(texts().join('\n')));
    }
};

QTEST_MAIN(TestAwoke)
#include "tst_awoke.moc"
