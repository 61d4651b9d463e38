#include "DataRow.h"
#include "FileSizeLimit.h"
#include "ProgramFixture.h"
#include "TestDb.h"
#include "core/TableObject.h"
#include "reportcore/ExpressionCheck.h"
#include "reportcore/TemplateEdit.h"
#include "reportcore/TemplateWriter.h"
#include "reports/DesignProperties.h"
#include "reports/DesignerDialogs.h"
#include "reports/DesignerFrm.h"
#include "reports/PreviewFrm.h"
#include "reports/ShowReport.h"
#include "shell/MainFrm.h"
#include "widgets/DMFrm.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

namespace {

// Every text of the prepared pages, one per line.
QString preparedText(const TfrmPreview* preview) {
    QStringList texts;
    for (const PreparedPage& page : preview->report().pages)
        for (const PlacedItem& item : page.items)
            texts << item.text;
    return texts.join(u'\n');
}

int countTreeRows(const QTreeWidgetItem* row) {
    int n = 1;
    for (int i = 0; i < row->childCount(); ++i)
        n += countTreeRows(row->child(i));
    return n;
}

} // namespace

// The report designer: opening, editing through the mouse and keys with undo, dropping fields,
// the expression editor, saving and the preview tab over the data module's current data.
class TestDesigner : public ProgramTest {
    Q_OBJECT

    QString m_rpt01;

    // Opens the designer from the main menu and runs `drive` on it while it is shown.
    void openDesigner(const std::function<void(TfrmRPDesigner*)>& drive) {
        TfrmRPDesigner* shown = nullptr;
        m_fx.seams->onModal = [&](QDialog* d) {
            shown = qobject_cast<TfrmRPDesigner*>(d);
            if (shown)
                drive(shown);
            return 1;
        };
        frmMain()->findChild<QAction*>("mnuRPDesigner")->trigger();
        QVERIFY2(shown, qPrintable(m_fx.seams->modalShown.join(u',')));
    }

    // Rpt_01 shown first (its preview answered), so the designer opens on it.
    void openOnRpt01(const std::function<void(TfrmRPDesigner*)>& drive) {
        m_fx.seams->onModal = [](QDialog*) { return 1; };
        ShowReport("\\Reports\\Rpt_01.fr3");
        openDesigner(drive);
    }
    // A drag with the left button held, as the mouse makes it.
    static void drag(QWidget* viewport, const QPoint& from, const QPoint& to) {
        QTest::mousePress(viewport, Qt::LeftButton, {}, from);
        QMouseEvent move(QEvent::MouseMove, to, viewport->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(viewport, &move);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
    }

    // The centre of an item in the view's viewport.
    static QPoint itemPoint(TfrmRPDesigner* d, const DesignRef& ref) {
        const ReportItem& item = d->document()->item(ref);
        return d->view()->mapFromScene(d->view()->bandOrigin(ref.band) + item.mm.normalized().center());
    }

private slots:
    void init() {
        m_fx.prepare();
        QVERIFY(QDir().mkpath(m_fx.programDir + "/Reports"));
        m_rpt01 = m_fx.programDir + "/Reports/Rpt_01.fr3";
        QVERIFY(QFile::copy(TestDb::appDir() + "/Reports/Rpt_01.fr3", m_rpt01));
        QFile::setPermissions(m_rpt01, QFile::ReadOwner | QFile::WriteOwner);
        m_fx.storeSampleQuotation(60);
        m_program = m_fx.startLoggedIn();
        frmDM()->tblT_BillDetail->open();
    }

    // Before any print the designer holds a new empty report; after one, the printed template.
    void opensOnTheTemplatePrintedLast() {
        openDesigner([&](TfrmRPDesigner* d) {
            QCOMPARE(d->fileName(), QString());
            QVERIFY(SameTemplate(d->document()->layout(), NewReportTemplate()));
            QCOMPARE(d->document()->layout().pageMm, QSizeF(210, 297));
            QCOMPARE(d->document()->layout().marginsMm, QMarginsF(10, 10, 10, 10));
        });
        openOnRpt01([&](TfrmRPDesigner* d) {
            QVERIFY(d->windowTitle().startsWith("内置报表设计器"));
            auto* tabs = d->findChild<QTabWidget*>("pgcDesigner");
            QCOMPARE(tabs->currentIndex(), 0);
            QCOMPARE(tabs->tabText(0), QString("报表设计"));
            QCOMPARE(tabs->tabText(1), QString("报表预览"));
            QStringList menus;
            for (QAction* a : d->findChild<QMenuBar*>("mnuDesigner")->actions())
                menus << a->text().section(u'(', 0, 0);
            QCOMPARE(menus, QStringList({"文件", "编辑", "报表", "查看", "帮助"}));
            QCOMPARE(QFileInfo(d->fileName()), QFileInfo(m_rpt01));
            const ReportTemplate file = LoadReportTemplate(m_rpt01);
            QVERIFY2(SameTemplate(d->document()->layout(), file),
                     qPrintable(TemplateDifference(d->document()->layout(), file)));
            // The view and the report tree show every band and item of it.
            int items = 0;
            for (const ReportBand& b : file.bands)
                items += b.items.size();
            QVERIFY(items > 10);
            QCOMPARE(d->view()->shownTemplate().bands.size(), file.bands.size());
            auto* tree = d->findChild<QTreeWidget*>("tvReport");
            QCOMPARE(countTreeRows(tree->topLevelItem(0)), 1 + int(file.bands.size()) + items);
            // Selecting in the tree selects in the view.
            tree->clearSelection();
            tree->topLevelItem(0)->child(0)->child(0)->setSelected(true);
            QCOMPARE(d->view()->selectedItems(), QList<DesignRef>({{0, 0}}));
            auto* inspector = d->findChild<QTreeWidget*>("tvInspector");
            QVERIFY(inspector->topLevelItemCount() > 5);
            QCOMPARE(inspector->topLevelItem(5)->text(1), file.bands[0].items[0].text);
        });
    }

    // The mouse selects and drags, the arrows move and Shift+arrows resize, each gesture one change
    // of the model; undoing them all gives back the template as opened.
    void mouseAndKeysMoveThroughTheModelAndUndo() {
        openOnRpt01([&](TfrmRPDesigner* d) {
            d->resize(1280, 900);
            QTest::qWait(0);
            const ReportTemplate start = d->document()->layout();
            // The report title's big caption (報　价　单): a text item with room around it.
            const DesignRef ref{0, 5};
            const QRectF before = d->document()->item(ref).mm;
            QWidget* vp = d->view()->viewport();
            QTest::mouseClick(vp, Qt::LeftButton, {}, itemPoint(d, ref));
            QCOMPARE(d->view()->selectedItems(), QList<DesignRef>({ref}));
            QTest::keyClick(d->view(), Qt::Key_Right);
            QTest::keyClick(d->view(), Qt::Key_Down);
            QCOMPARE(d->document()->item(ref).mm.topLeft(), before.topLeft() + QPointF(1, 1));
            QTest::keyClick(d->view(), Qt::Key_Left, Qt::ShiftModifier);
            QCOMPARE(d->document()->item(ref).mm.size(), before.size() - QSizeF(1, 0));
            QCOMPARE(d->document()->undoStack()->count(), 3);
            // A drag of about 10 mm to the right lands on the grid, as one change.
            const QPoint from = itemPoint(d, ref);
            const double pxPerMm = d->view()->transform().m11();
            const QPoint to = from + QPoint(qRound(10 * pxPerMm), 0);
            drag(vp, from, to);
            QCOMPARE(d->document()->undoStack()->count(), 4);
            const QRectF dragged = d->document()->item(ref).mm;
            QCOMPARE(dragged.top(), before.top() + 1);
            QCOMPARE(dragged.left(), before.left() + 11);
            // A guide from the top ruler off the grid's 1 mm steps catches a drag that ends near it.
            auto* ruler = d->view()->findChild<QWidget*>("rulerTop");
            const double guide = d->view()->bandOrigin(0).x() + dragged.left() + 4;
            const QPoint onRuler =
                ruler->mapFromGlobal(vp->mapToGlobal(d->view()->mapFromScene(QPointF(guide, 0))));
            QTest::mouseClick(ruler, Qt::LeftButton, {}, QPoint(onRuler.x(), 5));
            QCOMPARE(d->view()->guides(Qt::Vertical), QList<double>({guide}));
            const QPoint from2 = itemPoint(d, ref);
            const QPoint to2 = from2 + QPoint(qRound(3.4 * pxPerMm), 0);
            drag(vp, from2, to2);
            QCOMPARE(d->document()->item(ref).mm.left(), dragged.left() + 4);
            for (int i = 0; i < 5; ++i)
                d->findChild<QAction*>("mnuUndo")->trigger();
            QVERIFY2(SameTemplate(d->document()->layout(), start),
                     qPrintable(TemplateDifference(d->document()->layout(), start)));
            QCOMPARE(d->view()->shownTemplate().bands[0].items[5].mm, before);
            QVERIFY(d->document()->undoStack()->isClean());
        });
    }

    // The mouse's other gestures: a band's lower edge dragged sets its height, a selected item's lower
    // right corner its size, a rubber band selects the items it touches; "全选" selects every item.
    void bandEdgeCornerAndRubberBand() {
        openOnRpt01([&](TfrmRPDesigner* d) {
            d->resize(1280, 900);
            QTest::qWait(0);
            DesignView* view = d->view();
            QWidget* vp = view->viewport();
            auto dragInScene = [&](const QPointF& fromScene, const QPointF& toScene) {
                drag(vp, view->mapFromScene(fromScene), view->mapFromScene(toScene));
            };
            const int last = int(d->document()->layout().bands.size()) - 1;
            const double footer = d->document()->band(last).heightMm;
            dragInScene(view->bandOrigin(last) + QPointF(30, footer),
                        view->bandOrigin(last) + QPointF(30, footer + 5.2));
            QCOMPARE(d->document()->band(last).heightMm, footer + 5);

            const DesignRef ref{0, 5};
            view->selectItems({ref});
            const QRectF box = d->document()->item(ref).mm;
            dragInScene(view->bandOrigin(0) + box.bottomRight(),
                        view->bandOrigin(0) + box.bottomRight() + QPointF(-20, 2));
            QCOMPARE(d->document()->item(ref).mm, QRectF(box.topLeft(), box.size() + QSizeF(-20, 2)));

            view->selectItems({});
            const QPointF top = view->bandOrigin(last);
            dragInScene(QPointF(2, top.y() + 0.5), QPointF(205, top.y() + footer + 4));
            QList<DesignRef> footerItems;
            for (int i = 0; i < d->document()->band(last).items.size(); ++i)
                footerItems << DesignRef{last, i};
            QVERIFY(!footerItems.isEmpty());
            QCOMPARE(view->selectedItems(), footerItems);

            d->findChild<QAction*>("mnuSelectAll")->trigger();
            QCOMPARE(view->selectedItems(), d->document()->allItems());
            QCOMPARE(d->document()->undoStack()->count(), 2);

            // An item dragged with its corner into the page header goes into that band.
            const int titleItems = d->document()->band(0).items.size();
            const int headerItems = d->document()->band(1).items.size();
            const QRectF customer = d->document()->item({0, 6}).mm;
            view->selectItems({{0, 6}});
            const QPointF grip = view->bandOrigin(0) + customer.center();
            dragInScene(grip, grip + (view->bandOrigin(1) + QPointF(customer.left(), 1.1)) -
                                  (view->bandOrigin(0) + customer.topLeft()));
            QCOMPARE(d->document()->band(0).items.size(), titleItems - 1);
            QCOMPARE(d->document()->band(1).items.size(), headerItems + 1);
            const ReportItem& moved = d->document()->band(1).items.last();
            QVERIFY(moved.text.startsWith("客户名称"));
            QCOMPARE(moved.mm, QRectF(QPointF(customer.left(), 1), customer.size()));
            QCOMPARE(view->selectedItems(), QList<DesignRef>({{1, headerItems}}));
        });
    }

    // Grouped items are selected and moved together; ungrouped they go their own ways again.
    void groupedItemsMoveTogether() {
        openOnRpt01([&](TfrmRPDesigner* d) {
            const QRectF a = d->document()->item({0, 6}).mm;
            const QRectF b = d->document()->item({0, 11}).mm;
            d->view()->selectItems({{0, 6}, {0, 11}});
            d->findChild<QAction*>("mnuGroup")->trigger();
            d->view()->selectItems({});
            QTest::mouseClick(d->view()->viewport(), Qt::LeftButton, {}, itemPoint(d, {0, 11}));
            QCOMPARE(d->view()->selectedItems(), QList<DesignRef>({{0, 6}, {0, 11}}));
            QTest::keyClick(d->view(), Qt::Key_Down);
            QCOMPARE(d->document()->item({0, 6}).mm, a.translated(0, 1));
            QCOMPARE(d->document()->item({0, 11}).mm, b.translated(0, 1));
            d->findChild<QAction*>("mnuUngroup")->trigger();
            d->view()->selectItems({{0, 11}});
            QCOMPARE(d->view()->selectedItems(), QList<DesignRef>({{0, 11}}));
        });
    }

    // A field dropped onto a band becomes a text item with its expression, which prints the field's
    // value in the preview tab.
    void droppedFieldPrintsInThePreview() {
        openDesigner([&](TfrmRPDesigner* d) {
            // A new report with one title band.
            d->findChild<QAction*>("mnuNew")->trigger();
            d->findChild<QAction*>("mnuAddBand0")->trigger();
            QCOMPARE(d->document()->layout().bands.size(), 1);
            d->resize(1280, 900);
            QTest::qWait(0);
            auto* tree = d->findChild<QTreeWidget*>("tvData");
            const QList<QTreeWidgetItem*> rows =
                tree->findItems("CoutName", Qt::MatchRecursive | Qt::MatchExactly);
            QVERIFY(!rows.isEmpty());
            QTreeWidgetItem* field = nullptr;
            for (QTreeWidgetItem* row : rows)
                if (row->parent()->text(0) == "Bill")
                    field = row;
            QVERIFY(field);
            // What the tree hands to a drag, dropped where the band starts plus 20 mm, 2 mm.
            std::unique_ptr<QMimeData> mime(tree->model()->mimeData({tree->indexFromItem(field)}));
            QVERIFY(mime);
            QCOMPARE(mime->text(), QString("[Bill.CoutName]"));
            QWidget* vp = d->view()->viewport();
            const QPointF at = d->view()->bandOrigin(0) + QPointF(20.2, 2.1);
            const QPoint pos = d->view()->mapFromScene(at);
            QDragEnterEvent enter(pos, Qt::CopyAction, mime.get(), Qt::LeftButton, {});
            QApplication::sendEvent(vp, &enter);
            QDragMoveEvent move(pos, Qt::CopyAction, mime.get(), Qt::LeftButton, {});
            QApplication::sendEvent(vp, &move);
            QDropEvent drop(pos, Qt::CopyAction, mime.get(), Qt::LeftButton, {});
            QApplication::sendEvent(vp, &drop);
            QCOMPARE(d->document()->layout().bands[0].items.size(), 1);
            // Enter on a field puts it into the band from the keyboard as well.
            tree->setCurrentItem(field);
            QTest::keyClick(tree, Qt::Key_Return);
            QCOMPARE(d->document()->layout().bands[0].items.size(), 2);
            QCOMPARE(d->document()->layout().bands[0].items[1].text, QString("[Bill.CoutName]"));
            d->findChild<QAction*>("mnuUndo")->trigger();
            QCOMPARE(d->document()->layout().bands[0].items.size(), 1);
            const ReportItem& item = d->document()->layout().bands[0].items[0];
            QCOMPARE(item.text, QString("[Bill.CoutName]"));
            QCOMPARE(item.mm.topLeft(), QPointF(20, 2));
            d->findChild<QTabWidget*>("pgcDesigner")->setCurrentIndex(1);
            QVERIFY(d->preview());
            QVERIFY(m_fx.seams->messages.isEmpty());
            QCOMPARE(preparedText(d->preview()), QString("上海测试贸易有限公司"));
        });
    }

    // The preview tab prepares the template as designed (with its unsaved changes) over the data
    // the program shows now, with the preview's own commands.
    void previewTabShowsTheCurrentData() {
        openOnRpt01([&](TfrmRPDesigner* d) {
            // QUOTATION_DESIGNER_PNG names a file prefix: the two tabs are saved there for a look.
            const QString shots = qEnvironmentVariable("QUOTATION_DESIGNER_PNG");
            if (!shots.isEmpty()) {
                d->resize(1400, 880);
                d->view()->selectItems({{0, 5}});
                QTest::qWait(50);
                d->grab().save(shots + "design.png");
            }
            d->document()->replaceText("报价单号", "单据编号");
            d->findChild<QTabWidget*>("pgcDesigner")->setCurrentIndex(1);
            if (!shots.isEmpty()) {
                QTest::qWait(50);
                d->grab().save(shots + "preview.png");
            }
            QVERIFY(d->preview());
            QVERIFY(m_fx.seams->messages.isEmpty());
            QCOMPARE(d->preview()->report().pages.size(), 3);
            const QString text = preparedText(d->preview());
            QVERIFY(text.contains("客户名称：上海测试贸易有限公司"));
            QVERIFY(text.contains("单据编号：BJ-2026-12-12-0001"));
            QVERIFY(!text.contains("报价单号"));
            QVERIFY(text.contains("样品货物60"));
            QVERIFY(d->preview()->findChild<QAction*>("btnPdf"));
            QVERIFY(!d->preview()->findChild<QAction*>("btnClose")->isVisible());
            // The file itself is untouched until saved.
            QVERIFY(TestDb::readBytes(m_rpt01).contains("报价单号"));
        });
    }

    // A broken expression in the design: the preview tab shows the engine's reason and goes back to
    // the design, which stays as it is.
    void previewOfABrokenExpressionShowsTheError() {
        openDesigner([&](TfrmRPDesigner* d) {
            QVERIFY(d->openFile(m_rpt01));
            const ItemRef first = d->document()->allItems().first();
            d->document()->setItemProperty({first}, "text", "[Bill.CoutName +]");
            const ReportTemplate designed = d->document()->layout();
            auto* tabs = d->findChild<QTabWidget*>("pgcDesigner");
            tabs->setCurrentIndex(1);
            QCOMPARE(m_fx.seams->messages.size(), 1);
            QCOMPARE(m_fx.seams->messages[0].caption, QString("错误"));
            QCOMPARE(tabs->currentIndex(), 0);
            QVERIFY(!d->preview());
            QVERIFY(SameTemplate(d->document()->layout(), designed));
        });
    }

    // OK in the expression editor refuses a broken expression, naming where it breaks, and keeps the
    // item's text.
    void expressionEditorRefusesABrokenExpression() {
        openOnRpt01([&](TfrmRPDesigner* d) {
            const DesignRef ref{0, 6};
            const QString before = d->document()->item(ref).text;
            QVERIFY(before.startsWith("客户名称"));
            d->view()->selectItems({ref});
            const QString broken = "客户：[Bill.CoutName +]";
            bool refused = false;
            int cursor = -1;
            m_fx.seams->onModal = [&](QDialog* dlg) {
                auto* edit = dlg->findChild<QPlainTextEdit*>("edtExpression");
                edit->setPlainText(broken);
                dlg->findChild<QPushButton*>("btnOK")->click();
                refused = dlg->isVisible() && dlg->result() != QDialog::Accepted;
                cursor = edit->textCursor().position();
                return dlg->result();
            };
            d->findChild<QAction*>("mnuExpression")->trigger();
            QVERIFY(refused);
            QCOMPARE(m_fx.seams->messages.size(), 1);
            const ExpressionProblem problem = CheckReportExpression(broken);
            QVERIFY(!problem.ok);
            QVERIFY(problem.position >= 3 && problem.position < broken.size());
            QCOMPARE(cursor, problem.position);
            QVERIFY2(m_fx.seams->messages[0].text.contains(
                         QStringLiteral("第 %1 个字符").arg(problem.position + 1)),
                     qPrintable(m_fx.seams->messages[0].text));
            QCOMPARE(d->document()->item(ref).text, before);
            QCOMPARE(d->document()->undoStack()->count(), 0);
        });
    }

    void menuCommandsChangeAndUndo_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QList<DesignRef>>("items"); // empty: the page header band is selected
        const QList<DesignRef> three{{0, 6}, {0, 11}, {0, 13}};
        dataRow("bring to front", "mnuBringToFront", QList<DesignRef>{{0, 6}});
        dataRow("send to back", "mnuSendToBack", QList<DesignRef>{{0, 11}});
        dataRow("group", "mnuGroup", three);
        dataRow("align left", "mnuAlignLeft", three);
        dataRow("align bottom", "mnuAlignBottom", three);
        dataRow("distribute vertically", "mnuDistributeV", three);
        dataRow("delete", "mnuDelete", three);
        dataRow("cut", "mnuCut", three);
        dataRow("copy and paste", "mnuCopy,mnuPaste", three);
        dataRow("insert text", "btnText", QList<DesignRef>{});
        dataRow("insert line", "mnuInsertLine", QList<DesignRef>{});
        dataRow("add band", "mnuAddBand6", QList<DesignRef>{});
        dataRow("remove band", "mnuRemoveBand", QList<DesignRef>{});
        dataRow("band up", "mnuBandUp", QList<DesignRef>{});
        dataRow("band down", "mnuBandDown", QList<DesignRef>{});
        dataRow("replace", "mnuReplace", QList<DesignRef>{});
        dataRow("page setup", "mnuPageSetup", QList<DesignRef>{});
    }
    // Each command of the menus and the toolbar changes the template through the model, and undoing
    // gives back the template as opened.
    void menuCommandsChangeAndUndo() {
        QFETCH(QString, action);
        QFETCH(QList<DesignRef>, items);
        openOnRpt01([&](TfrmRPDesigner* d) {
            const ReportTemplate start = d->document()->layout();
            if (items.isEmpty())
                d->view()->selectBand(1);
            else
                d->view()->selectItems(items);
            // The dialogs are answered: replace "报价" by "询价", landscape A4.
            m_fx.seams->onModal = [](QDialog* dlg) {
                if (auto* find = dlg->findChild<QLineEdit*>("edtFind")) {
                    find->setText("报价");
                    dlg->findChild<QLineEdit*>("edtReplace")->setText("询价");
                }
                if (auto* o = dlg->findChild<QComboBox*>("cbxOrientation"))
                    o->setCurrentIndex(1);
                return int(QDialog::Accepted);
            };
            for (const QString& name : action.split(u','))
                d->findChild<QAction*>(name)->trigger();
            QVERIFY(!SameTemplate(d->document()->layout(), start));
            QCOMPARE(d->view()->shownTemplate().bands.size(), d->document()->layout().bands.size());
            while (d->document()->undoStack()->canUndo())
                d->findChild<QAction*>("mnuUndo")->trigger();
            QVERIFY2(SameTemplate(d->document()->layout(), start),
                     qPrintable(TemplateDifference(d->document()->layout(), start)));
            QVERIFY(SameTemplate(d->view()->shownTemplate(), start));
        });
    }

    // The inspector changes the selected item's property as one change; a value that does not fit is
    // refused with a box and changes nothing.
    void inspectorEditsTheSelection() {
        openOnRpt01([&](TfrmRPDesigner* d) {
            d->view()->selectItems({{0, 6}});
            auto* inspector = d->findChild<QTreeWidget*>("tvInspector");
            auto row = [&](const QString& caption) {
                const QList<QTreeWidgetItem*> rows = inspector->findItems(caption, Qt::MatchExactly);
                return rows.isEmpty() ? nullptr : rows.first();
            };
            QVERIFY(row("左(mm)"));
            row("左(mm)")->setText(1, "30.5");
            QCOMPARE(d->document()->item({0, 6}).mm.left(), 30.5);
            row("水平对齐")->setText(1, "右");
            QVERIFY(d->document()->item({0, 6}).align & Qt::AlignRight);
            QCOMPARE(d->document()->undoStack()->count(), 2);
            row("宽(mm)")->setText(1, "宽");
            QCOMPARE(m_fx.seams->messages.size(), 1);
            QCOMPARE(d->document()->undoStack()->count(), 2);
            QCOMPARE(row("宽(mm)")->text(1), QString("110"));
            // The band and the page have their own properties.
            d->view()->selectBand(2);
            QVERIFY(row("数据源"));
            QCOMPARE(row("数据源")->text(1), QString("BillDetail"));
            row("高(mm)")->setText(1, "12");
            QCOMPARE(d->document()->band(2).heightMm, 12.0);
        });
    }

    // Every shipped template opened in the designer and saved unchanged reads back the same.
    void shippedTemplatesSurviveOpenAndSave() {
        const QDir shipped(TestDb::appDir() + "/Reports");
        const QStringList files = shipped.entryList({"*.fr3"}, QDir::Files);
        QVERIFY(files.size() >= 40);
        openDesigner([&](TfrmRPDesigner* d) {
            for (const QString& name : files) {
                const ReportTemplate original = LoadReportTemplate(shipped.filePath(name));
                QVERIFY(d->openFile(shipped.filePath(name)));
                const QString copy = m_fx.workDir + "/" + name;
                QVERIFY(d->saveTo(copy));
                const ReportTemplate back = LoadReportTemplate(copy);
                QVERIFY2(SameTemplate(back, original),
                         qPrintable(name + ": " + TemplateDifference(back, original)));
            }
            QVERIFY(m_fx.seams->messages.isEmpty());
        });
    }

    // Numbers the inspector cannot take are refused with the reason and change nothing.
    void inspectorRefusesNumbersThatCannotPrint_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        for (const char* key : {"x", "w", "lineWidth"})
            for (const char* value : {"nan", "inf", "-inf", "1e300", "abc", ""})
                QTest::addRow("%s=%s", key, value) << key << value;
    }
    void inspectorRefusesNumbersThatCannotPrint() {
        QFETCH(QString, key);
        QFETCH(QString, value);
        ReportItem item;
        item.mm = QRectF(1, 2, 30, 5);
        const ReportItem before = item;
        QString error;
        QVERIFY(!ApplyItemProperty(item, key, value, &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(item.mm, before.mm);
        QCOMPARE(item.lineWidthMm, before.lineWidthMm);
        ReportBand band;
        band.heightMm = 10;
        QVERIFY(!ApplyBandProperty(band, "height", value, &error));
        QCOMPARE(band.heightMm, 10.0);
    }

    // Closing with changes asks; Cancel or Escape on the question keeps the window and the changes,
    // and Escape on the window itself asks as the close does.
    void closingWithChangesAsks_data() {
        QTest::addColumn<QString>("how");
        dataRow("close", "close");
        dataRow("escape", "escape");
    }
    void closingWithChangesAsks() {
        QFETCH(QString, how);
        openDesigner([&](TfrmRPDesigner* d) {
            QVERIFY(d->openFile(m_rpt01));
            d->document()->replaceText("报价单号", "单据编号");
            QSignalSpy rejected(d, &QDialog::rejected);
            const auto leave = [&] {
                if (how == "close")
                    return d->close();
                d->reject();
                return rejected.size() == 1;
            };
            for (const QMessageBox::StandardButton cancel : {QMessageBox::Cancel, QMessageBox::Escape}) {
                m_fx.seams->answers = {cancel};
                QVERIFY(!leave());
                QVERIFY(!d->document()->undoStack()->isClean());
            }
            QCOMPARE(m_fx.seams->messages.size(), 2);
            QVERIFY(TestDb::readBytes(m_rpt01).contains("报价单号"));
            m_fx.seams->answers = {QMessageBox::No};
            QVERIFY(leave());
            QCOMPARE(m_fx.seams->messages.size(), 3);
            QVERIFY(TestDb::readBytes(m_rpt01).contains("报价单号"));
        });
    }

    // Another station saves the template while it is open here: saving asks before overwriting its
    // work, and leaves the file alone when told not to.
    void otherStationsSaveIsNotOverwrittenUnasked() {
        const QString file = m_fx.workDir + "/shared.fr3";
        QVERIFY(QFile::copy(m_rpt01, file));
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        openDesigner([&](TfrmRPDesigner* d) {
            QVERIFY(d->openFile(file));
            TemplateDocument other(LoadReportTemplate(file));
            other.replaceText("报价单号", "其他站点");
            SaveReportTemplate(other.layout(), file);
            const QByteArray theirs = TestDb::readBytes(file);
            d->document()->replaceText("报价单号", "本站");
            m_fx.seams->answers = {QMessageBox::No};
            QVERIFY(!d->save());
            QCOMPARE(m_fx.seams->messages.size(), 1);
            QVERIFY2(m_fx.seams->messages[0].text.contains("其他"), qPrintable(m_fx.seams->messages[0].text));
            QCOMPARE(TestDb::readBytes(file), theirs);
            QVERIFY(!d->document()->undoStack()->isClean());
            // Told to, it overwrites; the next save asks nothing more.
            m_fx.seams->answers = {QMessageBox::Yes};
            QVERIFY(d->save());
            QVERIFY(TestDb::readBytes(file).contains("本站"));
            d->document()->replaceText("本站", "本站二");
            QVERIFY(d->save());
            QCOMPARE(m_fx.seams->messages.size(), 2);
        });
    }

    // A save that fails (here: the disk fills up) shows why, leaves the old file as it was and keeps
    // the changes open.
    void failedSaveKeepsTheFile() {
        const QString dir = m_fx.workDir + "/templates";
        QVERIFY(QDir().mkpath(dir));
        const QString file = dir + "/Rpt_01.fr3";
        QVERIFY(QFile::copy(m_rpt01, file));
        const QByteArray old = TestDb::readBytes(file);
        openDesigner([&](TfrmRPDesigner* d) {
            QVERIFY(d->openFile(file));
            d->document()->replaceText("报价单号", "单据编号");
            bool saved = true;
            {
                FileSizeLimit limit(64);
                saved = d->save();
            }
            QVERIFY(!saved);
            QCOMPARE(m_fx.seams->messages.size(), 1);
            QCOMPARE(m_fx.seams->messages[0].caption, QString("错误"));
            QVERIFY(m_fx.seams->messages[0].text.contains("未能保存"));
            QVERIFY(!d->document()->undoStack()->isClean());
            QCOMPARE(TestDb::readBytes(file), old);
            QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList({"Rpt_01.fr3"}));
            // Once the disk takes it, the same save goes through.
            QVERIFY(d->save());
            QVERIFY(TestDb::readBytes(file).contains("单据编号"));
            QVERIFY(d->document()->undoStack()->isClean());
        });
    }
};

QTEST_MAIN(TestDesigner)
#include "tst_designer.moc"
