#pragma once
// A field's value in program form. Text is UTF-8 (converted from the table's
// code page); an empty date or number (all blanks in the record) is Null.
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace fisc::dbf {

struct DbfDate {
  int year = 0;
  int month = 0;
  int day = 0;
  auto operator<=>(const DbfDate&) const = default;
  // "YYYYMMDD", the form dates have inside the record and in DTOS().
  std::string ToDtos() const;
  // Parses "YYYYMMDD"; an invalid text gives false.
  static bool FromDtos(std::string_view text, DbfDate& out);
  bool Valid() const;
  // Julian day number (days since 4713 BC), as FoxPro stores dates in T
  // fields and index keys.
  std::int64_t JulianDay() const;
  static DbfDate FromJulianDay(std::int64_t jd);
};

struct DbfDateTime {
  DbfDate date;
  std::uint32_t millis = 0;  // since midnight
  auto operator<=>(const DbfDateTime&) const = default;
};

// Y fields: an exact amount in ten-thousandths.
struct DbfCurrency {
  std::int64_t units = 0;
  auto operator<=>(const DbfCurrency&) const = default;
};

// Which alternative holds what:
//   monostate   empty (blank date, blank number, null)
//   std::string C and M fields (trailing blanks of C removed), UTF-8
//   double      N, F, B fields
//   int64_t     I fields (and N fields without decimals, when set by callers)
//   bool        L fields
//   DbfDate     D fields
//   DbfDateTime T fields
//   DbfCurrency Y fields
using DbfValue = std::variant<std::monostate, std::string, double, std::int64_t, bool, DbfDate,
                              DbfDateTime, DbfCurrency>;

inline bool IsNull(const DbfValue& v) { return std::holds_alternative<std::monostate>(v); }

}  // namespace fisc::dbf
