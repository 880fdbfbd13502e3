#pragma once
// The data a report reads: named data sets of rows, each row a set of named
// fields. Anything that holds tables in memory (the DANFE data sets, a test
// fixture) publishes them to the engine through these two interfaces.
//
// Header-only and free of any toolkit on purpose: libraries without Qt
// implement it and the report engine (which has Qt) consumes it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace fisc::report {

// Kind of a field value. Dates, date-times and times are day numbers from
// 1899-12-30 with the time of day as the fraction (the host convention).
enum TFieldKind : int { fkNull, fkText, fkInteger, fkFloat, fkDate, fkDateTime, fkTime, fkBytes };

// One field of one row. A field that exists but was never set is fkNull and
// prints as empty text.
struct FieldValue {
  TFieldKind Kind = fkNull;
  std::string Text;     // fkText: UTF-8 text; fkBytes: the raw bytes (e.g. a picture file)
  int64_t Integer = 0;  // fkInteger
  double Number = 0;    // fkFloat; day number for fkDate, fkDateTime and fkTime

  static FieldValue FromText(std::string text) {
    FieldValue v;
    v.Kind = fkText;
    v.Text = std::move(text);
    return v;
  }
  static FieldValue FromInteger(int64_t value) {
    FieldValue v;
    v.Kind = fkInteger;
    v.Integer = value;
    return v;
  }
  static FieldValue FromFloat(double value) {
    FieldValue v;
    v.Kind = fkFloat;
    v.Number = value;
    return v;
  }
  static FieldValue FromDate(double day, TFieldKind kind = fkDate) {
    FieldValue v;
    v.Kind = kind;
    v.Number = day;
    return v;
  }
  static FieldValue FromBytes(std::string bytes) {
    FieldValue v;
    v.Kind = fkBytes;
    v.Text = std::move(bytes);
    return v;
  }

  bool IsNull() const { return Kind == fkNull; }
  bool IsNumeric() const { return Kind == fkInteger || Kind == fkFloat; }
};

// A named table. The engine reads it only while preparing a report, on the
// caller's thread.
class IReportDataSet {
 public:
  virtual ~IReportDataSet() = default;

  // The name templates use ("Emitente" in "[Emitente.XNome]").
  virtual std::string Name() const = 0;

  // Number of rows; 0 for an empty table.
  virtual int RecordCount() const = 0;

  // Field `name` of row `row`, the name compared without regard to ASCII
  // letter case. nullopt when the table has no such field (a template error
  // the engine reports); FieldValue{} (fkNull) when the field exists but is
  // unset. REQUIRES: 0 <= row < RecordCount().
  virtual std::optional<FieldValue> Field(int row, std::string_view name) const = 0;
};

// Gives data sets by name.
class IReportDataSource {
 public:
  virtual ~IReportDataSource() = default;

  // The data set called `name` (ASCII case-insensitive), or nullptr. The
  // pointer must stay valid until the preparation that asked for it ends.
  virtual const IReportDataSet* DataSet(std::string_view name) const = 0;
};

// ASCII case-insensitive name comparison, as data-set, field, band, object and
// variable names are matched.
inline bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace fisc::report
