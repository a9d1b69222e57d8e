// Golden payslips of the upper pass's base salary on the small employer's database (SQLite and
// MariaDB): situation 101 computed by the whole driver, with its index, working time and absences
// changed case by case. Value of index 100: 5907.34 (catalogue item 6). The amounts are worked out
// in the comments.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"

#include "driver/calc.h"
#include "fixtures/employer.h"
#include "fixtures/fixture.h"
#include "runtime/db/base_donnees.h"
#include "testing/db_support.h"

namespace remuvax {
namespace {

namespace employer = fixtures::employer;
using fixtures::Fixture;

Currency Cur(const char* texte) {
  return *Currency::Parse(texte);
}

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
  // The base salary alone: the employee's standing bonuses would add their own lines.
  f.Remove("QIRGPRUBAGENT", {{"IDSITU", kSitu}});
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
       {{"10", "Traitement de base IM:366 ", "1801.73", "100", "1801.73"}},
       {{11, "1801.73"}, {93, "100"}, {14, "151.67"}},
       // 1801.73 x 1.01 x 100 / (100 x 151.67) = 11.99807...
       "11.9981"},
      // Index 350: 5907.34 x 3.5 = 20675.69 a year, 1722.9742 -> 1722.97 a month; 28 hours of 35
      // are 80 %: 1722.97 x 0.8 = 1378.376 -> 1378.38; hours 80 x 151.67 / 100 = 121.336 -> 121.34.
      {"index 350, 28 of 35 hours",
       "370",
       "28.350",
       nullptr,
       nullptr,
       {{"10", "Traitement de base IM:350 ( 28/ 35)", "1722.97", "80", "1378.38"}},
       {{11, "1378.38"}, {93, "80"}, {14, "121.34"}},
       // 1378.38 x 1.01 x 100 / (80 x 151.67) = 11.47362...
       "11.4736"},
      // 39.390 is not 39 hours of 39 (39 is not below 39): 39.39 %. 1801.73 x 0.3939 = 709.7014
      // -> 709.70; hours 39.39 x 151.67 / 100 = 59.7428 -> 59.74.
      {"39.390 stays a percentage",
       "404",
       "39.390",
       nullptr,
       nullptr,
       {{"10", "Traitement de base IM:366  ( 39.39%)", "1801.73", "39.39", "709.70"}},
       {{11, "709.70"}, {93, "39.39"}, {14, "59.74"}}},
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
      // hours 151.67 x 28 / 30 = 141.5587 -> 141.56.
      {"index 366 with 2 days of absence",
       "404",
       "100",
       nullptr,
       "-2",
       {{"10", "Traitement de base IM:366 ", "1801.73", "100", "1801.73"},
        {"10", "Régul. Traitement de base IM:366 (-2 Jours)", "0", "0", "-120.12"}},
       {{11, "1681.61"}, {14, "141.56"}, {9, "3738"}, {93, "100"}}},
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
    // The contributions pass writes the gross salary line after the upper pass's lines.
    ASSERT_EQ(mNbLignes, static_cast<int16_t>(c.lignes.size() + 1));
    EXPECT_EQ(mLigRub[mNbLignes].ToText(), "99");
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

REMUVAX_DB_TEST_SUITE(HautBulletinsTest);

}  // namespace
}  // namespace remuvax
