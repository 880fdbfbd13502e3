#pragma once
// How a report prints a value. Brazilian separators throughout: "." groups
// thousands and "," marks decimals, whatever the process locale says (the
// C locale is never consulted).
//
// Formats:
//   ""            the value's default text: text as is; integers plainly;
//                 floats with up to 15 significant digits ("1234,5"); dates
//                 "dd/mm/yyyy", date-times "dd/mm/yyyy hh:nn:ss", times
//                 "hh:nn:ss"; a zero date prints as empty text
//   "%[w][.p]n"   thousands separators and p decimals ("%2.2n": 1.234,50)
//   "%[w][.p]f"   p decimals, no separators;  "%[w][.p]d": integer, at least
//                 p digits; w pads with blanks on the left
//   number picture, as "0.00", ",0.00##", "000", "#,##0.00 %": "0" a digit
//                 always shown, "#" a digit shown when significant, a ","
//                 in the integer part asks for thousands separators, "."
//                 is the decimal point; other characters and quoted texts
//                 are copied; up to three sections "positive;negative;zero"
//   date picture  for date and time values: d dd m mm yy yyyy h hh n nn s ss
//                 zzz (m after h, or before s, means minutes)
//
// Rounding is half away from zero on the value's 15 significant digits, so
// 2.675 prints as 2,68, as a person would round it.
#include <optional>
#include <string>
#include <string_view>

#include "platform/report/ReportData.h"

namespace fisc::report {

// The printed text of `value` under `format`; with `hideZeros`, a numeric
// value equal to zero prints as empty text. Text that reads as a number
// ("12.5", "7", "1,5") is formatted as one under a number format; other text
// prints as is. Throws EReportError for a malformed "%" format.
std::string FormatValue(const FieldValue& value, std::string_view format, bool hideZeros = false);

// A number under a "%" format or a number picture (empty: default text).
std::string FormatNumber(double value, std::string_view format);

// A day number under a date picture.
std::string FormatDateTime(double day, std::string_view format);

// "12.5", "-7", "1,25" as a number; nullopt for anything else.
std::optional<double> ParseNumberText(std::string_view text);

}  // namespace fisc::report
