#include "AuthorityText.h"
#include "DataRow.h"
#include "GuiTest.h"
#include "ProgramFixture.h"
#include "TestDb.h"
#include "core/DbConnection.h"
#include "core/TableObject.h"
#include "documents/BillLinks.h"
#include "documents/NavigationFrm.h"
#include "shell/MainFrm.h"
#include "widgets/DMFrm.h"
#include "widgets/DataGrid.h"
#include "widgets/TableModel.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QTabWidget>
#include <QTest>

using GuiTest::in;

Q_DECLARE_METATYPE(Right)
// The document navigator in a logged-in program, with a fake editor that records how it is opened
// (the editor is a screen of its own) and a second connection standing in for another station.
class TestNavigation : public ProgramTest {
    Q_OBJECT

    QStringList m_editorCalls; // "type caption" per opening
    std::function<void()> m_editorSteps;

    void start(bool server = false) {
        m_fx.prepare();
        // The line amounts come from the module beside the program.
        QVERIFY(QFile::copy(TestDb::appDir() + "/libdvCalc.so", m_fx.programDir + "/libdvCalc.so"));
        QString error;
        m_other = m_fx.useEngine(server, &error);
        QVERIFY2(m_other, qPrintable(error));
        for (const char* code : {"KX-1", "KX-2", "XG-1", "BJ-1", "GB-1", "BJ-2"})
            bill(QString::fromLatin1(code));
        line("KX-1", 2, 3, 1.5, 0.5, "Price*TNumber");
        line("KX-1", 4, 5, 2, 1, "单价×数量");
        line("BJ-1", 10, 1, 0, 0, "10*1");
        m_program = m_fx.startLoggedIn();
        QVERIFY(m_program);
        BillLinks::setEditor([this](const QString& type, const QString& caption) {
            m_editorCalls << type + u' ' + caption;
            if (m_editorSteps)
                m_editorSteps();
        });
    }
    void bill(const QString& code) {
        m_other->exec("INSERT INTO T_Bill (BillCode, Identifier) VALUES (?, ?)", {code, code.left(2)});
    }
    void line(const QString& code, double price, double number, double cost, double gain,
              const QString& formula) {
        m_other->exec("INSERT INTO T_BillDetail (BillCode, Identifier, Price, TNumber, Cost, Gain, Text31) "
                      "VALUES (?, ?, ?, ?, ?, ?, ?)",
                      {code, code.left(2), price, number, cost, gain, formula});
    }

    static QAction* mainAction(const char* name) {
        return frmMain()->findChild<QAction*>(QString::fromLatin1(name));
    }
    TfrmNavigation* open() {
        mainAction("tbNavigation")->trigger();
        return frmMain()->findChild<TfrmNavigation*>();
    }
    static QTabWidget* tabs(QWidget* nav) { return in<QTabWidget>(nav, "pcBill"); }
    // The page the shared block sits on.
    static QString blockPage(QWidget* nav) {
        return in<QWidget>(nav, "pnlShared")->parentWidget()->objectName();
    }
    // The codes the header grid lists, in its order; the grid shows as many rows as the table lets through.
    static QStringList listed(TfrmNavigation* nav) {
        TableObject* t = nav->headerGrid()->dataSource()->dataSet();
        QStringList out;
        for (int r = 0; r < t->recordCount(); ++r)
            out << t->valueAt(r, t->fieldIndex("BillCode")).toString();
        if (nav->headerGrid()->tableModel()->rowCount() != out.size())
            out << QStringLiteral("(grid shows %1 rows)").arg(nav->headerGrid()->tableModel()->rowCount());
        return out;
    }
    QStringList texts() const { return m_fx.seams->messageTexts(); }
    static void refuse(QString& rights, Right right) { rights[AuthorityText::place(right)] = u'0'; }
    static QString noRight() { return QStringLiteral("您没有此权限，请与管理员系统！"); }

private slots:
    void cleanup() {
        BillLinks::setEditor(nullptr);
        m_editorSteps = nullptr;
        m_editorCalls.clear();
        ProgramTest::cleanup();
    }

    // The toolbar entry makes the navigator once, maximised, on its first tab; later openings bring the
    // same window back. The window going away with the program takes its tab steps with it.
    void opensOnceOnTheFirstTab() {
        start();
        TfrmNavigation* nav = open();
        QVERIFY(nav);
        QCOMPARE(nav->windowTitle(), QString("询价报价"));
        QCOMPARE(nav->objectName(), QString("frmNavigation"));
        auto* sub = qobject_cast<QMdiSubWindow*>(nav->parentWidget());
        QVERIFY(sub && sub->isMaximized());
        QTabWidget* t = tabs(nav);
        QCOMPARE(t->tabPosition(), QTabWidget::West);
        QStringList captions;
        for (int i = 0; i < t->count(); ++i)
            captions << t->tabText(i);
        QCOMPARE(captions, (QStringList{"客户询价", "问询供应", "供应报价", "报价客户"}));
        QCOMPARE(t->currentIndex(), 0);
        QCOMPARE(blockPage(nav), QString("tsKX"));
        QCOMPARE(listed(nav), (QStringList{"KX-1", "KX-2"}));
        QVERIFY(nav->headerGrid()->hasFilterRow());
        QVERIFY(nav->headerGrid()->isReadOnly() && nav->lineGrid()->isReadOnly());
        auto* label = in<QLabel>(nav, "lblFormula");
        QCOMPARE(label->text(), QString("当前业务行计算公式："));
        QCOMPARE(label->buddy(), in<QLineEdit>(nav, "edtFormula"));

        sub->close();
        QVERIFY(open() == nav);
        QCOMPARE(frmMain()->findChildren<TfrmNavigation*>().size(), 1);
        QVERIFY(sub->isMaximized());
        QVERIFY(BillLinks::runTabSteps("KX"));
        m_program.reset();
        QVERIFY(!BillLinks::runTabSteps("KX"));
    }

    // Each tab lists only its type's headers, and its "新建 &N", "浏览&V" and double click hand that
    // type to the editor.
    void eachTabListsAndOpensItsType_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("codes");
        dataRow("客户询价", 0, "KX", QStringList{"KX-1", "KX-2"});
        dataRow("问询供应", 1, "XG", QStringList{"XG-1"});
        dataRow("供应报价", 2, "GB", QStringList{"GB-1"});
        dataRow("报价客户", 3, "BJ", QStringList{"BJ-1", "BJ-2"});
    }
    void eachTabListsAndOpensItsType() {
        QFETCH(int, tab);
        QFETCH(QString, type);
        QFETCH(QStringList, codes);
        start();
        TfrmNavigation* nav = open();
        // Shown through another tab first, so each row really changes the filter.
        tabs(nav)->setCurrentIndex((tab + 1) % 4);
        tabs(nav)->setCurrentIndex(tab);
        QCOMPARE(nav->currentType(), type);
        QCOMPARE(listed(nav), codes);
        QCOMPARE(blockPage(nav), "ts" + type);
        const QList<FilterCondition> filter = frmDM()->tblT_Bill->filter();
        QCOMPARE(filter.size(), 1);
        QCOMPARE(filter[0].field, QString("Identifier"));
        QCOMPARE(filter[0].value.toString(), type);

        in<QAction>(nav, "btnNew")->trigger();
        in<QAction>(nav, "btnBrowse")->trigger();
        DataGrid* grid = nav->headerGrid();
        int column = 0;
        while (grid->isColumnHidden(column) || grid->columnWidth(column) == 0)
            ++column;
        const QPoint cell = grid->visualRect(grid->tableModel()->index(codes.size() - 1, column)).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell); // the press a double click follows
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell);
        QCOMPARE(m_editorCalls, (QStringList{type + " 新增", type + " 浏览", type + " 浏览"}));
        // The double-clicked document is the one the editor opens on.
        QCOMPARE(frmDM()->tblT_Bill->value("BillCode").toString(), codes.last());
        QVERIFY2(m_fx.seams->messages.isEmpty(), qPrintable(texts().join(u'\n')));
    }

    // "新建 &N" needs the right to add documents; browsing needs no right beyond opening the navigator.
    void newNeedsTheAddRight() {
        start();
        TfrmNavigation* nav = open();
        refuse(frmDM()->UserAuthority, Rights::AddBill);
        in<QAction>(nav, "btnNew")->trigger();
        QCOMPARE(texts(), QStringList{noRight()});
        QVERIFY(m_editorCalls.isEmpty());
        for (Right r : {Rights::EditBill, Rights::DeleteBill, Rights::PrintBill, Rights::ExportBills,
                        Rights::AuditBill})
            refuse(frmDM()->UserAuthority, r);
        in<QAction>(nav, "btnBrowse")->trigger();
        QCOMPARE(m_editorCalls, QStringList{"KX 浏览"});
    }

    // "导出&E" follows the export right alone, whatever the other document flags.
    void exportFollowsTheExportRight_data() {
        QTest::addColumn<QList<Right>>("refused");
        QTest::addColumn<bool>("allowed");
        dataRow("only export refused", QList<Right>{Rights::ExportBills}, false);
        dataRow("every document flag refused",
                QList<Right>{Rights::AddBill, Rights::EditBill, Rights::DeleteBill, Rights::PrintBill,
                             Rights::ExportBills, Rights::AuditBill},
                false);
        dataRow("export alone granted",
                QList<Right>{Rights::AddBill, Rights::EditBill, Rights::DeleteBill, Rights::PrintBill,
                             Rights::AuditBill},
                true);
    }
    void exportFollowsTheExportRight() {
        QFETCH(QList<Right>, refused);
        QFETCH(bool, allowed);
        start();
        TfrmNavigation* nav = open();
        for (Right r : refused)
            refuse(frmDM()->UserAuthority, r);
        in<QAction>(nav, "btnExport")->trigger(); // cancelled in the file dialog when allowed
        if (allowed) {
            QVERIFY2(m_fx.seams->messages.isEmpty(), qPrintable(texts().join(u'\n')));
            QCOMPARE(m_fx.seams->lastDialog.value(1), QDir::current().filePath("单据明细表"));
        } else {
            QCOMPARE(texts(), QStringList{noRight()});
            QVERIFY(m_fx.seams->lastDialog.isEmpty());
        }
    }

    // "刷新&R" reads what another station stored, keeps the tab's filter and starts on its first
    // header; a failed read says so, and a change still pending is never thrown away.
    void refreshRereadsAndKeepsTheFilter_data() { TestDb::addEngineRows(); }
    void refreshRereadsAndKeepsTheFilter() {
        QFETCH(bool, server);
        if (server)
            REQUIRE_SERVER();
        start(server);
        TfrmNavigation* nav = open();
        tabs(nav)->setCurrentIndex(3);
        QVERIFY(frmDM()->tblT_Bill->locate({"BillCode"}, {"BJ-2"}));
        bill("BJ-3");
        bill("KX-3");
        line("BJ-1", 1, 1, 0, 0, "另一工作站");
        QCOMPARE(listed(nav), (QStringList{"BJ-1", "BJ-2"}));
        in<QAction>(nav, "btnRefresh")->trigger();
        QVERIFY2(m_fx.seams->messages.isEmpty(), qPrintable(texts().join(u'\n')));
        QCOMPARE(listed(nav), (QStringList{"BJ-1", "BJ-2", "BJ-3"}));
        QCOMPARE(nav->currentType(), QString("BJ"));
        QCOMPARE(frmDM()->tblT_Bill->value("BillCode").toString(), QString("BJ-1"));
        QCOMPARE(nav->lineGrid()->tableModel()->rowCount(), 2);

        // A line being edited (left so by a failed save, say) is kept: the refresh is refused.
        TableObject* lines = frmDM()->tblT_BillDetail;
        lines->edit();
        lines->setValue("Text31", "未保存");
        in<QAction>(nav, "btnRefresh")->trigger();
        QCOMPARE(m_fx.seams->messages.size(), 1);
        QCOMPARE(m_fx.seams->messages[0].caption, QString("警告"));
        QCOMPARE(lines->state(), DataState::Edit);
        QCOMPARE(lines->value("Text31").toString(), QString("未保存"));
        lines->cancel();

        // A read the database refuses is reported, and the next refresh that works lists the rows.
        m_fx.seams->messages.clear();
        m_other->exec("ALTER TABLE T_Bill RENAME TO T_Bill_Away");
        in<QAction>(nav, "btnRefresh")->trigger();
        QCOMPARE(m_fx.seams->messages.size(), 1);
        QCOMPARE(m_fx.seams->messages[0].caption, QString("错误"));
        QVERIFY(m_fx.seams->messages[0].text.startsWith("单据刷新失败"));
        m_other->exec("ALTER TABLE T_Bill_Away RENAME TO T_Bill");
        in<QAction>(nav, "btnRefresh")->trigger();
        QCOMPARE(m_fx.seams->messages.size(), 1);
        QCOMPARE(listed(nav), (QStringList{"BJ-1", "BJ-2", "BJ-3"}));
    }

    // A document the editor stores on the shared table is listed on the tab at once, as the current one.
    void aDocumentMadeInTheEditorIsListed_data() { TestDb::addEngineRows(); }
    void aDocumentMadeInTheEditorIsListed() {
        QFETCH(bool, server);
        if (server)
            REQUIRE_SERVER();
        start(server);
        TfrmNavigation* nav = open();
        tabs(nav)->setCurrentIndex(1);
        m_editorSteps = [] {
            TableObject* t = frmDM()->tblT_Bill;
            t->append();
            t->setValue("BillCode", "XG-2");
            t->setValue("Identifier", "XG");
            t->post();
        };
        in<QAction>(nav, "btnNew")->trigger();
        QCOMPARE(listed(nav), (QStringList{"XG-1", "XG-2"}));
        QCOMPARE(frmDM()->tblT_Bill->value("BillCode").toString(), QString("XG-2"));
    }

    // The formula box shows Text31 of the current line and follows it, read-only.
    void formulaFollowsTheCurrentLine() {
        start();
        TfrmNavigation* nav = open();
        auto* formula = in<QLineEdit>(nav, "edtFormula");
        QVERIFY(formula->isReadOnly());
        QCOMPARE(formula->text(), QString("Price*TNumber"));
        frmDM()->tblT_BillDetail->next();
        QCOMPARE(formula->text(), QString("单价×数量"));
        QVERIFY(frmDM()->tblT_Bill->locate({"BillCode"}, {"KX-2"})); // a document without lines
        QCOMPARE(formula->text(), QString());
        tabs(nav)->setCurrentIndex(3); // the first BJ document and its line
        QCOMPARE(formula->text(), QString("10*1"));
    }

    // The line grid sums quantity, cost, amount and gain of the shown document's lines, with "栏目合计"
    // under the fourth column.
    void footerSumsTheLines() {
        start();
        TfrmNavigation* nav = open();
        DataGrid* grid = nav->lineGrid();
        QVERIFY(grid->hasFooter());
        QCOMPARE(grid->footerText(3), QString("栏目合计"));
        auto sumOf = [grid](const char* field) {
            for (int c = 0; c < grid->columns().size(); ++c)
                if (grid->columns()[c].field.compare(QLatin1String(field), Qt::CaseInsensitive) == 0)
                    return grid->footerText(c);
            return QStringLiteral("(no column %1)").arg(QLatin1String(field));
        };
        QCOMPARE(sumOf("TNumber").toDouble(), 8.0);
        QCOMPARE(sumOf("TMoney").toDouble(), 26.0);
        QCOMPARE(sumOf("Cost").toDouble(), 3.5);
        QCOMPARE(sumOf("Gain").toDouble(), 1.5);
        QVERIFY(sumOf("Price").isEmpty());
        QVERIFY(frmDM()->tblT_Bill->locate({"BillCode"}, {"KX-2"}));
        QCOMPARE(sumOf("TMoney").toDouble(), 0.0);
    }

    // A document with a line whose amount is beyond the currency range: choosing it in the list shows
    // the line with no amount, and none of the previous document's lines in its place.
    void aLineBeyondTheCurrencyRange() {
        start();
        line("KX-2", 1e13, 1e3, 0, 0, "");
        TfrmNavigation* nav = open();
        auto* bills = in<DataGrid>(nav, "dbgrdhBill");
        DataGrid* lineGrid = nav->lineGrid();
        QCOMPARE(lineGrid->model()->rowCount(), 2);
        bills->setCurrentIndex(bills->model()->index(1, 1));
        QCOMPARE(frmDM()->tblT_Bill->value("BillCode").toString(), QString("KX-2"));
        // The line is listed with its amount empty; only a change typed into it reports the range.
        QCOMPARE(lineGrid->model()->rowCount(), 1);
        QCOMPARE(frmDM()->tblT_BillDetail->recordCount(), 1);
        QCOMPARE(frmDM()->tblT_BillDetail->value("BillCode").toString(), QString("KX-2"));
        QVERIFY(frmDM()->tblT_BillDetail->value("TMoney").isNull());
        QVERIFY(texts().isEmpty());
        nav->grab(); // paints the line grid
        bills->setCurrentIndex(bills->model()->index(0, 1));
        QCOMPARE(lineGrid->model()->rowCount(), 2);
        QCOMPARE(frmDM()->tblT_BillDetail->value("BillCode").toString(), QString("KX-1"));
    }

    // The tab steps run from elsewhere (the editor's copy) filter and move the grids without showing
    // the tab; once the editor closes, the navigator shows the tab its grids are on.
    void tabStepsDoNotShowTheTab() {
        start();
        TfrmNavigation* nav = open();
        QVERIFY(BillLinks::runTabSteps("GB"));
        QCOMPARE(tabs(nav)->currentIndex(), 0);
        QCOMPARE(blockPage(nav), QString("tsGB"));
        QCOMPARE(listed(nav), QStringList{"GB-1"});
        QCOMPARE(nav->currentType(), QString("GB"));
        in<QAction>(nav, "btnBrowse")->trigger();
        QCOMPARE(m_editorCalls, QStringList{"GB 浏览"});
        QCOMPARE(tabs(nav)->currentIndex(), 2);

        // A copy to another type, from inside the editor.
        m_editorSteps = [&] {
            QVERIFY(BillLinks::runTabSteps("BJ"));
            QCOMPARE(tabs(nav)->currentIndex(), 2);
        };
        in<QAction>(nav, "btnBrowse")->trigger();
        QCOMPARE(tabs(nav)->currentIndex(), 3);
        QCOMPARE(blockPage(nav), QString("tsBJ"));
        QCOMPARE(listed(nav), (QStringList{"BJ-1", "BJ-2"}));
    }
};

QTEST_MAIN(TestNavigation)
#include "tst_navigation.moc"
