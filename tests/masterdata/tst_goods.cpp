#include "AuthorityText.h"
#include "DataRow.h"
#include "GuiTest.h"
#include "ProgramFixture.h"
#include "masterdata/GoodsFrm.h"
#include "masterdata/ListLinks.h"
#include "widgets/DMFrm.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <optional>

Q_DECLARE_METATYPE(Right)

// The goods screen as the list browser opens it: adding, editing, deleting, the automatic code, the
// category and lookup pick buttons, its refusals and its closing.
class TestGoods : public ProgramTest {
    Q_OBJECT

    std::optional<QString> m_category; // what the list browser's tree has selected
    QStringList m_counts;              // the count refreshes the list browser was asked for
    // Run while the category tree / the lookup list is shown in select mode.
    std::function<void(QDialog*)> m_onSort;
    std::function<void(QDialog*)> m_onOther;

    static TfrmGoods* goods() { return frmGoods(); }
    static TableObject* table() { return frmDM()->tblT_Goods; }
    static QAction* action(QWidget* d, const char* name) {
        return d->findChild<QAction*>(QString::fromLatin1(name));
    }
    static QLineEdit* box(const char* name) {
        return goods()->findChild<QLineEdit*>(QString::fromLatin1(name));
    }
    static QCheckBox* autoBox() { return goods()->findChild<QCheckBox*>("chkAuto"); }
    // Types into a box as a user would (the binder takes what the user edits).
    static void type(const char* name, const QString& text) {
        QLineEdit* e = box(name);
        e->setText(text);
        emit e->textEdited(text);
    }
    void goodsRow(const QString& type, const QString& code, const QString& name) {
        m_fx.execOnFile("INSERT INTO T_Goods (Type, Code, Name) VALUES (?, ?, ?)", {type, code, name});
    }
    int stored(const QString& code) {
        return m_fx.queryOnFile("SELECT COUNT(*) FROM T_Goods WHERE Code = ?", {code}).toInt();
    }
    QStringList messages() const { return m_fx.seams->captionedMessages(); }
    // Opens the screen with a mode caption, as the list browser does, and runs `steps` while it is
    // shown; the steps close it themselves where closing matters.
    void open(const QString& caption, const std::function<void(TfrmGoods*)>& steps) {
        m_fx.seams->onModal = [&](QDialog* d) {
            if (d == goods())
                steps(goods());
            else if (d->objectName() == "frmSort" && m_onSort)
                m_onSort(d);
            else if (d->objectName() == "frmOther" && m_onOther)
                m_onOther(d);
            return 0;
        };
        QVERIFY(ListLinks::openEditor("Goods", caption));
        m_fx.seams->onModal = nullptr;
    }

private slots:
    void init() {
        m_fx.prepare();
        m_program = m_fx.startLoggedIn();
        m_category = QString("01");
        m_counts.clear();
        m_onSort = m_onOther = nullptr;
        ListLinks::setBrowser(
            [this](const QString& mark) { return mark == "Goods" ? m_category : std::nullopt; },
            [this](const QString& s) { m_counts << s; });
    }
    void cleanup() {
        ListLinks::setBrowser({}, {});
        ProgramTest::cleanup();
    }

    void addingSavesAndBrowsesTheNewRow() {
        goodsRow("01", "0100001", "旧管");
        QStringList enabledAdding, enabledBrowsing;
        bool editableAdding = false, readOnlyAfter = false;
        QString captionAdding, captionAfter, currentAfter;
        auto enabled = [](QWidget* d) {
            return GuiTest::enabled(
                d, {"btnNew", "btnEdit", "btnDel", "btnSave", "btnCancel", "btnPrior", "btnNext", "btnQuit"});
        };
        open("新增货物资料", [&](TfrmGoods* d) {
            captionAdding = d->windowTitle();
            enabledAdding = enabled(d);
            editableAdding = !box("edtType")->isReadOnly() && !box("edtText17")->isReadOnly();
            type("edtCode", "0100002");
            type("edtName", "新管");
            type("edtInPrice", "12.5");
            type("edtText06", "30mm");
            d->findChild<QPlainTextEdit*>("memTMemo")->setPlainText("两行\n备注");
            action(d, "btnSave")->trigger();
            captionAfter = d->windowTitle();
            enabledBrowsing = enabled(d);
            readOnlyAfter = box("edtName")->isReadOnly();
            currentAfter = box("edtCode")->text();
            action(d, "btnQuit")->trigger();
        });
        QCOMPARE(captionAdding, QString("新增货物资料"));
        QCOMPARE(enabledAdding, (QStringList{"btnSave", "btnCancel"}));
        QVERIFY(editableAdding);
        QCOMPARE(captionAfter, QString("浏览货物资料"));
        QCOMPARE(enabledBrowsing,
                 (QStringList{"btnNew", "btnEdit", "btnDel", "btnPrior", "btnNext", "btnQuit"}));
        QVERIFY(readOnlyAfter);
        QCOMPARE(currentAfter, QString("0100002")); // the saved row stays current
        QCOMPARE(
            m_fx.queryOnFile("SELECT Type || '|' || Name || '|' || InPrice || '|' || Text06 || '|' || TMemo "
                             "FROM T_Goods WHERE Code = '0100002'")
                .toString(),
            QString("01|新管|12.5|30mm|两行\n备注"));
        QVERIFY(m_fx.seams->messages.isEmpty());
        QCOMPARE(m_counts, QStringList{"个货物记录"});
    }

    // The category comes from the list browser's tree when adding.
    void categoryPrefill_data() {
        QTest::addColumn<std::optional<QString>>("selected");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QStringList>("shown");
        dataRow("category node", std::optional<QString>("0102"), "0102", QStringList{});
        dataRow("root: empty, no message", std::optional<QString>(""), "",
                QStringList{"提示:必需填写货物类别及名称。"});
        dataRow("nothing selected", std::optional<QString>(), "",
                QStringList{"提示:在货物列表中选择目标类别，新建时即会自动填写！",
                            "提示:必需填写货物类别及名称。"});
    }
    void categoryPrefill() {
        QFETCH(std::optional<QString>, selected);
        QFETCH(QString, category);
        QFETCH(QStringList, shown);
        m_category = selected;
        QString typeShown;
        DataState after = DataState::Inactive;
        open("新增货物资料", [&](TfrmGoods* d) {
            typeShown = box("edtType")->text();
            type("edtName", "无类别时不保存");
            if (category.isEmpty()) {
                action(d, "btnSave")->trigger(); // the category is asked for; the row stays pending
                after = table()->state();
            }
            action(d, "btnCancel")->trigger();
            d->close();
        });
        QCOMPARE(typeShown, category);
        QCOMPARE(messages(), shown);
        if (category.isEmpty())
            QCOMPARE(after, DataState::Insert);
        QCOMPARE(m_fx.queryOnFile("SELECT COUNT(*) FROM T_Goods").toInt(), 0);
    }

    // A name is required as well; nothing is written while either is missing.
    void nameRequired() {
        QString caption;
        open("新增货物资料", [&](TfrmGoods* d) {
            action(d, "btnSave")->trigger();
            caption = d->windowTitle();
            action(d, "btnCancel")->trigger();
            d->close();
        });
        QCOMPARE(messages(), QStringList{"提示:必需填写货物类别及名称。"});
        QCOMPARE(caption, QString("新增货物资料"));
        QCOMPARE(m_fx.queryOnFile("SELECT COUNT(*) FROM T_Goods").toInt(), 0);
    }

    void automaticCode() {
        goodsRow("01", "0100007", "管");
        goodsRow("0101", "010100003", "子类别的不算");
        goodsRow("", "12345", "无类别");
        goodsRow("02", "02ABCDE", "手写编码");
        QStringList codes;
        bool lockedWhenGenerated = false, editableAfterUntick = false, tickedAfterFailure = true;
        QString codeAfterFailure;
        open("新增货物资料", [&](TfrmGoods* d) {
            autoBox()->click();
            codes << box("edtCode")->text();
            lockedWhenGenerated = box("edtCode")->isReadOnly();
            QCOMPARE(d->focusWidget(), static_cast<QWidget*>(box("edtCode")));
            autoBox()->click(); // unticked: empty and typed by hand
            codes << box("edtCode")->text();
            editableAfterUntick = !box("edtCode")->isReadOnly();
            // No category: the serial alone, five characters.
            type("edtType", "");
            autoBox()->click();
            codes << box("edtCode")->text();
            autoBox()->click();
            // Codes of the category that do not end in digits.
            type("edtType", "02");
            autoBox()->click();
            tickedAfterFailure = autoBox()->isChecked();
            codeAfterFailure = box("edtCode")->text();
            action(d, "btnCancel")->trigger();
            d->close();
        });
        QCOMPARE(codes, (QStringList{"0100008", "", "12346"}));
        QVERIFY(lockedWhenGenerated);
        QVERIFY(editableAfterUntick);
        QVERIFY(!tickedAfterFailure);
        QCOMPARE(codeAfterFailure, QString());
        QCOMPARE(messages(), QStringList{"提示:商品编码存在不规则数据，无法预计新的商品编码。"});
    }

    // Ticked before adding, the box proposes nothing by itself; choosing the category through its
    // button does, and a code another station takes before the save is replaced by the next one.
    void automaticCodeFromTheCategoryButton() {
        goodsRow("02", "0200001", "管件");
        QString codeOnNew, typeChosen, codeChosen, treeCaption;
        bool browseClickIgnored = false;
        m_onSort = [&](QDialog* sort) {
            treeCaption = sort->windowTitle();
            auto* tree = sort->findChild<QTreeWidget*>();
            const auto found = tree->findItems("02-", Qt::MatchStartsWith | Qt::MatchRecursive);
            tree->setCurrentItem(found.value(0));
            action(sort, "btnSelect")->trigger();
        };
        open("浏览货物资料", [&](TfrmGoods* d) {
            autoBox()->click(); // browsing: only the tick changes
            browseClickIgnored = autoBox()->isChecked() && box("edtCode")->text() == "0200001";
            action(d, "btnNew")->trigger();
            codeOnNew = box("edtCode")->text();
            d->findChild<QToolButton*>("btnType")->click();
            typeChosen = box("edtType")->text();
            codeChosen = box("edtCode")->text();
            QCOMPARE(d->focusWidget(), static_cast<QWidget*>(box("edtCode")));
            type("edtName", "弯头");
            goodsRow("02", "0200002", "另一工作站"); // saved elsewhere meanwhile
            action(d, "btnSave")->trigger();
            d->close();
        });
        QVERIFY(browseClickIgnored);
        QCOMPARE(codeOnNew, QString());
        QCOMPARE(treeCaption, QString("货物资料管理 - [货物类别]"));
        QCOMPARE(typeChosen, QString("02"));
        QCOMPARE(codeChosen, QString("0200002"));
        QCOMPARE(m_fx.queryOnFile("SELECT Code FROM T_Goods WHERE Name = '弯头'").toString(),
                 QString("0200003"));
        QVERIFY(m_fx.seams->messages.isEmpty());
        QVERIFY(autoBox()->isChecked()); // the tick is kept between openings
    }

    // A typed code already stored is refused for a new record and for an edited one; the row stays
    // pending as typed until the code is changed or the change cancelled.
    void duplicateCodes() {
        goodsRow("01", "0100001", "甲");
        goodsRow("01", "0100002", "乙");
        QStringList captions;
        QList<DataState> states;
        open("新增货物资料", [&](TfrmGoods* d) {
            type("edtCode", "0100001");
            type("edtName", "丙");
            action(d, "btnSave")->trigger();
            captions << d->windowTitle();
            states << table()->state();
            type("edtCode", "0100003");
            action(d, "btnSave")->trigger();
            captions << d->windowTitle();

            QVERIFY(table()->locate({"Code"}, {"0100002"}));
            action(d, "btnEdit")->trigger();
            type("edtCode", "0100001");
            action(d, "btnSave")->trigger();
            captions << d->windowTitle();
            states << table()->state();
            action(d, "btnCancel")->trigger();
            captions << d->windowTitle();
            states << table()->state();
            captions << box("edtCode")->text();
            d->close();
        });
        QCOMPARE(captions,
                 (QStringList{"新增货物资料", "浏览货物资料", "编辑货物资料", "浏览货物资料", "0100002"}));
        QCOMPARE(states, (QList<DataState>{DataState::Insert, DataState::Edit, DataState::Browse}));
        const QString duplicate = "错误:数据库中已经存在此编号的货物资料！";
        QCOMPARE(messages(), (QStringList{duplicate, duplicate}));
        QCOMPARE(
            m_fx.queryOnFile("SELECT group_concat(Code || Name, ',') FROM (SELECT Code, Name FROM T_Goods "
                             "ORDER BY Code)")
                .toString(),
            QString("0100001甲,0100002乙,0100003丙"));
    }

    void editDeleteAndMove() {
        goodsRow("01", "0100001", "甲");
        goodsRow("01", "0100002", "乙");
        goodsRow("01", "0100003", "丙");
        QStringList seen;
        open("编辑货物资料", [&](TfrmGoods* d) {
            QCOMPARE(table()->state(), DataState::Edit);
            seen << box("edtName")->text();
            type("edtName", "甲改");
            action(d, "btnSave")->trigger();
            seen << box("edtName")->text();
            action(d, "btnPrior")->trigger(); // at the first row: nothing
            seen << box("edtName")->text();
            action(d, "btnNext")->trigger();
            seen << box("edtName")->text();
            action(d, "btnDel")->trigger(); // at once, no question
            seen << box("edtName")->text();
            action(d, "btnNext")->trigger(); // at the last row: nothing
            seen << box("edtName")->text();
            d->close();
        });
        QCOMPARE(seen, (QStringList{"甲", "甲改", "甲改", "乙", "丙", "丙"}));
        QVERIFY(m_fx.seams->messages.isEmpty());
        QCOMPARE(
            m_fx.queryOnFile("SELECT group_concat(Name, ',') FROM (SELECT Name FROM T_Goods ORDER BY Code)")
                .toString(),
            QString("甲改,丙"));
    }

    // Another station changes or deletes the record being edited: the save is refused with the
    // reason, the row shows what is stored, and the screen says it is browsing again.
    void anotherStationTouchesTheEditedRow_data() {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("stored");
        dataRow("changed", "UPDATE T_Goods SET Name = '乙站', RowVersion = RowVersion + 1",
                "错误:另一个工作站已修改了这条记录。已重新读取该记录，您的修改没有保存，"
                "请核对后重新修改。",
                "乙站");
        dataRow("deleted", "DELETE FROM T_Goods", "错误:另一个工作站已删除了这条记录，您的修改没有保存。",
                "");
    }
    void anotherStationTouchesTheEditedRow() {
        QFETCH(QString, statement);
        QFETCH(QString, shown);
        QFETCH(QString, stored);
        goodsRow("01", "0100001", "甲");
        QString caption;
        DataState state = DataState::Inactive;
        bool editEnabled = false;
        open("编辑货物资料", [&](TfrmGoods* d) {
            type("edtName", "甲站");
            m_fx.execOnFile(statement);
            action(d, "btnSave")->trigger();
            caption = d->windowTitle();
            state = table()->state();
            editEnabled = action(d, "btnEdit")->isEnabled();
            d->close();
        });
        QCOMPARE(messages(), QStringList{shown});
        QCOMPARE(state, DataState::Browse);
        QCOMPARE(caption, QString("浏览货物资料"));
        QVERIFY(editEnabled);
        QCOMPARE(m_fx.queryOnFile("SELECT group_concat(Name, ',') FROM T_Goods").toString(), stored);
    }

    // Deleting a record another station has changed since it was read deletes nothing and says so.
    void deletingARowChangedElsewhere() {
        goodsRow("01", "0100001", "甲");
        open("浏览货物资料", [&](TfrmGoods* d) {
            m_fx.execOnFile("UPDATE T_Goods SET Name = '乙站', RowVersion = RowVersion + 1");
            action(d, "btnDel")->trigger();
            d->close();
        });
        QCOMPARE(
            messages(),
            QStringList{"错误:另一个工作站已修改了这条记录，已重新读取该记录，没有删除。请核对后再删除。"});
        QCOMPARE(m_fx.queryOnFile("SELECT Name FROM T_Goods").toString(), QString("乙站"));
    }

    // A price typed key by key that does not read as a number is not saved as some other number (the
    // last prefix that did read, or nothing): the save is refused while the box holds it.
    void priceThatIsNoNumber_data() {
        QTest::addColumn<QString>("typed");
        dataRow("grouping", "1,2,3");
        dataRow("overflow", "1e400");
        dataRow("nan", "NaN");
        dataRow("letters", "12kg");
    }
    void priceThatIsNoNumber() {
        QFETCH(QString, typed);
        DataState state = DataState::Inactive;
        open("新增货物资料", [&](TfrmGoods* d) {
            type("edtName", "价格");
            QTest::keyClicks(box("edtInPrice"), typed);
            QCOMPARE(box("edtInPrice")->text(), typed);
            action(d, "btnSave")->trigger(); // a toolbar button takes no focus: the box is not left
            state = table()->state();
            action(d, "btnCancel")->trigger();
            d->close();
        });
        QCOMPARE(state, DataState::Insert);
        QCOMPARE(messages().size(), 1);
        QVERIFY2(messages()[0].contains("不是有效的数字"), qPrintable(messages()[0]));
        QCOMPARE(m_fx.queryOnFile("SELECT COUNT(*) FROM T_Goods").toInt(), 0);
    }

    // Closing while adding asks; 放弃 drops the new row.
    void closingWhileAddingDiscards() {
        DataState after = DataState::Inactive;
        QString caption;
        m_fx.seams->answers = {QMessageBox::Discard};
        open("新增货物资料", [&](TfrmGoods* d) {
            type("edtName", "不要");
            d->close();
            after = table()->state();
            caption = d->windowTitle();
        });
        QCOMPARE(after, DataState::Browse);
        QCOMPARE(caption, QString("浏览货物资料"));
        QCOMPARE(m_fx.queryOnFile("SELECT COUNT(*) FROM T_Goods").toInt(), 0);
        QCOMPARE(m_counts, QStringList{"个货物记录"});
    }

    void refusedFlags_data() {
        QTest::addColumn<Right>("right");
        QTest::addColumn<QString>("opening");
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("refusals"); // an opening in a mode runs its command too
        dataRow("新增", Rights::AddGoods, "新增货物资料", "btnNew", 2);
        dataRow("编辑", Rights::EditGoods, "编辑货物资料", "btnEdit", 2);
        dataRow("删除", Rights::DeleteGoods, "浏览货物资料", "btnDel", 1);
    }
    void refusedFlags() {
        QFETCH(Right, right);
        QFETCH(QString, opening);
        QFETCH(QString, command);
        QFETCH(int, refusals);
        goodsRow("01", "0100001", "甲");
        frmDM()->UserAuthority = AuthorityText::allBut({right});
        QStringList captions;
        open(opening, [&](TfrmGoods* d) {
            captions << d->windowTitle();
            action(d, command.toLatin1().constData())->trigger();
            captions << d->windowTitle();
            QCOMPARE(table()->state(), DataState::Browse);
            d->close();
        });
        QCOMPARE(captions, (QStringList{"浏览货物资料", "浏览货物资料"}));
        QCOMPARE(messages(), QStringList(refusals, "提示:您没有此权限，请与管理员系统！"));
        QCOMPARE(stored("0100001"), 1);
    }

    void lookupPickButtons() {
        m_fx.execOnFile("INSERT INTO Other (Type, Name) VALUES ('安全规范', 'UL')");
        QStringList captions, values;
        QList<QWidget*> focus;
        m_onOther = [&](QDialog* other) {
            captions << other->windowTitle();
            frmDM()->tblOther->last();
            action(other, "btnSelect")->trigger();
        };
        open("新增货物资料", [&](TfrmGoods* d) {
            d->findChild<QToolButton*>("btnSafety")->click();
            values << box("edtSafety")->text();
            focus << d->focusWidget();
            d->findChild<QToolButton*>("btnUnits")->click();
            values << box("edtUnits")->text();
            focus << d->focusWidget();
            type("edtName", "带规范");
            action(d, "btnSave")->trigger();
            // Browsing, the buttons open nothing.
            m_fx.seams->modalShown.clear();
            d->findChild<QToolButton*>("btnSafety")->click();
            d->findChild<QToolButton*>("btnType")->click();
            QVERIFY(m_fx.seams->modalShown.isEmpty());
            d->close();
        });
        QCOMPARE(captions, (QStringList{"商品资料管理 - [安全规范]", "货币单位管理 - [数量单位]"}));
        QCOMPARE(values[0], QString("UL"));
        QVERIFY(!values[1].isEmpty());
        QCOMPARE(focus, (QList<QWidget*>{box("edtModel"), box("edtBarcode")}));
        QCOMPARE(
            m_fx.queryOnFile("SELECT Safety || '|' || Units FROM T_Goods WHERE Name = '带规范'").toString(),
            "UL|" + values[1]);
    }

    // Every bound field has its caption as buddy; category and name are red; the further fields carry
    // their own captions; the tab order follows the layout.
    void captionsAreBuddies() {
        QHash<QWidget*, QLabel*> labelOf;
        for (QLabel* l : goods()->findChildren<QLabel*>())
            if (l->buddy())
                labelOf.insert(l->buddy(), l);
        QList<QWidget*> fields;
        for (QLineEdit* e : goods()->findChildren<QLineEdit*>())
            fields << e;
        fields << goods()->findChild<QPlainTextEdit*>("memTMemo");
        QCOMPARE(fields.size(), 12 + 17);
        QStringList required;
        for (QWidget* f : fields) {
            QVERIFY2(labelOf.contains(f), qPrintable(f->objectName()));
            if (labelOf[f]->property("required").toBool())
                required << f->objectName();
        }
        required.sort();
        QCOMPARE(required, (QStringList{"edtName", "edtType"}));
        QCOMPARE(labelOf[box("edtText06")]->text(), QString("L接头长度："));
        QCOMPARE(labelOf[box("edtText07")]->text(), QString("R/L："));
        QCOMPARE(labelOf[box("edtText17")]->text(), QString("自定义3："));

        // The keyboard goes through the fields as they are laid out, each pick button after its field.
        QStringList expected{"edtType",    "btnType",     "edtCode",    "chkAuto",
                             "edtSafety",  "btnSafety",   "edtName",    "edtModel",
                             "edtSpec",    "edtBarcode",  "edtUnits",   "btnUnits",
                             "edtInPrice", "edtOutPrice", "edtProduct", "memTMemo"};
        for (int i = 1; i <= 17; ++i)
            expected << QString("edtText%1").arg(i, 2, 10, QChar('0'));
        QStringList chain;
        for (QWidget* w = box("edtType"); chain.size() < expected.size(); w = w->nextInFocusChain()) {
            if ((w->focusPolicy() & Qt::TabFocus) && !w->objectName().isEmpty() &&
                !chain.contains(w->objectName()))
                chain << w->objectName();
            QVERIFY(w->nextInFocusChain() != box("edtType"));
        }
        QCOMPARE(chain, expected);
    }
};

QTEST_MAIN(TestGoods)
#include "tst_goods.moc"
