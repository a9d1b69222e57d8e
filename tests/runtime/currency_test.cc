/*
 * Tests the fixed-point Currency type, whose raw() is the value scaled by 10000 (1234.5678 gives
 * 12345678). Conversion from double rounds half to even, parsing text is exact, and arithmetic is
 * exact, with overflow and division by zero raising VbError.
 */
#include "runtime/currency.h"

#include "gtest/gtest.h"

#include "runtime/vb_error.h"

namespace remuvax {
namespace {

TEST(CurrencyTest, FromDoubleRoundsHalfToEvenAtFourDecimals) {
  struct Case {
    double in;
    // Halfway cases go to the even neighbour: 0.00025 is 2.5 units, giving 2, while 0.00075 is
    // 7.5, giving 8.
    int64_t raw;
  } cases[] = {
      {2.675, 26750},
      {0.00005, 0},
      {0.00025, 2},
      {0.00075, 8},
      {-0.00075, -8},
      {1234.5678, 12345678},
      {21474836.4799, 214748364799},
      {-0.5, -5000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(Currency::FromDouble(c.in).raw(), c.raw);
  }
  // Far beyond the range, so the conversion throws instead of wrapping.
  EXPECT_THROW(Currency::FromDouble(1e20), VbError);
}

TEST(CurrencyTest, ParseIsExact) {
  struct Case {
    const char* in;
    // An empty optional means Parse must reject the text, as with the comma in "1,5".
    std::optional<int64_t> raw;
  } cases[] = {
      {"21474836.4799", 214748364799},
      {"-0.25", -2500},
      {" 12 ", 120000},
      {".5", 5000},
      {"1E3", 10000000},
      {"0.00005", 0},
      {"0.00015", 2},
      {"1,5", std::nullopt},
      {"abc", std::nullopt},
      {"", std::nullopt},
      {"99999999999999999999", std::nullopt},
      // Around the short way of stored amounts (14 whole digits, 4 decimals) and past it.
      {"12345678901234.5678", 123456789012345678},
      {"123456789012345.6789", 1234567890123456789},
      {"5.", 50000},
      {"-0.0001", -1},
      {"+7.5", 75000},
      {"1.23455", 12346},
      {"1.2.3", std::nullopt},
      {".", std::nullopt},
      {"-", std::nullopt},
      {"0012.50", 125000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    std::optional<Currency> v = Currency::Parse(c.in);
    // ASSERT ends the test on a mismatch, so an empty optional is never dereferenced below.
    ASSERT_EQ(v.has_value(), c.raw.has_value());
    if (v) {
      EXPECT_EQ(v->raw(), *c.raw);
    }
  }
}

TEST(CurrencyTest, ArithmeticIsExactAndChecked) {
  Currency a = *Currency::Parse("1.2345");
  Currency b = *Currency::Parse("2.5");
  EXPECT_EQ((a * b).ToString(), "3.0862");  // 3.08625 rounds to even
  EXPECT_EQ((a + b).ToString(), "3.7345");
  EXPECT_EQ((a - b).ToString(), "-1.2655");
  EXPECT_DOUBLE_EQ(b / Currency::FromInt(2), 1.25);
  EXPECT_THROW(Currency::Max() + a, VbError);
  EXPECT_THROW(b / Currency(), VbError);
  EXPECT_EQ(Currency::FromInt(-3).ToFixed(2), "-3.00");
  // ToFixed does not round to even here: 2.345 gives 2.35.
  EXPECT_EQ((*Currency::Parse("2.345")).ToFixed(2), "2.35");
}

}  // namespace
}  // namespace remuvax
