#include "platform/report/pdf/PdfReportWriter.h"

#include "platform/report/pdf/PdfFile.h"
#include "platform/report/pdf/PdfPageContent.h"

namespace fisc::report {

namespace {

void InfoEntry(std::string& o, const char* key, const std::string& value) {
  if (value.empty()) return;
  o += key;
  o += PdfTextString(value);
}

}  // namespace

std::string WriteReportPdf(const TPreparedReport& report, const TFontCatalog& fonts, const TPdfWriteOptions& options) {
  TPdfFile file;
  const int catalog = file.Reserve(), pages = file.Reserve(), info = file.Reserve();
  TPdfResources resources(file, options.Compression, options.DecodePicture);
  std::vector<int> kids;
  kids.reserve(static_cast<size_t>(report.PageCount()));
  for (const TPreparedPage& page : report.Pages()) {
    const int pageObj = file.Reserve(), content = file.Reserve();
    file.WriteStream(content, "", PageContent(page, fonts, resources), options.Compression);
    std::string& o = file.BeginObject(pageObj);
    o += "<</Type/Page/Parent ";
    AppendInt(o, pages);
    o += " 0 R/MediaBox[0 0 ";
    AppendNumber(o, PagePoints(page.Width), 0);
    o += ' ';
    AppendNumber(o, PagePoints(page.Height), 0);
    o += "]/Resources ";
    AppendInt(o, resources.Object());
    o += " 0 R/Contents ";
    AppendInt(o, content);
    o += " 0 R>>";
    file.EndObject();
    kids.push_back(pageObj);
  }
  resources.Finish();

  std::string& o = file.BeginObject(pages);
  o += "<</Type/Pages/Kids[";
  for (size_t i = 0; i < kids.size(); ++i) {
    if (i) o += ' ';
    AppendInt(o, kids[i]);
    o += " 0 R";
  }
  o += "]/Count ";
  AppendInt(o, static_cast<long long>(kids.size()));
  o += ">>";
  file.EndObject();

  file.BeginObject(catalog);
  o += "<</Type/Catalog/Pages ";
  AppendInt(o, pages);
  o += " 0 R>>";
  file.EndObject();

  file.BeginObject(info);
  o += "<<";
  const TPdfDocumentInfo& i = options.Info;
  InfoEntry(o, "/Title", i.Title);
  InfoEntry(o, "/Author", i.Author);
  InfoEntry(o, "/Subject", i.Subject);
  InfoEntry(o, "/Keywords", i.Keywords);
  InfoEntry(o, "/Creator", i.Creator);
  InfoEntry(o, "/Producer", i.Producer);
  if (!i.CreationDate.empty()) o += "/CreationDate(" + i.CreationDate + ")";
  o += ">>";
  file.EndObject();
  return file.Finish(catalog, info);
}

}  // namespace fisc::report
