// The contributions pass's entered absence deductions, gross difference, items 985 and 79, the
// entered variables of position "C" and the values carried to the lower pass, on a small catalogue
// held in memory.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "driver/calc.h"
#include "passes/catalogue_memoire.h"
#include "passes/charges/passe_charges.h"
#include "reference/bulletin.h"
#include "reference/rubriques_col.h"
#include "runtime/engine_context.h"
#include "runtime/log.h"
#include "testing/test_env.h"

namespace remuvax {

// Runs the groups these tests cover.
class ChargesBrutTestAccess {
 public:
  static void Deductions(Calc& c) { PasseCharges(c).DeductionsAbsences149(); }
  static void EcartEt79(Calc& c) {
    PasseCharges p(c);
    p.EcartBrut();
    p.Rubrique79();
  }
  static void Rubrique985(Calc& c) { PasseCharges(c).Rubrique985(); }
  static void VariablesC(Calc& c) { PasseCharges(c).VariablesPositionC(); }
  // The carried values with the sums the entered variables' lines left (zp63, zp61, zo44, zp62).
  static void Reports(Calc& c, Currency zp63, Currency zp61, Currency zo44, Currency zp62) {
    PasseCharges p(c);
    p.sommes_.zp63 = zp63;
    p.sommes_.zp61 = zp61;
    p.sommes_.zo44 = zo44;
    p.sommes_.zp62 = zp62;
    p.ReportsVersBas();
  }
  // The entered variables of position "C", then the carried values on the sums their lines left.
  static void VariablesPuisReports(Calc& c) {
    PasseCharges p(c);
    p.VariablesPositionC();
    p.ReportsVersBas();
  }
};

namespace {

using testing::Cur;
using Acces = ChargesBrutTestAccess;
using testing::Entier;

struct Vue {
  std::string cle;
  std::string libelle;
  Currency base;
  double taux;
  Currency montant;
  Currency montantPat;
  friend bool operator==(const Vue&, const Vue&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Vue& v) {
    return os << v.cle << " \"" << v.libelle << "\" " << v.base.ToString() << " x " << v.taux
              << " = " << v.montant.ToString() << " / " << v.montantPat.ToString();
  }
};

class ChargesBrutTest : public ::testing::Test, public testing::CatalogueMemoire {
 public:
  void SetUp() override {
    Prepare("charges_brut", "charges.log");
    ttypeDefaut_ = "N";
    posrubDefaut_ = "C";
    mArticleTaxe = "6411    6413    ";
    mCleMois = "202606";
    mStatut = 2;
  }

  void Variable(int16_t slot, const std::string& cle, const char* base, const char* taux = "0",
                const char* montant = "0", const std::string& libelle = "") {
    mVar[slot].rub = Variant(cle);
    mVar[slot].libelle = libelle;
    mVar[slot].base = Cur(base);
    mVar[slot].taux = Cur(taux);
    mVar[slot].montant = Cur(montant);
  }

  std::vector<Vue> Lignes() const {
    std::vector<Vue> v;
    for (int16_t n = 1; n <= mNbLignes; ++n) {
      v.push_back({mLigRub[n].ToText(), mLigLibelle[n], mLigBaseOuv[n], mLigTauxOuv[n].ToDouble(),
                   mLigMontOuv[n], mLigMontPat[n]});
    }
    return v;
  }
};

// ---- Entered absence deductions --------------------------------------------------------------

// Each "149" entry becomes a deduction line: days on the deduction base, or an entered base and
// quantity (the larger one the base), over the item's divisor (30 when it has none).
TEST_F(ChargesBrutTest, AbsenceDeductionsPriceDaysOrEnteredBaseAndQuantity) {
  struct Case {
    const char* nom;
    Currency t3, tpat;
    Currency quotite;  // employee column 23
    const char *base, *taux;
    Currency ligneBase;
    double ligneTaux;
    Currency montant, jours, heures;
  };
  const Currency z;
  const Case cases[] = {
      // 3000 x 2 / 30 = 200; 30 x 2 / 30 = 2 days; 151.67 x 2 / 30 = 10.1113 hours.
      {"two days on the deduction base", z, z, Entier(100), "2", "0", Entier(3000), 2, Entier(200),
       Entier(2), Cur("10.11")},
      // Base 3 and rate 10 are exchanged: 10 x 3 / 30 = 1.
      {"entered base and quantity exchanged", z, z, Entier(100), "3", "10", Entier(10), 3,
       Entier(1), Entier(3), Cur("15.17")},
      // Half time: the base brought back to full time, 3000 x 100 / 50 = 6000; 6000 x 2 / 30.
      {"base brought back to full time", Entier(1), z, Entier(50), "2", "0", Entier(6000), 2,
       Entier(400), Entier(2), Cur("10.11")},
      // No working-time share: the base stays, rather than a division by zero.
      {"no working-time share", Entier(1), z, z, "2", "0", Entier(3000), 2, Entier(200), Entier(2),
       Cur("10.11")},
      // A divisor above 100 counts the quantity itself as the deducted hours: 3000 x 20 / 200.
      {"divisor above 100", z, Entier(200), Entier(100), "20", "0", Entier(3000), 20, Entier(300),
       Entier(3), Entier(20)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nom);
    SetUp();
    Ajoute({.cle = "1490",
            .libelle = "Retenue grève",
            .tpat = c.tpat,
            .t3 = c.t3,
            .t4 = Entier(1),
            .posrub = "C"});
    mTabAgent[23] = c.quotite;
    mHeuresMensuelles = Cur("151.67");
    mMontantGreve = Entier(2900);
    mCumul[18] = Entier(150);
    mMtTravailHautCharges2 = Entier(50);
    Variable(3, "1490", c.base, c.taux, "0", "Grève du 4 juin");

    Acces::Deductions(*this);

    EXPECT_EQ(mBaseRetenue149, Entier(3000));
    EXPECT_EQ(
        Lignes(),
        (std::vector<Vue>{{"1490", "Grève du 4 juin", c.ligneBase, c.ligneTaux, c.montant, z}}));
    EXPECT_EQ(mCumul[5], c.jours);
    EXPECT_EQ(mCumul[100], c.montant);
    EXPECT_EQ(mMtTravailChargesBas4, c.heures);
    EXPECT_EQ(mIndPrecMt1, c.heures);
    EXPECT_EQ(mVar[3].rub.ToText(), "0");
    EXPECT_EQ(mVar[3].base, z);
  }
}

// A titular's deduction also lowers the index salary of working total 1 and, for an item whose
// flags begin with "002", the index-bonus share, and moves working total 1 into total 3; an
// hours item takes the hours off cell 14. Two such entries each move the whole total 1.
TEST_F(ChargesBrutTest, TitularDeductionLowersIndexSalaryAndIndexBonusShare) {
  Ajoute({.cle = "1491",
          .libelle = "Retenue absence",
          .t4 = Entier(1),
          .ttype = "H",
          .bcot = "002001000000000"});
  mStatut = 1;
  mTabAgent[23] = Entier(100);
  mHeuresMensuelles = Cur("151.67");
  mMontantGreve = Entier(2400);
  mCumul[11] = Entier(2400);
  mCumul[14] = Cur("151.67");
  mRappelPointsMt1 = Entier(300);
  mNBIRetenue = Entier(150);
  Variable(1, "1491", "3");
  Variable(2, "1491", "1");

  Acces::Deductions(*this);

  // (2400 - 300) x 3 / 30 = 210, then x 1 / 30 = 70: total 1 is -210, then -280.
  EXPECT_EQ(mTotauxTravail[1], Entier(-280));
  // Total 3 takes the whole total 1 at each entry: -210 - 280.
  EXPECT_EQ(mTotauxTravail[3], Entier(-490));
  // 150 x 3 / 30 = 15, then 135 x 1 / 30 = 4.5.
  EXPECT_EQ(mNBIRetenue, Cur("130.5"));
  // 2400 x 3 / 30 = 240 and 2400 x 1 / 30 = 80; 151.67 x 3 / 30 = 15.167, x 1 / 30 = 5.0557.
  EXPECT_EQ(Lignes(), (std::vector<Vue>{
                          {"1491", "Retenue absence", Entier(2400), 3, Entier(240), Currency()},
                          {"1491", "Retenue absence", Entier(2400), 1, Entier(80), Currency()}}));
  EXPECT_EQ(mCumul[14], Cur("131.44"));  // 151.67 - 15.17 - 5.06
  EXPECT_EQ(mCumul[5], Entier(4));
  EXPECT_EQ(mJoursICCSG3, 1);
}

// At last month's pay ("PREC"): the base at the item's index value, total 1 and the index-bonus
// share from last month's cells 10 and 81.
TEST_F(ChargesBrutTest, DeductionAtLastMonthsPayUsesPreviousCells) {
  Ajoute({.cle = "1492", .libelle = "Retenue mois précédent", .t4 = Entier(1), .methode = "PREC"});
  mStatut = 1;
  mMontantGreve = Entier(3000);
  mParRub6c = Entier(5800);
  mValeurIndice100 = Entier(6000);
  mTMoisPrec[10] = Entier(3300);
  mTMoisPrec[81] = Entier(90);
  Variable(1, "1492", "2");

  Acces::Deductions(*this);

  // 3000 x 5800 / 6000 = 2900; 2900 x 2 / 30 = 193.33; 3300 x 2 / 30 = 220; 90 x 2 / 30 = 6.
  ASSERT_EQ(Lignes().size(), 1u);
  EXPECT_EQ(Lignes()[0].base, Entier(2900));
  EXPECT_EQ(Lignes()[0].montant, Cur("193.33"));
  EXPECT_EQ(mTotauxTravail[1], Entier(-220));
  EXPECT_EQ(mRetenue149Mt, Entier(6));
}

// An item without a fourth value makes no deduction and keeps its entry; an entered item the
// catalogue lacks is also said in the log.
TEST_F(ChargesBrutTest, DeductionWithoutFourthValueKeepsTheEntry) {
  Ajoute({.cle = "1490", .libelle = "Retenue grève"});
  Variable(1, "1490", "2");
  Variable(2, "1499", "1");
  SetNiveauTrace(1);
  Acces::Deductions(*this);
  EXPECT_EQ(mNbLignes, 0);
  EXPECT_EQ(mVar[1].rub.ToText(), "1490");
  EXPECT_EQ(mVar[2].rub.ToText(), "1499");
  EXPECT_EQ(mCumul[5], Currency());
  EXPECT_NE(Log().find("rubrique saisie 1499 est absente du catalogue"), std::string::npos);
  EXPECT_EQ(Log().find("rubrique saisie 1490"), std::string::npos);
}

// ---- Gross difference and item 79 ------------------------------------------------------------

// For a status above 4 or employee code 10 = 9 (never for code 10 = 1), the gross difference and
// item 79 on it plus the CSG compensation cell, at item 79's rate, 10 % without one, or the
// entered rate once.
TEST_F(ChargesBrutTest, GrossDifferenceAndItem79ByStatusAndCode10) {
  struct Case {
    const char* nom;
    int16_t statut, code10;
    Currency touv, valRub79;
    Currency ecart, montant;
  };
  const Currency z;
  const Case cases[] = {
      // 2000 - 100 + 50 = 1950; (1950 + 50) x 10 % = 200.
      {"status 5, no rate: 10 %", 5, 0, z, z, Entier(1950), Entier(200)},
      {"item rate 2 %", 5, 0, Entier(2), z, Entier(1950), Entier(40)},
      {"entered rate 5 % wins", 5, 0, Entier(2), Entier(5), Entier(1950), Entier(100)},
      {"status 2 with code 9", 2, 9, z, z, Entier(1950), Entier(200)},
      {"status 2", 2, 0, z, z, z, z},
      {"code 1", 5, 1, z, z, z, z},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nom);
    SetUp();
    Ajoute({.cle = "79", .libelle = "Indemnité 79", .touv = c.touv, .posrub = "C"});
    mStatut = c.statut;
    mCodesTable2[10] = c.code10;
    mTotalMontantOuv = Entier(2000);
    mCumul[37] = Entier(100);
    mTotauxTravail[2] = Entier(50);
    mCumul[193] = Entier(50);
    mValRub79 = c.valRub79;

    Acces::EcartEt79(*this);

    EXPECT_EQ(mEcartBrut, c.ecart);
    if (c.montant == z) {
      EXPECT_EQ(mNbLignes, 0);
      EXPECT_EQ(mValRub79, c.valRub79);
    } else {
      ASSERT_EQ(mNbLignes, 1);
      EXPECT_EQ(mLigBaseOuv[1], Entier(2000));
      EXPECT_EQ(mLigMontOuv[1], c.montant);
      EXPECT_EQ(mValRub79, z);
    }
  }
}

// Item 79 missing from the catalogue: the line is still written, at 10 %, with an empty label, and
// the messages name the item. 2000 x 10 % = 200.
TEST_F(ChargesBrutTest, Item79MissingFromTheCatalogueIsNamed) {
  mStatut = 5;
  mTotalMontantOuv = Entier(2000);
  Acces::EcartEt79(*this);
  ASSERT_EQ(mNbLignes, 1);
  EXPECT_EQ(mLigRub[1].ToText(), "79");
  EXPECT_EQ(mLigLibelle[1], "");
  EXPECT_EQ(mLigMontOuv[1], Entier(200));
  const std::string texte = "Rubrique 79 absente du catalogue : ligne de congés payés sans libellé";
  ASSERT_TRUE(mBulletin);
  EXPECT_EQ(mBulletin->mCommentaire, texte);
  EXPECT_NE(Log().find("++ERREUR++ " + texte), std::string::npos) << Log();
}

// ---- Item 985 --------------------------------------------------------------------------------

// The rates of the items the complement grosses up: 1215 5 %, 120 11.10 %, 134 1 %, 104 0.40 %,
// 105 6.90 %, 125 2.80 %. Gross 2500, index salary 2000, residence allowance 60.
class Rubrique985Test : public ChargesBrutTest {
 public:
  void SetUp() override {
    ChargesBrutTest::SetUp();
    Ajoute({.cle = "1215", .libelle = "RAFP", .touv = Entier(5)});
    Ajoute({.cle = "120", .libelle = "CNRACL", .touv = Cur("11.10")});
    Ajoute({.cle = "134", .libelle = "Solidarité", .touv = Entier(1)});
    Ajoute({.cle = "104", .libelle = "SS", .touv = Cur("0.40")});
    Ajoute({.cle = "105", .libelle = "Vieillesse", .touv = Cur("6.90")});
    Ajoute({.cle = "125", .libelle = "IRCANTEC", .touv = Cur("2.80")});
    Ajoute({.cle = "133", .libelle = "Seuil solidarité", .touv = Entier(100)});
    Ajoute({.cle = "985", .libelle = "Complément de cotisations"});
    mNumTravailHautCharges1 = 1;
    mTotalMontantOuv = Entier(2500);
    mCumul[11] = Entier(2000);
    mCumul[18] = Entier(60);
    mIndice100Charges = Entier(6000);
  }
};

// RAFP base min(2500 - 2000, 20 % of 2000) = 400; R = 400 x 5 % + 2000 x 11.1 % = 242.
// Numerator 2500 x 10.1 % - 222 - 20 = 10.5; denominator 1 - 0.101 - 0.0786 = 0.8204;
// 10.5 / 0.8204 = 12.7986. Threshold: 100 points at 6000 = 500 a month.
// Z1 = (2500 - 242) x 1 % = 22.58 (2060 - 242 above 500); W = 2512.7986 x 0.073 + 2512.7986 x
// 0.028 = 183.4343 + 70.3584 = 253.7927; Z2 = (2512.7986 - 253.7927) x 1 % = 22.59.
// 12.7986 - 22.58 + 22.59 = 12.8086, 12.81. With 500 points (2500 a month) neither threshold is
// passed: 12.80.
TEST_F(Rubrique985Test, ComplementGrossesUpTheContributionsWithTheSolidarityThresholds) {
  Acces::Rubrique985(*this);
  EXPECT_EQ(Lignes(), (std::vector<Vue>{{"985", "Complément de cotisations", Currency(), 0,
                                         Cur("12.81"), Currency()}}));
  EXPECT_EQ(mMtTravailChargesBas1, Entier(500));
  EXPECT_EQ(mNumTravailHautCharges1, 0);
  // Once cleared, a second run writes nothing.
  Acces::Rubrique985(*this);
  EXPECT_EQ(mNbLignes, 1);

  SetUp();
  Ajoute({.cle = "133", .libelle = "Seuil solidarité", .touv = Entier(500)});
  Acces::Rubrique985(*this);
  ASSERT_EQ(mNbLignes, 1);
  EXPECT_EQ(mLigMontOuv[1], Cur("12.80"));
}

TEST_F(Rubrique985Test, ComplementNeedsTheArmingFlagAStatusOf2AndAGrossUp) {
  mNumTravailHautCharges1 = 2;
  Acces::Rubrique985(*this);
  EXPECT_EQ(mNumTravailHautCharges1, 2);
  mNumTravailHautCharges1 = 1;
  mStatut = 1;
  Acces::Rubrique985(*this);
  EXPECT_EQ(mNumTravailHautCharges1, 1);
  EXPECT_EQ(mNbLignes, 0);

  // Rates that add up to the whole pay leave nothing to gross up: no line, said in the log.
  mStatut = 2;
  Ajoute({.cle = "104", .libelle = "SS", .touv = Cur("82.44")});  // 0.8244 + 0.069 + 0.028 + 0.0786
  Acces::Rubrique985(*this);
  EXPECT_EQ(mNbLignes, 0);
  EXPECT_EQ(mNumTravailHautCharges1, 0);
  EXPECT_NE(Log().find("Rubrique 985"), std::string::npos);
}

// ---- Entered variables of position "C" -------------------------------------------------------

// The base of an entered contribution item by its method, or by its entry type with 0 for this
// month's cells and -1 for last month's; the line is priced at the item's rates (1 % and 2 %).
TEST_F(ChargesBrutTest, EnteredContributionItemsTakeTheirBaseByMethodOrEntryType) {
  struct Case {
    const char* nom;
    std::string methode, saisie;
    int zp;
    const char* base;
    Currency ligneBase;
  };
  const Case cases[] = {
      {"method 9: total social-security bases", "9", "", 61, "77", Entier(1500)},
      {"method 5: the entered base", "5", "", 61, "77", Entier(77)},
      {"type 1: the entered base", "", "1", 61, "640", Entier(640)},
      {"type 9, 0: cells 12 + 13", "", "9", 61, "0", Entier(1500)},
      {"type 9, -1: last month's 12 + 13", "", "9", 61, "-1", Entier(1100)},
      {"type 9, other: the base itself", "", "9", 61, "300", Entier(300)},
      // 1200 + 200 - 100.
      {"type 8, 0: capped cells less the overtime share", "", "8", 61, "0", Entier(1300)},
      // 1000 + 100 - 400.
      {"type 8, -1: last month's capped cells less cell 90", "", "8", 61, "-1", Entier(700)},
      {"type 6, 0: pension cells", "", "6", 61, "0", Entier(900)},
      {"type 6, 0, employer pension fund line: with cell 22", "", "6", 71, "0", Entier(950)},
      {"type 6, -1, employer pension fund line", "", "6", 71, "-1", Entier(880)},
      {"type 7: the gross", "", "7", 61, "5", Entier(2600)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nom);
    SetUp();
    Ajoute({.cle = "1185",
            .libelle = "Cotisation saisie",
            .touv = Entier(1),
            .tpat = Entier(2),
            .zp = c.zp,
            .saisie = c.saisie,
            .methode = c.methode});
    mCumul[10] = Entier(2600);
    mCumul[12] = Entier(1000);
    mCumul[13] = Entier(500);
    mCumul[15] = Entier(1200);
    mCumul[16] = Entier(200);
    mCumul[20] = Entier(800);
    mCumul[21] = Entier(100);
    mCumul[22] = Entier(50);
    mTMoisPrec[12] = Entier(1100);
    mTMoisPrec[15] = Entier(1000);
    mTMoisPrec[16] = Entier(100);
    mTMoisPrec[90] = Entier(400);
    mTMoisPrec[20] = Entier(800);
    mTMoisPrec[22] = Entier(80);
    mMtTravailHautChargesBas3 = Entier(100);
    Variable(2, "1185", c.base);

    Acces::VariablesC(*this);

    ASSERT_EQ(mNbLignes, 1);
    EXPECT_EQ(mLigBaseOuv[1], c.ligneBase);
    EXPECT_EQ(mLigMontOuv[1], c.ligneBase * Cur("0.01"));
    EXPECT_EQ(mLigMontPat[1], c.ligneBase * Cur("0.02"));
    EXPECT_EQ(mVar[2].rub.ToText(), "0");
    EXPECT_EQ(mEtapeFin, 10);
  }
}

// Entry types that set the amounts themselves: "4" an amount (the employer's when value 2 is 1),
// "2" a base and rate, or for items 124* the worker and employer validation amounts on cells 23
// and 25; "3" the rates entered with the base.
TEST_F(ChargesBrutTest, EnteredAmountsAndValidationSharesAreWrittenAsEntered) {
  Ajoute({.cle = "1181", .libelle = "Montant salarié", .zo = 44, .saisie = "4"});
  Ajoute(
      {.cle = "1182", .libelle = "Montant patronal", .tpat = Entier(1), .zp = 61, .saisie = "4"});
  Ajoute({.cle = "1183", .libelle = "Base et taux", .zo = 44, .saisie = "2"});
  Ajoute({.cle = "1240", .libelle = "Validation", .saisie = "2"});
  Ajoute({.cle = "1184", .libelle = "Taux saisis", .zo = 44, .zp = 61, .saisie = "3"});
  Variable(1, "1181", "0", "0", "50");
  Variable(2, "1182", "0", "0", "50");
  Variable(3, "1183", "200", "3");
  Variable(4, "1240", "12.34", "56.78");
  Variable(5, "1184", "1000", "1.5", "4");

  Acces::VariablesC(*this);

  const Currency z;
  EXPECT_EQ(Lignes(), (std::vector<Vue>{
                          {"1181", "Montant salarié", z, 0, Entier(50), z},
                          {"1182", "Montant patronal", z, 0, z, Entier(50)},
                          {"1183", "Base et taux", Entier(200), 3, Entier(6), z},
                          {"1240", "Validation", z, 0, Cur("12.34"), Cur("56.78")},
                          // 1000 x 1.5 % and 1000 x 4 %.
                          {"1184", "Taux saisis", Entier(1000), 1.5, Entier(15), Entier(40)},
                      }));
  EXPECT_EQ(mCumul[23], Cur("12.34"));
  // A positive employer cell is lowered by the employer amount.
  EXPECT_EQ(mCumul[25], Cur("-56.78"));
  EXPECT_EQ(mCumul[44], Entier(50 + 6 + 15));
  for (int16_t i = 1; i <= 5; ++i) EXPECT_EQ(mVar[i].rub.ToText(), "0") << i;
}

// An item whose method is a formula computes its base from the entered values (MO: base plus
// amount, 100 + 50); the line is priced at its rates, 1 % and 2 % of 300.
TEST_F(ChargesBrutTest, EnteredItemWithAFormulaTakesTheFormulasBase) {
  Ajoute({.cle = "1186",
          .libelle = "Cotisation formule",
          .touv = Entier(1),
          .tpat = Entier(2),
          .methode = "BASE=MO*2"});
  Variable(1, "1186", "100", "0", "50");
  Acces::VariablesC(*this);
  ASSERT_EQ(mNbLignes, 1);
  EXPECT_EQ(mLigBaseOuv[1], Entier(300));
  EXPECT_EQ(mLigMontOuv[1], Entier(3));
  EXPECT_EQ(mLigMontPat[1], Entier(6));
  EXPECT_EQ(mVar[1].rub.ToText(), "0");
}

// Only the first nine entries of items of position "C" below 133 are taken; the others stay for
// the lower pass.
TEST_F(ChargesBrutTest, EnteredVariablesLeftForTheLowerPass) {
  Ajoute({.cle = "1185", .libelle = "Cotisation saisie", .touv = Entier(1), .saisie = "1"});
  Ajoute({.cle = "1351", .libelle = "Solidarité saisie", .touv = Entier(1), .saisie = "1"});
  Ajoute({.cle = "4600", .libelle = "Prime", .saisie = "1", .posrub = "B"});
  Variable(1, "1351", "100");
  Variable(2, "4600", "100");
  Variable(10, "1185", "100");
  Acces::VariablesC(*this);
  EXPECT_EQ(mNbLignes, 0);
  EXPECT_EQ(mVar[1].rub.ToText(), "1351");
  EXPECT_EQ(mVar[2].rub.ToText(), "4600");
  EXPECT_EQ(mVar[10].rub.ToText(), "1185");
}

// ---- Values carried to the lower pass --------------------------------------------------------

class ReportsTest : public ChargesBrutTest {
 public:
  void SetUp() override {
    ChargesBrutTest::SetUp();
    mCumul[12] = Entier(2000);
    mCumul[16] = Entier(2000);
    mCumul[44] = Entier(8);
    mCumul[45] = Entier(138);
    mCumul[53] = Entier(105);
    mCumul[61] = Entier(180);
    mCumul[62] = Entier(171);
    mCumul[63] = Entier(30);
    mReportCharges2 = Entier(10);
    mReportCharges8 = Entier(5);
    mTauxPatT4 = Entier(2);
    mValRub114 = Cur("1.5");
  }
};

TEST_F(ReportsTest, WithoutAnEmployerBaseTheTotalsAreTheCellsLessTheEnteredLines) {
  const Currency z;
  mReportCharges13 = Entier(100);
  mReportCharges10 = Entier(50);
  Acces::Reports(*this, Entier(4), Entier(20), Entier(3), Entier(7));
  EXPECT_EQ(mReportCharges1, Entier(1900));
  // 30 + 105 + 180 + 8 = 323, less 4 + 20 + 3.
  EXPECT_EQ(mReportCharges3, Entier(296));
  EXPECT_EQ(mReportCharges4, Entier(1950));
  EXPECT_EQ(mReportCharges6, Entier(138 + 171 - 7));
  EXPECT_EQ(mReportCharges8, Entier(5));
  EXPECT_EQ(mTopReportPatronal, 0);
  EXPECT_EQ(mReportCharges15, Entier(23));
  EXPECT_EQ(mReportCharges16, Entier(4));
  EXPECT_EQ(mReportCharges12, Entier(7));
  EXPECT_EQ(mReportCharges7, z);

  // Without entered lines the totals are the cells' sums.
  SetUp();
  Acces::Reports(*this, z, z, z, z);
  EXPECT_EQ(mReportCharges3, Entier(323));
  EXPECT_EQ(mReportCharges15 + mReportCharges16 + mReportCharges12, z);
}

// An employer base of its own (cell 90): the share at rate 2 on it, the rest above it.
TEST_F(ReportsTest, EmployerBaseBranchSplitsTheTotals) {
  mCumul[90] = Entier(1500);
  mReportCharges13 = Entier(100);
  mReportCharges10 = Entier(50);
  Acces::Reports(*this, Currency(), Currency(), Currency(), Currency());
  EXPECT_EQ(mReportCharges1, Entier(1400));
  EXPECT_EQ(mReportCharges8, Cur("8.5"));  // 5 + 2 + 1.5
  EXPECT_EQ(mTopReportPatronal, 1);
  EXPECT_EQ(mReportCharges3, Entier(140));   // 1400 x 10 %
  EXPECT_EQ(mReportCharges7, Entier(600));   // 2000 - 1500 + 100
  EXPECT_EQ(mReportCharges9, Entier(183));   // 323 - 140
  EXPECT_EQ(mReportCharges4, Entier(1450));  // 1500 - 50
  EXPECT_EQ(mReportCharges17, Entier(500));  // 2000 - 1450 - 50
  EXPECT_EQ(mReportCharges19, Cur("34.5"));  // 138 x 500 / 2000
  EXPECT_EQ(mReportCharges6, Cur("274.5"));  // 138 + 171 - 34.5

  // Without capped bases the share of 19 stays as the earlier groups left it.
  SetUp();
  mCumul[16] = Currency();
  mCoefElem1011 = Entier(1);
  mReportCharges19 = Entier(7);
  Acces::Reports(*this, Currency(), Currency(), Currency(), Currency());
  EXPECT_EQ(mReportCharges19, Entier(7));
  EXPECT_EQ(mReportCharges6, Entier(138 + 171 - 7));
}

// A work-accident method of its own keeps cell 63, its entered sum and item 114's rate out of the
// totals, and puts them back afterwards; item 111's mode 1 adds its rate to rate 2.
TEST_F(ReportsTest, WorkAccidentSetAsideAndItem111Rate) {
  mMethodeZNum1 = 1;
  mModeRub111 = 1;
  Acces::Reports(*this, Entier(4), Currency(), Currency(), Currency());
  EXPECT_EQ(mReportCharges2, Cur("10.5"));  // 10 - 1.5 + 2
  EXPECT_EQ(mReportCharges3, Entier(293));  // 105 + 180 + 8
  EXPECT_EQ(mReportCharges16, Entier(4));
  EXPECT_EQ(mCumul[63], Entier(30));
  EXPECT_EQ(mValRub114, Cur("1.5"));

  SetUp();
  mMethodeZNum1 = 1;
  mCumul[90] = Entier(1000);
  Acces::Reports(*this, Entier(4), Currency(), Currency(), Currency());
  EXPECT_EQ(mReportCharges8, Entier(7));  // 5 + 2, without item 114
  EXPECT_EQ(mReportCharges3, Cur("85"));  // 1000 x 8.5 %
  EXPECT_EQ(mReportCharges9, Entier(293 - 85));
}

// The entered variables' lines and the carried values on one run: an entered employer line on
// ZP 61 is kept out of the uncapped total and carried on its own.
TEST_F(ReportsTest, EnteredLinesAreCarriedApart) {
  Ajoute({.cle = "1041", .libelle = "Maladie saisie", .tpat = Entier(2), .saisie = "1"});
  Variable(1, "1041", "1000");
  Acces::VariablesPuisReports(*this);
  ASSERT_EQ(mNbLignes, 1);
  EXPECT_EQ(mLigMontPat[1], Entier(20));
  EXPECT_EQ(mReportCharges15, Entier(20));
  EXPECT_EQ(mReportCharges3,
            mCumul[63] + mCumul[64] + mCumul[53] + mCumul[61] + mCumul[44] - Entier(20));
}

}  // namespace
}  // namespace remuvax
