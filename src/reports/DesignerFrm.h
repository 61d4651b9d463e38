#pragma once

#include "DesignView.h"

#include <QDialog>
#include <QList>

class QAction;
class QMenuBar;
class QTabWidget;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;
class TemplateDocument;
class TfrmPreview;

// "内置报表设计器": the report templates' visual editor, with the template prepared over the current
// data in its "报表预览" tab. Every change goes through the edit model, so each one can be undone.
class TfrmRPDesigner : public QDialog {
    Q_OBJECT
public:
    explicit TfrmRPDesigner(QWidget* parent = nullptr);
    ~TfrmRPDesigner() override;

    TemplateDocument* document() const { return m_doc; }
    DesignView* view() const { return m_view; }
    QString fileName() const { return m_file; }

    // File commands; open and save as ask through the seams' file dialogs.
    void newReport();
    bool openFile(const QString& path);
    void open();
    bool save();
    bool saveAs();
    bool saveTo(const QString& path);
    // Escape and the close button ask about unsaved changes alike.
    void reject() override;
    // The template prepared over the data module's sources, shown in the preview tab.
    void showPreview();
    TfrmPreview* preview() const { return m_preview; }

    // Inserts an item of the kind into the selected band (the first when none is selected).
    void insertItem(ReportItem::Kind kind);
    // A text dropped onto a band: from the data tree, a field's or function's expression.
    void dropText(int band, const QPointF& mm, const QString& text);
    void editExpression();
    void findReplace();
    void pageSettings();

    void cut();
    void copy();
    void paste();
    void deleteSelection();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus(QMenuBar* bar);
    QToolBar* buildToolBar();
    QWidget* buildDataTree();
    void refresh();
    void refreshReportTree();
    void refreshInspector();
    void syncTreeSelection();
    void onReportTreeSelection();
    void onInspectorEdit(QTreeWidgetItem* row, int column);
    void onTab(int index);
    bool confirmDiscard();
    void updateCaption();
    QList<DesignRef> selection() const { return m_view->selectedItems(); }

    TemplateDocument* m_doc;
    QString m_file;
    QByteArray m_fileBytes; // the file as last read or written here, to notice another's save
    QTabWidget* m_tabs;
    DesignView* m_view;
    QTreeWidget* m_reportTree;
    QTreeWidget* m_dataTree;
    QTreeWidget* m_inspector;
    QWidget* m_previewPage;
    QVBoxLayout* m_previewLayout;
    TfrmPreview* m_preview = nullptr;
    QList<ReportItem> m_clipboard;
    QStringList m_treeCaptions;
    bool m_syncing = false;
    bool m_opened = false;
};
