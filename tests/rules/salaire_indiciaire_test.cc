// Index points into money, the line of the days paid at another index, and the provident base.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kernel/ligne_fixture.h"
#include "reference/rubriques_col.h"
#include "runtime/script/ms_script.h"
#include "runtime/vb_error.h"

namespace remuvax {
namespace {

// Checks the index-salary routines of the calculation on LigneTest's shared state: each test sets
// item fields, agent cells, option tables or cumulative cells, calls one routine and then checks
// both the amount it returns and what it left behind. The routines covered are SalaireIndiciaire
// (also run as a script formula), the days-at-another-index line, the provident base with its
// consumed flags, and the fire-allowance share written through EcritLigne. Cases inside one test
// share that state, so most set every field they depend on.
class IndiceTest : public LigneTest {};

TEST_F(IndiceTest, StandardModeCutsTheMonthToTheCent) {
  struct {
    const char* points;
    const char* valeur;
    const char* mois;
    const char* annuel;
  } cases[] = {
      {"366", "5907.34", "1801.73", "21620.86"},
      {"400", "5907.34", "1969.11", "23629.36"},
      {"366", "5623.23", "1715.08", "20581.02"},  // 1715.085: cut, not rounded
      {"500", "5623.23", "2343.01", "28116.15"},
  };
  // Set before the calls so the last check can show SalaireIndiciaire puts the caller's procedure
  // name back.
  mNomProcedure = "Appelant";
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.points) + " " + c.valeur);
    // 5907.34 x 3.66 = 21620.8644 -> 21620.86 a year, / 12 = 1801.738 -> 1801.73.
    EXPECT_EQ(SalaireIndiciaire(Cur(c.points), Cur(c.valeur)), Cur(c.mois));
    EXPECT_EQ(mTraitementAnnuel, Cur(c.annuel));
    // Formulas compute the same monthly amount.
    InitScript();
    EXPECT_EQ(
        ScriptEvalMontant(std::string("SalaireIndiciaire(") + c.points + ", " + c.valeur + ")"),
        Cur(c.mois));
  }
  EXPECT_EQ(mNomProcedure, "Appelant");  // the caller's name is back
}

TEST_F(IndiceTest, ValueOfIndex100) {
  mValeurIndice100 = Cur("5907.34");
  mParRub6c = Cur("5623.23");
  // An empty value falls back to mValeurIndice100.
  EXPECT_EQ(SalaireIndiciaire(Cur(366), Currency()), Cur("1801.73"));  // the month's value
  mRubMETHODE2 = "PREC";
  // PREC takes mParRub6c instead of the passed value: 5623.23 x 3.66 = 20581.0218 -> 20581.02 / 12
  // = 1715.085 -> 1715.08.
  EXPECT_EQ(SalaireIndiciaire(Cur(366), Cur("5907.34")), Cur("1715.08"));
  mRubMETHODE2 = "";
  mRubPREV = Cur(5000);  // an item's own value wins
  // 5000 x 3.66 = 18300 / 12 = 1525.
  EXPECT_EQ(SalaireIndiciaire(Cur(366), Cur("5907.34")), Cur(1525));
  mRubPREV = Cur(4000);
  // PREV 4000 is not taken (it would give 1220): the passed 5907.34 is used.
  EXPECT_EQ(SalaireIndiciaire(Cur(366), Cur("5907.34")), Cur("1801.73"));
}

TEST_F(IndiceTest, ScaleOptionsReadItem3) {
  auto rub = std::make_shared<Rubrique>();
  rub->CLERUB = "3";
  rub->TOUV = Cur(100000);  // value 1: 1000
  rub->TPAT = Cur(1000);    // value 2: 10
  mRubriques->AjouteRubrique(rub);
  mTabAgent[2] = Cur(10);
  struct {
    int16_t option;
    const char* attendu;
  } cases[] = {{1, "366"}, {2, "366000"}, {3, "366"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    mCodesTable2[8] = c.option;
    // Option 2 gives 366 x 1000 = 366000, the points times the item's first value.
    EXPECT_EQ(SalaireIndiciaire(Cur(366), Cur("5907.34")), Cur(c.attendu));
  }
  mCodesTable2[8] = 1;
  mTabAgent[2] = Currency();
  // Option 1 gives nothing once agent cell 2 is empty.
  EXPECT_EQ(SalaireIndiciaire(Cur(366), Cur("5907.34")), Currency());
  EXPECT_EQ(mTraitementAnnuel, Currency());  // only the standard mode keeps it
}

TEST_F(IndiceTest, DaysAtAnotherIndexLine) {
  LibelleJoursIndice(Currency(), Cur(5), Cur(500), Currency());
  EXPECT_EQ(mNbLignes, 0);

  mRubZO = 10;
  mCoefMontant = Cur(-1);
  mArgJoursIndice0 = Cur(250);
  // The amount is 250 times the coefficient -1; the rate 0.33 is 250 / 750 cut to the cent.
  LibelleJoursIndice(Cur(250), Cur(10), Cur(-3), Currency());
  ASSERT_EQ(mNbLignes, 1);
  EXPECT_EQ(mLigLibelle[1], " Plus 10 Jours à l'indice-3");
  EXPECT_EQ(mLigMontOuv[1], Cur(-250));
  EXPECT_EQ(mLigTauxOuv[1], Cur("0.33"));
  EXPECT_EQ(mLigBaseOuv[1], Cur(750));
  EXPECT_EQ(mTotalMontantOuv, Cur(-250));
  EXPECT_EQ(mMontantGreve, Cur(250));
  EXPECT_EQ(mArgJoursIndice0, Currency());
  EXPECT_EQ(mCumul[10], Currency());  // the line adds to no cell

  // No days: refused before anything changes.
  EXPECT_THROW(LibelleJoursIndice(Cur(10), Currency(), Cur(500), Currency()), VbError);
  EXPECT_EQ(mNbLignes, 1);
  EXPECT_EQ(mTotalMontantOuv, Cur(-250));
  // With 100 lines already written the call also throws and leaves the strike amount as it was.
  mNbLignes = 100;
  EXPECT_THROW(LibelleJoursIndice(Cur(10), Cur(5), Cur(500), Currency()), VbError);
  EXPECT_EQ(mMontantGreve, Cur(250));
}

TEST_F(IndiceTest, ProvidentBase) {
  struct {
    const char* cas;
    const char* prev;
    const char* t4;
    const char* bcot;
    Currency cellule88, cellules4et76, cellule95;
  } cases[] = {
      {"PREV 4: none", "4", "0", "000000000000000", Currency(), Cur(1000), Currency()},
      {"PREV 101: none", "101", "0", "000000000000000", Currency(), Cur(1000), Currency()},
      {"PREV 5", "5", "100", "000000000000000", Cur(50), Cur(1050), Cur(50)},
      {"no T4: 100 %, none in cell 95", "50", "0", "000000000000000", Cur(500), Cur(1500),
       Currency()},
      {"T4 0.5 is 50 %", "50", "0.5", "000000000000000", Cur(500), Cur(1250), Currency()},
      {"T4 102: nothing", "50", "102", "000000000000000", Cur(500), Cur(1000), Currency()},
      {"position 4 at 2: nothing", "100", "100", "000200000000000", Cur(1000), Cur(1000),
       Currency()},
  };
  // Cell 88 gets PREV percent of the 1000 base (50 gives 500); cells 4 and 76 grow by that scaled
  // by T4, so 0.5 adds 250 and 102 adds nothing.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cas);
    // Reset per case so no cell or flag carries into the next one.
    InitVariablesGlobalesCalc();
    Item("1040");
    mRubPREV = Cur(c.prev);
    mRubT4 = Cur(c.t4);
    mRubBCOT = c.bcot;
    mRubZP = 76;
    mCumul[4] = mCumul[76] = Cur(1000);
    EXPECT_EQ(AjouteBaseCotis(Cur(1000)), Currency());
    EXPECT_EQ(mCumul[88], c.cellule88);
    EXPECT_EQ(mCumul[4], c.cellules4et76);
    EXPECT_EQ(mCumul[76], c.cellules4et76);
    EXPECT_EQ(mCumul[95], c.cellule95);
  }
  // The item's cells and flags are consumed.
  EXPECT_EQ(mRubZP, 0);
  EXPECT_EQ(mRubT4, Currency());
  EXPECT_EQ(mRubBCOT, "000200000000000");
  mRubBCOT = "100000000000000";
  // MajCumulBase also clears the flag string.
  MajCumulBase(Cur(10));
  EXPECT_EQ(mRubBCOT, "000000000000000");
}

TEST_F(IndiceTest, FireAllowanceShareOfAWrittenLine) {
  // Flags 1 and 3 at "0": nothing.
  mRubTOUV = Cur(25);
  mRubTPAT = Cur(100);
  IndemniteFeu(Cur(400));
  EXPECT_EQ(mCumul[91], Currency());

  // Through the writer: the share goes into cell 91 and totals 1 and 3, and the consumed flags keep
  // the whole amount out of those totals.
  mCodesTable2[24] = 1;
  mRubPOSRUB = "B";
  mRubBCOT = "101010000000000";
  mMontant = Cur(400);
  EcritLigne();
  // 25 % (mRubTOUV) of 400 = 100; total 5, whose flag is not consumed, takes the whole 400.
  EXPECT_EQ(mCumul[91], Cur(100));
  EXPECT_EQ(mTotauxTravail[3], Cur(100));
  EXPECT_EQ(mTotauxTravail[1], Cur(100));
  EXPECT_EQ(mTotauxTravail[5], Cur(400));
  EXPECT_EQ(mRubBCOT, "000010000000000");

  // No employer value: nothing.
  mRubTPAT = Currency();
  mRubBCOT = "101000000000000";
  IndemniteFeu(Cur(400));
  // Cell 91 keeps the earlier 100.
  EXPECT_EQ(mCumul[91], Cur(100));
}

}  // namespace
}  // namespace remuvax
