#include "DataRow.h"
#include "EngineTest.h"
#include "FakeSeams.h"
#include "core/NumberText.h"
#include "core/TableObject.h"
#include "widgets/DataGrid.h"
#include "widgets/FieldBinder.h"

#include <QDateTimeEdit>
#include <QLineEdit>
#include <QSqlQuery>

// Numbers typed into bound boxes and grid cells: read in the station's locale, and text that is no
// number refused with a message instead of being stored as empty or as 0. A date box showing no date
// stores none.
class TestNumbers : public EngineTest {
    Q_OBJECT

public:
    TestNumbers() : EngineTest(true) {}

private:
    std::unique_ptr<TableObject> m_goods;
    std::unique_ptr<DataSource> m_source;
    FakeSeams* m_seams = nullptr;

    void openGoods() {
        m_seams = FakeSeams::install();
        m_conn->exec("INSERT INTO T_Goods (Code, Name, OutPrice) VALUES ('G1', 'n', 7.5)");
        m_goods = std::make_unique<TableObject>(m_conn, "T_Goods");
        m_goods->open();
        m_source = std::make_unique<DataSource>(m_goods.get());
    }
    QVariant storedPrice() {
        QSqlQuery q = m_conn->exec("SELECT OutPrice FROM T_Goods WHERE Code = 'G1'");
        return q.next() ? q.value(0) : QVariant();
    }

private slots:
    // A date box shows a missing date as its blank minimum; handing that back stores no date, not the
    // minimum, while a real date is stored as it is.
    void blankDateStoresNone() {
        openGoods();
        m_conn->exec("INSERT INTO T_Model (Code, Name) VALUES ('YP1', 'n')");
        TableObject model(m_conn, "T_Model");
        model.open();
        DataSource source(&model);
        QDateTimeEdit box;
        box.setMinimumDateTime(QDateTime(QDate(1900, 1, 1), QTime(0, 0)));
        box.setSpecialValueText(" ");
        FieldBinder binder(&source);
        binder.bind(&box, "Date");
        QCOMPARE(box.dateTime(), box.minimumDateTime());
        model.edit();
        box.setDateTime(QDateTime(QDate(2026, 12, 1), QTime(9, 0)));
        box.setDateTime(box.minimumDateTime()); // stepped back down to the blank
        model.post();
        QSqlQuery q = m_conn->exec("SELECT Date FROM T_Model WHERE Code = 'YP1'");
        QVERIFY(q.next());
        QVERIFY2(q.value(0).isNull(), qPrintable(q.value(0).toString()));
        model.edit();
        box.setDateTime(QDateTime(QDate(2026, 12, 1), QTime(9, 0)));
        model.post();
        QCOMPARE(model.value("Date").toDateTime(), QDateTime(QDate(2026, 12, 1), QTime(9, 0)));
    }
    void parse_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QVariant>("value");
        dataRow("plain", "12.5", true, QVariant(12.5));
        dataRow("grouped", "1,234.5", true, QVariant(1234.5));
        dataRow("blank is empty", "  ", true, QVariant());
        dataRow("negative", "-3", true, QVariant(-3.0));
        dataRow("word", "abc", false, QVariant());
        dataRow("half typed", "-", false, QVariant());
        dataRow("not finite", "1e999", false, QVariant());
        dataRow("nan", "nan", false, QVariant());
    }
    void parse() {
        QFETCH_GLOBAL(bool, server);
        if (server)
            QSKIP("no database involved");
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(QVariant, value);
        QVariant got;
        QCOMPARE(ParseNumber(text, &got), ok);
        if (ok) {
            QCOMPARE(got.isNull(), value.isNull());
            if (!value.isNull())
                QCOMPARE(got.toDouble(), value.toDouble());
        }
    }

    void boundBoxRefusesText() {
        openGoods();
        QLineEdit price;
        FieldBinder binder(m_source.get());
        binder.bind(&price, "OutPrice");
        m_goods->edit();
        price.selectAll();
        QTest::keyClicks(&price, "12x");
        QCOMPARE(m_goods->value("OutPrice").toDouble(), 12.0); // "12" read; "12x" was not
        emit price.editingFinished();
        QCOMPARE(m_seams->messages.size(), 1);
        QVERIFY(m_seams->messages[0].text.contains("12x"));
        QCOMPARE(price.text(), QString("12"));
        price.selectAll();
        QTest::keyClicks(&price, "1,250.75"); // typed key by key: "1,250." must not lose its point
        QCOMPARE(price.text(), QString("1,250.75"));
        emit price.editingFinished();
        m_goods->post();
        QCOMPARE(storedPrice().toDouble(), 1250.75);
        QCOMPARE(m_seams->messages.size(), 1);
    }

    void gridCellRefusesText() {
        openGoods();
        DataGrid grid(m_source.get());
        grid.setColumns({GridColumn::titled("Code", "编号"), GridColumn::titled("OutPrice", "售价")});
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        const QModelIndex cell = grid.model()->index(0, 1);
        grid.setCurrentIndex(cell);
        grid.edit(cell);
        QLineEdit* editor = nullptr;
        for (QLineEdit* e : grid.viewport()->findChildren<QLineEdit*>())
            if (e->isVisible())
                editor = e;
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, "-"); // all the validator lets through of a sign alone
        QTest::keyClick(editor, Qt::Key_Return);
        QCOMPARE(m_seams->messages.size(), 1);
        QVERIFY(editor->isVisible());                         // still in the cell to be mended
        QCOMPARE(m_goods->value("OutPrice").toDouble(), 7.5); // not emptied
        // Leaving a row being edited commits the open cell directly: refused the same way.
        m_seams->messages.clear();
        m_goods->edit();
        QVERIFY(grid.canLeaveRow());
        QCOMPARE(m_seams->messages.size(), 1);
        QCOMPARE(storedPrice().toDouble(), 7.5);
        // A blank cell is an empty price.
        grid.edit(cell);
        for (QLineEdit* e : grid.viewport()->findChildren<QLineEdit*>())
            if (e->isVisible())
                editor = e;
        editor->clear();
        QTest::keyClick(editor, Qt::Key_Return);
        m_goods->post();
        QVERIFY(storedPrice().isNull());
    }
};

QTEST_MAIN(TestNumbers)
#include "tst_numbers.moc"
