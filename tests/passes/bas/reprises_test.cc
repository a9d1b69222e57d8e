// The lower pass's take-backs and information lines, group by group on a small catalogue held in
// memory: the family supplement take-back, items 151 to 157, the loans and advances with the
// taxable-allowances cell, the taxable split with the elected officials' levy and the take-back of
// the sickness allowances, and the hours and leave information lines.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "driver/calc.h"
#include "employee/agent.h"
#include "passes/bas/passe_bas.h"
#include "passes/catalogue_memoire.h"
#include "reference/rubriques_col.h"
#include "runtime/engine_context.h"
#include "runtime/log.h"
#include "testing/test_env.h"

namespace remuvax {

class PasseBasReprisesTestAccess {
 public:
  static void RepriseSFT(Calc& c) { PasseBas(c).RepriseSFT(); }
  static void Rubriques151A157(Calc& c) { PasseBas(c).Rubriques151A157(); }
  static void Prets(Calc& c) { PasseBas(c).PretsEtAvances(); }
  static void Repartition(Calc& c) { PasseBas(c).RepartitionImposable(); }
  static void Information(Calc& c) { PasseBas(c).LignesInformation(); }
};

namespace {

using testing::Cur;
using Acces = PasseBasReprisesTestAccess;
using testing::Entier;
using testing::L;
using Vue = testing::Vue3;

class BasReprisesTest : public ::testing::Test, public testing::CatalogueMemoire {
 public:
  void SetUp() override {
    Prepare("basrep", "basrep.log");
    mAgent = std::make_shared<Agent>();
    mCleMois = "202606";
    mStatut = 2;
    // Loaded with the employee and the scale, not cleared by the payslip reset.
    mTcc4 = {};
    mElus = {};
  }
};

// T(8) codes the children count and, in its first decimal, the count kept. Cell 19 = 300.00; the
// CSG rate 10 x 0.9825 = 9.825 plus the second rate 0.175 makes a factor 0.90; item 1215's rate is
// 5 %.
TEST_F(BasReprisesTest, FamilySupplementTakeBack) {
  struct Case {
    const char* nom;
    int16_t option20;
    const char* colonne8;
    const char* cellule57;
    std::vector<Vue> lignes;
    const char* cellule28;  // from 50.00
    const char* enfants;
    const char* gardes;
  };
  const Case cases[] = {
      // 300 x (1 - 3) / 3 = -200.00, x 0.90 = -180.00; pension part (1 - 3) / 3 x 300 x 0.05 =
      // -10.00 taken off: -170.00; cell 28 = 50 + 170.
      {"three children, one kept, RAFP",
       8,
       "3.1",
       "12",
       {L("17REV", "Reprise Supplément familial (2 Enf.)", "0", "0", "-170")},
       "220",
       "3",
       "1"},
      // K = N = 2 becomes 1: 300 x (1 - 2) / 2 = -150.00, x 0.90 = -135.00; no RAFP, no part.
      {"kept count equal to the children count is halved",
       8,
       "2.2",
       "0",
       {L("17REV", "Reprise Supplément familial (1 Enf.)", "0", "0", "-135")},
       "185",
       "2",
       "1"},
      {"another option: nothing", 7, "3.1", "12", {}, "50", "0", "0"},
      // No children: the division is not made; no line, a message instead of a stopped pass.
      {"no children", 8, "0.5", "0", {}, "50", "0", "5"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.nom);
    SetUp();
    Ajoute({.cle = "1215", .libelle = "RAFP SFT", .touv = "5"});
    Ajoute({.cle = "17REV", .libelle = "Supplément familial"});
    mCodesTable2[20] = k.option20;
    mTabAgent[8] = Cur(k.colonne8);
    mCumul[19] = Entier(300);
    mCumul[28] = Entier(50);
    mCumul[57] = Cur(k.cellule57);
    mTauxCsgTotal = Entier(10);
    mSFTIRMt2 = Cur("0.175");
    Acces::RepriseSFT(*this);
    EXPECT_EQ(LignesOuv(), k.lignes);
    EXPECT_EQ(mCumul[28], Cur(k.cellule28));
    EXPECT_EQ(mValeurENF, Cur(k.enfants));
    EXPECT_EQ(mSFTIRMt1, Cur(k.gardes));
  }
}

TEST_F(BasReprisesTest, Items151To157) {
  struct Case {
    const char* nom;
    std::function<void()> pose;
    std::vector<Vue> lignes;
  };
  const Case cases[] = {
      {"T(11) above 1.699 is item 151's amount",
       [this] { mTabAgent[11] = Entier(2500); },
       {L("151", "Indemnité 151", "0", "0", "2500")}},
      {"T(11) 1.52 names item 1520, priced at its first value",
       [this] { mTabAgent[11] = Cur("1.52"); },
       {L("1520", "Indemnité 1520", "0", "0", "45")}},
      {"T(11) 1.699 names item 1699",
       [this] { mTabAgent[11] = Cur("1.699"); },
       {L("1699", "Indemnité 1699", "0", "0", "60")}},
      {"T(11) 1.51 or below: nothing", [this] { mTabAgent[11] = Cur("1.51"); }, {}},
      {"152 in June", [this] { mCodesTable2[13] = 3; }, {L("152", "Prime 152", "0", "0", "20")}},
      // Its second value 1 x month 8 is 8: left out in August.
      {"152 not in August",
       [this] {
         mCodesTable2[14] = 4;
         mCleMois = "202608";
       },
       {}},
      // 100.00 x 75.835 hours / 151.67 = 50.00; with no second value, the hours themselves.
      {"162 prorated by the hours",
       [this] {
         mCodesTable2[14] = 7;
         mCumul[14] = Cur("75.835");
       },
       {L("162", "Prime 162", "0", "0", "50")}},
      {"162 with no hours and no reference hours: no line rather than a division by zero",
       [this] {
         mCodesTable2[14] = 7;
         Ajoute({.cle = "162", .libelle = "Prime 162", .touv = "100"});
       },
       {}},
      // 200.00 x 0.15, no division by 100.
      {"154 on the CalcRub110 base",
       [this] { mRub110Mt28 = Entier(200); },
       {L("154", "Prime 154", "200", "0.15", "30")}},
      {"155 first value for code 1",
       [this] { mCodesTable2[21] = 1; },
       {L("155", "Prime 155", "0", "0", "11")}},
      {"155 second value otherwise, then 156",
       [this] { mCodesTable2[21] = 2; },
       {L("155", "Prime 155", "0", "0", "22")}},
      {"156 and 157 by code 13",
       [this] { mCodesTable2[13] = 9; },
       {L("156", "Prime 156", "0", "0", "7")}},
      {"157", [this] { mCodesTable2[13] = 6; }, {L("157", "Prime 157", "0", "0", "8")}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.nom);
    SetUp();
    Ajoute({.cle = "151", .libelle = "Indemnité 151"});
    Ajoute({.cle = "1520", .libelle = "Indemnité 1520", .touv = "45"});
    Ajoute({.cle = "1699", .libelle = "Indemnité 1699", .touv = "60"});
    Ajoute({.cle = "152", .libelle = "Prime 152", .touv = "20", .tpat = "1"});
    Ajoute({.cle = "162", .libelle = "Prime 162", .touv = "100", .tpat = "151.67"});
    Ajoute({.cle = "154", .libelle = "Prime 154", .touv = "0.15"});
    Ajoute({.cle = "155", .libelle = "Prime 155", .touv = "11", .tpat = "22"});
    Ajoute({.cle = "156", .libelle = "Prime 156", .touv = "7"});
    Ajoute({.cle = "157", .libelle = "Prime 157", .touv = "8"});
    k.pose();
    Acces::Rubriques151A157(*this);
    EXPECT_EQ(LignesOuv(), k.lignes);
    EXPECT_EQ(mRub110Mt28, Currency());
  }

  // 162 with no hours is logged at level 1 (not as an error), once; with hours it is not.
  const std::string sansHeures = "Rubrique 162 : aucune heure dans le mois, pas de ligne";
  const int16_t niveauAvant = static_cast<int16_t>(NiveauTrace());
  struct {
    const char* cas;
    const char* heures;
    int16_t niveau;
    bool ecrite;
  } traces[] = {{"no hours, level 1", "0", 1, true},
                {"no hours, level 0", "0", 0, false},
                {"hours, level 1", "75.835", 1, false}};
  for (const auto& t : traces) {
    SCOPED_TRACE(t.cas);
    SetUp();
    SetNiveauTrace(t.niveau);
    Ajoute({.cle = "162", .libelle = "Prime 162", .touv = "100"});
    mCodesTable2[14] = 7;
    mCumul[14] = Cur(t.heures);
    Acces::Rubriques151A157(*this);
    const std::string log = Log();
    const size_t n = log.find(" - " + sansHeures + "\r\n");
    EXPECT_EQ(n != std::string::npos, t.ecrite) << log;
    if (n != std::string::npos) {
      EXPECT_EQ(log.find(sansHeures, n + 3 + sansHeures.size()), std::string::npos) << log;
    }
  }
  SetNiveauTrace(niveauAvant);

  // 154 keeps a running total; items in the table's order.
  SetUp();
  Ajoute({.cle = "151", .libelle = "Indemnité 151"});
  Ajoute({.cle = "154", .libelle = "Prime 154", .touv = "0.15"});
  Ajoute({.cle = "157", .libelle = "Prime 157", .touv = "8"});
  mTabAgent[11] = Entier(1000);
  mRub110Mt28 = Entier(100);
  mMontantRub154 = Entier(5);
  mCodesTable2[13] = 6;
  Acces::Rubriques151A157(*this);
  EXPECT_EQ(LignesOuv(), (std::vector<Vue>{L("151", "Indemnité 151", "0", "0", "1000"),
                                           L("154", "Prime 154", "100", "0.15", "15"),
                                           L("157", "Prime 157", "0", "0", "8")}));
  EXPECT_EQ(mMontantRub154, Entier(20));
}

TEST_F(BasReprisesTest, LoansAndAdvances) {
  struct Case {
    const char* nom;
    std::function<void()> pose;
    std::vector<Vue> lignes;
    const char* pretPris;  // mMtTravailNoyauBas1
  };
  const Case cases[] = {
      {"loan 3 on its own item, no second loan",
       [this] {
         mTabAgent[21] = Entier(3);
         mTabAgent[15] = Entier(150);
       },
       {L("1853", "Prêt 3", "0", "0", "150")},
       "0"},
      {"T(21) 10: item 185 and no second loan",
       [this] {
         mTabAgent[21] = Entier(10);
         mTabAgent[15] = Entier(150);
       },
       {L("185", "Prêt", "0", "0", "150")},
       "0"},
      {"T(21) 2.5 rounds half away from zero",
       [this] {
         mTabAgent[21] = Cur("2.5");
         mTabAgent[15] = Entier(150);
       },
       {L("1853", "Prêt 3", "0", "0", "150")},
       "0"},
      {"capped by the amount owed",
       [this] {
         Ajoute({.cle = "185", .libelle = "Prêt", .tpat = "1"});
         mTabAgent[15] = Entier(200);
         mTabAgent[20] = Entier(120);
       },
       {L("185", "Prêt", "0", "0", "120")},
       "120"},
      {"owed equal to the instalment: taken from the amount owed",
       [this] {
         Ajoute({.cle = "185", .libelle = "Prêt", .tpat = "1"});
         mTabAgent[15] = Entier(200);
         mTabAgent[20] = Entier(200);
       },
       {L("185", "Prêt", "0", "0", "200")},
       "200"},
      {"owed above the instalment",
       [this] {
         Ajoute({.cle = "185", .libelle = "Prêt", .tpat = "1"});
         mTabAgent[15] = Entier(200);
         mTabAgent[20] = Entier(500);
       },
       {L("185", "Prêt", "0", "0", "200")},
       "200"},
      // Both loans capped: 100 taken, then 80 added while 500 is owed.
      {"second loan adds to the deduction taken",
       [this] {
         Ajoute({.cle = "185", .libelle = "Prêt", .tpat = "1"});
         Ajoute({.cle = "186", .libelle = "Second prêt", .tpat = "1"});
         mTabAgent[15] = Entier(100);
         mTabAgent[21] = Entier(80);
         mTabAgent[20] = Entier(500);
       },
       {L("185", "Prêt", "0", "0", "100"), L("186", "Second prêt", "0", "0", "80")},
       "180"},
      {"second loan capped",
       [this] {
         Ajoute({.cle = "186", .libelle = "Second prêt", .tpat = "1"});
         mTabAgent[21] = Entier(80);
         mTabAgent[20] = Entier(50);
       },
       {L("186", "Second prêt", "0", "0", "50")},
       "50"},
      {"item 178 by code 13",
       [this] { mCodesTable2[13] = 7; },
       {L("178", "Retenue 178", "0", "0", "33")},
       "0"},
      {"advance 180 taken",
       [this] {
         Ajoute({.cle = "180", .libelle = "Acompte", .touv = "1"});
         mMtTravailHautBas2 = Entier(400);
       },
       {L("180", "Acompte", "0", "0", "400")},
       "0"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.nom);
    SetUp();
    Ajoute({.cle = "178", .libelle = "Retenue 178", .touv = "33"});
    Ajoute({.cle = "180", .libelle = "Acompte"});
    Ajoute({.cle = "185", .libelle = "Prêt"});
    Ajoute({.cle = "1853", .libelle = "Prêt 3"});
    Ajoute({.cle = "186", .libelle = "Second prêt"});
    k.pose();
    Acces::Prets(*this);
    EXPECT_EQ(LignesOuv(), k.lignes);
    EXPECT_EQ(mMtTravailNoyauBas1, Cur(k.pretPris));
    EXPECT_EQ(mNumTravailNoyauBas2, 0);
  }
}

// Item 180 with a first value of 0 writes nothing and keeps the advance for later; an entered base
// of item 1869 with no amount left to price it on is reported, not dropped silently; cell 27 is
// the gross less its other components.
TEST_F(BasReprisesTest, AdvanceKeptEnteredBaseReportedAndTaxableAllowances) {
  Ajoute({.cle = "180", .libelle = "Acompte"});
  Ajoute({.cle = "1869", .libelle = "Réduction 1869"});
  mMtTravailHautBas2 = Entier(400);
  mBaseRub1869 = Entier(90);
  mCumul[27] = Entier(999);
  mCumul[10] = Entier(3000);
  const int cellules[] = {11, 17, 18, 19, 32, 33, 34, 35, 37, 28};
  for (int i : cellules) mCumul[i] = Entier(i);  // 11 + 17 + ... + 28 = 264
  mMtEluBase1 = Entier(5);
  mMtEluBase4 = Cur("0.004");
  Acces::Prets(*this);
  EXPECT_TRUE(LignesOuv().empty());
  EXPECT_EQ(mMtTravailHautBas2, Entier(400));
  EXPECT_EQ(mBaseRub1869, Entier(90));
  // 0.004 + 5 + 3000 - 264, rounded to the cent.
  EXPECT_EQ(mCumul[27], Cur("2741"));
  EXPECT_NE(testing::ReadFile(dir_ + "/basrep.log").find("1869"), std::string::npos);
  // The host reads it in the payslip's messages too: one message line, the comment.
  int16_t lignes = 0;
  GetNbLignesMessage(lignes);
  EXPECT_EQ(lignes, 1);
  std::string message;
  GetLigneMessage(1, message);
  EXPECT_NE(message.find("Rubrique 1869 : la base saisie 90 n'a pas été valorisée"),
            std::string::npos)
      << message;
}

TEST_F(BasReprisesTest, TaxableSplitOfTheExemptPart) {
  struct Case {
    const char* nom;
    std::function<void()> pose;
    const char* c27;
    const char* c28;
    const char* c103;
    const char* eluBase1;
    const char* eluBase4;
  };
  const Case cases[] = {
      {"no exempt part: nothing moves", [] {}, "111", "50", "0", "7", "8"},
      // The transfer is mMtEluBase1 (7): 2000 - 300 + 7 = 1707 taxable, 50 - 7 + 300 = 343
      // non-taxable; the base of the net-pay group is then 2000 - 293 + 343 - 343 = cell 27.
      {"k = 1 from item 193",
       [this] {
         Ajoute({.cle = "193", .libelle = "Base imposable", .t4 = "1"});
         mRub110Mt16 = Entier(300);
       },
       "1707", "343", "300", "343", "-293"},
      {"k = 1 from item 190 when 193's is 0, the exempt amount from CalcRub110",
       [this] {
         Ajoute({.cle = "190", .libelle = "Net à payer", .t4 = "1"});
         mRub110Mt15 = Entier(300);
       },
       "1707", "343", "300", "343", "-293"},
      // 1707 and 343 as above; 20 + 1707 - 1800 < 0: all to cell 28 (343 + 1707),
      // mMtEluBase4 = 1800 - 2000 - 20.
      {"k not 1 and deductions above the taxable allowances",
       [this] {
         mRub110Mt16 = Entier(300);
         mCumul[49] = Entier(-1800);
       },
       "0", "2050", "300", "2050", "-220"},
      {"k not 1, deductions borne",
       [this] {
         mRub110Mt16 = Entier(300);
         mCumul[49] = Entier(-100);
       },
       "1707", "343", "300", "0", "8"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.nom);
    SetUp();
    mStatut = 2;
    mCumul[10] = Entier(2000);
    mCumul[27] = Entier(111);
    mCumul[28] = Entier(50);
    mTotauxTravail[6] = Entier(20);
    mMtEluBase1 = Entier(7);
    mMtEluBase4 = Entier(8);
    k.pose();
    Acces::Repartition(*this);
    EXPECT_EQ(mCumul[27], Cur(k.c27));
    EXPECT_EQ(mCumul[28], Cur(k.c28));
    EXPECT_EQ(mCumul[103], Cur(k.c103));
    EXPECT_EQ(mMtEluBase1, Cur(k.eluBase1));
    EXPECT_EQ(mMtEluBase4, Cur(k.eluBase4));
    EXPECT_TRUE(LignesOuv().empty());
  }
}

// The month's net allowances of 100.00 taken back under 9809 with the allowance item's label, no
// contribution; item 9800's third value 20 % grosses the base up for status 2: 100 / 0.80.
TEST_F(BasReprisesTest, SicknessAllowancesTakeBack) {
  struct Case {
    const char* nom;
    int16_t statut;
    const char* t3;
    const char* methode;
    const char* base;
  };
  const Case cases[] = {
      {"status 2, gross method", 2, "20", "BRUT", "125"},
      {"status 1: no base", 1, "20", "BRUT", "0"},
      {"another method: no base", 2, "20", "", "0"},
      // A rate of 100 % leaves nothing to gross up by: no base rather than a stopped pass.
      {"rate 100", 2, "100", "BRUT", "0"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.nom);
    SetUp();
    mStatut = k.statut;
    Ajoute({.cle = "9800",
            .libelle = "IJSS nettes",
            .t3 = k.t3,
            .bcot = "111112000000000",
            .methode = k.methode});
    mRubIJSS = "9800";
    mCumulIJSS = Entier(100);
    Acces::Repartition(*this);
    EXPECT_EQ(LignesOuv(),
              (std::vector<Vue>{L("9809", "Reprise IJSS nettes", k.base, "0", "-100")}));
    EXPECT_EQ(mTopIJSSBrut, 2);
    // No contribution: no working total took the amount.
    EXPECT_EQ(mTotauxTravail[1], Currency());
  }

  SetUp();
  mTopIJSSBrut = 2;
  Acces::Repartition(*this);
  EXPECT_TRUE(LignesOuv().empty());
  EXPECT_EQ(mTopIJSSBrut, 2);
}

// A monthly amount above 32,767 takes the bracket of 32,767 (the scale's argument is a 16-bit
// number): 40,000 in the bracket 0-32,767 at 10 % gives 4,000.00, not the 20 % of the bracket
// 32,767.01-50,000 (8,000.00).
TEST_F(BasReprisesTest, ElectedOfficialsLevyAbove16Bits) {
  mStatut = 3;
  mCodesTable2[7] = 2;
  Ajoute({.cle = "1890", .libelle = "Retenue élu", .touv = "100", .tpat = "100"});
  Ajoute({.cle = "1897", .libelle = "Indemnités de l'élu"});
  Ajoute({.cle = "1898", .libelle = "Frais d'emploi"});
  Ajoute({.cle = "1899", .libelle = "Abattement"});
  mElus[1] = {};
  mElus[1][2] = Entier(32767);
  mElus[1][3] = Cur("0.1");
  mElus[2][1] = Cur("32767.01");
  mElus[2][2] = Entier(50000);
  mElus[2][3] = Cur("0.2");
  mCumul[10] = Entier(40000);
  Acces::Repartition(*this);
  EXPECT_EQ(mBaseMensuelleElu, Entier(40000));
  EXPECT_EQ(mMtEluBase3, Entier(4000));
  EXPECT_NE(testing::ReadFile(dir_ + "/basrep.log").find("au-delà de 32767"), std::string::npos);
}

// An elected official (status 3, code 7 = 2): taxable 1500.00 with 300.00 of expenses gives a
// monthly amount of 1200 in the bracket 500-2000 at 10 % with a deduction of 50 (or 49.50).
TEST_F(BasReprisesTest, ElectedOfficialsLevy) {
  struct Case {
    const char* nom;
    const char* deduction;
    const char* t3;
    std::vector<Vue> lignes;
    const char* eluBase3;
  };
  const Case cases[] = {
      // (1500 - 300) x 100 % = 1200, x 10 % = 120.00, less the deduction 50 = 70.00.
      {"levy in whole euros",
       "50",
       "0",
       {L("1897", "Indemnités de l'élu", "1500", "0", "0"),
        L("1898", "Frais d'emploi", "-300", "0", "0"), L("1899", "Abattement", "-50", "0", "0"),
        L("1890", "Retenue élu", "1200", "10", "70")},
       "70"},
      // 120.00 - 49.50 = 70.50, rounded up to the euro: 71.
      {"levy rounded up to the euro",
       "49.5",
       "0",
       {L("1897", "Indemnités de l'élu", "1500", "0", "0"),
        L("1898", "Frais d'emploi", "-300", "0", "0"), L("1899", "Abattement", "-49.5", "0", "0"),
        L("1890", "Retenue élu", "1200", "10", "71")},
       "71"},
      {"third value 1: no levy line",
       "50",
       "1",
       {L("1897", "Indemnités de l'élu", "1500", "0", "0"),
        L("1898", "Frais d'emploi", "-300", "0", "0"), L("1899", "Abattement", "-50", "0", "0")},
       "0"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.nom);
    SetUp();
    mStatut = 3;
    mCodesTable2[7] = 2;
    Ajoute({.cle = "1890", .libelle = "Retenue élu", .touv = "100", .tpat = "100", .t3 = k.t3});
    Ajoute({.cle = "1897", .libelle = "Indemnités de l'élu"});
    Ajoute({.cle = "1898", .libelle = "Frais d'emploi"});
    Ajoute({.cle = "1899", .libelle = "Abattement"});
    mElus[1] = {};
    mElus[1][2] = Entier(500);
    mElus[2][1] = Entier(500);
    mElus[2][2] = Entier(2000);
    mElus[2][3] = Cur("0.1");
    mElus[2][4] = Cur(k.deduction);
    mCumul[10] = Entier(1500);
    mValRub1898 = Entier(300);
    Acces::Repartition(*this);
    EXPECT_EQ(LignesOuv(), k.lignes);
    EXPECT_EQ(mEtatCalculElu, 1);
    EXPECT_EQ(mBaseImposableElu, Entier(1500));
    EXPECT_EQ(mBaseMensuelleElu, Entier(1200));
    EXPECT_EQ(mMtEluBase3, Cur(k.eluBase3));
    EXPECT_EQ(mBaseRub1898, Entier(300));
    EXPECT_EQ(mBaseRub1899, Cur(k.deduction));
    EXPECT_EQ(mValRub1898, Currency());
    EXPECT_EQ(mCodesTable2[7], 2);
    // The computation runs once a payslip.
    const int16_t lignes = mNbLignes;
    Acces::Repartition(*this);
    EXPECT_EQ(mNbLignes, lignes);
  }

  // Expenses at or above the taxable amount: no taxable base for the net-pay group (code 7 = 1).
  SetUp();
  mStatut = 3;
  mCodesTable2[7] = 2;
  Ajoute({.cle = "1890", .libelle = "Retenue élu", .touv = "100", .tpat = "100"});
  mCumul[10] = Entier(1500);
  mValRub1898 = Entier(1500);
  Acces::Repartition(*this);
  EXPECT_EQ(mCodesTable2[7], 1);
  EXPECT_EQ(mMtEluBase3, Currency());
  // The scale was not loaded: said, not silently a zero levy.
  EXPECT_NE(testing::ReadFile(dir_ + "/basrep.log").find("Barème des élus non chargé"),
            std::string::npos);
  {
    std::string message;
    GetLigneMessage(1, message);
    EXPECT_NE(message.find("Barème des élus non chargé : la retenue de l'élu est nulle"),
              std::string::npos)
        << message;
  }

  // An entered levy of 60.00: its line, taken off the taxable base (second value 100 %), and moved
  // from the taxable to the non-taxable allowances (the writer adds it to cell 28, 10 + 60; cell
  // 27 gives it up, 400 - 60). Code 7 = 3: no computation.
  SetUp();
  mStatut = 3;
  mCodesTable2[7] = 3;
  Ajoute({.cle = "1890", .libelle = "Retenue élu", .touv = "100", .tpat = "100"});
  mCumul[10] = Entier(1500);
  mCumul[27] = Entier(400);
  mCumul[28] = Entier(10);
  mMtRub1890 = Entier(60);
  Acces::Repartition(*this);
  EXPECT_EQ(LignesOuv(), (std::vector<Vue>{L("1890", "Retenue élu", "0", "0", "60")}));
  EXPECT_EQ(mMtEluBase3, Entier(60));
  EXPECT_EQ(mCumul[27], Entier(340));
  EXPECT_EQ(mCumul[28], Entier(70));
  EXPECT_EQ(mEtatCalculElu, 0);

  // No first value of 1890: not applicable, no line.
  SetUp();
  mStatut = 3;
  mCodesTable2[7] = 2;
  Ajoute({.cle = "1890", .libelle = "Retenue élu"});
  mCumul[10] = Entier(1500);
  Acces::Repartition(*this);
  EXPECT_EQ(mEtatCalculElu, 2);
  EXPECT_TRUE(LignesOuv().empty());

  // No gross pay: the entered 1896 base is cleared and nothing is computed.
  SetUp();
  mStatut = 3;
  mCodesTable2[7] = 2;
  mBaseRub1896 = Entier(800);
  Acces::Repartition(*this);
  EXPECT_EQ(mBaseRub1896, Currency());
  EXPECT_EQ(mEtatCalculElu, 0);
}

TEST_F(BasReprisesTest, HoursAndLeaveInformationLines) {
  struct Case {
    const char* nom;
    std::function<void()> pose;
    std::vector<Vue> lignes;
    std::function<void()> verifie;
  };
  const Case cases[] = {
      {"the no-hours mark: no 195 line",
       [this] { mCumul[14] = Currency::FromRaw(10); },
       {},
       [this] {
         EXPECT_EQ(mCumul[14], Currency());
         EXPECT_EQ(mTopHeuresNulles, 1);
       }},
      {"195 with its overtime hours",
       [this] {
         Ajoute({.cle = "195", .libelle = "Heures", .methode = "+HS"});
         mCumul[14] = Cur("151.67");
         mCumul[39] = Entier(10);
       },
       {L("195", "Heures", "0", "0", "161.67")},
       [] {}},
      {"195 without them",
       [this] {
         mCumul[14] = Cur("151.67");
         mCumul[39] = Entier(10);
       },
       {L("195", "Heures", "0", "0", "151.67")},
       [] {}},
      {"a whole month of absence has no presence hours",
       [this] {
         mCumul[14] = Cur("151.67");
         mAbsence = Entier(-30);
       },
       {},
       [this] { EXPECT_EQ(mCumul[14], Currency()); }},
      // Cell 14 becomes 1953's first value (35); 195 then shows it.
      {"1953 hands its amount over",
       [this] {
         Ajoute({.cle = "1953", .libelle = "Jours", .touv = "35"});
         mValRub1953 = Entier(4);
       },
       {L("1953", "Jours", "0", "0", "4"), L("195", "Heures", "0", "0", "35")},
       [this] { EXPECT_EQ(mValRub1953, Currency()); }},
      // 140 entered - 2 of the previous period - 3 rest - 1 RTT = 134, + 10 overtime - 5 leave.
      {"1951 hours worked",
       [this] {
         Ajoute({.cle = "1951", .libelle = "Heures travaillées", .t4 = "1"});
         mValRub1951 = Entier(140);
         mIndPrecMt1 = Entier(2);
         mCumul[118] = Entier(3);
         mCumul[128] = Entier(1);
         mCumul[39] = Entier(10);
         mCumul[78] = Entier(5);
       },
       {L("1951", "Heures travaillées", "0", "0", "139")},
       [this] { EXPECT_EQ(mCumul[75], Entier(134)); }},
      {"no leave item: no leave line, entitlement rebuilt",
       [this] {
         mCongesRub191 = Entier(20);
         mValRub191 = Entier(5);
         mCumul[2] = Entier(99);
         mCumul[78] = Entier(3);
       },
       {},
       [this] { EXPECT_EQ(mCumul[2], Entier(25)); }},
      // Entitlement 30 - 20 = 10; taken 3 this month and 4 before: 196 shows 3, 1961 shows
      // 3 - 10 - 4 = -11.
      {"leave entitlement, taken and remaining",
       [this] {
         Ajoute({.cle = "196", .libelle = "Congés pris", .t3 = "1", .t4 = "1"});
         mCongesRub191 = Entier(20);
         mValRub191 = Entier(5);
         mCumul[2] = Entier(30);
         mCumul[78] = Entier(3);
         mTcc4[78] = Entier(4);
       },
       {L("191", "Droits", "10", "0", "0"), L("196", "Congés pris", "3", "0", "0"),
        L("1961", "Reste", "-11", "0", "0")},
       [this] { EXPECT_EQ(mCumul[2], Entier(25)); }},
      {"196 with fourth value 2: only the remaining leave",
       [this] {
         Ajoute({.cle = "196", .libelle = "Congés pris", .t4 = "2"});
         mCumul[78] = Entier(3);
       },
       {L("1961", "Reste", "3", "0", "0")},
       [] {}},
      {"ceiling line with a social-security base",
       [this] {
         mCumul[12] = Entier(2000);
         mCumul[9] = Entier(4005);
       },
       {L("1935", "Plafond", "4005", "0", "0")},
       [] {}},
      {"no social-security base: no ceiling line", [this] { mCumul[9] = Entier(4005); }, {}, [] {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.nom);
    SetUp();
    Ajoute({.cle = "195", .libelle = "Heures"});
    Ajoute({.cle = "191", .libelle = "Droits"});
    Ajoute({.cle = "1961", .libelle = "Reste"});
    Ajoute({.cle = "1935", .libelle = "Plafond", .t4 = "1"});
    k.pose();
    Acces::Information(*this);
    EXPECT_EQ(LignesOuv(), k.lignes);
    k.verifie();
    EXPECT_EQ(TopRub195, 0);
  }
}

// Item 196 asks for the entitlement line of item 191, but nothing is left of it (30 - 30): no
// line, and the flag that keeps a base-only line is set only for a line that is written, so it
// does not linger until a later zero-amount line, which the writer still drops.
TEST_F(BasReprisesTest, TheKeepFlagIsSetOnlyWhenTheEntitlementLineIsWritten) {
  Ajoute({.cle = "196", .libelle = "Congés pris", .t3 = "1"});
  Ajoute({.cle = "191", .libelle = "Droits"});
  Ajoute({.cle = "157", .libelle = "Prime 157"});
  mCongesRub191 = Entier(30);
  mCumul[2] = Entier(30);
  Acces::Information(*this);
  EXPECT_TRUE(LignesOuv().empty());
  EXPECT_EQ(mTopPlafonne, 0);
  // The next line without amount is not kept.
  mNoRubrique = Variant("157");
  LireRUBTab(mNoRubrique);
  EcritLigneCotisation();
  EXPECT_EQ(mNbLignes, 0);
}

}  // namespace
}  // namespace remuvax
