#include "platform/report/PreparedReport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fisc::report {
namespace {

struct Piece {
  double x, baseline;
  std::string text;
};

std::vector<Piece> Read(const TTextRuns& runs) {
  std::vector<Piece> out;
  for (const TTextRun r : runs) out.push_back(Piece{r.X, r.Baseline, std::string(r.Text)});
  return out;
}

void ExpectRuns(const TTextRuns& runs, const std::vector<Piece>& want, const char* why) {
  std::vector<Piece> got = Read(runs);
  ASSERT_EQ(got.size(), want.size()) << why;
  EXPECT_EQ(runs.size(), want.size()) << why;
  EXPECT_EQ(runs.empty(), want.empty()) << why;
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].x, want[i].x) << why << ", run " << i;
    EXPECT_EQ(got[i].baseline, want[i].baseline) << why << ", run " << i;
    EXPECT_EQ(got[i].text, want[i].text) << why << ", run " << i;
  }
}

// The runs keep their own copy of every text, in order, whatever the texts
// hold: empty ones, bytes that are no UTF-8, a zero byte, a long one.
TEST(TextRuns, KeepEveryRunAndItsOwnCopyOfTheText) {
  const std::string longText(5000, 'x');
  struct Case {
    std::vector<Piece> runs;
    const char* why;
  } cases[] = {
      {{}, "no runs"},
      {{{1.5, 2.25, "DANFE"}}, "one run, the usual text box"},
      {{{0, 0, ""}}, "one empty text"},
      {{{10, 20, "aa"}, {14.5, 20, ""}, {19, 20, "cc"}}, "an empty text between others"},
      {{{-3, 1e6, std::string("a\0b", 3)}, {0.1, 0.2, "\xFF\xFE"}}, "a zero byte and stray bytes"},
      {{{5, 6, "São João"}, {7, 8, longText}}, "accented and long texts"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> texts;
    for (const Piece& r : c.runs) texts.push_back(r.text);
    std::vector<TTextRun> in;
    for (size_t i = 0; i < c.runs.size(); ++i) in.push_back(TTextRun{c.runs[i].x, c.runs[i].baseline, texts[i]});
    TTextRuns runs(in);
    for (std::string& t : texts) t.assign(t.size(), '?');  // the caller's texts change or end
    ExpectRuns(runs, c.runs, c.why);

    TTextRuns built;
    for (const Piece& r : c.runs) built.push_back(TTextRun{r.x, r.baseline, r.text});
    ExpectRuns(built, c.runs, c.why);
  }
}

TEST(TextRuns, CopiesAreIndependentAndOffsetMovesEveryRun) {
  TTextRuns a{{1, 2, "um"}, {3, 4, "dois"}};
  TTextRuns b = a;
  b.Offset(10, -1);
  ExpectRuns(a, {{1, 2, "um"}, {3, 4, "dois"}}, "the original stays");
  ExpectRuns(b, {{11, 1, "um"}, {13, 3, "dois"}}, "the copy moved");

  // A run added from a text of the same runs is read before the block is
  // made again.
  b.push_back(b.front());
  ExpectRuns(b, {{11, 1, "um"}, {13, 3, "dois"}, {11, 1, "um"}}, "a run of its own added again");

  a = b;
  a = a;
  ExpectRuns(a, Read(b), "assigned, then assigned to itself");
  TTextRuns moved = std::move(a);
  ExpectRuns(moved, Read(b), "moved");

  TTextRuns none;
  none.Offset(5, 5);
  TTextRuns noneCopy = none;
  ExpectRuns(noneCopy, {}, "no runs: offset and copy do nothing");
}

// Text items move with their box: runs, clip and the centre a rotation
// turns around.
TEST(PreparedItems, OffsetMovesEveryPartOfAnItem) {
  TTextItem t;
  t.Runs = TTextRuns{{12, 20, "x"}};
  t.Clip = TRectMM{10, 15, 40, 10};
  t.Angle = 90;
  TPageItem item = t;
  OffsetItem(item, 5, 100);
  const TTextItem& moved = std::get<TTextItem>(item);
  ExpectRuns(moved.Runs, {{17, 120, "x"}}, "runs");
  EXPECT_EQ(moved.Clip.Left, 15);
  EXPECT_EQ(moved.Clip.Top, 115);
  EXPECT_EQ(moved.Center().X, 35);
  EXPECT_EQ(moved.Center().Y, 120);

  TPageItem line = TLineItem{1, 2, 3, 4};
  OffsetItem(line, 1, 1);
  const TLineItem& l = std::get<TLineItem>(line);
  EXPECT_EQ(l.X1, 2);
  EXPECT_EQ(l.Y1, 3);
  EXPECT_EQ(l.X2, 4);
  EXPECT_EQ(l.Y2, 5);
}

}  // namespace
}  // namespace fisc::report
