// The upper pass's entered variables (step S) on a catalogue held in memory: the selection and
// consumption of the variables, the two runs, the standard lines by input type, the code methods,
// the line computations and the family rules, and the closing lines. Amounts are worked out in the
// comments.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "driver/calc.h"
#include "passes/catalogue_memoire.h"
#include "passes/haut/passe_haut.h"
#include "passes/haut/passe_haut_acces.h"
#include "reference/rubriques_col.h"
#include "runtime/cle_rubrique.h"
#include "runtime/engine_context.h"
#include "runtime/log.h"
#include "testing/test_env.h"

namespace remuvax {

namespace {

using testing::Cur;
using testing::L;
using testing::V;
using Ligne = testing::Vue3;

class HautVariablesTest : public ::testing::Test, public testing::CatalogueMemoire {
 protected:
  void SetUp() override {
    Prepare("hautvar", "haut.log");
    ttypeDefaut_ = "N ";
    posrubDefaut_ = "B";
    TitulaireJuin(366);
    mTabAgent[2] = Cur("151.67");
    mHeuresMensuelles = Cur("151.67");
    mCoefOption = Cur("12.02");
  }

 public:
  // The case tables prepare their catalogue and variables through these.
  // Entered variable n (base, rate, amount as texts; "" is 0).
  void Var(int16_t n, const char* rubrique, const char* base, const char* taux, const char* montant,
           const char* libelle = "") {
    auto valeur = [](const char* t) { return *t == '\0' ? Currency() : Cur(t); };
    mVar[n].rub = Variant(std::string(rubrique));
    mVar[n].base = valeur(base);
    mVar[n].taux = valeur(taux);
    mVar[n].montant = valeur(montant);
    mVar[n].libelle = libelle;
    if (n > mNbVariables) mNbVariables = n;
  }

 protected:
  void S(bool premier = false) {
    PasseHautTestAccess p(*this);
    p.S(premier);
  }
};

// One variable per case, second run: the line it gives and whether it stays in the table.
TEST_F(HautVariablesTest, InputTypesPositionsAndConsumption) {
  struct Cas {
    const char* nom;
    std::function<void(HautVariablesTest&)> prepare;
    std::vector<Ligne> lignes;
    const char* reste;  // the entry's item afterwards ("0": consumed)
  };
  const std::vector<Cas> cas = {
      {"amount entered",
       [](HautVariablesTest& t) {
         t.Rub("4600", "Prime exceptionnelle", "4");
         t.Var(1, "4600", "", "", "250");
       },
       {L("4600", "Prime exceptionnelle", "0", "0", "250")},
       "0"},
      {"base, rate and amount entered, with the variable's label",
       [](HautVariablesTest& t) {
         t.Rub("4610", "Télétravail", "3");
         t.Var(1, "4610", "8", "2.88", "23.04", "Télétravail de mai");
       },
       {L("4610", "Télétravail de mai", "8", "2.88", "23.04")},
       "0"},
      // 10 x 2.5 / 1 = 25.00.
      {"base and rate entered",
       [](HautVariablesTest& t) {
         t.Rub("5000", "Vacations", "2");
         t.Var(1, "5000", "10", "2.5", "");
       },
       {L("5000", "Vacations", "10", "2.5", "25")},
       "0"},
      // Value 2 = 100 makes the entered rate a percentage: 1000 x 5 / 100 = 50.00.
      {"rate in percent",
       [](HautVariablesTest& t) {
         t.Rub("5001", "Prime au pourcentage", "1").TPAT = V("100");
         t.Var(1, "5001", "1000", "5", "");
       },
       {L("5001", "Prime au pourcentage", "1000", "5", "50")},
       "0"},
      // Selector 2: 1.5 x 12.02 = 18.03 an hour; 3 x 18.03 = 54.09.
      {"rate from the hourly minimum wage",
       [](HautVariablesTest& t) {
         Rubrique& r = t.Rub("5002", "Astreinte", "1");
         r.TOUV = V("1.5");
         r.TPAT = V("2");
         t.Var(1, "5002", "3", "", "");
       },
       {L("5002", "Astreinte", "3", "18.03", "54.09")},
       "0"},
      {"no input type: no line, consumed",
       [](HautVariablesTest& t) {
         t.Rub("5004", "Sans type");
         t.Var(1, "5004", "", "", "40");
       },
       {},
       "0"},
      {"position C: left for the contributions pass",
       [](HautVariablesTest& t) {
         t.Rub("5005", "Cotisation saisie", "4").POSRUB = "C";
         t.Var(1, "5005", "", "", "40");
       },
       {},
       "5005"},
      // Kept for the lower pass: value 1 less value 4, 10 - 2 = 8 (selector 1); 3 x 8 = 24.
      {"kept item beginning with 15",
       [](HautVariablesTest& t) {
         Rubrique& r = t.Rub("1501", "Indemnité gardée", "1");
         r.POSRUB = "W";
         r.TOUV = V("10");
         r.TPAT = V("1");
         r.T4 = V("2");
         r.BCOT = "000000000000000";
         t.Var(1, "1501", "3", "", "");
       },
       {L("1501", "Indemnité gardée", "3", "8", "24")},
       "1501"},
      {"hours of the month into cell 14, never consumed",
       [](HautVariablesTest& t) {
         t.Rub("195", "Heures mensuelles", "4");
         t.Var(1, "195", "140", "", "");
       },
       {},
       "195"},
      {"sickness allowance base kept for the final steps",
       [](HautVariablesTest& t) {
         t.Rub("9801", "Indemnités journalières", "4");
         t.Var(1, "9801", "55", "", "");
       },
       {},
       "9801"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    SetUp();
    c.prepare(*this);
    S();
    EXPECT_EQ(LignesOuv(), c.lignes);
    EXPECT_EQ(TexteCle(mVar[1].rub), c.reste);
  }
  // The two values the table leaves aside: cell 14 and the allowance base.
  SetUp();
  Rub("195", "Heures mensuelles", "4");
  Rub("9801", "Indemnités journalières", "4");
  Var(1, "195", "140", "", "");
  Var(2, "9801", "55", "", "");
  S();
  EXPECT_EQ(mCumul[14], Cur("140"));
  EXPECT_EQ(mCumulIJSS, Cur("55"));
  EXPECT_EQ(mVar[2].base, Currency());
  EXPECT_EQ(mRubIJSS, "9801");
}

// The first run takes only the hours families 20 and 21; what it wrote is not taken again.
TEST_F(HautVariablesTest, FirstRunTakesOnlyTheHours) {
  Rub("2001", "Heures normales", "2");
  Rub("2205", "Heures supplémentaires saisies", "4");
  Var(1, "2205", "", "", "30");
  Var(2, "2001", "10", "12", "");
  S(true);
  // 10 hours at 12.00 = 120.00, on cell 161 by default.
  EXPECT_EQ(LignesOuv(), (std::vector<Ligne>{L("2001", "Heures normales", "10", "12", "120")}));
  EXPECT_EQ(mCumul[161], Cur("120"));
  EXPECT_EQ(mTotalHeuresHaut, Cur("10"));
  EXPECT_EQ(TexteCle(mVar[1].rub), "2205");
  EXPECT_EQ(TexteCle(mVar[2].rub), "0");
  S(false);
  EXPECT_EQ(LignesOuv(),
            (std::vector<Ligne>{L("2001", "Heures normales", "10", "12", "120"),
                                L("2205", "Heures supplémentaires saisies", "0", "0", "30")}));
}

// The standing-hours entry of an employee without index carries the amount 9876.54 only as a
// mark: its line is priced from its hours, and that amount is left out of the running total of
// the lines written after an hours line with an hourly value; an ordinary hours entry after it is
// counted.
TEST_F(HautVariablesTest, TheStandingHoursMarkIsNotAddedToTheHoursPayTotal) {
  Rubrique& r = Rub("21", "Heures mensuelles", "1");
  r.TOUV = V("12.5");
  r.TPAT = V("1");
  Rubrique& r2 = Rub("2102", "Heures de permanence", "1");
  r2.TOUV = V("12.5");
  r2.TPAT = V("1");
  mT26NonIndicie = Cur("12.5");  // the employee's hourly value, not the 10 hours entered
  Var(1, "21", "10", "", "9876.54");
  Var(2, "2102", "2", "", "");
  S(true);
  // Selector 1, the rate is value 1: 10 x 12.50 = 125.00, 2 x 12.50 = 25.00; the total takes only
  // the second line's 25.00 (125.00 more, 150.00, if the mark's line were counted).
  EXPECT_EQ(LignesOuv(),
            (std::vector<Ligne>{L("21", "Heures mensuelles", "10", "12.5", "125"),
                                L("2102", "Heures de permanence", "2", "12.5", "25")}));
  EXPECT_EQ(mMtTravailHautChargesBas3, Cur("25"));
}

// A linked item takes the entry's place: same base and amount, rate 0, its own label, type "1".
TEST_F(HautVariablesTest, LinkedItemIsWrittenInTurn) {
  Rub("6000", "Prime", "4").RUBLIE = 6001;
  Rubrique& liee = Rub("6001", "Part liée", "4");
  liee.TOUV = V("5");
  liee.TPAT = V("1");
  Var(1, "6000", "2", "3", "40", "Prime saisie");
  S();
  // The linked item as type "1", selector 1: rate 5; 2 x 5 = 10.00.
  EXPECT_EQ(LignesOuv(), (std::vector<Ligne>{L("6000", "Prime saisie", "0", "0", "40"),
                                             L("6001", "Part liée", "2", "5", "10")}));
  EXPECT_EQ(TexteCle(mVar[1].rub), "0");
  EXPECT_EQ(mVar[1].libelle, "");
}

// An item linked earlier in the pass (the current item's link) does not rewrite a variable that
// this run skips.
TEST_F(HautVariablesTest, StaleLinkOfAnEarlierItemIsIgnored) {
  Rub("4600", "Prime exceptionnelle", "4");
  Var(1, "4600", "", "", "250");
  mRubRUBLIE = 8850;
  S(true);
  EXPECT_EQ(TexteCle(mVar[1].rub), "4600");
  EXPECT_EQ(mNbLignes, 0);
}

// Code methods of the entered item: base and rate by the code, reductions, one line; the
// variable is not processed a second time.
TEST_F(HautVariablesTest, CodeMethods) {
  struct Cas {
    const char* methode;
    const char* bcot;
    const char* saisie;
    std::vector<Ligne> lignes;
  };
  // SI(366) = 366 x 5907.34 / 100 / 12 = 1801.739 -> 1801.73. Cell 11 is 2000.
  const Cas cas[] = {
      // "1" acts as "+1": 10 % of cell 11 taken whole (no "B"): 200.00, rate shown in percent.
      {"1", "", "10", {L("7000", "Code", "2000", "10", "200")}},
      // With "B": 3 days absent and 80 %: 2000 x 27 / 30 x 0.8 = 1440; 10 % = 144.00.
      {"+1", " B", "10", {L("7000", "Code", "1440", "10", "144")}},
      // "+5": the index salary of the entered points at value 1 (10 %): 180.173 -> 180.17.
      {"+5", "", "366", {L("7000", "Code", "1801.73", "10", "180.17")}},
      // 820 points or more leave base and rate at 0: no line.
      {"+5", "", "820", {}},
      // "+F" with value 3 = -2: (SI + SI) / 2 = 1801.73 at 2 x 10 / 100 = 20 %: 360.346 -> 360.35.
      {"+F", "", "10", {L("7000", "Code", "1801.73", "20", "360.35")}},
      // "+0" with nothing entered: no line.
      {"+0", "", "0", {}},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(std::string(c.methode) + " " + c.saisie);
    SetUp();
    Rubrique& r = Rub("7000", "Code", "4");
    r.METHODE = c.methode;
    r.BCOT = c.bcot;
    r.TOUV = V("10");
    if (std::string(c.methode) == "+F") {
      r.TOUV = V("366");
      r.TPAT = V("366");
      r.T3 = V("-2");
    }
    mCumul[11] = Cur("2000");
    if (std::string(c.bcot) == " B") {
      mTabAgent[23] = Cur("80");
      mAbsence = Cur("-3");
    }
    Var(1, "7000", c.saisie, "", "");
    S();
    EXPECT_EQ(LignesOuv(), c.lignes);
  }
}

// "+E": the index salary of the employee's index at e percent, and the employer share split by
// value 1 / value 2 into cell 91 and working totals 3 and 1. SI(366) = 1801.73, at 10 % 180.17;
// share 180.17 x 10 / 40 = 45.0425 -> 45.04, and the split clears BCOT positions 1 and 3 so the
// writer adds nothing more. Without value 2 there is no split: the writer adds the line's 180.17 to
// totals 1 and 3 (BCOT "1 1"), and the 500 an earlier step left in mTempCy1 reaches neither.
TEST_F(HautVariablesTest, CodeMethodEmployerShare) {
  struct Cas {
    const char* tpat;
    Currency cellule91, total1, total3;
  };
  const Cas cas[] = {
      {"40", Cur("45.04"), Cur("45.04"), Cur("45.04")},
      {"", Currency(), Cur("180.17"), Cur("180.17")},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.tpat);
    SetUp();
    Rubrique& r = Rub("7000", "Code", "4");
    r.METHODE = "+E";
    r.BCOT = "1 1";
    r.TOUV = V("10");
    if (*c.tpat != '\0') r.TPAT = V(c.tpat);
    mTabAgent[6] = Cur("366");
    mTempCy1 = Cur("500");
    Var(1, "7000", "10", "", "");
    S();
    EXPECT_EQ(LignesOuv(), (std::vector<Ligne>{L("7000", "Code", "1801.73", "10", "180.17")}));
    EXPECT_EQ(mCumul[91], c.cellule91);
    EXPECT_EQ(mTotauxTravail[1], c.total1);
    EXPECT_EQ(mTotauxTravail[3], c.total3);
  }
  // Values 1 and 2 set but BCOT position 3 not "1": no share, the rate becomes 1 x 12 % / 2 = 6 %,
  // and the line 1801.73 x 6 % = 108.1038 -> 108.10 goes to working total 1 through the writer,
  // not the 1801.73 that the residence step left in mTempCy1.
  SetUp();
  Rubrique& r = Rub("7000", "Code", "4");
  r.METHODE = "+E";
  r.BCOT = "1";
  r.TOUV = V("1");
  r.TPAT = V("2");
  mTabAgent[6] = Cur("366");
  mTempCy1 = Cur("1801.73");
  Var(1, "7000", "12", "", "");
  S();
  EXPECT_EQ(LignesOuv(), (std::vector<Ligne>{L("7000", "Code", "1801.73", "6", "108.10")}));
  EXPECT_EQ(mTotauxTravail[1], Cur("108.10"));
  EXPECT_EQ(mCumul[91], Currency());
}

// Index-based lines: the monthly index amount by the fraction value 3 / value 2, per unit or in
// percent.
TEST_F(HautVariablesTest, IndexBasedLines) {
  struct Cas {
    const char* v1;
    const char* v2;
    const char* v3;
    const char* base;
    Ligne ligne;
  };
  // M = SI(366) = 1801.73.
  const Cas cas[] = {
      // No base, fraction 1/1: base M x 100, rate 1 (divisor 100): the monthly amount.
      {"1", "1", "1", "", L("7500", "Indiciaire", "180173", "1", "1801.73")},
      // Value 1 = 2 doubles it: 3603.46.
      {"2", "1", "1", "", L("7500", "Indiciaire", "180173", "2", "3603.46")},
      // Two days at 1/30: per unit 1801.73 / 30 = 60.0577 -> 60.06; 2 x 60.06 = 120.12.
      {"1", "30", "1", "2", L("7500", "Indiciaire", "2", "60.06", "120.12")},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.base);
    SetUp();
    Rubrique& r = Rub("7500", "Indiciaire", "6");
    r.TOUV = V(c.v1);
    r.TPAT = V(c.v2);
    r.T3 = V(c.v3);
    Var(1, "7500", c.base, "", "");
    S();
    EXPECT_EQ(LignesOuv(), (std::vector<Ligne>{c.ligne}));
  }
}

// Hours with a detail text (families 30 and 31) and their totals.
TEST_F(HautVariablesTest, HoursDetailText) {
  mParRubArrondic = Cur("20");
  Rubrique& r31 = Rub("3101", "Heures de nuit", "1");
  r31.TOUV = V("1.25");
  r31.T3 = V("25");
  Rubrique& r30 = Rub("3001", "Heures de dimanche", "1");
  r30.TOUV = V("1.25");
  r30.T3 = V("25");
  Var(1, "3101", "10", "", "");
  Var(2, "3101", "10", "", "");
  S();
  // Hourly base 20 x 1.25 = 25.00; 10 x 25 = 250.00 each.
  EXPECT_EQ(LignesOuv(), (std::vector<Ligne>{L("3101", "Heures de nuit", "10", "25", "250"),
                                             L("3101", "Heures de nuit", "10", "25", "250")}));
  EXPECT_EQ(mDetail, " 10 x (25 / 2) Heures\r\n + 10 x (25 / 2) Heures");
  // 12.02 x 10 x 25 / 2 = 1502.50 twice; 10 + 10 hours; 25 x 10 twice.
  EXPECT_EQ(mRub110Mt16, Cur("3005"));
  EXPECT_EQ(mRub110Mt28, Cur("20"));
  EXPECT_EQ(mMtTravailHautChargesBas1, Cur("500"));

  SetUp();
  mParRubArrondic = Cur("20");
  Rubrique& r = Rub("3001", "Heures de dimanche", "1");
  r.TOUV = V("1.25");
  r.T3 = V("25");
  Var(1, "3001", "10", "", "");
  S();
  EXPECT_EQ(mDetail, " 10 x  25 Heures");

  // Item 3099's switch: neither the detail text nor its total; the line itself stays.
  SetUp();
  mParRubArrondic = Cur("20");
  mTop3099 = 1;
  Rubrique& sans = Rub("3001", "Heures de dimanche", "1");
  sans.TOUV = V("1.25");
  sans.T3 = V("25");
  Var(1, "3001", "10", "", "");
  S();
  EXPECT_EQ(mDetail, "");
  EXPECT_EQ(mRub110Mt16, Currency());
  EXPECT_EQ(mNbLignes, 1);
}

// Families 31 to 33 with value 4 = 1 price the rate from their own item's hourly base, not from
// one an earlier variable left.
TEST_F(HautVariablesTest, RateOnlyHoursUseTheirOwnHourlyBase) {
  mParRubArrondic = Cur("20");
  Rubrique& avant = Rub("3201", "Heures majorées", "1");
  avant.TOUV = V("1");
  avant.PREV = V("30");
  Rubrique& seul = Rub("3202", "Heures majorées sans détail", "1");
  seul.TOUV = V("1");
  seul.T4 = V("1");
  Var(1, "3201", "1", "", "");
  Var(2, "3202", "2", "", "");
  S();
  // 3201: 30 x 1 = 30.00; 3202: item 1's 20 x 1 = 20.00, 2 x 20 = 40.00 (not 2 x 30).
  ASSERT_EQ(mNbLignes, 2);
  EXPECT_EQ(LignesOuv()[1], L("3202", "Heures majorées sans détail", "2", "20", "40"));
  EXPECT_EQ(mDetail, " 1 x  3 Heures");
}

// Family rules with their own base or cells.
TEST_F(HautVariablesTest, FamilyRules) {
  // 34: the rate is T(18); days below 25 count 8 hours each, else the base is hours.
  for (const auto& [base, heures] : {std::pair{"10", "80"}, std::pair{"30", "30"}}) {
    SCOPED_TRACE(base);
    SetUp();
    Rub("3401", "Heures de formation", "2");
    mTabAgent[18] = Cur("15");
    Var(1, "3401", base, "", "");
    S();
    EXPECT_EQ(mCumul[14], Cur(heures));
    ASSERT_EQ(mNbLignes, 1);
    // 10 x 15 = 150.00; 30 x 15 = 450.00.
    EXPECT_EQ(mLigMontOuv[1], Cur(base) * Cur("15"));
  }
  // 57: T(12) of 5.15 takes item 5150's value 1 as base; 5.2 exactly keeps T(12).
  for (const auto& [t12, ligne] :
       {std::pair{"5.15", L("57", "Indemnité journalière", "60", "3", "6")},
        std::pair{"5.2", L("57", "Indemnité journalière", "5.2", "3", "0.52")}}) {
    SCOPED_TRACE(t12);
    SetUp();
    Rub("57", "Indemnité journalière", "4");
    Rub("5150", "Taux 5150").TOUV = V("60");
    mTabAgent[12] = Cur(t12);
    Var(1, "57", "3", "", "");
    S();
    // 60 x 3 / 30 = 6.00; 5.2 x 3 / 30 = 0.52.
    EXPECT_EQ(LignesOuv(), (std::vector<Ligne>{ligne}));
  }
  // 88 with a linked item: no line; the base goes to the benefit fields, the linked item gets 0.
  SetUp();
  Rub("8801", "Logement", "4").RUBLIE = 8850;
  Rub("8850", "Logement : part liée", "4");
  Var(1, "8801", "120", "", "");
  S();
  EXPECT_EQ(mNbLignes, 0);
  EXPECT_EQ(TexteCle(mRubAvantage), "8801");
  EXPECT_EQ(mMtTravailHautCharges1, Cur("120"));
  EXPECT_EQ(TexteCle(mVar[1].rub), "0");
}

// Status 5 with a regularisation: the hours item goes straight to the index hours, and the
// entered rate is the hours of the point-increase line, priced at the gap between the hourly rates
// before and after the increase.
TEST_F(HautVariablesTest, Status5PointIncreaseOnTheHours) {
  mStatut = 5;
  mRegulStatut5 = Cur("1");
  mParRub10 = Cur("10");
  mParRub6b = Cur("5907.34");
  mCodesTable2[27] = 1;  // no minimum-wage top-up
  Rub("2001", "Heures indiciaires", "1");
  Var(1, "2001", "10", "8", "");
  S(true);
  // R = 1801.73 / 151.67 = 11.8793 (10 hours: 118.79). Before the 10 points: SI(356) = 356 x
  // 5907.34 / 100 / 12 = 1752.51, / 151.67 = 11.5548 -> 11.55. Gap 0.3293: 8 hours at 0.33,
  // 2.6344 -> 2.63.
  EXPECT_EQ(LignesOuv(),
            (std::vector<Ligne>{L("2001", "Heures indiciaires", "10", "11.879", "118.79"),
                                L("2001", "Heures indiciaires", "8", "0.33", "2.63")}));
  EXPECT_EQ(mCumul[11], Cur("121.42"));
  EXPECT_EQ(mMtTravailHautBas1, Cur("2.63"));
  // Without entered hours for it, no regularisation line.
  SetUp();
  mStatut = 5;
  mRegulStatut5 = Cur("1");
  mParRub10 = Cur("10");
  mParRub6b = Cur("5907.34");
  mCodesTable2[27] = 1;
  Rub("2001", "Heures indiciaires", "1");
  Var(1, "2001", "10", "", "");
  S(true);
  EXPECT_EQ(mNbLignes, 1);
}

// Back pay of family 36: an entered amount goes to cell 11 once the month has an index salary,
// and value 2 = 1 adds its residence-allowance back pay on item 1609.
TEST_F(HautVariablesTest, BackPayAndItsResidenceLine) {
  Rub("3601", "Rappel de traitement", "4").TPAT = V("1");
  Rub("1609", "Rappel d'indemnité de résidence");
  mCumul[11] = Cur("2000");
  mTauxResidence = Cur("3");
  Var(1, "3601", "", "", "100");
  S();
  // 100 x 3 / 100 = 3.00.
  EXPECT_EQ(LignesOuv(),
            (std::vector<Ligne>{L("3601", "Rappel de traitement", "0", "0", "100"),
                                L("1609", "Rappel d'indemnité de résidence", "100", "3", "3")}));
  EXPECT_EQ(mCumul[11], Cur("2100"));
  EXPECT_EQ(mMtTravailHautBas1, Cur("100"));
  EXPECT_EQ(mRappelPointsMt1, Cur("100"));
}

// The purchasing-power guarantee with entered indexes: the smaller is the start, a negative
// result is 0.
TEST_F(HautVariablesTest, Item7911) {
  struct Cas {
    const char* v1;
    const char* montant;
  };
  // Start 380, end 400 (exchanged): 380 x 1 x 1.5 - 400 x 1 = 170; with 1: -20 gives 0.
  for (const Cas& c : {Cas{"1.5", "170"}, Cas{"1", "0"}}) {
    SCOPED_TRACE(c.v1);
    SetUp();
    Rubrique& r = Rub("7911", "GIPA", "3");
    r.TOUV = V(c.v1);
    r.TPAT = V("1");
    r.T3 = V("1");
    Var(1, "7911", "400", "380", "");
    S();
    EXPECT_EQ(mCumul[154], Cur(c.montant));
    if (Cur(c.montant) == Currency()) {
      EXPECT_EQ(mNbLignes, 0);
    } else {
      EXPECT_EQ(LignesOuv(), (std::vector<Ligne>{L("7911", "GIPA", "380", "400", c.montant)}));
    }
  }
}

// Overtime priced on the index salary and its seniority bonus.
TEST_F(HautVariablesTest, SeniorityOvertime) {
  // SI(100) at 24000 = 2000.00; 2000 x 1.1 / 151.67 = 14.50517 -> 14.5052; 10 hours: 145.05.
  mIndiceAgent = Cur("100");
  mValeurPoint = mValeurPointRef = Cur("24000");
  Rubrique& r = Rub("5100", "Heures supplémentaires", "1");
  r.METHODE = "HSANCIENNETE_TX10_MENS151.67";
  r.TOUV = V("1");
  r.TPAT = V("1");
  Var(1, "5100", "10", "", "");
  S();
  EXPECT_EQ(LignesOuv(),
            (std::vector<Ligne>{L("5100", "Heures supplémentaires", "10", "14.5052", "145.05")}));
  EXPECT_EQ(mCumul[39], Cur("10"));
}

// Days of the time-savings account: days x daily value over value 1; nothing when value 1 is 0.
TEST_F(HautVariablesTest, TimeSavingsDays) {
  for (const char* v1 : {"1", "0"}) {
    SCOPED_TRACE(v1);
    SetUp();
    Rubrique& r = Rub("7100", "Jours CET", "2");
    r.METHODE = "CETJOUR";
    r.TOUV = V(v1);
    Var(1, "7100", "3", "75", "");
    S();
    if (std::string(v1) == "0") {
      EXPECT_EQ(mNbLignes, 0);
    } else {
      // 3 x 75 / 1 = 225.00, on cell 187.
      EXPECT_EQ(LignesOuv(),
                (std::vector<Ligne>{L("7100", "Jours CET (3 jour(s) à 75€)", "0", "0", "225")}));
      EXPECT_EQ(mCumul[187], Cur("225"));
    }
  }
}

// The closing lines of the second run: family supplement, residence allowance (raised to the
// floor index) and its back pay.
TEST_F(HautVariablesTest, ClosingLines) {
  Rub("16", "Indemnité de résidence");
  Rub("17", "Supplément familial de traitement");
  mTabAgent[8] = Cur("2");
  mMontantSFT = Cur("75");
  mBaseResidence = Cur("1000");
  mIndiceAgent = Cur("300");
  mParResidence = Cur("366");
  mTauxResidence = Cur("3");
  S();
  // 1000 x 366 / 300 = 1220.00; 3 % = 36.60.
  EXPECT_EQ(LignesOuv(),
            (std::vector<Ligne>{L("17", "Supplément familial de traitement", "2", "0", "75"),
                                L("16", "Indemnité de résidence", "1220", "3", "36.6")}));
  EXPECT_EQ(mCumul[19], Cur("75"));
  EXPECT_EQ(mCumul[18], Cur("36.6"));

  // Without index the base is not raised (and nothing divides by 0); a back pay without base is
  // still the residence allowance's.
  SetUp();
  Rub("16", "Indemnité de résidence");
  mBaseResidence = Cur("1000");
  mIndiceAgent = Currency();
  mParResidence = Cur("366");
  mTauxResidence = Cur("3");
  S();
  EXPECT_EQ(LignesOuv(),
            (std::vector<Ligne>{L("16", "Indemnité de résidence", "1000", "3", "30")}));
  SetUp();
  Rub("16", "Indemnité de résidence");
  Rub("4600", "Prime exceptionnelle", "4");
  Var(1, "4600", "", "", "250");
  mRappelResidence = Cur("12.5");
  S();
  EXPECT_EQ(LignesOuv(),
            (std::vector<Ligne>{L("4600", "Prime exceptionnelle", "0", "0", "250"),
                                L("16", "Rappel Indemnité de résidence", "0", "0", "12.5")}));
}

// Status 5: an hours item without selector is priced at the hourly index rate, topped up to the
// hourly minimum wage by item 600, and gathers the family supplement and the residence base that
// the closing lines write.
TEST_F(HautVariablesTest, IndexHoursOfStatus5) {
  mStatut = 5;
  Rub("5200", "Heures indiciaires", "1");
  Rub("600", "Indemnité différentielle SMIC");
  Rub("16", "Indemnité de résidence");
  Rub("17", "Supplément familial de traitement");
  mParRubArrondib = Cur("1823.07");
  mMontantIR = Cur("18.01");
  mMtSFT2 = Cur("100");
  mTabAgent[8] = Cur("1");
  mParResidence = Cur("366");
  mTauxResidence = Cur("1");
  Var(1, "5200", "10", "", "");
  S();
  // R = 1801.73 x 100 / (151.67 x 100) = 11.87928 -> 11.8793 an hour: 10 hours 118.793 ->
  // 118.79 at 11.879. Item 600: 1823.07 / 151.67 = 12.01998 -> 12.0200, less R: 0.1407 an hour,
  // 1.407 -> 1.41. Family supplement: 10 x 100 / 151.67 = 6.5933 -> 6.59 for the one child.
  // Residence allowance on the hours' 118.79 at 1 %: 1.1879 -> 1.19.
  EXPECT_EQ(LignesOuv(),
            (std::vector<Ligne>{L("5200", "Heures indiciaires", "10", "11.879", "118.79"),
                                L("600", "Indemnité différentielle SMIC", "10", "0.1407", "1.41"),
                                L("17", "Supplément familial de traitement", "1", "0", "6.59"),
                                L("16", "Indemnité de résidence", "118.79", "1", "1.19")}));
  // 118.79 + 1.41.
  EXPECT_EQ(mCumul[11], Cur("120.2"));
  EXPECT_EQ(mCodeSFTNet, 0);
}

// A division by a zero catalogue value stops that variable's line only: the error is recorded
// and the next variable is written, without the base the failed line had set.
TEST_F(HautVariablesTest, ZeroDivisorSkipsTheLine) {
  Rubrique& r = Rub("7930", "Heures au taux horaire", "2");
  r.TOUV = V("1");
  Rub("4600", "Prime exceptionnelle", "4");
  Var(1, "7930", "5", "", "");
  Var(2, "4600", "", "", "250");
  S();
  EXPECT_EQ(LignesOuv(), (std::vector<Ligne>{L("4600", "Prime exceptionnelle", "0", "0", "250")}));
  EXPECT_NE(Context().last_error.find("7930"), std::string::npos);
  EXPECT_NE(Context().last_error.find("Division par zéro"), std::string::npos);
}

// Overtime priced at the index hourly rate. Index 364 at an index-100 value of 10000 gives an
// annual salary of 36400.00, so the hourly base mTauxHoraireHS is 100 x 36400 / 1820 = 2000 (in
// hundredths); the first band is 1.25, the second 1.27.
class HautVariablesHeuresSupTest : public HautVariablesTest {
 protected:
  void SetUp() override {
    HautVariablesTest::SetUp();
    mTabAgent[6] = mIndiceAgent = Cur("364");
    mValeurIndice100 = mValeurPoint = mValeurPointRef = Cur("10000");
    mParRub17b = Cur("1000");
    mParRub16 = Cur("1.25");
    mParRub16b = Cur("1.27");
  }
};

// Families 24 and 25, 20 hours with a threshold of 14: a line up to 14 h, then the hours beyond.
TEST_F(HautVariablesHeuresSupTest,
       ThresholdFamiliesWithoutAMultiplierOfTheirOwnTakeFiveThirdsOrTwo) {
  struct Cas {
    const char* rubrique;
    const char* propre;  // the family's own multiplier (mParRub16c for 24, mParRub16d for 25)
    const char* t3;
    std::vector<Ligne> lignes;
  };
  const Cas cas[] = {
      // Own multiplier 2: Arrondi(2000 x 2) / 100 = 40.00, 14 x 40 = 560.00; beyond,
      // Arrondi(1.27 x 2000 x 2 / 1.25) / 100 = 4064 / 100 = 40.64, 6 x 40.64 = 243.84.
      {"2401",
       "2",
       "",
       {L("2401", "HS dimanche", "14", "40", "560"),
        L("2401", "HS dimanche > 14 h", "6", "40.64", "243.84")}},
      // No multiplier of its own: first band x 5/3, Arrondi(Arrondi(2000 x 1.25) x 1.6667) / 100
      // = Arrondi(4166.75) / 100 = 41.67, 14 x 41.67 = 583.38; beyond, the same 5/3 on the second
      // band: Arrondi(1.27 x 2000 x 1.6667) / 100 = Arrondi(4233.418) / 100 = 42.33, 6 x 42.33.
      {"2401",
       "",
       "",
       {L("2401", "HS dimanche", "14", "41.67", "583.38"),
        L("2401", "HS dimanche > 14 h", "6", "42.33", "253.98")}},
      // Family 25 without its own multiplier: factor 2, 2500 x 2 / 100 = 50.00, 14 x 50 = 700;
      // beyond, 1.27 x 2000 x 2 = 5080 -> 50.80, 6 x 50.80 = 304.80.
      {"2501",
       "",
       "",
       {L("2501", "HS nuit", "14", "50", "700"),
        L("2501", "HS nuit > 14 h", "6", "50.8", "304.8")}},
      // Value 3 = 14: every hour is beyond the threshold (the empty first line is not written),
      // 20 x 40.64 = 812.80.
      {"2401", "2", "14", {L("2401", "HS dimanche > 14 h", "20", "40.64", "812.8")}},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(std::string(c.rubrique) + " " + c.propre + " " + c.t3);
    SetUp();
    const bool dimanche = std::string(c.rubrique) == "2401";
    Rubrique& r = Rub(c.rubrique, dimanche ? "HS dimanche" : "HS nuit", "2");
    r.TOUV = V("1820");
    if (*c.t3 != '\0') r.T3 = V(c.t3);
    if (*c.propre != '\0') (dimanche ? mParRub16c : mParRub16d) = Cur(c.propre);
    Var(1, c.rubrique, "20", "", "");
    S();
    EXPECT_EQ(LignesOuv(), c.lignes);
    EXPECT_EQ(mCumul[dimanche ? 40 : 41], Cur("20"));
    EXPECT_EQ(dimanche ? mHeuresAuDela24 : mHeuresAuDela25, Currency());
    // Both lines go to the family's default cell.
    Currency total;
    for (const Ligne& l : c.lignes) total += l.montant;
    EXPECT_EQ(mCumul[dimanche ? 34 : 35], total);
  }
}

// Family 22 with value 1 = 1900: the annual amount per 1900 hours, 36400 / 1900 = 19.157 -> 19.16;
// 10 h give 191.60. Another value 1 keeps the standard line (10 x 15 = 150).
TEST_F(HautVariablesHeuresSupTest, IndexOvertimeOfFamily22) {
  for (const auto& [v1, ligne] : {std::pair{"1900", L("2210", "HS", "10", "19.16", "191.6")},
                                  std::pair{"3", L("2210", "HS", "10", "15", "150")}}) {
    SCOPED_TRACE(v1);
    SetUp();
    Rub("2210", "HS", "2").TOUV = V(v1);
    Var(1, "2210", "10", "15", "");
    if (std::string(v1) == "1900") mVar[1].taux = Currency();
    S();
    EXPECT_EQ(LignesOuv(), (std::vector<Ligne>{ligne}));
  }
}

// The rate line's selector 5 without a second index: item 22's rate at the item's value 1 as
// index, else the employee's. Index 364: Arrondi(2000 x 1.25) / 100 = 25.00, 3 x 25 = 75.00.
// Index 400: 100 x 40000 / 1820 = 2197.80; Arrondi(2197.80 x 1.25 = 2747.25) / 100 = 27.47,
// 3 x 27.47 = 82.41. The employee's index and item come back afterwards.
TEST_F(HautVariablesHeuresSupTest, RateLineAtTheOvertimeIndexRate) {
  for (const auto& [v1, ligne] :
       {std::pair{"", L("2610", "Astreinte", "3", "25", "75")},
        std::pair{"400", L("2610", "Astreinte", "3", "27.47", "82.41")}}) {
    SCOPED_TRACE(v1);
    SetUp();
    Rub("22", "Heures supplémentaires").TOUV = V("1820");
    Rubrique& r = Rub("2610", "Astreinte", "1");
    r.TPAT = V("5");
    if (*v1 != '\0') r.TOUV = V(v1);
    Var(1, "2610", "3", "", "");
    S();
    EXPECT_EQ(LignesOuv(), (std::vector<Ligne>{ligne}));
    EXPECT_EQ(mTabAgent[6], Cur("364"));
    EXPECT_EQ(mIndiceAgent, Cur("364"));
  }
}

// The fixed index allowance named by T(5) or T(19) is priced by item 4853's rule: the monthly
// index salary SI(364) = 36400 / 12 = 3033.33 times the entered coefficient 2 = 6066.66 (the
// index-based line would have read the base 2 as a percentage of value 1).
TEST_F(HautVariablesHeuresSupTest, FixedIndexAllowance) {
  for (const int cellule : {5, 19}) {
    SCOPED_TRACE(cellule);
    SetUp();
    Rub("4853", "Indemnité fixe", "6");
    mTabAgent[cellule] = Cur("4.853");
    Var(1, "4853", "2", "", "");
    S();
    EXPECT_EQ(LignesOuv(),
              (std::vector<Ligne>{L("4853", "Indemnité fixe", "3033.33", "2", "6066.66")}));
  }
}

}  // namespace

}  // namespace remuvax
