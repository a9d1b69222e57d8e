// The base-salary steps of the upper pass one by one, the options of the fixed pay items, the
// grouping and the pass's error mode, on a catalogue held in memory. The expected amounts are
// worked out in the comments.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "driver/calc.h"
#include "passes/catalogue_memoire.h"
#include "passes/haut/passe_haut.h"
#include "passes/haut/passe_haut_acces.h"
#include "reference/bulletin.h"
#include "reference/hs_var.h"
#include "reference/rubriques_col.h"
#include "runtime/cle_rubrique.h"
#include "runtime/vb_date.h"
#include "testing/test_env.h"

namespace remuvax {

namespace {

using testing::Cur;
using testing::V;

using Ligne = testing::Vue3;

class HautSalaireTest : public ::testing::Test, public testing::CatalogueMemoire {
 protected:
  void SetUp() override {
    Prepare("hautbase", "haut.log");
    ttypeDefaut_ = "N";
    TitulaireJuin(366);
    Rub("10", "Traitement de base").T3 = V(1);
    Rub("15", "Retenue pour jours non travaillés");
    Rub("6", "Valeur annuelle de l'indice 100").TOUV = V("5907.34");
    Rubrique& heures = Rub("195", "Heures mensuelles");
    heures.TOUV = V("151.67");
    heures.T4 = V(35);
    mTabAgent[2] = Cur("151.67");
    mHeuresMensuelles = Cur("151.67");
    mHeuresHebdo = Cur(35);
  }
};

// The coded forms of the working time, the cap and the default.
TEST_F(HautSalaireTest, WorkingTimeFormsBecomeAPercentage) {
  struct Cas {
    const char* t23;
    const char* attendu;
    const char* texte;
  };
  const Cas cas[] = {
      {"28.350", "80", "( 28/ 35)"},              // 28 x 1000 / 350 = 80: 28 hours of 35
      {"39.390", "39.39", ""},                    // 39 is not below 39: a percentage
      {"1213.151", "80.3311", "( 12.13/ 15.1)"},  // 1213 x 10 / 151 = 80.33112...
      {"120", "100", ""},                         // capped
      {"0", "100", ""},                           // not given, no weekly-hours mode
      {"12345", "100", ""},                       // beyond the four digits: a percentage, capped
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.t23);
    InitVariablesGlobalesCalc();
    SetUp();
    mValeurSM = Cur(3000);
    mTabAgent[23] = Cur(c.t23);
    PasseHautTestAccess p(*this);
    p.E();
    EXPECT_EQ(mTabAgent[23], Cur(c.attendu));
    EXPECT_EQ(p.TexteTempsTravail(), c.texte);
    EXPECT_EQ(mCumul[93], Cur(c.attendu));
  }
}

TEST_F(HautSalaireTest, WorkingTimeShareScalesTheMonthAndItsHours) {
  // 80 % of 1722.97: 1378.376 -> 1378.38; hours 80 x 151.67 / 100 = 121.336 -> 121.34; absence of
  // 3 days: 151.67 x 27 / 30 = 136.503 -> 136.50 hours, then the share.
  mValeurSM = Cur("1722.97");
  mTabAgent[23] = Cur(80);
  mAbsence = Cur(-3);
  PasseHautTestAccess p(*this);
  p.E();
  EXPECT_EQ(mValeurSM, Cur("1378.38"));
  EXPECT_EQ(p.SalaireAvantQuotite(), Cur("1722.97"));
  // 80 x 151.67 x 0.9 / 100 = 109.2024 -> 109.20; the month's hours become 136.50.
  EXPECT_EQ(mCumul[14], Cur("109.20"));
  EXPECT_EQ(mHeuresMensuelles, Cur("136.50"));
  EXPECT_EQ(mCumul[75], Cur("109.20"));
  EXPECT_EQ(mCumul[93], Cur(80));
}

TEST_F(HautSalaireTest, SecondShareForPartOfTheMonth) {
  // 50 % for 10 days on 3000 at full time: 100 x 3000 x 20 / 3000 = 2000.00 and
  // 50 x 3000 x 10 / 3000 = 500.00; T(23) = (50 x 10 + 100 x 20) / 30 = 83.333 -> 83.33.
  mValeurSM = Cur(3000);
  mRub110Mt7 = Cur(10);
  mRub110Mt8 = Cur(50);
  PasseHautTestAccess p(*this);
  p.E();
  EXPECT_EQ(mValeurSM, Cur("2500.00"));
  EXPECT_EQ(mPartQuotite1, Cur("2000.00"));
  EXPECT_EQ(mPartQuotite2, Cur("500.00"));
  EXPECT_EQ(mTabAgent[23], Cur("83.33"));
  // 83.33 x 151.67 / 100 = 126.3866 -> 126.39.
  EXPECT_EQ(mCumul[14], Cur("126.39"));
  // The line is written in two parts: 20 days at the first share, 10 at the second.
  p.F();
  ASSERT_EQ(mNbLignes, 2);
  // The mixed share is below 100 and no working-time text was made: the label shows it.
  EXPECT_EQ(LigneOuv(1).libelle, "Traitement de base IM:366  ( 83.33%) ( 20 Jours)");
  EXPECT_EQ(LigneOuv(1).montant, Cur(2000));
  EXPECT_EQ(LigneOuv(2).libelle, " 10 Jours à  50 %");
  EXPECT_EQ(LigneOuv(2).montant, Cur(500));
}

TEST_F(HautSalaireTest, IndexLineLabelsAndCompanions) {
  // 80 % without working-time text; the label gains " ( 80%)".
  mTabAgent[23] = Cur(80);
  mValeurSM = Cur("1378.38");
  PasseHautTestAccess p(*this);
  p.SalaireAvantQuotite() = Cur("1722.97");
  p.F();
  ASSERT_EQ(mNbLignes, 1);
  EXPECT_EQ(LigneOuv(1), (Ligne{"10", "Traitement de base IM:366  ( 80%)", Cur("1722.97"), Cur(80),
                                Cur("1378.38")}));
}

TEST_F(HautSalaireTest, WithheldDaysGoToItem15) {
  // Five days withheld on 2000.00: 5 x 2000 / 30 = 333.333 -> 333.33; the line keeps 1666.67.
  mValeurSM = Cur(2000);
  mJoursRetenus = Cur(5);
  PasseHautTestAccess p(*this);
  p.SalaireAvantQuotite() = Cur(2000);
  p.F();
  ASSERT_EQ(mNbLignes, 2);
  EXPECT_EQ(LigneOuv(1), (Ligne{"10", "Traitement de base IM:366  25 jours", Cur(2000), Cur(100),
                                Cur("1666.67")}));
  EXPECT_EQ(LigneOuv(2),
            (Ligne{"15", "Retenue pour jours non travaillés", Cur(5), Currency(), Cur("333.33")}));
  EXPECT_EQ(mCumul[5], Cur(5));
  // 5 x 151.67 / 30 = 25.278 -> 25.28 hours.
  EXPECT_EQ(mIndPrecMt1, Cur("25.28"));
  EXPECT_EQ(mCodesTable2[27], 1);
}

TEST_F(HautSalaireTest, AbsenceRegularisationAndReplacementAmount) {
  mValeurSM = Cur("1801.73");
  mAbsence = Cur(-2);
  mParRubArrondib = Currency();
  mCoefOption = Cur("12.02");
  mCumul[14] = Cur("141.56");
  PasseHautTestAccess p(*this);
  p.SalaireAvantQuotite() = Cur("1801.73");
  p.F();
  ASSERT_EQ(mNbLignes, 2);
  // -2 x 1801.73 / 30 = -120.1153 -> -120.12, into cell 11.
  EXPECT_EQ(LigneOuv(2), (Ligne{"10", "Régul. Traitement de base IM:366 (-2 Jours)", Currency(),
                                Currency(), Cur("-120.12")}));
  EXPECT_EQ(mCumul[11], Cur("-120.12"));
  EXPECT_EQ(mMtTravailHautBas1, Cur("-120.12"));
  // The monthly minimum wage from the hours: 141.56 x 12.02 = 1701.5512 -> 1701.55, less 2 days of
  // 30: 1701.55 x 28 / 30 = 1588.11 -> 1588 (it falls with the absence days).
  EXPECT_EQ(mParRubArrondib, Cur(1588));
  EXPECT_EQ(mTopBaseHoraire, 1);

  // A replacement amount of -9999 means zero: the writer drops the line.
  InitVariablesGlobalesCalc();
  mValeurSM = Cur("1801.73");
  mIndiceAgent = Cur(366);
  mTabAgent[23] = Cur(100);
  mRub110Mt1 = Cur(-9999);
  PasseHautTestAccess q(*this);
  q.F();
  EXPECT_EQ(mNbLignes, 0);
}

// With a second index, the line writer adds the days line (item 7) after the index line; the
// absence regularisation then takes the label and item that line left.
TEST_F(HautSalaireTest, AbsenceLineAfterTheDaysAtASecondIndex) {
  // 18 days at the own index and 12 days at 400 (amounts of step D), 2 days of absence.
  mValeurSM = Cur("1868.68");
  mArgJoursIndice0 = Cur("787.64");
  mArgJoursIndice1 = Cur(12);
  mArgJoursIndice2 = Cur(400);
  mAbsence = Cur(-2);
  PasseHautTestAccess p(*this);
  p.SalaireAvantQuotite() = Cur("1868.68");
  p.F();
  ASSERT_EQ(mNbLignes, 3);
  // 1868.68 - 787.64 = 1081.04 on item 10 for 18 days.
  EXPECT_EQ(LigneOuv(1).libelle, "Traitement de base IM:366  ( 18 Jours)");
  EXPECT_EQ(LigneOuv(1).montant, Cur("1081.04"));
  EXPECT_EQ(LigneOuv(2), (Ligne{"7", " Plus 12 Jours à l'indice 400", Cur("1969.10"), Cur("0.4"),
                                Cur("787.64")}));
  // -2 x 1868.68 / 30 = -124.5787 -> -124.58.
  EXPECT_EQ(LigneOuv(3), (Ligne{"7", "Régul.  Plus 12 Jours à l'indice 400(-2 Jours)", Currency(),
                                Currency(), Cur("-124.58")}));
}

TEST_F(HautSalaireTest, FixedSalaryLineAndItsAbsenceLine) {
  // 3000 with 2 days of absence: -2 x 3000 / 30 = -200.00; the month's hours become
  // -2 x 151.67 / 30 = -10.1113 -> -10.11.
  mTabAgent[3] = Cur(3000);
  mAbsence = Cur(-2);
  PasseHautTestAccess p(*this);
  p.C();
  ASSERT_EQ(mNbLignes, 2);
  EXPECT_EQ(LigneOuv(1), (Ligne{"10", "Traitement de base", Currency(), Currency(), Cur(3000)}));
  EXPECT_EQ(LigneOuv(2),
            (Ligne{"10", "Rappel Traitement de base", Cur(-2), Currency(), Cur(-200)}));
  EXPECT_EQ(mCumul[14], Cur("-10.11"));
  EXPECT_EQ(mSalaireFixe, Cur(3000));
  EXPECT_EQ(mValeurSM, Cur(3000));
}

TEST_F(HautSalaireTest, ElectedOfficialsAllowanceItemByOptionDigit) {
  struct Cas {
    int16_t chiffre;
    const char* rubrique;
  };
  // "14" and Format(d - 3, "00"); d above 12 is the item itself; d = 2 goes to item 14.
  const Cas cas[] = {{0, "14"},   {1, "13"},    {2, "14"}, {3, "1400"},
                     {5, "1402"}, {12, "1409"}, {15, "15"}};
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.chiffre);
    mNbLignes = 0;
    mStatut = 3;
    mCodesTable2[11] = c.chiffre;
    mTabAgent[3] = Cur(500);
    PasseHautTestAccess p(*this);
    p.C();
    ASSERT_EQ(mNbLignes, 1);
    EXPECT_EQ(LigneOuv(1).cle, c.rubrique);
  }
}

TEST_F(HautSalaireTest, MonthlyIndexSalaryWithASecondIndex) {
  // SI(366) = Int(21620.86 / 0.12) / 100 = 1801.73 and SI(400) = 5907.34 x 4 = 23629.36 / 12 =
  // 1969.1133 -> 1969.11. 18 days at 366: 1801.73 x 18 / 30 = 1081.038 -> 1081.04; 12 days at 400:
  // 1969.11 x 12 / 30 = 787.644 -> 787.64.
  mTabAgent[10] = Cur(12);
  mTabAgent[7] = Cur(400);
  PasseHautTestAccess p(*this);
  p.D();
  EXPECT_EQ(mPartIndiceAgent, Cur("1081.04"));
  EXPECT_EQ(mArgJoursIndice0, Cur("787.64"));
  EXPECT_EQ(mValeurSM, Cur("1868.68"));
  EXPECT_EQ(mTaux, 18);
  // 1868.68 / 151.67 = 12.3207...
  EXPECT_EQ(mValeurTH, Cur("12.3207"));

  // Index-100 values in force: weights a = 10 only give the correction P - V1.
  InitVariablesGlobalesCalc();
  mValeurPoint = Cur(5907);
  mParRub6c = Cur(5900);
  mHeuresMensuelles = Cur("151.67");
  PasseHautTestAccess q(*this);
  q.Poids(Cur(10), Currency(), Currency());
  q.D();
  EXPECT_EQ(q.Correction(), Cur(7));
  EXPECT_EQ(q.NbValeursPoint(), 1);
}

TEST_F(HautSalaireTest, SetUpOfTheMonthsCeilingHousingAndHours) {
  Rub("4", "Plafond").TOUV = V(4005);
  Rubrique& logement = Rub("8801", "Logement");
  logement.TOUV = V(4);
  logement.RUBLIE = 8850;
  // Without item 2 the ceiling follows the absence: 4005 x 27 / 30 = 3604.5 -> 3605.
  mAbsence = Cur(-3);
  mTabAgent[9] = Cur("8.801");
  mTMoisPrec[94] = Cur(8000);  // not strictly below 8000: not the previous value
  mParRub6c = Cur(5800);
  PasseHautTestAccess p(*this);
  p.A();
  p.B();
  EXPECT_EQ(mCumul[9], Cur(3605));
  EXPECT_EQ(mModeRub110, 1);
  EXPECT_EQ(mLogementPieces, Cur(4));
  EXPECT_EQ(mLogementBande, Cur(8850));
  EXPECT_EQ(mParRub6c, Cur(5800));
  // Exactly 8.8 is no housing item.
  mTabAgent[9] = Cur("8.8");
  mLogementBande = Currency();
  p.A();
  EXPECT_EQ(mLogementPieces, Cur("8.8"));
  EXPECT_EQ(mLogementBande, Currency());

  // Status 5 with hours: an entered item 21 of 75 hours goes in front, the first entry to the end
  // whole. Item 21 is the engine's: it keeps none of the moved entry's texts or row id, which
  // would give two lines the one entered row.
  mStatut = 5;
  mTabAgent[23] = Cur(1);
  mTabAgent[2] = Cur(75);
  mVar[1].rub = Variant("4600");
  mVar[1].montant = Cur(250);
  mVar[1].libelle = "Prime";
  mVar[1].debut = 46143;
  mVar[1].fonction = "020";
  mVar[1].ccout = "ADM";
  mVar[1].idVar = 7;
  mNbVariables = 1;
  p.B();
  EXPECT_EQ(mNbVariables, 2);
  EXPECT_EQ(mVar[1].rub.ToText(), "21");
  EXPECT_EQ(mVar[1].base, Cur(75));
  EXPECT_EQ(mVar[1].montant, Currency());
  EXPECT_EQ(mVar[1].libelle, "");
  EXPECT_EQ(mVar[1].debut, 0);
  EXPECT_EQ(mVar[1].fonction, "");
  EXPECT_EQ(mVar[1].ccout, "");
  EXPECT_EQ(mVar[1].idVar, 0);
  EXPECT_EQ(mVar[2].rub.ToText(), "4600");
  EXPECT_EQ(mVar[2].montant, Cur(250));
  EXPECT_EQ(mVar[2].libelle, "Prime");
  EXPECT_EQ(mVar[2].debut, 46143);
  EXPECT_EQ(mVar[2].fonction, "020");
  EXPECT_EQ(mVar[2].ccout, "ADM");
  EXPECT_EQ(mVar[2].idVar, 7);
  EXPECT_EQ(mTabAgent[23], Cur(100));
  EXPECT_EQ(mTabAgent[2], Cur("151.67"));

  // Another status: the hours become the share, 75 x 100 / 151.67 = 49.4494...
  mStatut = 1;
  mTabAgent[23] = Cur(1);
  mTabAgent[2] = Cur(75);
  p.B();
  EXPECT_EQ(mTabAgent[23], Cur("49.4495"));
  EXPECT_EQ(mCumul[14], Cur(75));
  EXPECT_EQ(mQuotitePct, 1);
}

TEST_F(HautSalaireTest, FullEnteredTableRefusesTheHoursEntry) {
  mStatut = 5;
  mTabAgent[23] = Cur(1);
  mTabAgent[2] = Cur(75);
  for (int k = 1; k <= kDerniereVariable; ++k) mVar[k].rub = Variant(int32_t{4600 + k});
  mNbVariables = kDerniereVariable;
  PasseHautTestAccess p(*this);
  p.B();
  EXPECT_EQ(mNbVariables, kDerniereVariable);
  EXPECT_EQ(mVar[1].rub.ToText(), "4601");
  EXPECT_EQ(mTabAgent[23], Cur(1));
  EXPECT_EQ(mTabAgent[2], Cur(75));
  EXPECT_NE(GetMessageErreur().find("Plus de 25 variables saisies"), std::string::npos);
}

// Options of the fixed pay items.
TEST_F(HautSalaireTest, OptionsOfTheFixedPayItems) {
  Rub("19", "Supplément familial (ancien)").TOUV = V(2);
  Rubrique& r16 = Rub("16", "Indemnité de résidence");
  r16.TOUV = V(3);
  Rubrique& r22999 = Rub("22999", "Majorations");
  r22999.TPAT = V("1.3");
  Rubrique& r17 = Rub("17", "SFT");
  r17.TPAT = V(449);
  mCodesTable2[23] = 0;
  mParam2 = "2";
  LireOptionsRubriques();
  // No item 1709: item 19 gives the parts, and its V2 = 0 brings the defaults.
  EXPECT_EQ(mNoRubCalc110, 19);
  EXPECT_EQ(mParSFT1, Cur("2.29"));
  EXPECT_EQ(mParSFT3, Cur("4.57"));
  EXPECT_EQ(mParSFT2, Cur("1.53"));
  EXPECT_EQ(mTauxResidence, Cur("1.5"));  // halved
  EXPECT_EQ(mParRub16, Cur("1.25"));
  EXPECT_EQ(mParRub16b, Cur("1.3"));
  EXPECT_EQ(mParRub16c, Cur("2.0833"));
  EXPECT_EQ(mIndiceSFT, Cur(449));
  EXPECT_EQ(mValeurIndice100, Cur("5907.34"));
  EXPECT_EQ(mIndiceAgent, Cur(366));
  EXPECT_EQ(mValRub10b, Cur(366));
  EXPECT_EQ(mStatut, 1);

  // An entered factor replaces the catalogue's; "1" removes it.
  mTauxResidence = Cur(5);
  mParam2 = "";
  LireOptionsRubriques();
  EXPECT_EQ(mTauxResidence, Cur(5));
  mParam2 = "1";
  LireOptionsRubriques();
  EXPECT_EQ(mTauxResidence, Currency());

  // Reference hours only strictly between 150 and 170.
  Rubrique& heures = *mRubriques->RubriqueGet("195");
  struct Cas {
    const char* v2;
    const char* reference;
  };
  const Cas cas[] = {{"151.67", "151.67"}, {"160", "160"}, {"170", "151.67"}, {"150", "151.67"}};
  for (const Cas& c : cas) {
    heures.TPAT = V(c.v2);
    ConvHoraireMensuel();
    EXPECT_EQ(mHeuresMoisRef, Cur(c.reference)) << c.v2;
  }

  // Status 2 with children and no index: the family supplement's index less one; status 3: none.
  mTabAgent[6] = Currency();
  mTabAgent[8] = Cur(2);
  mCCAL = "2";
  LireOptionsRubriques();
  ConvHoraireMensuel();
  EXPECT_EQ(mValRub10b, Cur(448));
  mCCAL = "3";
  LireOptionsRubriques();
  ConvHoraireMensuel();
  EXPECT_EQ(mValRub10b, Currency());
}

TEST_F(HautSalaireTest, WeeklyHoursMode) {
  // Mode 1: 28 weekly hours, T(23) 28 -> 100 % of them; 28 x 52 / 12 = 121.333 -> 121.33 hours.
  mCodesTable2[23] = 1;
  mTabAgent[2] = Cur(28);
  mTabAgent[23] = Cur(28);
  LireOptionsRubriques();
  ConvHoraireMensuel();
  EXPECT_EQ(mTabAgent[23], Cur(100));
  EXPECT_EQ(mHeuresMensuelles, Cur("121.33"));
  EXPECT_EQ(mHeuresMoisRef, Cur("121.33"));
  EXPECT_EQ(mHeuresHebdo, Cur(28));
  EXPECT_EQ(mQteHebdo, Cur("121.33"));
}

// A run-time error inside a step is recorded, logged, added to the messages, and the pass goes on.
TEST_F(HautSalaireTest, RunTimeErrorIsRecordedAndThePassGoesOn) {
  // Weekly-hours mode with no weekly hours: 100 x T(23) / T(2) divides by zero while the monthly
  // hours are derived; the text names that procedure, not the item reader's helper it called.
  mCodesTable2[23] = 1;
  mTabAgent[2] = Currency();
  PasseHautTestAccess p(*this);
  EXPECT_EQ(p.Execute(), 0);
  const std::string texte =
      "Erreur Calcule_Haut \r\nRubrique 195\r\n Fonction ConvHoraireMensuel\r\nDivision par zéro";
  EXPECT_EQ(GetMessageErreur(), texte);
  const std::string log = Log();
  EXPECT_NE(log.find("++ERREUR++ Calcule_Haut étape TABLE2_METHODE : " + texte), std::string::npos);
  // The host reads it as the payslip's message.
  std::string message;
  GetLigneMessage(1, message);
  EXPECT_EQ(message, texte);
  // The pass went on: the index-salary line is there (SI(366) = 1801.73).
  ASSERT_GE(mNbLignes, 1);
  EXPECT_EQ(LigneOuv(1).cle, "10");
  EXPECT_EQ(LigneOuv(1).montant, Cur("1801.73"));
  EXPECT_EQ(mCumul[11], Cur("1801.73"));
}

TEST_F(HautSalaireTest, MainSequenceChoosesThePath) {
  // A fixed amount never runs the index steps; its share comes at the end (cell 93 still 0).
  mTabAgent[3] = Cur(2500);
  mTabAgent[4] = Cur("0.01");  // the employee record's hourly rate wins
  PasseHautTestAccess p(*this);
  EXPECT_EQ(p.Execute(), 0);
  ASSERT_EQ(mNbLignes, 1);
  EXPECT_EQ(LigneOuv(1).montant, Cur(2500));
  EXPECT_EQ(mCumul[11], Currency());
  EXPECT_EQ(mCumul[93], Cur(100));
  EXPECT_EQ(mValeurTH, Cur("0.01"));
}

// The grouped-code line and the previous-index days line close the sequence.
TEST_F(HautSalaireTest, ClosingLinesOfTheSequence) {
  Rub("4900", "Primes groupées");
  Rub("11", "Traitement indice précédent");
  mTabAgent[3] = Cur(2500);
  mCodesGroupe[1] = "4900";
  mCumulEcritLigne2 = Cur(150);
  mUnitesICCSG = Cur(6);
  mRubPrec = Variant("11");
  mRub110Texte5 = "Jours à l'indice précédent";
  PasseHautTestAccess p(*this);
  EXPECT_EQ(p.Execute(), 0);
  ASSERT_EQ(mNbLignes, 3);
  EXPECT_EQ(LigneOuv(1).montant, Cur(2500));
  // The grouping item carries the grouped amounts, already counted in the running total: the
  // total is 2500 - 150 + 150, then the days line adds its 250.
  EXPECT_EQ(LigneOuv(2), (Ligne{"4900", "Primes groupées", Currency(), Currency(), Cur(150)}));
  // Nothing was written after the first walk, so the rate is the whole total: 6 x 2500 / 60.
  EXPECT_EQ(LigneOuv(3), (Ligne{"11", "Jours à l'indice précédent", Cur(6), Cur(2500), Cur(250)}));
  EXPECT_EQ(mCumul[5], Cur(6));
  EXPECT_EQ(mUnitesICCSG, Currency());
  EXPECT_EQ(mTotalMontantOuv, Cur(2750));
}

TEST_F(HautSalaireTest, FamilyOptionsWithoutIndexLine) {
  // Options 5, 6 and 16 of the family digit write no index-salary line; cell 11 still gets the
  // month's index salary.
  mCodesTable2[20] = 16;
  PasseHautTestAccess p(*this);
  EXPECT_EQ(p.Execute(), 0);
  EXPECT_EQ(mNbLignes, 0);
  EXPECT_EQ(mCumul[11], Cur("1801.73"));
}

// Grouping, entered-variable additions and the rounding mask.
TEST_F(HautSalaireTest, GroupingEnteredAdditionsAndMask) {
  Rubrique& groupe = Rub("4900", "Primes groupées");
  groupe.METHODE = "CUMULE 4500  4510   4530 ";
  mElemRub[1] = Variant("4900");
  mElemCode[1] = 15;
  mCodesGroupe[5] = "9999";  // beyond the new list: kept
  GroupeLigne();
  EXPECT_EQ(mNbCodesGroupe, 4);
  EXPECT_EQ(mCodesGroupe[1], "4900");
  EXPECT_EQ(mCodesGroupe[2], "4500");
  EXPECT_EQ(mCodesGroupe[3], "4510");
  EXPECT_EQ(mCodesGroupe[4], "4530");
  EXPECT_EQ(mCodesGroupe[5], "9999");

  mRubPREV = Cur(1000);
  mRubORDRE = "";
  EXPECT_EQ(ArrondiSelonMasque(Cur(2500)), Cur("2.5"));
  EXPECT_EQ(mValeurArrondie, 1);
  mRubPREV = Currency();
  mRubORDRE = "####";
  EXPECT_EQ(ArrondiSelonMasque(Cur(2500)), Cur(2500));
  EXPECT_EQ(mValeurArrondie, 2);

  // A February pay month: from the 1st to the 28th; the catalogue label when none is given.
  mCleMois = "202602";
  mVar[1].rub = Variant("4600");
  PrepareVariablePeriode("15", "", Cur(1), Cur(2), Cur(3), 0, Variant(""));
  EXPECT_EQ(mVar[2].rub.ToText(), "15");
  EXPECT_EQ(mVar[2].libelle, "Retenue pour jours non travaillés");
  EXPECT_EQ(mVar[2].debut, DateSerial(2026, 2, 1));
  EXPECT_EQ(mVar[2].fin, DateSerial(2026, 2, 28));
  PrepareVariablePeriode("15", "x", Cur(1), Cur(2), Cur(3), 1, Variant(""));
  EXPECT_TRUE(mVar[3].rub.ToText() == "0" || mVar[3].rub.ToText().empty());
  CumuleTableauxLignes("15", Cur(1), Cur(1), Cur(10));
  EXPECT_EQ(mVar[2].montant, Cur(13));
  // Entry 25 is never filled ...
  for (int k = 1; k < kDerniereVariable; ++k) mVar[k].rub = Variant(int32_t{5000 + k});
  PrepareVariablePeriode("115A", "", Cur("1.5"), Cur(2), Cur(3), 0, Variant(""));
  EXPECT_TRUE(mVar[kDerniereVariable].rub.ToText() == "0" ||
              mVar[kDerniereVariable].rub.ToText().empty());
  // ... but the entry left out is said, with its figures, in the log and the messages.
  const std::string texte =
      "Rubrique 115A (base 1,5, taux 2, montant 3) non ajoutée : plus de 24 variables saisies";
  ASSERT_TRUE(mBulletin);
  EXPECT_EQ(mBulletin->mCommentaire, texte);
  EXPECT_NE(Log().find("++ERREUR++ " + texte), std::string::npos) << Log();
}

TEST_F(HautSalaireTest, GroupingLabelOfHoursEntries) {
  Rub("2201", "Heures complémentaires");
  mHsVarColl = std::make_shared<clsHsVarColl>();
  auto entree = [this](const char* libelle, int16_t numVar) {
    auto hs = std::make_shared<clsHsVar>();
    hs->Rubrique = Variant("2201");
    hs->libelle = libelle;
    hs->regroupe = true;
    hs->numVar = numVar;
    mHsVarColl->mCollIHsVar.push_back(hs);
  };
  // Without entries, the catalogue label; entries of one label give it.
  EXPECT_EQ(ChercheGroupeArticle("2201"), "Heures complémentaires");
  entree("Heures du samedi", 1);
  entree("Heures du samedi", 2);
  entree("Autre chose", 0);  // no entered variable merged into it: not looked at
  EXPECT_EQ(ChercheGroupeArticle("2201"), "Heures du samedi");
  // Entries that disagree fall back on the catalogue label.
  entree("Heures du dimanche", 3);
  EXPECT_EQ(ChercheGroupeArticle("2201"), "Heures complémentaires");
  // The emptied result takes the label of the next entry, and keeps it while the others agree.
  entree("Heures de nuit", 4);
  entree("Heures de nuit", 5);
  EXPECT_EQ(ChercheGroupeArticle("2201"), "Heures de nuit");
}

TEST_F(HautSalaireTest, YearlyIndexAmount) {
  // 5623.23 x 366 / 100 = 20581.0218 -> 20581.02.
  EXPECT_EQ(SalaireAnnuel(Cur(366), Cur("5623.23")), Cur("20581.02"));
  // 0 takes the month's value: 5907.34 x 366 / 100 = 21620.8644 -> 21620.86.
  EXPECT_EQ(SalaireAnnuel(Cur(366), Currency()), Cur("21620.86"));
}

// One standing element through the first walk: its method's base and rate, the items without a
// line (97, 4, 985, 6, a benefit in kind), option 23 = 4 and method 35's work value.
TEST_F(HautSalaireTest, StandingElementMethodsInTheFirstWalk) {
  struct Cas {
    const char* nom;
    const char* rubrique;
    int16_t code;
    const char* valeur;
    int t23;  // working time
    std::function<void(Rubrique&)> catalogue;
    std::vector<Ligne> lignes;
    std::function<void()> verifie = nullptr;
  };
  const std::vector<Cas> cas = {
      // Method 22: SI(400) + SI(400) = 2 x 1969.11 (5907.34 x 4 = 23629.36 a year, 1969.1133
      // cut to 1969.11); a third value of -2 doubles the rate (10 % -> 20 %) and divides by
      // 1 x 2: base 1969.11; 1969.11 x 0.2 = 393.822 -> 393.82.
      {"method 22 with a negative third value",
       "4520",
       122,
       "10",
       100,
       [](Rubrique& r) {
         r.TOUV = V(400);
         r.TPAT = V(400);
         r.T3 = V(-2);
       },
       {{"4520", "Prime", Cur("1969.11"), Cur(20), Cur("393.82")}}},
      // Item 97: 200 x 50 % = 100 is kept for the lower pass, without a line.
      {"item 97",
       "97",
       14,
       "200",
       100,
       [](Rubrique& r) { r.TPAT = V(50); },
       {},
       [this] { EXPECT_EQ(mMtTravailHautBas2, Cur(100)); }},
      // Item 4: the month's ceiling into cell 9 and option 19, without a line.
      {"item 4",
       "4",
       10,
       "4100",
       100,
       [](Rubrique&) {},
       {},
       [this] {
         EXPECT_EQ(mCumul[9], Cur(4100));
         EXPECT_EQ(mCodesTable2[19], 2);
       }},
      // Item 985 without amount leaves the table.
      {"item 985",
       "985",
       10,
       "0",
       100,
       [](Rubrique&) {},
       {},
       [this] {
         EXPECT_EQ(mNumTravailHautCharges1, 1);
         EXPECT_EQ(mElemCode[1], 0);
         EXPECT_TRUE(EstSansRubrique(mElemRub[1]));
       }},
      {"item 6",
       "6",
       10,
       "6000",
       100,
       [](Rubrique&) {},
       {},
       [this] { EXPECT_EQ(mValeurIndice100, Cur(6000)); }},
      // A benefit in kind goes to its linked item in the contributions pass.
      {"benefit in kind",
       "8801",
       10,
       "75",
       100,
       [](Rubrique& r) { r.RUBLIE = 8806; },
       {},
       [this] {
         EXPECT_EQ(TexteCle(mRubAvantage), "8801");
         EXPECT_EQ(mMtTravailHautCharges1, Cur(75));
       }},
      // Method 3 at half time: 1000 x 50 / 100 = 500 at rate 1.
      {"method 3 at half time",
       "4521",
       13,
       "1000",
       50,
       [](Rubrique& r) { r.TOUV = V(100); },
       {{"4521", "Prime", Cur(500), Cur(1), Cur("500.00")}}},
      // Option 23 = 4 keeps the whole base.
      {"method 3, option 23 = 4",
       "4522",
       13,
       "1000",
       50,
       [](Rubrique& r) { r.TOUV = V(100); },
       {{"4522", "Prime", Cur(1000), Cur(1), Cur("1000.00")}}},
      // Method 35: the base is item 1's value 4 (1800), its work value (0 + 1800) x 39 / 35 =
      // 2005.714285... -> 2005.7143 without a provident rate; at half time 900 x 10 % = 90.
      {"method 35",
       "4523",
       135,
       "10",
       50,
       [](Rubrique&) {},
       {{"4523", "Prime", Cur(900), Cur(10), Cur("90.00")}},
       [this] { EXPECT_EQ(mBaseCas35, Cur("2005.7143")); }},
      // A rate exception is never a line.
      {"code 136", "4524", 136, "10", 100, [](Rubrique& r) { r.TOUV = V(100); }, {}},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    InitVariablesGlobalesCalc();
    SetUp();
    Rubrique& r = Rub(c.rubrique, "Prime");
    r.POSRUB = "B";
    c.catalogue(r);
    mTabAgent[23] = Cur(c.t23);
    if (std::string(c.nom) == "method 3, option 23 = 4") mCodesTable2[23] = 4;
    mParRubArrondib = Cur(1800);
    mElemRub[1] = Variant(std::string(c.rubrique));
    mElemCode[1] = c.code;
    mElemMontant[1] = Cur(c.valeur);
    mPassageVar = 1;
    PasseHautTestAccess p(*this);
    p.T();
    ASSERT_EQ(mNbLignes, static_cast<int16_t>(c.lignes.size()));
    for (size_t i = 0; i < c.lignes.size(); ++i)
      EXPECT_EQ(LigneOuv(static_cast<int>(i) + 1), c.lignes[i]);
    if (c.verifie) c.verifie();
  }
}

// In a recovery month (an entered 3627 sets mTopHaut) every standing element is priced again as
// its base times its rate. A method-0 element has neither, so its amount becomes 0 and it writes
// no line; a method-3 element keeps its line.
TEST_F(HautSalaireTest, InARecoveryMonthAMethod0ElementWritesNoLine) {
  struct Cas {
    const char* nom;
    int16_t topHaut;
    int16_t code;
    std::vector<Ligne> lignes;
  };
  const Cas cas[] = {
      // Method 0: the amount is the element's 150.00, without base or rate.
      {"method 0, ordinary month", 0, 10, {{"4530", "Prime", Currency(), Currency(), Cur(150)}}},
      // Base 0 x rate 0 = 0: no line.
      {"method 0, recovery month", 1, 10, {}},
      // Method 3: base 150, rate value 1 / 100 = 1; 150 x 1 = 150.00 in either month.
      {"method 3, ordinary month", 0, 13, {{"4530", "Prime", Cur(150), Cur(1), Cur(150)}}},
      {"method 3, recovery month", 1, 13, {{"4530", "Prime", Cur(150), Cur(1), Cur(150)}}},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    InitVariablesGlobalesCalc();
    SetUp();
    Rubrique& r = Rub("4530", "Prime");
    r.POSRUB = "B";
    r.TOUV = V(100);
    mTopHaut = c.topHaut;
    mElemRub[1] = Variant(std::string("4530"));
    mElemCode[1] = c.code;
    mElemMontant[1] = Cur(150);
    mPassageVar = 1;
    PasseHautTestAccess p(*this);
    p.T();
    EXPECT_EQ(LignesOuv(), c.lignes);
  }
}

// The fire allowance an element of method 21 counts stands for that element's own line only: its
// "Régul." line counts its own share, and the next element's line is counted by the line writer as
// any line is. Index 366: SI(366) = 1801.73 at 25 %: 450.4325 -> 450.43; 3 unpaid days: base
// 1801.73 x -3 / 30 = -180.173 -> -180.17 at 25 %: -45.0425 -> -45.04. The next element (method
// 4): base 200 at TPAT / 100 = 1, 200.00, of which TOUV / TPAT = 50 / 100 counts: 100.00. Cell 91
// and working total 3: 450.43 - 45.04 + 100.00 = 505.39; position 1 is not "1": total 1 stays 0.
TEST_F(HautSalaireTest, FireAllowanceCountOfAnElementIsItsOwn) {
  Rubrique& feu = Rub("4560", "Indemnité de feu");
  feu.POSRUB = "B";
  feu.TOUV = V(1);
  feu.TPAT = V(1);
  feu.BCOT = "001000000000000";
  Rubrique& autre = Rub("4531", "Prime de sujétion");
  autre.POSRUB = "B";
  autre.TOUV = V(50);
  autre.TPAT = V(100);
  autre.BCOT = "A01000000000000";
  mCodesTable2[24] = 1;
  mAbsence = Cur(-3);
  mElemRub[1] = Variant(std::string("4560"));
  mElemCode[1] = 121;
  mElemMontant[1] = Cur(25);
  mElemRub[2] = Variant(std::string("4531"));
  mElemCode[2] = 14;
  mElemMontant[2] = Cur(200);
  mPassageVar = 1;
  PasseHautTestAccess p(*this);
  p.T();
  EXPECT_EQ(LignesOuv(),
            (std::vector<Ligne>{
                {"4560", "Indemnité de feu", Cur("1801.73"), Cur(25), Cur("450.43")},
                {"4560", "Régul. Indemnité de feu", Cur("-180.17"), Cur(25), Cur("-45.04")},
                {"4531", "Prime de sujétion", Cur(200), Cur(1), Cur(200)}}));
  EXPECT_EQ(mCumul[91], Cur("505.39"));
  EXPECT_EQ(mTotauxTravail[3], Cur("505.39"));
  EXPECT_EQ(mTotauxTravail[1], Currency());
}

}  // namespace
}  // namespace remuvax
