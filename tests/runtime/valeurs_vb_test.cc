// The language's value helpers that the pay rules use everywhere: conversions with their rounding
// and overflow, the amount/double meeting points, Like masks and month arithmetic.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "gtest/gtest.h"

#include "runtime/text.h"
#include "runtime/utils_number.h"
#include "runtime/variant.h"
#include "runtime/vb_date.h"
#include "runtime/vb_error.h"
#include "testing/test_env.h"

namespace remuvax {
namespace {

using testing::Cur;
using testing::ErrorOf;

// CInt rounds half to even: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2, while 2.5001 lies above
// the half and gives 3. A result outside -32768..32767 raises 6, text that is no number raises 13,
// Null raises 94, and empty gives 0.
TEST(ConversionsTest, BankersRoundingAndOverflow) {
  struct {
    Variant v;
    int32_t cint;  // expected CInt, or the error number when `erreur`
    bool erreur;
  } cases[] = {
      {2.5, 2, false},           {3.5, 4, false},
      {-2.5, -2, false},         {Cur("2.5"), 2, false},
      {Cur("-3.5"), -4, false},  {Cur("2.5001"), 3, false},
      {"2,5", 2, false},         {32767.4, 32767, false},
      {-32768.0, -32768, false}, {32767.5, 6, true},
      {-32768.6, 6, true},       {Cur("40000"), 6, true},
      {"abc", 13, true},         {Variant::Null(), 94, true},
      {Variant(), 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.v.IsNull() ? "Null" : c.v.ToText());
    if (c.erreur) {
      EXPECT_EQ(ErrorOf([&] { CInt(c.v); }), c.cint);
    } else {
      EXPECT_EQ(CInt(c.v), c.cint);
    }
  }
  // CLng keeps the 32-bit limit: 2147483647.4 fits, while 2147483647.5 rounds past it and raises
  // 6.
  EXPECT_EQ(CLng(2147483647.4), 2147483647);
  EXPECT_EQ(CLng(Cur("-0.5")), 0);
  EXPECT_EQ(CLng(1.5), 2);
  EXPECT_EQ(ErrorOf([] { CLng(2147483647.5); }), 6);
  EXPECT_EQ(CCur("1.00005"), Cur("1"));  // half to even at the fourth decimal
  EXPECT_EQ(CCur("1.00015"), Cur("1.0002"));
  EXPECT_EQ(CCur(0.125), Cur("0.125"));
  EXPECT_EQ(CCur("12,5"), Cur("12.5"));
  // 1e16 lies beyond the amount range and raises 6.
  EXPECT_EQ(ErrorOf([] { CCur(1e16); }), 6);
  // An amount converted to a double equals the double literal 0.1.
  EXPECT_EQ(CDbl(Cur("0.1")), 0.1);
}

// Dividing an amount by a double gives an amount: 12.5 / 100 is 0.125, and 0.0007 / 100 falls
// below the fourth decimal, giving 0. A zero divisor raises 11.
TEST(ConversionsTest, AmountMeetsDouble) {
  EXPECT_EQ(DiviseEnDouble(Cur("12.5"), 100), Cur("0.125"));
  EXPECT_EQ(DiviseEnDouble(Cur("9.2"), 100), Cur("0.092"));
  EXPECT_EQ(DiviseEnDouble(Cur("0.0007"), 100), Cur("0"));
  EXPECT_EQ(ErrorOf([] { DiviseEnDouble(Cur("1"), 0); }), 11);
  EXPECT_EQ(MultiplieEnDouble(Cur("1801.73"), 0.8), Cur("1441.384"));
  EXPECT_EQ(DiviseDouble(1, 4), 0.25);
  // DiviseDouble raises 11 for a nonzero number over zero, but 6 for 0 / 0 and for a quotient past
  // the largest double.
  EXPECT_EQ(ErrorOf([] { DiviseDouble(1, 0); }), 11);
  EXPECT_EQ(ErrorOf([] { DiviseDouble(0, 0); }), 6);
  EXPECT_EQ(ErrorOf([] { DiviseDouble(std::numeric_limits<double>::max(), 0.5); }), 6);
  // PlancherCur goes down toward minus infinity: -2.3 gives -3, and a whole amount stays as it is.
  EXPECT_EQ(PlancherCur(Cur("-2.3")), Cur("-3"));
  EXPECT_EQ(PlancherCur(Cur("2.9999")), Cur("2"));
  EXPECT_EQ(PlancherCur(Cur("-2")), Cur("-2"));
  // The amount form rounds 2.675 to 2.68; the double form, given the double just below 2.675,
  // gives 2.67.
  EXPECT_EQ(ArrondiCur(Cur("2.675"), 2), Cur("2.68"));
  EXPECT_EQ(ArrondiCur(2.675, 2), Cur("2.67"));
}

// # matches one digit, ? one character (é counts as one) and * any run, including an empty one.
// [A-C] is a range and [!A-C] its complement; [*] and [-] match literal characters, [] consumes
// nothing, and letters match with case. An empty pattern matches only empty text.
TEST(LikeTest, Masks) {
  struct {
    const char* text;
    const char* pattern;
    bool match;
  } cases[] = {
      {"1234", "####", true},  {"123", "####", false},  {"12345", "####", false},
      {"12A4", "####", false}, {"1045", "104*", true},  {"104", "104*", true},
      {"1160", "116*", true},  {"2104", "104*", false}, {"115A", "115?", true},
      {"115", "115?", false},  {"é1", "?#", true},      {"Fév", "F?v", true},
      {"abc", "ABC", false},   {"B", "[A-C]", true},    {"D", "[A-C]", false},
      {"D", "[!A-C]", true},   {"*", "[*]", true},      {"x", "[*]", false},
      {"a*b", "a[*]b", true},  {"", "*", true},         {"", "", true},
      {"x", "", false},        {"ab", "a*b*", true},    {"aXbYc", "a*b*c", true},
      {"abc", "a*d", false},   {"[1", "[#", true},      {"ab", "a[]b", true},
      {"1-2", "#[-]#", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " Like " + c.pattern);
    EXPECT_EQ(Like(c.text, c.pattern), c.match);
  }
}

// Letters compare without case, accented ones too (Été equals éTÉ), but é and e stay different, as
// do other symbols; a lone byte still equals itself.
TEST(EqualsNoCaseTest, LettersOfBothCasesAndOtherBytes) {
  struct {
    const char* a;
    const char* b;
    bool equal;
  } cases[] = {
      {"IdSitu", "IDSITU", true}, {"idsitu", "IDSITUX", false},
      {"Été", "éTÉ", true},       {"é", "e", false},
      {"×", "÷", false},          {"’a", "’A", true},
      {"\xC3", "\xC3", true},     {"[a]", "[A]", true},
      {"a1", "A2", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ(EqualsNoCase(c.a, c.b), c.equal);
    // The same answer as comparing the upper-cased texts.
    EXPECT_EQ(EqualsNoCase(c.a, c.b),
              std::string_view(c.a).size() == std::string_view(c.b).size() &&
                  UpperCase(c.a) == UpperCase(c.b));
  }
}

// Split: one part more than the separators, empty parts kept.
TEST(DecoupeTest, PartsBetweenTheSeparators) {
  struct {
    const char* texte;
    std::vector<std::string> parties;
  } cases[] = {
      {"", {""}},
      {"CETJOUR", {"CETJOUR"}},
      {"HS_25_1", {"HS", "25", "1"}},
      {"_a__", {"", "a", "", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.texte);
    // Empty text gives one empty part, and '_a__', with three separators, gives four.
    EXPECT_EQ(Decoupe(c.texte, '_'), c.parties);
  }
}

TEST(MonthArithmeticTest, AddAndDifference) {
  // Months carry into the year: December 2026 plus 1 is January 2027, and March 2026 minus 27 is
  // December 2023.
  EXPECT_EQ(AddMonths(2026, 12, 1).year, 2027);
  EXPECT_EQ(AddMonths(2026, 12, 1).month, 1);
  EXPECT_EQ(AddMonths(2026, 1, -1).year, 2025);
  EXPECT_EQ(AddMonths(2026, 1, -1).month, 12);
  EXPECT_EQ(AddMonths(2026, 3, -27).year, 2023);
  EXPECT_EQ(AddMonths(2026, 3, -27).month, 12);

  const double jan31 = *TryMakeDate(2026, 1, 31);
  // The day is held to the end of the target month: 31 January plus one month is 28 February in
  // 2026 and 29 February in 2024. The time fraction stays, and going past 31 December 9999 raises
  // 5.
  EXPECT_EQ(DateAddMonths(jan31, 1), *TryMakeDate(2026, 2, 28));
  EXPECT_EQ(DateAddMonths(*TryMakeDate(2024, 1, 31), 1), *TryMakeDate(2024, 2, 29));
  EXPECT_EQ(DateAddMonths(*TryMakeDate(2026, 3, 31), -1), *TryMakeDate(2026, 2, 28));
  EXPECT_EQ(DateAddMonths(*TryMakeDate(2026, 6, 15), -6), *TryMakeDate(2025, 12, 15));
  EXPECT_EQ(DateAddMonths(*TryMakeDate(2026, 6, 15) + 0.5, 1), *TryMakeDate(2026, 7, 15) + 0.5);
  EXPECT_EQ(ErrorOf([] { DateAddMonths(*TryMakeDate(9999, 12, 1), 1); }), 5);

  // Month boundaries are counted with the days ignored: 31 January to 1 February is 1, 1 to 28
  // February is 0, and the reverse order gives a negative count.
  EXPECT_EQ(DateDiffMonths(*TryMakeDate(2026, 1, 31), *TryMakeDate(2026, 2, 1)), 1);
  EXPECT_EQ(DateDiffMonths(*TryMakeDate(2025, 11, 1), *TryMakeDate(2026, 2, 28)), 3);
  EXPECT_EQ(DateDiffMonths(*TryMakeDate(2026, 2, 28), *TryMakeDate(2025, 11, 1)), -3);
  EXPECT_EQ(DateDiffMonths(*TryMakeDate(2026, 2, 1), *TryMakeDate(2026, 2, 28)), 0);
}

}  // namespace
}  // namespace remuvax
