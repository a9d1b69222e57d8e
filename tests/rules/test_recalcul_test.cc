// The target-net-pay search: moving the amount or the index, stopping, stepping back, the run cap.
#include <gtest/gtest.h>

#include "driver/calc.h"

namespace remuvax {
namespace {

class TestRecalculTest : public ::testing::Test, public Calc {
 protected:
  void SetUp() override { InitVariablesGlobalesCalc(); }
  Currency Cur(double v) { return Currency::FromDouble(v); }
};

TEST_F(TestRecalculTest, NoTargetEndsAtOnce) {
  mCumul[24] = Cur(1000);
  mTabAgent[3] = Cur(1200);
  EXPECT_EQ(TestRecalcul(Currency()), Currency());
  EXPECT_EQ(mTabAgent[3], Cur(1200));
  EXPECT_EQ(mNbPassages[0] + mNbPassages[1] + mNbPassages[2], 0);
}

TEST_F(TestRecalculTest, AmountModeMovesByTheTruncatedGap) {
  mTabAgent[3] = Cur(1875);
  mCumul[24] = Cur(1234.56);
  mCumul[10] = Cur(5);
  EXPECT_EQ(TestRecalcul(Cur(1500)), Cur(1));
  EXPECT_EQ(mTabAgent[3], Cur(1875 + 265));
  EXPECT_EQ(mEcartRecalcul, 265);
  EXPECT_EQ(mNetPrecedent, Cur(1234.56));
  EXPECT_EQ(mCumul[10], Currency());  // the rerun reset ran
  EXPECT_EQ(mNomProcedure, "InitVariablesRecalculeCalc");

  // Next run lands just above: both sides seen, the search ends.
  mCumul[24] = Cur(1500.40);
  EXPECT_EQ(TestRecalcul(Cur(1500)), Currency());
  EXPECT_EQ(mTabAgent[3], Cur(1875 + 265 - 1));
}

TEST_F(TestRecalculTest, NetOnTargetFirstStillLooksBelow) {
  mTabAgent[3] = Cur(1875);
  mCumul[24] = Cur(1500);
  EXPECT_EQ(TestRecalcul(Cur(1500)), Cur(1));
  EXPECT_EQ(mNbPassages[1], 1);
  EXPECT_EQ(mTabAgent[3], Cur(1874));
}

TEST_F(TestRecalculTest, StepBackRerunsTheCloserAmount) {
  mTabAgent[3] = Cur(2000);
  mCumul[24] = Cur(1490);  // 10 below
  EXPECT_EQ(TestRecalcul(Cur(1500)), Cur(1));
  EXPECT_EQ(mTabAgent[3], Cur(2010));
  mCumul[24] = Cur(1530);  // 30 above: farther than the previous run
  EXPECT_EQ(TestRecalcul(Cur(1500)), Cur(1));
  EXPECT_EQ(mNbPassages[0], 0);
  EXPECT_EQ(mNbPassages[1], 0);
  EXPECT_EQ(mNbPassages[2], 1);
  EXPECT_EQ(mTabAgent[3], Cur(2000));  // the amount of the closer run
  mCumul[24] = Cur(1490);
  EXPECT_EQ(TestRecalcul(Cur(1500)), Currency());
}

TEST_F(TestRecalculTest, IndexModeSteps) {
  mIndiceDepart = Cur(400);
  mTabAgent[6] = Cur(400);
  mCumul[24] = Cur(1000);
  EXPECT_EQ(TestRecalcul(Cur(1100)), Cur(1));
  EXPECT_EQ(mTabAgent[6], Cur(440));  // 100 * 400 / 1000
  mCumul[24] = Cur(1099.9);
  EXPECT_EQ(TestRecalcul(Cur(1100)), Cur(1));
  EXPECT_EQ(mTabAgent[6], Cur(441));  // a step below 2 moves one point towards the target
  mCumul[24] = Cur(1100.5);
  EXPECT_EQ(TestRecalcul(Cur(1100)), Currency());
  EXPECT_EQ(mTabAgent[6], Cur(440));
}

TEST_F(TestRecalculTest, IndexAtItsLimitsDoesNotMove) {
  mIndiceDepart = Cur(400);
  for (double index : {1100.0, 1.0}) {
    SCOPED_TRACE(index);
    mTabAgent[6] = Cur(index);
    mCumul[24] = Cur(1000);
    TestRecalcul(Cur(1500));
    EXPECT_EQ(mTabAgent[6], Cur(index));
  }
}

TEST_F(TestRecalculTest, SearchThatNeverCrossesStopsAtTheCap) {
  mIndiceDepart = Cur(400);
  mTabAgent[6] = Cur(1100);  // cannot move
  int runs = 0;
  for (;;) {
    mCumul[24] = Cur(1000);
    ++runs;
    if (TestRecalcul(Cur(1500)) == Currency()) break;
    ASSERT_LT(runs, 1000);
  }
  EXPECT_EQ(runs, kMaxCalculsCible);
  EXPECT_TRUE(mNetCibleNonAtteint);
  // A new payslip starts a new count.
  InitVariablesGlobalesCalc();
  EXPECT_FALSE(mNetCibleNonAtteint);
  EXPECT_EQ(mNbCalculsCible, 0);
}

// A gap the 16-bit step cannot hold moves by the largest step instead of overflowing, and a net
// of 0 moves the index by one point towards the target instead of dividing by it.
TEST_F(TestRecalculTest, LargeGapsAndANetOfZeroStayWithinTheStep) {
  struct Cas {
    const char* nom;
    double indice;  // start index; 0: amount mode
    double montant;
    double net;
    double cible;
    double indiceApres;
    double montantApres;
  };
  const Cas cas[] = {
      // 100000 - 100 = 99900 is held to 32767: 100 + 32767.
      {"amount far below", 0, 100, 100, 100000, 0, 32867},
      // 100 - 100000 = -99900 is held to -32767: 50000 - 32767.
      {"amount far above", 0, 50000, 100000, 100, 0, 17233},
      // (200000 - 1000) x 400 / 1000 = 79600 is held to 32767: 400 + 32767.
      {"index far below", 400, 0, 1000, 200000, 33167, 0},
      // (1000 - 200000) x 400 / 200000 = -398: a step that fits is kept.
      {"index above", 400, 0, 200000, 1000, 2, 0},
      // No net at all: one point up.
      {"index with a net of 0", 400, 0, 0, 1500, 401, 0},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    InitVariablesGlobalesCalc();
    mNbPassages = {};
    mNetPrecedent = Currency();
    mIndiceDepart = Cur(c.indice);
    mTabAgent[6] = Cur(c.indice);
    mTabAgent[3] = Cur(c.montant);
    mCumul[24] = Cur(c.net);
    EXPECT_EQ(TestRecalcul(Cur(c.cible)), Cur(1));
    EXPECT_EQ(mTabAgent[6], Cur(c.indiceApres));
    EXPECT_EQ(mTabAgent[3], Cur(c.montantApres));
  }
}

}  // namespace
}  // namespace remuvax
