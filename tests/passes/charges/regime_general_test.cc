// The general-scheme lines of contract staff (pay bands, total and capped pay, item 111, family
// benefits), the low-pay reduction with its back pay, the complementary pension brackets and the
// housing-fund, transport and work-accident lines, on a small catalogue held in memory.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "driver/calc.h"
#include "passes/bas/passe_bas.h"
#include "passes/catalogue_memoire.h"
#include "passes/charges/passe_charges.h"
#include "reference/bulletin.h"
#include "reference/rubriques_col.h"
#include "runtime/engine_context.h"
#include "runtime/log.h"
#include "testing/test_env.h"

namespace remuvax {

// Runs the groups of the contributions pass that these tests cover.
class RegimeGeneralTestAccess {
 public:
  static void RegimeGeneral(Calc& c) { PasseCharges(c).RegimeGeneral(); }
  static void Bandes(Calc& c) { PasseCharges(c).TranchesSalaire(); }
  static void Prestations(Calc& c) { PasseCharges(c).PrestationsFamiliales(); }
  static void Retraite(Calc& c) {
    PasseCharges p(c);
    p.RetraiteTrancheA();
    p.RetraiteTrancheB();
  }
  // The groups of the chain from the general scheme to the work accident, in its order.
  static void Cotisations(Calc& c) {
    PasseCharges p(c);
    p.RegimeGeneral();
    p.FondsLogement();
    p.TransportAdditionnel();
    p.Ligne1129Cumulee();
    p.TransportEtAccidentsTravail();
  }
  static void AccidentsTravail(Calc& c) { PasseCharges(c).AccidentsTravail(); }
  // The additional-transport group with the sums the routing of entered items 1129 and 11210 left,
  // then the line of the accumulated item 1129, as the pass runs them.
  static void TransportAdditionnel(Calc& c, Currency somme1129, Currency somme11210) {
    PasseCharges p(c);
    p.cumul1129_ = somme1129;
    p.cumul11210_ = somme11210;
    p.TransportAdditionnel();
    p.Ligne1129Cumulee();
  }
  static void FondsLogement(Calc& c) { PasseCharges(c).FondsLogement(); }
  // The lower pass's employer lines 200 and 201, which code 9 rules.
  static void Patronales200Et201(Calc& c) { PasseBas(c).Patronales200Et201(); }
};

namespace {

using testing::Cur;
using Acces = RegimeGeneralTestAccess;
using testing::Entier;

// A line as the tests compare it: item, label, worker base and amount, employer base and amount.
struct Vue {
  std::string cle;
  std::string libelle;
  Currency base;
  Currency montant;
  Currency basePat;
  Currency montantPat;
  friend bool operator==(const Vue&, const Vue&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Vue& v) {
    return os << v.cle << " \"" << v.libelle << "\" " << v.base.ToString() << " "
              << v.montant.ToString() << " / " << v.basePat.ToString() << " "
              << v.montantPat.ToString();
  }
};

class RegimeGeneralTest : public ::testing::Test, public testing::CatalogueMemoire {
 public:
  void SetUp() override {
    Prepare("regime", "regime.log");
    ttypeDefaut_ = "N";
    mArticleTaxe = "6411    6413    ";
    mCleMois = "202606";
    mStatut = 2;
    // Rates of 2026; the uncapped item 104 carries the uncapped pension and the reduced health
    // rate (0.40 % / 2.02 % + 7.00 %).
    Ajoute({.cle = "104", .libelle = "SS déplafonnée", .touv = Cur("0.40"), .tpat = Cur("9.02")});
    Ajoute({.cle = "105",
            .libelle = "Vieillesse plafonnée",
            .touv = Cur("6.90"),
            .tpat = Cur("8.55")});
    Ajoute({.cle = "109", .libelle = "Allocations familiales", .tpat = Cur("5.25")});
    Ajoute({.cle = "111", .libelle = "CSA", .tpat = Cur("0.30")});
    Ajoute(
        {.cle = "125", .libelle = "IRCANTEC tranche A", .touv = Cur("2.80"), .tpat = Cur("4.20")});
    Ajoute(
        {.cle = "126", .libelle = "IRCANTEC tranche B", .touv = Cur("6.95"), .tpat = Cur("12.55")});
    Ajoute({.cle = "113", .libelle = "FNAL", .tpat = Cur("0.10")});
    Ajoute({.cle = "130", .libelle = "Versement mobilité", .tpat = Cur("2.95")});
    Ajoute({.cle = "115", .libelle = "Accident du travail", .tpat = Cur("1.50")});
    Ajoute({.cle = "1026",
            .libelle = "Réduction générale",
            .touv = Cur("0.3194"),
            .tpat = Cur("0.6"),
            .t3 = Cur("1.6")});
    mCoefCharges1 = mCoefCharges2 = mCoefCharges3 = mCoefCharges4 = Entier(1);
    mCoefOption = Cur("12.02");
    mParRubArrondib = Cur("1823.03");
  }

  // The bases of a contract agent as the bases group leaves them: total pay on cell 12, capped pay
  // and bracket A up to the month's ceiling, bracket B above it.
  void Bases(const char* brut, const char* plafond = "4005", const char* heures = "151.67") {
    const Currency b = Cur(brut);
    const Currency p = MinCurTest(b, Cur(plafond));
    mCumul[10] = mCumul[12] = b;
    mCumul[16] = mCumul[21] = p;
    mCumul[22] = b - p;
    mCumul[14] = Cur(heures);
  }
  static Currency MinCurTest(Currency a, Currency b) { return a < b ? a : b; }

  std::vector<Vue> Lignes() const {
    std::vector<Vue> v;
    for (int16_t n = 1; n <= mNbLignes; ++n) {
      v.push_back({mLigRub[n].ToText(), mLigLibelle[n], mLigBaseOuv[n], mLigMontOuv[n],
                   mLigBasePat[n], mLigMontPat[n]});
    }
    return v;
  }
  std::vector<std::string> Rubriques() const {
    std::vector<std::string> v;
    for (int16_t n = 1; n <= mNbLignes; ++n) v.push_back(mLigRub[n].ToText());
    return v;
  }
  const Vue* Ligne(const std::string& cle) const {
    lignes_ = Lignes();
    for (const Vue& l : lignes_) {
      if (l.cle == cle) return &l;
    }
    return nullptr;
  }

  std::string dir_;
  mutable std::vector<Vue> lignes_;
};

// ---- General scheme ---------------------------------------------------------------------------

// With no total-pay base (and no flat-amount band code) neither the total-pay nor the capped-pay
// line is written, even with a capped base.
TEST_F(RegimeGeneralTest, NoTotalPayBaseGivesNoTotalOrCappedPayLine) {
  Bases("0");
  mCumul[16] = Entier(1000);
  Acces::RegimeGeneral(*this);
  EXPECT_EQ(mTopSequenceSS, 1);
  EXPECT_EQ(Ligne("104"), nullptr);
  EXPECT_EQ(Ligne("105"), nullptr);
}

// Item 1016 gives the gross salary's limits: floor 1000, bands 2 to 4 from 1500, 2000, 2500,
// ceiling 3000. Code 19 writes one line on item 1019 with the band's flat amounts (1017 worker,
// 1018 employer) on the band's base, and neither item 104 nor 105.
TEST_F(RegimeGeneralTest, PayBandsAtTheirEdges) {
  struct Case {
    const char* brut;
    int bande;  // 0: below the floor; 5: at the ceiling (item 104 instead)
  };
  const Case cases[] = {{"999.99", 0},  {"1000", 1},    {"1499", 1}, {"1499.01", 2},
                        {"1999.01", 3}, {"2999.99", 4}, {"3000", 5}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.brut);
    SetUp();
    Ajoute({.cle = "1016",
            .libelle = "Bornes",
            .touv = Entier(1000),
            .tpat = Entier(1500),
            .t3 = Entier(2000),
            .t4 = Entier(2500),
            .prev = Entier(3000)});
    Ajoute({.cle = "1017",
            .libelle = "Forfait salarial",
            .touv = Entier(10),
            .tpat = Entier(20),
            .t3 = Entier(30),
            .t4 = Entier(40)});
    Ajoute({.cle = "1018",
            .libelle = "Forfait patronal",
            .touv = Entier(100),
            .tpat = Entier(200),
            .t3 = Entier(300),
            .t4 = Entier(400)});
    Ajoute({.cle = "1019",
            .libelle = "Forfait",
            .touv = Entier(1100),
            .tpat = Entier(1600),
            .t3 = Entier(2100),
            .t4 = Entier(2600)});
    Bases(k.brut);
    mCodesTable2[8] = 19;
    Acces::RegimeGeneral(*this);
    if (k.bande == 0) {
      EXPECT_EQ(mCoefCharges1, Currency());
      EXPECT_EQ(Ligne("1019"), nullptr);
      EXPECT_EQ(Ligne("104"), nullptr);  // its rates times a coefficient of 0
    } else if (k.bande == 5) {
      EXPECT_EQ(mTopSequenceSS, 0);
      EXPECT_EQ(Ligne("1019"), nullptr);
      EXPECT_NE(Ligne("104"), nullptr);
    } else {
      const Currency base = Entier(600 + 500 * k.bande);
      EXPECT_EQ(mTopSequenceSS, 2);
      ASSERT_NE(Ligne("1019"), nullptr);
      EXPECT_EQ(*Ligne("1019"),
                (Vue{"1019", "Forfait", base, Entier(10 * k.bande), base, Entier(100 * k.bande)}));
      EXPECT_EQ(mCumul[12], base);
      EXPECT_EQ(mCumul[16], base);
      EXPECT_EQ(Ligne("104"), nullptr);
      EXPECT_EQ(Ligne("105"), nullptr);
      EXPECT_EQ(Ligne("111"), nullptr);
    }
  }
}

// Exempted hours (item 1210) above the employer base leave an employer base of 0, priced as 0:
// the employee share stays on the whole base.
TEST_F(RegimeGeneralTest, EmployerBaseNeverGoesNegative) {
  Bases("2000");
  mValRub1210 = Entier(10);
  mHeures1210Quotite = Entier(2500);
  Acces::RegimeGeneral(*this);
  EXPECT_EQ(mBasePatronaleSS, Currency());
  EXPECT_EQ(mCumul[90], Currency());
  ASSERT_NE(Ligne("104"), nullptr);
  EXPECT_EQ(Ligne("104")->montant, Entier(8));  // 0.40 % of 2000
  EXPECT_EQ(Ligne("104")->montantPat, Currency());
}

// Code 6 in element 4 prices the total-pay employer share on the upper pass's amount plus cell 37,
// or not at all when that is 0; any other code keeps the employer share on the base.
TEST_F(RegimeGeneralTest, Code6PricesTheEmployerShareOnTheUpperPassAmount) {
  struct Case {
    int16_t code4;
    const char* haut;
    const char* basePat;
    const char* montantPat;
  };
  const Case cases[] = {
      {6, "500", "600", "54.12"},  // 9.02 % of 500 + 100
      {6, "-100", "0", "0"},       // -100 + 100: no employer share
      {0, "500", "2000", "180.40"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.haut);
    SetUp();
    Bases("2000");
    mCodesTable2[4] = k.code4;
    mCumul[37] = Entier(100);
    mMtTravailHautChargesBas3 = Cur(k.haut);
    Acces::RegimeGeneral(*this);
    ASSERT_NE(Ligne("104"), nullptr);
    EXPECT_EQ(Ligne("104")->montantPat, Cur(k.montantPat));
    if (k.code4 == 6) {
      EXPECT_EQ(mCoefElem1011, Entier(k.basePat == std::string("0") ? 1 : 0));
    }
  }
}

// Hours above the contract (item 1209, item 104's fourth value above 1): the employer base is the
// share of those hours, R((2000 - 100) x 20 / 100) = 380, plus working total 1 (100); the capped,
// family and pension lines follow it, and the pension's line clears the flag. Without item 1209
// the percentage becomes 100.
TEST_F(RegimeGeneralTest, HoursAboveTheContractGiveTheEmployerBase) {
  Ajoute({.cle = "104",
          .libelle = "SS déplafonnée",
          .touv = Cur("0.40"),
          .tpat = Cur("9.02"),
          .t4 = Entier(2)});
  Bases("2000");
  mValRub1209 = Entier(1);
  mEcartHebdoPct = Entier(20);
  mTotauxTravail[1] = Entier(100);
  Acces::RegimeGeneral(*this);
  EXPECT_EQ(mBasePatronaleSS, Entier(480));
  EXPECT_EQ(mCumul[90], Entier(380));
  EXPECT_EQ(mMtTravailChargesBas5, Entier(1520));     // 2000 - 380 - 100
  EXPECT_EQ(Ligne("104")->montantPat, Cur("43.30"));  // 9.02 % of 480 = 43.296
  EXPECT_EQ(Ligne("105")->montantPat, Cur("41.04"));  // 8.55 % of 480
  EXPECT_EQ(Ligne("109")->montantPat, Cur("25.20"));  // 5.25 % of 480
  EXPECT_EQ(Ligne("125")->montantPat, Entier(84));    // 4.20 % of the whole bracket
  EXPECT_EQ(mTopBasePatronaleSS, 0);

  SetUp();
  Bases("2000");
  mEcartHebdoPct = Entier(20);
  Acces::RegimeGeneral(*this);
  EXPECT_EQ(mEcartHebdoPct, Entier(100));
  EXPECT_EQ(Ligne("104")->montantPat, Cur("180.40"));
}

// An amount entered for the family-benefit base is added to it once, then cleared.
TEST_F(RegimeGeneralTest, FamilyBaseAmountIsAddedOnce) {
  Bases("2000");
  mBaseElem109 = Entier(100);
  mTauxRub118Pat = Entier(100);
  Acces::Prestations(*this);
  EXPECT_EQ(Ligne("109")->montantPat, Cur("110.25"));  // 5.25 % of 2100
  EXPECT_EQ(mBaseElem109, Currency());
}

// ---- Family benefits and the low-pay reduction ------------------------------------------------

TEST_F(RegimeGeneralTest, MinimumWageOfTheMonthCapsTheHoursAbove15167Only) {
  struct Case {
    const char* heures;
    const char* smic;
  };
  // 12.02 x 150 = 1803.00; 12.02 x 151.67 = 1823.0734 -> 1823.07 for 151.67 and above.
  for (const Case& k : {Case{"150", "1803.00"}, Case{"151.67", "1823.07"},
                        Case{"151.68", "1823.07"}, Case{"160", "1823.07"}}) {
    SCOPED_TRACE(k.heures);
    SetUp();
    Bases("2400", "4005", k.heures);
    mCoefReduction = Cur("0.2");
    mTauxReductionMax = Cur("22.82");
    mTauxRub118Pat = Entier(100);
    Acces::Prestations(*this);
    EXPECT_EQ(mSmicReduction, Cur(k.smic));
  }
}

// Near the minimum wage the formula gives more than the rates it may take off: 0.3194 / 0.6 x (1.6
// x 1823.07 / 2000 - 1) = 0.2441, capped at 22.82 / 100; -R(0.2282 x 2000) = -456.40.
TEST_F(RegimeGeneralTest, CoefficientIsCappedAtTheRatesItCovers) {
  Bases("2000");
  mCoefReduction = Cur("0.2350");
  Acces::RegimeGeneral(*this);
  EXPECT_EQ(mCoefReduction, Cur("0.2282"));
  EXPECT_EQ(mCumul[150], Cur("-456.40"));
  EXPECT_EQ(mCumul[151], Cur("2000"));
  EXPECT_EQ(mCumul[152], Cur("22.82"));
}

// A coefficient of 0 from the element scan and a pay the item-1109 amount leaves at 0 give no
// reduction line and leave the cells.
TEST_F(RegimeGeneralTest, NoReductionWithoutACoefficientOrAPay) {
  struct Case {
    const char* nom;
    const char* brut;
    const char* coef;
    const char* montant1109;
  };
  const Case cases[] = {{"coefficient 0", "2000", "0", "0"},
                        {"pay all of it 1109", "2000", "0.2", "2000"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.nom);
    SetUp();
    Bases(k.brut);
    mCumul[150] = Entier(-1);
    mCoefReduction = Cur(k.coef);
    mMontant1109 = Cur(k.montant1109);
    Acces::RegimeGeneral(*this);
    EXPECT_EQ(Ligne("1026"), nullptr);
    EXPECT_EQ(mCumul[150], Entier(-1));
    EXPECT_EQ(mCodesTable2[9], 0);
  }
}

// A coefficient the pay recomputes to 0 or below writes no reduction line and leaves cells 150 to
// 152 as they were (cell 150 holds a reduction granted, never one no line carries); codes 9 and 17
// are set as for a reduction, so the lower pass leaves out the employer lines 200 and 201 that
// code 9 = 1 rules out. Minimum wage of the month 12.02 x 151.67 = 1,823.07.
TEST_F(RegimeGeneralTest, ReductionRecomputedToZeroOrBelowWritesNeitherLineNorCells) {
  struct Case {
    const char* nom;
    const char* brut;
    const char *coefScan, *coef;
    int16_t code9;
  };
  const Case cases[] = {
      // (0.3194 / 0.6) x (1.6 x 1,823.07 / 3,500 - 1) = 0.532333 x -0.166597 = -0.088685 ->
      // -0.0887.
      {"pay above 1.6 minimum wages", "3500", "0.01", "-0.0887", 1},
      // 1.6 x 1,823.07 = 2,916.912: a pay of 2,916.91 gives 0.532333 x 0.0000007 -> 0.0000.
      {"pay at 1.6 minimum wages", "2916.91", "0.01", "0", 1},
      // No coefficient from the element scan: no reduction at all, code 9 stays 0 and the lower
      // pass writes 3,500 x 0.90 % = 31.50 and 3,500 x 0.80 % = 28.00.
      {"no coefficient from the scan", "3500", "0", "0", 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.nom);
    SetUp();
    Ajoute({.cle = "200", .libelle = "Cotisation CNFPT", .tpat = "90"});
    Ajoute({.cle = "201", .libelle = "Cotisation centre de gestion", .tpat = "80"});
    Bases(k.brut);
    mCumul[150] = Entier(-1);
    mCumul[151] = Entier(7);
    mCumul[152] = Entier(3);
    mCoefReduction = Cur(k.coefScan);
    mCodesTable2[17] = 0;
    Acces::RegimeGeneral(*this);
    EXPECT_EQ(Ligne("1026"), nullptr);
    EXPECT_EQ(mCoefReduction, Cur(k.coef));
    EXPECT_EQ(mCumul[150], Entier(-1));
    EXPECT_EQ(mCumul[151], Entier(7));
    EXPECT_EQ(mCumul[152], Entier(3));
    EXPECT_EQ(mCodesTable2[9], k.code9);
    EXPECT_EQ(mCodesTable2[17], k.code9);
    Acces::Patronales200Et201(*this);
    if (k.code9 == 1) {
      EXPECT_EQ(Ligne("200"), nullptr);
      EXPECT_EQ(Ligne("201"), nullptr);
    } else {
      ASSERT_NE(Ligne("200"), nullptr);
      EXPECT_EQ(Ligne("200")->montantPat, Cur("31.50"));
      ASSERT_NE(Ligne("201"), nullptr);
      EXPECT_EQ(Ligne("201")->montantPat, Cur("28.00"));
    }
  }
}

// Status 3 and code 21 in element 5 have neither the family-benefit line nor the reduction; an
// entered back pay is still written.
TEST_F(RegimeGeneralTest, Status3AndCode21HaveNoFamilyLineNorReductionButKeepTheEnteredBackPay) {
  struct Case {
    int16_t statut;
    int16_t code5;
  };
  for (const Case& k : {Case{3, 0}, Case{2, 21}}) {
    SCOPED_TRACE(k.statut);
    SetUp();
    Bases("2000");
    mStatut = k.statut;
    mCodesTable2[5] = k.code5;
    mCoefReduction = Cur("0.2");
    mRappelReductionBase = Entier(1000);
    mRappelReductionTaux = Entier(20);
    Acces::RegimeGeneral(*this);
    EXPECT_EQ(Ligne("109"), nullptr);
    EXPECT_EQ(mCumul[151], Entier(1000));  // the back pay's base only
    ASSERT_NE(Ligne("1026"), nullptr);
    EXPECT_EQ(Ligne("1026")->libelle, "Rappel Réduction FILLON");
    EXPECT_EQ(Ligne("1026")->montantPat, Entier(-200));
  }
}

// The other two ways out before the family-benefit line, an hours-pay base of 0 for code 6, 7 or
// 9 in element 5 and a base not above 1.1 minimum wages, also write the entered back pay of the
// reduction: -R(1000 x 20 / 100) = -200.00, cell 151 = 1000, cell 152 = R(100 x 200 / 1000) = 20.
TEST_F(RegimeGeneralTest, TheOtherEarlyExitsOfTheFamilyLineKeepTheEnteredBackPay) {
  for (const char* sortie : {"hours-pay base 0", "under 1.1 minimum wages"}) {
    SCOPED_TRACE(sortie);
    SetUp();
    if (std::string(sortie) == "hours-pay base 0") {
      Bases("2500");
      mCodesTable2[5] = 6;
    } else {
      // R(1.1 x 1823.03, 2) = 2005.33, not below the base.
      Ajoute({.cle = "109",
              .libelle = "Allocations familiales",
              .tpat = Cur("3.45"),
              .t3 = Cur("5.25")});
      Bases("2005.33");
      mTauxRub118Pat = Entier(100);
    }
    mCoefReduction = Cur("0.2");
    mRappelReductionBase = Entier(1000);
    mRappelReductionTaux = Entier(20);
    Acces::Prestations(*this);
    EXPECT_EQ(Ligne("109"), nullptr);
    const Vue* rappel = Ligne("1026");
    EXPECT_NE(rappel, nullptr);
    if (rappel != nullptr) {
      EXPECT_EQ(rappel->libelle, "Rappel Réduction FILLON");
      EXPECT_EQ(rappel->montantPat, Entier(-200));
    }
    EXPECT_EQ(mCumul[150], Entier(-200));
    EXPECT_EQ(mCumul[151], Entier(1000));
    EXPECT_EQ(mCumul[152], Entier(20));
    EXPECT_EQ(mRappelReductionBase, Currency());
  }
}

// With a third value on item 109 and neutral coefficients, a base up to R(1.1 x 1823.03, 2) =
// 2005.33 has no family line nor reduction; above it the line takes the third value's rate and
// cell 81 := 1.
TEST_F(RegimeGeneralTest, FamilyRateSwitchAtOnePointOneMinimumWage) {
  for (const char* brut : {"2005.33", "2005.34"}) {
    SCOPED_TRACE(brut);
    SetUp();
    Ajoute({.cle = "109",
            .libelle = "Allocations familiales",
            .tpat = Cur("3.45"),
            .t3 = Cur("5.25")});
    Bases(brut);
    mCoefReduction = Cur("0.2");
    mTauxRub118Pat = Entier(100);
    Acces::Prestations(*this);
    if (std::string(brut) == "2005.33") {
      EXPECT_EQ(mNbLignes, 0);
      EXPECT_EQ(mCumul[81], Currency());
    } else {
      ASSERT_NE(Ligne("109"), nullptr);
      EXPECT_EQ(Ligne("109")->montantPat, Cur("105.28"));  // 5.25 % of 2005.34 = 105.280
      EXPECT_EQ(mCumul[81], Entier(1));
      EXPECT_EQ(mReportCharges8, Cur("5.25"));
    }
  }
}

// The entered back pay of the reduction after the month's reduction (-456.40 on 2000 at 22.82):
// from a base and a rate, then from an amount only, and from an amount with no reduction before.
TEST_F(RegimeGeneralTest, EnteredBackPayOfTheReduction) {
  struct Case {
    const char* nom;
    bool reduction;
    const char* base;
    const char* taux;
    const char* montant;
    const char* c150;
    const char* c151;
    const char* c152;
    const char* ligne;  // employer amount of the back-pay line
  };
  const Case cases[] = {
      // -R(1000 x 20 / 100) = -200; 152 = R(65640 / 3000) = 21.88
      {"base and rate", true, "1000", "20", "0", "-656.40", "3000", "21.88", "-200"},
      // 150 = -506.40; 151 = R(50640 / 22.82) = 2219.11; 152 unchanged
      {"amount only", true, "0", "0", "-50", "-506.40", "2219.11", "22.82", "-50"},
      // no coefficient yet: 152 := 100, 151 += the amount
      {"amount, no reduction", false, "0", "0", "-50", "-50", "-50", "100", "-50"},
      // amount with a base: 151 += 500; 152 = R(50640 / 2500) = 20.26
      {"amount and base", true, "500", "0", "-50", "-506.40", "2500", "20.26", "-50"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.nom);
    SetUp();
    Bases("2000");
    mCoefReduction = Cur(k.reduction ? "0.2350" : "0");
    mRappelReductionBase = Cur(k.base);
    mRappelReductionTaux = Cur(k.taux);
    mRappelReductionMontant = Cur(k.montant);
    Acces::RegimeGeneral(*this);
    EXPECT_EQ(mCumul[150], Cur(k.c150));
    EXPECT_EQ(mCumul[151], Cur(k.c151));
    EXPECT_EQ(mCumul[152], Cur(k.c152));
    std::vector<Currency> rappels;
    for (const Vue& v : Lignes()) {
      if (v.libelle == "Rappel Réduction FILLON") rappels.push_back(v.montantPat);
    }
    EXPECT_EQ(rappels, std::vector<Currency>{Cur(k.ligne)});
    EXPECT_EQ(mRappelReductionBase, Currency());
    EXPECT_EQ(mRappelReductionTaux, Currency());
    EXPECT_EQ(mRappelReductionMontant, Currency());
  }
}

// ---- Complementary pension ------------------------------------------------------------------

// A civil-servant pension base takes the civil servant's lines instead of bracket A; bracket B and
// the compensation fund are still written.
TEST_F(RegimeGeneralTest, CivilServantBaseReplacesBracketA) {
  Ajoute({.cle = "129", .libelle = "Fonds de compensation", .tpat = Cur("0.5")});
  Bases("5000");
  mCumul[20] = Entier(1000);
  mCumul[13] = Entier(7);
  Acces::Retraite(*this);
  EXPECT_EQ(mTopCNRACL, 1);
  EXPECT_EQ(Rubriques(), (std::vector<std::string>{"126", "129"}));
  EXPECT_EQ(mCumul[13], Entier(7));  // cleared on the contract-staff path only
  EXPECT_EQ(Ligne("129")->basePat, Entier(5000));
}

// Status 3 takes the rates of item 1253 when the catalogue has it, under item 125.
TEST_F(RegimeGeneralTest, Status3TakesItsOwnBracketARatesWhenTheCatalogueHasThem) {
  for (bool variante : {false, true}) {
    SCOPED_TRACE(variante);
    SetUp();
    if (variante) {
      Ajoute({.cle = "1253", .libelle = "IRCANTEC élus", .touv = Cur("2.00"), .tpat = Cur("3.00")});
    }
    Bases("1000");
    mStatut = 3;
    Acces::Retraite(*this);
    ASSERT_NE(Ligne("125"), nullptr);
    EXPECT_EQ(Ligne("125")->montant, Entier(variante ? 20 : 28));
    EXPECT_EQ(Ligne("125")->montantPat, Entier(variante ? 30 : 42));
    EXPECT_EQ(mRubStatutUtilise, 0);
  }
}

// A first bracket of 0 with a second one: item 126 is written, items 125 and 129 are not.
TEST_F(RegimeGeneralTest, SecondBracketWithoutTheFirst) {
  Ajoute({.cle = "129", .libelle = "Fonds de compensation", .tpat = Cur("0.5")});
  mCumul[22] = Entier(1000);
  Acces::Retraite(*this);
  EXPECT_EQ(Lignes(), (std::vector<Vue>{{"126", "IRCANTEC tranche B", Entier(1000), Cur("69.50"),
                                         Entier(1000), Cur("125.50")}}));
}

// ---- Housing fund and work accident ---------------------------------------------------------

// Without the housing-fund mode of item 1013 the line is not priced.
TEST_F(RegimeGeneralTest, HousingFundOnlyWithItsMode) {
  Bases("2000");
  Acces::FondsLogement(*this);
  EXPECT_EQ(mNbLignes, 0);
  // The missing mode also took coefficient 3 off for the rest of the pass.
  EXPECT_EQ(mCoefCharges3, Currency());
  mCoefCharges3 = Entier(1);
  mValRub113 = Entier(2);
  mMontant1013 = Entier(100);
  Acces::FondsLogement(*this);
  ASSERT_NE(Ligne("113"), nullptr);
  EXPECT_EQ(Ligne("113")->montantPat, Cur("2.10"));  // 0.10 % of 2000 + 100
}

// A work-accident rate of 999 asks for the item's own rate; status 1 without a rate has no line.
TEST_F(RegimeGeneralTest, WorkAccidentRate) {
  Bases("2000");
  mValRub114 = Entier(999);
  Acces::AccidentsTravail(*this);
  ASSERT_NE(Ligne("115"), nullptr);
  EXPECT_EQ(Ligne("115")->montantPat, Entier(30));
  EXPECT_EQ(mCumul[92], Cur("1.50"));
  EXPECT_EQ(mValRub114, Cur("1.50"));
  SetUp();
  Bases("2000");
  mStatut = 1;
  Acces::AccidentsTravail(*this);
  EXPECT_EQ(mNbLignes, 0);
}

// ---- Status 8 and the additional transport ----------------------------------------------------

// Status 8 takes its own items for total pay (116), capped pay (117), the housing fund (112), the
// transport (132) and the work accident (119), and applies item 118's employer proportion to the
// family-benefit rate; item 111 and the complementary pension stay. Pay 2000, all of it capped.
TEST_F(RegimeGeneralTest, Status8TakesItsOwnItems) {
  struct Case {
    int16_t statut;
    std::vector<Vue> lignes;
  };
  const Currency b = Entier(2000);
  const Currency z{};
  const Case cases[] = {
      {2,
       {{"104", "SS déplafonnée", b, Entier(8), b, Cur("180.40")},
        {"111", "CSA", z, z, b, Entier(6)},
        {"105", "Vieillesse plafonnée", b, Entier(138), b, Entier(171)},
        {"109", "Allocations familiales", z, z, b, Entier(105)},
        {"125", "IRCANTEC tranche A", b, Entier(56), b, Entier(84)},
        {"113", "FNAL", z, z, b, Entier(2)},
        {"130", "Versement mobilité", z, z, b, Cur("59")},
        {"115", "Accident du travail", z, z, b, Entier(30)}}},
      // 116 at 1 % / 3 %, 117 at 2 % / 4 %; family 5.25 % x 60 / 100 = 3.15 %: 63.00; 112 at
      // 0.20 %, 132 at 1 %, 119 at 2.50 %.
      {8,
       {{"116", "SS déplafonnée statut 8", b, Entier(20), b, Entier(60)},
        {"111", "CSA", z, z, b, Entier(6)},
        {"117", "Vieillesse plafonnée statut 8", b, Entier(40), b, Entier(80)},
        {"109", "Allocations familiales", z, z, b, Entier(63)},
        {"125", "IRCANTEC tranche A", b, Entier(56), b, Entier(84)},
        {"112", "FNAL statut 8", z, z, b, Entier(4)},
        {"132", "Transport statut 8", z, z, b, Entier(20)},
        {"119", "Accident du travail statut 8", z, z, b, Entier(50)}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.statut);
    SetUp();
    Ajoute(
        {.cle = "116", .libelle = "SS déplafonnée statut 8", .touv = Entier(1), .tpat = Entier(3)});
    Ajoute({.cle = "117",
            .libelle = "Vieillesse plafonnée statut 8",
            .touv = Entier(2),
            .tpat = Entier(4)});
    Ajoute(
        {.cle = "118", .libelle = "Proportions statut 8", .touv = Entier(50), .tpat = Entier(60)});
    Ajoute({.cle = "112", .libelle = "FNAL statut 8", .tpat = Cur("0.20")});
    Ajoute({.cle = "132", .libelle = "Transport statut 8", .tpat = Entier(1)});
    Ajoute({.cle = "119", .libelle = "Accident du travail statut 8", .tpat = Cur("2.50")});
    Bases("2000");
    mStatut = k.statut;
    mValRub113 = Entier(1);
    Acces::Cotisations(*this);
    EXPECT_EQ(Lignes(), k.lignes);
    EXPECT_EQ(mTauxRub118Ouv, Entier(k.statut == 8 ? 50 : 100));
    EXPECT_EQ(mTauxRub118Pat, Entier(k.statut == 8 ? 60 : 100));
  }
}

// Status 8 without item 118 in the catalogue: the family-allowance proportions are 0 and no family
// line is written; the messages name the item. The other lines stay.
TEST_F(RegimeGeneralTest, Status8WithoutItem118WritesNoFamilyLineAndSaysWhy) {
  Bases("2000");
  mStatut = 8;
  Acces::Cotisations(*this);
  EXPECT_EQ(Ligne("109"), nullptr);
  EXPECT_NE(Ligne("125"), nullptr);
  const std::string texte =
      "Rubrique 118 absente du catalogue : pas de ligne d'allocations familiales pour le statut 8";
  ASSERT_TRUE(mBulletin);
  EXPECT_EQ(mBulletin->mCommentaire, texte);
  EXPECT_NE(Log().find("++ERREUR++ " + texte), std::string::npos) << Log();
}

// The additional transport item 1127 (employer 0.50 %) on cells 12 + 13, or cells 15 + 16 when
// those are 0, plus working total 10, as the entered modes of item 1127 change it; the lines of
// items 1129 (1 %) and 11210 (2 %) on the sums their entered items left.
TEST_F(RegimeGeneralTest, AdditionalTransportModes) {
  struct Case {
    const char* nom;
    const char* c12;
    const char* c16;
    int16_t mode;             // mTopVar1127
    const char* montantMode;  // mMontantVar1127
    int16_t code4;
    int16_t code5;
    const char* coef3;
    const char* taux;  // mValRub1127
    int16_t fait;      // mTopRub1127 before the group
    const char* somme1129;
    const char* somme11210;
    std::vector<std::pair<std::string, const char*>> lignes;  // item, employer base
    int16_t faitApres;
  };
  // Cases kept as written: clang-format would give every field its own line.
  // clang-format off
  const Case cases[] = {
      {"cells 12 + 13 and working total 10", "2000", "0", 0, "0", 0, 0, "1", "0", 0, "0", "0",
       {{"1127", "2100"}}, 0},
      {"cells 15 + 16 without a total pay", "0", "1500", 0, "0", 0, 0, "1", "0", 0, "0", "0",
       {{"1127", "1600"}}, 0},
      {"mode 1 adds its amount", "2000", "0", 1, "300", 0, 0, "1", "0", 0, "0", "0",
       {{"1127", "2400"}}, 0},
      {"mode 1 without an amount stops", "2000", "0", 1, "0", 0, 0, "1", "0", 0, "0", "0", {}, 0},
      {"mode 2 is the base", "2000", "0", 2, "800", 0, 0, "1", "0", 0, "0", "0", {{"1127", "800"}},
       0},
      {"element 5 at 6 stops mode 0", "2000", "0", 0, "0", 0, 6, "1", "0", 0, "0", "0", {}, 0},
      {"element 5 at 6 keeps mode 1", "2000", "0", 1, "300", 0, 6, "1", "0", 0, "0", "0",
       {{"1127", "2400"}}, 0},
      {"already done", "2000", "0", 0, "0", 0, 0, "1", "0", 1, "0", "0", {}, 1},
      {"no coefficient 3: a rate of 0, done", "2000", "0", 0, "0", 0, 0, "0", "0", 0, "0", "0", {}, 1},
      {"element 4 at 19 takes coefficient 1", "2000", "0", 0, "0", 19, 0, "0", "0", 0, "0", "0",
       {{"1127", "2100"}}, 0},
      {"mode 3 writes item 1129 on its sum", "2000", "0", 3, "0", 0, 0, "1", "0", 1, "500", "0",
       {{"1129", "500"}}, 1},
      {"item 11210 on its sum", "2000", "0", 0, "0", 0, 0, "1", "0", 1, "0", "700",
       {{"11210", "700"}}, 1},
      {"the accumulated 1129 line after the group", "2000", "0", 0, "0", 0, 0, "1", "0", 1, "500",
       "0", {{"1129", "500"}}, 1},
      {"element 5 at 21: nothing", "2000", "0", 0, "0", 0, 21, "1", "0", 0, "0", "0", {}, 0},
  };
  // clang-format on
  for (const Case& k : cases) {
    SCOPED_TRACE(k.nom);
    SetUp();
    Ajoute({.cle = "1127", .libelle = "Versement mobilité additionnel", .tpat = Cur("0.50")});
    Ajoute({.cle = "1129", .libelle = "Versement additionnel cumulé", .tpat = Entier(1)});
    Ajoute({.cle = "11210", .libelle = "Versement additionnel régional", .tpat = Entier(2)});
    mCumul[12] = Cur(k.c12);
    mCumul[16] = Cur(k.c16);
    mTotauxTravail[10] = Entier(100);
    mTopVar1127 = k.mode;
    mMontantVar1127 = Cur(k.montantMode);
    mTopVar11210 = Cur(k.somme11210) != Currency() ? 3 : 0;
    mCodesTable2[4] = k.code4;
    mCodesTable2[5] = k.code5;
    mCoefCharges3 = Cur(k.coef3);
    mValRub1127 = Cur(k.taux);
    mTopRub1127 = k.fait;
    Acces::TransportAdditionnel(*this, Cur(k.somme1129), Cur(k.somme11210));
    std::vector<std::pair<std::string, Currency>> lignes;
    for (const Vue& v : Lignes()) lignes.emplace_back(v.cle, v.basePat + v.base);
    std::vector<std::pair<std::string, Currency>> attendues;
    for (const auto& [cle, base] : k.lignes) attendues.emplace_back(cle, Cur(base));
    EXPECT_EQ(lignes, attendues);
    EXPECT_EQ(mTopRub1127, k.faitApres);
    if (k.mode == 3) {
      EXPECT_EQ(mTopVar1127, 0);
      EXPECT_EQ(mMontantVar1127, Currency());
    }
  }
  // The amounts: 0.50 % of 2100, 1 % of 500, 2 % of 700; an entered rate replaces the item's.
  SetUp();
  Ajoute({.cle = "1127", .libelle = "Versement mobilité additionnel", .tpat = Cur("0.50")});
  Bases("2000");
  mTotauxTravail[10] = Entier(100);
  Acces::TransportAdditionnel(*this, Currency(), Currency());
  ASSERT_NE(Ligne("1127"), nullptr);
  EXPECT_EQ(Ligne("1127")->montantPat, Cur("10.50"));
  EXPECT_EQ(mCumul[109], Cur("-10.50"));
  SetUp();
  Ajoute({.cle = "1127", .libelle = "Versement mobilité additionnel", .tpat = Cur("0.50")});
  Bases("2000");
  mValRub1127 = Cur("1.25");
  Acces::TransportAdditionnel(*this, Currency(), Currency());
  ASSERT_NE(Ligne("1127"), nullptr);
  EXPECT_EQ(Ligne("1127")->montantPat, Cur("25"));
  // A method text naming the employee's unit ("-UC3" for unit 3) leaves the line out and marks
  // the item done; another unit's code changes nothing.
  for (const char* uc : {"3", "4"}) {
    SCOPED_TRACE(uc);
    SetUp();
    Ajoute({.cle = "1127", .libelle = "Versement mobilité additionnel", .tpat = Cur("0.50")});
    mRubriques->RubriqueGet("1127")->METHODE = "-UC3";
    Bases("2000");
    mUC = uc;
    Acces::TransportAdditionnel(*this, Currency(), Currency());
    const bool exclu = std::string(uc) == "3";
    EXPECT_EQ(Ligne("1127") == nullptr, exclu);
    EXPECT_EQ(mTopRub1127, exclu ? 1 : 0);
  }
}

}  // namespace
}  // namespace remuvax
