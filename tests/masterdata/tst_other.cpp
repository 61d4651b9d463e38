/*
 * Tests the lookup-values dialog by opening it modally through the fixture's seams, and one
 * callback drives the dialog while it is shown. Afterwards the test checks what the callback
 * captured and what the database file holds, read through queryOnFile. The onModal hook is set
 * before each opening and cleared after it, so every step in a callback runs inside the modal
 * call. Select mode is checked by registering a receiver under the dialog's marker and looking at
 * what reaches it. The combo-box and grid pick-list loaders are called directly against the data
 * module's connection.
 */
#include "GuiTest.h"
#include "ProgramFixture.h"
#include "core/DatabaseError.h"
#include "masterdata/LookupLists.h"
#include "masterdata/OtherFrm.h"
#include "shell/MainFrm.h"
#include "widgets/DMFrm.h"
#include "widgets/DataGrid.h"
#include "widgets/FieldBinder.h"
#include "widgets/TableModel.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>

// The lookup-values screen opened from the main menu, its select mode, and the list loaders.
class TestOther : public ProgramTest {
    Q_OBJECT

    // Types into a box as a user would (the binder takes what the user edits).
    static void type(QDialog* d, const char* box, const QString& text) {
        auto* edit = d->findChild<QLineEdit*>(QString::fromLatin1(box));
        // The text is appended rather than replaced, and textEdited is emitted by hand because
        // setText does not emit it; without the signal the binder would not copy the text into the
        // pending record.
        edit->setText(edit->text() + text);
        emit edit->textEdited(edit->text());
    }
    static QAction* action(QDialog* d, const char* name) {
        return d->findChild<QAction*>(QString::fromLatin1(name));
    }
    static QStringList names() {
        QStringList out;
        // Reads the rows currently loaded in the data module's shared tblOther, not the file, so
        // the result reflects what the open list holds.
        TableObject* t = frmDM()->tblOther;
        for (int r = 0; r < t->recordCount(); ++r)
            out << t->valueAt(r, t->fieldIndex("Name")).toString();
        return out;
    }
    QVariant count(const QString& type, const QString& name) {
        // Counts on the file itself, so only rows that were really saved are counted.
        return m_fx.queryOnFile("SELECT COUNT(*) FROM Other WHERE Type = ? AND Name = ?", {type, name});
    }
    // Opens a lookup list from the main menu and runs `steps` while it is shown.
    void openFromMenu(const char* item, const std::function<void(QDialog*)>& steps) {
        // The lambda holds steps by reference, which works because the hook is cleared below
        // before this function returns. The 0 is the modal result handed back.
        m_fx.seams->onModal = [&](QDialog* d) {
            steps(d);
            return 0;
        };
        // trigger runs synchronously, so the dialog opens, runs the hook and closes before the
        // next line.
        frmMain()->findChild<QAction*>(QString::fromLatin1(item))->trigger();
        m_fx.seams->onModal = nullptr;
    }

private slots:
    // Runs before every test slot, so each test starts from a freshly prepared file and a newly
    // logged-in program.
    void init() {
        m_fx.prepare();
        m_program = m_fx.startLoggedIn();
    }

    void eachOpeningShowsAndStampsItsOwnList() {
        QString caption;
        QStringList shown;
        openFromMenu("mnuCurrency", [&](QDialog* d) {
            caption = d->windowTitle();
            shown = names();
        });
        QCOMPARE(caption, QString("货币单位管理 - [结算货币]"));
        QVERIFY(!shown.isEmpty());
        // Equal counts mean the list showed every currency row and nothing of another type.
        QCOMPARE(m_fx.queryOnFile("SELECT COUNT(*) FROM Other WHERE Type = '结算货币'").toInt(),
                 shown.size());

        openFromMenu("mnuTaxRate", [&](QDialog* d) {
            caption = d->windowTitle();
            shown = names();
            action(d, "btnNew")->trigger();
            type(d, "edtName", "17%增值税");
            type(d, "edtTMemo", "一般纳税人");
            action(d, "btnSave")->trigger();
        });
        QCOMPARE(caption, QString("财税资料管理 - [速率资料]"));
        // A currency name missing from the tax-rate list shows that each opening loads only its
        // own type.
        QVERIFY(!shown.contains("人民币"));
        QCOMPARE(count("速率资料", "17%增值税").toInt(), 1);
        // An empty name is stored as it is.
        openFromMenu("mnuTaxRate", [&](QDialog* d) {
            action(d, "btnNew")->trigger();
            action(d, "btnSave")->trigger();
        });
        // Two rows more than were shown: the one named with the percentage and the one saved with
        // no name; for example 3 shown rows give 5.
        QCOMPARE(m_fx.queryOnFile("SELECT COUNT(*) FROM Other WHERE Type = '速率资料'").toInt(),
                 shown.size() + 2);
    }

    void statesAndClosing() {
        QStringList browse, editing;
        bool readOnlyBrowsing = false, editableEditing = false;
        auto enabled = [](QDialog* d) {
            // Gives the names from this list whose actions are enabled, in the order listed, as
            // the comparisons below rely on.
            return GuiTest::enabled(d, {"btnNew", "btnEdit", "btnDel", "btnSave", "btnCancel", "btnQuit"});
        };
        openFromMenu("mnuPayMode", [&](QDialog* d) {
            browse = enabled(d);
            readOnlyBrowsing = d->findChild<QLineEdit*>("edtName")->isReadOnly();
            action(d, "btnNew")->trigger();
            editing = enabled(d);
            editableEditing = !d->findChild<QLineEdit*>("edtName")->isReadOnly();
            type(d, "edtName", "不要保存");
            // Queued before closing so the save question raised by the close is answered with
            // Discard.
            m_fx.seams->answers = {QMessageBox::Discard};
            d->close(); // the close box asks; 放弃 discards the pending row
        });
        QCOMPARE(browse, (QStringList{"btnNew", "btnEdit", "btnDel", "btnQuit"}));
        QCOMPARE(editing, (QStringList{"btnSave", "btnCancel"}));
        QVERIFY(readOnlyBrowsing);
        QVERIFY(editableEditing);
        QCOMPARE(count("付款方式", "不要保存").toInt(), 0);
        QCOMPARE(frmDM()->tblOther->state(), DataState::Browse);
        // Exactly one question was asked, and it carried the given caption and text.
        QCOMPARE(m_fx.seams->captionedMessages(), QStringList{"询问:当前记录尚未保存，是否保存修改？"});
        // Cleared so that the check after the delete sees only messages raised by it.
        m_fx.seams->messages.clear();

        // Delete asks nothing.
        const int before = m_fx.queryOnFile("SELECT COUNT(*) FROM Other WHERE Type = '付款方式'").toInt();
        // Deletes whichever row is current when the list opens.
        openFromMenu("mnuPayMode", [&](QDialog* d) { action(d, "btnDel")->trigger(); });
        QCOMPARE(m_fx.queryOnFile("SELECT COUNT(*) FROM Other WHERE Type = '付款方式'").toInt(), before - 1);
        QVERIFY(m_fx.seams->messages.isEmpty());
    }

    void selectMode() {
        QStringList received;
        // The receiver is keyed by the same marker set on the dialog below; select sends the
        // chosen name to it.
        TfrmOther::RegisterSelectTarget("商品资料管理-单位", [&](const QString& n) { received << n; });
        TfrmOther* other = frmOther();
        auto openSelecting = [&](const QString& type, const std::function<void(QDialog*)>& steps) {
            // The type, caption and marker are set before ShowSelectButton and the modal call, so
            // the dialog opens on that list in select mode.
            other->OtherType = type;
            other->setWindowTitle("货币单位管理 - [数量单位]");
            other->OtherMarker = "商品资料管理-单位";
            other->ShowSelectButton();
            // Capturing steps by reference works because the hook runs inside execModal, while
            // steps is still alive.
            m_fx.seams->onModal = [&](QDialog* d) {
                steps(d);
                return 0;
            };
            seams().execModal(other);
        };
        bool visible = false;
        openSelecting("数量单位", [&](QDialog* d) {
            visible = action(d, "btnSelect")->isVisible();
            // Moving to the last row makes select send that row's name.
            frmDM()->tblOther->last();
            action(d, "btnSelect")->trigger();
        });
        QVERIFY(visible);
        QCOMPARE(received.size(), 1);
        // Read again after closing; an empty list means an empty name was expected.
        QCOMPARE(received[0], names().isEmpty() ? QString() : names().last());
        // A name being typed goes over unsaved; the closing drops the row.
        openSelecting("数量单位", [&](QDialog* d) {
            action(d, "btnNew")->trigger();
            type(d, "edtName", "打");
            // Select takes the text being typed before any save; the zero count below shows that
            // closing dropped the unsaved row.
            action(d, "btnSelect")->trigger();
        });
        QCOMPARE(received.last(), QString("打"));
        QCOMPARE(count("数量单位", "打").toInt(), 0);
        // An empty list gives an empty text.
        openSelecting("没有的类型", [&](QDialog* d) { action(d, "btnSelect")->trigger(); });
        QCOMPARE(received.last(), QString());
        // The main menu's opening shows no select button.
        openFromMenu("mnuQtyUnit", [&](QDialog* d) { visible = action(d, "btnSelect")->isVisible(); });
        QVERIFY(!visible);
    }

    void listLoaders() {
        QComboBox combo;
        combo.setEditable(true);
        // An editable combo with hand-written text checks that loading items keeps what the user
        // typed.
        combo.setEditText("手写的币种");
        // Table and field names are given in lower case here; items still load for the currency
        // type.
        LoadComboItems(&combo, *frmDM()->conQ, "other", "结算货币", "name");
        QVERIFY(combo.count() > 0);
        QCOMPARE(combo.currentText(), QString("手写的币种")); // the value is not changed
        // The quote-and-OR text is taken as a plain type value that matches no row, so the combo
        // ends up empty.
        LoadComboItems(&combo, *frmDM()->conQ, "Other", "' OR '1'='1", "Name");
        QCOMPARE(combo.count(), 0);

        TableObject lines(frmDM()->conQ, "T_BillDetail");
        DataSource source(&lines);
        DataGrid grid(&source);
        grid.setColumns({GridColumn::titled("Units", "单位"), GridColumn::titled("DeliverMode", "交货方式")});
        // Fills only the column whose field is DeliverMode, with names of that type.
        LoadColumnPickList(*frmDM()->conQ, &grid, "Other", "DeliverMode", "交货方式");
        const GridColumn c = grid.columns()[1];
        QVERIFY(!c.pickItems.isEmpty());
        // Shown items and stored keys are the same list, so choosing an item stores its text.
        QCOMPARE(c.pickItems, c.pickKeys);
        QVERIFY(grid.columns()[0].pickItems.isEmpty());
        // With Text16 the loader throws DatabaseError instead of leaving the columns as they were.
        QVERIFY_THROWS_EXCEPTION(DatabaseError,
                                 LoadColumnPickList(*frmDM()->conQ, &grid, "Other", "Text16", "数量单位"));
    }
};

// QTEST_MAIN supplies main, which runs every private slot in turn with init before each.
QTEST_MAIN(TestOther)
#include "tst_other.moc"
