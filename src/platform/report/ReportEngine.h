#pragma once
// The preparation of one document: walks the bands of a working copy of the
// template page by page and turns them into prepared items. Internal to
// TReport::PrepareReport; handlers see it as a TReportContext.
//
// Page cycle: a page starts with the report title (first page only), the
// page headers and the column headers; the space of the column footer and
// the page footer (as their handlers leave them for this page) is kept free
// at the bottom; the body flows in between, a band that does not fit going
// to a new page; the page closes with the column footer right above the
// page footer, the page footer at the bottom margin and the overlay over the
// body.
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/report/Report.h"
#include "platform/report/TextExpression.h"
#include "platform/report/TextLayout.h"

namespace fisc::report {

// Puts a value back when the scope ends, exceptions included.
template <typename T>
class TRestore {
 public:
  explicit TRestore(T& ref) : ref_(ref), saved_(ref) {}
  ~TRestore() { ref_ = saved_; }
  TRestore(const TRestore&) = delete;
  TRestore& operator=(const TRestore&) = delete;

 private:
  T& ref_;
  T saved_;
};

class TReportEngine final : public TReportContext {
 public:
  // `countOnly`: the pass that only counts pages (for TotalPages) - bands
  // are measured, nothing is drawn, so the pages it leaves hold no items.
  TReportEngine(TReport& report, const IReportMeasurer& measurer, bool countOnly = false);

  // Appends the pages of one document to the report's prepared pages.
  // Returns false when nothing printable exists or OnProgress cancelled
  // (the caller drops partial pages).
  bool Run();

  // TReportContext
  int Page() const override { return pageNo_; }
  double FreeSpace() const override;
  const std::string& Sender() const override { return sender_; }
  TReportBand* FindBand(std::string_view name) override;
  TReportObject* FindObject(std::string_view name) override;
  FieldValue Value(std::string_view expression) override;
  int RecordCount(std::string_view dataSet) override;
  FieldValue Variable(std::string_view name) const override;
  void SetVariable(std::string_view name, FieldValue value) override;
  void ShowBand(std::string_view name) override;
  std::vector<std::string> TextLines(std::string_view object, std::string_view text) override;
  double TextHeight(std::string_view object, size_t lines) override;
  double PageWidth() const override;
  double PageHeight() const override;
  double BodyWidth() const override;
  double BodyHeight() const override;

 private:
  // Items of a band laid out at (0, 0), and its final height.
  struct TBandLayout {
    std::vector<TPageItem> Items;
    double Height = 0;
  };

  // Where bands go: the page body (paginated) or the box of a sub-report.
  struct TFlow {
    bool Main = true;
    double X = 0, Y = 0, Width = 0;
    std::vector<TPageItem>* Items = nullptr;  // sub-report flows only
  };

  // An object with what its layout found out, between measuring and drawing.
  struct TPlaced {
    TReportObject* Obj = nullptr;
    double Height = 0;
    std::vector<TTextLine> Lines;  // text boxes
    std::string Value;             // bar codes: the text to encode
    TPicture Picture;              // pictures
    TBandLayout Sub;               // sub-reports
  };

  // --- pagination (ReportEngine.cpp) ---
  void Validate();
  void RunPage(TReportPage& page);
  void StartPage(bool first);
  void FinishPage();
  void NewPage();
  void PrintBand(TReportBand& band);
  void PrintChild(TReportBand& band);
  void PrintDataBand(TReportBand& band);
  bool MustBreak(double height) const;
  void Place(TBandLayout& layout, double x, double y, bool beneath = false);
  std::vector<TPageItem>& Target();

  // --- handlers, data and expressions (ReportEngine.cpp) ---
  void RunHandler(const std::string& name);
  const IReportDataSet& DataSetOrThrow(std::string_view name);
  FieldValue Resolve(const TTextSegment& segment);
  std::string Expand(const TReportObject& obj, const std::string& text);
  std::string Where() const;

  // --- band and object layout (BandLayout.cpp) ---
  TBandLayout LayoutBand(TReportBand& band, double width);
  void MeasureObject(TPlaced& p);
  void EmitObject(TPlaced& p, std::vector<TPageItem>& out);
  TBandLayout LayoutSubreport(TReportObject& obj);
  TPicture PictureOf(TReportObject& obj);
  TSharedFont SharedFont(const TFont& font);

  TReport& report_;
  const IReportMeasurer& m_;
  bool countOnly_ = false;
  TReportTemplate work_;  // the template as handlers change it during this preparation

  std::unordered_map<std::string, TReportBand*> bands_;      // lower-case name
  std::unordered_map<std::string, TReportObject*> objects_;  // lower-case name
  std::unordered_map<std::string, const TBeforePrintHandler*> handlers_;
  std::unordered_set<std::string> subreportPages_;
  std::unordered_map<std::string, int> rows_;  // current row per data set
  std::unordered_map<std::string, std::vector<TTextSegment>> parsed_;
  std::vector<TSharedFont> fonts_;  // every font the text items of this preparation use

  TReportPage* page_ = nullptr;
  int pageIndex_ = -1;  // into the prepared report
  int pageNo_ = 0;      // within this preparation
  TFlow main_;
  TFlow* flow_ = &main_;
  double bodyBottom_ = 0, bottomLimit_ = 0;
  bool pageFresh_ = true;    // no body band printed on this page yet
  bool inPageSetup_ = false; // printing headers or footers: no page breaks
  TReportBand* columnFooter_ = nullptr;
  TReportBand* pageFooter_ = nullptr;
  double columnFooterHeight_ = 0, pageFooterHeight_ = 0;
  bool columnFooterShown_ = false, pageFooterShown_ = false;

  std::string sender_;
  std::string band_;    // band being laid out, for messages
  std::string object_;  // object being laid out, for messages
  int line_ = 0;
  double now_ = 0;
  long shownBands_ = 0;
  int bandDepth_ = 0;
  int subDepth_ = 0;
};

}  // namespace fisc::report
