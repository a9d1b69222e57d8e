// The upper pass's main sequence around the pre-calculation: the previous-index days line of a
// fixed-salary employee, priced in sixtieths of the month's pay or by its item's own formula, and
// the recoding of the standing elements before the first walk.
#include <gtest/gtest.h>

#include <string>

#include "driver/calc.h"
#include "passes/catalogue_memoire.h"
#include "passes/haut/passe_haut.h"
#include "passes/haut/passe_haut_acces.h"
#include "reference/bulletin.h"
#include "reference/rubriques_col.h"
#include "runtime/cle_rubrique.h"
#include "testing/test_env.h"

namespace remuvax {
namespace {

using testing::Cur;

class HautSequenceTest : public ::testing::Test, public testing::CatalogueMemoire {
 protected:
  void SetUp() override {
    Prepare("hautsequence", "haut.log");
    ttypeDefaut_ = "N";
    mArticleTaxe = "6411    ";
    mCleMois = "202606";
    mUC = "3";
    mStatut = 2;
    mCCAL = "2";
    mTabAgent[2] = Cur("151.67");
    mTabAgent[3] = Cur("1800");
    mTabAgent[23] = Cur("100");
    for (const char* cle : {"2", "3", "10", "11"}) Rub(cle, std::string("Rubrique ") + cle);
    // Three sixtieths of the month entered on item 11.
    mVar[1].rub = Variant(int32_t{11});
    mVar[1].libelle = "Jours indice précédent";
    mVar[1].base = Cur("3");
    mNbVariables = 1;
  }
  // The amount of the first line of `rubrique`, or -1 when there is none.
  Currency Montant(const std::string& rubrique) const {
    for (int n = 1; n <= mNbLignes; ++n) {
      if (TexteCle(mLigRub[n]) == rubrique) return mLigMontOuv[n];
    }
    return Cur("-1");
  }
};

// Without a formula the line prices the sixtieths on the pay written so far, and cell 5 takes
// them; the item's formula, run with no entered figures, replaces the amount.
TEST_F(HautSequenceTest, PreviousIndexDaysLine) {
  PasseHautTestAccess p(*this);
  EXPECT_EQ(p.Execute(), 0);
  ASSERT_GE(mNbLignes, 1);
  // The fixed salary's line of 1800.00 is all the pay written: 3 x 1800 / 60 = 90.
  EXPECT_EQ(mLigMontOuv[1], Cur("1800"));
  EXPECT_EQ(Montant("11"), Cur("90"));
  EXPECT_EQ(mCumul[5], Cur("3"));
  EXPECT_TRUE(EstSansRubrique(mVar[1].rub));

  SetUp();
  mRubriques->RubriqueGet("11")->METHODE = "MONTANT=123.45";
  EXPECT_EQ(p.Execute(), 0);
  EXPECT_EQ(Montant("11"), Cur("123.45"));
  EXPECT_EQ(GetMessageErreur(), "");
}

// On the fixed-salary path no index-salary, family-supplement or residence line is written: the
// amounts entered on items 10, 1709 and 16, which the pre-calculation took from the entered
// variables, are each reported in the payslip's comment; the days on item 11 are paid by the
// previous-index days line and not reported.
TEST_F(HautSequenceTest, EnteredAmountsOfLinesTheFixedSalaryPathDoesNotWriteAreReported) {
  mVar[2].rub = Variant(int32_t{10});
  mVar[2].montant = Cur("2000");
  mVar[3].rub = Variant(int32_t{1709});
  mVar[3].montant = Cur("50");
  mVar[4].rub = Variant(int32_t{16});
  mVar[4].montant = Cur("20");
  mNbVariables = 4;
  PasseHautTestAccess p(*this);
  EXPECT_EQ(p.Execute(), 0);
  // 3 x 1800 / 60 = 90: the entered amounts wrote no line, so the fixed salary is all the pay.
  EXPECT_EQ(Montant("11"), Cur("90"));
  ASSERT_TRUE(mBulletin);
  EXPECT_EQ(mBulletin->mCommentaire,
            "Rubrique 10 : la saisie (base 0, montant 2000) n'a pas été valorisée\r\n"
            "Rubrique 1709 : la saisie (base 0, montant 50) n'a pas été valorisée\r\n"
            "Rubrique 16 : la saisie (base 0, montant 20) n'a pas été valorisée");
}

// Before any amount is written the first-pass standing elements move to the second pass.
TEST_F(HautSequenceTest, StandingElementsRecodedBeforeTheFirstWalk) {
  mTabAgent[3] = Currency();  // nothing written before the walks
  mElemRub[1] = Variant(int32_t{2500});
  mElemCode[1] = 105;
  mElemRub[2] = Variant(int32_t{2501});
  mElemCode[2] = 136;
  PasseHautTestAccess p(*this);
  EXPECT_EQ(p.Execute(), 0);
  EXPECT_EQ(mElemCode[1], 25);
  EXPECT_EQ(mElemCode[2], 136);
}

}  // namespace
}  // namespace remuvax
