// The target-net-pay search: moving the amount or the index, stopping, stepping back, the run cap.
#include <gtest/gtest.h>

#include "driver/calc.h"
#include "runtime/vb_error.h"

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

TEST_F(TestRecalculTest, RunTimeFailuresReachTheCaller) {
  mTabAgent[3] = Cur(100);
  mCumul[24] = Cur(100);
  try {
    TestRecalcul(Cur(100000));  // a step beyond 16 bits
    FAIL();
  } catch (const VbError& e) {
    EXPECT_EQ(e.number(), kErrOverflow);
  }
  mIndiceDepart = Cur(400);
  mTabAgent[6] = Cur(400);
  mCumul[24] = Currency();
  try {
    TestRecalcul(Cur(1500));
    FAIL();
  } catch (const VbError& e) {
    EXPECT_EQ(e.number(), kErrDivisionByZero);
  }
}

}  // namespace
}  // namespace remuvax
