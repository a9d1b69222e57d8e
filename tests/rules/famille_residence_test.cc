// Residence allowance and family supplement rules. Index salaries at the value of index 100
// 5907.34 (yearly amount to the cent, over 12, cut to the cent): 454 -> 2234.94, 500 -> 2461.39,
// 722 -> 3554.24; at 5623.23, 366 -> 1715.08.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "employee/agent.h"
#include "kernel/ligne_fixture.h"
#include "reference/rubriques_col.h"

namespace remuvax {
namespace {

class ResidenceTest : public LigneTest {
 protected:
  void SetUp() override {
    LigneTest::SetUp();
    mTauxResidence = Cur(3);
    mTabAgent[23] = Cur(80);
  }
};

TEST_F(ResidenceTest, PercentOfTheProratedIndexSalaryCutToTheCent) {
  struct Cas {
    const char* nom;
    const char* indice;
    const char* plancher;
    const char* quotite;
    const char* base;  // mResultResidence
    const char* indemnite;
  };
  const Cas cas[] = {
      // 1715.08 x 80 / 100 = 1372.064 -> 1372.06; 1372.06 x 3 = 4116.18, cut: 41.16.
      {"share 80", "366", "0", "80", "1372.06", "41.16"},
      // Below the floor: the floor's index salary.
      {"index raised to the floor", "300", "366", "80", "1372.06", "41.16"},
      // At or above the floor: the index itself. 5623.23 x 4 = 22492.92 a year, 1874.41 a
      // month; x 0.8 = 1499.528 -> 1499.53; x 3 = 4498.59 -> 44.98.
      {"index above the floor", "400", "366", "80", "1499.53", "44.98"},
      // A share of 0 counts as full time: 1715.08 x 3 = 5145.24 -> 51.45.
      {"zero share is full time", "366", "0", "0", "1715.08", "51.45"},
  };
  // The cut goes downwards (the whole part of the amount, not a truncation toward zero):
  // 1372.06 x -3 = -4116.18 gives -41.17.
  mTauxResidence = Cur(-3);
  EXPECT_EQ(Ind_Residence(Cur(366), Cur("5623.23")), Cur("-41.17"));
  mTauxResidence = Cur(3);
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    mParResidence = Cur(c.plancher);
    mTabAgent[23] = Cur(c.quotite);
    EXPECT_EQ(Ind_Residence(Cur(c.indice), Cur("5623.23")), Cur(c.indemnite));
    EXPECT_EQ(mResultResidence, Cur(c.base));
    EXPECT_NE(mTabAgent[23], Currency());  // a zero share is stored back as 100
  }
  EXPECT_EQ(mTabAgent[23], Cur(100));
}

TEST_F(ResidenceTest, FullTimeAndZeroRate) {
  mNomProcedure = "Appelant";
  // At full time whatever the share: 3 x 1715.08 = 5145.24 -> 51.45; the index salary is kept.
  EXPECT_EQ(Ind_Residence100(Cur(366), Cur("5623.23")), Cur("51.45"));
  EXPECT_EQ(mTempCy1, Cur("1715.08"));
  EXPECT_EQ(mNomProcedure, "Appelant");  // the caller's name is back

  // No rate: nothing computed, nothing kept.
  mTauxResidence = Currency();
  mResultResidence = Cur(7);
  mTempCy1 = Cur(8);
  mTabAgent[23] = Currency();
  EXPECT_EQ(Ind_Residence(Cur(366), Cur("5623.23")), Currency());
  EXPECT_EQ(Ind_Residence100(Cur(366), Cur("5623.23")), Currency());
  EXPECT_EQ(mNomProcedure, "Appelant");  // the caller's name is back
  EXPECT_EQ(mResultResidence, Cur(7));
  EXPECT_EQ(mTempCy1, Cur(8));
  EXPECT_EQ(mTabAgent[23], Currency());
}

// The 2026 fixed parts: 2.29 for one child, 1.53 once and 4.57 per child from two children.
class SupplementTest : public LigneTest {
 protected:
  void SetUp() override {
    LigneTest::SetUp();
    mParSFT1 = Cur("2.29");
    mParSFT2 = Cur("1.53");
    mParSFT3 = Cur("4.57");
    mBorneBasseSFT = Cur(454);
    mBorneHauteSFT = Cur(722);
    mValeurIndice100 = Cur("5907.34");
  }
  Currency Sft(const char* enfants, const char* indice) {
    Currency r = Cur(-1);
    EXPECT_EQ(SupplemenFamilial(Cur(enfants), Cur(indice), Currency(), r), 0);
    return r;
  }
};

TEST_F(SupplementTest, ChildrenCountAndShare) {
  // Index 500: 3 % of 2461.39 = 73.8417 -> 73.84, 8 % = 196.9112 -> 196.91, 6 % = 147.6834
  // -> 147.68. Two children 1.53 + 73.84 + 2 x 4.57 = 84.51; three 1.53 + 196.91 + 13.71 =
  // 212.15; four 1.53 + 196.91 + 147.68 + 18.28 = 364.40; five 1.53 + 196.91 + 2 x 147.68 +
  // 22.85 = 516.65.
  struct Cas {
    const char* enfants;
    int16_t code20;
    const char* attendu;
  };
  const Cas cas[] = {
      {"0", 0, "0"},
      {"-2", 0, "0"},  // a negative count gives nothing
      {"2.0", 0, "84.51"},
      {"2.1", 0, "42.26"},  // one of two: 84.51 / 2 = 42.255, half away from zero
      {"2.2", 0, "42.26"},  // the share equals the count: halved
      {"3.0", 0, "212.15"},
      {"3.3", 0, "141.43"},  // CInt(1.5) = 2 of 3: 424.30 / 3 = 141.4333
      {"4.0", 0, "364.40"},
      {"4.1", 0, "91.10"},   // one of four
      {"4.1", 8, "364.40"},  // option 20 = 8: the full supplement
      {"4.4", 0, "182.20"},  // CInt(2) = 2 of 4
      {"5.5", 0, "206.66"},  // CInt(2.5) = 2 (half to even) of 5: 1033.30 / 5
  };
  mNomProcedure = "Appelant";
  for (const Cas& c : cas) {
    SCOPED_TRACE(std::string(c.enfants) + " code " + std::to_string(c.code20));
    mCodesTable2[20] = c.code20;
    EXPECT_EQ(Sft(c.enfants, "500"), Cur(c.attendu));
  }
  EXPECT_EQ(mNomProcedure, "Appelant");  // the caller's name is back
}

TEST_F(SupplementTest, OneChildIsTheFixedAmountAtAnyIndex) {
  mNomProcedure = "Appelant";
  for (const char* indice : {"0", "300", "500", "900"}) {
    for (const char* enfants : {"1", "1.1", "1.5"}) {
      SCOPED_TRACE(std::string(enfants) + " at " + indice);
      EXPECT_EQ(Sft(enfants, indice), Cur("2.29"));
    }
  }
  EXPECT_EQ(mNomProcedure, "Appelant");  // the caller's name is back
}

TEST_F(SupplementTest, IndexHeldBetweenFloorAndCeilingUnlessScaleOption) {
  // Scale option 2 prices the index at item 3's value 1: 5 a point.
  auto rub = std::make_shared<Rubrique>();
  rub->CLERUB = "3";
  rub->TOUV = Cur(500);
  mRubriques->AjouteRubrique(rub);
  struct Cas {
    int16_t option8;
    const char* indice;
    const char* attendu;
  };
  const Cas cas[] = {
      // 722 -> 3 % of 3554.24 = 106.6272 -> 106.62: 1.53 + 106.62 + 9.14.
      {0, "800", "117.29"},
      {0, "722", "117.29"},
      // 454 -> 3 % of 2234.94 = 67.0482 -> 67.04: 1.53 + 67.04 + 9.14.
      {0, "400", "77.71"},
      {0, "454", "77.71"},
      // Option 2: 800 x 5 = 4000, 3 % = 120: 1.53 + 120 + 9.14; 400 x 5 = 2000: 60.
      {2, "800", "130.67"},
      {2, "400", "70.67"},
      {1, "400", "10.67"},  // option 1 prices on T(2), which is 0 here
      {3, "800", "10.79"},  // option 3: 800 x 5 / 1000 = 4, 3 % = 0.12
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(std::to_string(c.option8) + " at " + c.indice);
    mCodesTable2[8] = c.option8;
    EXPECT_EQ(Sft("2", c.indice), Cur(c.attendu));
  }
}

TEST_F(SupplementTest, RoundingModeOfThePercentages) {
  // Index 454: 3 % of 2234.94 is 67.0482; 8 % is 178.7952, 6 % 134.0964.
  struct Cas {
    const char* mode;
    const char* enfants;
    const char* attendu;
  };
  const Cas cas[] = {
      {"1", "2", "77.72"},   // 67.05, rounded
      {"0", "2", "77.71"},   // 67.04, cut
      {"2", "2", "77.71"},   // any other mode cuts
      {"1", "4", "332.71"},  // 178.80 + 134.10 + 1.53 + 18.28
      {"0", "4", "332.69"},  // 178.79 + 134.09 + 1.53 + 18.28
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(std::string(c.mode) + " / " + c.enfants);
    mParSFT4 = Cur(c.mode);
    EXPECT_EQ(Sft(c.enfants, "454"), Cur(c.attendu));
  }
}

TEST_F(SupplementTest, ShareOfTheSupplementKept) {
  mIndiceSFT = Cur(454);
  mHeuresHebdo = Cur(35);
  mTabAgent[8] = Cur(2);
  mValeurENF = Cur(2);
  struct Cas {
    const char* nom;
    const char* activite;
    const char* hebdoAgent;
    int16_t code20;
    const char* t23;
    const char* valRub120;
    const char* quotiteAvant;
    const char* sftAvant;
    const char* quotite;
    const char* sft;
    const char* deduction;
  };
  const Cas cas[] = {
      // 84.51 x 0.8 = 67.608 -> 67.61, below the 77.71 of index 454 at full time: 77.71.
      {"part time", "", "35", 0, "80", "0", "0", "84.51", "80", "77.71", "-8.00"},
      // Activity 08 with the post's hours worked: the recomputed supplement counts for nothing.
      {"activity 08, full post", "08", "35", 0, "80", "0", "0", "84.51", "80", "67.61", "-8.00"},
      // Activity 09 short of the post: 77.71 x 100 x 35 / 35 = 77.71 still wins.
      {"activity 09, short post", "09", "28", 0, "80", "0", "0", "84.51", "80", "77.71", "-8.00"},
      // Item 120's weekly hours: 35 x 80 / 28 = 100.
      {"item 120 hours", "", "35", 0, "80", "28", "0", "84.51", "100", "84.51", "-10.00"},
      // Code 2 at or below 50 %: twice the share; above 50 % the previous share stays.
      {"code 2 at 40 %", "", "35", 2, "40", "0", "0", "84.51", "80", "77.71", "-8.00"},
      {"code 2 at 60 %", "", "35", 2, "60", "0", "90", "84.51", "90", "77.71", "-9.00"},
      // Code 3: the previous share, then halved: 200 x 0.5 = 100 (above 77.71), halved: 50.
      {"code 3", "", "35", 3, "100", "0", "50", "200", "50", "50.00", "-5.00"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    mAgent = std::make_shared<Agent>();
    mAgent->mCARACTIV = c.activite;
    mAgent->mHRHEBAG = Cur(c.hebdoAgent);
    mAgent->mHRHEBPOSTE = Cur(35);
    mCodesTable2[20] = c.code20;
    mTabAgent[23] = Cur(c.t23);
    mValRub120 = Cur(c.valRub120);
    mQuotiteSFT = Cur(c.quotiteAvant);
    mMtSFT2 = Cur(c.sftAvant);
    mSFTDiffMt1 = Cur(-10);
    mMtSFT1 = Currency();
    EXPECT_EQ(CalcSupplemenFamilialDiff(), 0);
    EXPECT_EQ(mQuotiteSFT, Cur(c.quotite));
    EXPECT_EQ(mMtSFT2, Cur(c.sft));
    EXPECT_EQ(mSFTDiffMt1, Cur(c.deduction));
  }
}

TEST_F(SupplementTest, OneChildAndEnteredAmountKeepTheirShare) {
  mIndiceSFT = Cur(454);
  mTabAgent[8] = Cur(1);
  mTabAgent[23] = Cur(50);
  // One child: the whole supplement whatever the share.
  mValeurENF = Cur(1);
  mMtSFT2 = Cur("2.29");
  mSFTDiffMt1 = Cur(-1);
  CalcSupplemenFamilialDiff();
  EXPECT_EQ(mQuotiteSFT, Cur(100));
  EXPECT_EQ(mMtSFT2, Cur("2.29"));
  EXPECT_EQ(mSFTDiffMt1, Cur(-1));
  // An entered amount leaves the deduction as it is.
  mValeurENF = Cur(2);
  mTabAgent[8] = Cur(2);
  mMtSFT1 = Cur(20);
  mSFTDiffMt1 = Cur(-10);
  CalcSupplemenFamilialDiff();
  EXPECT_EQ(mQuotiteSFT, Cur(50));
  EXPECT_EQ(mSFTDiffMt1, Cur(-10));
}

}  // namespace
}  // namespace remuvax
