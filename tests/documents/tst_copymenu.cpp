/*
 * Tests the copy drop-down from MakeCopyMenu and the CopyShownBill step against the program's
 * shared header and line tables. A second connection, m_other, seeds and counts rows as another
 * station would. init installs a tab-step hook that records each type and filters the header table
 * to it, and cleanup removes the hook. Each copy test starts the program, shows a seeded KX source
 * document, calls CopyShownBill, then checks the returned code, the messages shown, the tables and
 * the stored rows.
 */
#include "DataRow.h"
#include "ProgramFixture.h"
#include "TestDb.h"
#include "core/BulkInsert.h"
#include "core/DbConnection.h"
#include "core/Session.h"
#include "documents/BillCopyAction.h"
#include "documents/BillLinks.h"
#include "documents/CopyMenu.h"
#include "widgets/DMFrm.h"

#include <QAction>
#include <QMenu>
#include <QSqlQuery>
#include <QTest>
#include <QWidget>
#include <stdexcept>

// The editor's copy drop-down (entries, help box) and the copy entry's steps over the shared tables:
// the right to add documents, the new document made current, and a failed copy leaving the tables on
// the source.
class TestCopyMenu : public ProgramTest {
    Q_OBJECT

    QStringList m_tabSteps; // the types whose navigator steps were run

    static TableObject* bills() { return frmDM()->use(frmDM()->tblT_Bill); }
    static TableObject* lines() { return frmDM()->use(frmDM()->tblT_BillDetail); }

    void start(bool server) {
        START_PROGRAM_ON(m_fx, server, m_other, m_program);
        // The fixed business date supplies the date part that the new document's code is checked
        // against in copyShownTheNewDocument.
        CurrentSession().businessDate = QDateTime(QDate(2026, 12, 10), QTime(8, 0));
    }
    // A KX document stored by another station, with three lines of which two are marked; the shared
    // tables shown on it.
    void showSource() {
        {
            // Only the first document gets lines. Two of its three lines are marked Copy, which is
            // why the copy is expected to carry two lines, and the third has a null Price.
            BulkInsert header(*m_other, "T_Bill", {"BillCode", "Identifier", "CoutName", "Estate"});
            header.append({"KX-2026-12-01-0001", "KX", "客户甲", "已完成"});
            header.append({"KX-2026-12-01-0002", "KX", "客户乙", "处理中"});
            header.commit();
            BulkInsert line(*m_other, "T_BillDetail", {"BillCode", "Copy", "GoodsName", "Price"});
            line.append({"KX-2026-12-01-0001", true, "钢管", 12.5});
            line.append({"KX-2026-12-01-0001", false, "阀门", 3.0});
            line.append({"KX-2026-12-01-0001", true, "法兰", QVariant()});
            line.commit();
        }
        // The rows were written on the other connection after the program's tables opened, so the
        // header table is re-read first; locating the first document then brings its three lines
        // with it.
        bills()->refresh();
        QVERIFY(bills()->locate({"BillCode"}, {"KX-2026-12-01-0001"}));
        QCOMPARE(lines()->recordCount(), 3);
    }
    int stored(const QString& sql) {
        QSqlQuery q = m_other->exec(sql);
        // Returns -1 when the query yields no row, so a failed query cannot pass as a count of
        // zero.
        return q.next() ? q.value(0).toInt() : -1;
    }
    QStringList shown() const { return m_fx.seams->captionedMessages(); }

private slots:
    void init() {
        m_tabSteps.clear();
        // Stands in for the navigator's tab steps: it records the type and filters the header
        // table to that Identifier. m_tabSteps is then checked by the copy tests.
        BillLinks::setTabSteps([this](const QString& type) {
            m_tabSteps << type;
            bills()->setFilter({FilterCondition{"Identifier", FilterCondition::Op::Equal, type}});
            bills()->setFiltered(true);
        });
    }
    void cleanup() {
        // Cleared so a hook capturing this test object is not run after the test ends.
        BillLinks::setTabSteps(nullptr);
        ProgramTest::cleanup();
    }

    void menuEntriesAndHelp() {
        FakeSeams* fake = FakeSeams::install();
        QWidget editor;
        QStringList asked;
        // The handler throws only for GB; the menu is expected to catch the error and show it with
        // the caption 错误 instead of stopping.
        QMenu* menu = MakeCopyMenu(&editor, [&](const QString& type) {
            asked << type;
            if (type == "GB")
                throw std::runtime_error("复制失败");
        });
        QCOMPARE(menu->parent(), &editor);
        QStringList entries;
        for (QAction* a : menu->actions())
            entries << (a->isSeparator() ? QString("-") : a->objectName() + u':' + a->text());
        QCOMPARE(entries, (QStringList{"mniCopyKX:复制为客户询价单", "mniCopyXG:复制为问询供应单",
                                       "mniCopyGB:复制为供应报价单", "mniCopyBJ:复制为报价客户单", "-",
                                       "mniCopySteps:复制单据操作流程"}));
        // The entries are triggered out of menu order, so asked records the trigger order. GB
        // failing second still lets KX and XG run afterwards.
        for (const char* type : {"BJ", "GB", "KX", "XG"})
            menu->findChild<QAction*>(QStringLiteral("mniCopy") + QString::fromLatin1(type))->trigger();
        QCOMPARE(asked, (QStringList{"BJ", "GB", "KX", "XG"})); // an error stops no later entry
        QCOMPARE(fake->messages.size(), 1);
        QCOMPARE(fake->messages[0].caption, QString("错误"));
        QCOMPARE(fake->messages[0].text, QString("复制失败"));

        fake->messages.clear();
        menu->findChild<QAction*>("mniCopySteps")->trigger();
        QCOMPARE(fake->messages.size(), 1);
        QCOMPARE(fake->messages[0].caption, QString("复制单据的操作流程："));
        QCOMPARE(fake->messages[0].icon, Seams::Icon::Information);
        QCOMPARE(fake->messages[0].text, QString("1、浏览任意一张业务单据\n"
                                                 "2、点击“编辑”按钮，进入编辑状态\n"
                                                 "3、选择期望被复制的单据明细\n"
                                                 "4、点击“保存”按钮，保存单据\n"
                                                 "5、点击“复制”按钮，选择期望的单据类型\n"
                                                 "6、点击“保存”按钮，保存单据\n"
                                                 "\n"
                                                 "注意：请避免连续进行复制操作，并于打印\n"
                                                 "      单据后进入并刷新业务操作界面。"));
        // The help entry reaches no copy handler, so asked still holds four types.
        QCOMPARE(asked.size(), 4);
    }

    void copyShowsTheNewDocument_data() {
        QTest::addColumn<bool>("server");
        QTest::addColumn<bool>("navigator");
        dataRow("embedded, navigator", false, true);
        dataRow("embedded, no navigator", false, false);
        dataRow("server, navigator", true, true);
    }
    void copyShowsTheNewDocument() {
        QFETCH(bool, server);
        QFETCH(bool, navigator);
        start(server);
        // With the hook removed nothing filters the header table and m_tabSteps stays empty, yet
        // the copy is still expected to become current.
        if (!navigator)
            BillLinks::setTabSteps(nullptr);
        showSource();
        QWidget editor;
        // The expected code is the target type, the business date and sequence 0001, as the first
        // document of that type that day.
        QCOMPARE(CopyShownBill(&editor, "XG"), QString("XG-2026-12-10-0001"));
        QVERIFY2(m_fx.seams->messages.isEmpty(), qPrintable(shown().join(u'\n')));
        QCOMPARE(m_tabSteps, navigator ? QStringList{"XG"} : QStringList{});
        // The header table shows the target type, on the new document, with its two lines.
        QCOMPARE(bills()->value("BillCode").toString(), QString("XG-2026-12-10-0001"));
        QCOMPARE(bills()->value("CoutName").toString(), QString("客户甲"));
        QCOMPARE(bills()->recordCount(), 1);
        QCOMPARE(lines()->recordCount(), 2);
        QStringList goods;
        for (lines()->first(); !lines()->eof(); lines()->next()) {
            goods << lines()->value("GoodsName").toString();
            // Each copied line is expected to carry the source document's code as CorrelativeCode.
            QCOMPARE(lines()->value("CorrelativeCode").toString(), QString("KX-2026-12-01-0001"));
        }
        QCOMPARE(goods, (QStringList{"钢管", "法兰"}));
        // Counted through the other connection, so the lines must be stored and not only shown.
        QCOMPARE(stored("SELECT COUNT(*) FROM T_BillDetail WHERE BillCode = 'XG-2026-12-10-0001'"), 2);
    }

    void refusalsAndFailureLeaveTheSource_data() { TestDb::addEngineRows(); }
    void refusalsAndFailureLeaveTheSource() {
        QFETCH(bool, server);
        start(server);
        showSource();
        QWidget editor;
        const int before = stored("SELECT COUNT(*) FROM T_Bill");
        // Together these checks define "left on the source": same current document, its three
        // lines, no tab steps run, and no new header stored.
        auto onSource = [&] {
            QCOMPARE(bills()->value("BillCode").toString(), QString("KX-2026-12-01-0001"));
            QCOMPARE(lines()->recordCount(), 3);
            QVERIFY(m_tabSteps.isEmpty());
            QCOMPARE(stored("SELECT COUNT(*) FROM T_Bill"), before);
        };

        // Without the right to add documents.
        const QString rights = frmDM()->UserAuthority;
        // Sets character 17 (8 * 2 + 1) of the authority string to '0'; the saved string is
        // restored after this case so later cases keep the right.
        frmDM()->UserAuthority[8 * 2 + 1] = u'0'; // flag 3.2
        QCOMPARE(CopyShownBill(&editor, "BJ"), QString());
        QCOMPARE(shown(), QStringList{"提示:您没有此权限，请与管理员系统！"});
        onSource();
        frmDM()->UserAuthority = rights;

        // A line being edited: its mark is not stored yet.
        m_fx.seams->messages.clear();
        lines()->first();
        // The edit is left pending, so the Copy mark in the record buffer differs from the stored
        // one and the copy is expected to refuse.
        lines()->edit();
        lines()->setValue("Copy", false);
        QCOMPARE(CopyShownBill(&editor, "BJ"), QString());
        QCOMPARE(shown(), QStringList{"提示:请先保存当前单据，再进行复制。"});
        QCOMPARE(lines()->state(), DataState::Edit); // the change is kept
        // Cancelled before onSource so the pending change does not carry into the next case.
        lines()->cancel();
        onSource();

        // The database refuses a line: the error is shown, nothing is stored, the tables stay.
        m_fx.seams->messages.clear();
        // Both copied lines would carry the same CorrelativeCode, so the second insert breaks this
        // index. The header count staying at before and the detail count staying at 3 show that
        // nothing from the copy is stored.
        m_other->exec("CREATE UNIQUE INDEX test_copy_refused ON T_BillDetail (CorrelativeCode)");
        QCOMPARE(CopyShownBill(&editor, "BJ"), QString());
        QCOMPARE(m_fx.seams->messages.size(), 1);
        QCOMPARE(m_fx.seams->messages[0].caption, QString("错误"));
        QVERIFY2(m_fx.seams->messages[0].text.startsWith("复制没有完成，没有生成新单据。"),
                 qPrintable(m_fx.seams->messages[0].text));
        onSource();
        QCOMPARE(stored("SELECT COUNT(*) FROM T_BillDetail"), 3);
    }
};

QTEST_MAIN(TestCopyMenu)
#include "tst_copymenu.moc"
