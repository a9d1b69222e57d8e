// The lower pass's employer work-accident lines (from the contributions pass's carried values) and
// its employer summary lines (from the computed lines their patterns select), on a small catalogue
// held in memory.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "driver/calc.h"
#include "passes/bas/passe_bas.h"
#include "passes/catalogue_memoire.h"
#include "reference/rubriques_col.h"
#include "runtime/engine_context.h"
#include "runtime/log.h"
#include "testing/test_env.h"

namespace remuvax {

class PasseBasPatronalTestAccess {
 public:
  static void Etape(Calc& c) { PasseBas(c).LignesPatronalesRecap(); }
  static void Recaps(Calc& c) {
    PasseBas p(c);
    p.RecapAllocationsEtSyndicat();
    p.RecapCotisations();
  }
};

namespace {

using testing::Cur;
using Acces = PasseBasPatronalTestAccess;
using testing::L;
using Vue = testing::Vue3;

// A line an earlier group wrote: item, worker base, rate and amount, employer base, rate and
// amount.
struct Ecrite {
  const char* cle;
  const char* base = "0";
  const char* taux = "0";
  const char* montant = "0";
  const char* basePat = "0";
  const char* tauxPat = "0";
  const char* montantPat = "0";
};

class BasPatronalTest : public ::testing::Test, public testing::CatalogueMemoire {
 public:
  void SetUp() override {
    Prepare("baspat", "baspat.log");
    mBulletin = nullptr;
    mCleMois = "202606";
    mStatut = 2;
    // 19211, 19213, 19215, 19221, 19235, 19283 and 19284 have no label of their own.
    Ajoute({.cle = "1921", .libelle = "Accident du travail"});
    Ajoute({.cle = "1922", .libelle = "AT plafonné"});
    Ajoute({.cle = "1923", .libelle = "AT au-delà"});
    Ajoute({.cle = "1924", .libelle = "AT plafonné au-delà"});
    Ajoute({.cle = "1925", .libelle = "Chômage"});
    Ajoute({.cle = "1926", .libelle = "FNAL"});
    Ajoute({.cle = "1927", .libelle = "CSG et CRDS"});
    Ajoute({.cle = "19281", .libelle = "Mobilité"});
    Ajoute({.cle = "19282", .libelle = "Prévoyance"});
    Ajoute({.cle = "19287", .libelle = "Divers 1479"});
    // The full and reduced family rates, and item 19288's own rate on the social-security rate.
    Ajoute({.cle = "19283", .libelle = "", .tpat = "5.25", .t3 = "4"});
    Ajoute({.cle = "19288", .libelle = "Réduction AT", .touv = "0.5", .tpat = "8.55"});
  }

  void AjouteLigne(const Ecrite& e) {
    const int16_t n = ++mNbLignes;
    mLigRub[n] = Variant(std::string(e.cle));
    mLigLibelle[n] = std::string("ligne ") + e.cle;
    mLigBaseOuv[n] = Cur(e.base);
    mLigTauxOuv[n] = Cur(e.taux);
    mLigMontOuv[n] = Cur(e.montant);
    mLigBasePat[n] = Cur(e.basePat);
    mLigTauxPat[n] = Cur(e.tauxPat);
    mLigMontPat[n] = Cur(e.montantPat);
  }

  // The lines from slot `depuis` on.
};

// The work-accident lines from the carried values. Without any line of its family item 1925
// still closes each case with its empty kind-5 line. Cells: a carried value's cells are set to the
// line's base, rate and amount, whatever they held (all start at 7.77 here).
TEST_F(BasPatronalTest, WorkAccidentLines) {
  using Cellules = std::vector<std::pair<int, const char*>>;
  struct Case {
    const char* nom;
    std::function<void()> pose;
    std::vector<Vue> lignes;
    Cellules cellules;
    const char* report3;
    const char* report9;
    const char* report20;
    const char* report21;
  };
  const Vue vide1925 = L("1925", "Chômage", "0", "0", "0");
  const Case cases[] = {
      // Rates 2, 5, 8 and 18 all 0: value 3 moves to value 9 (30 + 120 = 150) and item 1921 shows
      // its base only. Item 1923: 150 + 0 (value 3 now) - 0 (no 1921 amount) = 150.00 on base
      // 1,500.00. Items 19215 and 19235 at work-accident rate 0 have no amount, no line; cell 175
      // is left, cell 176 takes the 0.
      {"no rate: the uncapped contributions go to item 1923",
       [this] {
         mReportCharges1 = Cur("2000");
         mReportCharges3 = Cur("120");
         mReportCharges9 = Cur("30");
         mReportCharges7 = Cur("1500");
       },
       {L("1921", "Accident du travail", "2000", "0", "0"), L("1922", "AT plafonné", "0", "0", "0"),
        L("1923", "AT au-delà", "1500", "0", "150"), vide1925},
       {{136, "7.77"}, {175, "7.77"}, {142, "1500"}, {143, "0"}, {144, "150"}, {176, "0"}},
       "0",
       "150",
       "0",
       "0"},
      // Item 1921 on the total employer rate 1.5 + 0.3 + 0.2 (lines 104 and 1161) = 2.0: 2,000 x
      // 2 / 100 = 40.00. Item 1923: 10 + 45 - 40 = 15.00. Item 19211: rate 1.7 - 1.2 = 0.5, its
      // carried amount 5.00. Item 19215: 2,000 x 1.2 / 100 = 24.00. Item 19235: 500 x 1.2 / 100
      // = 6.00. Items 1922 and 1924 as carried.
      {"every line from its values",
       [this] {
         AjouteLigne({.cle = "104", .basePat = "2000", .tauxPat = "0.3", .montantPat = "6"});
         AjouteLigne({.cle = "1161", .basePat = "2000", .tauxPat = "0.2", .montantPat = "4"});
         mValRub114 = Cur("1.2");
         mReportCharges1 = Cur("2000");
         mReportCharges2 = Cur("1.5");
         mReportCharges3 = Cur("45");
         mReportCharges4 = Cur("1800");
         mReportCharges5 = Cur("1.6");
         mReportCharges6 = Cur("30");
         mReportCharges7 = Cur("500");
         mReportCharges8 = Cur("1");
         mReportCharges9 = Cur("10");
         mReportCharges13 = Cur("1000");
         mReportCharges14 = Cur("1.7");
         mReportCharges15 = Cur("5");
         mReportCharges17 = Cur("300");
         mReportCharges18 = Cur("0.8");
         mReportCharges19 = Cur("2.4");
       },
       {L("1921", "Accident du travail", "2000", "2", "40"),
        L("19211", "Rappel Accident du travail", "1000", "0.5", "5"),
        L("19215", "AT sur Régime Général", "2000", "1.2", "24"),
        L("1922", "AT plafonné", "1800", "1.6", "30"), L("1923", "AT au-delà", "500", "1", "15"),
        L("19235", "AT sur régime particulier", "500", "1.2", "6"),
        L("1924", "AT plafonné au-delà", "300", "0.8", "2.4"), vide1925},
       {{136, "2000"},
        {137, "2"},
        {138, "40"},
        {168, "1000"},
        {169, "0.5"},
        {170, "5"},
        {175, "24"},
        {139, "1800"},
        {140, "1.6"},
        {141, "30"},
        {142, "500"},
        {143, "1"},
        {144, "15"},
        {176, "6"},
        {145, "300"},
        {146, "0.8"},
        {147, "2.4"}},
       "45",
       "15",
       "0",
       "0"},
      // Back pay without bases: item 19211 takes value 20 (1,800.00) and the rate its amount makes,
      // 18 x 100 / 1,800 = 1; value 20 is used up, so item 19213 finds no base and keeps rate 0.
      // Item 19221 takes value 21 (900.00) and keeps its carried rate 0.5. Items 1921 and 1922
      // show as base the worker amount of the last line of item 2905 (1,750.00).
      {"back pay on the fallback bases, used once",
       [this] {
         AjouteLigne({.cle = "2905", .montant = "1600"});
         AjouteLigne({.cle = "2905", .montant = "1750"});
         mReportCharges1 = Cur("2000");
         mReportCharges2 = Cur("1");
         mReportCharges15 = Cur("18");
         mReportCharges16 = Cur("12");
         mReportCharges11 = Cur("0.5");
         mReportCharges12 = Cur("9");
         mReportCharges20 = Cur("1800");
         mReportCharges21 = Cur("900");
       },
       {L("1921", "Accident du travail", "1750", "0", "0"),
        L("19211", "Rappel Accident du travail", "1800", "1", "18"),
        L("19213", "Rappel AT", "0", "0", "12"), L("1922", "AT plafonné", "1750", "0", "0"),
        L("19221", "Rappel AT plafonné", "900", "0.5", "9"), vide1925},
       {{168, "1800"},
        {169, "1"},
        {170, "18"},
        {165, "0"},
        {166, "0"},
        {167, "12"},
        {171, "900"},
        {172, "0.5"},
        {173, "9"}},
       "0",
       "0",
       "0",
       "0"},
      // A rate was carried, so value 3 stays; value 9 is 0, so there is no item 1923 although
      // 20 - 15 (1,000 x 1.5 / 100) is left over.
      {"value 9 at 0: no item 1923",
       [this] {
         mReportCharges1 = Cur("1000");
         mReportCharges2 = Cur("1.5");
         mReportCharges3 = Cur("20");
       },
       {L("1921", "Accident du travail", "1000", "1.5", "15"),
        L("1922", "AT plafonné", "0", "0", "0"), vide1925},
       {{142, "7.77"}, {143, "7.77"}, {144, "7.77"}},
       "20",
       "0",
       "0",
       "0"},
      // Without a label for item 1921 the step writes nothing, the move of value 3 apart.
      {"item 1921 without a label: nothing",
       [this] {
         Ajoute({.cle = "1921", .libelle = ""});
         mReportCharges1 = Cur("2000");
         mReportCharges3 = Cur("120");
         mReportCharges9 = Cur("30");
         mReportCharges7 = Cur("1500");
       },
       {},
       {{136, "7.77"}, {142, "7.77"}, {144, "7.77"}},
       "0",
       "150",
       "0",
       "0"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.nom);
    SetUp();
    for (int cellule = 136; cellule <= 176; ++cellule) mCumul[cellule] = Cur("7.77");
    k.pose();
    const int16_t avant = mNbLignes;
    Acces::Etape(*this);
    EXPECT_EQ(LignesOuv(static_cast<int16_t>(avant + 1)), k.lignes);
    for (const auto& [cellule, valeur] : k.cellules) {
      EXPECT_EQ(mCumul[cellule].ToString(), Cur(valeur).ToString()) << "cell " << cellule;
    }
    EXPECT_EQ(mReportCharges3, Cur(k.report3));
    EXPECT_EQ(mReportCharges9, Cur(k.report9));
    EXPECT_EQ(mReportCharges20, Cur(k.report20));
    EXPECT_EQ(mReportCharges21, Cur(k.report21));
  }
}

// A catalogue whose item 1921 lost its label silently loses every employer summary line: the log
// says so at the detail level.
TEST_F(BasPatronalTest, UnlabelledItem1921IsLogged) {
  Ajoute({.cle = "1921", .libelle = ""});
  SetNiveauTrace(1);
  Acces::Etape(*this);
  EXPECT_EQ(mNbLignes, 0);
  EXPECT_NE(testing::ReadFile(dir_ + "/baspat.log").find("Rubrique 1921 sans libellé"),
            std::string::npos);
}

// The summary lines from the lines their patterns select, in their order: 19283, 19284, 1925,
// 1926, 1927, 19281, 19282, 19285 to 19287, 19288.
TEST_F(BasPatronalTest, SummaryLines) {
  struct Case {
    const char* nom;
    std::vector<Ecrite> ecrites;
    std::vector<Vue> lignes;
  };
  const Vue vide1925 = L("1925", "Chômage", "0", "0", "0");
  const Case cases[] = {
      {"no line: item 1925 alone, empty", {}, {vide1925}},
      {"items 1436 and 1437 are left out of item 1925",
       {{.cle = "1436", .basePat = "900", .montantPat = "9"},
        {.cle = "1437", .basePat = "900", .montantPat = "9"}},
       {vide1925}},
      // 19283: lines 109 and 1092 at 5.25 and 4 (item 19283's values 2 and 3), not 1091 at 3.45:
      // 2,000 + 500 = 2,500.00 x 1.8 / 100 = 45.00.
      // 19284: 2,000 + 1,000 = 3,000.00, rates 0.1 + 0.05 = 0.15, amounts 2 + 0.5 = 2.50.
      // 1925: employer bases 3,000 + 0 (1436 left out); amounts 0 + 90 + 10 + 0 = 100.00; rate
      // 100 x 100 / 3,000 = 3.333... = 3.33.
      // 1926: 1121 (1,000, 4, 40) and 11280 (500, 2, 10), its base twice: 1,000 + 500 + 500 =
      // 2,000.00, rate 4 + 2 = 6, amount 40 + 10 = 50.00.
      // 1927: the worker base of the last 401 line (1,965.00, not the later 400's 2,000.00),
      // rates 0.5 + 6.8 = 7.3, amounts 9.83 + 136 = 145.83.
      // 19281: the last 130 line. 19282: bases 500 + 300 = 800.00, the last rate 20, amounts 40 +
      // 60 = 100.00. 19287 likewise on its one line.
      // 19288: the first 104 line at 8.55 only: value 1 of 2,000.00 x 0.5 / 100 = 10.00.
      {"every family",
       {{.cle = "109", .basePat = "2000", .tauxPat = "5.25", .montantPat = "105"},
        {.cle = "1091", .basePat = "800", .tauxPat = "3.45", .montantPat = "27.6"},
        {.cle = "1092", .basePat = "500", .tauxPat = "4", .montantPat = "20"},
        {.cle = "1476", .basePat = "2000", .tauxPat = "0.1", .montantPat = "2"},
        {.cle = "14761", .basePat = "1000", .tauxPat = "0.05", .montantPat = "0.5"},
        {.cle = "143", .montant = "0", .basePat = "3000", .montantPat = "90"},
        {.cle = "1436", .basePat = "3000", .montantPat = "30"},
        {.cle = "144", .montant = "10"},
        {.cle = "1121", .basePat = "1000", .tauxPat = "4", .montantPat = "40"},
        {.cle = "11280", .basePat = "500", .tauxPat = "2", .montantPat = "10"},
        {.cle = "401", .base = "1965", .taux = "0.5", .montant = "9.83"},
        {.cle = "400", .base = "2000", .taux = "6.8", .montant = "136"},
        {.cle = "1300", .basePat = "1000", .tauxPat = "1.5", .montantPat = "15"},
        {.cle = "1301", .basePat = "800", .tauxPat = "2", .montantPat = "16"},
        {.cle = "1475", .basePat = "500", .tauxPat = "8", .montantPat = "40"},
        {.cle = "14751", .basePat = "300", .tauxPat = "20", .montantPat = "60"},
        {.cle = "1479", .basePat = "100", .tauxPat = "3", .montantPat = "3"},
        {.cle = "104", .basePat = "1800", .tauxPat = "2.02", .montantPat = "36.36"},
        {.cle = "104", .basePat = "2000", .tauxPat = "8.55", .montantPat = "171"},
        {.cle = "1041", .basePat = "2000", .tauxPat = "8.55", .montantPat = "171"}},
       {L("19283", "Complement cotisation Allocation Familiales", "2500", "1.8", "45"),
        L("19284", "Contribution organisation syndicale", "3000", "0.15", "2.5"),
        L("1925", "Chômage", "3000", "3.33", "100"), L("1926", "FNAL", "2000", "6", "50"),
        L("1927", "CSG et CRDS", "1965", "7.3", "145.83"), L("19281", "Mobilité", "800", "2", "16"),
        L("19282", "Prévoyance", "800", "20", "100"), L("19287", "Divers 1479", "100", "3", "3"),
        L("19288", "Réduction AT", "2000", "0.5", "10")}},
      // No family line at a listed rate and no social-security line at 8.55: neither 19283 nor
      // 19288.
      {"rates that match none of the listed values",
       {{.cle = "109", .basePat = "2000", .tauxPat = "3.45", .montantPat = "69"},
        {.cle = "104", .basePat = "2000", .tauxPat = "8.5", .montantPat = "170"}},
       {vide1925}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.nom);
    SetUp();
    mReportCharges1 = Cur("2000");
    for (const Ecrite& e : k.ecrites) AjouteLigne(e);
    const int16_t avant = mNbLignes;
    Acces::Recaps(*this);
    EXPECT_EQ(LignesOuv(static_cast<int16_t>(avant + 1)), k.lignes);
  }
}

}  // namespace
}  // namespace remuvax
