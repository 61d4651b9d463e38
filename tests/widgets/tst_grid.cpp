/*
 * Tests the colour, text and row-painting helpers on their own, then grids laid out from FieldShow
 * rows over T_Goods with their footer sums, sorting, filter row, pick lists, editors, find, search
 * and tree filtering. Each grid test first calls buildGrid, which installs FakeSeams, writes the
 * seven "TestGoods" layout rows and four goods rows, and loads the layout into a shown grid over
 * m_goods through m_source. Those three objects are shared by every test and are released by
 * cleanup after each one. The search tests read the messages that FakeSeams recorded to learn
 * which message box the code would have shown.
 */
#include "DataRow.h"
#include "EngineTest.h"
#include "FakeSeams.h"
#include "GuiTest.h"
#include "core/TableObject.h"
#include "widgets/DataGrid.h"
#include "widgets/FieldBinder.h"
#include "widgets/GridLayout.h"
#include "widgets/GridSearch.h"
#include "widgets/TableModel.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTreeWidget>

// Pure layout helpers, and grids built from FieldShow with the list helpers on both engines.
class TestGrid : public EngineTest {
    Q_OBJECT

public:
    TestGrid() : EngineTest(true) {}

private:
    std::unique_ptr<TableObject> m_goods;
    std::unique_ptr<DataSource> m_source;
    std::unique_ptr<DataGrid> m_grid;
    FakeSeams* m_seams = nullptr;

    // Writes one FieldShow row of the "TestGoods" layout. The width is 60 + showId, so the first
    // column (showId 1) must come out 61 pixels wide. Judging by the tests, Show 1 gives a shown
    // column that is also offered to search, while Show 0 and Show 2 give hidden columns.
    void addLayoutRow(int showId, int show, const char* caption, const char* field, int dotSize = 0,
                      int button = 0, int readOnly = 0, const char* color = "") {
        m_conn->exec(
            "INSERT INTO FieldShow (TableName, ShowID, Show, Name, Field, width, DotSize, ShowButton, "
            "ReadOnly, Color) VALUES ('TestGoods', ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {showId, show, QString::fromUtf8(caption), QString::fromLatin1(field), 60 + showId, dotSize,
             button, readOnly, QString::fromLatin1(color)});
    }
    // The prices are QVariants so that a row can hold NULLs, as A03 does, to test empty cells in
    // sums and sorting.
    void addGoods(const char* code, const char* type, const QString& name, QVariant out, QVariant in) {
        m_conn->exec("INSERT INTO T_Goods (Code, Type, Name, OutPrice, InPrice) VALUES (?, ?, ?, ?, ?)",
                     {QString::fromLatin1(code), QString::fromLatin1(type), name, out, in});
    }
    // The goods grid of the "TestGoods" layout: six columns, two of them hidden, one without a field.
    void buildGrid(bool filterRow = true) {
        // The fake has to be installed before anything can show a message; m_seams stays valid for
        // the search tests.
        m_seams = FakeSeams::install();
        addLayoutRow(1, 1, "编号", "Code");
        addLayoutRow(2, 0, "类别", "Type");
        addLayoutRow(3, 2, "名称", "Name");
        addLayoutRow(4, 1, "售价", "OutPrice", 2, 1, 1, "#FF0000");
        addLayoutRow(5, 1, "进价", "InPrice", 3);
        addLayoutRow(6, 1, "备用", "NoSuchField");
        // Spec is filled from Name below, so a search on "名称" runs on Spec and finds the same
        // names that the hidden Name column holds.
        addLayoutRow(7, 1, "名称", "Spec"); // a second "名称": the search takes the last shown one
        addGoods("A01", "0101", "Alpha", 12.5, 3.25);
        addGoods("A02", "0102", "O'Neil", 7, 1);
        addGoods("B01", "02", "beta", 100.456, 2);
        addGoods("A03", "01", "alphabet", QVariant(), QVariant());
        // Runs after all inserts so every row, including A03 with its NULL prices, gets a Spec
        // equal to its Name.
        m_conn->exec("UPDATE T_Goods SET Spec = Name");
        m_goods = std::make_unique<TableObject>(m_conn, "T_Goods");
        m_source = std::make_unique<DataSource>(m_goods.get());
        m_grid = std::make_unique<DataGrid>();
        // The layout rows must already exist here, because LoadGridLayout reads them from the
        // database when it is called.
        LoadGridLayout(*m_conn, m_grid.get(), "TestGoods", m_source.get(), filterRow);
        m_grid->resize(800, 400);
        m_grid->show();
    }
    // Reads the field from every loaded record in the dataset's current order, so the list
    // reflects any filter or sort that is in effect.
    QStringList column(const char* field) {
        QStringList out;
        for (int r = 0; r < m_goods->recordCount(); ++r)
            out << m_goods->valueAt(r, m_goods->fieldIndex(field)).toString();
        return out;
    }

private slots:
    // The grid is released first, then its source, then the table, which is the reverse of the
    // order in which buildGrid made them. After that the engine's own cleanup runs.
    void cleanup() {
        m_grid.reset();
        m_source.reset();
        m_goods.reset();
        EngineTest::cleanup();
    }

    void hexToColor_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("color");
        dataRow("with #", "#FF0000", QColor(255, 0, 0));
        dataRow("without #", "FF0000", QColor(255, 0, 0));
        // A three-digit form is read in two-digit pieces that are padded with 0, so "F0" gives red
        // 240 and the missing pieces give 0.
        dataRow("short form reads F0", "#F00", QColor(240, 0, 0));
        dataRow("lower case", "#12ab0c", QColor(0x12, 0xab, 0x0c));
        dataRow("quotes and three blanks", "\"#00   00FF\"", QColor(0, 0, 255));
        // Pieces that are not hex count as 0: zz, 12 and qq give 0, 0x12 and 0.
        dataRow("garbage pieces count 0", "zz12qq", QColor(0, 0x12, 0));
        dataRow("empty", "", QColor(0, 0, 0));
    }
    void hexToColor() {
        QFETCH(QString, text);
        QFETCH(QColor, color);
        QCOMPARE(HexToColor(text), color);
    }

    void colorToHexAndSplitText() {
        QCOMPARE(ColorToHex(Qt::red), QString("#ff0000"));
        QCOMPARE(ColorToHex(QColor(0x12, 0xAB, 0x0C)), QString("#12ab0c"));
        QCOMPARE(HexToColor(ColorToHex(QColor(1, 2, 3))), QColor(1, 2, 3));
        QStringList pieces{"old"};
        // The old content of the list is dropped. Empty pieces are kept, including the trailing
        // one after the last comma, so five separators give five pieces.
        SplitText("NUMBER,COST,,GAIN,", ",", pieces);
        QCOMPARE(pieces, (QStringList{"NUMBER", "COST", "", "GAIN", ""}));
        // An empty input still yields one empty piece rather than an empty list.
        SplitText("", ",", pieces);
        QCOMPARE(pieces, QStringList{""});
    }

    void paintGridRow_data() {
        QTest::addColumn<int>("record");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QColor>("text");
        dataRow("odd", 1, false, QColor(0xD8, 0xE9, 0xD8), QColor());
        dataRow("even", 2, false, QColor(0xF7, 0xFB, 0xFF), QColor());
        dataRow("zero counts as even", 0, false, QColor(0xF7, 0xFB, 0xFF), QColor());
        // Only the record number decides the colour: 1 and 3 get the odd colour, while 0 and -3
        // get the even one.
        dataRow("negative counts as even", -3, false, QColor(0xF7, 0xFB, 0xFF), QColor());
        // Selection overrides parity: both odd and even selected rows get the same background and
        // red text. Unselected rows return an invalid QColor for the text.
        dataRow("selected odd", 3, true, QColor(0x95, 0xBB, 0xFF), QColor(0xFF, 0, 0));
        dataRow("selected even", 4, true, QColor(0x95, 0xBB, 0xFF), QColor(0xFF, 0, 0));
    }
    void paintGridRow() {
        QFETCH(int, record);
        QFETCH(bool, selected);
        QFETCH(QColor, background);
        QFETCH(QColor, text);
        const GridRowColors c = PaintGridRow(record, selected);
        QCOMPARE(c.background, background);
        QCOMPARE(c.text, text);
    }

    void layoutFromFieldShow() {
        buildGrid();
        TableModel* model = m_grid->tableModel();
        // All seven layout rows become columns, including the hidden ones and the one whose field
        // does not exist.
        QCOMPARE(model->columnCount(), 7);
        QVERIFY(m_goods->isActive()); // reopened with the grid
        QStringList titles, hidden;
        for (int i = 0; i < 7; ++i) {
            titles << model->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
            hidden << (m_grid->isColumnHidden(i) ? "hidden" : "shown");
        }
        QCOMPARE(titles, (QStringList{"编号", "类别", "名称", "售价", "进价", "备用", "名称"}));
        QCOMPARE(hidden, (QStringList{"shown", "hidden", "hidden", "shown", "shown", "shown", "shown"}));
        QCOMPARE(m_grid->columnWidth(0), 61);
        // "0.00" only for DotSize 2; other numbers keep their own form.
        QCOMPARE(model->data(model->index(0, 3), Qt::DisplayRole).toString(), QString("12.50"));
        // DotSize 2 rounds to two places, so 100.456 shows as "100.46". DotSize 3 on InPrice does
        // not pad, so 1 stays "1".
        QCOMPARE(model->data(model->index(2, 3), Qt::DisplayRole).toString(), QString("100.46"));
        QCOMPARE(model->data(model->index(0, 4), Qt::DisplayRole).toString(), QString("3.25"));
        QCOMPARE(model->data(model->index(1, 4), Qt::DisplayRole).toString(), QString("1"));
        QCOMPARE(model->data(model->index(0, 5), Qt::DisplayRole).toString(), QString()); // no such field
        // OutPrice has ReadOnly 1 and ShowButton 1 in its layout row, while InPrice has neither,
        // which is what the next lines check.
        QVERIFY(!(model->flags(model->index(0, 3)) & Qt::ItemIsEditable));                // ReadOnly = 1
        QVERIFY(model->flags(model->index(0, 4)) & Qt::ItemIsEditable);
        QVERIFY(m_grid->columns()[3].button);
        QVERIFY(!m_grid->columns()[4].button);
        // Rows take the shared colours; without them the column's own colour shows.
        QCOMPARE(model->data(model->index(0, 3), Qt::BackgroundRole).value<QColor>(),
                 QColor(0xD8, 0xE9, 0xD8));
        // Model row 0 takes the colour that PaintGridRow gives record 1, and row 1 the colour for
        // record 2, so rows count from 1.
        QCOMPARE(model->data(model->index(1, 0), Qt::BackgroundRole).value<QColor>(),
                 QColor(0xF7, 0xFB, 0xFF));
        m_grid->setRowColors(false);
        // With shared row colours turned off, the #FF0000 from the OutPrice layout row becomes the
        // cell background.
        QCOMPARE(model->data(model->index(1, 3), Qt::BackgroundRole).value<QColor>(), QColor(255, 0, 0));
        QVERIFY(m_grid->hasFilterRow());
        QVERIFY(m_grid->filterEditor(0));
        QCOMPARE(m_grid->horizontalHeader()->defaultAlignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    }

    void layoutOfAnUnknownTableHasNoColumns() {
        buildGrid();
        // The table is closed first to show that loading even an unknown layout reopens it.
        m_goods->close();
        LoadGridLayout(*m_conn, m_grid.get(), "NoSuchGrid", m_source.get(), false);
        QCOMPARE(m_grid->tableModel()->columnCount(), 0);
        QVERIFY(m_goods->isActive());
        // buildGrid's filter row does not survive, because this load passes false for the filter
        // row.
        QVERIFY(!m_grid->hasFilterRow());
    }

    void rebindingFollowsOnlyTheNewSource() {
        buildGrid();
        TableObject other(m_conn, "T_Goods");
        DataSource otherSource(&other);
        LoadGridLayout(*m_conn, m_grid.get(), "TestGoods", &otherSource, false);
        other.moveTo(2);
        QCOMPARE(m_grid->currentIndex().row(), 2);
        // Moving the old table no longer reaches the grid once it has been bound to otherSource.
        m_goods->moveTo(3); // the old source no longer moves the grid
        QCOMPARE(m_grid->currentIndex().row(), 2);
        QCOMPARE(m_grid->tableModel()->table(), &other);
    }

    void footerSumsAndCaption() {
        buildGrid();
        // Names with no column are skipped and "outprice" matches OutPrice regardless of case.
        // Sums: 12.5 + 7 + 100.456 = 119.956, shown as "119.96", and 3.25 + 1 + 2 = 6.25, with
        // A03's NULLs adding nothing.
        SetFooterSums(m_grid.get(), "Number,Cost,outprice,InPrice", Qt::white);
        // Index 2 is a hidden column; it still counts.
        SetFooterCaption(m_grid.get(), 2, "栏目合计");
        QCOMPARE(m_grid->footerText(2), QString("栏目合计"));
        QCOMPARE(m_grid->footerText(3), QString("119.96"));
        QCOMPARE(m_grid->footerText(4), QString("6.25"));
        QCOMPARE(m_grid->footerText(0), QString());
        // Saves a picture only when the variable is set. It checks nothing.
        if (qEnvironmentVariableIsSet("QUOTATION_GRID_PNG")) // for looking at the footer and filter row
            m_grid->grab().save(qEnvironmentVariable("QUOTATION_GRID_PNG"));
        // Sums follow the rows shown.
        m_grid->setFilterText(0, "A0");
        QCOMPARE(m_goods->recordCount(), 3);
        // The filter "A0" keeps A01, A02 and A03, so OutPrice sums to 12.5 + 7 + NULL = "19.50".
        QCOMPARE(m_grid->footerText(3), QString("19.50"));
        m_goods->setFilter({{"Code", FilterCondition::Op::Equal, "A01"}});
        m_goods->setFiltered(true);
        // A dataset filter set from code, not through the grid, also updates the footer: only
        // A01's 3.25 is left.
        QCOMPARE(m_grid->footerText(4), QString("3.25"));
    }

    void titleClickSortsTheLoadedRows() {
        buildGrid();
        emit m_grid->horizontalHeader()->sectionClicked(0);
        QCOMPARE(column("Code"), (QStringList{"A01", "A02", "A03", "B01"}));
        emit m_grid->horizontalHeader()->sectionClicked(3);
        // The first click on a column sorts it ascending, and the NULL of A03 comes before 7, 12.5
        // and 100.456. A second click on the same column reverses the order.
        QCOMPARE(column("Code"), (QStringList{"A03", "A02", "A01", "B01"})); // empty first
        emit m_grid->horizontalHeader()->sectionClicked(3);
        QCOMPARE(column("Code"), (QStringList{"B01", "A01", "A02", "A03"}));
        QCOMPARE(m_grid->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
        // The grid's current row is still the dataset's.
        m_goods->moveTo(1);
        QCOMPARE(m_grid->currentIndex().row(), 1);
    }

    void filterRowListsAndFilters() {
        buildGrid();
        // The list holds the distinct display texts in text order, which is why "100.46" comes
        // before "12.50". A03's empty price is left out. A02's 7 is listed as "7.00" because of
        // DotSize 2.
        QCOMPARE(m_grid->filterValues(3), (QStringList{"100.46", "12.50", "7.00"}));
        QCOMPARE(m_grid->filterValues(0), (QStringList{"A01", "A02", "A03", "B01"}));
        // A value taken from the list must match the shown text exactly.
        m_grid->setFilterText(3, "7.00"); // a listed value matches exactly
        QCOMPARE(column("Code"), QStringList{"A02"});
        m_grid->setFilterText(3, "");
        m_grid->setFilterText(0, "a0"); // other text matches anywhere, any case
        QCOMPARE(column("Code"), (QStringList{"A01", "A02", "A03"}));
        m_grid->setFilterText(0, "");
        // Clearing the last filter text brings back all four rows.
        QCOMPARE(m_goods->recordCount(), 4);
    }

    // Enter in the filter box of a column that needed scrolling filters and keeps that column, with
    // the text typed under it, in view.
    void filterUnderAScrolledColumnStaysInView() {
        buildGrid();
        // At 200 pixels wide the Spec column lies outside the viewport, so it has to be scrolled
        // into view.
        m_grid->resize(200, 300);
        const int spec = 6; // the last column, beyond the grid's width
        m_grid->scrollTo(m_grid->model()->index(0, spec));
        QApplication::processEvents();
        const int scrolled = m_grid->horizontalScrollBar()->value();
        QVERIFY(scrolled > 0);
        QComboBox* box = m_grid->filterEditor(spec);
        QTest::keyClicks(box->lineEdit(), "alpha");
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
        QApplication::processEvents();
        // "alpha" matches "Alpha" and "alphabet" in Spec, which leaves A01 and A03.
        QCOMPARE(column("Code"), (QStringList{"A01", "A03"}));
        QCOMPARE(m_grid->horizontalScrollBar()->value(), scrolled);
        const int x = m_grid->horizontalHeader()->sectionViewportPosition(spec);
        QVERIFY2(x >= 0 && x + m_grid->columnWidth(spec) <= m_grid->viewport()->width(),
                 qPrintable(QString::number(x)));
        QCOMPARE(box->currentText(), QString("alpha"));
        QCOMPARE(box->geometry().left(), x);
        QVERIFY(box->isVisible());
        // The row the filter made current is the first one shown, in the column in view.
        QCOMPARE(m_goods->recNo(), 0);
        QCOMPARE(m_grid->currentIndex().row(), 0);
    }

    void ellipsisButtonReportsItsColumn() {
        buildGrid();
        QSignalSpy clicked(m_grid.get(), &DataGrid::editButtonClicked);
        const QRect cell = m_grid->visualRect(m_grid->tableModel()->index(2, 3));
        // A point 4 pixels inside the right edge of the cell falls on the ellipsis button of
        // OutPrice. The click reports the field name and moves the dataset to the row clicked.
        QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {},
                          QPoint(cell.right() - 4, cell.center().y()));
        QCOMPARE(clicked.size(), 1);
        QCOMPARE(clicked[0][0].toString(), QString("OutPrice"));
        QCOMPARE(m_goods->recNo(), 2);
        // A click 20 pixels left of the centre misses the button, so the signal count stays at 1.
        QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {}, cell.center() - QPoint(20, 0));
        QCOMPARE(clicked.size(), 1);
    }

    void pickListsEditorsAndFind() {
        buildGrid(false);
        // The labels are paired with keys by position: "01" maps to 电源 and "0101" maps to 配件. Type
        // is hidden by its layout row, so it is shown on the next line.
        m_grid->setColumnPickList("Type", {"电源", "配件"}, {"01", "0101"});
        m_grid->setColumnHidden(1, false);
        TableModel* model = m_grid->tableModel();
        QCOMPARE(model->data(model->index(0, 1), Qt::DisplayRole).toString(), QString("配件")); // key 0101
        QCOMPARE(model->data(model->index(3, 1), Qt::DisplayRole).toString(), QString("电源"));
        // Row 2 holds B01, whose type "02" has no label, so the key itself is shown.
        QCOMPARE(model->data(model->index(2, 1), Qt::DisplayRole).toString(), QString("02")); // not listed
        // Editors by kind: a pick list stores the key, a number box stores a number.
        QWidget* combo = m_grid->itemDelegate()->createEditor(m_grid->viewport(), {}, model->index(2, 1));
        QVERIFY(qobject_cast<QComboBox*>(combo));
        // Index 1 is 配件, and the model stores its key "0101", not the label.
        qobject_cast<QComboBox*>(combo)->setCurrentIndex(1);
        m_grid->itemDelegate()->setModelData(combo, model, model->index(2, 1));
        QCOMPARE(m_goods->valueAt(2, m_goods->fieldIndex("Type")).toString(), QString("0101"));
        QWidget* number = m_grid->itemDelegate()->createEditor(m_grid->viewport(), {}, model->index(2, 4));
        auto* line = qobject_cast<QLineEdit*>(number);
        QVERIFY(line && line->validator());
        line->setText("8.75");
        m_grid->itemDelegate()->setModelData(number, model, model->index(2, 4));
        // Both edits are on B01's row and reach the database only when it is posted.
        m_goods->post();
        QSqlQuery q = m_conn->exec("SELECT InPrice, Type FROM T_Goods WHERE Code = 'B01'");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toDouble(), 8.75);
        QCOMPARE(q.value(1).toString(), QString("0101"));
        delete combo;
        delete number;
        // Find: the next row whose cell contains the text, any case.
        m_goods->first();
        // The search starts from the first record and looks only in the column given. The codes in
        // column 0 do not contain "alpha".
        QVERIFY(m_grid->findNext("ALPHA", 0) == false); // codes hold no "alpha"
        m_grid->setColumnHidden(2, false);
        QVERIFY(m_grid->findNext("alpha", 2));
        // Find starts after the current row 0, skips A02 and B01, and lands on A03's "alphabet" in
        // row 3. A second call finds nothing, because the search does not wrap around.
        QCOMPARE(m_goods->recNo(), 3);
        QVERIFY(!m_grid->findNext("alpha", 2));
        m_grid->setShowRowNumbers(true);
        // Row numbers in the vertical header count from 1, so section 3 reads 4.
        QCOMPARE(model->headerData(3, Qt::Vertical, Qt::DisplayRole).toInt(), 4);
    }

    void searchFields() {
        buildGrid();
        QComboBox fields;
        fields.setEditable(true);
        LoadSearchFields(&fields, *m_conn, "TestGoods", "编号");
        // Only captions with Show 1 are offered, 备用 included even though its field is missing, and
        // 名称 appears once. 类别 (Show 0) and the first 名称 (Show 2) are left out.
        QCOMPARE(GuiTest::items(&fields), (QStringList{"编号", "售价", "进价", "备用", "名称"}));
        QCOMPARE(fields.currentText(), QString("编号"));
    }

    void search_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QString>("caption");
        // This is the insertion order, which is the order the grid shows when no search has
        // filtered it.
        const QStringList all{"A01", "A02", "B01", "A03"};
        dataRow("anywhere, any case", "名称", "ALPHA", QStringList{"A01", "A03"}, "");
        dataRow("apostrophe as typed", "名称", "O'Ne", QStringList{"A02"}, "");
        // The quotes are searched as text, so nothing matches and every row stays shown together
        // with the "no result" message.
        dataRow("quote trick finds nothing", "名称", "' or '1'='1", all, "没有符合条件的结果");
        dataRow("no hit shows all", "编号", "ZZ", all, "没有符合条件的结果");
        dataRow("empty keyword", "编号", "", all, "查询请求无效");
        dataRow("empty field", "", "A", all, "查询请求无效");
        // 类别 is a hidden column and is not offered to search, so searching on it counts as an
        // invalid request.
        dataRow("caption of no shown column", "类别", "01", all, "查询请求无效");
    }
    void search() {
        QFETCH(QString, field);
        QFETCH(QString, keyword);
        QFETCH(QStringList, codes);
        QFETCH(QString, caption);
        buildGrid();
        QComboBox fields;
        fields.setEditable(true);
        fields.setEditText(field);
        QLineEdit key(keyword);
        SearchGrid(&fields, m_grid.get(), *m_conn, &key, "TestGoods");
        QCOMPARE(column("Code"), codes);
        // An empty caption in the data means that a successful search must show no message at all.
        if (caption.isEmpty()) {
            QVERIFY(m_seams->messages.isEmpty());
        } else {
            QCOMPARE(m_seams->messages.size(), 1);
            QCOMPARE(m_seams->messages[0].caption, caption);
            QCOMPARE(m_seams->messages[0].icon, Seams::Icon::Information);
            QCOMPARE(m_seams->messages[0].text,
                     caption == "查询请求无效"
                         ? QString("请先选择需要查询的字段并输入关键字！")
                         : QString("数据库中不包含您要查询的内容！请重新设置查询条件。"));
        }
    }

    void searchRereadsTheTable() {
        buildGrid();
        // The row is written straight to the database after the grid has loaded, so finding it
        // proves that the search reads the table again.
        addGoods("A09", "01", "alpha new", 1, 1); // added behind the grid's back
        m_conn->exec("UPDATE T_Goods SET Spec = Name");
        QComboBox fields;
        fields.setEditable(true);
        fields.setEditText("名称");
        QLineEdit key("alpha");
        SearchGrid(&fields, m_grid.get(), *m_conn, &key, "TestGoods");
        QCOMPARE(column("Code"), (QStringList{"A01", "A03", "A09"}));
    }

    // The database selects the rows: only matches are read, wildcards and other cased letters
    // match as typed, and turning the filter off reads the whole table again.
    void searchReadsOnlyTheMatchesThroughTheDatabase() {
        buildGrid();
        addGoods("C01", "01", "50%_off", 1, 1);
        addGoods("C02", "01", "500 off", 1, 1);
        addGoods("C03", "01", "ÄRGER", 1, 1);
        m_conn->exec("UPDATE T_Goods SET Spec = Name"); // the last shown column of that caption is Spec
        TableObject* t = m_grid->dataSource()->dataSet();
        // Closing and reopening the table loads the three rows inserted above into it.
        t->close();
        t->open();
        const int code = t->fieldIndex("Code");
        QComboBox fields;
        fields.setEditable(true);
        fields.setEditText("名称");
        QLineEdit key("ALPHA");
        SearchGrid(&fields, m_grid.get(), *m_conn, &key, "TestGoods");
        QCOMPARE(column("Code"), (QStringList{"A01", "A03"}));
        // Only the two matching rows are loaded, not all seven.
        QCOMPARE(t->loadedValues(code).size(), 2);
        key.setText("0%_");
        SearchGrid(&fields, m_grid.get(), *m_conn, &key, "TestGoods");
        // % and _ are compared as plain characters, so "500 off" does not match.
        QCOMPARE(column("Code"), QStringList{"C01"});
        key.setText("ärger");
        SearchGrid(&fields, m_grid.get(), *m_conn, &key, "TestGoods");
        // The lower-case "ärger" finds "ÄRGER", so letters beyond ASCII also match in any case.
        QCOMPARE(column("Code"), QStringList{"C03"});
        t->setFiltered(false);
        // The four rows from buildGrid plus the three added here make seven, all read again from
        // the database.
        QCOMPARE(column("Code").size(), 7);
        QCOMPARE(t->loadedValues(code).size(), 7);
        QVERIFY(m_seams->messages.isEmpty());
    }

    void treeNodeFilterAndRecordCount() {
        buildGrid();
        QTreeWidget tree;
        auto* root = new QTreeWidgetItem(&tree, QStringList{"货物类别"});
        auto* node = new QTreeWidgetItem(root, QStringList{"01-电源"});
        auto* child = new QTreeWidgetItem(node, QStringList{"0101-适配器"});
        QLabel panel;
        tree.setCurrentItem(node);
        // With mode 1, the code before the dash in "01-电源" is matched as a prefix of Type: 0101,
        // 0102 and 01 match, while B01's type 02 does not.
        FilterByTreeNode(&tree, m_grid.get(), "Type", 1);
        QCOMPARE(column("Code"), (QStringList{"A01", "A02", "A03"})); // the node and the nodes below it
        ShowRecordCount("当前共有", "个货物记录", &panel, m_grid.get());
        // The text is built as the prefix, then the count, then the suffix.
        QCOMPARE(panel.text(), QString("当前共有3个货物记录"));
        tree.setCurrentItem(child);
        FilterByTreeNode(&tree, m_grid.get(), "Type", 1);
        QCOMPARE(column("Code"), QStringList{"A01"});
        tree.setCurrentItem(child);
        // With mode 0 on Name, no name starts with "适配器", so the filter leaves no rows.
        FilterByTreeNode(&tree, m_grid.get(), "Name", 0); // by name: "适配器" starts no name
        QCOMPARE(m_goods->recordCount(), 0);
        ShowRecordCount("当前共有", "个货物记录", &panel, m_grid.get());
        QCOMPARE(panel.text(), QString("当前共有0个货物记录"));
        tree.setCurrentItem(root);
        // Selecting the root, which has no code before a dash, lifts the filter and all four rows
        // come back.
        FilterByTreeNode(&tree, m_grid.get(), "Type", 1);
        QCOMPARE(m_goods->recordCount(), 4);
    }
};

QTEST_MAIN(TestGrid)
#include "tst_grid.moc"
