#include <gtest/gtest.h>

#include "nfe/base/Currency.h"
#include "nfe/base/DateTime.h"
#include "nfe/base/EFiscNFeException.h"
#include "nfe/base/Win1252.h"

namespace fisc {
namespace {

TEST(DateTime, DayNumbersFollowTheHostEpoch) {
  struct Case {
    int y, m, d;
    double serial;
  } cases[] = {
      {1899, 12, 30, 0},  // the epoch itself
      {1900, 1, 1, 2},
      {2000, 2, 29, 36585},  // leap day of a century divisible by 400
      {2014, 5, 20, 41779},
      {1899, 12, 29, -1},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(EncodeDate(c.y, c.m, c.d), c.serial) << c.y << "-" << c.m << "-" << c.d;
    DateFields f = DecodeDate(c.serial);
    EXPECT_EQ(f.year, c.y);
    EXPECT_EQ(f.month, c.m);
    EXPECT_EQ(f.day, c.d);
  }
}

TEST(DateTime, TimeOfDayRoundTripsToTheMillisecond) {
  TDateTime v = EncodeDateTime(2014, 5, 20, 10, 11, 12, 345);
  TimeFields t = DecodeTime(v);
  EXPECT_EQ(t.hour, 10);
  EXPECT_EQ(t.minute, 11);
  EXPECT_EQ(t.second, 12);
  EXPECT_EQ(t.msec, 345);
  // 23:59:59.9996 rounds into the next day instead of giving 24:00.
  TimeFields late = DecodeTime(41779.0 + 0.99999999999);
  EXPECT_EQ(late.hour, 0);
  EXPECT_EQ(DecodeDate(41779.0 + 0.99999999999).day, 21);
}

TEST(DateTime, InvalidFieldsAreRefused) {
  EXPECT_THROW(EncodeDate(2013, 2, 29), EConvertError);
  EXPECT_THROW(EncodeDate(2014, 13, 1), EConvertError);
  EXPECT_THROW(EncodeTime(24, 0, 0), EConvertError);
  EXPECT_FALSE(TryEncodeDate(0, 1, 1));
  EXPECT_EQ(DayOfWeek(EncodeDate(2026, 12, 16)), 4);  // a Wednesday
}

TEST(Currency, RoundsToTheNearestTenThousandth) {
  EXPECT_EQ(Currency::FromDouble(12.34565).Raw(), 123457);
  EXPECT_EQ(Currency::FromDouble(-0.00005).Raw(), -1);
  EXPECT_EQ(Currency::FromDouble(0.1 + 0.2).Raw(), 3000);
  EXPECT_EQ(Currency::FromDouble(1e300).Raw(), 0);
  EXPECT_EQ(Currency::FromRaw(12345000).ToString(), "1234.5");
  EXPECT_EQ(Currency::FromRaw(-1).ToString(), "-0.0001");
  EXPECT_EQ((Currency::FromRaw(5) + Currency::FromRaw(7)).Raw(), 12);
}

TEST(Win1252, ConvertsBothWaysAndReplacesWhatItCannotHold) {
  EXPECT_EQ(Utf8ToWin1252("Ação €"), "A\xE7\xE3o \x80");
  EXPECT_EQ(Win1252ToUtf8("A\xE7\xE3o \x80"), "Ação €");
  EXPECT_EQ(Utf8ToWin1252("日本"), "??");
  EXPECT_EQ(Utf8ToWin1252("a\xFF" "b"), "a?b");  // stray byte
  EXPECT_EQ(Utf8ToWin1252("\xC3"), "?");  // truncated sequence
  EXPECT_FALSE(IsValidUtf8("\xC0\xAF"));  // overlong
  EXPECT_EQ(SanitizeUtf8("a\xFF"), "a\xEF\xBF\xBD");
}

}  // namespace
}  // namespace fisc
