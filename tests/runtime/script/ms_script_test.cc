/*
 * Tests the host layer over the script engine. InitScript prepares this thread's engine and clears
 * its variables, and ScriptAffecte binds Currency amounts as script variables. ScriptEval and
 * ScriptEvalMontant evaluate formulas into Currency, and any error or non-numeric result becomes
 * zero instead of an exception. The cases pin down operator ranks, conversions, built-in
 * functions, and the predefined IIF and SalaireIndiciaire on formulas like those of pay items.
 * Binding an amount directly must match the assignment statement that TexteAffectation builds.
 */
#include "runtime/script/ms_script.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "runtime/currency.h"
#include "runtime/script/script_engine.h"
#include "runtime/vb_error.h"

namespace remuvax {
namespace {

// Dereferences the parse result unchecked, so every text given must be a valid amount.
Currency Amount(std::string_view text) { return *Currency::Parse(text); }

class ScriptHostTest : public ::testing::Test {
 protected:
  // Each test starts with no variables bound on this thread's engine.
  void SetUp() override { InitScript(); }
};

TEST_F(ScriptHostTest, PredefinedFunctions) {
  EXPECT_EQ(ScriptEvalMontant("SalaireIndiciaire(500, 5623.23)"), Amount("2343.01"));
  EXPECT_EQ(ScriptEvalMontant("IIF(1 > 2, 3, 4)"), Amount("4"));
  // The parameter indice100 hides the script variable INDICE100, whatever the case.
  ScriptAffecte("INDICE100", Amount("1"));
  EXPECT_EQ(ScriptEvalMontant("SalaireIndiciaire(500, 5623.23)"), Amount("2343.01"));
}

TEST_F(ScriptHostTest, EvaluationRoundsAndFailsToZero) {
  // A quoted text that reads as a number is converted, so "12.5" gives 12.5. Division by zero, a
  // syntax error, Null and empty text all end in 0.
  struct Case {
    const char* expression;
    int decimals;
    const char* expected;
  } const cases[] = {
      {"1/3", 4, "0.3333"},    {"1/0", 2, "0"},
      {"1 +* 2", 2, "0"},      {"2.675", 2, "2.67"},  // the double lies just below 2.675
      {"2.5", 0, "3"},                                // Arrondi: halves away from zero
      {"-2.5", 0, "-3"},       {"\"abc\"", 2, "0"},   // not a number
      {"\"12.5\"", 2, "12.5"}, {"1E300", 2, "0"},     // beyond any amount
      {"Null", 2, "0"},        {"", 2, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression);
    EXPECT_EQ(ScriptEval(c.expression, c.decimals), Amount(c.expected));
  }
}

TEST_F(ScriptHostTest, BoundVariablesReadBack) {
  // The values cover negatives, four decimals and one beyond the 32-bit range; each reads back
  // unchanged at 4 decimals.
  for (const char* text : {"-12.5", "0", "5623.23", "-0.0001", "40000", "3000000000.5"}) {
    SCOPED_TRACE(text);
    ScriptAffecte("X", Amount(text));
    EXPECT_EQ(ScriptEval("X", 4), Amount(text));
  }
}

// Binding a value directly must give the variable what the assignment statement would give it.
TEST_F(ScriptHostTest, BindingMatchesTheStatement) {
  ScriptEngine& engine = MoteurScript();
  for (const char* text :
       {"5623.23", "-12.5", "0", "7", "-32768", "32768", "-2147483648", "-2147483649", "0.1"}) {
    SCOPED_TRACE(text);
    Currency amount = Amount(text);
    // SameAs compares the two Variants, so the values at the Integer and Long limits check that
    // both paths choose the same kind and value.
    engine.ExecuteStatement("A=" + TexteAffectation(amount));
    ScriptAffecte("B", amount);
    Variant a = engine.GetVariable("A");
    Variant b = engine.GetVariable("B");
    EXPECT_TRUE(a.SameAs(b)) << a.ToInvariantText() << " / " << b.ToInvariantText();
  }
  // A non-negative amount gets a leading blank where a negative one has its minus sign.
  EXPECT_EQ(TexteAffectation(Amount("5623.23")), " 5623.23");
  EXPECT_EQ(TexteAffectation(Amount("-12.5")), "-12.5");
  EXPECT_EQ(TexteAffectation(Amount("0")), " 0");
}

TEST_F(ScriptHostTest, InitScriptDiscardsVariablesAndKeepsParses) {
  ScriptAffecte("SB", Amount("2000"));
  EXPECT_EQ(ScriptEvalMontant("SB*0.01"), Amount("20"));
  // The parse cache count is kept to show that InitScript clears variables but not cached parses.
  size_t cached = MoteurScript().cached_texts();
  InitScript();
  // SB is unbound after InitScript, so it reads as Empty and the product is 0.
  EXPECT_EQ(ScriptEvalMontant("SB*0.01"), Amount("0"));
  EXPECT_EQ(MoteurScript().cached_texts(), cached);
  EXPECT_EQ(ScriptEvalMontant("IIF(1, 5, 6)"), Amount("5"));
}

TEST_F(ScriptHostTest, BindingErrorsReachTheCaller) {
  // A name starting with a digit, a predefined function or a built-in is refused with VbError.
  // Binding errors are not turned into zero.
  EXPECT_THROW(ScriptAffecte("1X", Amount("1")), VbError);
  EXPECT_THROW(ScriptAffecte("IIF", Amount("1")), VbError);
  EXPECT_THROW(ScriptAffecte("Round", Amount("1")), VbError);
  // A blank left after a name scanned out of a formula is harmless.
  ScriptAffecte("T4_AN5 ", Amount("3"));
  EXPECT_EQ(ScriptEvalMontant("T4_AN5"), Amount("3"));
}

TEST(ScriptHostFreshThreadTest, EngineWithoutLanguageYieldsZero) {
  Currency result = Amount("1");
  std::string error;
  // This thread never called InitScript, so its engine has no language. Evaluation yields zero,
  // while binding throws with a description.
  std::thread([&] {
    result = ScriptEvalMontant("1+1");
    try {
      ScriptAffecte("X", Amount("1"));
    } catch (const VbError& e) {
      error = e.description();
    }
  }).join();
  EXPECT_EQ(result, Currency());
  EXPECT_FALSE(error.empty());
}

// The formulas of pay items, with the variables the computation binds.
TEST_F(ScriptHostTest, TypicalFormulas) {
  ScriptAffecte("SB", Amount("2000"));
  ScriptAffecte("SI", Amount("1715.08"));
  ScriptAffecte("IMN", Amount("366"));
  ScriptAffecte("MOIS", Amount("3"));
  ScriptAffecte("V1", Amount("5"));
  ScriptAffecte("INDICE100", Amount("5623.23"));
  ScriptAffecte("NEG", Amount("-1234.56"));
  struct Case {
    const char* formula;
    const char* expected;
  } const cases[] = {
      {"SB*0.01", "20"},
      {"ROUND(SI*V1/100,2)", "85.75"},
      {"IIF(IMN>350,50,30)", "50"},
      {"-(SB>1500)*100", "100"},
      {"IIF(MOIS=12,SB,0)", "0"},
      {"SB/0", "0"},
      {"MIN(SB,1000)", "0"},
      {"MAX(SB,1000)", "0"},
      {"IF(SB>1,1,2)", "0"},
      {"SB*0,05", "0"},
      {"UNKNOWNVAR+5", "5"},
      {"(MOIS MOD 3 = 0) * -1", "1"},
      {"MOIS MOD 3 = 0", "-1"},  // True
      {"-2^2", "-4"},
      {"Not 1", "-2"},
      {"IIF(SB>1000 And MOIS<6, 1, 2)", "1"},
      {"7 \\ 2", "3"},
      {"2.5 \\ 1", "2"},
      {"3.5 \\ 1", "4"},
      {"SalaireIndiciaire(IMN, INDICE100)", "1715.08"},
      {"neg", "-1234.56"},
      {"Sb * .5 + 1E3", "2000"},
      {"&H10 + &HFFFF", "15"},
      {"10 - 2 - 3", "5"},
      {"2 ^ 3 ^ 2", "64"},
      {"1 + 2 * 3 Mod 4", "3"},
      {"7 Mod 2 * 3", "1"},
      {"\"1\" + \"2\"", "12"},
      {"\"1\" + 2", "3"},
      {"1 & 2", "12"},
      {"True + True", "-2"},
      {"Empty + 1", "1"},
      {"-7 Mod 3", "-1"},
      {"5.5 Mod 2", "0"},
      {"Int(-2.5) + Fix(-2.5)", "-5"},
      {"Round(2.5) + Round(3.5) + Round(0.125, 2)", "6.12"},
      {"Abs(-3) * Sgn(-2)", "-3"},
      {"Sqr(16) + Exp(0) + Log(1)", "5"},
      {"CInt(2.5) + CLng(3.5) + CDbl(\"1.25\") + CCur(1.23456)", "8.4846"},
      {"CBool(5) * 1", "-1"},
      {"Len(CStr(12.5)) + IsEmpty(ZZ) * -1 + IsNumeric(\"x\") * -1", "5"},
      {"Len(Left(\"abcdef\", 2) & Right(\"abc\", 1) & Mid(\"abcdef\", 2, 3))", "6"},
      {"InStr(\"abcabc\", \"c\") + InStr(4, \"abcabc\", \"c\")", "9"},
      {"Len(Trim(\"  ab  \")) + (UCase(\"éa\") = \"ÉA\") * -1 + (LCase(\"AB\") = \"ab\") * -1",
       "4"},
      {"Year(DateSerial(2026, 12, 31)) + Month(DateSerial(26, 2, 1)) + Day(DateSerial(2026, 3, 0))",
       "2056"},
      {"1 = 1 Or 1 / 0", "0"},  // no short-circuit
      {"3 > 2 > 1", "0"},       // True > 1 compares -1 with 1
      {"1 Xor 3", "2"},
      {"(0 Eqv 0) + (1 Imp 0)", "-3"},
      {"1 ,5", "0"},
      {"Round(SI, -1)", "0"},
      {"Len(\"a\"\"b\")", "3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    EXPECT_EQ(ScriptEval(c.formula, 4), Amount(c.expected));
  }
  // Eval on the engine keeps the Variant kind: the comparison is a Boolean True, which the
  // Currency path shows as -1.
  Variant truth = MoteurScript().Eval("MOIS MOD 3 = 0");
  EXPECT_EQ(truth.kind(), VarKind::kBoolean);
  EXPECT_TRUE(truth.bool_value());
}

}  // namespace
}  // namespace remuvax
