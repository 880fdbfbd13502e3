#pragma once
// The preview window: one prepared page at a time, with page navigation,
// zoom, printing, PDF export and page setup. Modal when shown through
// TQtReport::ShowPreparedReport; tests and embedding code may show it
// without a modal loop.
#include <QDialog>
#include <QPrinter>
#include <QWidget>
#include <memory>

#include "platform/report/qt/PdfExport.h"
#include "platform/report/PreparedReport.h"
#include "platform/report/qt/ReportPrinter.h"

class QComboBox;
class QLabel;
class QScrollArea;
class QSpinBox;

namespace fisc::report {

// Paints one page at a zoom; its size follows the page and the zoom.
class TPageView : public QWidget {
  Q_OBJECT
 public:
  explicit TPageView(QWidget* parent = nullptr);
  void SetPage(const TPreparedPage* page, double zoom);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const TPreparedPage* page_ = nullptr;
  double zoom_ = 1;
};

class TPreviewDialog : public QDialog {
  Q_OBJECT
 public:
  // `report` is borrowed and must outlive the dialog.
  TPreviewDialog(const TPreparedReport& report, TPrintOptions printOptions, TPdfExportOptions pdfOptions,
                 QWidget* parent = nullptr);
  ~TPreviewDialog() override;

  int CurrentPage() const { return page_; }  // from 0
  int PageCount() const { return report_.PageCount(); }
  double Zoom() const { return zoom_; }
  TPageView* PageView() const { return view_; }

 public slots:
  void SetPage(int index);  // clamped to the pages there are
  void SetZoom(double zoom);  // clamped to 10 % .. 800 %
  void FirstPage() { SetPage(0); }
  void PreviousPage() { SetPage(page_ - 1); }
  void NextPage() { SetPage(page_ + 1); }
  void LastPage() { SetPage(PageCount() - 1); }
  void ZoomIn() { SetZoom(zoom_ * 1.25); }
  void ZoomOut() { SetZoom(zoom_ / 1.25); }
  void FitWidth();
  void FitPage();
  void Print();
  void ExportPdf();
  void PageSetup();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Refresh();
  void ZoomChosen(int index);

  const TPreparedReport& report_;
  TPrintOptions printOptions_;
  TPdfExportOptions pdfOptions_;
  std::unique_ptr<QPrinter> printer_;  // set up by "Configurar página"
  bool printerSetUp_ = false;
  int page_ = 0;
  double zoom_ = 1;
  TPageView* view_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QSpinBox* pageBox_ = nullptr;
  QLabel* pageLabel_ = nullptr;
  QComboBox* zoomBox_ = nullptr;
};

}  // namespace fisc::report
