#include "platform/report/qt/PdfExport.h"

#include <QFileDialog>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <filesystem>
#include <system_error>

#include "nfe/base/DateTime.h"
#include "platform/report/qt/PagePainter.h"
#include "platform/report/PdfInfo.h"
#include "platform/report/qt/QtFonts.h"
#include "platform/report/ReportTypes.h"
#include "platform/report/qt/ReportUi.h"

namespace fisc::report {

namespace {

QPageLayout LayoutFor(const TPreparedPage& page) {
  QPageSize size(QSizeF(page.Width, page.Height), QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
  return QPageLayout(size, page.Width > page.Height ? QPageLayout::Landscape : QPageLayout::Portrait,
                     QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

std::string PdfDate() {
  TDateTime now = fisc::Now();
  DateFields d = DecodeDate(now);
  TimeFields t = DecodeTime(now);
  char buf[32];
  std::snprintf(buf, sizeof buf, "D:%04d%02d%02d%02d%02d%02d", d.year, d.month, d.day, t.hour, t.minute,
                t.second);
  return buf;
}

}  // namespace

bool ExportToPdf(const TPreparedReport& report, const TPdfExportOptions& options, QWidget* parent) {
  if (report.Empty()) return false;
  std::string fileName = options.FileName;
  if (options.ShowDialog && DisplayAvailable()) {
    QString chosen = QFileDialog::getSaveFileName(parent, QStringLiteral("Exportar PDF"),
                                                  QString::fromStdString(fileName),
                                                  QStringLiteral("Arquivos PDF (*.pdf)"));
    if (chosen.isEmpty()) return false;
    fileName = chosen.toStdString();
  }
  if (fileName.empty()) throw EReportError("Nome do arquivo PDF não informado.");
  EnsureReportFonts();

  std::string partial = fileName + ".parcial";
  {
    QPdfWriter writer(QString::fromStdString(partial));
    writer.setResolution(options.Resolution);
    writer.setTitle(QString::fromStdString(options.Title));
    writer.setCreator(QString::fromStdString(options.Creator));
    writer.setPageLayout(LayoutFor(report.Page(0)));
    QPainter painter;
    if (!painter.begin(&writer)) {
      std::error_code ec;
      std::filesystem::remove(partial, ec);
      throw EReportError("Não foi possível criar o arquivo PDF \"" + fileName + "\".");
    }
    for (int i = 0; i < report.PageCount(); ++i) {
      if (i > 0) {
        writer.setPageLayout(LayoutFor(report.Page(i)));
        writer.newPage();
      }
      PaintPage(painter, report.Page(i));
    }
    painter.end();
  }
  try {
    TPdfDocumentInfo info{options.Title,   options.Author,   options.Subject, options.Keywords,
                          options.Creator, options.Producer, PdfDate()};
    WritePdfDocumentInfo(partial, info);
  } catch (...) {
    std::error_code ec;
    std::filesystem::remove(partial, ec);
    throw;
  }
  std::error_code ec;
  std::filesystem::rename(partial, fileName, ec);
  if (ec) {
    std::filesystem::remove(partial, ec);
    throw EReportError("Não foi possível gravar o arquivo PDF \"" + fileName + "\".");
  }
  return true;
}

}  // namespace fisc::report
