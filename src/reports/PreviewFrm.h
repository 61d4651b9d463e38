#pragma once

#include "reportcore/ReportEngine.h"

#include <QDialog>
#include <functional>

class QAction;
class QLabel;
class QLineEdit;
class QScrollArea;
class ReportPageView;

// "报表预览": the prepared pages as on paper, with page navigation, zoom, find, print and export.
class TfrmPreview : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPreview(PreparedReport report, QWidget* parent = nullptr);

    const PreparedReport& report() const { return m_report; }
    int currentPage() const { return m_page; }
    double zoom() const { return m_zoom; }
    void showPage(int page);
    void setZoom(double zoom);
    void findNext();
    void print();
    void exportPdf();
    void exportXlsx();
    void exportRtf();

private:
    void updateStatus();
    // Asks for a file of the type and writes it on a worker thread behind a progress box that can
    // cancel; the extension is added when missing. A writer's warning (texts cut to a cell's limit)
    // is shown once the file is written.
    using Writer = std::function<bool(const PreparedReport&, const QString& file, QString* error,
                                      TaskProgress*, QString* warning)>;
    void exportAs(const QString& caption, const QString& filter, const QString& extension,
                  const Writer& write);

    PreparedReport m_report;
    int m_page = 0;
    double m_zoom = 1.0;
    ReportPageView* m_view;
    QScrollArea* m_scroll;
    QLabel* m_status;
    QLineEdit* edtFind;
};
