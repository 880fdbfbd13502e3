#pragma once
// The result of preparing a report: pages of drawable items in millimetres
// from the top-left corner of the paper. Layout happens once; every backend
// (preview, printer, PDF) only draws these items, so all three show the
// same thing.
#include <string>
#include <variant>
#include <vector>

#include "platform/report/ReportPicture.h"
#include "platform/report/ReportTypes.h"

namespace fisc::report {

// A filled rectangle: box fills and bar-code bars.
struct TRectItem {
  TRectMM Rect;
  TColor Fill = clBlack;
};

struct TLineItem {
  double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  double Width = 0.5;  // points
  TColor Color = clBlack;
  TLineStyle Style = lsSolid;
};

// A piece of text on one line; X is its left end, Baseline its baseline.
struct TTextRun {
  double X = 0, Baseline = 0;
  std::string Text;
};

// The laid-out text of one text box. Runs are placed as if unrotated; a
// non-zero Angle (degrees, counter-clockwise) turns them around Center.
struct TTextItem {
  TFont Font;
  std::vector<TTextRun> Runs;
  bool Clipped = false;
  TRectMM Clip;  // in unrotated page coordinates
  double Angle = 0;
  TPointMM Center;
};

// A picture already fitted: it fills Rect, drawn only inside Clip.
struct TPictureItem {
  TRectMM Rect;
  TRectMM Clip;
  TPicture Picture;
};

using TPageItem = std::variant<TRectItem, TLineItem, TTextItem, TPictureItem>;

// Moves an item by (dx, dy) mm.
void OffsetItem(TPageItem& item, double dx, double dy);

struct TPreparedPage {
  double Width = 210, Height = 297;  // paper, mm
  std::vector<TPageItem> Items;      // in drawing order
};

class TPreparedReport {
 public:
  int PageCount() const { return static_cast<int>(pages_.size()); }
  bool Empty() const { return pages_.empty(); }
  const TPreparedPage& Page(int index) const { return pages_.at(static_cast<size_t>(index)); }
  TPreparedPage& Page(int index) { return pages_.at(static_cast<size_t>(index)); }
  const std::vector<TPreparedPage>& Pages() const { return pages_; }

  TPreparedPage& AddPage(double width, double height) {
    pages_.push_back(TPreparedPage{width, height, {}});
    return pages_.back();
  }
  // Drops the pages from `count` on (a cancelled or failed preparation).
  void Truncate(int count) {
    if (count >= 0 && static_cast<size_t>(count) < pages_.size()) pages_.resize(static_cast<size_t>(count));
  }
  void Clear() { pages_.clear(); }

 private:
  std::vector<TPreparedPage> pages_;
};

}  // namespace fisc::report
