#include "platform/report/Barcode128.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/report/ReportTypes.h"

namespace fisc::report {
namespace {

// Elements (bar, space, bar, ...) of the symbol in units of the narrow width.
std::vector<double> Elements(const TBarcodeBars& b, double narrow) {
  std::vector<double> out;
  double x = 0;
  for (const TBar& bar : b.Bars) {
    if (bar.X > x + 1e-9) out.push_back((bar.X - x) / narrow);
    out.push_back(bar.Width / narrow);
    x = bar.X + bar.Width;
  }
  return out;
}

TEST(Barcode128, AccessKeyIsAllSubsetC) {
  const std::string key = "35180834128745000152550010000474501597356342";
  TBarcodeBars b = EncodeCode128(key, 1.0, 2);
  // Start C, 22 digit pairs, check symbol (11 modules each), stop (13).
  EXPECT_EQ(b.Modules, 24 * 11 + 13);
  EXPECT_DOUBLE_EQ(b.Width, 277);
  std::vector<double> e = Elements(b, 1.0);
  ASSERT_GE(e.size(), 6u);
  // Start C is 211232 (start A 211412, start B 211214): the subset shows at once.
  EXPECT_EQ(std::vector<double>(e.begin(), e.begin() + 6), (std::vector<double>{2, 1, 1, 2, 3, 2}));
  // The stop symbol ends with its two-module bar at the right edge.
  EXPECT_DOUBLE_EQ(b.Bars.back().X + b.Bars.back().Width, b.Width);
  EXPECT_DOUBLE_EQ(b.Bars.back().Width, 2);
}

TEST(Barcode128, WideElementsFollowTheRatio) {
  struct Case {
    double ratio;
    std::vector<double> start;  // start C elements in narrow widths
    const char* why;
  } cases[] = {
      {2, {2, 1, 1, 2, 3, 2}, "ratio 2 is the symbology's own proportion"},
      {3, {3, 1, 1, 3, 5, 3}, "each extra module adds ratio-1 narrow widths"},
      {0.5, {1, 1, 1, 1, 1, 1}, "ratios below 1 count as 1: every element one narrow width"},
  };
  for (const auto& c : cases) {
    TBarcodeBars b = EncodeCode128("1234", 0.25, c.ratio);
    std::vector<double> e = Elements(b, 0.25);
    ASSERT_GE(e.size(), 6u) << c.why;
    EXPECT_EQ(std::vector<double>(e.begin(), e.begin() + 6), c.start) << c.why;
  }
}

TEST(Barcode128, EmptyTextHasNoBarsAndOverlongTextIsRefused) {
  EXPECT_TRUE(EncodeCode128("", 1, 2).Bars.empty());
  try {
    EncodeCode128(std::string(400, '7') + "A", 1, 2);
    ADD_FAILURE() << "no error";
  } catch (const EReportError& e) {
    EXPECT_NE(std::string(e.what()).find("inválido"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace fisc::report
