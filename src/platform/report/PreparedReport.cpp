#include "platform/report/PreparedReport.h"

#include <cstring>

namespace fisc::report {

// ---------------------------------------------------------------- runs

TTextRuns::TTextRuns(std::span<const TTextRun> runs) {
  if (runs.empty()) return;
  size_t text = 0;
  for (const TTextRun& r : runs) text += r.Text.size();
  const size_t slots = kHead + runs.size() * sizeof(TSlot);
  if (runs.size() > UINT32_MAX || slots + text > UINT32_MAX) throw EReportError("Texto grande demais para a página.");
  block_ = std::make_unique_for_overwrite<char[]>(slots + text);
  const auto count = static_cast<uint32_t>(runs.size());
  std::memcpy(block_.get(), &count, kHead);
  size_t from = slots;
  for (size_t i = 0; i < runs.size(); ++i) {
    const TTextRun& r = runs[i];
    const TSlot slot{r.X, r.Baseline, static_cast<uint32_t>(from), static_cast<uint32_t>(r.Text.size())};
    std::memcpy(block_.get() + kHead + i * sizeof(TSlot), &slot, sizeof slot);
    if (!r.Text.empty()) std::memcpy(block_.get() + from, r.Text.data(), r.Text.size());
    from += r.Text.size();
  }
}

TTextRuns::TTextRuns(const TTextRuns& other) {
  if (!other.block_) return;
  const size_t n = other.BlockSize();
  block_ = std::make_unique_for_overwrite<char[]>(n);
  std::memcpy(block_.get(), other.block_.get(), n);
}

TTextRuns& TTextRuns::operator=(const TTextRuns& other) {
  if (this != &other) *this = TTextRuns(other);
  return *this;
}

size_t TTextRuns::size() const {
  if (!block_) return 0;
  uint32_t count = 0;
  std::memcpy(&count, block_.get(), kHead);
  return count;
}

TTextRuns::TSlot TTextRuns::Slot(size_t i) const {
  TSlot slot;
  std::memcpy(&slot, block_.get() + kHead + i * sizeof(TSlot), sizeof slot);
  return slot;
}

// The texts follow each other in run order, so the last one ends the block.
size_t TTextRuns::BlockSize() const {
  const TSlot last = Slot(size() - 1);
  return size_t{last.From} + last.Size;
}

TTextRun TTextRuns::operator[](size_t i) const {
  const TSlot s = Slot(i);
  return TTextRun{s.X, s.Baseline, std::string_view(block_.get() + s.From, s.Size)};
}

void TTextRuns::push_back(const TTextRun& run) {
  std::vector<TTextRun> all(begin(), end());
  all.push_back(run);
  *this = TTextRuns(all);
}

void TTextRuns::Offset(double dx, double dy) {
  for (size_t i = 0, n = size(); i < n; ++i) {
    TSlot s = Slot(i);
    s.X += dx;
    s.Baseline += dy;
    std::memcpy(block_.get() + kHead + i * sizeof(TSlot), &s, sizeof s);
  }
}

// ---------------------------------------------------------------- items

namespace {

struct Offset {
  double dx, dy;
  void operator()(TRectItem& r) const {
    r.Rect.Left += dx;
    r.Rect.Top += dy;
  }
  void operator()(TLineItem& l) const {
    l.X1 += dx;
    l.X2 += dx;
    l.Y1 += dy;
    l.Y2 += dy;
  }
  void operator()(TTextItem& t) const {
    t.Runs.Offset(dx, dy);
    t.Clip.Left += dx;
    t.Clip.Top += dy;
  }
  void operator()(TPictureItem& p) const {
    p.Rect.Left += dx;
    p.Rect.Top += dy;
    p.Clip.Left += dx;
    p.Clip.Top += dy;
  }
};

}  // namespace

void OffsetItem(TPageItem& item, double dx, double dy) { std::visit(Offset{dx, dy}, item); }

}  // namespace fisc::report
