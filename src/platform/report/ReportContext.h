#pragma once
// What a before-print handler sees. Handlers are C++ callbacks bound by band
// or object name (TReport::OnBeforePrint); the engine calls one right before
// it lays out that band or object, every time it does, so a handler may
// change anything it is shown here for this and every later use.
//
// Changes to bands and objects last until the end of the preparation: each
// preparation starts again from the template as loaded. Handlers may run
// more than once for one printed band (after a page break the band is laid
// out again, and footers are measured before they are drawn), so they should
// set values rather than accumulate them.
#include <string>
#include <string_view>
#include <vector>

#include "platform/report/ReportBand.h"
#include "platform/report/ReportData.h"

namespace fisc::report {

class TReportContext {
 public:
  virtual ~TReportContext() = default;

  // Page number within the current preparation, from 1.
  virtual int Page() const = 0;

  // Millimetres left on the page between the last printed band and the
  // column and page footers.
  virtual double FreeSpace() const = 0;

  // Preparation runs in one pass, so every pass is the final one.
  bool FinalPass() const { return true; }

  // Name of the band or object whose handler is running.
  virtual const std::string& Sender() const = 0;

  // Bands and objects of the template being prepared, by name (ASCII case-
  // insensitive). Find* give nullptr when absent; Band and Object throw
  // EReportError.
  virtual TReportBand* FindBand(std::string_view name) = 0;
  virtual TReportObject* FindObject(std::string_view name) = 0;
  TReportBand& Band(std::string_view name);
  TReportObject& Object(std::string_view name);

  // Value of "Dataset.Field" (current row), a report variable or a
  // built-in (Page, Line, Date, Time, Now). Throws EReportError for an
  // unknown data set, field or name.
  virtual FieldValue Value(std::string_view expression) = 0;

  // The same value as the report would print it without a format.
  std::string Text(std::string_view expression);

  // Rows of a data set; throws EReportError for an unknown data set.
  virtual int RecordCount(std::string_view dataSet) = 0;

  // Report variables (ASCII case-insensitive names). A missing variable
  // reads as null.
  virtual FieldValue Variable(std::string_view name) const = 0;
  virtual void SetVariable(std::string_view name, FieldValue value) = 0;

  // The lines `text` breaks into in the text box `object` (its font, width,
  // margins and word wrap), and the height `lines` lines of it take, so a
  // handler can split a text between a box and a continuation. Throw
  // EReportError for an unknown object.
  virtual std::vector<std::string> TextLines(std::string_view object, std::string_view text) = 0;
  virtual double TextHeight(std::string_view object, size_t lines) = 0;

  // Prints a band right now at the current position, running its own
  // handler first; a page break happens if it does not fit.
  virtual void ShowBand(std::string_view name) = 0;

  // Paper of the page being printed, and the part inside its margins, mm.
  virtual double PageWidth() const = 0;
  virtual double PageHeight() const = 0;
  virtual double BodyWidth() const = 0;
  virtual double BodyHeight() const = 0;
};

}  // namespace fisc::report
