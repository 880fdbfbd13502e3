#pragma once
// Breaking a text box's text into lines and placing the lines in the box:
// word wrap at blanks (a word wider than the box is cut between
// characters), alignment left, centre, right or justified (every line but
// the last of a paragraph stretched to the full width), vertical alignment,
// inner margins and extra line spacing.
#include <string>
#include <string_view>
#include <vector>

#include "platform/report/PreparedReport.h"
#include "platform/report/ReportMeasurer.h"
#include "platform/report/ReportObject.h"

namespace fisc::report {

struct TTextLine {
  std::string Text;
  double Width = 0;            // mm, as measured
  bool EndsParagraph = false;  // the last line before a line break or the end
};

// The lines of `text` under `obj`'s font, width, margins and word wrap.
// Empty text gives no lines.
std::vector<TTextLine> BreakText(const IReportMeasurer& measurer, const TReportObject& obj,
                                 std::string_view text);

// Height the lines need, top and bottom margins included.
double TextBlockHeight(const IReportMeasurer& measurer, const TReportObject& obj, size_t lineCount);

// Runs of the lines placed in `box` (page coordinates) by the object's
// alignments. Justified lines become one run per word. The runs' texts view
// `lines`, which must outlive them.
std::vector<TTextRun> PlaceText(const IReportMeasurer& measurer, const TReportObject& obj,
                                const std::vector<TTextLine>& lines, const TRectMM& box);

}  // namespace fisc::report
