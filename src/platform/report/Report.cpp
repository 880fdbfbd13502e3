#include "platform/report/Report.h"

#include "platform/report/DisplayFormat.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/TemplateJson.h"

namespace fisc::report {

TReportBand& TReportContext::Band(std::string_view name) {
  if (TReportBand* b = FindBand(name)) return *b;
  throw EReportError("Banda \"" + std::string(name) + "\" não encontrada.");
}

TReportObject& TReportContext::Object(std::string_view name) {
  if (TReportObject* o = FindObject(name)) return *o;
  throw EReportError("Objeto \"" + std::string(name) + "\" não encontrado.");
}

std::string TReportContext::Text(std::string_view expression) { return FormatValue(Value(expression), ""); }

void TReport::LoadFromFile(const std::string& path) { Template = LoadTemplateFile(path); }

void TReport::LoadFromString(std::string_view json) { Template = ParseTemplate(json); }

void TReport::OnBeforePrint(std::string_view name, TBeforePrintHandler handler) {
  for (auto& [n, h] : handlers_) {
    if (SameName(n, name)) {
      h = std::move(handler);
      return;
    }
  }
  handlers_.emplace_back(std::string(name), std::move(handler));
}

FieldValue* TReport::FindVariable(std::string_view name) {
  for (auto& [n, v] : variables_)
    if (SameName(n, name)) return &v;
  return nullptr;
}

void TReport::SetVariable(std::string_view name, FieldValue value) {
  if (FieldValue* v = FindVariable(name)) {
    *v = std::move(value);
    return;
  }
  variables_.emplace_back(std::string(name), std::move(value));
}

FieldValue TReport::Variable(std::string_view name) const {
  for (const auto& [n, v] : variables_)
    if (SameName(n, name)) return v;
  return FieldValue{};
}

bool TReport::UsesTotalPages() const {
  for (const TReportPage& page : Template.Pages)
    for (const TReportBand& band : page.Bands)
      for (const TReportObject& obj : band.Objects)
        if (obj.Text.find("TotalPages") != std::string::npos) return true;
  return false;
}

bool TReport::PrepareReport(bool clearLastReport) {
  if (!measurer_) throw EReportError("Relatório sem medidor de texto: não é possível prepará-lo.");
  // A failed or cancelled preparation must leave the earlier pages as they
  // were, so the old pages are set aside rather than dropped.
  TPreparedReport saved;
  if (clearLastReport) std::swap(saved, prepared_);
  int keep = prepared_.PageCount();
  auto undo = [&] {
    prepared_.Truncate(keep);
    if (clearLastReport) std::swap(saved, prepared_);
  };
  bool ok = true;
  try {
    totalPages_ = 0;
    if (UsesTotalPages()) {
      TReportEngine counting(*this, *measurer_, true);
      ok = counting.Run();
      totalPages_ = prepared_.PageCount() - keep;
      prepared_.Truncate(keep);
    }
    if (ok) {
      TReportEngine engine(*this, *measurer_);
      ok = engine.Run();
    }
  } catch (...) {
    undo();
    throw;
  }
  if (!ok) undo();
  return ok;
}

}  // namespace fisc::report
