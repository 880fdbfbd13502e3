#include "platform/report/PreparedReport.h"

namespace fisc::report {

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
    for (auto& r : t.Runs) {
      r.X += dx;
      r.Baseline += dy;
    }
    t.Clip.Left += dx;
    t.Clip.Top += dy;
    t.Center.X += dx;
    t.Center.Y += dy;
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
