#include "DataRow.h"
#include "GuiTest.h"
#include "ProgramFixture.h"
#include "TestDb.h"
#include "core/DbConnection.h"
#include "core/TableObject.h"
#include "samples/ModelNavFrm.h"
#include "samples/SampleLinks.h"
#include "samples/SendFrm.h"
#include "shell/MainFrm.h"
#include "widgets/DMFrm.h"
#include "widgets/DataGrid.h"
#include "widgets/GridLayout.h"
#include "widgets/TableModel.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>

using GuiTest::action;
using GuiTest::in;

// The samples navigator: opened from the main toolbar as a kept, maximised child window, its two
// tabs and moving toolbar, the grids from the stored layouts, and its commands on either tab; the
// demand screen is stood in for by a fake registered through SampleLinks.
class TestModelNav : public ProgramTest {
    Q_OBJECT

    QStringList m_modelOpened; // caption and current demand of each opening of the fake demand screen

    void start() {
        m_fx.prepare();
        QString error;
        m_other = m_fx.useEngine(false, &error);
        QVERIFY2(m_other, qPrintable(error));
        m_program = m_fx.startLoggedIn();
        QVERIFY(m_program);
    }
    // Opens the navigator with the main toolbar's button, as the user does.
    static TfrmModelNav* fromToolbar() {
        frmMain()->findChild<QAction*>("tbModelNav")->trigger();
        const QList<TfrmModelNav*> navs = frmMain()->findChildren<TfrmModelNav*>();
        return navs.size() == 1 ? navs.first() : nullptr;
    }
    static void showTab(TfrmModelNav* nav, int index) {
        in<QTabWidget>(nav, "pcNav")->setCurrentIndex(index);
    }
    static QStringList codes(DataGrid* grid) {
        TableObject* t = grid->dataSource()->dataSet();
        QStringList out;
        for (int r = 0; r < t->recordCount(); ++r)
            out << t->valueAt(r, t->fieldIndex("Code")).toString();
        out.sort();
        return out;
    }
    void demand(const QString& code) {
        m_other->exec("INSERT INTO T_Model (Code, Name) VALUES (?, '样品')", {code});
    }
    void shipment(const QString& code) {
        m_other->exec("INSERT INTO T_Send (Code, Goods) VALUES (?, '货')", {code});
    }
    QStringList texts() const { return m_fx.seams->messageTexts(); }
    // Refuses flag (group, position), written group * 10 + position.
    static void refuse(int flag) {
        QString& rights = frmDM()->UserAuthority;
        rights[8 * (flag / 10 - 1) + flag % 10 - 1] = u'0';
    }
    static QString noRight() { return QStringLiteral("您没有此权限，请与管理员系统！"); }

private slots:
    void init() {
        m_modelOpened.clear();
        start();
        SampleLinks::setModelEditor([this](const QString& caption) {
            const QVariant code = frmDM()->tblT_Model->value(QStringLiteral("Code"));
            m_modelOpened << caption + "|" + code.toString();
        });
    }
    void cleanup() {
        SampleLinks::setModelEditor({});
        ProgramTest::cleanup();
    }

    void opensMaximisedAndIsKept() {
        TfrmModelNav* nav = fromToolbar();
        QVERIFY(nav);
        auto* sub = frmMain()->findChild<QMdiSubWindow*>("TfrmModelNavWindow");
        QVERIFY(sub);
        QCOMPARE(sub->widget(), static_cast<QWidget*>(nav));
        QVERIFY(sub->isMaximized());
        sub->showNormal();
        QCOMPARE(fromToolbar(), nav); // the same window, maximised again
        QVERIFY(sub->isMaximized());
        QCOMPARE(frmMain()->frame()->subWindowList().size(), 1);
    }

    // Two tabs on the left, opening on the demands; the toolbar moves onto the tab shown.
    void tabsAndToolbar() {
        TfrmModelNav* nav = fromToolbar();
        QVERIFY(nav);
        auto* tabs = in<QTabWidget>(nav, "pcNav");
        QCOMPARE(tabs->tabPosition(), QTabWidget::West);
        QCOMPARE(tabs->count(), 2);
        QCOMPARE(tabs->tabText(0), QString("样品需求"));
        QCOMPARE(tabs->tabText(1), QString("货物寄送"));
        QCOMPARE(tabs->currentIndex(), 0);
        QCOMPARE(nav->NavType, QString("Model"));
        auto* bar = in<QToolBar>(nav, "tbNav");
        QCOMPARE(bar->parentWidget(), tabs->widget(0));
        QStringList captions;
        for (QAction* a : bar->actions())
            captions << a->text();
        QCOMPARE(captions, (QStringList{"新建 &N", "浏览&V", "刷新&R", "导出&E"}));
        showTab(nav, 1);
        QCOMPARE(nav->NavType, QString("Send"));
        QCOMPARE(bar->parentWidget(), tabs->widget(1));
        QVERIFY(bar->isVisibleTo(tabs->widget(1)));
        showTab(nav, 0);
        QCOMPARE(nav->NavType, QString("Model"));
        QCOMPARE(bar->parentWidget(), tabs->widget(0));
    }

    // Each grid takes its columns from the stored layout of its table, with the filter row, over the
    // shared table, read-only and in the list colours.
    void gridsFromTheStoredLayouts_data() {
        QTest::addColumn<QString>("table");
        dataRow("demands", "T_Model");
        dataRow("shipments", "T_Send");
    }
    void gridsFromTheStoredLayouts() {
        QFETCH(QString, table);
        demand("YP-2026-12-01-0001");
        shipment("JS-2026-12-01-0001");
        TfrmModelNav* nav = fromToolbar();
        QVERIFY(nav);
        DataGrid* grid = table == "T_Model" ? nav->modelGrid() : nav->sendGrid();
        QStringList titles, expected;
        for (const GridColumn& c : grid->columns())
            titles << c.field + "=" + c.title;
        for (const GridColumn& c : ReadGridLayout(*m_other, table))
            expected << c.field + "=" + c.title;
        QVERIFY(!expected.isEmpty());
        QCOMPARE(titles, expected);
        QVERIFY(grid->hasFilterRow());
        QVERIFY(grid->isReadOnly());
        QCOMPARE(grid->dataSource()->dataSet(),
                 table == "T_Model" ? frmDM()->tblT_Model : frmDM()->tblT_Send);
        QCOMPARE(grid->dataSource()->dataSet()->recordCount(), 1);
        QCOMPARE(grid->model()->index(0, 0).data(Qt::BackgroundRole).value<QColor>(),
                 PaintGridRow(1, false).background);
    }

    // "新建 &N" makes a demand on either tab, after the right to add samples.
    void newMakesADemandOnEitherTab() {
        TfrmModelNav* nav = fromToolbar();
        QVERIFY(nav);
        action(nav, "btnNew")->trigger();
        showTab(nav, 1);
        action(nav, "btnNew")->trigger();
        QCOMPARE(m_modelOpened, (QStringList{"新建需求记录|", "新建需求记录|"}));
        QVERIFY(!m_fx.seams->modalShown.contains("frmSend"));
        refuse(42);
        action(nav, "btnNew")->trigger();
        QCOMPARE(m_modelOpened.size(), 2);
        QCOMPARE(texts(), QStringList{noRight()});
    }

    // "浏览&V" and a double click open the screen of the tab shown on its current row.
    void browseOpensTheScreenOfTheTab() {
        demand("YP-2026-12-01-0001");
        demand("YP-2026-12-01-0002");
        shipment("JS-2026-12-01-0001");
        shipment("JS-2026-12-01-0002");
        TfrmModelNav* nav = fromToolbar();
        QVERIFY(nav);
        QVERIFY(frmDM()->tblT_Model->locate({"Code"}, {"YP-2026-12-01-0002"}));
        action(nav, "btnView")->trigger();
        QStringList sendShown;
        m_fx.seams->onModal = [&](QDialog* d) {
            if (d == frmSend())
                sendShown << d->windowTitle() + "|" + in<QLineEdit>(d, "edtCode")->text();
            return 0;
        };
        showTab(nav, 1);
        QVERIFY(frmDM()->tblT_Send->locate({"Code"}, {"JS-2026-12-01-0002"}));
        action(nav, "btnView")->trigger();
        QVERIFY(frmDM()->tblT_Send->locate({"Code"}, {"JS-2026-12-01-0001"}));
        emit nav->sendGrid()->doubleClicked(nav->sendGrid()->currentIndex());
        showTab(nav, 0);
        emit nav->modelGrid()->doubleClicked(nav->modelGrid()->currentIndex());
        m_fx.seams->onModal = nullptr;
        QCOMPARE(m_modelOpened,
                 (QStringList{"浏览需求记录|YP-2026-12-01-0002", "浏览需求记录|YP-2026-12-01-0002"}));
        QCOMPARE(sendShown,
                 (QStringList{"浏览寄送记录|JS-2026-12-01-0002", "浏览寄送记录|JS-2026-12-01-0001"}));
    }

    // "刷新&R" reads the list of the tab shown again: on the shipment tab the shipments.
    void refreshReadsTheListShown() {
        demand("YP-2026-12-01-0001");
        shipment("JS-2026-12-01-0001");
        TfrmModelNav* nav = fromToolbar();
        QVERIFY(nav);
        demand("YP-2026-12-01-0002");
        shipment("JS-2026-12-01-0002");
        showTab(nav, 1);
        // By its key, from the grid: the keyboard reaches the toolbar of the tab shown.
        frmMain()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frmMain()));
        nav->sendGrid()->setFocus();
        QTest::keyClick(nav->sendGrid(), Qt::Key_R, Qt::AltModifier);
        QCOMPARE(codes(nav->sendGrid()), (QStringList{"JS-2026-12-01-0001", "JS-2026-12-01-0002"}));
        showTab(nav, 0);
        action(nav, "btnRefresh")->trigger();
        QCOMPARE(codes(nav->modelGrid()), (QStringList{"YP-2026-12-01-0001", "YP-2026-12-01-0002"}));
        QVERIFY(m_fx.seams->messages.isEmpty());
    }

    // "导出&E" writes the grid of the tab shown, under a name proposed for that list; refused without
    // the right to export.
    void exportWritesTheListShown_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("proposed");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("otherCode");
        dataRow("demands", 0, "样品需求明细表", "YP-2026-12-01-0001", "JS-2026-12-01-0001");
        dataRow("shipments", 1, "货物寄送明细表", "JS-2026-12-01-0001", "YP-2026-12-01-0001");
    }
    void exportWritesTheListShown() {
        QFETCH(int, tab);
        QFETCH(QString, proposed);
        QFETCH(QString, code);
        QFETCH(QString, otherCode);
        demand("YP-2026-12-01-0001");
        shipment("JS-2026-12-01-0001");
        TfrmModelNav* nav = fromToolbar();
        QVERIFY(nav);
        showTab(nav, tab);
        const QString file = m_fx.workDir + "/list.csv";
        m_fx.seams->nextFileName = file;
        m_fx.seams->nextFilter = "Comma separated values (*.csv)";
        action(nav, "btnExport")->trigger();
        QVERIFY2(m_fx.seams->messages.isEmpty(), qPrintable(texts().join('\n')));
        QVERIFY(m_fx.seams->lastDialog.value(1).endsWith("/" + proposed));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString written = QString::fromUtf8(f.readAll());
        QVERIFY2(written.contains(code), qPrintable(written));
        QVERIFY(!written.contains(otherCode));

        f.close();
        QFile::remove(file);
        m_fx.seams->lastDialog.clear();
        refuse(46);
        action(nav, "btnExport")->trigger();
        QCOMPARE(texts(), QStringList{noRight()});
        QVERIFY(m_fx.seams->lastDialog.isEmpty());
        QVERIFY(!QFile::exists(file));
    }
};

QTEST_MAIN(TestModelNav)
#include "tst_modelnav.moc"
