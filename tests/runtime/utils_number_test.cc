/*
 * Checks the numeric helpers: rounding to a count of decimals under three rules, where a negative
 * count rounds to tens and beyond; reading numeric text written with a comma or a point;
 * remainder, minimum, maximum and truncation of amounts; and resetting whole arrays. The rounding
 * tables mix Cur amounts, doubles, text and integers, since each kind must keep its own
 * arithmetic. Errors are checked by comparing ErrorOf's result with the expected error number.
 */
#include "runtime/utils_number.h"

#include <functional>
#include <vector>

#include "gtest/gtest.h"

#include "runtime/vb_error.h"
#include "testing/test_env.h"

namespace remuvax {
namespace {

using testing::Cur;
using testing::ErrorOf;

// One rounding case: value is a Variant, so amounts, doubles, text, integers, empty and booleans
// share one table, and expected is the double the call must return.
struct RoundCase {
  Variant value;
  int32_t decimals;
  double expected;
};

TEST(ArrondiTest, EachKindKeepsItsArithmetic) {
  // Halves round away from zero: 2.5 at 0 decimals gives 3 and -2.5 gives -3. At -1 decimals
  // 1234.5 goes to 1230, while the exact integer 1235 goes up to 1240. true counts as -1.
  const RoundCase cases[] = {
      {Cur("2.345"), 2, 2.35},
      {Cur("-2.345"), 2, -2.35},
      {Cur("2.675"), 2, 2.68},  // exact amount
      {2.675, 2, 2.67},         // the double lies just below 2.675
      {"2.675", 2, 2.67},       // numeric text is a double
      {"2,675", 2, 2.67},
      {-2.675, 2, -2.67},
      {0.5, 0, 1},
      {1.5, 0, 2},
      {2.5, 0, 3},
      {-2.5, 0, -3},
      {Cur("1234.5"), -1, 1230},
      {1234.5, -1, 1230},
      {int32_t{1235}, -1, 1240},  // integers are exact
      {int16_t{-1235}, -1, -1240},
      {0.03125, 4, 0.0313},
      {Cur("1.2345"), 4, 1.2345},
      {Cur("0"), 3, 0},
      {Variant(), 2, 0},  // empty counts as 0
      {true, 2, -1},
      // Beyond the 32-bit range of the scaled value: legitimate amounts must not overflow.
      {Cur("21474836.475"), 2, 21474836.48},
      {Cur("-123456789.125"), 2, -123456789.13},
      {123456789.125, 2, 123456789.13},
      {Cur("214748.36475"), 4, 214748.3648},
  };
  for (const RoundCase& c : cases) {
    // The trace names a failing case by its point-decimal text and its decimal count.
    SCOPED_TRACE(c.value.ToInvariantText() + " at " + std::to_string(c.decimals));
    EXPECT_DOUBLE_EQ(Arrondi(c.value, c.decimals), c.expected);
  }
  // The typed overloads agree with the variant forms.
  EXPECT_DOUBLE_EQ(Arrondi(Cur("2.675"), 2), 2.68);
  EXPECT_DOUBLE_EQ(Arrondi(2.675, 2), 2.67);
  EXPECT_DOUBLE_EQ(Arrondi(1235, -1), 1240);
}

TEST(ArrondiTest, ArrondiSupRoundsAwayFromZero) {
  const RoundCase cases[] = {
      {Cur("1.231"), 2, 1.24}, {Cur("-1.231"), 2, -1.24},
      {Cur("1.23"), 2, 1.23},  {1.231, 2, 1.24},
      {1.23, 2, 1.23},         {-1.23, 2, -1.23},
      {"0,001", 2, 0.01},      {Cur("1234.5"), -1, 1240},
      {int32_t{7}, 0, 7},      {Cur("30000000.001"), 2, 30000000.01},
  };
  for (const RoundCase& c : cases) {
    SCOPED_TRACE(c.value.ToInvariantText() + " at " + std::to_string(c.decimals));
    EXPECT_DOUBLE_EQ(ArrondiSup(c.value, c.decimals), c.expected);
  }
}

TEST(ArrondiTest, ErrorsReachTheCaller) {
  EXPECT_EQ(ErrorOf([] { Arrondi(Variant("abc"), 2); }), kErrInvalidArgument);
  EXPECT_EQ(ErrorOf([] { Arrondi(Variant::Null(), 2); }), kErrInvalidArgument);
  EXPECT_EQ(ErrorOf([] { ArrondiSup(Variant("12a"), 2); }), kErrInvalidArgument);
  EXPECT_EQ(ErrorOf([] { ArrondiPair(Variant(""), 2, true); }), kErrInvalidArgument);
  // Fourteen decimals still work for a double; fifteen raises overflow.
  EXPECT_EQ(ErrorOf([] { Arrondi(1.5, 15); }), kErrOverflow);
  // For an amount, -5 decimals raises division by zero, while -4 still works and sends 15 to 0.
  EXPECT_EQ(ErrorOf([] { Arrondi(Cur("1.5"), -5); }), kErrDivisionByZero);
  // The largest amount and 1e300 both raise overflow at two decimals.
  EXPECT_EQ(ErrorOf([] { Arrondi(Currency::Max(), 2); }), kErrOverflow);
  EXPECT_EQ(ErrorOf([] { Arrondi(1e300, 2); }), kErrOverflow);
  EXPECT_DOUBLE_EQ(Arrondi(1.5, 14), 1.5);
  EXPECT_DOUBLE_EQ(Arrondi(Cur("15"), -4), 0);
}

// The pair flag chooses half to even: 2.665 gives 2.66 with it and 2.67 without, and 25 at -1
// gives 20 with it and 30 without. 2.6651 lies above the half, so it rounds up even with the flag.
// The result is an amount, compared through its text.
TEST(ArrondiTest, ArrondiPairRoundsTheExactDecimal) {
  struct Case {
    Variant value;
    int32_t decimals;
    bool pair;
    const char* expected;
  } cases[] = {
      {2.675, 2, false, "2.68"},  // a double enters through its 15-digit decimal form
      {2.665, 2, false, "2.67"},
      {2.665, 2, true, "2.66"},
      {2.675, 2, true, "2.68"},
      {-2.665, 2, true, "-2.66"},
      {Cur("2.665"), 2, true, "2.66"},
      {Cur("2.6651"), 2, true, "2.67"},
      {"2.665", 2, true, "2.66"},
      {int32_t{25}, -1, true, "20"},
      {int32_t{35}, -1, true, "40"},
      {int32_t{25}, -1, false, "30"},
      {Cur("21474836.485"), 2, true, "21474836.48"},
      {Cur("987654321.125"), 2, true, "987654321.12"},
      {1.23456789, 6, false, "1.2346"},  // six decimals, then the amount's four
      {Variant(), 2, true, "0"},
      {1e-30, 2, false, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.ToInvariantText() + " at " + std::to_string(c.decimals));
    EXPECT_EQ(ArrondiPair(c.value, c.decimals, c.pair).ToString(), c.expected);
  }
  // 1e20 does not become an amount; the call raises overflow.
  EXPECT_EQ(ErrorOf([] { ArrondiPair(1e20, 2, false); }), kErrOverflow);
}

// Both functions accept a comma or a point and surrounding blanks. Text with a stray letter or a
// second separator is not numeric, and its amount is 0. 1e30 is numeric yet its amount is 0, as is
// the amount of 0,00005, half the smallest step.
TEST(UtilsNumberTest, EstNumeriqueAndStrToCurAcceptCommaOrPoint) {
  struct Case {
    const char* text;
    bool numeric;
    const char* amount;
  } cases[] = {
      {"12", true, "12"},          {"12,5", true, "12.5"}, {"12.5", true, "12.5"},
      {" -3,25 ", true, "-3.25"},  {"1E3", true, "1000"},  {"", false, "0"},
      {"abc", false, "0"},         {"12a", false, "0"},    {"1.2.3", false, "0"},
      {"1,2,3", false, "0"},       {"1e30", true, "0"},    {"0,00005", true, "0"},
      {"0,00015", true, "0.0001"},  // through a double, which lies below the half
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(EstNumerique(c.text), c.numeric);
    EXPECT_EQ(StrToCur(c.text).ToString(), c.amount);
  }
}

TEST(UtilsNumberTest, ModuloMinMaxTruncation) {
  // The remainder keeps the sign of the dividend: -7.5 mod 2 is -1.5, and 7.5 mod -2 is 1.5.
  EXPECT_EQ(ModuloCur(Cur("7.5"), Cur("2")).ToString(), "1.5");
  EXPECT_EQ(ModuloCur(Cur("-7.5"), Cur("2")).ToString(), "-1.5");
  EXPECT_EQ(ModuloCur(Cur("7.5"), Cur("-2")).ToString(), "1.5");
  EXPECT_EQ(ModuloCur(Cur("1234.56"), Cur("0.01")).ToString(), "0");
  // The smallest amount modulo one raw unit of -1 gives 0 and raises nothing.
  EXPECT_EQ(ModuloCur(Currency::Min(), Currency::FromRaw(-1)).ToString(), "0");
  EXPECT_EQ(ModuloCur(Variant(-7.5), Variant(int32_t{2})).ToString(), "-1.5");
  // A zero divisor raises division by zero, both for amounts and for a double zero in Variant
  // form.
  EXPECT_EQ(ErrorOf([] { ModuloCur(Cur("1"), Currency()); }), kErrDivisionByZero);
  EXPECT_EQ(ErrorOf([] { ModuloCur(Variant(1.0), Variant(0.0)); }), kErrDivisionByZero);

  EXPECT_EQ(MinCur(Cur("1"), Cur("2")), Cur("1"));
  EXPECT_EQ(MaxCur(Cur("1"), Cur("2")), Cur("2"));
  EXPECT_EQ(MinCur(Cur("-1"), Cur("-1")), Cur("-1"));
  // Truncation drops the decimals toward zero, so -2.7 gives -2, not -3.
  EXPECT_EQ(TronqueCur(Cur("-2.7")), Cur("-2"));
  EXPECT_EQ(TronqueCur(Cur("2.9999")), Cur("2"));
}

TEST(UtilsNumberTest, ArrayResets) {
  std::vector<Currency> amounts(3, Cur("5"));
  std::vector<int16_t> ints(3, 7);
  std::vector<Variant> values = {Variant("x"), Variant(), Variant(1.5)};
  double dates[2] = {44197, 1.5};
  // Each Raz function resets every element of its array in place, whatever the element held
  // before.
  RazTabCur(amounts);
  RazTabInt(ints);
  RazTabVar(values);
  RazTabDate(dates);
  for (Currency c : amounts) EXPECT_EQ(c, Currency());
  for (int16_t i : ints) EXPECT_EQ(i, 0);
  for (const Variant& v : values) {
    // Numeric zeros, not empty values: a later test for an empty element is false.
    EXPECT_FALSE(v.IsEmpty());
    EXPECT_TRUE(v.SameAs(Variant(int16_t{0})));
  }
  for (double d : dates) EXPECT_EQ(d, 0.0);
}

}  // namespace
}  // namespace remuvax
