// The overtime ceiling by employee code 22, and the weekly hours of items 1209 and 1210.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "driver/calc.h"
#include "reference/rubriques_col.h"
#include "runtime/vb_error.h"
#include "testing/test_env.h"

namespace remuvax {
namespace {

using testing::Cur;

// Fixture that is itself a Calc, so each test calls the overtime methods and reads their results
// straight from Calc's members.
class OvertimeTest : public ::testing::Test, public Calc {
 protected:
  void SetUp() override {
    InitVariablesGlobalesCalc();
    // The catalogue is replaced after InitVariablesGlobalesCalc, so the items that Item adds land
    // in an empty RubriquesCol.
    mRubriques = std::make_shared<RubriquesCol>();
  }

  // A catalogue item; values as the catalogue stores them (x 100).
  std::shared_ptr<Rubrique> Item(const std::string& cle, const char* tpat, const char* t3,
                                 const char* t4) {
    auto rub = std::make_shared<Rubrique>();
    rub->CLERUB = cle;
    rub->libelle = "Rubrique " + cle;
    // Cur parses the text as stored. For example, item 22's TPAT of "2500" comes back from
    // Plafond_HS as a ceiling of 25.
    rub->TPAT = Cur(tpat);
    rub->T3 = Cur(t3);
    rub->T4 = Cur(t4);
    mRubriques->AjouteRubrique(rub);
    return rub;
  }
};

TEST_F(OvertimeTest, CeilingByEmployeeCode22) {
  struct {
    int16_t code;
    const char* t3Rubrique23;
    const char* expected;
  } cases[] = {
      {-1, "9000", "25"},  {0, "9000", "25"},  {1, "9000", "25"},
      {2, "9000", "23"},   {3, "9000", "25"},  // item 23's T3 of 90 is no ceiling
      {3, "12000", "120"}, {4, "9000", "150"}, {5, "9000", "24"},
      {6, "9000", "50"},   {7, "9000", "60"},  {8, "9000", "25.55"},
      {9, "9000", "70"},   {10, "9000", "25"}, {17, "9000", "25"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.code) + "/" + c.t3Rubrique23);
    // SetUp runs once per test and not once per case, so each case rebuilds the state and the
    // catalogue itself.
    InitVariablesGlobalesCalc();
    mRubriques = std::make_shared<RubriquesCol>();
    Item("22", "2500", "3000", "4000");
    Item("23", "2300", c.t3Rubrique23, "15000");
    Item("24", "2400", "5000", "6000");
    Item("25", "2555", "7000", "8000");
    // Code 22 chooses where the ceiling comes from. In these cases, code 2 gives item 23's TPAT
    // (23), 4 gives its T4 (150), 5 gives item 24's TPAT (24), 6 and 7 give its T3 and T4, 8 and 9
    // give item 25's TPAT and T3. Code 3 gives item 23's T3 only at 120. Every other code, and 3
    // at 90, falls back to item 22's TPAT of 25.
    mCodesTable2[22] = c.code;
    // Starts at -1 so the assertions show that Plafond_HS overwrote it.
    Currency plafond = Cur("-1");
    EXPECT_EQ(Plafond_HS(plafond), 0);
    EXPECT_EQ(plafond, Cur(c.expected));
    // These do not depend on the code: item 22's T3 and T4 give 30 and 40, and item 23's T4 gives
    // 150.
    EXPECT_EQ(mPlafondHSMt2, Cur("30"));
    EXPECT_EQ(mPlafondHSMt3, Cur("40"));
    EXPECT_EQ(mPlafondHSMt1, Cur("150"));
    // Follows item 23's T3 divided by 100: 9000 gives 90 and 12000 gives 120.
    EXPECT_EQ(mPlafondHSNum1, c.t3Rubrique23 == std::string("9000") ? 90 : 120);
    EXPECT_EQ(mRubZHeures, 0);
  }
}

class WeeklyHoursTest : public OvertimeTest {
 protected:
  void SetUp() override {
    OvertimeTest::SetUp();
    mCumul[14] = Cur("151.67");
    mCoefOption = Cur("11.88");
  }

  // Items 1209 and 1210: T3 1 (x 100) marks weekly hours; BCOT position 8 signs the gap.
  void Items(const char* t3, const char* t4 = "0", const char* bcot = "0000000100000000",
             int16_t lien = 0) {
    // Only 1209 gets the BCOT flags and the RUBLIE link. 1210 shares its T3 and has a T4 of 0.
    auto rub = Item("1209", "0", t3, t4);
    rub->BCOT = bcot;
    rub->RUBLIE = lien;
    Item("1210", "0", t3, "0");
  }
};

TEST_F(WeeklyHoursTest, WeeklyHoursBecomeMonthly) {
  Items("100");
  mValRub1209 = Cur("17.5");
  mValRub1210 = Cur("10");
  EXPECT_EQ(CalcHS_Hebdo(), 0);
  // 52 x 27.5 / 12 = 119.17 is within the month's 151.67 hours: both are weekly figures.
  EXPECT_EQ(mHebdo1209, Cur("17.5"));
  EXPECT_EQ(mHebdo1210, Cur("10"));
  // Each weekly figure becomes monthly as x 52 / 12: 17.5 gives 75.83 and 10 gives 43.33.
  EXPECT_EQ(mValRub1209, Cur("75.83"));
  EXPECT_EQ(mValRub1210, Cur("43.33"));
  EXPECT_EQ(mHeuresMoisHS, Cur("151.67"));  // taken from cell 14
  EXPECT_EQ(mRefHebdo, Cur("151.67"));
  EXPECT_EQ(mCumul[98], Cur("75.83"));
  EXPECT_EQ(mEcartHebdoPct, Cur("50.0033"));  // 100 x 75.84 / 151.67
  EXPECT_EQ(mEcartHebdoPct2, Cur("50.0033"));
  EXPECT_EQ(mCumul[131], Cur("43.33"));
  EXPECT_EQ(mHeures1210Quotite, Cur("514.76"));  // 43.33 x 11.88
}

TEST_F(WeeklyHoursTest, WhenHoursStayAsEntered) {
  struct {
    const char* nom;
    const char* t3;
    const char* v1209;
    const char* v1210;
    const char* apres1209;
  } cases[] = {
      {"the items are not set up for weekly hours", "0", "17.5", "10", "17.5"},
      {"monthly figures too large to be weekly", "100", "130", "10", "130"},
      {"just within the month's hours plus one", "100", "35.23", "0", "152.66"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nom);
    InitVariablesGlobalesCalc();
    mRubriques = std::make_shared<RubriquesCol>();
    mCumul[14] = Cur("151.67");
    Items(c.t3);
    mValRub1209 = Cur(c.v1209);
    mValRub1210 = Cur(c.v1210);
    CalcHS_Hebdo();
    EXPECT_EQ(mValRub1209, Cur(c.apres1209));
  }
}

TEST_F(WeeklyHoursTest, HoursOf1209SharedWith1210) {
  Items("0", "0", "0000000100000000", 1210);  // a link to 1210 makes it the base reference
  mValRub1209 = Cur("100");
  mValRub1210 = Cur("50");
  CalcHS_Hebdo();
  EXPECT_EQ(mValRub1209, Cur("101.11"));  // 100 x 151.67 / 150
  // The shared reference touches only 1209.
  EXPECT_EQ(mValRub1210, Cur("50"));
}

TEST_F(WeeklyHoursTest, ReferenceHoursAndTheSignedGap) {
  struct {
    const char* nom;
    const char* t4;
    const char* bcot;
    const char* v1209;
    const char* regles;     // mMtTravailReglesCharges1
    const char* heuresSup;  // cell 39
    const char* ref;
    const char* pct;
    const char* pct2;
  } cases[] = {
      {"99.99 stands for the reference hours", "0", "0000000100", "99.99", "0", "0", "151.67", "0",
       "99999"},
      {"the same, flag 2", "0", "0000000200", "99.99", "0", "0", "151.67", "0", "-99999"},
      {"no flag leaves the signed gap", "0", "0000000000", "99.99", "0", "0", "151.67", "0", "0"},
      {"the item's T4 is the reference", "16000", "0000000200", "120", "0", "0", "160", "25",
       "-25"},
      {"overtime hours raise the reference", "0", "0000000100", "120", "0", "8.33", "160", "25",
       "25"},
      {"the entered rates replace the reference", "0", "0000000100", "30", "35", "0", "35",
       "14.2857", "14.2857"},
      {"a negative gap is 0", "0", "0000000100", "200", "0", "0", "151.67", "0", "99999"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nom);
    InitVariablesGlobalesCalc();
    mRubriques = std::make_shared<RubriquesCol>();
    mCumul[14] = Cur("151.67");
    // Cell 39 adds to the reference: 151.67 + 8.33 = 160. Then 120 against 160 is a gap of 25 %.
    mCumul[39] = Cur(c.heuresSup);
    Items("0", c.t4, c.bcot);
    mValRub1209 = Cur(c.v1209);
    // A rate of 35 replaces the reference hours: 100 x (35 - 30) / 35 = 14.2857.
    mMtTravailReglesCharges1 = Cur(c.regles);
    CalcHS_Hebdo();
    EXPECT_EQ(mRefHebdo, Cur(c.ref));
    EXPECT_EQ(mEcartHebdoPct, Cur(c.pct));
    EXPECT_EQ(mEcartHebdoPct2, Cur(c.pct2));
    // A 1209 value of 99.99 is stored in cell 98 as the reference hours, 151.67. Any other value
    // is stored as entered.
    EXPECT_EQ(mCumul[98], c.v1209 == std::string("99.99") ? Cur("151.67") : Cur(c.v1209));
    EXPECT_EQ(mCumul[131], Currency());  // no 1210 hours
  }
}

TEST_F(WeeklyHoursTest, NoReferenceHoursRaisesADivisionByZero) {
  Items("0");
  // With cell 14 at 0 and no T4, rates or overtime, the gap has nothing to divide by.
  mCumul[14] = Currency();
  mValRub1209 = Cur("20");
  EXPECT_EQ(testing::ErrorOf([&] { CalcHS_Hebdo(); }), kErrDivisionByZero);
}

}  // namespace
}  // namespace remuvax
