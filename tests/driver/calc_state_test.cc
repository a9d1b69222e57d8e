// Host settings, small queries and the two resets of the payslip state.
#include <gtest/gtest.h>

#include <string>

#include "driver/calc.h"
#include "runtime/cle_rubrique.h"
#include "runtime/db/base_donnees.h"
#include "runtime/log.h"
#include "runtime/vb_error.h"
#include "testing/test_env.h"

namespace remuvax {
namespace {

// The test body runs inside a Calc, so it reads and writes the state by its own names.
class CalcStateTest : public ::testing::Test, public Calc {};

// Each field of the connection text ends at the separator bytes, and the six fields set, in order,
// the name, user, password, driver, host and port of the database.
TEST_F(CalcStateTest, ConnectionTextSetsPropertiesByFieldCount) {
  SetBaseDonnes(
      "paie\xC2\xA4user\xC2\xA4secret\xC2\xA4MySQL\xC2\xA4srv\xC2\xA4"
      "3307");
  EXPECT_EQ(mBaseDonnees->NomBase(), "paie");
  EXPECT_EQ(mBaseDonnees->UserBase(), "user");
  EXPECT_EQ(mBaseDonnees->MotPasseBase(), "secret");
  EXPECT_EQ(mBaseDonnees->DriverBase(), "MySQL");
  EXPECT_EQ(mBaseDonnees->HostBase(), "srv");
  EXPECT_EQ(mBaseDonnees->PortBase(), "3307");

  // Another driver: host and port stay as they were.
  SetBaseDonnes(
      "autre\xC2\xA4u2\xC2\xA4p2\xC2\xA4sqlite\xC2\xA4h9\xC2\xA4"
      "9");
  // With the driver given as sqlite, the host and port fields of this text are not taken: the
  // second call leaves the values from the first call in place.
  EXPECT_EQ(mBaseDonnees->NomBase(), "autre");
  EXPECT_EQ(mBaseDonnees->DriverBase(), "sqlite");
  EXPECT_EQ(mBaseDonnees->HostBase(), "srv");
  EXPECT_EQ(mBaseDonnees->PortBase(), "3307");

  // Two fields only: the name alone changes.
  SetBaseDonnes("seule\xC2\xA4ignored");
  // With two fields, only the name changes; the user still holds the u2 of the call before.
  EXPECT_EQ(mBaseDonnees->NomBase(), "seule");
  EXPECT_EQ(mBaseDonnees->UserBase(), "u2");
}

TEST_F(CalcStateTest, EmptyConnectionTextFailsAndPasswordStaysOutOfTheLog) {
  try {
    // An empty text must raise kErrSubscript and not quietly keep the properties.
    SetBaseDonnes("");
    FAIL() << "an empty connection text must fail";
  } catch (const VbError& e) {
    EXPECT_EQ(e.number(), kErrSubscript);
  }
  std::string dir = testing::MakeTempDir("calclog");
  // The log is opened before the trace level is raised, so the trace lines of the next call land
  // in this temporary file.
  InitLog(dir + "/calc.log");
  SetNiveauTrace(2);
  SetBaseDonnes("paie\xC2\xA4user\xC2\xA4TopSecret\xC2\xA4sqlite");
  std::string log = testing::ReadFile(dir + "/calc.log");
  EXPECT_EQ(log.find("TopSecret"), std::string::npos);
  // The logged connection shows the user, then four stars where the password would be.
  EXPECT_NE(log.find("(user/****)"), std::string::npos);
  EXPECT_NE(log.find("Changement de niveau trace : 2"), std::string::npos);
  // The trace level goes back to 0 so that later tests write no traces.
  SetNiveauTrace(0);
}

TEST_F(CalcStateTest, SettingsAndQueries) {
  SetTestAgent(false);
  // SetTestAgent(false) came first, yet the flag is true after this call: choosing a situation
  // sets mTestAgent.
  SetSitu(42);
  EXPECT_EQ(mIdSitu, 42);
  EXPECT_TRUE(mTestAgent);
  // The setter's return value is empty; clearing the flag after the situation is chosen does hold.
  EXPECT_TRUE(SetTestAgent(false).IsEmpty());
  EXPECT_FALSE(mTestAgent);
  SetPeriod(7);
  EXPECT_EQ(mIdPeriode, 7);
  // No load is configured in this test, and each of the three loaders returns false.
  EXPECT_FALSE(ChargeRubriques());
  EXPECT_FALSE(ChargeElus());
  EXPECT_FALSE(ChargeParametres());
  EXPECT_EQ(GetVersion(), "4.2.0 Moteur de calcul de la paie");
  EXPECT_EQ(ComposeVersion(4, 2, 0, ""), "4.2.0");
  // A long suffix is cut. The six characters "4.2.0 " plus 57 of the 100 x's make a text of 63
  // characters.
  EXPECT_EQ(ComposeVersion(4, 2, 0, std::string(100, 'x')), "4.2.0 " + std::string(57, 'x'));
}

// Every field of an entered-element slot holds its empty value (a free slot: item 0).
::testing::AssertionResult SlotVide(const VariableSaisie& v) {
  // A free slot has the item text "0", empty texts, zero amounts, zero dates and id 0.
  if (TexteCle(v.rub) == "0" && v.libelle.empty() && v.base == Currency() && v.taux == Currency() &&
      v.montant == Currency() && v.debut == 0 && v.fin == 0 && v.fonction.empty() &&
      v.ccout.empty() && v.idVar == 0) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "item " << TexteCle(v.rub) << ", id " << v.idVar
                                       << ", texts '" << v.fonction << "' '" << v.ccout << "'";
}

// A slot filled with every field a slot carries.
void RemplitSlot(VariableSaisie& v) {
  v.rub = Variant("1200");
  v.libelle = "Heures";
  // Base, rate and amount all get 2, so a reset that misses any one of them shows.
  v.base = v.taux = v.montant = Currency::FromInt(2);
  v.debut = v.fin = 45000;
  v.fonction = "020";
  v.ccout = "ADM";
  v.idVar = 91;
}

TEST_F(CalcStateTest, PayslipResetClearsWorkingStateAndSetsItsStartValues) {
  mTabAgent[6] = Currency::FromInt(500);
  RemplitSlot(mVar[1]);
  // Both the first slot and the last one, kDerniereVariable, are filled, so the reset has to clear
  // the whole range.
  RemplitSlot(mVar[kDerniereVariable]);
  mNbVariables = 3;
  mNetCible = Currency::FromInt(1800);
  mCumul[24] = Currency::FromInt(99);
  mNbLignes = 5;
  mCodesGroupe[10] = "G";
  mAncInd = Currency::FromInt(300);
  mFrontalier = "CH";
  mBase = Currency::FromInt(10);
  mRubTOUV = Currency::FromInt(3);
  // Kept by the reset.
  mLigRub[4] = Variant("1931");
  mTcc4[250] = Currency::FromInt(12);
  mUC = "7";
  mElus[15][4] = Currency::FromInt(2);
  mIndiceDepart = Currency::FromInt(400);
  // Cleared too: the back-pay carry line and item 148's absence share of the previous employee.
  mRub110Num1 = 1;
  mRub110Texte9 = "abs";
  mMethodePlusMt1 = Currency::FromInt(15);

  // This is the new-payslip reset: it clears the working state and sets its start values.
  InitVariablesGlobalesCalc();

  // Each reset records its own name in mNomProcedure.
  EXPECT_EQ(mNomProcedure, "InitVariablesGlobalesCalc");
  EXPECT_EQ(mTabAgent[6], Currency());
  EXPECT_TRUE(SlotVide(mVar[1]));
  EXPECT_TRUE(SlotVide(mVar[kDerniereVariable]));
  EXPECT_EQ(mNbVariables, 0);
  EXPECT_EQ(mNetCible, Currency());
  EXPECT_EQ(mCumul[24], Currency());
  EXPECT_EQ(mNbLignes, 0);
  EXPECT_EQ(mCodesGroupe[10], "");
  EXPECT_EQ(mAncInd, Currency());
  EXPECT_EQ(mFrontalier, "");
  EXPECT_EQ(mBase, Currency());
  EXPECT_EQ(mRubTOUV, Currency());
  // These are the start values: box and pass numbers at 1, fifteen zeros in mRubBCOT, a fresh
  // hours collection and the three hour items 2201, 2251 and 2281.
  EXPECT_EQ(mNoBox, 1);
  EXPECT_EQ(mPassageVar, 1);
  EXPECT_EQ(mRubBCOT, "000000000000000");
  EXPECT_NE(mHsVarColl, nullptr);
  ASSERT_EQ(mRubHeures.size(), 3u);
  EXPECT_EQ(mRubHeures[0].ToLong(), 2201);
  EXPECT_EQ(mRubHeures[1].ToLong(), 2251);
  EXPECT_EQ(mRubHeures[2].ToLong(), 2281);

  // The line table, mTcc4, mUC, the elected-member table and the starting index come through the
  // reset unchanged.
  EXPECT_EQ(mLigRub[4].ToText(), "1931");
  EXPECT_EQ(mTcc4[250], Currency::FromInt(12));
  EXPECT_EQ(mUC, "7");
  EXPECT_EQ(mElus[15][4], Currency::FromInt(2));
  EXPECT_EQ(mIndiceDepart, Currency::FromInt(400));
  EXPECT_EQ(mRub110Num1, 0);
  EXPECT_EQ(mRub110Texte9, "");
  EXPECT_EQ(mMethodePlusMt1, Currency());
}

TEST_F(CalcStateTest, RerunResetKeepsSearchInputsAndRestoresLoadedValues) {
  // Resetting first means the snapshot holds a clean start plus the four fields set below.
  InitVariablesGlobalesCalc();
  mAncInd = Currency::FromInt(310);
  mFrontalier = "CH";
  mStatut = 1;
  mTauxPAS = Currency::FromInt(4);
  // This takes the snapshot of the loaded values that the rerun reset restores.
  MemoriseValeursChargees();
  mAncInd = Currency::FromInt(1);  // a pass changed it during the run
  mTabAgent[3] = Currency::FromInt(2265);
  mTabAgent[6] = Currency::FromInt(412);
  RemplitSlot(mVar[2]);
  mNbVariables = 2;
  mNetCible = Currency::FromInt(1500);
  mCodesGroupe[3] = "X";
  mCumul[10] = Currency::FromInt(5);
  mRub110Num1 = 1;
  mRub110Texte9 = "abs";
  mNoBox = 0;
  // The old pointer is kept to check that the rerun builds a new hours collection.
  auto heuresAvant = mHsVarColl;

  InitVariablesRecalculeCalc();

  EXPECT_NE(mHsVarColl, heuresAvant);

  EXPECT_EQ(mNomProcedure, "InitVariablesRecalculeCalc");
  // The agent table, net target, group codes and box number are search inputs, and the rerun keeps
  // them.
  EXPECT_EQ(mTabAgent[3], Currency::FromInt(2265));
  EXPECT_EQ(mTabAgent[6], Currency::FromInt(412));
  EXPECT_EQ(mNetCible, Currency::FromInt(1500));
  EXPECT_EQ(mCodesGroupe[3], "X");
  EXPECT_EQ(mNoBox, 0);
  // The entered elements are cleared whole: the driver loads them again into empty slots, as for
  // the first run, and the passes make their own entries again.
  EXPECT_TRUE(SlotVide(mVar[2]));
  EXPECT_EQ(mNbVariables, 0);
  EXPECT_EQ(mCumul[10], Currency());
  EXPECT_EQ(mRub110Num1, 0);
  EXPECT_EQ(mRub110Texte9, "");
  // The loaded values come back as loaded.
  EXPECT_EQ(mAncInd, Currency::FromInt(310));
  EXPECT_EQ(mFrontalier, "CH");
  EXPECT_EQ(mStatut, 1);
  EXPECT_EQ(mTauxPAS, Currency::FromInt(4));

  // A new payslip forgets them: a rerun of it without a load restores nothing.
  InitVariablesGlobalesCalc();
  // The new-payslip reset dropped the snapshot, so the rerun sets mAncInd to its empty value and
  // not to 9 or 310.
  mAncInd = Currency::FromInt(9);
  InitVariablesRecalculeCalc();
  EXPECT_EQ(mAncInd, Currency());
  EXPECT_EQ(mFrontalier, "");
}

TEST_F(CalcStateTest, LineAccessorsReadTheTableUnrounded) {
  // Starting at -1 shows that the getter writes the count of 0.
  int16_t n = -1;
  GetNbLignesBulletin(n);
  EXPECT_EQ(n, 0);
  GetNbLignesMessage(n);
  EXPECT_EQ(n, 0);

  mNbLignes = 2;
  mLigRub[1] = Variant("1010");
  mLigLibelle[1] = "Traitement";
  // Raw values carry four decimals: 12345678 reads as 1234.5678, 78125 as 7.8125 and 45000 as 4.5,
  // with no rounding.
  mLigBaseOuv[1] = Currency::FromRaw(12345678);
  mLigTauxOuv[1] = Currency::FromRaw(78125);
  mLigMontOuv[1] = Currency::FromInt(964);
  mLigMontPat[1] = Currency::FromInt(40);
  mLigBasePat[1] = Currency::FromInt(100);
  mLigTauxPat[1] = Currency::FromRaw(45000);
  mLigArticle[1] = "6411";
  // Trailing spaces in the function code must survive the read.
  mLigFonction[1] = "020   ";
  mLigDtDebut[1] = 45352;
  mLigDtFin[1] = 45382;
  mLigPosRub[1] = "H";
  mLigTypeMontant[1] = "G";
  // The value -1 comes back as true through the bool out-parameter.
  mLigVersExceptDSN[1] = -1;
  // A key with a letter cannot become the int16_t item that GetLigneBulletin returns.
  mLigRub[2] = Variant("115A");

  GetNbLignesBulletin(n);
  EXPECT_EQ(n, 2);
  int16_t rub = 0;
  std::string lib, art, fct, pos, type;
  double base, taux, ouv, pat, basePat, tauxPat, debut, fin;
  bool vers = false;
  // The numeric reader turns the key text "1010" into the number 1010.
  GetLigneBulletin(1, rub, lib, base, taux, ouv, pat, basePat, tauxPat, art, fct);
  EXPECT_EQ(rub, 1010);
  EXPECT_EQ(lib, "Traitement");
  EXPECT_DOUBLE_EQ(base, 1234.5678);
  EXPECT_DOUBLE_EQ(taux, 7.8125);
  EXPECT_DOUBLE_EQ(ouv, 964);
  EXPECT_DOUBLE_EQ(pat, 40);
  EXPECT_DOUBLE_EQ(basePat, 100);
  EXPECT_DOUBLE_EQ(tauxPat, 4.5);
  EXPECT_EQ(art, "6411");
  EXPECT_EQ(fct, "020   ");

  Variant cle;
  GetLigneBulletin_V_Per(1, cle, lib, base, taux, ouv, pat, basePat, tauxPat, art, fct, debut, fin,
                         pos, type, vers);
  EXPECT_EQ(cle.ToText(), "1010");
  EXPECT_EQ(debut, 45352);
  EXPECT_EQ(fin, 45382);
  EXPECT_EQ(pos, "H");
  EXPECT_EQ(type, "G");
  EXPECT_TRUE(vers);

  // A key with letters: only the variant readers return it.
  GetLigneBulletin_V(2, cle, lib, base, taux, ouv, pat, basePat, tauxPat, art, fct);
  EXPECT_EQ(cle.ToText(), "115A");
  // The numeric reader raises VbError for "115A", while GetLigneBulletin_V returned it as text.
  EXPECT_THROW(GetLigneBulletin(2, rub, lib, base, taux, ouv, pat, basePat, tauxPat, art, fct),
               VbError);
  // Slots beyond the table.
  for (int16_t bad : {int16_t{-1}, int16_t{101}}) {
    try {
      GetLigneBulletin_V(bad, cle, lib, base, taux, ouv, pat, basePat, tauxPat, art, fct);
      FAIL() << bad;
    } catch (const VbError& e) {
      EXPECT_EQ(e.number(), kErrSubscript);
    }
  }
}

}  // namespace
}  // namespace remuvax
