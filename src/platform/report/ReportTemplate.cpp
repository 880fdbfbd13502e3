#include "platform/report/ReportTemplate.h"

namespace fisc::report {

const TReportPage* TReportTemplate::FindPage(std::string_view name) const {
  if (name.empty()) return nullptr;
  for (const auto& p : Pages)
    if (SameName(p.Name, name)) return &p;
  return nullptr;
}

const TReportBand* TReportTemplate::FindBand(std::string_view name) const {
  if (name.empty()) return nullptr;
  for (const auto& p : Pages)
    for (const auto& b : p.Bands)
      if (SameName(b.Name, name)) return &b;
  return nullptr;
}

const TReportObject* TReportTemplate::FindObject(std::string_view name) const {
  if (name.empty()) return nullptr;
  for (const auto& p : Pages)
    for (const auto& b : p.Bands)
      for (const auto& o : b.Objects)
        if (SameName(o.Name, name)) return &o;
  return nullptr;
}

TReportPage* TReportTemplate::FindPage(std::string_view name) {
  return const_cast<TReportPage*>(std::as_const(*this).FindPage(name));
}

TReportBand* TReportTemplate::FindBand(std::string_view name) {
  return const_cast<TReportBand*>(std::as_const(*this).FindBand(name));
}

TReportObject* TReportTemplate::FindObject(std::string_view name) {
  return const_cast<TReportObject*>(std::as_const(*this).FindObject(name));
}

}  // namespace fisc::report
