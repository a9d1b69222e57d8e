/*
 * Checks Variant's conversions and the numeric text helpers: integer conversions with half-to-even
 * rounding and range checks, the Str, regional and invariant texts, how empty and Null behave,
 * parsing and Val, the detection of numbers too large for a double, and the split of a double into
 * its significant decimal digits. Each table runs every case through the conversion and names it
 * with SCOPED_TRACE.
 */
#include "runtime/variant.h"

#include <functional>
#include <limits>
#include <optional>

#include "gtest/gtest.h"

#include "runtime/vb_date.h"
#include "runtime/vb_error.h"
#include "testing/test_env.h"

namespace remuvax {
namespace {

using testing::Cur;
using testing::ErrorOf;

// ToLong and ToInteger round half to even: 2.5 gives 2, -3.5 gives -4 and Cur 2.5 gives 2; true
// gives -1 and empty gives 0. ToInteger then checks the 16-bit range: 32767.5 rounds to 32768 and
// overflows, while -32768.5 rounds to -32768 and fits.
TEST(VariantTest, IntegerConversionsRoundHalfToEvenAndCheckTheRange) {
  struct Case {
    Variant value;
    int32_t clng;  // expected CLng
    int error16;   // error of CInt, 0 when it gives the same value as CLng
  } cases[] = {
      {2.5, 2, 0},
      {3.5, 4, 0},
      {-2.5, -2, 0},
      {-3.5, -4, 0},
      {0.5, 0, 0},
      {1.5, 2, 0},
      {2.4999, 2, 0},
      {Cur("2.5"), 2, 0},
      {Cur("3.5"), 4, 0},
      {Cur("-0.5"), 0, 0},
      {"2,5", 2, 0},
      {"2.5", 2, 0},
      {Variant(), 0, 0},
      {true, -1, 0},
      {32767.5, 32768, kErrOverflow},
      {-32768.5, -32768, 0},
      {40000, 40000, kErrOverflow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.ToInvariantText());
    EXPECT_EQ(c.value.ToLong(), c.clng);
    if (c.error16 == 0) {
      EXPECT_EQ(c.value.ToInteger(), c.clng);
    } else {
      EXPECT_EQ(ErrorOf([&] { c.value.ToInteger(); }), c.error16);
    }
  }
  // Going past ToLong's 32-bit range, Null, and text that is no number each raise their own error.
  EXPECT_EQ(ErrorOf([] { Variant(2147483647.5).ToLong(); }), kErrOverflow);
  EXPECT_EQ(ErrorOf([] { Variant(Cur("2147483648")).ToLong(); }), kErrOverflow);
  EXPECT_EQ(ErrorOf([] { Variant(1e300).ToLong(); }), kErrOverflow);
  EXPECT_EQ(ErrorOf([] { Variant::Null().ToLong(); }), kErrInvalidNull);
  EXPECT_EQ(ErrorOf([] { Variant("abc").ToInteger(); }), kErrTypeMismatch);
  // 2^63 as a double lies one above INT64_MAX, so rounding checked against the 64-bit range
  // overflows.
  EXPECT_EQ(ErrorOf([] { RoundHalfEvenChecked(9223372036854775808.0, INT64_MIN, INT64_MAX); }),
            kErrOverflow);
}

// Str puts a blank before a non-negative number and drops the 0 before the point (.5). It switches
// to exponent form, with at least two exponent digits, at 1E+15 and 1E-05. 0.1 + 0.2 prints .3.
TEST(VariantTest, StrPutsABlankBeforeNonNegativeNumbers) {
  struct Case {
    double value;
    const char* expected;
  } cases[] = {
      {0.5, " .5"}, {-0.5, "-.5"},    {5623.23, " 5623.23"}, {0, " 0"},        {-12.5, "-12.5"},
      {10, " 10"},  {1e15, " 1E+15"}, {2020, " 2020"},       {1e-5, " 1E-05"}, {0.1 + 0.2, " .3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(StrOf(c.value), c.expected);
  }
  EXPECT_EQ(StrOf(Cur("0.5")), " .5");
  EXPECT_EQ(StrOf(Cur("-12.5")), "-12.5");
  EXPECT_EQ(StrOf(Cur("5623.23")), " 5623.23");
}

// ToText writes the regional comma and Vrai/Faux; ToInvariantText writes a point and True/False.
// Both keep 15 significant digits (1.23456789012346E+17) and write dates day first, with the time
// only when it is not midnight and the date only when it is not day 0.
TEST(VariantTest, PlainTextUsesTheRegionalConventions) {
  struct Case {
    Variant value;
    const char* text;       // CStr
    const char* invariant;  // point decimal
  } cases[] = {
      {1.5, "1,5", "1.5"},
      {Cur("1234.5"), "1234,5", "1234.5"},
      {Cur("-0.0001"), "-0,0001", "-0.0001"},
      {1.5e-7, "1,5E-07", "1.5E-07"},
      {100000.0, "100000", "100000"},
      {123456789012345678.0, "1,23456789012346E+17", "1.23456789012346E+17"},
      {1e100, "1E+100", "1E+100"},
      {0.0001, "0,0001", "0.0001"},
      {int32_t{-42}, "-42", "-42"},
      {true, "Vrai", "True"},
      {false, "Faux", "False"},
      {Variant::Date(44197), "01/01/2021", "01/01/2021"},
      {Variant::Date(44197.5729166667), "01/01/2021 13:45:00", "01/01/2021 13:45:00"},
      {Variant::Date(0), "00:00:00", "00:00:00"},
      {Variant(), "", ""},
      {"Août", "Août", "Août"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.invariant);
    EXPECT_EQ(c.value.ToText(), c.text);
    EXPECT_EQ(c.value.ToInvariantText(), c.invariant);
  }
  EXPECT_EQ(ErrorOf([] { Variant::Null().ToText(); }), kErrInvalidNull);
}

TEST(VariantTest, EmptyCountsAsZeroAndNullIsAnError) {
  Variant empty;
  // Empty reads as 0, as an amount of 0 and as False, and counts as numeric; Null and dates do
  // not.
  EXPECT_TRUE(empty.IsNumeric());
  EXPECT_EQ(empty.ToDouble(), 0);
  EXPECT_EQ(empty.ToCurrency(), Currency());
  EXPECT_FALSE(empty.ToBool());
  EXPECT_FALSE(Variant::Null().IsNumeric());
  EXPECT_FALSE(Variant::Date(1).IsNumeric());
  EXPECT_EQ(ErrorOf([] { Variant::Null().ToDouble(); }), kErrInvalidNull);
  EXPECT_EQ(ErrorOf([] { Variant::Null().ToCurrency(); }), kErrInvalidNull);
  // Text keeps its exact decimal value on the way to an amount.
  EXPECT_EQ(Variant("0,00015").ToCurrency().raw(), 2);
  EXPECT_EQ(Variant("21474836.4799").ToCurrency().raw(), 214748364799);
  EXPECT_EQ(ErrorOf([] { Variant("1e300").ToCurrency(); }), kErrOverflow);
  // Vrai reads as true, and date text is read day first: 01/02/2021 is 1 February.
  EXPECT_TRUE(Variant("Vrai").ToBool());
  EXPECT_EQ(Variant("01/02/2021").ToDate(), *TryMakeDate(2021, 2, 1));
}

TEST(VariantTest, ParseNumberAndVal) {
  struct Case {
    const char* text;
    std::optional<double> parsed;
    double val;
  } cases[] = {
      {"1,5", 1.5, 1},
      {"1.5", 1.5, 1.5},
      {" -2 ", -2, -2},
      {"1E3", 1000, 1000},
      {"&HFF", 255, 255},
      {"&HFFFF", -1, -1},
      {".5", 0.5, 0.5},
      {"5.", 5, 5},
      {"", std::nullopt, 0},
      {"abc", std::nullopt, 0},
      {"1.2.3", std::nullopt, 1.2},
      {"- 5", -5, -5},
      {"2.5abc", std::nullopt, 2.5},
      {" 1 2 3", std::nullopt, 123},
      {"-3.7e1xyz", std::nullopt, -37},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseNumber(c.text), c.parsed);
    EXPECT_DOUBLE_EQ(Val(c.text), c.val);
  }
}

// A number beyond the largest double is told apart from text that is no number, and from one too
// small to be told from 0: its infinity, which every conversion refuses.
TEST(VariantTest, NumbersBeyondADouble) {
  // 0.001E400 is still 1E397, past the largest double, while 1000E-700 is only 1E-697 and 0E400 is
  // zero.
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* text;
    std::optional<double> trop_grand;
  } cases[] = {
      {"1E400", inf},
      {" -1e400 ", -inf},
      {"0.001E400", inf},
      {"1,5D999", inf},
      {"1E308", std::nullopt},
      {"1E-400", std::nullopt},
      {"1000E-700", std::nullopt},
      {"0E400", std::nullopt},
      {"1E400x", std::nullopt},
      {"abc", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(NombreTropGrand(c.text), c.trop_grand);
  }
  // An infinity passed to FromDouble raises overflow.
  EXPECT_EQ(ErrorOf([&] { Currency::FromDouble(inf); }), kErrOverflow);
}

TEST(VariantTest, DecimalDigitsAreFifteenSignificantDigits) {
  // 2.675 gives the digits 2675 with exponent 0, the power of ten of the first digit. -0.000123
  // gives 123 with exponent -4 and sets negative. Zero has no digits.
  DecimalDigits d = DecimalDigitsOf(2.675);
  EXPECT_EQ(std::string(d.digits, static_cast<size_t>(d.count)), "2675");
  EXPECT_EQ(d.exponent, 0);
  d = DecimalDigitsOf(-0.000123);
  EXPECT_EQ(std::string(d.digits, static_cast<size_t>(d.count)), "123");
  EXPECT_EQ(d.exponent, -4);
  EXPECT_TRUE(d.negative);
  EXPECT_EQ(DecimalDigitsOf(0).count, 0);
}

}  // namespace
}  // namespace remuvax
