#include "platform/dbf/DbfValue.h"

#include <cstdio>

namespace fisc::dbf {

namespace {
bool Digits(std::string_view t) {
  for (char c : t)
    if (c < '0' || c > '9') return false;
  return true;
}
int Num(std::string_view t) {
  int v = 0;
  for (char c : t) v = v * 10 + (c - '0');
  return v;
}
bool Leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
}  // namespace

bool DbfDate::Valid() const {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
  const int max = kDays[month - 1] + ((month == 2 && Leap(year)) ? 1 : 0);
  return day <= max;
}

std::string DbfDate::ToDtos() const {
  if (!Valid()) return "        ";
  char buf[40];  // room for any int, so the compiler sees no truncation
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", year, month, day);
  return buf;
}

bool DbfDate::FromDtos(std::string_view text, DbfDate& out) {
  if (text.size() != 8 || !Digits(text)) return false;
  DbfDate d{Num(text.substr(0, 4)), Num(text.substr(4, 2)), Num(text.substr(6, 2))};
  if (!d.Valid()) return false;
  out = d;
  return true;
}

// Gregorian calendar to Julian day number (Fliegel & Van Flandern).
std::int64_t DbfDate::JulianDay() const {
  const std::int64_t y = year, m = month, d = day;
  const std::int64_t a = (14 - m) / 12;
  const std::int64_t yy = y + 4800 - a;
  const std::int64_t mm = m + 12 * a - 3;
  return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
}

DbfDate DbfDate::FromJulianDay(std::int64_t jd) {
  const std::int64_t a = jd + 32044;
  const std::int64_t b = (4 * a + 3) / 146097;
  const std::int64_t c = a - 146097 * b / 4;
  const std::int64_t d = (4 * c + 3) / 1461;
  const std::int64_t e = c - 1461 * d / 4;
  const std::int64_t m = (5 * e + 2) / 153;
  DbfDate out;
  out.day = static_cast<int>(e - (153 * m + 2) / 5 + 1);
  out.month = static_cast<int>(m + 3 - 12 * (m / 10));
  out.year = static_cast<int>(100 * b + d - 4800 + m / 10);
  return out;
}

}  // namespace fisc::dbf
