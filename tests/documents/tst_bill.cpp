#include "DataRow.h"
#include "GuiTest.h"
#include "ProgramFixture.h"
#include "TestDb.h"
#include "core/Authority.h"
#include "core/DatabaseError.h"
#include "core/DbConnection.h"
#include "core/Dialect.h"
#include "core/Session.h"
#include "core/TableObject.h"
#include "documents/BillFrm.h"
#include "documents/BillLinks.h"
#include "domain/documents/BillRevision.h"
#include "masterdata/ListFrm.h"
#include "masterdata/OtherFrm.h"
#include "shell/MainFrm.h"
#include "widgets/DMFrm.h"
#include "widgets/DataGrid.h"
#include "widgets/GridColumn.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

// The document editor as the navigator opens it, on both engines: creating, cancelling, editing,
// saving, deleting, auditing, moving, the lines, the permission checks and closing while editing.
class TestBill : public ProgramTest {
    Q_OBJECT

    static TfrmBill* bill() { return frmBill(); }
    static TableObject* header() { return frmDM()->tblT_Bill; }
    static TableObject* lines() { return frmDM()->tblT_BillDetail; }
    static QAction* action(const char* name) { return GuiTest::action(bill(), name); }
    template <class T> static T* child(const char* name) { return GuiTest::in<T>(bill(), name); }
    static QLineEdit* box(const char* name) { return child<QLineEdit>(name); }
    // Types into a box as a user would (the binder takes what the user edits).
    static void type(const char* name, const QString& text) { GuiTest::type(bill(), name, text); }
    static bool browsing() { return header()->state() == DataState::Browse; }

    // `settings`: more of config.ini, added to what selects the engine.
    void start(const QByteArray& settings = {}) {
        QFETCH_GLOBAL(bool, server);
        m_fx.moreIni = settings;
        START_PROGRAM_ON(m_fx, server, m_other, m_program);
        // The code carries the business date, the document's dates the clock (2026-12-12 09:30).
        CurrentSession().businessDate = QDateTime(QDate(2026, 11, 30), QTime(8, 0));
    }
    QVariant query(const QString& sql, const QVariantList& values = {}) const {
        QSqlQuery q = m_other->exec(sql, values);
        return q.next() ? q.value(0) : QVariant();
    }
    QVariant param(ColumnKind kind, const QVariant& v) const { return m_other->dialect().toParam(kind, v); }
    static QString dateText(const QVariant& stored) {
        return Dialect::fromEngine(ColumnKind::Date, stored).toDateTime().toString("yyyy-MM-dd HH:mm");
    }
    int count(const QString& sql, const QVariantList& values = {}) const {
        return query(sql, values).toInt();
    }
    void document(const QString& code, const QString& type, const QString& name, int lineCount = 0,
                  const QDateTime& made = {}) {
        m_other->exec(
            "INSERT INTO T_Bill (BillCode, Identifier, CoutName, AuditOrNot, addDate, ValidityDate) "
            "VALUES (?, ?, ?, ?, ?, ?)",
            {code, type, name, param(ColumnKind::Boolean, false), param(ColumnKind::Date, made),
             param(ColumnKind::Date, made.isValid() ? QVariant(made.addDays(30)) : QVariant())});
        for (int i = 1; i <= lineCount; ++i)
            m_other->exec("INSERT INTO T_BillDetail (BillCode, GoodsName) VALUES (?, ?)",
                          {code, QStringLiteral("货物%1").arg(i)});
    }
    QStringList texts() const { return m_fx.seams->captionedMessages(); }
    // The database refuses to store '坏' in the column of the table from now on.
    void refuseUpdates(const QString& table, const QString& column) {
        QFETCH_GLOBAL(bool, server);
        if (server) {
            m_other->exec(
                QStringLiteral("CREATE FUNCTION refuse_%1() RETURNS trigger AS $$ BEGIN IF NEW.%2 = '坏' "
                               "THEN RAISE EXCEPTION 'refused'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql")
                    .arg(table, column));
            m_other->exec(
                QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE UPDATE ON %1 FOR EACH ROW EXECUTE FUNCTION "
                               "refuse_%1()")
                    .arg(table));
        } else {
            m_other->exec(QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE UPDATE ON %1 WHEN NEW.%2 = '坏' "
                                         "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                              .arg(table, column));
        }
    }
    // Opens the editor on a type and mode as the navigator does and runs `steps` while it is shown.
    void open(const QString& type, const QString& caption, const std::function<void()>& steps) {
        m_fx.seams->onModal = [&](QDialog* d) {
            if (d == bill()) {
                steps();
                return 0;
            }
            return nested(d);
        };
        QVERIFY(BillLinks::openEditor(type, caption));
        m_fx.seams->onModal = nullptr;
    }
    // Makes a document current in the shared header table, as the navigator's list does.
    static void current(const QString& code) {
        frmDM()->use(header());
        QVERIFY(header()->locate({"BillCode"}, {code}));
    }
    static QStringList enabled() {
        return GuiTest::enabled(bill(), {"btnNew", "btnEdit", "btnCopy", "btnDel", "btnSave", "btnCancel",
                                         "btnAddLine", "btnDelLine", "btnFirst", "btnPrior", "btnNext",
                                         "btnLast", "btnAudit", "btnPrint", "btnQuit"});
    }

private slots:
    void initTestCase_data() { TestDb::addEngineRows(); }
    void cleanup() {
        BillLinks::setGoodsPicker({});
        ProgramTest::cleanup();
    }

    // "新增&A": the code of the business date, the dates of the clock, the own party from the company
    // profile, one stored line; saving with a counterparty stores the pending values.
    void creatingADocument() {
        start();
        QString caption, code, maker, estate, made, ourName, ourTel, cass, lineEstate, lineDate;
        QStringList adding, afterSave;
        int storedLines = -1;
        bool codeReadOnly = false, nameWritable = false, gridWritable = false;
        open("KX", "新增", [&] {
            caption = bill()->windowTitle();
            adding = enabled();
            code = box("edtBillCode")->text();
            codeReadOnly = box("edtBillCode")->isReadOnly();
            nameWritable = !box("edtCoutName")->isReadOnly();
            gridWritable = !child<DataGrid>("grdDetail")->isReadOnly();
            maker = box("edtMaker")->text();
            estate = child<QComboBox>("cbbEstate")->currentText();
            made = child<QDateTimeEdit>("dtpAddDate")->dateTime().toString("yyyy-MM-dd HH:mm");
            ourName = box("edtOurName")->text();
            ourTel = box("edtOurTel")->text();
            cass = box("edtCass")->text();
            storedLines = count("SELECT COUNT(*) FROM T_BillDetail WHERE BillCode = ?", {code});
            lineEstate = lines()->value("Estate").toString();
            lineDate = lines()->value("AddDate").toDateTime().toString("yyyy-MM-dd HH:mm");
            type("edtCoutName", "甲公司");
            action("btnSave")->trigger();
            afterSave = enabled();
            action("btnQuit")->trigger();
        });
        QCOMPARE(caption, QString("新增客户询价"));
        QCOMPARE(code, QString("KX-2026-11-30-0001"));
        QCOMPARE(frmDM()->BillCode, code);
        QVERIFY(codeReadOnly);
        QVERIFY(nameWritable);
        QVERIFY(gridWritable);
        QCOMPARE(adding, (QStringList{"btnSave", "btnCancel", "btnAddLine", "btnDelLine", "btnAudit"}));
        QCOMPARE(afterSave, (QStringList{"btnNew", "btnEdit", "btnCopy", "btnDel", "btnFirst", "btnPrior",
                                         "btnNext", "btnLast", "btnAudit", "btnPrint", "btnQuit"}));
        QCOMPARE(maker, QString("admin"));
        QCOMPARE(estate, QString("处理中"));
        QCOMPARE(made, QString("2026-12-12 09:30"));
        QCOMPARE(ourName, QString("示例贸易有限公司"));
        QCOMPARE(ourTel, QString("021-12345678"));
        QCOMPARE(cass, QString("0.000"));
        QCOMPARE(storedLines, 1);
        QCOMPARE(lineEstate, QString("处理中"));
        QCOMPARE(lineDate, made);
        QVERIFY2(m_fx.seams->messages.isEmpty(), qPrintable(texts().join('\n')));
        QSqlQuery q = m_other->exec("SELECT Identifier, CoutName, OurName, OurPrincipal, Maker, Estate, Cass "
                                    "FROM T_Bill WHERE BillCode = ?",
                                    {code});
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QString("KX"));
        QCOMPARE(q.value(1).toString(), QString("甲公司"));
        QCOMPARE(q.value(2).toString(), QString("示例贸易有限公司"));
        QCOMPARE(q.value(3).toString(), QString("张经理"));
        QCOMPARE(q.value(4).toString(), QString("admin"));
        QCOMPARE(q.value(5).toString(), QString("处理中"));
        QCOMPARE(q.value(6).toDouble(), 0.0);
        QVERIFY(query("SELECT RevisionOf FROM T_Bill WHERE BillCode = ?", {code}).isNull()); // no revision
    }

    // "取消&C" of a new document takes it away with its stored lines: the next new document gets the
    // same code and starts with its own single line, not the lines of the cancelled one.
    void cancellingANewDocument() {
        start();
        QString first, second;
        int linesOfSecond = -1;
        open("BJ", "新增", [&] {
            first = box("edtBillCode")->text();
            action("btnAddLine")->trigger(); // a second stored line
            action("btnCancel")->trigger();
        });
        QCOMPARE(count("SELECT COUNT(*) FROM T_Bill"), 0);
        QCOMPARE(count("SELECT COUNT(*) FROM T_BillDetail"), 0);
        open("BJ", "新增", [&] {
            second = box("edtBillCode")->text();
            linesOfSecond = lines()->recordCount();
            action("btnCancel")->trigger();
            action("btnQuit")->trigger();
        });
        QCOMPARE(first, QString("BJ-2026-11-30-0001"));
        QCOMPARE(second, first);
        QCOMPARE(linesOfSecond, 1);
        QVERIFY2(m_fx.seams->messages.isEmpty(), qPrintable(texts().join('\n')));
    }

    // "取消&C" while editing drops the pending header and line and shows the same document as stored,
    // also when an earlier document's code begins with its code (one typed by hand or imported).
    void cancellingAnEdit() {
        start();
        document("KX-2026-11-30-0002-A", "KX", "甲公司", 1);
        document("KX-2026-11-30-0002", "KX", "乙公司", 1);
        current("KX-2026-11-30-0002");
        QString shownCode, shownName, shownLine, caption;
        open("KX", "浏览", [&] {
            action("btnEdit")->trigger();
            QCOMPARE(bill()->windowTitle(), QString("编辑客户询价"));
            type("edtCoutName", "改名");
            lines()->setValue("GoodsName", "改货");
            action("btnCancel")->trigger();
            shownCode = box("edtBillCode")->text();
            shownName = box("edtCoutName")->text();
            shownLine = lines()->value("GoodsName").toString();
            caption = bill()->windowTitle();
            QVERIFY(browsing());
            QCOMPARE(lines()->state(), DataState::Browse);
            action("btnQuit")->trigger();
        });
        QCOMPARE(shownCode, QString("KX-2026-11-30-0002"));
        QCOMPARE(shownName, QString("乙公司"));
        QCOMPARE(shownLine, QString("货物1"));
        QCOMPARE(caption, QString("浏览客户询价"));
        QCOMPARE(query("SELECT CoutName FROM T_Bill WHERE BillCode = 'KX-2026-11-30-0002'").toString(),
                 QString("乙公司"));
        QCOMPARE(query("SELECT GoodsName FROM T_BillDetail WHERE BillCode = 'KX-2026-11-30-0002'").toString(),
                 QString("货物1"));
    }

    // Only an empty counterparty is refused; blanks are a name.
    void savingNeedsACounterparty() {
        start();
        QString captionAfterRefusal;
        bool stillEditing = false;
        open("KX", "新增", [&] {
            action("btnSave")->trigger();
            captionAfterRefusal = bill()->windowTitle();
            stillEditing = !browsing();
            type("edtCoutName", "  ");
            action("btnSave")->trigger();
            action("btnQuit")->trigger();
        });
        QCOMPARE(texts(), QStringList{"提示:往来单位必须填写！"});
        QCOMPARE(captionAfterRefusal, QString("新增客户询价"));
        QVERIFY(stillEditing);
        QCOMPARE(query("SELECT CoutName FROM T_Bill").toString(), QString("  "));
    }

    // A header the database refuses: the message, the editing state and the typed values stay.
    void headerSaveFailureKeepsTheValues() {
        start();
        refuseUpdates("T_Bill", "SourceBill");
        document("KX-2026-11-30-0001", "KX", "甲公司", 1);
        current("KX-2026-11-30-0001");
        QString caption, source, name;
        open("KX", "浏览", [&] {
            action("btnEdit")->trigger();
            type("edtCoutName", "乙公司");
            type("edtSourceBill", "坏");
            action("btnSave")->trigger();
            caption = bill()->windowTitle();
            source = box("edtSourceBill")->text();
            name = box("edtCoutName")->text();
            QCOMPARE(header()->state(), DataState::Edit);
            action("btnCancel")->trigger();
            action("btnQuit")->trigger();
        });
        QCOMPARE(texts(),
                 QStringList{"提示:保存单据失败！请检查您的输入是否符合规定，或者直接联系软件供应商。"});
        QCOMPARE(caption, QString("编辑客户询价"));
        QCOMPARE(source, QString("坏"));
        QCOMPARE(name, QString("乙公司"));
        QCOMPARE(query("SELECT CoutName FROM T_Bill").toString(), QString("甲公司"));
    }

    // A line the database refuses, or one too long for its column, stops the whole save: nothing is
    // stored, the message names the line and the field, and the input stays to be mended and saved.
    void lineRefusedStopsTheSave_data() {
        QTest::addColumn<QString>("goods");
        QTest::addColumn<QString>("message");
        dataRow("refused by the database", QString("坏"),
                QString("第1行明细（坏）：这一行不能保存，单据没有保存。"));
        dataRow("longer than its column", QString(201, QChar(u'长')),
                QString("“货物名称”最多能存200个字，输入的内容太长。单据没有保存。"));
    }
    void lineRefusedStopsTheSave() {
        QFETCH(QString, goods);
        QFETCH(QString, message);
        start();
        refuseUpdates("T_BillDetail", "GoodsName");
        document("KX-2026-11-30-0001", "KX", "甲公司", 1);
        current("KX-2026-11-30-0001");
        QString caption, shownGoods;
        open("KX", "浏览", [&] {
            action("btnEdit")->trigger();
            type("edtCoutName", "乙公司");
            lines()->setValue("GoodsName", goods);
            action("btnSave")->trigger();
            caption = bill()->windowTitle();
            shownGoods = lines()->value("GoodsName").toString();
            QCOMPARE(lines()->state(), DataState::Edit);
            QCOMPARE(header()->state(), DataState::Edit);
            lines()->setValue("GoodsName", "好");
            action("btnSave")->trigger();
            QVERIFY(browsing());
            action("btnQuit")->trigger();
        });
        QCOMPARE(texts().size(), 1);
        QVERIFY2(texts()[0].contains(message), qPrintable(texts()[0]));
        QCOMPARE(caption, QString("编辑客户询价"));
        QCOMPARE(shownGoods, goods);
        QCOMPARE(query("SELECT CoutName FROM T_Bill").toString(), QString("乙公司"));
        QCOMPARE(query("SELECT GoodsName FROM T_BillDetail").toString(), QString("好"));
    }

    // Another station changed the header or the line being edited: the whole save is refused, the
    // input stays on screen over the record as it is now, and the next 保存 stores all of it. A line
    // deleted meanwhile is gone from the list; the header stays pending.
    void changedByAnotherStation_data() {
        QTest::addColumn<QString>("otherStation");
        QTest::addColumn<QString>("message");
        const QString kept = RecordChangedError::inputKept(RecordChangedError::Changed).message();
        dataRow("header changed", QString("UPDATE T_Bill SET Tmemo = '乙站改', RowVersion = RowVersion + 1"),
                kept);
        dataRow("line changed",
                QString("UPDATE T_BillDetail SET Remark = '乙站改', RowVersion = RowVersion + 1"),
                "第1行明细（我改的货）：" + kept);
        dataRow("line deleted", QString("DELETE FROM T_BillDetail"),
                "第1行明细（我改的货）：" + RecordChangedError(RecordChangedError::Deleted).message());
    }
    void changedByAnotherStation() {
        QFETCH(QString, otherStation);
        QFETCH(QString, message);
        const bool deleted = otherStation.startsWith("DELETE");
        start();
        document("KX-2026-11-30-0001", "KX", "甲公司", 1);
        current("KX-2026-11-30-0001");
        QString name, goods;
        open("KX", "浏览", [&] {
            action("btnEdit")->trigger();
            type("edtCoutName", "我改的");
            lines()->setValue("GoodsName", "我改的货");
            m_other->exec(otherStation);
            action("btnSave")->trigger();
            QCOMPARE(header()->state(), DataState::Edit);
            GuiTest::screenshot(bill(), "refused-" + QString(QTest::currentDataTag()).replace(' ', '-'));
            name = box("edtCoutName")->text();
            goods = lines()->isEmpty() ? QString() : lines()->value("GoodsName").toString();
            QCOMPARE(count("SELECT COUNT(*) FROM T_Bill WHERE CoutName = '甲公司'"), 1);
            action("btnSave")->trigger();
            QVERIFY(browsing());
            action("btnQuit")->trigger();
        });
        QCOMPARE(texts().size(), 1);
        QCOMPARE(m_fx.seams->messages[0].text, message);
        QCOMPARE(name, QString("我改的"));
        QCOMPARE(goods, deleted ? QString() : QString("我改的货"));
        QCOMPARE(query("SELECT CoutName FROM T_Bill").toString(), QString("我改的"));
        QCOMPARE(query("SELECT GoodsName FROM T_BillDetail").toString(),
                 deleted ? QString() : QString("我改的货"));
        if (otherStation.contains("Tmemo"))
            QCOMPARE(query("SELECT Tmemo FROM T_Bill").toString(), QString("乙站改"));
        if (otherStation.contains("Remark"))
            QCOMPARE(query("SELECT Remark FROM T_BillDetail").toString(), QString("乙站改"));
    }

    // 编辑 on a document another station has deleted is refused at once, and the document leaves
    // the list.
    void editingADocumentDeletedMeanwhile() {
        start();
        document("KX-2026-11-30-0001", "KX", "甲公司", 1);
        document("KX-2026-11-30-0002", "KX", "乙公司", 1);
        current("KX-2026-11-30-0002");
        open("KX", "浏览", [&] {
            m_other->exec("DELETE FROM T_Bill WHERE BillCode = 'KX-2026-11-30-0002'");
            action("btnEdit")->trigger();
            QVERIFY(browsing());
            QCOMPARE(header()->recordCount(), 1);
            QCOMPARE(box("edtBillCode")->text(), QString("KX-2026-11-30-0001"));
            action("btnQuit")->trigger();
        });
        QCOMPARE(m_fx.seams->messages.size(), 1);
        QCOMPARE(m_fx.seams->messages[0].text, RecordChangedError(RecordChangedError::Deleted).message());
    }

    // A superseded version is read-only: 编辑 and 删除 are refused naming the current version, which
    // the answer opens; deleting the latest revision makes the one it revised current again.
    void supersededVersionsAreReadOnly() {
        start();
        document("BJ-2026-11-30-0001", "BJ", "甲公司", 1);
        const QDateTime at(QDate(2026, 12, 12), QTime(9, 0));
        const QString second = ReviseBill(*m_other, "BJ-2026-11-30-0001", QDate(2026, 11, 30), at, "乙");
        const QString third = ReviseBill(*m_other, second, QDate(2026, 11, 30), at, "乙");
        current("BJ-2026-11-30-0001");
        QString shownAfterEdit;
        // 编辑: open the current version; 删除 of the middle: confirm, then do not open; 删除 of the
        // latest: confirm.
        m_fx.seams->answers = {QMessageBox::Yes, QMessageBox::Ok, QMessageBox::No, QMessageBox::Ok};
        open("BJ", "浏览", [&] {
            action("btnEdit")->trigger();
            QVERIFY(browsing());
            shownAfterEdit = box("edtBillCode")->text();
            GuiTest::screenshot(bill(), "current-version-opened");
            header()->refresh();
            QVERIFY(header()->locate({"BillCode"}, {second}));
            action("btnDel")->trigger();
            QVERIFY(header()->locate({"BillCode"}, {third}));
            action("btnDel")->trigger();
            action("btnQuit")->trigger();
        });
        QCOMPARE(shownAfterEdit, third);
        QVERIFY2(m_fx.seams->messages[0].text.contains("当前的版本是“" + third + "”"),
                 qPrintable(m_fx.seams->messages[0].text));
        QCOMPARE(count("SELECT COUNT(*) FROM T_Bill WHERE BillCode = ?", {second}), 1);
        QCOMPARE(count("SELECT COUNT(*) FROM T_Bill WHERE BillCode = ?", {third}), 0);
        QCOMPARE(query("SELECT Estate FROM T_Bill WHERE BillCode = ?", {second}).toString(),
                 QString("处理中"));
        QCOMPARE(query("SELECT Estate FROM T_Bill WHERE BillCode = 'BJ-2026-11-30-0001'").toString(),
                 QString("已修订"));
        QCOMPARE(LatestRevision(*m_other, "BJ-2026-11-30-0001"), second);
    }

    // 增加明细 on a document another station revised meanwhile stores no line in the superseded one.
    void addingALineToADocumentRevisedMeanwhile() {
        start();
        document("BJ-2026-11-30-0001", "BJ", "甲公司", 1);
        current("BJ-2026-11-30-0001");
        QString revision;
        open("BJ", "浏览", [&] {
            action("btnEdit")->trigger();
            revision = ReviseBill(*m_other, "BJ-2026-11-30-0001", QDate(2026, 11, 30),
                                  QDateTime(QDate(2026, 12, 12), QTime(9, 0)), "乙");
            action("btnAddLine")->trigger();
            action("btnCancel")->trigger();
            action("btnQuit")->trigger();
        });
        QVERIFY(!texts().isEmpty());
        QVERIFY2(texts()[0].contains("已被其他工作站修订为“" + revision + "”"), qPrintable(texts()[0]));
        QCOMPARE(count("SELECT COUNT(*) FROM T_BillDetail WHERE BillCode = 'BJ-2026-11-30-0001'"), 1);
    }

    // Another station revised the document while its lines were edited here: the changes would land
    // in the superseded document, so nothing is stored and the user is told of the revision.
    void linesOfADocumentRevisedMeanwhile() {
        start();
        document("BJ-2026-11-30-0001", "BJ", "甲公司", 1);
        current("BJ-2026-11-30-0001");
        QString revision;
        open("BJ", "浏览", [&] {
            action("btnEdit")->trigger();
            lines()->setValue("GoodsName", "我改的货");
            revision = ReviseBill(*m_other, "BJ-2026-11-30-0001", QDate(2026, 11, 30),
                                  QDateTime(QDate(2026, 12, 12), QTime(9, 0)), "乙");
            action("btnSave")->trigger();
            action("btnCancel")->trigger();
            action("btnQuit")->trigger();
        });
        QCOMPARE(texts().size(), 1);
        QVERIFY2(texts()[0].contains("已被其他工作站修订为“" + revision + "”"), qPrintable(texts()[0]));
        QCOMPARE(query("SELECT GoodsName FROM T_BillDetail WHERE BillCode = 'BJ-2026-11-30-0001'").toString(),
                 QString("货物1"));
        QCOMPARE(query("SELECT GoodsName FROM T_BillDetail WHERE BillCode = ?", {revision}).toString(),
                 QString("货物1"));
        QCOMPARE(query("SELECT Estate FROM T_Bill WHERE BillCode = 'BJ-2026-11-30-0001'").toString(),
                 QString("已修订"));
    }

    // "删除&D" asks first (Cancel by default) and takes the header and its lines away together.
    void deletingADocument() {
        start();
        document("GB-2026-11-30-0001", "GB", "甲", 2);
        document("GB-2026-11-30-0002", "GB", "乙", 1);
        current("GB-2026-11-30-0001");
        QString shownAfter;
        open("GB", "浏览", [&] {
            action("btnDel")->trigger(); // no answer: the default button
            QCOMPARE(count("SELECT COUNT(*) FROM T_Bill"), 2);
            m_fx.seams->answers = {QMessageBox::Ok};
            action("btnDel")->trigger();
            shownAfter = box("edtBillCode")->text();
            QCOMPARE(lines()->recordCount(), 1);
            action("btnQuit")->trigger();
        });
        QCOMPARE(m_fx.seams->messages.size(), 2);
        for (const auto& m : m_fx.seams->messages) {
            QCOMPARE(m.caption, QString("警告"));
            QCOMPARE(m.text, QString("此操作不可恢复，您确定要删除当前的单据吗？"));
            QCOMPARE(m.icon, Seams::Icon::Warning);
        }
        QCOMPARE(shownAfter, QString("GB-2026-11-30-0002"));
        QCOMPARE(count("SELECT COUNT(*) FROM T_Bill WHERE BillCode = 'GB-2026-11-30-0001'"), 0);
        QCOMPARE(count("SELECT COUNT(*) FROM T_BillDetail WHERE BillCode = 'GB-2026-11-30-0001'"), 0);
        QCOMPARE(count("SELECT COUNT(*) FROM T_BillDetail WHERE BillCode = 'GB-2026-11-30-0002'"), 1);
    }

    // "复制&O": the shown document with its marked line becomes a new document of the chosen type,
    // shown in "新增" with the type's caption; "取消&C" takes the copy away with its line and the
    // source stays as it was.
    void copyingIntoAnotherType() {
        start();
        document("KX-2026-11-30-0001", "KX", "甲", 2);
        m_other->exec("UPDATE T_BillDetail SET Copy = ? WHERE GoodsName = ?",
                      {param(ColumnKind::Boolean, true), QStringLiteral("货物2")});
        current("KX-2026-11-30-0001");
        const QString xgName = query("SELECT BillName FROM Dict_Bill WHERE Identifier = 'XG'").toString();
        QString copied;
        open("KX", "浏览", [&] {
            bill()->findChild<QAction*>("mniCopyXG")->trigger();
            copied = box("edtBillCode")->text();
            QCOMPARE(bill()->windowTitle(), "新增" + xgName);
            QCOMPARE(bill()->BillIdentifier, QString("XG"));
            QCOMPARE(bill()->SourceCopyCode, copied);
            QCOMPARE(lines()->recordCount(), 1);
            QCOMPARE(lines()->value("CorrelativeCode").toString(), QString("KX-2026-11-30-0001"));
            QVERIFY(enabled().contains("btnSave"));
            QVERIFY(!enabled().contains("btnCopy"));
            action("btnCancel")->trigger();
            QVERIFY(browsing());
            action("btnQuit")->trigger();
        });
        QVERIFY2(copied.startsWith("XG-2026-11-30-"), qPrintable(copied));
        QCOMPARE(count("SELECT COUNT(*) FROM T_Bill WHERE BillCode = ?", {copied}), 0);
        QCOMPARE(count("SELECT COUNT(*) FROM T_BillDetail WHERE BillCode = ?", {copied}), 0);
        QCOMPARE(count("SELECT COUNT(*) FROM T_BillDetail WHERE BillCode = 'KX-2026-11-30-0001'"), 2);
        QVERIFY2(texts().isEmpty(), qPrintable(texts().join('\n')));
    }

    // A document marked "已修订" without a stored revision (its revision deleted, or the state chosen
    // by hand) is revised, not sent to a latest version that does not exist.
    void revisingRevisedWithoutRevision() {
        start();
        document("BJ-2026-11-30-0001", "BJ", "甲", 1);
        m_other->exec("UPDATE T_Bill SET Estate = '已修订'");
        current("BJ-2026-11-30-0001");
        QString shown;
        open("BJ", "浏览", [&] {
            action("btnRevise")->trigger();
            shown = box("edtBillCode")->text();
            action("btnQuit")->trigger();
        });
        QCOMPARE(shown, QString("BJ-2026-11-30-0002"));
        QCOMPARE(texts(), QStringList{"提示:已生成修订单据“BJ-2026-11-30-0002”，原单据的状态为“已修订”。"});
        QCOMPARE(query("SELECT RevisionOf FROM T_Bill WHERE BillCode = 'BJ-2026-11-30-0002'").toString(),
                 QString("BJ-2026-11-30-0001"));
    }

    // Another station revised the shown document: once the history lists the revision, activating
    // it shows it with its lines, though the editor read its documents before the revision was made.
    // A revision deleted there meanwhile is named, and the shown document stays.
    void showingARevisionMadeElsewhere() {
        start();
        document("BJ-2026-11-30-0001", "BJ", "甲", 2);
        document("BJ-2026-11-30-0005", "BJ", "乙", 1);
        current("BJ-2026-11-30-0001");
        const QString a = "BJ-2026-11-30-0001";
        auto revise = [&] {
            return ReviseBill(*m_other, a, QDate(2026, 11, 30), QDateTime(QDate(2026, 12, 12), QTime(9, 0)),
                              "乙");
        };
        QString gone, revision;
        QStringList shown, history;
        open("BJ", "浏览", [&] {
            auto* list = child<QListWidget>("lstRevisions");
            auto activateLast = [&] {
                action("btnNext")->trigger();
                action("btnPrior")->trigger(); // the history is read again
                QStringList entries;
                for (int i = 0; i < list->count(); ++i)
                    entries << list->item(i)->data(Qt::UserRole).toString();
                history << entries.join(',');
                list->setCurrentRow(list->count() - 1);
                QTest::keyClick(list, Qt::Key_Return);
                shown << box("edtBillCode")->text() + "/" + QString::number(lines()->recordCount());
            };
            gone = revise();
            action("btnNext")->trigger();
            action("btnPrior")->trigger();
            m_other->exec("DELETE FROM T_BillDetail WHERE BillCode = ?", {gone});
            m_other->exec("DELETE FROM T_Bill WHERE BillCode = ?", {gone});
            list->setCurrentRow(list->count() - 1);
            QTest::keyClick(list, Qt::Key_Return);
            shown << box("edtBillCode")->text() + "/" + QString::number(lines()->recordCount());
            revision = revise(); // revised again, as its revision is gone
            activateLast();
            action("btnQuit")->trigger();
        });
        QCOMPARE(history, QStringList{a + "," + revision});
        QCOMPARE(shown, (QStringList{a + "/2", revision + "/2"}));
        QCOMPARE(texts(), QStringList{"提示:单据“" + gone +
                                      "”已不存在（可能已被其他工作站删除），或不在当前的单据列表中。"});
    }

    // "修订&R" browses the revision at once, twice over; "修订历史" lists the chain with the shown one
    // bold, and an entry activated (double-click, Enter) is shown, except while editing. A revised
    // document is not revised again, and stays printable.
    void revising() {
        start();
        document("BJ-2026-11-30-0001", "BJ", "甲", 2);
        m_other->exec("UPDATE T_Bill SET Estate = '已报价', SourceBill = 'PO-1'");
        current("BJ-2026-11-30-0001");
        const QString a = "BJ-2026-11-30-0001", b = "BJ-2026-11-30-0002", c = "BJ-2026-11-30-0003";
        QStringList history, afterFirst, bold;
        QString caption, shownAfterDoubleClick, shownAfterEnter, shownWhileEditing, reference;
        int shownLines = -1, historyBefore = -1;
        bool printable = false;
        open("BJ", "浏览", [&] {
            auto* list = child<QListWidget>("lstRevisions");
            auto entries = [&] {
                QStringList out;
                for (int i = 0; i < list->count(); ++i)
                    out << list->item(i)->data(Qt::UserRole).toString() +
                               (list->item(i)->font().bold() ? "*" : "");
                return out;
            };
            historyBefore = list->count();
            action("btnRevise")->trigger();
            caption = bill()->windowTitle();
            QVERIFY(browsing());
            afterFirst << box("edtBillCode")->text() << entries().join(',');
            shownLines = lines()->recordCount();
            reference = box("edtSourceBill")->text();
            action("btnRevise")->trigger();
            history = entries();

            // A double-click comes after the click of its first press, as a mouse sends it.
            const QPoint first = list->visualItemRect(list->item(0)).center();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first);
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, first);
            shownAfterDoubleClick = box("edtBillCode")->text();
            GuiTest::screenshot(bill(), "superseded-from-history");
            printable = action("btnPrint")->isEnabled();
            action("btnRevise")->trigger(); // refused: revised already
            list->setCurrentRow(1);
            QTest::keyClick(list, Qt::Key_Return);
            shownAfterEnter = box("edtBillCode")->text();
            bold = entries();

            list->setCurrentRow(2); // only the current version is edited
            QTest::keyClick(list, Qt::Key_Return);
            action("btnEdit")->trigger();
            list->setCurrentRow(0);
            QTest::keyClick(list, Qt::Key_Return);
            shownWhileEditing = box("edtBillCode")->text();
            action("btnCancel")->trigger();
            action("btnQuit")->trigger();
        });
        QCOMPARE(historyBefore, 0); // a document never revised has no history
        QCOMPARE(afterFirst, (QStringList{b, a + "," + b + "*"}));
        QCOMPARE(caption,
                 "浏览" + query("SELECT BillName FROM Dict_Bill WHERE Identifier = 'BJ'").toString());
        QCOMPARE(shownLines, 2);
        QCOMPARE(reference, QString("PO-1"));
        QCOMPARE(history, (QStringList{a, b, c + "*"}));
        QCOMPARE(shownAfterDoubleClick, a);
        QVERIFY(printable);
        QCOMPARE(shownAfterEnter, b);
        QCOMPARE(bold, (QStringList{a, b + "*", c}));
        QCOMPARE(shownWhileEditing, c);
        // Nothing shown (no inquiry at all): nothing to revise.
        open("KX", "浏览", [&] {
            action("btnRevise")->trigger();
            action("btnQuit")->trigger();
        });
        QCOMPARE(texts(), (QStringList{"提示:已生成修订单据“" + b + "”，原单据的状态为“已修订”。",
                                       "提示:已生成修订单据“" + c + "”，原单据的状态为“已修订”。",
                                       "提示:单据“" + a + "”已被修订为“" + c + "”，请修订最新的版本。",
                                       "提示:没有可以修订的单据。"}));
        QCOMPARE(count("SELECT COUNT(*) FROM T_Bill"), 3);
        QCOMPARE(count("SELECT COUNT(*) FROM T_Bill WHERE Estate = '已修订'"), 2);
        QCOMPARE(query("SELECT RevisionOf FROM T_Bill WHERE BillCode = ?", {c}).toString(), b);
        QCOMPARE(query("SELECT Estate FROM T_Bill WHERE BillCode = ?", {c}).toString(), QString("处理中"));
        QCOMPARE(count("SELECT COUNT(*) FROM T_BillDetail WHERE BillCode = ?", {c}), 2);
    }

    // A copy that is stored but cannot be shown (reading the documents back fails) leaves the editor
    // browsing the source: "新增" on the source would let "取消&C" delete the source document.
    void aCopyNotShownLeavesTheSourceAlone() {
        start();
        document("KX-2026-11-30-0001", "KX", "甲", 2);
        m_other->exec("UPDATE T_BillDetail SET Copy = ?", {param(ColumnKind::Boolean, true)});
        current("KX-2026-11-30-0001");
        QString shownCode;
        open("KX", "浏览", [&] {
            BillLinks::setTabSteps([](const QString&) { throw DatabaseError(QStringLiteral("连接中断")); });
            bill()->findChild<QAction*>("mniCopyBJ")->trigger();
            BillLinks::setTabSteps(nullptr);
            shownCode = box("edtBillCode")->text();
            if (!browsing())
                action("btnCancel")->trigger();
            action("btnQuit")->trigger();
        });
        QCOMPARE(shownCode, QString("KX-2026-11-30-0001"));
        QCOMPARE(count("SELECT COUNT(*) FROM T_Bill WHERE BillCode = 'KX-2026-11-30-0001'"), 1);
        QCOMPARE(count("SELECT COUNT(*) FROM T_BillDetail WHERE BillCode = 'KX-2026-11-30-0001'"), 2);
        // The copy is stored and the user is told where it is.
        QCOMPARE(count("SELECT COUNT(*) FROM T_BillDetail WHERE BillCode = 'BJ-2026-11-30-0001'"), 2);
        QVERIFY2(texts().join('\n').contains("BJ-2026-11-30-0001"), qPrintable(texts().join('\n')));
    }

    // "取消&C" on a copy another station has deleted already: the user is told, and the editor
    // browses (caption and buttons), instead of staying in "新增" with nothing being added.
    void cancellingACopyDeletedMeanwhile() {
        start();
        document("KX-2026-11-30-0001", "KX", "甲", 1);
        current("KX-2026-11-30-0001");
        const QString xgName = query("SELECT BillName FROM Dict_Bill WHERE Identifier = 'XG'").toString();
        QString caption;
        QStringList buttons;
        open("KX", "浏览", [&] {
            bill()->findChild<QAction*>("mniCopyXG")->trigger();
            const QString copied = box("edtBillCode")->text();
            m_other->exec("DELETE FROM T_BillDetail WHERE BillCode = ?", {copied});
            m_other->exec("DELETE FROM T_Bill WHERE BillCode = ?", {copied});
            action("btnCancel")->trigger();
            caption = bill()->windowTitle();
            buttons = enabled();
            action("btnQuit")->trigger();
        });
        QCOMPARE(caption, "浏览" + xgName);
        QVERIFY(!buttons.contains("btnSave"));
        QVERIFY(buttons.contains("btnCopy"));
        QCOMPARE(m_fx.seams->messages.size(), 1);
        QVERIFY2(texts()[0].contains("另一个工作站已删除"), qPrintable(texts()[0]));
        QCOMPARE(count("SELECT COUNT(*) FROM T_BillDetail WHERE BillCode = 'KX-2026-11-30-0001'"), 1);
    }

    // Browsing, the audit is stored at once (and taken back the same way); editing, it waits for the
    // save and goes with a cancel.
    void auditing() {
        start();
        document("XG-2026-11-30-0001", "XG", "甲", 1);
        current("XG-2026-11-30-0001");
        auto stored = [&] {
            QSqlQuery q = m_other->exec("SELECT AuditOrNot, AuditName, AuditDate FROM T_Bill");
            q.next();
            return QStringLiteral("%1|%2|%3")
                .arg(Dialect::fromEngine(ColumnKind::Boolean, q.value(0)).toBool() ? "true" : "false")
                .arg(q.value(1).toString(), dateText(q.value(2)));
        };
        QStringList seen;
        open("XG", "浏览", [&] {
            action("btnAudit")->trigger();
            seen << action("btnAudit")->text() << stored();
            QVERIFY(browsing());
            action("btnAudit")->trigger();
            seen << action("btnAudit")->text() << stored();
            action("btnEdit")->trigger();
            action("btnAudit")->trigger();
            seen << action("btnAudit")->text() << stored();
            action("btnCancel")->trigger();
            seen << action("btnAudit")->text() << box("edtAuditName")->text() << stored();
            action("btnEdit")->trigger();
            action("btnAudit")->trigger();
            action("btnSave")->trigger();
            seen << stored();
            action("btnQuit")->trigger();
        });
        QCOMPARE(seen, (QStringList{"反审&K", "true|admin|2026-12-12 09:30", "审核&K", "false||", "反审&K",
                                    "false||", "审核&K", "", "false||", "true|admin|2026-12-12 09:30"}));
        QVERIFY2(m_fx.seams->messages.isEmpty(), qPrintable(texts().join('\n')));
    }

    // The step buttons go through the documents of the editor's type only.
    void movingWithinTheType() {
        start();
        document("KX-2026-11-30-0001", "KX", "一");
        document("BJ-2026-11-30-0001", "BJ", "乙一");
        document("KX-2026-11-30-0002", "KX", "二");
        document("BJ-2026-11-30-0002", "BJ", "乙二");
        document("KX-2026-11-30-0003", "KX", "三");
        m_other->exec("UPDATE T_Bill SET AuditOrNot = ? WHERE BillCode = 'KX-2026-11-30-0002'",
                      {param(ColumnKind::Boolean, true)});
        QStringList seen;
        open("KX", "浏览", [&] {
            auto step = [&](const char* button) {
                action(button)->trigger();
                const QString code = box("edtBillCode")->text();
                seen << code.left(2) + code.right(4) + ":" + action("btnAudit")->text();
            };
            step("btnFirst");
            step("btnNext");
            step("btnNext");
            step("btnNext");
            step("btnPrior");
            step("btnLast");
            action("btnQuit")->trigger();
        });
        QCOMPARE(seen, (QStringList{"KX0001:审核&K", "KX0002:反审&K", "KX0003:审核&K", "KX0003:审核&K",
                                    "KX0002:反审&K", "KX0003:审核&K"}));
    }

    // "增行&U" takes the header's dates, is stored at once and is the line being edited; "删行&I"
    // deletes the current line.
    void addingAndDeletingLines() {
        start();
        const QDateTime made(QDate(2026, 10, 1), QTime(14, 5));
        document("KX-2026-11-30-0001", "KX", "甲", 1, made);
        current("KX-2026-11-30-0001");
        QString currentGoods;
        DataState lineState = DataState::Inactive;
        int afterDelete = -1;
        open("KX", "浏览", [&] {
            action("btnEdit")->trigger();
            action("btnAddLine")->trigger();
            currentGoods = lines()->value("GoodsName").toString();
            lineState = lines()->state();
            action("btnDelLine")->trigger();
            afterDelete = count("SELECT COUNT(*) FROM T_BillDetail");
            action("btnAddLine")->trigger();
            type("edtCoutName", "甲改");
            action("btnSave")->trigger();
            action("btnQuit")->trigger();
        });
        QCOMPARE(query("SELECT CoutName FROM T_Bill").toString(), QString("甲改"));
        QVERIFY(currentGoods.isEmpty()); // the new line, not the first one
        QCOMPARE(lineState, DataState::Edit);
        QCOMPARE(afterDelete, 1);
        QSqlQuery q = m_other->exec("SELECT Estate, AddDate, ValidityDate, SendDate FROM T_BillDetail "
                                    "WHERE GoodsName IS NULL");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QString("处理中"));
        QCOMPARE(dateText(q.value(1)), QString("2026-10-01 14:05"));
        QCOMPARE(dateText(q.value(2)), QString("2026-10-31 14:05"));
        QCOMPARE(dateText(q.value(3)), QString("2026-10-01 14:05"));
        QVERIFY(!q.next());
    }

    // Each guarded command does nothing but say so when the operator lacks its flag.
    void refusedPermissions_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("group");
        QTest::addColumn<int>("position");
        dataRow("new", "btnNew", Rights::AddBill.group, Rights::AddBill.position);
        dataRow("edit", "btnEdit", Rights::EditBill.group, Rights::EditBill.position);
        dataRow("delete", "btnDel", Rights::DeleteBill.group, Rights::DeleteBill.position);
        dataRow("revise", "btnRevise", Rights::AddBill.group, Rights::AddBill.position);
        dataRow("audit", "btnAudit", Rights::AuditBill.group, Rights::AuditBill.position);
        dataRow("print", "mniPrint01", Rights::PrintBill.group, Rights::PrintBill.position);
        dataRow("export lines", "mniExportLines", Rights::ExportBills.group, Rights::ExportBills.position);
    }
    void refusedPermissions() {
        QFETCH(QString, button);
        QFETCH(int, group);
        QFETCH(int, position);
        start();
        document("KX-2026-11-30-0001", "KX", "甲", 1);
        current("KX-2026-11-30-0001");
        frmDM()->UserAuthority = Authority::writeFlag(frmDM()->UserAuthority, group, position, false);
        m_fx.seams->modalShown.clear();
        m_fx.seams->answers = {QMessageBox::Ok}; // a delete would be confirmed
        open("KX", "浏览", [&] {
            auto* a = bill()->findChild<QAction*>(button);
            QVERIFY(a);
            a->trigger();
            QVERIFY(browsing());
            action("btnQuit")->trigger();
        });
        QCOMPARE(texts(), QStringList{"提示:您没有此权限，请与管理员系统！"});
        QCOMPARE(m_fx.seams->modalShown, QStringList{"frmBill"}); // no preview, no save dialog
        QCOMPARE(query("SELECT CoutName || '|' || BillCode FROM T_Bill").toString(),
                 QString("甲|KX-2026-11-30-0001"));
        QCOMPARE(
            count("SELECT COUNT(*) FROM T_Bill WHERE AuditOrNot = ?", {param(ColumnKind::Boolean, true)}), 0);
        QCOMPARE(count("SELECT COUNT(*) FROM T_BillDetail"), 1);
    }

    // Opened to add without the right: the refusal, and the editor browses under a browsing caption.
    void openingToAddWithoutTheRight() {
        start();
        frmDM()->UserAuthority = Authority::writeFlag(frmDM()->UserAuthority, Rights::AddBill.group,
                                                      Rights::AddBill.position, false);
        QString caption;
        open("GB", "新增", [&] {
            caption = bill()->windowTitle();
            QVERIFY(browsing());
            action("btnQuit")->trigger();
        });
        QCOMPARE(texts(), QStringList{"提示:您没有此权限，请与管理员系统！"});
        QCOMPARE(caption, QString("浏览供应报价"));
        QCOMPARE(count("SELECT COUNT(*) FROM T_Bill"), 0);
    }

    // Two stations adding a document of one type and date at the same moment: the one that stores
    // second takes the next code instead of failing.
    void twoStationsAddAtOnce() {
        QFETCH_GLOBAL(bool, server);
        if (!server)
            QSKIP("the embedded file serves one station");
        start();
        bool taken = false;
        header()->beforePost = [&](TableObject&) {
            if (taken)
                return;
            taken = true; // the other station stores the same code between working it out and storing
            m_other->exec("INSERT INTO T_Bill (BillCode, Identifier, CoutName) VALUES (?, 'KX', '乙站')",
                          {"KX-2026-11-30-0001"});
        };
        QString code;
        open("KX", "新增", [&] {
            code = box("edtBillCode")->text();
            type("edtCoutName", "甲站");
            action("btnSave")->trigger();
            action("btnQuit")->trigger();
        });
        header()->beforePost = nullptr;
        QVERIFY(taken);
        QCOMPARE(code, QString("KX-2026-11-30-0002"));
        QCOMPARE(count("SELECT COUNT(*) FROM T_Bill"), 2);
        QCOMPARE(query("SELECT CoutName FROM T_Bill WHERE BillCode = 'KX-2026-11-30-0002'").toString(),
                 QString("甲站"));
        QCOMPARE(count("SELECT COUNT(*) FROM T_BillDetail WHERE BillCode = 'KX-2026-11-30-0002'"), 1);
    }

    // A code that cannot be worked out: the error, no new row, browsing again.
    void codeGeneratorFailure() {
        start();
        document("KX-2026-11-30-00A1", "KX", "手工编码");
        QString caption;
        QStringList buttons;
        open("KX", "新增", [&] {
            caption = bill()->windowTitle();
            buttons = enabled();
            QVERIFY(browsing());
            action("btnQuit")->trigger();
        });
        QCOMPARE(m_fx.seams->messages.size(), 1);
        QVERIFY2(m_fx.seams->messages[0].text.contains("KX-2026-11-30-00A1"), qPrintable(texts().join('\n')));
        QCOMPARE(caption, QString("浏览客户询价"));
        QVERIFY(buttons.contains("btnNew") && !buttons.contains("btnSave"));
        QCOMPARE(count("SELECT COUNT(*) FROM T_Bill"), 1);
        QCOMPARE(count("SELECT COUNT(*) FROM T_BillDetail"), 0);
    }

    // The close box (and Esc) while editing asks: save, discard, or go back to the document.
    void closingWhileEditing_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<int>("documents");
        QTest::addColumn<QString>("storedName");
        dataRow("save", int(QMessageBox::Save), true, 1, "甲");
        dataRow("discard", int(QMessageBox::Discard), true, 0, "");
        dataRow("go back", int(QMessageBox::Cancel), false, 1, "");
    }
    void closingWhileEditing() {
        QFETCH(int, answer);
        QFETCH(bool, closed);
        QFETCH(int, documents);
        QFETCH(QString, storedName);
        start();
        bool visible = false, editingAfter = false;
        open("KX", "新增", [&] {
            type("edtCoutName", "甲");
            m_fx.seams->answers = {QMessageBox::StandardButton(answer)};
            bill()->reject();
            visible = bill()->isVisible();
            editingAfter = !browsing();
            if (visible) {
                action("btnSave")->trigger();
                action("btnQuit")->trigger();
            }
        });
        QCOMPARE(m_fx.seams->messages.size(), 1);
        QCOMPARE(m_fx.seams->messages[0].caption, QString("询问"));
        QCOMPARE(visible, !closed);
        QCOMPARE(editingAfter, !closed);
        if (closed) {
            QCOMPARE(count("SELECT COUNT(*) FROM T_Bill"), documents);
            QCOMPARE(query("SELECT CoutName FROM T_Bill").toString(), storedName);
            QCOMPARE(count("SELECT COUNT(*) FROM T_BillDetail"), documents);
        }
        QVERIFY(browsing());
    }

    // The counterparty and own-party buttons: nothing while browsing; while editing the list browser
    // in its choice mode, whose choice lands in the four fields.
    void choosingParties() {
        start();
        m_other->exec("INSERT INTO T_Cout (Code, Name, Type, Contact, Tel, Fax) VALUES ('WL00001', '丙公司', "
                      "'0101', '李四', '010-1', '010-2')");
        document("KX-2026-11-30-0001", "KX", "甲", 1);
        current("KX-2026-11-30-0001");
        QStringList marks;
        m_nested = [&](QDialog* d) {
            auto* list = qobject_cast<TfrmList*>(d);
            if (!list)
                return 0;
            marks << list->listMark + "/" + list->ChoiceMark;
            auto* select = list->findChild<QAction*>("btnSelect");
            if (select && select->isVisible())
                select->trigger();
            return 0;
        };
        QString cout, our;
        open("KX", "浏览", [&] {
            child<QToolButton>("btnCoutName")->click();
            QVERIFY(marks.isEmpty());
            action("btnEdit")->trigger();
            child<QToolButton>("btnCoutName")->click();
            child<QToolButton>("btnOurName")->click();
            cout = QStringList{box("edtCoutName")->text(), box("edtCoutPrincipal")->text(),
                               box("edtCoutTel")->text(), box("edtCoutFax")->text()}
                       .join('|');
            our = box("edtOurName")->text() + "|" + box("edtOurPrincipal")->text();
            action("btnCancel")->trigger();
            action("btnQuit")->trigger();
        });
        QCOMPARE(marks, (QStringList{"Cout/报价单据", "Cout/报价单据(我方)"}));
        QCOMPARE(cout, QString("丙公司|李四|010-1|010-2"));
        QCOMPARE(our, QString("丙公司|李四"));
    }

    // The lookup combos reload on entering ("业务状态：" ends with "处理中"); the "+" buttons open the
    // lookup screen on the combo's list; the 【交割细节】 captions come from the settings.
    void lookupCombos() {
        start("[PBillJGXJMenu]\nDeliverMode=提货方式：\n");
        m_other->exec("INSERT INTO Other (Type, Name) VALUES ('业务状态', '已报价')");
        QStringList estates, opened;
        QString deliverCaption, payCaption;
        m_nested = [&](QDialog* d) {
            if (auto* other = qobject_cast<TfrmOther*>(d))
                opened << other->OtherType + "/" + other->windowTitle();
            return 0;
        };
        open("KX", "浏览", [&] {
            auto* estate = child<QComboBox>("cbbEstate");
            QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
            QApplication::sendEvent(estate, &in);
            for (int i = 0; i < estate->count(); ++i)
                estates << estate->itemText(i);
            child<QToolButton>("btnAddDeliverMode")->click();
            child<QToolButton>("btnAddCoinSign")->click();
            deliverCaption = child<QLabel>("lblDeliverMode")->text();
            payCaption = child<QLabel>("lblPayMode")->text();
            action("btnQuit")->trigger();
        });
        QCOMPARE(estates.last(), QString("处理中"));
        QVERIFY(estates.contains("已报价"));
        QCOMPARE(opened,
                 (QStringList{"交货方式/交货资料管理 - [交货方式]", "货币符号/货币单位管理 - [货币符号]"}));
        QCOMPARE(deliverCaption, QString("提货方式："));
        QCOMPARE(payCaption, QString("付款方式："));
    }

    // Every caption is its field's buddy, and Tab reaches the fields with their buttons in order.
    void keyboard() {
        start();
        open("KX", "浏览", [&] {
            for (QLabel* l : bill()->findChildren<QLabel*>())
                if (l->text().endsWith("："))
                    QVERIFY2(l->buddy(), qPrintable(l->text()));
            QStringList chain;
            QWidget* w = box("edtBillCode");
            for (int i = 0; i < 500 && w && (i == 0 || w != box("edtBillCode"));
                 ++i, w = w->nextInFocusChain())
                if (w->focusPolicy() & Qt::TabFocus && !w->objectName().isEmpty())
                    chain << w->objectName();
            auto at = [&](const char* name) { return chain.indexOf(name); };
            QVERIFY2(at("edtCoutName") >= 0 && at("btnCoutName") == at("edtCoutName") + 1,
                     qPrintable(chain.join(',')));
            QCOMPARE(at("btnAddDeliverMode"), at("cbbDeliverMode") + 1);
            QCOMPARE(at("btnResetCass"), at("edtCass") + 1);
            QVERIFY(at("edtOurFax") < at("cbbDeliverMode"));
            QVERIFY(at("btnResetCass") < at("cbbOperation"));
            QVERIFY(at("edtAuditName") < at("memTmemo"));
            QCOMPARE(at("lstRevisions"), at("memTmemo") + 1);
            QCOMPARE(at("grdDetail"), at("lstRevisions") + 1);
            action("btnQuit")->trigger();
        });
    }

    // The print entries take their captions from the settings; the caption "-" draws a separator.
    void printMenuSeparator() {
        start("[PBillMenu]\nBill01=报价单\nBill03=-\n");
        open("KX", "浏览", [&] {
            auto* menu = bill()->findChild<QMenu*>("pmPrint");
            QVERIFY(menu);
            QCOMPARE(menu->findChild<QAction*>("mniPrint01")->text(), QString("报价单"));
            QVERIFY(!menu->findChild<QAction*>("mniPrint01")->isSeparator());
            QVERIFY(menu->findChild<QAction*>("mniPrint03")->isSeparator());
            QVERIFY(!menu->findChild<QAction*>("mniPrint04")->isSeparator()); // an empty caption stays
            action("btnQuit")->trigger();
        });
    }

    // At its opening size the toolbar shows every entry in one row: none folds away behind the
    // overflow button, where neither a click nor the eye finds it.
    void wholeToolBarShown() {
        start();
        open("KX", "浏览", [&] {
            auto* bar = bill()->findChild<QToolBar*>();
            QVERIFY(bar);
            for (QAction* a : bar->actions())
                if (!a->isSeparator())
                    QVERIFY2(bar->widgetForAction(a) && bar->widgetForAction(a)->isVisible(),
                             qPrintable(a->objectName()));
            action("btnQuit")->trigger();
        });
    }

    // Another station deletes the document being edited: saving it, or adding a line to it, stores
    // no line under the deleted code, so the next document that gets the code starts with its own.
    void documentDeletedByAnotherStation_data() {
        QTest::addColumn<bool>("addLine");
        dataRow("save the started line", false);
        dataRow("add a line", true);
    }
    void documentDeletedByAnotherStation() {
        QFETCH(bool, addLine);
        start();
        document("KX-2026-11-30-0001", "KX", "甲"); // no lines: editing starts one
        current("KX-2026-11-30-0001");
        QStringList buttons;
        open("KX", "浏览", [&] {
            action("btnEdit")->trigger();
            m_other->exec("DELETE FROM T_Bill WHERE BillCode = 'KX-2026-11-30-0001'");
            if (addLine)
                action("btnAddLine")->trigger();
            if (!browsing()) {
                type("edtCoutName", "甲改");
                action("btnSave")->trigger();
            }
            QVERIFY(browsing());
            buttons = enabled();
            action("btnQuit")->trigger();
        });
        QVERIFY(!m_fx.seams->messages.isEmpty());
        QCOMPARE(m_fx.seams->messages.last().text, RecordChangedError(RecordChangedError::Deleted).message());
        QVERIFY(buttons.contains("btnNew") && !buttons.contains("btnSave"));
        QCOMPARE(count("SELECT COUNT(*) FROM T_BillDetail"), 0);
        QCOMPARE(count("SELECT COUNT(*) FROM T_Bill"), 0);
    }

    // "取消&C" of a new document another station has changed meanwhile deletes nothing: the document
    // stays with its line, and the editor says it is browsing it.
    void cancellingANewDocumentChangedByAnotherStation() {
        start();
        QString caption, shownName;
        QStringList buttons;
        open("KX", "新增", [&] {
            m_other->exec("UPDATE T_Bill SET CoutName = '乙站', RowVersion = RowVersion + 1");
            action("btnCancel")->trigger();
            caption = bill()->windowTitle();
            shownName = box("edtCoutName")->text();
            buttons = enabled();
            action("btnQuit")->trigger();
        });
        QCOMPARE(texts(),
                 QStringList{"错误:" + RecordChangedError(RecordChangedError::Changed, true).message()});
        QCOMPARE(caption, QString("浏览客户询价"));
        QCOMPARE(shownName, QString("乙站"));
        QVERIFY(buttons.contains("btnNew") && !buttons.contains("btnSave"));
        QCOMPARE(count("SELECT COUNT(*) FROM T_Bill"), 1);
        QCOMPARE(count("SELECT COUNT(*) FROM T_BillDetail"), 1);
    }

    // The lines grid: read-only and without the goods picker while browsing, the footer, and the
    // context menu's fit switch and tools.
    void linesGrid() {
        start();
        document("KX-2026-11-30-0001", "KX", "甲", 1);
        current("KX-2026-11-30-0001");
        int picks = 0;
        BillLinks::setGoodsPicker([&] { ++picks; });
        bool readOnlyBrowsing = false, writableEditing = false;
        QString footer, fitAfter;
        open("KX", "浏览", [&] {
            auto* grid = child<DataGrid>("grdDetail");
            readOnlyBrowsing = grid->isReadOnly();
            emit grid->editButtonClicked("CorrelativeCode");
            QCOMPARE(picks, 0);
            footer = grid->footerText(3);
            bill()->findChild<QAction*>("mniFitColumns")->trigger();
            fitAfter = bill()->findChild<QAction*>("mniFitColumns")->text();
            QVERIFY(grid->fitColumns());
            bill()->findChild<QAction*>("mniCalc")->trigger();
            action("btnEdit")->trigger();
            writableEditing = !grid->isReadOnly();
            emit grid->editButtonClicked("CorrelativeCode");
            action("btnCancel")->trigger();
            action("btnQuit")->trigger();
        });
        QVERIFY(readOnlyBrowsing);
        QVERIFY(writableEditing);
        QCOMPARE(picks, 1);
        QCOMPARE(footer, QString("栏目合计"));
        QCOMPARE(fitAfter, QString("取消网格自动填充"));
        QCOMPARE(m_fx.seams->launched.size(), 1);
        QVERIFY(m_fx.seams->launched[0].contains("Calc"));
    }

    // The catalogue is reached by 选择货物 (F3) and by the "…" of the goods name, while editing only.
    void pickingGoodsByKey() {
        start();
        document("KX-2026-11-30-0001", "KX", "甲", 1);
        current("KX-2026-11-30-0001");
        int picks = 0;
        BillLinks::setGoodsPicker([&] { ++picks; });
        bool nameHasButton = false, enabledBrowsing = true;
        open("KX", "浏览", [&] {
            auto* grid = child<DataGrid>("grdDetail");
            for (const GridColumn& c : grid->columns())
                if (c.field == "GoodsName")
                    nameHasButton = c.button;
            enabledBrowsing = action("btnPickGoods")->isEnabled();
            action("btnEdit")->trigger();
            bill()->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(bill()));
            grid->setFocus();
            QTest::keyClick(grid, Qt::Key_F3);
            emit grid->editButtonClicked("GoodsName");
            action("btnCancel")->trigger();
            action("btnQuit")->trigger();
        });
        QVERIFY(nameHasButton);
        QVERIFY(!enabledBrowsing);
        QCOMPARE(picks, 2);
    }

    // Alt+O and Alt+P drop down the copy and the print menus, as a click does.
    void dropDownMenusByKey_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("menu");
        dataRow("copy", int(Qt::Key_O), QString("pmCopy"));
        dataRow("print", int(Qt::Key_P), QString("pmPrint"));
    }
    void dropDownMenusByKey() {
        QFETCH(int, key);
        QFETCH(QString, menu);
        start();
        document("KX-2026-11-30-0001", "KX", "甲", 1);
        current("KX-2026-11-30-0001");
        bool dropped = false;
        open("KX", "浏览", [&] {
            bill()->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(bill()));
            auto* m = bill()->findChild<QMenu*>(menu);
            QVERIFY(m);
            // The menu runs its own loop while shown: look and close it from inside.
            QTimer::singleShot(200, m, [&dropped, m] {
                dropped = m->isVisible();
                m->close();
            });
            QTest::keyClick(bill(), Qt::Key(key), Qt::AltModifier);
            QTest::qWait(400);
            action("btnQuit")->trigger();
        });
        QVERIFY(dropped);
    }

    // Pick-list columns take typed text as typed, and a cell opened and left unchanged keeps a value
    // the list lacks.
    void pickListColumnsTakeTypedText() {
        start();
        document("KX-2026-11-30-0001", "KX", "甲", 1);
        current("KX-2026-11-30-0001");
        m_other->exec("UPDATE T_BillDetail SET DeliverMode = '不在列表'");
        header()->refresh();
        lines()->refresh();
        open("KX", "浏览", [&] {
            auto* grid = child<DataGrid>("grdDetail");
            int safety = -1, deliver = -1;
            for (int i = 0; i < grid->columns().size(); ++i) {
                if (grid->columns()[i].field == "GoodsSafety")
                    safety = i;
                if (grid->columns()[i].field == "DeliverMode")
                    deliver = i;
            }
            QVERIFY(safety >= 0 && deliver >= 0);
            grid->setColumnPickList("GoodsSafety", {"CE", "UL"}, {"CE", "UL"});
            grid->setColumnPickList("DeliverMode", {"海运", "空运"}, {"海运", "空运"});
            action("btnEdit")->trigger();
            bill()->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(bill()));
            grid->setCurrentIndex(grid->model()->index(0, safety));
            grid->setFocus();
            QTest::keyClick(grid, Qt::Key_F2);
            auto* combo = grid->findChild<QComboBox*>();
            QVERIFY(combo && combo->isEditable());
            combo->lineEdit()->selectAll();
            QTest::keyClicks(combo->lineEdit(), "GB4943");
            QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
            grid->setCurrentIndex(grid->model()->index(0, deliver));
            QTest::keyClick(grid, Qt::Key_F2);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            action("btnSave")->trigger();
            action("btnQuit")->trigger();
        });
        QVERIFY2(m_fx.seams->messages.isEmpty(), qPrintable(texts().join('\n')));
        QCOMPARE(query("SELECT GoodsSafety FROM T_BillDetail").toString(), QString("GB4943"));
        QCOMPARE(query("SELECT DeliverMode FROM T_BillDetail").toString(), QString("不在列表"));
    }

    // "新增&A": a document is valid from the clock for its type's days, as config.ini sets them or by
    // default (quotations 30, inquiries until the moment they are made); its first line too.
    void newDocumentsAreValidForTheirTypesDays_data() {
        QTest::addColumn<QString>("billType");
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<int>("days");
        dataRow("quotation", "BJ", QByteArray(), 30);
        dataRow("supplier quotation", "GB", QByteArray(), 30);
        dataRow("inquiry", "KX", QByteArray(), 0);
        dataRow("supplier inquiry", "XG", QByteArray(), 0);
        dataRow("quotation set to 7", "BJ", QByteArray("[BillValidity]\nBJ=7\n"), 7);
        dataRow("inquiry set to 3", "KX", QByteArray("[BillValidity]\nKX=3\nBJ=7\n"), 3);
    }
    void newDocumentsAreValidForTheirTypesDays() {
        QFETCH(QString, billType);
        QFETCH(QByteArray, settings);
        QFETCH(int, days);
        start(settings);
        m_fx.seams->clock = QDateTime(QDate(2026, 12, 12), QTime(9, 30, 11));
        const QDateTime validTo = m_fx.seams->clock.addDays(days);
        QString code;
        QDateTime shown, lineValidity;
        open(billType, "新增", [&] {
            code = box("edtBillCode")->text();
            shown = child<QDateTimeEdit>("dtpValidityDate")->dateTime();
            lineValidity = lines()->value("ValidityDate").toDateTime();
            type("edtCoutName", "甲公司");
            action("btnSave")->trigger();
            action("btnQuit")->trigger();
        });
        QCOMPARE(shown, validTo);
        QCOMPARE(lineValidity, validTo);
        QCOMPARE(dateText(query("SELECT ValidityDate FROM T_Bill WHERE BillCode = ?", {code})),
                 validTo.toString("yyyy-MM-dd HH:mm"));
        QCOMPARE(
            Dialect::fromEngine(ColumnKind::Date,
                                query("SELECT ValidityDate FROM T_BillDetail WHERE BillCode = ?", {code}))
                .toDateTime(),
            validTo);
        QVERIFY2(texts().isEmpty(), qPrintable(texts().join('\n')));
    }

    // A copy is valid for its target type's days from the clock, its lines too; the revision of a
    // lapsed quotation is valid as a new quotation is, not only until the moment it is made.
    void copiesAndRevisionsAreValidForTheirTypesDays() {
        start();
        m_fx.seams->clock = QDateTime(QDate(2026, 12, 12), QTime(9, 30, 11));
        const QDateTime validTo = m_fx.seams->clock.addDays(30);
        document("KX-2026-11-30-0001", "KX", "甲", 1, QDateTime(QDate(2026, 12, 1), QTime(8, 0)));
        document("BJ-2026-11-30-0001", "BJ", "乙", 1, QDateTime(QDate(2026, 10, 1), QTime(8, 0)));
        m_other->exec("UPDATE T_BillDetail SET Copy = ?", {param(ColumnKind::Boolean, true)});
        current("KX-2026-11-30-0001");
        QString copied, revised;
        open("KX", "浏览", [&] {
            bill()->findChild<QAction*>("mniCopyBJ")->trigger();
            copied = box("edtBillCode")->text();
            action("btnSave")->trigger();
            action("btnQuit")->trigger();
        });
        current("BJ-2026-11-30-0001");
        open("BJ", "浏览", [&] {
            action("btnRevise")->trigger();
            revised = box("edtBillCode")->text();
            action("btnQuit")->trigger();
        });
        QVERIFY2(copied.startsWith("BJ-") && revised.startsWith("BJ-") && copied != revised,
                 qPrintable(copied + " " + revised));
        for (const QString& code : {copied, revised}) {
            QCOMPARE(dateText(query("SELECT ValidityDate FROM T_Bill WHERE BillCode = ?", {code})),
                     validTo.toString("yyyy-MM-dd HH:mm"));
        }
        QCOMPARE(dateText(query("SELECT ValidityDate FROM T_BillDetail WHERE BillCode = ?", {copied})),
                 validTo.toString("yyyy-MM-dd HH:mm"));
    }

    // A time typed into a date-time edit, or a day picked from its calendar, is stored as the edit
    // shows it: the seconds the value held from the clock are not kept.
    void typedDateTimesAreStoredAsShown_data() {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("field");
        dataRow("有效截止", "dtpValidityDate", "ValidityDate");
        dataRow("制单日期", "dtpAddDate", "addDate");
    }
    void typedDateTimesAreStoredAsShown() {
        QFETCH(QString, edit);
        QFETCH(QString, field);
        start();
        m_fx.seams->clock = QDateTime(QDate(2026, 12, 12), QTime(9, 30, 11, 250));
        QString code;
        QDateTime held, typed, picked;
        open("BJ", "新增", [&] {
            code = box("edtBillCode")->text();
            auto* dt = child<QDateTimeEdit>(edit.toLatin1().constData());
            dt->setSelectedSection(QDateTimeEdit::HourSection);
            QTest::keyClicks(dt, "10");
            dt->setSelectedSection(QDateTimeEdit::MinuteSection);
            QTest::keyClicks(dt, "00");
            held = dt->dateTime();
            typed = header()->value(field).toDateTime();
            type("edtCoutName", "甲公司");
            action("btnSave")->trigger();
            // A day picked from the calendar keeps the time shown, not the seconds held before.
            action("btnEdit")->trigger();
            header()->setValue(field, QDateTime(QDate(2026, 12, 20), QTime(14, 45, 59)));
            dt->calendarWidget()->setSelectedDate(QDate(2026, 12, 24));
            picked = header()->value(field).toDateTime();
            action("btnSave")->trigger();
            action("btnQuit")->trigger();
        });
        QCOMPARE(held.time().toString("HH:mm"), QString("10:00")); // the keys reached the edit
        QCOMPARE(typed.time(), QTime(10, 0));
        QCOMPARE(picked, QDateTime(QDate(2026, 12, 24), QTime(14, 45)));
        QCOMPARE(
            dateText(query(QStringLiteral("SELECT %1 FROM T_Bill WHERE BillCode = ?").arg(field), {code})),
            QString("2026-12-24 14:45"));
        const QDateTime stored =
            Dialect::fromEngine(
                ColumnKind::Date,
                query(QStringLiteral("SELECT %1 FROM T_Bill WHERE BillCode = ?").arg(field), {code}))
                .toDateTime();
        QCOMPARE(stored.time().second(), 0);
        QVERIFY2(texts().isEmpty(), qPrintable(texts().join('\n')));
    }

    // A line's date typed into its grid cell is stored as the cell shows it, the day alone; a date
    // cell left as it was keeps its time of day.
    void lineDatesTypedInTheGridAreStoredAsShown() {
        start();
        m_fx.seams->clock = QDateTime(QDate(2026, 12, 12), QTime(9, 30, 11));
        QString code;
        QDateTime typed, untouched;
        open("BJ", "新增", [&] {
            code = box("edtBillCode")->text();
            type("edtCoutName", "甲公司");
            auto* grid = child<DataGrid>("grdDetail");
            auto editCell = [&](const char* field, const char* day) {
                const QModelIndex cell = grid->model()->index(0, GuiTest::column(grid, field));
                grid->setCurrentIndex(cell);
                grid->edit(cell);
                auto* editor = grid->viewport()->findChild<QDateTimeEdit*>();
                QVERIFY(editor);
                if (day) {
                    editor->setSelectedSection(QDateTimeEdit::DaySection);
                    QTest::keyClicks(editor, day);
                }
                QTest::keyClick(editor, Qt::Key_Tab);
                QApplication::processEvents(); // the closed editor goes
            };
            editCell("ValidityDate", "20");
            editCell("AddDate", nullptr);
            typed = lines()->value("ValidityDate").toDateTime();
            untouched = lines()->value("AddDate").toDateTime();
            action("btnSave")->trigger();
            action("btnQuit")->trigger();
        });
        QCOMPARE(typed, QDateTime(QDate(2027, 1, 20), QTime(0, 0)));
        QCOMPARE(untouched, m_fx.seams->clock);
        QCOMPARE(
            Dialect::fromEngine(ColumnKind::Date,
                                query("SELECT ValidityDate FROM T_BillDetail WHERE BillCode = ?", {code}))
                .toDateTime(),
            QDateTime(QDate(2027, 1, 20), QTime(0, 0)));
        QVERIFY2(texts().isEmpty(), qPrintable(texts().join('\n')));
    }

    // "单据设置" shows each type's days, saves them into config.ini, and the next new document is
    // valid for the days saved; the captions name their boxes.
    void validitySettingsScreen() {
        start("[BillValidity]\nXG=5\n");
        QMap<QString, int> before;
        bool buddies = true;
        m_fx.seams->onModal = [&](QDialog* d) {
            if (d->objectName() != "frmBillSet")
                return 0;
            for (const char* t : {"KX", "XG", "GB", "BJ"}) {
                auto* days = GuiTest::in<QSpinBox>(d, ("speValidity" + QByteArray(t)).constData());
                before.insert(QString::fromLatin1(t), days->value());
                bool named = false;
                for (QLabel* l : d->findChildren<QLabel*>())
                    named = named || l->buddy() == days;
                buddies = buddies && named;
            }
            auto* bj = GuiTest::in<QSpinBox>(d, "speValidityBJ");
            bj->setFocus();
            bj->selectAll();
            QTest::keyClicks(bj, "10");
            GuiTest::click(d, "btnOK");
            return d->result();
        };
        frmMain()->findChild<QAction*>("mnuBillSet")->trigger();
        m_fx.seams->onModal = nullptr;
        QCOMPARE(before, (QMap<QString, int>{{"KX", 0}, {"XG", 5}, {"GB", 30}, {"BJ", 30}}));
        QVERIFY(buddies);
        QCOMPARE(texts(), QStringList{"提示:单据设置已经保存！"});
        QFile ini(m_fx.workDir + "/config.ini");
        QVERIFY(ini.open(QIODevice::ReadOnly));
        const QByteArray written = ini.readAll();
        QVERIFY2(written.contains("BJ=10") && written.contains("XG=5") && written.contains("KX=0"),
                 written.constData());
        QDateTime shown;
        open("BJ", "新增", [&] {
            shown = child<QDateTimeEdit>("dtpValidityDate")->dateTime();
            action("btnCancel")->trigger();
            action("btnQuit")->trigger();
        });
        QCOMPARE(shown, m_fx.seams->clock.addDays(10));
    }
};

QTEST_MAIN(TestBill)
#include "tst_bill.moc"
