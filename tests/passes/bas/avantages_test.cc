// The lower pass's take-back of the benefits in kind (item 999) and the entered variables left for
// the end of the pass: the items that only hand a value on, the lines of the others by input type,
// formula and absence rules, and the withholding corrections 1932 and 1933 that read the stored
// item 1931 line of their month (on SQLite and MariaDB).
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "driver/calc.h"
#include "employee/agent.h"
#include "fixtures/employer.h"
#include "fixtures/fixture.h"
#include "passes/bas/passe_bas.h"
#include "passes/catalogue_memoire.h"
#include "reference/bulletin.h"
#include "reference/periode.h"
#include "reference/rubriques_col.h"
#include "runtime/cle_rubrique.h"
#include "runtime/engine_context.h"
#include "runtime/log.h"
#include "runtime/vb_date.h"
#include "runtime/vb_error.h"
#include "testing/calc_sur_base.h"
#include "testing/db_support.h"
#include "testing/test_env.h"

namespace remuvax {

class PasseBasAvantagesTestAccess {
 public:
  static void RepriseAvantages(Calc& c) { PasseBas(c).RepriseAvantages(); }
};

namespace {

using testing::CalcSurBase;
using testing::Cur;
using Acces = PasseBasAvantagesTestAccess;
using testing::Vn;
using Vue = testing::VueNet;
using testing::Item;
namespace emp = fixtures::employer;

// One entered variable.
struct Entree {
  std::string cle;
  const char* base = "0";
  const char* taux = "0";
  const char* montant = "0";
  std::string libelle{};
  double debut = 0;
};

// The state the group needs, on a catalogue held in memory or read from a fixture database.
class AvantagesEtat : public testing::CatalogueMemoire {
 public:
  void Prepare(const std::string& log) {
    InitLog(log);
    SetNiveauTrace(1);
    Context().last_error.clear();
    InitVariablesGlobalesCalc();
    mRubriques = std::make_shared<RubriquesCol>();
    ttypeDefaut_ = "N";
    mAgent = std::make_shared<Agent>();
    mCleMois = "202606";
    mStatut = 1;
    mTcc4 = {};
    for (int16_t i = 1; i <= kDerniereVariable; ++i) {
      mVar[i].fonction.clear();
      mVar[i].ccout.clear();
      mVar[i].idVar = 0;
    }
  }

  void Saisit(const Entree& s) {
    const int16_t i = ++mNbVariables;
    mVar[i].rub = Variant(s.cle);
    mVar[i].base = Cur(s.base);
    mVar[i].taux = Cur(s.taux);
    mVar[i].montant = Cur(s.montant);
    mVar[i].libelle = s.libelle;
    mVar[i].debut = s.debut;
  }
};

class BasAvantagesTest : public ::testing::Test, public AvantagesEtat {
 public:
  void SetUp() override {
    dir_ = testing::MakeTempDir("basavant");
    Prepare(dir_ + "/basavant.log");
  }
};

// Cell 32 holds the benefits in kind added to the gross; item 999 takes them back from the net.
// The item read before it (here one whose method text leaves it out of this employer's payslips)
// decides nothing about the take-back line.
TEST_F(BasAvantagesTest, BenefitsInKindTakeBack) {
  struct Case {
    const char* nom;
    const char* cellule32;
    int16_t heuresJour;  // mHSJourNum1
    std::vector<Vue> lignes;
    const char* cellule32Apres;
  };
  const Case cases[] = {
      // Type "ND": the amount 120.00 is a deduction, -120.00 on the line.
      {"take-back", "120", 0, {Vn("999", "REPRISE AVANTAGES", "0", "0", "-120")}, "120"},
      {"with item 989 entered: plain label, cell emptied",
       "120",
       1,
       {Vn("999", "Reprise", "0", "0", "-120")},
       "0"},
      {"no benefits: no line", "0", 0, {}, "0"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.nom);
    SetUp();
    Ajoute({.cle = "999", .libelle = "Avantages en nature"});
    mUC = "3";
    mRubCodes = "-UC3";
    mCumul[32] = Cur(k.cellule32);
    mHSJourNum1 = k.heuresJour;
    Acces::RepriseAvantages(*this);
    EXPECT_EQ(LignesNet(), k.lignes);
    EXPECT_EQ(mCumul[32], Cur(k.cellule32Apres));
    // The net of the lower position's lines falls by the take-back: 0 - 120.00.
    EXPECT_EQ(mTotalMontantOuv, k.lignes.empty() ? Currency() : Cur("-120"));
  }
}

// Items that hand their entered base (or amount) to a later group and make no line. Before: cell
// 28 = 10, cell 75 = 80, cell 78 = 3, cell 2 = 25, mIndPrecMt1 = 7, the rest hours acquired 4.
TEST_F(BasAvantagesTest, ValueItemsHandTheirValueOn) {
  using Lecture = std::function<Currency()>;
  struct Case {
    Entree saisie;
    std::vector<std::pair<Lecture, const char*>> attendus;
  };
  auto cel = [this](int k) { return [this, k] { return mCumul[k]; }; };
  const Lecture plafA1 = [this] { return mCumulPlafA1; };
  const Lecture plafA3 = [this] { return mCumulPlafA3; };
  const Lecture plafB1 = [this] { return mCumulPlafB1; };
  const Lecture plafB3 = [this] { return mCumulPlafB3; };
  const Lecture ecart = [this] { return mCumulEcart; };
  const Lecture ecart2 = [this] { return mCumulEcart2; };
  const Lecture ecartPlafond = [this] { return mCumulEcartPlafond; };
  const Case cases[] = {
      {{.cle = "193", .base = "1", .montant = "55"}, {{cel(28), "55"}}},
      {{.cle = "195", .base = "140"},
       {{cel(14), "140"}, {[this] { return Currency::FromInt(TopRub195); }, "1"}}},
      {{.cle = "1951", .base = "120"}, {{cel(75), "120"}, {[this] { return mIndPrecMt1; }, "0"}}},
      {{.cle = "1953", .base = "30"}, {{[this] { return mValRub1953; }, "30"}}},
      {{.cle = "196", .base = "2"}, {{cel(78), "5"}}},                   // 3 + 2
      {{.cle = "1914", .base = "12"}, {{plafA1, "16"}, {plafA3, "0"}}},  // 4 + 12
      // 100 and 999 are the marks of a balance to start again, not hours.
      {{.cle = "1914", .base = "100"}, {{plafA1, "4"}, {plafA3, "999"}}},
      {{.cle = "1914", .base = "999"}, {{plafA1, "4"}, {plafA3, "999"}}},
      {{.cle = "1963", .base = "3"}, {{[this] { return mCumulPlafA2; }, "3"}}},
      {{.cle = "1964", .base = "20"}, {{plafA3, "20"}}},
      {{.cle = "1965", .base = "7"}, {{plafB1, "7"}, {plafB3, "0"}}},
      {{.cle = "1965", .base = "999"}, {{plafB1, "0"}, {plafB3, "999"}}},
      {{.cle = "1966", .base = "2"}, {{[this] { return mCumulPlafB2; }, "2"}}},
      {{.cle = "1916", .base = "9"}, {{plafB3, "9"}}},
      // Training hours consumed go to the consumed total, never to the acquired one.
      {{.cle = "1967", .base = "5"}, {{ecart2, "5"}, {ecart, "0"}}},
      {{.cle = "1917", .base = "6"}, {{ecart, "6"}, {ecartPlafond, "0"}}},
      {{.cle = "1917", .base = "100"}, {{ecart, "0"}, {ecartPlafond, "999"}}},
      // Leave days: added to cell 2 (25 + 2.5); 100 keeps the month's entitlement as it is.
      {{.cle = "191", .base = "2.5"}, {{cel(2), "27.5"}, {[this] { return mValRub191; }, "2.5"}}},
      {{.cle = "191", .base = "100"}, {{cel(2), "25"}, {[this] { return mCongesRub191; }, "25"}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.saisie.cle + " " + k.saisie.base);
    SetUp();
    // Each item is in the catalogue with an amount type, as a line would have it.
    Ajoute({.cle = k.saisie.cle, .libelle = "Valeur", .touv = "1", .saisie = "4"});
    mCumul[28] = Cur("10");
    mCumul[75] = Cur("80");
    mCumul[78] = Cur("3");
    mCumul[2] = Cur("25");
    mIndPrecMt1 = Cur("7");
    mCumulPlafA1 = Cur("4");
    Saisit(k.saisie);
    Acces::RepriseAvantages(*this);
    EXPECT_EQ(mNbLignes, 0);
    for (const auto& [lecture, valeur] : k.attendus) EXPECT_EQ(lecture(), Cur(valeur));
    EXPECT_EQ(TexteCle(mVar[1].rub), "0");
  }
}

// The other variables become lines of their item, priced by its input type. Cells: 10 = 1000.00,
// 12 = 1500.00, 18 = 300.00; strike deductions 150.00; 151.67 monthly hours.
TEST_F(BasAvantagesTest, RemainingVariablesBecomeLines) {
  struct Case {
    const char* nom;
    Item item;
    Entree saisie;
    std::vector<Vue> lignes;
  };
  const Case cases[] = {
      // Input type "4": the entered amount, the entered label.
      {"entered amount",
       {.cle = "4700", .libelle = "Transport", .zo = 28, .saisie = "4"},
       {.cle = "4700", .base = "86", .taux = "50", .montant = "43", .libelle = "TER (50 %)"},
       {Vn("4700", "TER (50 %)", "0", "0", "43")}},
      // Input type "2": the entered rate multiplies the base as it stands: 200 x 1.5 = 300.00.
      {"entered base and rate",
       {.cle = "4710", .libelle = "Heures", .saisie = "2"},
       {.cle = "4710", .base = "200", .taux = "1.5"},
       {Vn("4710", "Heures", "200", "1.5", "300")}},
      // Input type "1", value 1 = 5 with a value 3: 5 / 100 = 0.05 on the base of value 3 = 11
      // (cell 10): 1000.00 x 0.05 = 50.00.
      {"catalogue rate on the value-3 base",
       {.cle = "4720", .libelle = "Cotisation", .touv = "5", .t3 = "11", .saisie = "1"},
       {.cle = "4720", .base = "300"},
       {Vn("4720", "Cotisation", "1000", "0.05", "50")}},
      // Type "P": the employer side 300 x 4 / 100 = 12.00; worker 300 x 0.5 = 150.00 (the "P"
      // and "D" signs cancel).
      {"employer side of a contribution",
       {.cle = "4730",
        .libelle = "Mutuelle",
        .touv = "0.5",
        .tpat = "4",
        .ttype = "PD",
        .saisie = "1"},
       {.cle = "4730", .base = "300"},
       {Vn("4730", "Mutuelle", "300", "0.5", "150", "12")}},
      // A text item is an item like the others: "115A" on its entered base 1,000.00 (the "2908"
      // sum the gross line added): worker 1000 x 0.5 = 500.00, employer 1000 x 4.5 / 100 = 45.00.
      {"text item key",
       {.cle = "115A",
        .libelle = "Part employeur",
        .touv = "0.5",
        .tpat = "4.5",
        .ttype = "PD",
        .saisie = "1"},
       {.cle = "115A", .base = "1000"},
       {Vn("115A", "Part employeur", "1000", "0.5", "500", "45")}},
      // No base entered: method "9" gives cells 12 + 13 = 1500.00, which becomes the entered base
      // priced by value 1: 1500 x 0.75 = 1125.00.
      {"base by the item's method",
       {.cle = "4740", .libelle = "Base SS", .touv = "0.75", .methode = "9"},
       {.cle = "4740"},
       {Vn("4740", "Base SS", "1500", "0.75", "1125")}},
      // Item 159: value 1 = 10 % of the entered amount: 250 x 0.10 = 25.00.
      {"item 159",
       {.cle = "159", .libelle = "Retenue 159", .touv = "10"},
       {.cle = "159", .montant = "250"},
       {Vn("159", "Retenue 159", "250", "0.1", "25")}},
      // Formula: MONTANT=BASE_VAR*2 on the entered base 40: 80.00.
      {"formula",
       {.cle = "4750", .libelle = "Formule", .methode = "MONTANT=BASE_VAR*2"},
       {.cle = "4750", .base = "40"},
       {Vn("4750", "Formule", "0", "0", "80")}},
      // Entered rate 5 of item 1933 is carried as 0.05: 2000 x 0.05 = 100.00, shown at 5.
      {"withholding correction on an entered rate",
       {.cle = "1933", .libelle = "Régularisation PAS", .ttype = "ND", .saisie = "2"},
       {.cle = "1933", .base = "2000", .taux = "5"},
       {Vn("1933", "Régularisation PAS", "2000", "5", "-100")}},
      // Without a rate nor a reference month nothing is read: a zero line, still shown.
      {"withholding correction without a rate",
       {.cle = "1933", .libelle = "Régularisation PAS", .ttype = "ND", .saisie = "2"},
       {.cle = "1933", .base = "2000"},
       {Vn("1933", "Régularisation PAS", "2000", "0", "0")}},
      {"consumed by an earlier pass",
       {.cle = "4700", .libelle = "Transport", .saisie = "4"},
       {.cle = "0", .montant = "43"},
       {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.nom);
    SetUp();
    Ajoute(k.item);
    mCumul[10] = Cur("1000");
    mCumul[12] = Cur("1500");
    mCumul[18] = Cur("300");
    mMontantGreve = Cur("150");
    mHeuresMensuelles = Cur("151.67");
    Saisit(k.saisie);
    Acces::RepriseAvantages(*this);
    EXPECT_EQ(LignesNet(), k.lignes);
    EXPECT_EQ(TexteCle(mVar[1].rub), "0");
  }
  // The entered amount goes to the item's cell 28: 0 + 43.00.
  SetUp();
  Ajoute({.cle = "4700", .libelle = "Transport", .zo = 28, .saisie = "4"});
  Saisit({.cle = "4700", .montant = "43"});
  mVar[1].fonction = "020";
  mVar[1].idVar = 3;
  mVar[1].debut = 46023;  // 1 January 2026
  mVar[1].fin = 46387;    // 31 December 2026
  Acces::RepriseAvantages(*this);
  EXPECT_EQ(mCumul[28], Cur("43"));
  // The function's variable id and the reference period go with the line, then are cleared.
  ASSERT_EQ(mNbLignes, 1);
  EXPECT_EQ(mLigDivers[1], 3);
  EXPECT_EQ(mLigDtDebut[1], 46023);
  EXPECT_EQ(mLigDtFin[1], 46387);
  EXPECT_EQ(mLigneDivers, 0);
  EXPECT_EQ(mDtFin, 0);
}

// An entered absence deduction of the "149" family without a value 4, divisor value 2 = 30.
TEST_F(BasAvantagesTest, EnteredAbsenceDeduction) {
  struct Case {
    const char* nom;
    const char* saisieType;
    Entree saisie;
    Vue ligne;
    const char* heures;    // mMtTravailChargesBas4, also added to mIndPrecMt1 (from 0)
    const char* jours;     // cell 5, from 1
    const char* retenues;  // cell 100, from 0
  };
  const Case cases[] = {
      // Days on the residence allowance and the strikes: 300 + 150 = 450.00; 450 x 2 / 30 = 30.00;
      // hours 151.67 x 2 / 30 = 10.1113 -> 10.11; days 1 + 30 x 2 / 30 = 3.
      {"days entered",
       "1",
       {.cle = "1491", .base = "2"},
       Vn("1491", "Absence", "450", "2", "-30"),
       "10.11",
       "3",
       "30"},
      // Base and rate entered: 1000 x 3 / 30 = 100.00; hours 151.67 x 3 / 30 = 15.167 -> 15.17;
      // days 1 + 30 x 3 / 30 = 4.
      {"base and rate entered",
       "3",
       {.cle = "1491", .base = "1000", .taux = "3"},
       Vn("1491", "Absence", "1000", "3", "-100"),
       "15.17",
       "4",
       "100"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.nom);
    SetUp();
    Ajoute(
        {.cle = "1491", .libelle = "Absence", .tpat = "30", .ttype = "ND", .saisie = k.saisieType});
    mCumul[18] = Cur("300");
    mCumul[5] = Cur("1");
    mMontantGreve = Cur("150");
    mHeuresMensuelles = Cur("151.67");
    Saisit(k.saisie);
    Acces::RepriseAvantages(*this);
    EXPECT_EQ(LignesNet(), std::vector<Vue>{k.ligne});
    EXPECT_EQ(mMtTravailChargesBas4, Cur(k.heures));
    EXPECT_EQ(mIndPrecMt1, Cur(k.heures));
    EXPECT_EQ(mCumul[5], Cur(k.jours));
    EXPECT_EQ(mCumul[100], Cur(k.retenues));
  }
}

// An entered item the catalogue lacks has no input type, so its amount makes no line: the log
// (level 0) and the payslip's messages say so, with the amount.
TEST_F(BasAvantagesTest, EnteredItemMissingFromTheCatalogueIsSaid) {
  Saisit({.cle = "4799", .montant = "12"});
  Acces::RepriseAvantages(*this);
  EXPECT_EQ(mNbLignes, 0);
  const std::string texte =
      "Variable saisie : la rubrique 4799 est absente du catalogue, la saisie "
      "(base 0, montant 12) n'a pas été valorisée";
  ASSERT_TRUE(mBulletin);
  EXPECT_EQ(mBulletin->mCommentaire, texte);
  EXPECT_NE(testing::ReadFile(dir_ + "/basavant.log").find("++ERREUR++ " + texte),
            std::string::npos);
}

// Items 1932 and 1933 take the missing base or rate from the employee's stored item 1931 line of
// the month of their reference date: March 2026 holds base 1400.00 at 4.5 % for situation 102
// (and another situation's line, and another month's, that must not be read).
class BasAvantages1931Test : public testing::DbTest, public AvantagesEtat {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    fixtures::Fixture f = fixtures::Fixture::Employer();
    int id = 9100;
    auto ligne = [&](int periode, int situ, const char* base, const char* taux) {
      f.Add("QIRGPLIGNES", {{"IDPERIODE", periode},
                            {"ID", ++id},
                            {"IDSITU", situ},
                            {"NORDRE", 1},
                            {"NRUBRIQUE", "1931"},
                            {"LIBELLE", "PAS"},
                            {"BASEOUV", Cur(base)},
                            {"TAUXOUV", Cur(taux)},
                            {"MONTOUV", Cur("0")},
                            {"BASEPAT", Cur("0")},
                            {"TAUXPAT", Cur("0")},
                            {"MONTPAT", Cur("0")}});
    };
    ligne(emp::PeriodOfMonth(3), emp::kFullTimeCivilServant, "9999", "9.9");
    ligne(emp::PeriodOfMonth(3), emp::kPartTimeCivilServant, "1400", "4.5");
    ligne(emp::PeriodOfMonth(2), emp::kPartTimeCivilServant, "1300", "4.2");
    LoadFixture(f);
    dir_ = testing::MakeTempDir("basav1931");
    Prepare(dir_ + "/basav1931.log");
    mBaseDonnees = std::shared_ptr<BaseDonnees>(&db(), [](BaseDonnees*) {});
    mIdSitu = emp::kPartTimeCivilServant;
    Ajoute({.cle = "1932", .libelle = "Régularisation base PAS", .ttype = "ND", .saisie = "2"});
    Ajoute({.cle = "1933", .libelle = "Régularisation taux PAS", .ttype = "ND", .saisie = "2"});
  }
  void TearDown() override {
    mBaseDonnees.reset();
    DbTest::TearDown();
  }
  std::string dir_;
};

TEST_P(BasAvantages1931Test, CorrectionsReadTheStoredLineOfTheirMonth) {
  const double mars = DateSerial(2026, 3, 15);
  const double avril = DateSerial(2026, 4, 2);
  // 1932 without a base in March: base 1400.00 at the entered 7.5 % = 105.00.
  Saisit({.cle = "1932", .taux = "7.5", .debut = mars});
  // 1933 without a rate in March: 4.5 % of the entered 2000.00 = 90.00.
  Saisit({.cle = "1933", .base = "2000", .debut = mars});
  // An entered base is kept: 500.00 x 6 % = 30.00.
  Saisit({.cle = "1932", .base = "500", .taux = "6", .debut = mars});
  // April has no stored line: the base stays 0 and the line still shows the correction.
  Saisit({.cle = "1932", .taux = "7.5", .debut = avril});
  Acces::RepriseAvantages(*this);
  EXPECT_EQ(LignesNet(), (std::vector<Vue>{
                             Vn("1932", "Régularisation base PAS", "1400", "7.5", "-105"),
                             Vn("1933", "Régularisation taux PAS", "2000", "4.5", "-90"),
                             Vn("1932", "Régularisation base PAS", "500", "6", "-30"),
                             Vn("1932", "Régularisation base PAS", "0", "7.5", "0"),
                         }));
}

// A read that fails is no "no line": the group stops with the error (the pass's handler makes it
// -5000) rather than price the correction on a base of 0.
TEST_P(BasAvantages1931Test, FailedReadStopsTheGroup) {
  Exec("DROP TABLE QIRGPLIGNES");
  Saisit({.cle = "1932", .taux = "7.5", .debut = DateSerial(2026, 3, 15)});
  EXPECT_THROW(Acces::RepriseAvantages(*this), VbError);
  EXPECT_EQ(mNbLignes, 0);
}

REMUVAX_DB_TEST_SUITE(BasAvantages1931Test);

// The employer's part-time civil servant has a transport refund entered for the year (item 4700,
// positioned for the end of the lower pass, input type "4": base 86.00, rate 50, amount 43.00). Her
// June payslip pays the entered amount as it stands, outside the taxable pay (cell 28).
class BasAvantagesBulletinTest : public testing::DbTest {};

TEST_P(BasAvantagesBulletinTest, TransportRefundIsPaidFromItsEntry) {
  LoadFixture(fixtures::Fixture::Employer());
  CalcSurBase calc(database());
  InitLog(log_path());
  calc.SetPeriod(static_cast<int16_t>(emp::kOpenPeriod));
  calc.SetSitu(emp::kPartTimeCivilServant);
  ASSERT_EQ(calc.Calcul(false), kCodeSucces) << calc.GetMessageErreur();
  int16_t n = 0;
  calc.GetNbLignesBulletin(n);
  std::map<std::string, std::pair<std::string, double>> lignes;  // item: label, worker amount
  for (int16_t i = 1; i <= n; ++i) {
    Variant rubrique;
    std::string libelle, article, fonction;
    double b = 0, taux = 0, ouvrier = 0, patron = 0, basePatron = 0, tauxPatron = 0;
    calc.GetLigneBulletin_V(i, rubrique, libelle, b, taux, ouvrier, patron, basePatron, tauxPatron,
                            article, fonction);
    lignes[rubrique.ToText()] = {libelle, ouvrier};
  }
  ASSERT_EQ(lignes.count("4700"), 1u);
  EXPECT_EQ(lignes["4700"].first, "Remboursement abonnement TER (50 %)");
  EXPECT_DOUBLE_EQ(lignes["4700"].second, 43.00);
  // Net before tax = gross + total deductions (a negative amount) + the refund.
  EXPECT_NEAR(lignes["1902"].second, lignes["99"].second + lignes["148"].second + 43.00, 1e-9);
}

REMUVAX_DB_TEST_SUITE(BasAvantagesBulletinTest);

}  // namespace
}  // namespace remuvax
