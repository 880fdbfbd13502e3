#include "platform/report/pdf/PdfReport.h"

#include <memory>

#include "platform/report/pdf/FontMeasurer.h"
#include "platform/report/pdf/PdfFileExport.h"
#include "platform/report/pdf/PictureDecoder.h"

namespace fisc::report {

TPdfReport::TPdfReport() {
  auto measurer = std::make_shared<TFontMeasurer>();
  PdfOptions.Fonts = measurer->Fonts();
  SetMeasurer(std::move(measurer));
}

bool TPdfReport::ShowPreparedReport() { return false; }

bool TPdfReport::Print() { return false; }

bool TPdfReport::ExportPdf() { return ExportReportPdf(PreparedPages(), PdfOptions, DecodePicture); }

}  // namespace fisc::report
