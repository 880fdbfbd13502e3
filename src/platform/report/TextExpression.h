#pragma once
// The texts of text boxes and bar codes: literal text with expressions in
// brackets.
//
//   [Dataset.Field]   a field of the current row of a data set; names are
//                     matched without regard to letter case
//   [Name]            a report variable, or one of the built-ins Page (page
//                     number within the preparation), Line (row number
//                     within the data band), Date, Time and Now (the moment
//                     the preparation started)
//   [expr|format]     the value under a display format (DisplayFormat.h);
//                     without one, the object's DisplayFormat applies
//   [[                a literal "["; a "]" outside an expression is literal
//
// A value is inserted as it is: brackets inside a field's text are not
// expressions.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/report/ReportData.h"

namespace fisc::report {

struct TTextSegment {
  bool IsExpression = false;
  std::string Text;     // literal text, or the whole expression as written (for messages)
  std::string DataSet;  // "Emitente" in [Emitente.XNome]; empty for a variable or built-in
  std::string Name;     // "XNome", or the variable / built-in name
  bool HasFormat = false;
  std::string Format;
};

// Splits a text into literal and expression segments. Throws EReportError
// naming the position for an unclosed "[" or a malformed expression.
std::vector<TTextSegment> ParseTextTemplate(std::string_view text);

// True when the text holds at least one expression (cheap pre-check).
bool HasExpressions(std::string_view text);

using TExpressionResolver = std::function<FieldValue(const TTextSegment&)>;

// Joins the segments, each expression replaced by its formatted value.
std::string ExpandText(const std::vector<TTextSegment>& segments, const TExpressionResolver& resolve,
                       std::string_view defaultFormat, bool hideZeros);

}  // namespace fisc::report
