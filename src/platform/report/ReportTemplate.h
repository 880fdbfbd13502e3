#pragma once
// A report template: pages of bands of objects, plus the report variables it
// declares with their initial values. Plain data: build it in C++ or load it
// from its JSON form (TemplateJson.h); before-print handlers are bound to it
// by name in TReport.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/report/ReportData.h"
#include "platform/report/ReportPage.h"

namespace fisc::report {

struct TReportTemplate {
  std::string Name;
  std::vector<TReportPage> Pages;
  std::vector<std::pair<std::string, FieldValue>> Variables;

  // Lookups by name, ASCII case-insensitive; nullptr when absent.
  TReportPage* FindPage(std::string_view name);
  TReportBand* FindBand(std::string_view name);
  TReportObject* FindObject(std::string_view name);
  const TReportPage* FindPage(std::string_view name) const;
  const TReportBand* FindBand(std::string_view name) const;
  const TReportObject* FindObject(std::string_view name) const;
};

}  // namespace fisc::report
