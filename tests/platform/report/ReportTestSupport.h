#pragma once
// Shared fixtures of the report tests: a QApplication for the whole test
// program, in-memory data sets, a fixed-width measurer for layouts that do
// not depend on fonts, and readers of PDF output through poppler's tools.
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <QApplication>
#include <array>
#include <cstdio>
#include <filesystem>
#include <unistd.h>
#include <memory>
#include <optional>
#include <sys/wait.h>
#include <string>
#include <vector>

#include "platform/report/ReportData.h"
#include "platform/report/ReportMeasurer.h"

namespace fisc::report::testing {

// One QApplication for the test program (QT_QPA_PLATFORM=offscreen comes
// from ctest).
class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (!QCoreApplication::instance()) app_ = std::make_unique<QApplication>(argc_, argv_);
  }
  void TearDown() override { app_.reset(); }

 private:
  int argc_ = 1;
  char name_[16] = "report_test";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> app_;
};

inline ::testing::Environment* const kQtEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// A table held in memory: column names and rows of values.
class MemoryDataSet : public IReportDataSet {
 public:
  MemoryDataSet(std::string name, std::vector<std::string> columns)
      : name_(std::move(name)), columns_(std::move(columns)) {}

  MemoryDataSet& Row(std::vector<FieldValue> values) {
    values.resize(columns_.size());
    rows_.push_back(std::move(values));
    return *this;
  }
  MemoryDataSet& TextRow(const std::vector<std::string>& texts) {
    std::vector<FieldValue> v;
    for (const auto& t : texts) v.push_back(FieldValue::FromText(t));
    return Row(std::move(v));
  }

  std::string Name() const override { return name_; }
  int RecordCount() const override { return static_cast<int>(rows_.size()); }
  std::optional<FieldValue> Field(int row, std::string_view name) const override {
    for (size_t c = 0; c < columns_.size(); ++c)
      if (SameName(columns_[c], name)) return rows_.at(static_cast<size_t>(row))[c];
    return std::nullopt;
  }

 private:
  std::string name_;
  std::vector<std::string> columns_;
  std::vector<std::vector<FieldValue>> rows_;
};

class MemoryDataSource : public IReportDataSource {
 public:
  MemoryDataSet& Add(std::string name, std::vector<std::string> columns) {
    sets_.push_back(std::make_unique<MemoryDataSet>(std::move(name), std::move(columns)));
    return *sets_.back();
  }
  const IReportDataSet* DataSet(std::string_view name) const override {
    for (const auto& s : sets_)
      if (SameName(s->Name(), name)) return s.get();
    return nullptr;
  }

 private:
  std::vector<std::unique_ptr<MemoryDataSet>> sets_;
};

// Every character (code point) is 0.5 em wide; ascent 0.8 em, descent 0.2
// em, so a 10 pt line is 3.5278 mm high and each character 1.7639 mm wide.
class FixedMeasurer : public IReportMeasurer {
 public:
  static double Em(const TFont& f) { return f.Size * kMMPerPoint; }
  double TextWidth(const TFont& font, std::string_view utf8) const override {
    size_t n = 0;
    for (char c : utf8)
      if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return static_cast<double>(n) * 0.5 * Em(font);
  }
  TFontMetrics Metrics(const TFont& font) const override { return {0.8 * Em(font), 0.2 * Em(font)}; }
  std::optional<TPixelSize> PictureSize(const TPicture& p) const override {
    if (p.Empty()) return std::nullopt;
    if (!p.IsEncoded()) return TPixelSize{p.PixelWidth(), p.PixelHeight()};
    if (p.Encoded().rfind("IMG", 0) == 0) return TPixelSize{200, 100};  // fake "image files"
    return std::nullopt;
  }
};

// ---- external tools ----

inline bool HaveTool(const char* name) {
  std::string cmd = std::string("command -v ") + name + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

struct CommandResult {
  int Status = -1;
  std::string Output;  // stdout and stderr
};

inline CommandResult RunCommand(const std::string& command) {
  CommandResult r;
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf{};
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.Output.append(buf.data(), n);
  int status = pclose(p);
  r.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

inline std::string Quoted(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

// A word of a PDF page with its box in mm from the page's top-left corner.
struct PdfWord {
  std::string Text;
  double XMin, YMin, XMax, YMax;
};

struct PdfPage {
  double Width = 0, Height = 0;  // mm
  std::vector<PdfWord> Words;

  std::vector<const PdfWord*> Find(std::string_view text) const {
    std::vector<const PdfWord*> out;
    for (const auto& w : Words)
      if (w.Text == text) out.push_back(&w);
    return out;
  }
  const PdfWord* First(std::string_view text) const {
    auto all = Find(text);
    return all.empty() ? nullptr : all.front();
  }
};

// Pages and words of a PDF through "pdftotext -bbox-layout". Empty when the
// file cannot be read.
inline std::vector<PdfPage> ReadPdfWords(const std::filesystem::path& pdf) {
  std::vector<PdfPage> pages;
  auto html = std::filesystem::path(pdf).replace_extension(".bbox.html");
  CommandResult r = RunCommand("pdftotext -bbox-layout " + Quoted(pdf) + " " + Quoted(html));
  if (r.Status != 0) return pages;
  pugi::xml_document doc;
  if (!doc.load_file(html.c_str())) return pages;
  constexpr double kMM = 25.4 / 72.0;
  for (pugi::xpath_node pn : doc.select_nodes("//*[local-name()='page']")) {
    PdfPage page;
    page.Width = pn.node().attribute("width").as_double() * kMM;
    page.Height = pn.node().attribute("height").as_double() * kMM;
    for (pugi::xpath_node wn : pn.node().select_nodes(".//*[local-name()='word']")) {
      pugi::xml_node w = wn.node();
      page.Words.push_back(PdfWord{w.child_value(), w.attribute("xMin").as_double() * kMM,
                                   w.attribute("yMin").as_double() * kMM, w.attribute("xMax").as_double() * kMM,
                                   w.attribute("yMax").as_double() * kMM});
    }
    pages.push_back(std::move(page));
  }
  return pages;
}

// A fresh directory under the build tree for one test's files.
inline std::filesystem::path TestDir(const std::string& name) {
  // ctest runs each test case as its own process, several at once: the
  // process id keeps their files apart.
  auto dir = std::filesystem::path(FISC_BINARY_DIR) / "report_test_output" /
             (name + "_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

}  // namespace fisc::report::testing
