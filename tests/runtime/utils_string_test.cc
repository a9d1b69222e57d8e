/*
 * Checks the text and date helpers: building a date from day, month and year, French month names,
 * right padding, number formatting with a point or the regional comma, character-position search,
 * clearing text arrays, and the clsTimer stopwatch. Lengths and positions count each accented
 * letter as one character. The timer tests give clsTimer a FakeClock whose counter is set before
 * each Debut, Fin or Cumul, so every measured interval is known exactly.
 */
#include "runtime/utils_string.h"

#include <functional>
#include <vector>

#include "gtest/gtest.h"

#include "runtime/text.h"
#include "runtime/timer.h"
#include "runtime/vb_date.h"
#include "runtime/vb_error.h"
#include "testing/test_env.h"

namespace remuvax {
namespace {

using testing::ErrorOf;

TEST(UtilsStringTest, ConstruitDateIsDayMonthYear) {
  // Serial 44197 is 1 January 2021. The arguments are day, month and year, in that order.
  EXPECT_EQ(ConstruitDate(1, 1, 2021), 44197);
  // Day first whatever the machine: 1 February, not 2 January.
  EXPECT_EQ(FormatDmy(ConstruitDate(1, 2, 2021)), "01/02/2021");
  EXPECT_EQ(FormatDmy(ConstruitDate(29, 2, 2020)), "29/02/2020");
  // An impossible date raises type mismatch instead of carrying over: 29 February 2021, month 0,
  // 31 April and day 0 all fail.
  EXPECT_EQ(ErrorOf([] { ConstruitDate(29, 2, 2021); }), kErrTypeMismatch);
  EXPECT_EQ(ErrorOf([] { ConstruitDate(1, 0, 2021); }), kErrTypeMismatch);
  EXPECT_EQ(ErrorOf([] { ConstruitDate(31, 4, 2021); }), kErrTypeMismatch);
  EXPECT_EQ(ErrorOf([] { ConstruitDate(0, 1, 2021); }), kErrTypeMismatch);
}

TEST(UtilsStringTest, NomMoisCountsCharactersOfAccentedNames) {
  const char* names[] = {"Janvier", "Février", "Mars",      "Avril",   "Mai",      "Juin",
                         "Juillet", "Août",    "Septembre", "Octobre", "Novembre", "Décembre"};
  for (int16_t m = 1; m <= 12; ++m) {
    SCOPED_TRACE(m);
    EXPECT_EQ(NomMois(m, 0), names[m - 1]);
  }
  // A nonzero year follows the name after two blanks; the test expects no year for 1990, while
  // 1991 and 2020 appear.
  EXPECT_EQ(NomMois(8, 2020), "Août  2020");
  EXPECT_EQ(NomMois(12, 1991), "Décembre  1991");
  EXPECT_EQ(NomMois(2, 1990), "Février");
  // Month 13 has an empty name, still followed by the year, while month 0 raises invalid argument.
  EXPECT_EQ(NomMois(13, 0), "");
  EXPECT_EQ(NomMois(13, 2020), "  2020");
  EXPECT_EQ(ErrorOf([] { NomMois(0, 2020); }), kErrInvalidArgument);
}

TEST(UtilsStringTest, CompleteDroiteAndVideEnDollar) {
  struct Case {
    const char* text;
    int16_t length;
    const char* expected;
  } cases[] = {
      {"abc", 5, "abc  "},   {"abcdef", 5, "abcdef"}, {"abcde", 5, "abcde"},
      {"Août", 6, "Août  "}, {"", 3, "   "},          {"x", -1, "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Text is padded with blanks up to length characters: Août has 4, so a length of 6 adds two.
    // Longer text and a negative length leave the text unchanged.
    EXPECT_EQ(CompleteDroite(c.text, c.length), c.expected);
  }
  // The accented name is padded to 20 characters, not 20 bytes.
  EXPECT_EQ(CharLength(CompleteDroite("Décembre", 20)), 20u);
  EXPECT_EQ(VideEnDollar(""), "$");
  EXPECT_EQ(VideEnDollar("115A"), "115A");
}

// The decimal value rounds half away from zero, so 2.675 and 1.005 give 2.68 and 1.01. 0
// placeholders pad with zeros, integer digits beyond the pattern are kept, non-numeric and empty
// text pass through, and an empty format gives the plain text.
TEST(UtilsStringTest, FormatPointWritesAPointAndRoundsHalfAwayFromZero) {
  struct Case {
    Variant value;
    const char* format;
    const char* expected;
  } cases[] = {
      {1234.5, "0.00", "1234.50"},
      {*Currency::Parse("2.345"), "0.00", "2.35"},
      {*Currency::Parse("-2.345"), "0.00", "-2.35"},
      {2.675, "0.00", "2.68"},  // the decimal value, not the double just below it
      {1.005, "0.00", "1.01"},
      {0.5, "0", "1"},
      {2.5, "0", "3"},
      {-2.5, "0", "-3"},
      {0.12345, "0.000", "0.123"},
      {*Currency::Parse("0.0005"), "0.000", "0.001"},
      {int32_t{1210}, "0", "1210"},
      {int32_t{7}, "00", "07"},
      {int16_t{-2}, "00", "-02"},
      {39.5, "0000.000", "0039.500"},
      {12345.5, "0000.000", "12345.500"},
      {12.5, "###0.00", "12.50"},
      {0.5, "#####0.00", "0.50"},
      {-1234567.891, "#####0.00", "-1234567.89"},
      {1e20, "0", "100000000000000000000"},
      {-0.001, "0.00", "-0.00"},  // the sign stays, as the language's Format writes it
      {Variant(), "0.00", "0.00"},
      {"12,5", "0.00", "12.50"},
      {"115A", "0", "115A"},  // text that is not a number passes unchanged
      {"", "0.00", ""},
      {Variant::Date(44197.5), "0.00", "44197.50"},
      {1.5, "", "1.5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.ToInvariantText() + " with " + c.format);
    EXPECT_EQ(FormatPoint(c.value, c.format), c.expected);
  }
  EXPECT_EQ(FormatPoint(*Currency::Parse("1234.5"), "0.00"), "1234.50");
  EXPECT_EQ(FormatPoint(1234.5, "0.00"), "1234.50");
  // FormatRegional takes the same patterns but writes the comma.
  EXPECT_EQ(FormatRegional(1234.5, "0.00"), "1234,50");
  EXPECT_EQ(FormatRegional(Variant(-3.25), "###0.00"), "-3,25");
  // Null raises invalid use of null, and a percent pattern raises invalid argument.
  EXPECT_EQ(ErrorOf([] { FormatPoint(Variant::Null(), "0.00"); }), kErrInvalidNull);
  EXPECT_EQ(ErrorOf([] { FormatPoint(1.5, "0.00%"); }), kErrInvalidArgument);
}

// Positions are 1-based and count characters: in ééaéa the first a is character 3. An empty search
// returns start while start is within the text and 0 beyond it; start 0 raises invalid argument.
TEST(UtilsStringTest, PositionCountsCharacters) {
  struct Case {
    int16_t start;
    const char* text;
    const char* searched;
    int16_t expected;
  } cases[] = {
      {3, "abcabc", "a", 4}, {3, "abcabc", "A", 0}, {1, "abcabc", "bc", 2}, {1, "Février", "v", 3},
      {3, "ééaéa", "a", 3},  {4, "ééaéa", "a", 5},  {2, "abc", "", 2},      {4, "abc", "", 0},
      {4, "abc", "c", 0},    {1, "", "", 0},        {1, "", "a", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " / " + c.searched + " from " + std::to_string(c.start));
    EXPECT_EQ(Position(c.start, c.text, c.searched), c.expected);
  }
  EXPECT_EQ(ErrorOf([] { Position(0, "abc", "a"); }), kErrInvalidArgument);
}

TEST(UtilsStringTest, RazTabStrEmptiesEveryElement) {
  std::vector<std::string> texts = {"a", "", "Août"};
  RazTabStr(texts);
  for (const std::string& t : texts) EXPECT_EQ(t, "");
}

// A millisecond counter the test moves by hand.
struct FakeClock {
  int64_t now = 0;
  // The lambda captures this, so the clock must outlive any timer given this source.
  clsTimer::TickSource Source() {
    return [this] { return now; };
  }
};

TEST(ClsTimerTest, TextsAndResultFromTheMillisecondCounter) {
  FakeClock clock;
  clsTimer timer(clock.Source());
  clock.now = 1000;
  // Debut at 1000 and Fin at 2500 measure 1500 ms, written with a comma as 1,5s.
  timer.Debut();
  clock.now = 2500;
  timer.Fin();
  EXPECT_EQ(timer.ResultatStr(), "  (temps=1,5s)");
  EXPECT_EQ(timer.ResultatMs(), Currency::FromInt(1'500'000'000));
  clock.now = 3000;
  // A second Fin still measures from the same Debut: 3000 - 1000 gives 2s.
  timer.Fin();
  EXPECT_EQ(timer.ResultatStr(), "  (temps=2s)");
}

TEST(ClsTimerTest, CumulAddsIntervalsMeasuredFromTheSameStart) {
  FakeClock clock;
  clsTimer timer(clock.Source());
  timer.InitCumul();
  clock.now = 100;
  timer.Debut();
  clock.now = 200;
  // Each Cumul adds the time since Debut: 200 - 100 = 100, then 350 - 100 = 250, for a total of
  // 350 ms. ResultatStr shows only the last interval.
  timer.Cumul();
  clock.now = 350;
  timer.Cumul();
  EXPECT_EQ(timer.cumul_ms(), 100 + 250);
  EXPECT_EQ(timer.ResultatCumulStr(), " (temps=0,35s)");
  EXPECT_EQ(timer.ResultatStr(), "  (temps=0,25s)");
  timer.InitCumul();
  EXPECT_EQ(timer.ResultatCumulStr(), " (temps=0s)");
}

TEST(ClsTimerTest, ATimingLineNeverFails) {
  FakeClock clock;
  clsTimer timer(clock.Source());
  // A counter passing the top of the 32-bit range between the two readings.
  clock.now = 2147483000;
  timer.Debut();
  clock.now = 2147484500;
  timer.Fin();
  EXPECT_EQ(timer.ResultatStr(), "  (temps=1,5s)");
  // Twenty days: the result is held at the largest amount instead of overflowing.
  clock.now += 20LL * 86'400'000;
  timer.Fin();
  EXPECT_EQ(timer.ResultatMs(), Currency::Max());

  // A default-constructed timer must still end no earlier than it started.
  clsTimer real;
  real.Debut();
  real.Fin();
  EXPECT_GE(real.end_ms(), real.start_ms());
}

}  // namespace
}  // namespace remuvax
