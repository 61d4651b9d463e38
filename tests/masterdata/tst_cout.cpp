/*
 * Drives the contact dialog and the postal-area dialog inside the started program, answering each
 * modal dialog through callbacks installed on the fixture's seams. openCout installs a frmCout
 * handler that runs the test's steps and a frmSort handler that either runs m_sortSteps or picks
 * category 0101, then opens the editor through ListLinks. Results are read back three ways:
 * through one-value queries on the database file, from the data module's T_Cout table, and from
 * the message boxes the seams recorded. init writes an ini and starts a logged-in program before
 * every slot, and cleanup removes the list-browser hooks.
 */
#include "GuiTest.h"
#include "ProgramFixture.h"
#include "TestDb.h"
#include "domain/masterdata/ContactRules.h"
#include "masterdata/CoutFrm.h"
#include "masterdata/ListLinks.h"
#include "masterdata/PostAreaFrm.h"
#include "masterdata/SortFrm.h"
#include "shell/MainFrm.h"
#include "widgets/DMFrm.h"
#include "widgets/DataGrid.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

// The contact screen as the list browser opens it, and the postal-area screen.
class TestCout : public ProgramTest {
    Q_OBJECT

    std::function<void(QDialog*)> m_sortSteps;

    // The contact table the screens bind to, held by the data module.
    static TableObject* cout() { return frmDM()->tblT_Cout; }
    template <class T> static T* child(QDialog* d, const char* name) { return GuiTest::in<T>(d, name); }
    // Types into a box as a user would (the binder takes what the user edits).
    static void type(QDialog* d, const char* box, const QString& text) { GuiTest::type(d, box, text); }
    static void click(QDialog* d, const char* name) { GuiTest::click(d, name); }
    // Chooses category 0101 through the category button (the tree's select mode).
    static void pickCategory(QDialog* d) { click(d, "btnType"); }
    // Fills the four required fields other than the code. The category comes from the frmSort
    // handler that openCout installs, so this only works inside openCout's steps.
    void fillRequired(QDialog* d, const QString& name) {
        pickCategory(d);
        type(d, "edtName", name);
        type(d, "edtContact", "张三");
        type(d, "edtFax", "010-1234567");
    }
    // Runs one query on the database file through the fixture and returns a single value.
    QVariant onFile(const QString& sql, const QVariantList& values = {}) {
        return m_fx.queryOnFile(sql, values);
    }
    // Reads the codes one row at a time with OFFSET, since onFile yields one value per query.
    // ORDER BY Code keeps the list sorted, so KH-1 comes before WL-00007.
    QStringList storedCodes() {
        QStringList codes;
        const int n = onFile("SELECT COUNT(*) FROM T_Cout").toInt();
        for (int i = 0; i < n; ++i)
            codes << onFile("SELECT Code FROM T_Cout ORDER BY Code LIMIT 1 OFFSET ?", {i}).toString();
        return codes;
    }
    // Writes a contact of type '01' straight to the file. The open table does not see it until
    // current rereads.
    void contact(const QString& code, const QString& name, const QString& fax) {
        m_fx.execOnFile("INSERT INTO T_Cout (Code, Type, Name, Contact, Fax) VALUES (?, '01', ?, '李四', ?)",
                        {code, name, fax});
    }
    // Rereads the contacts after rows were written outside the program and makes `code` current.
    void current(const QString& code) {
        frmDM()->use(cout());
        // Without the refresh, rows written by contact would be invisible to the table, and locate
        // would fail the test.
        cout()->refresh();
        QVERIFY(cout()->locate({"Code"}, {code}));
    }
    // Opens the contact screen as the list browser does and runs `steps` while it is shown.
    void openCout(const QString& caption, const std::function<void(QDialog*)>& steps) {
        // Handlers are looked up by the dialog's object name. They capture steps by reference,
        // which is why onModal is cleared once openEditor returns.
        GuiTest::answerModals(
            m_fx.seams, {{"frmCout",
                          [&](QDialog* d) {
                              steps(d);
                              return 0;
                          }},
                         {"frmSort", [&](QDialog* d) {
                              // A test can set m_sortSteps to replace the default choice, for
                              // example to fail if the category editor opens at all.
                              if (m_sortSteps) {
                                  m_sortSteps(d);
                                  return 0;
                              }
                              // Default choice: the first tree item starting with 0101, searched
                              // at every level, then Select is triggered. This is where
                              // pickCategory's 0101 comes from.
                              auto* tree = qobject_cast<TfrmSort*>(d)->tree();
                              tree->setCurrentItem(
                                  tree->findItems("0101", Qt::MatchStartsWith | Qt::MatchRecursive).value(0));
                              GuiTest::action(d, "btnSelect")->trigger();
                              return 0;
                          }}});
        // openEditor must report success; the modal handlers above run while it is in progress.
        QVERIFY(ListLinks::openEditor("Cout", caption));
        m_fx.seams->onModal = nullptr;
    }
    // Recorded messages, each as its caption and text joined by a colon, for example 错误 followed
    // by the error text.
    QStringList shownTexts() const { return m_fx.seams->captionedMessages(); }

private slots:
    void init() {
        m_fx.prepare();
        // The ini selects the Access connection mode and sets three waybill captions: YeWu01, a
        // separator at YeWu03, and CaiWu10, all checked in waybillMenu.
        m_fx.writeIni(
            "[ConnectMode]\nConnectMode=Access\n[PrintMenu]\nYeWu01=顺丰业务\nYeWu03=-\nCaiWu10=EMS财务\n");
        m_program = m_fx.startLoggedIn();
        // Cleared so a hook set by an earlier slot cannot leak into this one.
        m_sortSteps = nullptr;
    }
    void cleanup() {
        ProgramTest::cleanup();
        // Removes the browser hooks a slot installed through setBrowser.
        ListLinks::setBrowser({}, {});
    }

    void addingTwiceGivesConsecutiveCodes() {
        QStringList counted;
        // The first hook answers with an empty optional. The second collects each suffix passed to
        // it, which is checked at the end of the slot.
        ListLinks::setBrowser([](const QString&) { return std::optional<QString>(); },
                              [&](const QString& suffix) { counted << suffix; });
        QString caption, code, country, secondCode, secondCountry, category;
        bool codeReadOnly = false, categoryReadOnly = false, shownAdding = false, navHidden = false;
        QString saveText;
        openCout(TfrmCout::addCaption(), [&](QDialog* d) {
            caption = d->windowTitle();
            code = child<QLineEdit>(d, "edtCode")->text();
            codeReadOnly = child<QLineEdit>(d, "edtCode")->isReadOnly();
            categoryReadOnly = child<QLineEdit>(d, "edtType")->isReadOnly();
            country = child<QComboBox>(d, "cbbCountry")->currentText();
            shownAdding = child<QWidget>(d, "btnSaveNew")->isVisibleTo(d) &&
                          child<QCheckBox>(d, "chkAuto")->isChecked() &&
                          child<QWidget>(d, "chkAuto")->isVisibleTo(d);
            navHidden = !child<QWidget>(d, "navCout")->isVisibleTo(d);
            saveText = child<QPushButton>(d, "btnSave")->text();
            fillRequired(d, "甲公司");
            category = child<QLineEdit>(d, "edtType")->text();
            // Save-and-new stores the row and starts another one with the next code. The new row
            // gets no preset country, as the empty secondCountry shows.
            click(d, "btnSaveNew");
            secondCode = child<QLineEdit>(d, "edtCode")->text();
            secondCountry = child<QComboBox>(d, "cbbCountry")->currentText();
            fillRequired(d, "乙公司");
            click(d, "btnSaveNew");
            // The third contact is left unsaved: closing drops it.
            QCOMPARE(child<QLineEdit>(d, "edtCode")->text(), QString("WL-00003"));
            type(d, "edtName", "丙公司");
            click(d, "btnQuit");
        });
        QCOMPARE(caption, QString("新增往来资料"));
        QCOMPARE(code, QString("WL-00001"));
        QVERIFY(codeReadOnly);
        QVERIFY(categoryReadOnly);
        QCOMPARE(country, QString("中国"));
        QVERIFY(shownAdding);
        QVERIFY(navHidden);
        QCOMPARE(saveText, QString("保存(&S)"));
        QCOMPARE(category, QString("0101"));
        QCOMPARE(secondCode, QString("WL-00002"));
        QCOMPARE(secondCountry, QString());
        // Both saves went through without a single message box.
        QVERIFY(m_fx.seams->messages.isEmpty());
        QCOMPARE(storedCodes(), (QStringList{"WL-00001", "WL-00002"}));
        QCOMPARE(onFile("SELECT Country FROM T_Cout WHERE Code = 'WL-00001'").toString(), QString("中国"));
        QCOMPARE(onFile("SELECT Type FROM T_Cout WHERE Code = 'WL-00002'").toString(), QString("0101"));
        // After closing with an unsaved third row, the table is back in browse and the frame shows
        // the browsing caption.
        QCOMPARE(cout()->state(), DataState::Browse);
        QCOMPARE(frmCout()->windowTitle(), QString("浏览往来资料"));
        QCOMPARE(counted, QStringList{"个往来记录"});
    }

    void requiredFieldsAndTypedDuplicates() {
        // With WL-00007 stored, the proposal becomes WL-00008, and typing WL-00007 clashes.
        contact("WL-00007", "已有", "1");
        current("WL-00007");
        QStringList afterMissing, afterDuplicate;
        DataState stateAfter = DataState::Inactive;
        bool typedEditable = false, autoBackReadOnly = false;
        QString emptied, autoBack;
        openCout(TfrmCout::addCaption(), [&](QDialog* d) {
            QCOMPARE(child<QLineEdit>(d, "edtCode")->text(), QString("WL-00008"));
            pickCategory(d);
            type(d, "edtName", "新客户");
            type(d, "edtContact", "王五");
            // With the fax left empty, the save shows the red-fields error and nothing is stored.
            click(d, "btnSave"); // no fax
            afterMissing = shownTexts();
            type(d, "edtFax", "021-1");
            // A code of the user's own that another contact has.
            child<QCheckBox>(d, "chkAuto")->click();
            emptied = child<QLineEdit>(d, "edtCode")->text();
            typedEditable = !child<QLineEdit>(d, "edtCode")->isReadOnly();
            type(d, "edtCode", "WL-00007");
            // Messages are cleared so that afterDuplicate holds only the two duplicate errors that
            // follow.
            m_fx.seams->messages.clear();
            // Save-and-new and plain save both refuse the typed duplicate with one warning each,
            // and the row stays in insert state.
            click(d, "btnSaveNew");
            click(d, "btnSave");
            afterDuplicate = shownTexts();
            stateAfter = cout()->state();
            // Ticking again restores the proposed WL-00008 and locks the box.
            child<QCheckBox>(d, "chkAuto")->click();
            autoBack = child<QLineEdit>(d, "edtCode")->text();
            autoBackReadOnly = child<QLineEdit>(d, "edtCode")->isReadOnly();
            // Unticked again with a free code of one's own: saved under it.
            child<QCheckBox>(d, "chkAuto")->click();
            type(d, "edtCode", "KH-1");
            click(d, "btnSave");
            QCOMPARE(d->windowTitle(), QString("浏览往来资料"));
            click(d, "btnQuit");
        });
        QCOMPARE(afterMissing, QStringList{"错误:以红色标注的项目不能为空！"});
        QCOMPARE(emptied, QString());
        QVERIFY(typedEditable);
        const QString duplicate = "错误:自定义编号已经存在，请检查您的录入！";
        QCOMPARE(afterDuplicate, (QStringList{duplicate, duplicate}));
        QCOMPARE(m_fx.seams->messages.last().icon, Seams::Icon::Warning);
        QCOMPARE(stateAfter, DataState::Insert);
        QCOMPARE(autoBack, QString("WL-00008"));
        QVERIFY(autoBackReadOnly);
        // Only KH-1 was added, and the existing WL-00007 keeps its name.
        QCOMPARE(storedCodes(), (QStringList{"KH-1", "WL-00007"}));
        QCOMPARE(onFile("SELECT Name FROM T_Cout WHERE Code = 'WL-00007'").toString(), QString("已有"));
        // The next opening ticks 自动编号 again.
        bool ticked = false;
        openCout(TfrmCout::addCaption(), [&](QDialog* d) {
            ticked = child<QCheckBox>(d, "chkAuto")->isChecked();
            d->close();
        });
        QVERIFY(ticked);
    }

    void irregularLatestCodeLetsTheUserType() {
        // The latest WL code was typed by hand: no code can be worked out, so the user types one.
        contact("WL-0000A", "手工编号", "1");
        // With this row as the latest WL code, the screen opens unticked, with an empty and
        // editable code box.
        bool ticked = true, editable = false;
        openCout(TfrmCout::addCaption(), [&](QDialog* d) {
            ticked = child<QCheckBox>(d, "chkAuto")->isChecked();
            editable = !child<QLineEdit>(d, "edtCode")->isReadOnly();
            QCOMPARE(child<QLineEdit>(d, "edtCode")->text(), QString());
            fillRequired(d, "新客户");
            type(d, "edtCode", "KH-9");
            // Ticking has no code to go back to: the typed one stays.
            child<QCheckBox>(d, "chkAuto")->click();
            QVERIFY(!child<QCheckBox>(d, "chkAuto")->isChecked());
            QCOMPARE(child<QLineEdit>(d, "edtCode")->text(), QString("KH-9"));
            click(d, "btnSave");
            QCOMPARE(d->windowTitle(), QString("浏览往来资料"));
            d->close();
        });
        QVERIFY(!ticked);
        QVERIFY(editable);
        // The single recorded message is an error naming the irregular code; the save under KH-9
        // adds no other.
        QCOMPARE(m_fx.seams->messages.size(), 1);
        QCOMPARE(m_fx.seams->messages[0].caption, QString("错误"));
        QVERIFY(m_fx.seams->messages[0].text.contains("WL-0000A"));
        QCOMPARE(storedCodes(), (QStringList{"KH-9", "WL-0000A"}));
    }

    void editedDuplicateStaysPending() {
        contact("WL-00001", "甲", "1");
        contact("WL-00002", "乙", "2");
        // WL-00001 is made current, so the edit dialog opens on it.
        current("WL-00001");
        QString captionAfter;
        DataState stateAfter = DataState::Inactive;
        bool codeLocked = false, autoHidden = false;
        openCout(TfrmCout::editCaption(), [&](QDialog* d) {
            codeLocked = child<QLineEdit>(d, "edtCode")->isReadOnly();
            autoHidden = !child<QWidget>(d, "chkAuto")->isVisibleTo(d) &&
                         !child<QWidget>(d, "btnSaveNew")->isVisibleTo(d) &&
                         !child<QWidget>(d, "navCout")->isVisibleTo(d);
            type(d, "edtName", "甲改");
            // The box is locked; the code can only come from elsewhere, such as an import into the row.
            cout()->setValue("Code", "WL-00002");
            // The save is refused as a duplicate, and the dialog keeps its edit caption and state.
            // After closing, the table is in browse and the stored name is unchanged.
            click(d, "btnSave");
            captionAfter = d->windowTitle();
            stateAfter = cout()->state();
            d->close();
        });
        QVERIFY(codeLocked);
        QVERIFY(autoHidden);
        QCOMPARE(shownTexts(), QStringList{"错误:自定义编号已经存在，请检查您的录入！"});
        QCOMPARE(captionAfter, QString("编辑往来资料"));
        QCOMPARE(stateAfter, DataState::Edit);
        QCOMPARE(onFile("SELECT Name FROM T_Cout WHERE Code = 'WL-00001'").toString(), QString("甲"));
        QCOMPARE(cout()->state(), DataState::Browse);
    }

    // Another station deletes the contact being edited (the only one): the save tells why, and the
    // screen is browsing again, not stuck in an editing caption whose save asks for red fields.
    void anotherStationDeletesTheEditedContact() {
        // This is the only row, so after the other station's DELETE the list is empty.
        contact("WL-00001", "甲", "1");
        current("WL-00001");
        QStringList seen;
        openCout(TfrmCout::editCaption(), [&](QDialog* d) {
            type(d, "edtName", "甲改");
            m_fx.execOnFile("DELETE FROM T_Cout");
            // The save reports the deleted-record error and returns to browse, with the button now
            // reading 编辑(&E).
            click(d, "btnSave");
            seen << d->windowTitle() << child<QPushButton>(d, "btnSave")->text();
            click(d, "btnSave"); // now 编辑(&E) on an empty list: nothing happens
            seen << d->windowTitle();
            QCOMPARE(cout()->state(), DataState::Browse);
            d->close();
        });
        QCOMPARE(shownTexts(), QStringList{"错误:另一个工作站已删除了这条记录，您的修改没有保存。"});
        QCOMPARE(seen, (QStringList{"浏览往来资料", "编辑(&E)", "浏览往来资料"}));
        QCOMPARE(onFile("SELECT COUNT(*) FROM T_Cout").toInt(), 0);
    }

    void browsingThenEditing() {
        // WL-00001 has no fax, so trying to edit it raises the red-fields error.
        contact("WL-00001", "无传真", "");
        contact("WL-00002", "有传真", "2");
        current("WL-00001");
        QString captionAfter, saveText;
        bool readOnly = false, navShown = false, saveNewHidden = false;
        openCout(TfrmCout::browseCaption(), [&](QDialog* d) {
            readOnly = child<QLineEdit>(d, "edtName")->isReadOnly() &&
                       !child<QComboBox>(d, "cbbCountry")->isEnabled();
            navShown = child<QWidget>(d, "navCout")->isVisibleTo(d);
            saveNewHidden = !child<QWidget>(d, "btnSaveNew")->isVisibleTo(d) &&
                            !child<QWidget>(d, "chkAuto")->isVisibleTo(d);
            saveText = child<QPushButton>(d, "btnSave")->text();
            // While browsing, the button starts an edit only if the current row has every required
            // field. Here it shows the error and stays in browse.
            click(d, "btnSave"); // 编辑(&E) on a contact without a fax
            captionAfter = d->windowTitle();
            QCOMPARE(cout()->state(), DataState::Browse);
            // The category button does nothing while browsing.
            m_sortSteps = [](QDialog*) { QFAIL("the category editor opened while browsing"); };
            click(d, "btnType");
            m_sortSteps = nullptr;
            // Moves to WL-00002, which has every required field and so can be edited.
            click(d, "btnNext");
            QCOMPARE(child<QLineEdit>(d, "edtCode")->text(), QString("WL-00002"));
            click(d, "btnSave");
            QCOMPARE(d->windowTitle(), QString("编辑往来资料"));
            QCOMPARE(child<QPushButton>(d, "btnSave")->text(), QString("保存(&S)"));
            QVERIFY(!child<QWidget>(d, "navCout")->isVisibleTo(d));
            type(d, "edtName", "有传真改");
            click(d, "btnSave");
            QCOMPARE(d->windowTitle(), QString("浏览往来资料"));
            QCOMPARE(child<QPushButton>(d, "btnSave")->text(), QString("编辑(&E)"));
            QCOMPARE(child<QLineEdit>(d, "edtCode")->text(),
                     QString("WL-00002")); // the saved row stays current
            // First goes back to WL-00001 in the browsed list.
            click(d, "btnFirst");
            QCOMPARE(child<QLineEdit>(d, "edtCode")->text(), QString("WL-00001"));
            d->close();
        });
        QVERIFY(readOnly);
        QVERIFY(navShown);
        QVERIFY(saveNewHidden);
        QCOMPARE(saveText, QString("编辑(&E)"));
        QCOMPARE(captionAfter, QString("浏览往来资料"));
        QCOMPARE(shownTexts(), QStringList{"错误:以红色标注的项目不能为空！"});
        QCOMPARE(onFile("SELECT Name FROM T_Cout WHERE Code = 'WL-00002'").toString(), QString("有传真改"));
    }

    void countryProvinceAndCityLists() {
        // Adds a third city to 广东 in the file, so the city list must come from the database.
        m_fx.execOnFile("INSERT INTO Post_Area (Province, City) VALUES ('广东', '珠海')");
        QStringList countries, usProvinces, cnProvinces, noCities, gdCities;
        QString provinceKept;
        openCout(TfrmCout::addCaption(), [&](QDialog* d) {
            auto* country = child<QComboBox>(d, "cbbCountry");
            auto* province = child<QComboBox>(d, "cbbProvince");
            auto* city = child<QComboBox>(d, "cbbCity");
            // Each list is read as the items the combo box holds after GuiTest::enter has been run
            // on it.
            countries = GuiTest::enter(country);
            QCOMPARE(country->currentText(), QString("中国")); // filling the list keeps the value
            // A country without provinces leaves the province list empty.
            country->setEditText("United States");
            usProvinces = GuiTest::enter(province);
            country->setEditText("中国");
            cnProvinces = GuiTest::enter(province);
            // No province is chosen yet, so the city list is empty as well.
            noCities = GuiTest::enter(city);
            province->setEditText("广东");
            // Typing a province writes it into the row's Province field straight away.
            provinceKept = cout()->value("Province").toString();
            gdCities = GuiTest::enter(city);
            d->close();
        });
        QCOMPARE(countries, ContactCountries());
        QCOMPARE(countries.first(), QString("中国"));
        QCOMPARE(countries.size(), 11);
        QVERIFY(usProvinces.isEmpty());
        QCOMPARE(cnProvinces, (QStringList{"上海", "北京", "天津", "广东", "江苏", "浙江"}));
        QVERIFY(noCities.isEmpty());
        QCOMPARE(provinceKept, QString("广东"));
        QCOMPARE(gdCities, (QStringList{"广州", "深圳", "珠海"}));
    }

    void cityPlusButtonChecksTheFlag() {
        frmDM()->UserAuthority[8 + 1] = u'0'; // flag 2.2
        // With the flag cleared, the postal-area button shows the no-permission hint and leaves
        // the add dialog in insert state, and frmPost_Area never opens.
        openCout(TfrmCout::addCaption(), [&](QDialog* d) {
            click(d, "btnPostArea");
            QCOMPARE(d->windowTitle(), QString("新增往来资料"));
            QCOMPARE(cout()->state(), DataState::Insert);
            d->close();
        });
        QCOMPARE(shownTexts(), QStringList{"提示:您没有此权限，请与管理员系统！"});
        QVERIFY(!m_fx.seams->modalShown.contains("frmPost_Area"));

        // With the flag set again, the same button opens frmPost_Area from browsing without any
        // message.
        frmDM()->UserAuthority[8 + 1] = u'1';
        m_fx.seams->messages.clear();
        openCout(TfrmCout::browseCaption(), [&](QDialog* d) {
            click(d, "btnPostArea");
            d->close();
        });
        QVERIFY(m_fx.seams->messages.isEmpty());
        QVERIFY(m_fx.seams->modalShown.contains("frmPost_Area"));
    }

    void waybillMenu() {
        QStringList business, finance;
        QList<int> separators;
        QString shown;
        openCout(TfrmCout::browseCaption(), [&](QDialog* d) {
            // The print button carries a menu of two submenus, one for each ini prefix.
            QMenu* menu = child<QPushButton>(d, "btnPrint")->menu();
            QVERIFY(menu);
            QCOMPARE(menu->actions().size(), 2);
            QCOMPARE(menu->actions()[0]->text(), QString("向业务投送快递"));
            QCOMPARE(menu->actions()[1]->text(), QString("向财务投送快递"));
            // Each separator's position is recorded, and every caption is collected, separators
            // included, so position 2 is the YeWu03 entry.
            for (QAction* a : menu->actions()[0]->menu()->actions()) {
                if (a->isSeparator())
                    separators << business.size();
                business << a->text();
            }
            for (QAction* a : menu->actions()[1]->menu()->actions())
                finance << a->text();
            // The shipped template, run over this contact and the firm: no error box.
            QDir().mkpath(m_fx.programDir + "/Reports");
            QVERIFY(QFile::copy(TestDb::appDir() + "/Reports/CaiWu_10.fr3",
                                m_fx.programDir + "/Reports/CaiWu_10.fr3"));
            child<QAction>(d, "mniCaiWu10")->trigger();
            d->close();
        });
        // Ten entries per submenu, numbered 01 to 10 as the report paths from WaybillEntries show.
        QCOMPARE(business.size(), 10);
        QCOMPARE(finance.size(), 10);
        QCOMPARE(business[0], QString("顺丰业务"));
        QCOMPARE(business[1], QString()); // an empty key gives an empty caption
        QVERIFY(separators.contains(2));  // the caption "-" draws a separator
        QCOMPARE(separators.size(), 1);
        QCOMPARE(finance[9], QString("EMS财务"));
        QVERIFY(m_fx.seams->modalShown.contains("frmPreview"));
        QVERIFY(m_fx.seams->messages.isEmpty());

        const QList<WaybillEntry> entries = WaybillEntries("CaiWu");
        QCOMPARE(entries.size(), 10);
        QCOMPARE(entries[0].report, QString("\\Reports\\CaiWu_01.fr3"));
        QCOMPARE(entries[9].report, QString("\\Reports\\CaiWu_10.fr3"));
        QCOMPARE(entries[9].caption, QString("EMS财务"));
        QCOMPARE(WaybillEntries("YeWu")[4].report, QString("\\Reports\\YeWu_05.fr3"));
        // Report paths use backslashes and are relative to the program folder. They are turned
        // into slashes to check that each template exists under the test application folder.
        for (const char* stem : {"YeWu", "CaiWu"})
            for (const WaybillEntry& e : WaybillEntries(stem))
                QVERIFY2(QFile::exists(TestDb::appDir() + QString(e.report).replace('\\', '/')),
                         qPrintable(e.report));
    }

    void everyFieldHasItsCaption() {
        QStringList red;
        int labelled = 0;
        // Every edit, combo box and memo outside a grid (whose filter row has its own titles).
        auto check = [&](QDialog* d) {
            labelled = 0;
            for (QWidget* w : d->findChildren<QWidget*>()) {
                // A line edit whose parent is a combo box is that combo's own editor, so it is
                // counted through the combo rather than separately.
                const bool field =
                    (qobject_cast<QLineEdit*>(w) && !qobject_cast<QComboBox*>(w->parentWidget())) ||
                    qobject_cast<QComboBox*>(w) || qobject_cast<QPlainTextEdit*>(w);
                bool inGrid = false;
                // Walks up the parents to the dialog so that fields inside any DataGrid are
                // skipped.
                for (QWidget* p = w->parentWidget(); p && p != d; p = p->parentWidget())
                    inGrid = inGrid || qobject_cast<DataGrid*>(p);
                if (!field || inGrid)
                    continue;
                QLabel* caption = nullptr;
                // The caption is the label whose buddy is this field; if several labels match, the
                // last one wins.
                for (QLabel* l : d->findChildren<QLabel*>())
                    if (l->buddy() == w)
                        caption = l;
                QVERIFY2(caption, qPrintable(w->objectName()));
                ++labelled;
                // A caption counts as red only when it is marked required and also painted red.
                if (caption->property("required").toBool() &&
                    caption->palette().color(QPalette::WindowText) == Qt::red)
                    red << caption->text();
            }
        };
        openCout(TfrmCout::addCaption(), [&](QDialog* d) {
            check(d);
            d->close();
        });
        // The contact screen has 22 captioned fields, five of them required.
        QCOMPARE(labelled, 22);
        QCOMPARE(red, (QStringList{"往来编号：", "往来类别：", "往来名称：", "联  系  人：", "传真号码："}));
        red.clear();
        // The postal-area screen opens from the main menu, and the same check runs in its modal
        // hook.
        m_fx.seams->onModal = [&](QDialog* d) {
            check(d);
            d->close();
            return 0;
        };
        frmMain()->findChild<QAction*>("mnuPostArea")->trigger();
        QCOMPARE(labelled, 6);
        QVERIFY(red.isEmpty());
    }

    // A postal area another station changed while it was edited here: the reason is shown, and the
    // caption is the browsing one again, as the buttons are.
    void postalAreaChangedByAnotherStation() {
        QString caption;
        bool found = false, editEnabled = false;
        m_fx.seams->onModal = [&](QDialog* d) {
            // Locates 深圳 in the data module's Post_Area table before the edit starts.
            found = frmDM()->tblPost_Area->locate({"City"}, {"深圳"});
            d->findChild<QAction*>("btnEdit")->trigger();
            type(d, "edtZip", "518001");
            // Another station changes the zip and bumps RowVersion, so the save made here meets a
            // newer row.
            m_fx.execOnFile(
                "UPDATE Post_Area SET Zip = '518999', RowVersion = RowVersion + 1 WHERE City = '深圳'");
            d->findChild<QAction*>("btnSave")->trigger();
            caption = d->windowTitle();
            editEnabled = d->findChild<QAction*>("btnEdit")->isEnabled();
            d->close();
            return 0;
        };
        frmMain()->findChild<QAction*>("mnuPostArea")->trigger();
        m_fx.seams->onModal = nullptr;
        QVERIFY(found);
        // The refused save reread the row and returned to browse. The edit action is enabled
        // again, and the file keeps 518999.
        QVERIFY(editEnabled);
        QCOMPARE(shownTexts(),
                 QStringList{"错误:另一个工作站已修改了这条记录。已重新读取该记录，您的修改没有保存，"
                             "请核对后重新修改。"});
        QCOMPARE(caption, QString("邮政区域管理"));
        QCOMPARE(onFile("SELECT Zip FROM Post_Area WHERE City = '深圳'").toString(), QString("518999"));
    }

    void postalAreas() {
        const int before = onFile("SELECT COUNT(*) FROM Post_Area").toInt();
        QString caption, addingCaption, provinceItems;
        QStringList enabledBrowsing, enabledAdding;
        auto enabled = [](QDialog* d) {
            return GuiTest::enabled(d, {"btnNew", "btnEdit", "btnDel", "btnSave", "btnCancel", "btnQuit"});
        };
        // Opens the postal-area screen from the main menu, runs steps while it is modal, then
        // closes it and removes the hook.
        auto open = [&](const std::function<void(QDialog*)>& steps) {
            m_fx.seams->onModal = [&](QDialog* d) {
                steps(d);
                d->close();
                return 0;
            };
            frmMain()->findChild<QAction*>("mnuPostArea")->trigger();
            m_fx.seams->onModal = nullptr;
        };
        TableObject* areas = frmDM()->tblPost_Area;
        open([&](QDialog* d) {
            caption = d->windowTitle();
            enabledBrowsing = enabled(d);
            // The search field defaults to the city column.
            QCOMPARE(child<QComboBox>(d, "cbbField")->currentText(), QString("市籍"));
            d->findChild<QAction*>("btnNew")->trigger();
            addingCaption = d->windowTitle();
            enabledAdding = enabled(d);
            // The province choices are the provinces already stored; 福建 is typed in as a new one.
            provinceItems = GuiTest::enter(child<QComboBox>(d, "cbbProvince")).join(',');
            child<QComboBox>(d, "cbbProvince")->setEditText("福建");
            type(d, "edtCity", "厦门");
            type(d, "edtArea", "0592");
            type(d, "edtZip", "361000");
            d->findChild<QAction*>("btnSave")->trigger();
            QCOMPARE(d->windowTitle(), QString("邮政区域管理"));
            // Search by city, then all rows again.
            type(d, "edtKeyword", "厦");
            click(d, "btnFind");
            // The keyword 厦 matches only the new 厦门 row, and All brings back every row, the new
            // one included.
            QCOMPARE(areas->recordCount(), 1);
            click(d, "btnAll");
            QCOMPARE(areas->recordCount(), before + 1);
        });
        QCOMPARE(caption, QString("邮政区域管理"));
        QCOMPARE(addingCaption, QString("新增邮政区域"));
        QCOMPARE(enabledBrowsing, (QStringList{"btnNew", "btnEdit", "btnDel", "btnQuit"}));
        QCOMPARE(enabledAdding, (QStringList{"btnSave", "btnCancel"}));
        QCOMPARE(provinceItems, QString("上海,北京,天津,广东,江苏,浙江"));
        QCOMPARE(shownTexts(), QStringList{"提示:当前邮政区域保存成功！"});
        QCOMPARE(onFile("SELECT Zip FROM Post_Area WHERE City = '厦门'").toString(), QString("361000"));

        // Deleting asks; Cancel keeps the row, OK deletes that row alone.
        m_fx.seams->messages.clear();
        // answers supplies the seams' replies to message boxes in order; here Cancel answers the
        // delete question.
        m_fx.seams->answers = {QMessageBox::Cancel};
        open([&](QDialog* d) {
            QVERIFY(areas->locate({"City"}, {"厦门"}));
            d->findChild<QAction*>("btnDel")->trigger();
        });
        QCOMPARE(m_fx.seams->messages.size(), 1);
        QCOMPARE(m_fx.seams->messages[0].caption, QString("警告"));
        QCOMPARE(m_fx.seams->messages[0].text, QString("此操作不可逆，您确定要删除当前的邮政区域吗？"));
        QCOMPARE(m_fx.seams->messages[0].icon, Seams::Icon::Warning);
        QCOMPARE(onFile("SELECT COUNT(*) FROM Post_Area").toInt(), before + 1);
        m_fx.seams->answers = {QMessageBox::Ok};
        open([&](QDialog* d) {
            QVERIFY(areas->locate({"City"}, {"厦门"}));
            d->findChild<QAction*>("btnDel")->trigger();
        });
        QCOMPARE(onFile("SELECT COUNT(*) FROM Post_Area").toInt(), before);
        QCOMPARE(onFile("SELECT COUNT(*) FROM Post_Area WHERE City = '厦门'").toInt(), 0);

        // Closing while editing asks; 放弃 discards the change.
        m_fx.seams->messages.clear();
        // Closing the dialog while editing asks whether to save. The queued Discard drops the
        // change, so the zip stays 518000 and the table returns to browse.
        m_fx.seams->answers = {QMessageBox::Discard};
        open([&](QDialog* d) {
            QVERIFY(areas->locate({"City"}, {"深圳"}));
            d->findChild<QAction*>("btnEdit")->trigger();
            QCOMPARE(d->windowTitle(), QString("编辑邮政区域"));
            type(d, "edtZip", "999999");
        });
        QCOMPARE(m_fx.seams->captionedMessages(), QStringList{"询问:当前记录尚未保存，是否保存修改？"});
        QCOMPARE(onFile("SELECT Zip FROM Post_Area WHERE City = '深圳'").toString(), QString("518000"));
        QCOMPARE(areas->state(), DataState::Browse);
    }
};

QTEST_MAIN(TestCout)
#include "tst_cout.moc"
