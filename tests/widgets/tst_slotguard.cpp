#include "DataRow.h"
#include "EngineTest.h"
#include "FakeSeams.h"
#include "core/DatabaseError.h"
#include "core/TableObject.h"
#include "widgets/DataGrid.h"
#include "widgets/FieldBinder.h"
#include "widgets/SlotGuard.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>

// The error boundary of the screens, and an editable grid whose save of the row being left is
// refused: the error is shown once and grid and dataset stay together on that row, still editing.
class TestSlotGuard : public EngineTest {
    Q_OBJECT

public:
    TestSlotGuard() : EngineTest(true) {}

private:
    std::unique_ptr<TableObject> m_goods;
    std::unique_ptr<DataSource> m_source;
    std::unique_ptr<DataGrid> m_grid;
    FakeSeams* m_seams = nullptr;

    void buildGrid() {
        m_seams = FakeSeams::install();
        for (const char* code : {"A", "B", "C"})
            m_conn->exec("INSERT INTO T_Goods (Code, Name) VALUES (?, ?)",
                         {QString::fromLatin1(code), QStringLiteral("货物") + QString::fromLatin1(code)});
        m_goods = std::make_unique<TableObject>(m_conn, "T_Goods");
        m_goods->open();
        m_source = std::make_unique<DataSource>(m_goods.get());
        m_grid = std::make_unique<DataGrid>(m_source.get());
        m_grid->setColumns({GridColumn::titled("Code", "编号"), GridColumn::titled("Name", "名称")});
        m_grid->resize(600, 300);
        m_grid->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_grid.get()));
    }
    // Opens the editor of the row's code, types the text and returns the editor.
    QLineEdit* typeCode(int row, const QString& text) {
        const QModelIndex cell = m_grid->model()->index(row, 0);
        m_grid->setCurrentIndex(cell);
        m_grid->edit(cell);
        QLineEdit* editor = nullptr;
        for (QLineEdit* e : m_grid->viewport()->findChildren<QLineEdit*>())
            if (e->isVisible())
                editor = e; // a closed editor lingers hidden until it is deleted
        if (!editor)
            return nullptr;
        editor->selectAll();
        QTest::keyClicks(editor, text);
        return editor;
    }
    QStringList storedCodes() {
        QSqlQuery q = m_conn->exec("SELECT Code FROM T_Goods ORDER BY Code");
        QStringList out;
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
    void checkKeptOnFirstRow() {
        QCOMPARE(m_seams->messages.size(), 1);
        QCOMPARE(m_seams->messages[0].icon, Seams::Icon::Error);
        QCOMPARE(m_grid->currentIndex().row(), 0);
        QCOMPARE(m_goods->recNo(), 0);
        QCOMPARE(m_goods->state(), DataState::Edit);
        QCOMPARE(m_goods->value("Code").toString(), QString("B"));
        const QModelIndexList selected = m_grid->selectionModel()->selectedRows();
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected[0].row(), 0);
        QCOMPARE(storedCodes(), QStringList({"A", "B", "C"}));
    }

private slots:
    void refusedSaveKeepsTheRow_data() {
        QTest::addColumn<QString>("how");
        dataRow("arrow key", "key");
        dataRow("click on another row", "click");
    }
    void refusedSaveKeepsTheRow() {
        QFETCH(QString, how);
        buildGrid();
        QLineEdit* editor = typeCode(0, "B"); // the code of the second row: the unique index refuses it
        QVERIFY(editor);
        if (how == "key") {
            QTest::keyClick(editor, Qt::Key_Down);
        } else {
            const QRect third = m_grid->visualRect(m_grid->model()->index(2, 1));
            QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {}, third.center());
        }
        checkKeptOnFirstRow();

        // Mended in the cell, the row saves and the cursor moves on.
        m_seams->messages.clear();
        QLineEdit* again = typeCode(0, "Z");
        QVERIFY(again);
        QTest::keyClick(again, Qt::Key_Down);
        QVERIFY2(m_seams->messages.isEmpty(), qPrintable(m_seams->messages.value(0).text));
        QCOMPARE(m_goods->state(), DataState::Browse);
        QCOMPARE(m_grid->currentIndex().row(), m_goods->recNo());
        QCOMPARE(m_goods->recNo(), 1);
        QCOMPARE(storedCodes(), QStringList({"B", "C", "Z"}));
    }

    // A move made by code (a navigation button, for example) that cannot save the row.
    void refusedSaveOnMoveByCode() {
        buildGrid();
        m_goods->edit();
        m_goods->setValue("Code", "B");
        QPushButton next;
        connect(&next, &QPushButton::clicked, &next, Guarded(&next, [this] { m_goods->next(); }));
        next.click();
        checkKeptOnFirstRow();
    }

    void guardedSlotsShowErrorsAndReturn() {
        m_seams = FakeSeams::install();
        QWidget screen;
        int after = 0;
        auto fail = [&](int kind) {
            if (kind == 0)
                throw DatabaseError("数据库拒绝了这一行");
            if (kind == 1)
                throw std::runtime_error("plain failure");
            throw 42;
        };
        for (int kind = 0; kind < 3; ++kind) {
            QVERIFY(!RunGuarded(&screen, [&] {
                fail(kind);
                ++after;
            }));
        }
        QCOMPARE(after, 0);
        QCOMPARE(m_seams->messages.size(), 3);
        QCOMPARE(m_seams->messages[0].text, QString("数据库拒绝了这一行"));
        QCOMPARE(m_seams->messages[1].text, QString("plain failure"));
        QCOMPARE(m_seams->messages[2].text, QString("程序内部错误，操作未完成。"));
        QVERIFY(RunGuarded(&screen, [&] { ++after; }));
        QCOMPARE(after, 1);

        // Signal arguments reach a slot that takes them; a slot without parameters ignores them.
        QLineEdit edit;
        QString seen;
        connect(&edit, &QLineEdit::textEdited, &edit, Guarded(&edit, [&](const QString& t) { seen = t; }));
        connect(&edit, &QLineEdit::textEdited, &edit, Guarded(&edit, [&] { fail(0); }));
        QTest::keyClicks(&edit, "x");
        QCOMPARE(seen, QString("x"));
        QCOMPARE(m_seams->messages.size(), 4);
    }
};

QTEST_MAIN(TestSlotGuard)
#include "tst_slotguard.moc"
