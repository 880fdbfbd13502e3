#include "platform/report/qt/ReportPrinter.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <algorithm>
#include <memory>

#include "platform/report/qt/PagePainter.h"
#include "platform/report/qt/QtFonts.h"
#include "platform/report/ReportTypes.h"
#include "platform/report/qt/ReportUi.h"

namespace fisc::report {

namespace {

QPageLayout LayoutFor(const TPreparedPage& page) {
  QPageSize size(QSizeF(page.Width, page.Height), QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch);
  return QPageLayout(size, page.Width > page.Height ? QPageLayout::Landscape : QPageLayout::Portrait,
                     QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

}  // namespace

bool PrintReport(const TPreparedReport& report, const TPrintOptions& options, QPrinter* setup,
                 QWidget* parent) {
  if (report.Empty()) return false;
  std::unique_ptr<QPrinter> own;
  QPrinter* printer = setup;
  if (!printer) {
    own = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer = own.get();
  }
  if (!options.OutputFileName.empty()) {
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(QString::fromStdString(options.OutputFileName));
  } else {
    printer->setOutputFormat(QPrinter::NativeFormat);
    if (!options.PrinterName.empty()) {
      QString name = QString::fromStdString(options.PrinterName);
      if (QPrinterInfo::printerInfo(name).isNull())
        throw EReportError("Impressora \"" + options.PrinterName + "\" não encontrada.");
      printer->setPrinterName(name);
    } else if (printer->printerName().isEmpty()) {
      QPrinterInfo def = QPrinterInfo::defaultPrinter();
      if (def.isNull()) throw EReportError("Nenhuma impressora disponível.");
      printer->setPrinterName(def.printerName());
    }
  }
  printer->setCopyCount(std::max(1, options.Copies));
  printer->setFullPage(true);
  // A printer set up by the user keeps the paper chosen; otherwise every page
  // goes on paper of its own size.
  bool ownPaper = setup == nullptr;
  if (ownPaper) printer->setPageLayout(LayoutFor(report.Page(0)));
  printer->setFromTo(0, 0);

  if (options.ShowDialog && DisplayAvailable()) {
    QPrintDialog dialog(printer, parent);
    dialog.setMinMax(1, report.PageCount());
    dialog.setWindowTitle(QStringLiteral("Imprimir"));
    if (dialog.exec() != QDialog::Accepted) return false;
  }

  int first = 0, last = report.PageCount() - 1;
  if (printer->printRange() == QPrinter::PageRange && printer->fromPage() > 0) {
    first = std::clamp(printer->fromPage() - 1, 0, last);
    last = std::clamp(printer->toPage() > 0 ? printer->toPage() - 1 : last, first, last);
  }
  // Devices that cannot make copies themselves (PDF output among them) get
  // the pages repeated.
  int repeats = printer->supportsMultipleCopies() ? 1 : std::max(1, printer->copyCount());

  EnsureReportFonts();
  if (ownPaper) printer->setPageLayout(LayoutFor(report.Page(first)));
  QPainter painter;
  if (!painter.begin(printer)) throw EReportError("Não foi possível iniciar a impressão.");
  bool firstPage = true;
  for (int copy = 0; copy < repeats; ++copy) {
    for (int i = first; i <= last; ++i) {
      if (!firstPage) {
        if (ownPaper) printer->setPageLayout(LayoutFor(report.Page(i)));
        if (!printer->newPage()) {
          painter.end();
          throw EReportError("Falha ao imprimir a página " + std::to_string(i + 1) + ".");
        }
      }
      firstPage = false;
      double zoom = 1;
      if (!ownPaper) {
        // Larger pages shrink to the chosen paper; smaller ones keep their size.
        QRectF paper = printer->pageLayout().fullRect(QPageLayout::Millimeter);
        const TPreparedPage& page = report.Page(i);
        zoom = std::min({1.0, paper.width() / page.Width, paper.height() / page.Height});
      }
      PaintPage(painter, report.Page(i), zoom);
    }
  }
  if (!painter.end()) throw EReportError("Falha ao concluir a impressão.");
  return true;
}

}  // namespace fisc::report
