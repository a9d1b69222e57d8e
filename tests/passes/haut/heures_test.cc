// The hours steps of the upper pass one by one: the overtime hourly rates, the standing monthly
// hours as entered items, the hours entries with their complementary-hours and overtime lines, the
// index hourly rate of one overtime entry, and the contribution line on the variable and hours pay.
// A catalogue held in memory; the expected amounts are worked out in the comments.
//
// The employee of every test: index 400 at an index-100 value of 9100.00, so the annual salary is
// 400 x 9100 / 100 = 36400.00 and the overtime hourly rate 36400 x 100 / 1820 = 2000 hundredths:
// x1.25 25.00, x1.27 25.40, x1.1 22.00. The plain rate is the month's 36400 / 12 = 3033.33 per
// 151.67 hours = 19.9995 -> 20.00.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "driver/calc.h"
#include "passes/catalogue_memoire.h"
#include "passes/haut/passe_haut.h"
#include "passes/haut/passe_haut_acces.h"
#include "reference/hs_var.h"
#include "reference/rubriques_col.h"
#include "runtime/cle_rubrique.h"
#include "runtime/engine_context.h"
#include "testing/test_env.h"

namespace remuvax {

namespace {

using testing::Cur;
using testing::V;

class HautHeuresTest : public ::testing::Test, public testing::CatalogueMemoire {
 protected:
  void SetUp() override { Reinitialise(); }

  void Reinitialise() {
    Prepare("hautheures", "haut.log");
    ttypeDefaut_ = "N";
    TitulaireJuin(400, "9100");
    mAncInd = Cur(400);
    Rub("10", "Traitement de base").METHODE = "TB";
    mHeuresMensuelles = mHeuresMoisRef = Cur("151.67");
    mParRub16 = Cur("1.25");
    mParRub16b = Cur("1.27");
    mParRub16e = Cur("1.1");
    mParRub17b = Cur(1000);
  }

  // An hours item: entered hours (input type 1) priced per 1820 hours a year.
  Rubrique& Heures(const std::string& cle, const std::string& libelle) {
    Rubrique& r = Rub(cle, libelle);
    r.TOUV = V(1820);
    r.SAISIE = "1";
    return r;
  }
  // The hours items of group 22 and group 2250.
  void CatalogueHeures() {
    Heures("22", "Heures supplémentaires");
    Heures("23", "Heures supplémentaires au-delà");
    Heures("2201", "Heures complémentaires");
    Heures("2250", "Heures supplémentaires de nuit");
    Heures("2251", "Heures complémentaires de nuit");
  }

  // Appends an entered variable; its row id is "0".
  int16_t Variable(const std::string& rubrique, const char* base, const std::string& libelle = "",
                   Currency taux = Currency(), double debut = 0, const std::string& ccout = "") {
    const int16_t n = ++mNbVariables;
    mVar[n].rub = Variant(rubrique);
    mVar[n].base = Cur(base);
    mVar[n].taux = taux;
    mVar[n].libelle = libelle;
    mVar[n].debut = debut;
    mVar[n].fin = debut;
    mVar[n].ccout = ccout;
    mVar[n].idVar = 0;
    return n;
  }

  struct Ligne {
    std::string rubrique;
    Currency base;
    Currency taux;
    Currency montant;
    bool operator==(const Ligne&) const = default;
    friend void PrintTo(const Ligne& l, std::ostream* os) {
      *os << l.rubrique << " | " << l.base.ToString() << " | " << l.taux.ToString() << " | "
          << l.montant.ToString();
    }
  };
  // The worker side of the computed lines without their labels.
  std::vector<Ligne> Lignes() const {
    std::vector<Ligne> lignes;
    for (const testing::Vue3& l : LignesOuv()) lignes.push_back({l.cle, l.base, l.taux, l.montant});
    return lignes;
  }
};

// ------------------------------------------------------------------------------------------------
// Step Q3: the overtime hourly rates.

TEST_F(HautHeuresTest, OvertimeRatesFromTheAnnualSalary) {
  struct Cas {
    const char* nom;
    int64_t indice;
    int64_t indiceForce;
    int64_t plancherResidence;
    int64_t tauxResidence;
    int64_t montant600;
    int16_t multiplicateur600;
    const char* smicHoraire;
    const char* simple;
    const char* t125;
    const char* t127;
    const char* t110;
    int64_t indiceCourant;
  };
  const Cas cas[] = {
      {"own index", 400, 0, 0, 0, 0, 0, "0", "20.00", "25.00", "25.40", "22.00", 400},
      // Index 1200 above the ceiling 1000: the plain rate keeps it (1200 x 9100 / 100 / 12 =
      // 9100.00 / 151.67 = 59.9987 -> 60.00); the overtime rates take 1000: 91000.00 x 100 / 1820
      // = 5000 -> 62.50, 63.50, 55.00.
      {"ceiling", 1200, 0, 0, 0, 0, 0, "0", "60.00", "62.50", "63.50", "55.00", 1000},
      // An entered index 500 for the overtime: 45500.00 x 100 / 1820 = 2500 -> 31.25, 31.75,
      // 27.50; the plain rate stays at the own index.
      {"entered index", 400, 500, 0, 0, 0, 0, "0", "20.00", "31.25", "31.75", "27.50", 500},
      // Residence at 3 % from the floor index 500: the month's allowance Int(3791.66 x 3) / 100 =
      // 113.74, plain (3033.33 + 113.74) / 151.67 = 20.7494 -> 20.75. Annual 36400.00 + 45500.00
      // x 3 / 100 = 37765.00 -> 2075 hundredths: 2593.75 -> 25.94, 2635.25 -> 26.35, 2282.5 ->
      // 22.83; the index stays raised to the floor.
      {"residence floor", 400, 0, 500, 3, 0, 0, "0", "20.75", "25.94", "26.35", "22.83", 500},
      // Item 600 paid (20.00 a month, x12): annual 36640.00 -> 2013.1868 -> 2013.19 hundredths:
      // 2516.49 -> 25.16; the plain rate is raised to the hourly minimum wage 21.00.
      {"item 600", 400, 0, 0, 0, 20, 12, "21", "21.00", "25.16", "25.57", "22.15", 400},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    Reinitialise();
    mTabAgent[6] = Cur(c.indice);
    mParResidence = Cur(c.plancherResidence);
    mTauxResidence = Cur(c.tauxResidence);
    mMontant600 = Cur(c.montant600);
    mCoefOption = Cur(c.smicHoraire);
    PasseHautTestAccess p(*this);
    p.IndiceForce() = Cur(c.indiceForce);
    p.Multiplicateur600() = c.multiplicateur600;
    p.Q3();
    EXPECT_EQ(p.TauxSimple(), Cur(c.simple));
    EXPECT_EQ(p.Taux125(), Cur(c.t125));
    EXPECT_EQ(p.Taux127(), Cur(c.t127));
    EXPECT_EQ(p.Taux110(), Cur(c.t110));
    EXPECT_EQ(mIndiceCourant, Cur(c.indiceCourant));
    EXPECT_EQ(mValeurPoint, Cur(9100));
    EXPECT_EQ(mTaux, 0);
  }
}

TEST_F(HautHeuresTest, MissingMultipliersTakeTheirDefaultsAndKeepThem) {
  mParRub16 = mParRub16b = mParRub16e = Currency();
  PasseHautTestAccess p(*this);
  p.Q3();
  EXPECT_EQ(p.Taux125(), Cur("25.00"));
  EXPECT_EQ(p.Taux127(), Cur("25.40"));
  EXPECT_EQ(p.Taux110(), Cur("22.00"));
  EXPECT_EQ(mParRub16, Cur("1.25"));
  EXPECT_EQ(mParRub16b, Cur("1.27"));
  EXPECT_EQ(mParRub16e, Cur("1.1"));
}

// ------------------------------------------------------------------------------------------------
// Step P: the standing monthly hours as entered items.

TEST_F(HautHeuresTest, StandingIndexHoursGoIntoAnOvertimeEntryOrANewOne) {
  Rub("2608", "Heures forfaitaires");
  // Item 2609 unlabelled and the ceiling's option 1: the 8 hours join the first entry of 22...
  mHeuresForfaitIndice = Cur(8);
  mPlafondHSMt1 = Cur(1);
  Variable("2201", "5");
  Variable("2210", "3");
  PasseHautTestAccess p(*this);
  p.P();
  EXPECT_EQ(mNbVariables, 2);
  EXPECT_EQ(mVar[1].base, Cur(13));
  EXPECT_EQ(mVar[2].base, Cur(3));
  EXPECT_EQ(mNoRubrique.ToText(), "10");
  EXPECT_EQ(mMethodeRub10, "TB");

  // ... but with item 2609 labelled they become an entry of item 22 of amount 1, labelled by
  // item 2608, and the entries of 22... keep their hours. Keys 220, 22: one exchange.
  Reinitialise();
  Rub("2608", "Heures forfaitaires");
  Rub("2609", "Forfait");
  mHeuresForfaitIndice = Cur(8);
  mPlafondHSMt1 = Cur(1);
  Variable("2201", "5");
  PasseHautTestAccess q(*this);
  q.P();
  ASSERT_EQ(mNbVariables, 2);
  EXPECT_EQ(mVar[1].rub.ToText(), "22");
  EXPECT_EQ(mVar[1].base, Cur(8));
  EXPECT_EQ(mVar[1].montant, Cur(1));
  EXPECT_EQ(mVar[1].libelle, "Heures forfaitaires");
  EXPECT_EQ(mVar[2].rub.ToText(), "2201");
  EXPECT_EQ(mVar[2].base, Cur(5));
  EXPECT_EQ(mHeuresForfaitIndice, Currency());
}

TEST_F(HautHeuresTest, HourlyStandingHoursAreMarkedAndMovedByOnePass) {
  // Entries 2201 and 23, then item 21 appended: keys 220, 23, 21 give 21, 2201, 23 after one
  // backward pass of adjacent exchanges.
  mHeuresForfaitHoraire = Cur(10);
  Variable("2201", "5", "Compl.");
  Variable("23", "2");
  PasseHautTestAccess p(*this);
  p.P();
  ASSERT_EQ(mNbVariables, 3);
  EXPECT_EQ(mVar[1].rub.ToText(), "21");
  EXPECT_EQ(mVar[1].base, Cur(10));
  EXPECT_EQ(mVar[1].montant, Cur("9876.54"));
  EXPECT_EQ(mVar[2].rub.ToText(), "2201");
  EXPECT_EQ(mVar[2].libelle, "Compl.");
  EXPECT_EQ(mVar[3].rub.ToText(), "23");
  EXPECT_EQ(mHeuresForfaitHoraire, Cur(10));

  // Neither kind of standing hours: nothing appended, nothing moved, item 10 current.
  Reinitialise();
  Variable("2201", "5");
  Variable("21", "2");
  PasseHautTestAccess q(*this);
  q.P();
  EXPECT_EQ(mNbVariables, 2);
  EXPECT_EQ(mVar[1].rub.ToText(), "2201");
  EXPECT_EQ(mNoRubrique.ToText(), "10");
}

TEST_F(HautHeuresTest, AFullTableRefusesTheStandingHours) {
  for (int i = 1; i <= 25; ++i) Variable(std::to_string(3000 + i), "1");
  mHeuresForfaitHoraire = Cur(10);
  PasseHautTestAccess p(*this);
  p.P();
  EXPECT_EQ(mNbVariables, 25);
  EXPECT_EQ(mVar[25].rub.ToText(), "3025");
  EXPECT_NE(Context().last_error.find("Plus de 25 variables saisies"), std::string::npos);
  // The pass goes on: item 10 is still made current.
  EXPECT_EQ(mNoRubrique.ToText(), "10");
}

// ------------------------------------------------------------------------------------------------
// Step Q: hours entries, complementary hours and overtime lines.

TEST_F(HautHeuresTest, PlainEntriesOfOneItemMergeOthersStayApart) {
  CatalogueHeures();
  Rub("2260", "Astreinte");  // not priced per 1820 hours: not an hours entry
  Variable("2250", "4", "Nuit A");
  Variable("2250", "6", "Nuit B");
  Variable("2250", "2", "Nuit C", Currency(), 0, "A1");
  Variable("2260", "3");
  PasseHautTestAccess p(*this);
  p.Q();
  ASSERT_EQ(mHsVarColl->mCollIHsVar.size(), 2u);
  const clsHsVar& fusion = *mHsVarColl->mCollIHsVar[0];
  EXPECT_TRUE(fusion.regroupe);
  EXPECT_EQ(fusion.numVar, 2);
  // Two labels that differ: the catalogue's.
  EXPECT_EQ(fusion.libelle, "Heures supplémentaires de nuit");
  EXPECT_FALSE(mHsVarColl->mCollIHsVar[1]->regroupe);
  // The merged 10 hours at the first band (10 x 25.00) and the cost-centre entry priced alone
  // (2 x 25.00).
  EXPECT_EQ(Lignes(), (std::vector<Ligne>{{"2250", Cur(10), Cur(25), Cur(250)},
                                          {"2250", Cur(2), Cur(25), Cur(50)}}));
  EXPECT_EQ(mCumul[39], Cur(12));
  EXPECT_EQ(mTotalHSBase1, Cur(12));
  EXPECT_EQ(mTotalHSMontant1, Cur(300));
  // The hours entries are consumed; the other stays for the entered-variable step.
  EXPECT_TRUE(EstSansRubrique(mVar[1].rub));
  EXPECT_EQ(mVar[3].base, Currency());
  EXPECT_EQ(mVar[4].rub.ToText(), "2260");
  EXPECT_EQ(mVar[4].base, Cur(3));
}

TEST_F(HautHeuresTest, ComplementaryHoursOfAPartTimeEmployee) {
  // 80 %: allowance 151.67 x 0.2 = 30.334 -> 30.33 hours. 35 hours of 2201 keep 30.33
  // complementary hours at the plain rate (30.33 x 20.00 = 606.60) and move 4.67 to item 22's
  // first band (4.67 x 25.00 = 116.75).
  CatalogueHeures();
  mTabAgent[23] = Cur(80);
  Variable("2201", "35");
  PasseHautTestAccess p(*this);
  p.Q();
  EXPECT_EQ(mTabHaut2[0], Cur("30.33"));
  EXPECT_EQ(mTabHaut3[1], Cur("30.33"));
  EXPECT_EQ(Lignes(), (std::vector<Ligne>{{"2201", Cur("30.33"), Cur(20), Cur("606.60")},
                                          {"22", Cur("4.67"), Cur(25), Cur("116.75")}}));
  EXPECT_EQ(mCumul[129], Cur("30.33"));
  EXPECT_EQ(mCumul[39], Cur("4.67"));

  // 5 hours of 2201 and 3 of 2251 fit in the shared allowance: one line each, the pool counts 8.
  Reinitialise();
  CatalogueHeures();
  mTabAgent[23] = Cur(80);
  Variable("2201", "5");
  Variable("2251", "3");
  PasseHautTestAccess q(*this);
  q.Q();
  EXPECT_EQ(Lignes(), (std::vector<Ligne>{{"2201", Cur(5), Cur(20), Cur(100)},
                                          {"2251", Cur(3), Cur(20), Cur(60)}}));
  EXPECT_EQ(mTabHaut1[0], Cur(8));
  EXPECT_EQ(mCumul[129], Cur(8));

  // Full time: no allowance, every hour of the complementary item stays complementary.
  Reinitialise();
  CatalogueHeures();
  Variable("2201", "35");
  PasseHautTestAccess r(*this);
  r.Q();
  EXPECT_EQ(mTabHautInt[0], -1);
  EXPECT_EQ(Lignes(), (std::vector<Ligne>{{"2201", Cur(35), Cur(20), Cur(700)}}));

  // Item 22 linked to 2201 (its base reference names the complementary item): 35 merged hours of
  // 22 fill the allowance of 2201 first, the same two lines as 35 hours of 2201.
  Reinitialise();
  CatalogueHeures();
  mRubriques->RubriqueGet("22")->RUBLIE = 2201;
  mTabAgent[23] = Cur(80);
  Variable("22", "35");
  PasseHautTestAccess s(*this);
  s.Q();
  EXPECT_EQ(Lignes(), (std::vector<Ligne>{{"2201", Cur("30.33"), Cur(20), Cur("606.60")},
                                          {"22", Cur("4.67"), Cur(25), Cur("116.75")}}));
}

TEST_F(HautHeuresTest, OvertimeAtThePreviousIndexIsCountedApart) {
  // The index rose from 380 to 400 this month; a dated entry of an item priced at the previous
  // index ("PREC"): 380 x 9100 / 100 = 34580.00 -> 1900 hundredths x 1.25 = 23.75, 10 hours =
  // 237.50, in the second pair of totals.
  CatalogueHeures();
  Heures("2220", "Heures à l'ancien indice").METHODE2 = "PREC";
  mAncInd = Cur(380);
  Variable("2220", "10", "", Currency(), 46174);
  Variable("22", "2");
  PasseHautTestAccess p(*this);
  p.Q();
  // The merged 2 hours of 22 at the current index (2 x 25.00), then the dated entry.
  EXPECT_EQ(Lignes(), (std::vector<Ligne>{{"22", Cur(2), Cur(25), Cur(50)},
                                          {"2220", Cur(10), Cur("23.75"), Cur("237.50")}}));
  EXPECT_EQ(mTotalHSBase1, Cur(2));
  EXPECT_EQ(mTotalHSMontant1, Cur(50));
  EXPECT_EQ(mTotalHSBase2, Cur(10));
  EXPECT_EQ(mTotalHSMontant2, Cur("237.50"));
}

TEST_F(HautHeuresTest, MergedOvertimeInTwoBands) {
  struct Cas {
    const char* nom;
    int64_t t4;
    const char* methode;
    std::vector<Ligne> lignes;
  };
  // 12 + 8 merged hours of item 22, band limit 14: 14 x 25.00 = 350.00 on item 22 and
  // 6 x 25.40 = 152.40 on item 23. With T4 = 1 the band goes up to 160 hours (all 20 at the first
  // band: 500.00), unless the method is "REPOS", which keeps the 14-hour band.
  const Cas cas[] = {
      {"band 14",
       0,
       "",
       {{"22", Cur(14), Cur(25), Cur(350)}, {"23", Cur(6), Cur("25.4"), Cur("152.40")}}},
      {"band 160", 1, "", {{"22", Cur(20), Cur(25), Cur(500)}}},
      {"rest hours",
       1,
       "REPOS",
       {{"22", Cur(14), Cur(25), Cur(350)}, {"23", Cur(6), Cur("25.4"), Cur("152.40")}}},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    Reinitialise();
    CatalogueHeures();
    Rubrique& r22 = *mRubriques->RubriqueGet("22");
    r22.T4 = V(c.t4);
    r22.METHODE = c.methode;
    Variable("22", "12");
    Variable("22", "8");
    PasseHautTestAccess p(*this);
    p.Q();
    EXPECT_EQ(Lignes(), c.lignes);
    EXPECT_EQ(mCumul[39], Cur(20));
    EXPECT_EQ(mCumulHeuresSupp, Cur(20));
  }
}

TEST_F(HautHeuresTest, UnmergedOvertimeAboveTheBandGoesToItsSecondBandItem) {
  // A dated entry of 20 hours of 2210 without row id: 14 at x1.25 on 2210, 6 at x1.27 on 2310.
  CatalogueHeures();
  Heures("2210", "Heures dimanche");
  Heures("2310", "Heures dimanche au-delà");
  Variable("2210", "20", "Dimanche", Currency(), 46174);
  PasseHautTestAccess p(*this);
  p.Q();
  EXPECT_EQ(Lignes(), (std::vector<Ligne>{{"2210", Cur(14), Cur(25), Cur(350)},
                                          {"2310", Cur(6), Cur("25.4"), Cur("152.40")}}));

  // With a row id the whole entry is one line at the first band.
  Reinitialise();
  CatalogueHeures();
  Heures("2210", "Heures dimanche");
  const int16_t n = Variable("2210", "20", "Dimanche", Currency(), 46174);
  mVar[n].idVar = 77;
  PasseHautTestAccess q(*this);
  q.Q();
  EXPECT_EQ(Lignes(), (std::vector<Ligne>{{"2210", Cur(20), Cur(25), Cur(500)}}));
  EXPECT_EQ(mLigDivers[1], 77);
}

TEST_F(HautHeuresTest, ARecordWithoutItsOwnIndexIsPricedAtTheEmployeesRatesNotThePreviousOnes) {
  // HC10 with an entered index 500: 2500 hundredths x 1.1 = 27.50, 2 hours = 55.00. The next record
  // (HC25, no entered index) goes back to the employee's own rates: 3 x 25.00 = 75.00, not the
  // 31.25 of index 500.
  Heures("22", "Heures supplémentaires");
  Heures("HC10", "Heures complémentaires +10 %");
  Heures("HC25", "Heures complémentaires +25 %");
  Variable("HC10", "2", "", Cur(500));
  Variable("HC25", "3");
  PasseHautTestAccess p(*this);
  p.Q();
  EXPECT_EQ(Lignes(), (std::vector<Ligne>{{"HC10", Cur(2), Cur("27.5"), Cur(55)},
                                          {"HC25", Cur(3), Cur(25), Cur(75)}}));
  EXPECT_EQ(mCumul[129], Cur(5));
}

TEST_F(HautHeuresTest, AComplementaryLineAtAnEnteredIndexKeepsItsItemsMethod) {
  // HC10 at the previous index ("PREC") with an entered index 500: its rates clear the item's
  // method texts, and the line is written from the item read again, so its "TAUX" keyword still
  // exchanges base and rate. 2 hours at 27.50 (2500 hundredths x 1.1) = 55.00, written as base
  // 27.50 and rate 2.
  Heures("22", "Heures supplémentaires");
  Rubrique& hc10 = Heures("HC10", "Heures complémentaires +10 %");
  hc10.METHODE = "TAUX";
  hc10.METHODE2 = "PREC";
  Variable("HC10", "2", "", Cur(500));
  PasseHautTestAccess p(*this);
  p.Q();
  EXPECT_EQ(Lignes(), (std::vector<Ligne>{{"HC10", Cur("27.5"), Cur(2), Cur(55)}}));
  EXPECT_EQ(mCumul[129], Cur(2));
}

// ------------------------------------------------------------------------------------------------
// The index hourly-rate step of one overtime entry.

TEST_F(HautHeuresTest, IndexHourlyRateOfOneOvertimeEntry) {
  struct Cas {
    const char* rubrique;
    const char* heures;
    int64_t t3;
    int64_t indice;
    int64_t tauxSaisi;
    const char* taux;
    const char* base;
    const char* auDela;
  };
  // 2000 hundredths at the own index. Family 24 without its own multiplier: Arrondi(Arrondi(2000 x
  // 1.25) x 1.6667) = Arrondi(4166.75) -> 41.67; family 25: 2500 x 2 -> 50.00, its hours above 14
  // left aside; family 24 with T3 = 14: every hour is left aside.
  const Cas cas[] = {
      {"2210", "10", 0, 400, 0, "25", "10", "0"},
      {"2401", "10", 0, 400, 0, "41.67", "10", "0"},
      {"2501", "20", 0, 400, 0, "50", "14", "6"},
      {"2401", "10", 14, 400, 0, "41.67", "0", "10"},
      // An entered index 500 (not the entry's own position): 2500 x 1.25 -> 31.25.
      {"2210", "10", 0, 400, 500, "31.25", "10", "0"},
      // Index above the ceiling 1000: the ceiling whatever the entered rate, 5000 -> 62.50.
      {"2210", "10", 0, 1200, 500, "62.5", "10", "0"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(std::string(c.rubrique) + " " + c.heures);
    Reinitialise();
    mParRub16c = mParRub16d = Currency();
    mTabAgent[6] = Cur(c.indice);
    Heures(c.rubrique, "Heures").T3 = V(c.t3);
    const int16_t i = Variable(c.rubrique, c.heures, "", Cur(c.tauxSaisi));
    mNoRubrique = mVar[i].rub;
    LireRUBTab(mNoRubrique);
    PasseHautTestAccess p(*this);
    p.TauxHoraireIndice(i);
    EXPECT_EQ(Currency::FromDouble(mTaux), Cur(c.taux));
    EXPECT_EQ(mBase, Cur(c.base));
    EXPECT_EQ(mMontant, Cur(c.base) * Cur(c.taux));
    EXPECT_EQ(mHeuresAuDela24 + mHeuresAuDela25, Cur(c.auDela));
    EXPECT_EQ(mValeurPoint, Cur(9100));
  }
}

// ------------------------------------------------------------------------------------------------
// Step O: the contribution line on the variable and hours pay.

TEST_F(HautHeuresTest, ContributionLineOnTheVariableAndHoursPay) {
  struct Cas {
    const char* nom;
    int16_t top;
    int64_t tpat;
    int16_t code4;
    const char* bcot;
    const char* ecart;
    const char* montant;  // nullptr: no line
    const char* plafondT16;
  };
  // Rates: 9.20 + 0.50 (400, 401) + 0.40 + 6.90 (104, 105) = 17.00; item 125: 2.80. Cell 9 is
  // 4005.00; the lines written before total 1000.00.
  const Cas cas[] = {
      // Ceiling 100.00 (TPAT 100 is an amount), 80.00 written: 17 x 80 / 83 = 16.3855 -> 16.39.
      {"below the ceiling", 1, 100, 0, "", "80", "16.39", "0"},
      // At the ceiling: still the grossed-up formula, T(16) untouched: 1700 / 83 = 20.4819.
      {"at the ceiling", 1, 100, 0, "", "100", "20.48", "0"},
      // Above it: 17 % of 100.00 = 17.00, T(16) = 100.
      {"above the ceiling", 1, 100, 0, "", "150", "17.00", "100"},
      // TPAT 50: half of cell 9, 2002.5 -> 2003; 17 x 2003 / 100 = 340.51.
      {"share of cell 9", 1, 50, 0, "", "3000", "340.51", "2003"},
      // Item 125 asked for: (17 + 2.8) x 80 / 80.2 = 19.7506 -> 19.75.
      {"with item 125", 1, 100, 0, "001", "80", "19.75", "0"},
      // Above the ceiling with item 125: 17.00 + 2.8 x (1000 + 17) / 97.2 = 29.2963 -> 46.30.
      {"item 125 above the ceiling", 1, 100, 0, "001", "150", "46.30", "100"},
      // Code 20: item 1041 (1.40) replaces item 104: 18.00 x 82 / 82 = 18.00.
      {"employee variant", 1, 100, 20, "", "82", "18.00", "0"},
      // Code 25: item 1046 has no rate, item 104's stays: 17 x 83 / 83 = 17.00.
      {"variant without rate", 1, 100, 25, "", "83", "17.00", "0"},
      {"item 8029 without ceiling", 1, 0, 0, "", "80", nullptr, "0"},
      {"not asked for", 0, 100, 0, "", "80", nullptr, "0"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    Reinitialise();
    Rub("400", "CSG").TOUV = V("9.20");
    Rub("401", "CRDS").TOUV = V("0.50");
    Rub("104", "Maladie").TOUV = V("0.40");
    Rub("1041", "Maladie variante").TOUV = V("1.40");
    Rub("1046", "Maladie variante sans taux");
    Rub("105", "Vieillesse").TOUV = V("6.90");
    Rub("125", "IRCANTEC").TOUV = V("2.80");
    Rubrique& r = Rub("8029", "Cotisations sur heures");
    r.TPAT = V(c.tpat);
    r.BCOT = c.bcot;
    mTopRub110 = c.top;
    mCodesTable2[4] = c.code4;
    mCumul[9] = Cur(4005);
    mTotalMontantOuv = Cur(1000);
    mEcartMontantOuv = Cur(c.ecart);
    PasseHautTestAccess p(*this);
    p.O();
    if (c.montant == nullptr) {
      EXPECT_EQ(mNbLignes, 0);
      EXPECT_EQ(mCodesTable2[26], 0);
      EXPECT_EQ(mTauxRetenuesHS, Currency());
    } else {
      ASSERT_EQ(mNbLignes, 1);
      EXPECT_EQ(Lignes()[0].rubrique, "8029");
      EXPECT_EQ(Lignes()[0].montant, Cur(c.montant));
      EXPECT_EQ(mCodesTable2[26], 6);
    }
    EXPECT_EQ(mTabAgent[16], Cur(c.plafondT16));
  }
}

TEST_F(HautHeuresTest, RatesThatLeaveNothingToGrossUpWriteNoLine) {
  // 100 % of worker rates: the divisor 100 - 100 is zero; the error is reported, no line.
  Rub("400", "CSG").TOUV = V(100);
  Rub("8029", "Cotisations sur heures").TPAT = V(100);
  mTopRub110 = 1;
  mEcartMontantOuv = Cur(80);
  PasseHautTestAccess p(*this);
  p.O();
  EXPECT_EQ(mNbLignes, 0);
  EXPECT_NE(Context().last_error.find("Erreur Calcule_Haut"), std::string::npos);
}

}  // namespace

}  // namespace remuvax
