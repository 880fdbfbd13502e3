#pragma once
// The result of preparing a report: pages of drawable items in millimetres
// from the top-left corner of the paper. Layout happens once; every backend
// (preview, printer, PDF) only draws these items, so all three show the
// same thing.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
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
// Text is a view: into the TTextRuns that holds the run, or, on the way in,
// into whatever the caller keeps alive until the run is stored.
struct TTextRun {
  double X = 0, Baseline = 0;
  std::string_view Text;
};

// The runs of one text item, with their text, in one allocation of their
// own: a page holds thousands of text boxes, nearly all of one short run.
// Reads give TTextRun values whose Text views this object's bytes (valid
// until it changes or ends).
class TTextRuns {
 public:
  TTextRuns() = default;
  explicit TTextRuns(std::span<const TTextRun> runs);
  TTextRuns(std::initializer_list<TTextRun> runs) : TTextRuns(std::span<const TTextRun>(runs)) {}
  TTextRuns(const TTextRuns& other);
  TTextRuns& operator=(const TTextRuns& other);
  TTextRuns(TTextRuns&&) noexcept = default;
  TTextRuns& operator=(TTextRuns&&) noexcept = default;

  size_t size() const;
  bool empty() const { return size() == 0; }
  TTextRun operator[](size_t i) const;
  TTextRun front() const { return (*this)[0]; }
  TTextRun back() const { return (*this)[size() - 1]; }

  // Copies the run and its text in (the whole block is made again: for
  // building by hand, not for long lists).
  void push_back(const TTextRun& run);
  // Moves every run by (dx, dy) mm.
  void Offset(double dx, double dy);

  class const_iterator {
   public:
    using value_type = TTextRun;
    using difference_type = std::ptrdiff_t;
    const_iterator() = default;
    const_iterator(const TTextRuns* runs, size_t i) : runs_(runs), i_(i) {}
    TTextRun operator*() const { return (*runs_)[i_]; }
    const_iterator& operator++() {
      ++i_;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator old = *this;
      ++i_;
      return old;
    }
    bool operator==(const const_iterator& o) const { return i_ == o.i_; }

   private:
    const TTextRuns* runs_ = nullptr;
    size_t i_ = 0;
  };
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size()}; }

 private:
  // The block: the run count, then per run its position and where its text
  // lies in the block, then the texts. Read and written with memcpy, so the
  // bytes need no alignment.
  struct TSlot {
    double X, Baseline;
    uint32_t From, Size;
  };
  static constexpr size_t kHead = sizeof(uint32_t);
  TSlot Slot(size_t i) const;
  size_t BlockSize() const;

  std::unique_ptr<char[]> block_;  // null: no runs
};

// A font as text items hold it: shared, since a page has thousands of texts
// in a handful of fonts.
using TSharedFont = std::shared_ptr<const TFont>;

// The laid-out text of one text box. Runs are placed as if unrotated; a
// non-zero Angle (degrees, counter-clockwise) turns them around the centre
// of the box (Clip).
struct TTextItem {
  TSharedFont Font = std::make_shared<const TFont>();
  TTextRuns Runs;
  bool Clipped = false;
  TRectMM Clip;  // the box, in unrotated page coordinates
  double Angle = 0;
  TPointMM Center() const { return TPointMM{Clip.Left + Clip.Width / 2, Clip.Top + Clip.Height / 2}; }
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
