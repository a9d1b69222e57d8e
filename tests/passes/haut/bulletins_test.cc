// Golden payslips of the upper pass's base salary, family supplement and residence allowance on
// the small employer's database (SQLite and MariaDB): situation 101 computed by the whole driver,
// with its index, working time, absences and children changed case by case. Value of index 100:
// 5907.34 (catalogue item 6). The amounts are worked out in the comments.
#include <functional>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "gtest/gtest.h"

#include "driver/calc.h"
#include "fixtures/employer.h"
#include "fixtures/fixture.h"
#include "reference/bulletin.h"
#include "runtime/db/base_donnees.h"
#include "testing/db_support.h"

namespace remuvax {
namespace {

namespace employer = fixtures::employer;
using fixtures::Fixture;
using testing::Cur;

constexpr int kSitu = employer::kFullTimeCivilServant;

struct Ligne {
  std::string rubrique;
  std::string libelle;
  const char* base;
  const char* taux;
  const char* montant;
};

struct Cellule {
  int k;
  const char* valeur;
};

struct Cas {
  const char* nom;
  const char* indiceBrut;   // IDBRUT of the situation (QIRGPBRUTMAJ gives the majored index)
  const char* temps;        // TEMPS_REM: T(23)
  const char* montantFixe;  // T(3), given before the pass as a standing element would
  const char* absence;      // days of absence of the month (negative)
  std::vector<Ligne> lignes;
  std::vector<Cellule> cellules;
  // Hourly rate: cell 11 with the residence allowance of 1 % (item 16), per share and monthly
  // hours.
  const char* tauxHoraire = nullptr;
};

class HautBulletinsTest : public testing::DbTest, public Calc {
 protected:
  int16_t Calcule_Haut() override {
    if (avant_) avant_();
    return Calc::Calcule_Haut();
  }
  std::function<void()> avant_;
};

TEST_P(HautBulletinsTest, BaseSalaryLines) {
  Fixture f = Fixture::Employer();
  f.Add("QIRGPBRUTMAJ", {{"ID", 370}, {"MAJORE", 350}});
  // The base salary alone: the employee's standing bonuses and June bonus would add their own
  // lines.
  f.Remove("QIRGPRUBAGENT", {{"IDSITU", kSitu}});
  f.Remove("QIRGPVARIABLES", {{"IDSITU", kSitu}});
  LoadFixture(f);
  mBaseDonnees = std::make_shared<BaseDonnees>();
  database().Configure(*mBaseDonnees);
  SetPeriod(static_cast<int16_t>(employer::kOpenPeriod));
  SetSitu(kSitu);

  const Cas cas[] = {
      // Index 366 at full time: 5907.34 x 366 / 100 = 21620.8644 -> 21620.86 a year;
      // 21620.86 / 12 = 1801.7383, cut to the cent: 1801.73. Hours 100 x 151.67 / 100.
      {"titular full time, index 366",
       "404",
       "100",
       nullptr,
       nullptr,
       // Residence allowance at 1 %: Int(1801.73 x 1) / 100 = 18.01 (cut to the cent).
       {{"10", "Traitement de base IM:366 ", "1801.73", "100", "1801.73"},
        {"16", "Indemnité de résidence", "1801.73", "1", "18.01"}},
       {{11, "1801.73"}, {93, "100"}, {14, "151.67"}, {18, "18.01"}},
       // 1801.73 x 1.01 x 100 / (100 x 151.67) = 11.99807...
       "11.9981"},
      // Index 350: 5907.34 x 3.5 = 20675.69 a year, 1722.9742 -> 1722.97 a month; 28 hours of 35
      // are 80 %: 1722.97 x 0.8 = 1378.376 -> 1378.38; hours 80 x 151.67 / 100 = 121.336 -> 121.34.
      {"index 350, 28 of 35 hours",
       "370",
       "28.350",
       nullptr,
       nullptr,
       // The residence allowance is computed on at least index 366: 1801.73 x 0.8 = 1441.384 ->
       // 1441.38, and 1 % of it cut to the cent: 14.41.
       {{"10", "Traitement de base IM:350 ( 28/ 35)", "1722.97", "80", "1378.38"},
        {"16", "Indemnité de résidence", "1441.38", "1", "14.41"}},
       {{11, "1378.38"}, {93, "80"}, {14, "121.34"}, {18, "14.41"}},
       // 1378.38 x 1.01 x 100 / (80 x 151.67) = 11.47362...
       "11.4736"},
      // Index 582 with no working time given (0): paid at 100 %, and the line still shows the
      // index salary as its base: 5907.34 x 582 / 100 = 34380.7188 -> 34380.72 a year,
      // 2865.06 a month.
      {"index 582, working time not given",
       "701",
       "0",
       nullptr,
       nullptr,
       // Residence allowance: 1 % of 2865.06 is 28.6506, cut: 28.65.
       {{"10", "Traitement de base IM:582 ", "2865.06", "100", "2865.06"},
        {"16", "Indemnité de résidence", "2865.06", "1", "28.65"}},
       {{11, "2865.06"}, {93, "100"}, {14, "151.67"}, {18, "28.65"}}},
      // 39.390 is not 39 hours of 39 (39 is not below 39): 39.39 %. 1801.73 x 0.3939 = 709.7014
      // -> 709.70; hours 39.39 x 151.67 / 100 = 59.7428 -> 59.74.
      {"39.390 stays a percentage",
       "404",
       "39.390",
       nullptr,
       nullptr,
       // Residence allowance: 1 % of 709.70 is 7.097, cut: 7.09.
       {{"10", "Traitement de base IM:366  ( 39.39%)", "1801.73", "39.39", "709.70"},
        {"16", "Indemnité de résidence", "709.70", "1", "7.09"}},
       {{11, "709.70"}, {93, "39.39"}, {14, "59.74"}, {18, "7.09"}}},
      // A fixed 3000 with 2 days of absence: -2 x 3000 / 30 = -200.00 on a "Rappel " line; the
      // month's hours become -2 x 151.67 / 30 = -10.1113 -> -10.11. Without item 2 the ceiling
      // follows the absence: 4005 x 28 / 30 = 3738.
      {"fixed amount with 2 days of absence",
       nullptr,
       "100",
       "3000",
       "-2",
       {{"10", "Traitement de base", "0", "0", "3000.00"},
        {"10", "Rappel Traitement de base", "-2", "0", "-200.00"}},
       {{14, "-10.11"}, {9, "3738"}, {93, "100"}, {11, "0"}}},
      // Index 366 with 2 days of absence: the line keeps the month, a regularisation line takes
      // -2 x 1801.73 / 30 = -120.1153 -> -120.12 out of cell 11 (1801.73 - 120.12 = 1681.61);
      // hours 151.67 x 28 / 30 = 141.5587 -> 141.56. The residence allowance keeps the month
      // (18.01) and its back-pay line takes the absence's base, -2 x 1801.73 / 30 = -120.12, at
      // 1 %: -1.2012 cut toward zero to -1.20.
      {"index 366 with 2 days of absence",
       "404",
       "100",
       nullptr,
       "-2",
       {{"10", "Traitement de base IM:366 ", "1801.73", "100", "1801.73"},
        {"10", "Régul. Traitement de base IM:366 (-2 Jours)", "0", "0", "-120.12"},
        {"16", "Indemnité de résidence", "1801.73", "1", "18.01"},
        {"16", "Rappel Indemnité de résidence", "-120.12", "1", "-1.20"}},
       {{11, "1681.61"}, {14, "141.56"}, {9, "3738"}, {93, "100"}, {18, "16.81"}}},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    Exec(std::string("UPDATE QIRGPSITU SET IDBRUT = ") + (c.indiceBrut ? c.indiceBrut : "NULL") +
         ", TEMPS_REM = " + c.temps + " WHERE ID = " + std::to_string(kSitu));
    avant_ = [this, &c] {
      if (c.montantFixe) mTabAgent[3] = Cur(c.montantFixe);
      if (c.absence) mAbsence = Cur(c.absence);
    };
    ASSERT_EQ(Calcul(false), 0) << GetMessageErreur();
    // The contributions pass writes the gross salary line right after the upper pass's lines (its
    // contribution lines and the lower pass's follow).
    const auto brut = static_cast<int16_t>(c.lignes.size() + 1);
    ASSERT_GE(mNbLignes, brut);
    EXPECT_EQ(mLigRub[brut].ToText(), "99");
    for (size_t i = 0; i < c.lignes.size(); ++i) {
      const Ligne& l = c.lignes[i];
      const int n = static_cast<int>(i) + 1;
      SCOPED_TRACE("line " + std::to_string(n));
      EXPECT_EQ(mLigRub[n].ToText(), l.rubrique);
      EXPECT_EQ(mLigLibelle[n], l.libelle);
      EXPECT_EQ(mLigBaseOuv[n], Cur(l.base));
      EXPECT_EQ(mLigTauxOuv[n], Cur(l.taux));
      EXPECT_EQ(mLigMontOuv[n], Cur(l.montant));
    }
    for (const Cellule& cell : c.cellules) {
      EXPECT_EQ(mCumul[cell.k], Cur(cell.valeur)) << "cell " << cell.k;
    }
    if (c.tauxHoraire) {
      EXPECT_EQ(mValeurTH, Cur(c.tauxHoraire));
    }
  }
}

// A titular at index 500, full time, two children, in a residence zone at 3 %, with the catalogue's
// 2026 values: index 100 at 5907.34, family supplement of 1.53 + 4.57 a child + 3 % of the index
// salary between indexes 454 and 722 (cut to the cent, item 17 has no rounding mode), residence
// allowance on at least index 366.
TEST_P(HautBulletinsTest, FamilySupplementAndResidenceLines) {
  Fixture f = Fixture::Employer();
  f.Add("QIRGPBRUTMAJ", {{"ID", 619}, {"MAJORE", 500}});
  // Without the employee's standing bonuses and June bonus, which would add their own lines.
  f.Remove("QIRGPRUBAGENT", {{"IDSITU", kSitu}});
  f.Remove("QIRGPVARIABLES", {{"IDSITU", kSitu}});
  LoadFixture(f);
  mBaseDonnees = std::make_shared<BaseDonnees>();
  database().Configure(*mBaseDonnees);
  SetPeriod(static_cast<int16_t>(employer::kOpenPeriod));
  SetSitu(kSitu);
  Exec("UPDATE QIRGPSITU SET IDBRUT = 619, TEMPS_REM = 100 WHERE ID = " + std::to_string(kSitu));
  Exec("UPDATE QIRGPRUB SET TOUV_E = 300 WHERE CLERUB = '16'");
  // The children count reaches T(8) through a standing element; given here before the pass.
  avant_ = [this] { mTabAgent[8] = Cur("2"); };
  ASSERT_EQ(Calcul(false), 0) << GetMessageErreur();

  // Index salary: 5907.34 x 500 / 100 = 29536.70 a year, / 12 = 2461.3917, cut: 2461.39.
  // Family supplement, two children at index 500 (between 454 and 722): 3 % of 2461.39 is
  // 73.8417, cut to 73.84; 1.53 + 73.84 + 2 x 4.57 = 84.51, for the two children: base 2.
  // Residence allowance: 2461.39 x 3 = 7384.17, Int / 100 = 73.84.
  // The contributions pass's gross line follows: 2461.39 + 84.51 + 73.84 = 2619.74.
  const Ligne attendues[] = {
      {"10", "Traitement de base IM:500 ", "2461.39", "100", "2461.39"},
      {"17", "Supplément familial de traitement", "2", "0", "84.51"},
      {"16", "Indemnité de résidence", "2461.39", "3", "73.84"},
  };
  ASSERT_GE(mNbLignes, 4);
  for (int n = 1; n <= 3; ++n) {
    const Ligne& l = attendues[n - 1];
    SCOPED_TRACE("line " + std::to_string(n));
    EXPECT_EQ(mLigRub[n].ToText(), l.rubrique);
    EXPECT_EQ(mLigLibelle[n], l.libelle);
    EXPECT_EQ(mLigBaseOuv[n], Cur(l.base));
    EXPECT_EQ(mLigTauxOuv[n], Cur(l.taux));
    EXPECT_EQ(mLigMontOuv[n], Cur(l.montant));
  }
  EXPECT_EQ(mLigRub[4].ToText(), "99");
  EXPECT_EQ(mLigMontOuv[4], Cur("2619.74"));
  EXPECT_EQ(mCumul[11], Cur("2461.39"));
  EXPECT_EQ(mCumul[19], Cur("84.51"));
  EXPECT_EQ(mCumul[18], Cur("73.84"));
  EXPECT_EQ(GetMessageErreur(), "");
}

REMUVAX_DB_TEST_SUITE(HautBulletinsTest);

// Situation 101 (index 582, full time) with 10 NBI points, an entered 9008 of 100.00 ("Rappel
// avril") and an entered 9009 of 40.00, under status `statut`: the upper pass's lines of items 9,
// 9009 and 9008, and the payslip's comment.
class RappelsTest : public HautBulletinsTest {
 protected:
  struct Vue {
    std::string rubrique;
    std::string libelle;
    Currency base, montant;
    friend bool operator==(const Vue&, const Vue&) = default;
    friend std::ostream& operator<<(std::ostream& os, const Vue& v) {
      return os << v.rubrique << " \"" << v.libelle << "\" " << v.base.ToString() << " "
                << v.montant.ToString();
    }
  };

  void Prepare(const std::function<void(Fixture&)>& plus = nullptr) {
    Fixture f = Fixture::Employer();
    f.Remove("QIRGPRUBAGENT", {{"IDSITU", kSitu}});
    f.Remove("QIRGPVARIABLES", {{"IDSITU", kSitu}});
    f.Row("QIRGPSITU", {{"ID", kSitu}}).Set("NBI", 10);
    Item(f, "9", "Nouvelle bonification indiciaire");
    Item(f, "9008", "Rappel sur période");
    Item(f, "9009", "Régularisation NBI");
    Saisie(f, 200, "9008", "Rappel avril", nullptr, "100");
    Saisie(f, 201, "9009", nullptr, nullptr, "40");
    if (plus) plus(f);
    LoadFixture(f);
    mBaseDonnees = std::make_shared<BaseDonnees>();
    database().Configure(*mBaseDonnees);
    SetPeriod(static_cast<int16_t>(employer::kOpenPeriod));
    SetSitu(kSitu);
  }
  static void Item(Fixture& f, const char* cle, const char* libelle) {
    f.Add("QIRGPRUB", {{"IDENTREPRISE", employer::kCommonEnterprise},
                       {"CLERUB", cle},
                       {"LIBELLE", libelle},
                       {"POSRUB", "B"},
                       {"IDTYPMONTANT", "N"},
                       {"VERSEXCEPTDSN", 0}});
  }
  // An entered variable of June; a null text leaves its column NULL.
  static void Saisie(Fixture& f, int id, const char* cle, const char* libelle, const char* base,
                     const char* montant, const char* taux = nullptr) {
    auto valeur = [](const char* t) { return t ? fixtures::FieldValue(t) : nullptr; };
    f.Add("QIRGPVARIABLES", {{"ID", id},
                             {"IDSITU", kSitu},
                             {"IDENTREPRISE", employer::kEnterprise},
                             {"NRUBRIQUE", cle},
                             {"NORDRE", 1},
                             {"LIBELLE", valeur(libelle)},
                             {"PDEBUT", "2026-06-01"},
                             {"PFIN", "2026-06-30"},
                             {"BASE_E", valeur(base)},
                             {"TAUX_E", valeur(taux)},
                             {"MONT_E", valeur(montant)},
                             {"ADDDATE", "2026-06-10 09:15:00"},
                             {"ADDUSER", "test"}});
  }
  // The lines of the given items, in their order on the payslip.
  std::vector<Vue> Lignes(std::initializer_list<const char*> rubriques) const {
    std::vector<Vue> v;
    for (int n = 1; n <= mNbLignes; ++n) {
      for (const char* r : rubriques) {
        if (mLigRub[n].ToText() == r) {
          v.push_back({r, mLigLibelle[n], mLigBaseOuv[n], mLigMontOuv[n]});
        }
      }
    }
    return v;
  }
  std::string Commentaire() const { return mBulletin ? mBulletin->mCommentaire : ""; }
  void Statut(const char* statut) {
    Exec(std::string("UPDATE QIRGPSITU SET IDCCAL = '") + statut +
         "' WHERE ID = " + std::to_string(kSitu));
  }
};

// The small employer's catalogue has no item 79: the paid-leave line of status 5 is written without
// a label, and the payslip says so.
constexpr const char* kSans79 =
    "Rubrique 79 absente du catalogue : ligne de congés payés sans libellé";

// Status 5 pays the NBI and the entered back pay as status 1 does, after its entered variables.
// NBI: SI(592) - SI(582): 5907.34 x 592 / 100 = 34971.4528 -> 34971.45, / 12 = 2914.2875 ->
// 2914.28; 2914.28 - 2865.06 = 49.22 (full time, both sides at 100 %). The 9009 and 9008 amounts
// were entered without a base, so they are paid as entered. Cell 82 holds the three:
// 49.22 + 40 + 100 = 189.22.
TEST_P(RappelsTest, Status5PaysTheNbiAndTheEnteredBackPayAsStatus1) {
  Prepare();
  const std::vector<Vue> attendues = {
      {"9", "Nouvelle bonification indiciaire", Cur("10"), Cur("49.22")},
      {"9009", "Régularisation NBI", Currency(), Cur("40")},
      {"9008", "Rappel avril", Currency(), Cur("100")},
  };
  for (const char* statut : {"1", "5"}) {
    SCOPED_TRACE(std::string("status ") + statut);
    Statut(statut);
    ASSERT_EQ(Calcul(false), 0) << GetMessageErreur();
    EXPECT_EQ(Lignes({"9", "9009", "9008"}), attendues);
    EXPECT_EQ(mCumul[82], Cur("189.22"));
    EXPECT_EQ(Commentaire(), std::string(statut) == "5" ? kSans79 : "");
  }
}

// A status whose path pays no NBI and no back-pay line (3): the entries the pre-calculation took
// are not paid, and the payslip says so for each instead of dropping them.
TEST_P(RappelsTest, BackPayNoStepPaysIsReported) {
  Prepare();
  Statut("3");
  ASSERT_EQ(Calcul(false), 0) << GetMessageErreur();
  EXPECT_TRUE(Lignes({"9", "9009", "9008"}).empty());
  EXPECT_EQ(Commentaire(),
            "Rubrique 9009 : la saisie (base 0, montant 40) n'a pas été valorisée\r\n"
            "Rubrique 9008 : la saisie (base 0, montant 100) n'a pas été valorisée");
}

// The days at the previous index entered on a text key of the 110 family ("110A") are paid by the
// same rule as those entered on 1104 (the first takes slot 3, the second slot 4): the monthly
// index salary over 60 half-days, 2865.06 x 3 / 60 = 143.253 -> 143.25.
TEST_P(RappelsTest, PreviousIndexDaysOfATextKeyArePaidLikeTheNumericKey) {
  Prepare([](Fixture& f) {
    // No NBI: the monthly salary is the index salary alone.
    f.Row("QIRGPSITU", {{"ID", kSitu}}).Set("NBI", 0);
    f.Remove("QIRGPVARIABLES", {{"IDSITU", kSitu}});
    Item(f, "1104", "Jours indice précédent");
    Item(f, "110A", "Jours indice précédent A");
    Saisie(f, 202, "1104", nullptr, "3", nullptr);
    Saisie(f, 203, "110A", nullptr, "3", nullptr);
  });
  ASSERT_EQ(Calcul(false), 0) << GetMessageErreur();
  const std::vector<Vue> attendues = {
      {"1104", "Jours indice précédent", Cur("3"), Cur("143.25")},
      {"110A", "Jours indice précédent A", Cur("3"), Cur("143.25")},
  };
  EXPECT_EQ(Lignes({"1104", "110A"}), attendues);
  EXPECT_EQ(Commentaire(), "");
}

// Status 5 runs no step of the days at another index: days entered on item 12, or sixtieths on item
// 11, price no line of their own, but step K scales the back pay with them. A 9008 entered without
// amount on index 10 at a value of index 100 of 6000: 6000 x 10 / 100 = 600.00 a year, 50.00 a
// month, at full time 50.00; x 15 days / 30 = 25.00, or x 30 sixtieths / 60 = 25.00. An entry so
// used is not reported as unpriced; an amount entered beside the sixtieths still is.
TEST_P(RappelsTest, DaysAndSixtiethsThatScaleTheBackPayAreNotReportedUnpriced) {
  Prepare([](Fixture& f) {
    f.Row("QIRGPSITU", {{"ID", kSitu}}).Set("NBI", 0);
    f.Remove("QIRGPVARIABLES", {{"IDSITU", kSitu}});
    Item(f, "11", "Soixantièmes");
    Item(f, "12", "Jours indice précédent");
    Saisie(f, 202, "9008", "Rappel avril", "10", nullptr, "6000");
    Saisie(f, 203, "12", nullptr, "15", nullptr);
    Saisie(f, 204, "11", nullptr, "30", nullptr);
    Saisie(f, 205, "11", nullptr, "30", "20");
  });
  Statut("5");
  struct Saisie {
    const char* nom;
    int saisie;  // the one of 203 to 205 that the situation keeps
    std::string commentaire;
  };
  const Saisie cas[] = {
      {"days on item 12", 203, kSans79},
      {"sixtieths on item 11", 204, kSans79},
      {"sixtieths on item 11 with an amount", 205,
       std::string("Rubrique 11 : la saisie (base 30, montant 20) n'a pas été valorisée\r\n") +
           kSans79},
  };
  for (const Saisie& c : cas) {
    SCOPED_TRACE(c.nom);
    Exec("UPDATE QIRGPVARIABLES SET IDSITU = 999 WHERE ID IN (203, 204, 205)");
    Exec("UPDATE QIRGPVARIABLES SET IDSITU = " + std::to_string(kSitu) +
         " WHERE ID = " + std::to_string(c.saisie));
    ASSERT_EQ(Calcul(false), 0) << GetMessageErreur();
    EXPECT_EQ(Lignes({"9008"}), (std::vector<Vue>{{"9008", "Rappel avril", Cur("10"), Cur("25")}}));
    EXPECT_EQ(Commentaire(), c.commentaire);
  }
}

// NBI back pay entered on item 9 (30.00) for an employee without NBI points: no NBI line, and the
// back-pay line is item 9's in both statuses, whichever entered variable (4600, 20.00) comes
// before or after it in the catalogue's order.
TEST_P(RappelsTest, NbiBackPayWithoutPointsKeepsItsOwnItem) {
  Prepare([](Fixture& f) {
    f.Row("QIRGPSITU", {{"ID", kSitu}}).Set("NBI", 0);
    f.Remove("QIRGPVARIABLES", {{"IDSITU", kSitu}});
    Saisie(f, 204, "9", nullptr, nullptr, "30");
    Saisie(f, 205, "4600", nullptr, nullptr, "20");
  });
  Exec("UPDATE QIRGPRUB SET ORDRE = '005' WHERE CLERUB = '9'");
  for (const char* ordre4600 : {"001", "009"}) {
    Exec(std::string("UPDATE QIRGPRUB SET ORDRE = '") + ordre4600 + "' WHERE CLERUB = '4600'");
    for (const char* statut : {"1", "5"}) {
      SCOPED_TRACE(std::string("4600 in order ") + ordre4600 + ", status " + statut);
      Statut(statut);
      ASSERT_EQ(Calcul(false), 0) << GetMessageErreur();
      const Vue rappel = {"9", "Nouvelle bonification indiciaire", Currency(), Cur("30")};
      EXPECT_EQ(Lignes({"9"}), std::vector<Vue>{rappel});
      EXPECT_EQ(Lignes({"4600"}),
                (std::vector<Vue>{{"4600", "Prime exceptionnelle", Currency(), Cur("20")}}));
    }
  }
}

REMUVAX_DB_TEST_SUITE(RappelsTest);

}  // namespace
}  // namespace remuvax
