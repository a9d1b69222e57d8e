// Elected officials' brackets: the first bracket whose ceiling reaches the amount, the last row
// past the scale, amounts beyond 16 bits, the values as texts.
#include <gtest/gtest.h>

#include <string>

#include "driver/calc.h"
#include "testing/test_env.h"

namespace remuvax {
namespace {

using testing::Cur;

class LireEluTest : public ::testing::Test, public Calc {
 protected:
  void SetUp() override {
    InitVariablesGlobalesCalc();
    const char* rows[][4] = {
        {"0", "1000", "0", "0"},
        {"1000.01", "32767", "10.5", "100"},
        {"32767.01", "50000", "20", "3376.7"},
    };
    for (int16_t i = 1; i <= 3; ++i) {
      for (int16_t c = 1; c <= 4; ++c) mElus[i][c] = Cur(rows[i - 1][c - 1]);
    }
  }
};

TEST_F(LireEluTest, FindsTheBracketOfAnAmount) {
  struct {
    const char* montant;
    const char* plancher;
    const char* plafond;
    const char* taux;
    const char* constante;
  } cases[] = {
      {"0", "0", "1000", "0", "0"},
      {"1000", "0", "1000", "0", "0"},  // a ceiling is part of its bracket
      {"1000.01", "1000,01", "32767", "10,5", "100"},
      {"32767", "1000,01", "32767", "10,5", "100"},
      {"32768", "32767,01", "50000", "20", "3376,7"},  // beyond a 16-bit number
      {"50000", "32767,01", "50000", "20", "3376,7"},
      {"50000.01", "0", "0", "0", "0"},  // above every ceiling: row 15, empty here
      {"-5", "0", "1000", "0", "0"},
  };
  mNomProcedure = "Appelant";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.montant);
    std::string plancher = "x", plafond = "x", taux = "x", constante = "x";
    EXPECT_EQ(LireElu(Cur(c.montant), plancher, plafond, taux, constante), -1);
    EXPECT_EQ(plancher, c.plancher);
    EXPECT_EQ(plafond, c.plafond);
    EXPECT_EQ(taux, c.taux);
    EXPECT_EQ(constante, c.constante);
    EXPECT_EQ(mNomProcedure, "Appelant");  // the caller's name is back
  }
}

TEST_F(LireEluTest, AFullScaleEndsOnItsLastRow) {
  for (int16_t i = 1; i <= kDerniereLigneElus; ++i) {
    mElus[i][1] = Currency::FromInt(1000 * (i - 1));
    mElus[i][2] = Currency::FromInt(1000 * i);
    mElus[i][3] = Currency::FromInt(i);
    mElus[i][4] = Currency::FromInt(-i);
  }
  std::string plancher, plafond, taux, constante;
  LireElu(Cur("1000000"), plancher, plafond, taux, constante);
  EXPECT_EQ(plafond, "15000");
  EXPECT_EQ(constante, "-15");
  LireElu(Cur("14999.99"), plancher, plafond, taux, constante);
  EXPECT_EQ(plancher, "14000");
  EXPECT_EQ(taux, "15");
}

}  // namespace
}  // namespace remuvax
