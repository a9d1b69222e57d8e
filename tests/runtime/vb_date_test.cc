/*
 * Checks date serials, which count days from 30 December 1899 and hold the time as a fraction. The
 * tests cover building serials and splitting them back, negative serials, the carries in
 * DateSerial, reading day-first and ISO text, the text forms, and overflow outside 1 January 100
 * to 31 December 9999.
 */
#include "runtime/vb_date.h"

#include <cmath>

#include "gtest/gtest.h"

#include "runtime/vb_error.h"

namespace remuvax {
namespace {

// 1 January 1900 is serial 2, and 29 February 1900 is refused. ASSERT ends the test at the first
// serial that differs, so YmdOf is never run on a wrong value.
TEST(VbDateTest, SerialsRoundTrip) {
  struct Case {
    int y, m, d;
    double serial;
  } cases[] = {
      {1899, 12, 30, 0},   {1899, 12, 29, -1},   {1900, 1, 1, 2},         {2000, 2, 29, 36585},
      {2021, 1, 1, 44197}, {2024, 2, 29, 45351}, {9999, 12, 31, 2958465}, {100, 1, 1, -657434},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.serial);
    ASSERT_EQ(TryMakeDate(c.y, c.m, c.d), c.serial);
    Ymd back = YmdOf(c.serial);
    EXPECT_EQ(back.year, c.y);
    EXPECT_EQ(back.month, c.m);
    EXPECT_EQ(back.day, c.d);
  }
  EXPECT_FALSE(TryMakeDate(2021, 2, 29));
  EXPECT_FALSE(TryMakeDate(1900, 2, 29));
  EXPECT_FALSE(TryMakeDate(2021, 13, 1));
  EXPECT_FALSE(TryMakeDate(99, 1, 1));
}

TEST(VbDateTest, BeforeTheOriginTheFractionIsStillTheTime) {
  // -1.25 is 6 a.m. on 29 December 1899, not 6 p.m. on 28 December.
  EXPECT_EQ(WithTime(-1, 6, 0, 0), -1.25);
  // -1.25 splits into day -1 and time 0.25, and -2.5 into day -2 at noon.
  DateTimeParts p = PartsOf(-1.25);
  EXPECT_EQ(p.date.day, 29);
  EXPECT_EQ(p.hour, 6);
  EXPECT_EQ(FormatGeneralDate(-1.25), "29/12/1899 06:00:00");
  EXPECT_EQ(FormatGeneralDate(-2.5), "28/12/1899 12:00:00");
  EXPECT_EQ(FormatGeneralDate(0.5), "12:00:00");
  // A time that rounds to midnight carries into the next day.
  EXPECT_EQ(FormatGeneralDate(44196.999999999), "01/01/2021");
}

// Months outside 1..12 carry into the year, and days past the month's end carry forward. Day 0 is
// the last day of the previous month, and 31 'February 2022' becomes 3 March.
TEST(VbDateTest, DateSerialCarriesMonthsAndDays) {
  struct Case {
    int y, m, d;
    const char* expected;
  } cases[] = {
      {2021, 13, 1, "2022-01-01"}, {2021, 0, 1, "2020-12-01"},   {2021, 3, 0, "2021-02-28"},
      {2020, 3, 0, "2020-02-29"},  {2021, -1, 15, "2020-11-15"}, {2021, 14, 31, "2022-03-03"},
      {2021, 25, 1, "2023-01-01"}, {2021, 1, 366, "2022-01-01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(FormatSqlDate(DateSerial(c.y, c.m, c.d)), c.expected);
  }
}

// Day and month may have one digit, but the year needs four. A space or T separates the time, and
// fractional seconds are dropped. Impossible dates, an hour of 25 and other text give nullopt.
TEST(VbDateTest, ParseDateReadsDayFirstAndIsoForms) {
  const double feb1 = *TryMakeDate(2021, 2, 1);
  struct Case {
    const char* text;
    std::optional<double> expected;
  } cases[] = {
      {"01/02/2021", feb1},
      {"1/2/2021", feb1},
      {"2021-02-01", feb1},
      {" 2021-02-01 ", feb1},
      {"01/02/2021 13:45", WithTime(feb1, 13, 45, 0)},
      {"2021-02-01T13:45:30", WithTime(feb1, 13, 45, 30)},
      {"2021-02-01 13:45:30.123", WithTime(feb1, 13, 45, 30)},
      {"29/02/2021", std::nullopt},
      {"01/02/21", std::nullopt},
      {"2021-02-01 25:00", std::nullopt},
      {"abc", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseDate(c.text), c.expected);
  }
}

TEST(VbDateTest, TextForms) {
  const double d = WithTime(*TryMakeDate(2021, 2, 3), 4, 5, 6);
  EXPECT_EQ(FormatDmy(d), "03/02/2021");
  EXPECT_EQ(FormatSqlDate(d), "2021-02-03");
  EXPECT_EQ(FormatSqlDateTime(d), "2021-02-03 04:05:06");
  EXPECT_EQ(FormatGeneralDate(d), "03/02/2021 04:05:06");
  EXPECT_EQ(FormatGeneralDate(*TryMakeDate(2021, 2, 3)), "03/02/2021");
  EXPECT_EQ(FormatGeneralDate(0), "00:00:00");
}

// Serials beyond 1 January 100 .. 31 December 9999 (or not numbers) overflow instead of reaching a
// conversion to an integer that does not hold them.
TEST(VbDateTest, OutOfRangeSerialsOverflow) {
  const double nan = std::nan("");
  for (double serial : {1E19, -1E19, 2958466.0, -657435.0, nan, HUGE_VAL}) {
    SCOPED_TRACE(serial);
    for (auto convert :
         {+[](double d) { return FormatGeneralDate(d); }, +[](double d) { return FormatDmy(d); },
          +[](double d) { return FormatSqlDateTime(d); }}) {
      try {
        convert(serial);
        ADD_FAILURE() << "no error";
      } catch (const VbError& e) {
        EXPECT_EQ(e.number(), kErrOverflow);
      }
    }
  }
  // A time fraction on the last or the first day stays in range: the first serial minus 0.5 is
  // noon on 1 January 100.
  EXPECT_EQ(FormatDmy(*TryMakeDate(9999, 12, 31) + 0.5), "31/12/9999");
  EXPECT_EQ(FormatGeneralDate(kFirstDateSerial - 0.5), "01/01/0100 12:00:00");
}

}  // namespace
}  // namespace remuvax
