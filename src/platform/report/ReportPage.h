#pragma once
// A page of a template: the paper, its margins and the bands laid out on it.
// A page named by a sub-report object prints only inside that object.
#include <string>
#include <vector>

#include "platform/report/ReportBand.h"

namespace fisc::report {

struct TReportPage {
  std::string Name;
  double PaperWidth = 210, PaperHeight = 297;  // mm; A4 portrait by default
  double MarginLeft = 10, MarginTop = 10, MarginRight = 10, MarginBottom = 10;
  bool Visible = true;
  std::vector<TReportBand> Bands;

  double BodyWidth() const { return PaperWidth - MarginLeft - MarginRight; }
  double BodyHeight() const { return PaperHeight - MarginTop - MarginBottom; }
};

}  // namespace fisc::report
