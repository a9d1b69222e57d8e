// Golden payslips of the employee's standing elements on the small employer's database (SQLite and
// MariaDB): the full-time civil servant at index 366 (monthly index salary 1801.73, see the
// base-salary payslips) holds one element of each method below, computed by the whole driver with
// no absence, 2 and 3 days of absence. Value of index 100: 5907.34. The amounts are worked out in
// the comments.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"

#include "driver/calc.h"
#include "fixtures/employer.h"
#include "fixtures/fixture.h"
#include "runtime/cle_rubrique.h"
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

// Rates below 1 are shown as percentages on the lines of the two walks (0.1 becomes 10).
struct Cas {
  const char* nom;
  const char* absence;
  std::vector<Ligne> lignes;  // the lines of items 45xx, in their order
};

class HautElementsBulletinsTest : public testing::DbTest, public Calc {
 protected:
  int16_t Calcule_Haut() override {
    if (avant_) avant_();
    return Calc::Calcule_Haut();
  }
  std::function<void()> avant_;

  // A pay item of the commune: stored rates are the percentages x 100.
  static void Item(Fixture& f, const char* cle, const char* libelle, const char* touv,
                   const char* tpat, const char* bcot, int zb = 0) {
    f.Add("QIRGPRUB",
          {{"IDENTREPRISE", employer::kEnterprise},
           {"CLERUB", cle},
           {"LIBELLE", libelle},
           {"ARTICLE", "64118"},
           {"TOUV_E", touv ? fixtures::FieldValue(*Currency::Parse(touv) * Currency::FromInt(100))
                           : fixtures::FieldValue(nullptr)},
           {"TPAT_E", tpat ? fixtures::FieldValue(*Currency::Parse(tpat) * Currency::FromInt(100))
                           : fixtures::FieldValue(nullptr)},
           {"ZB", zb ? fixtures::FieldValue(zb) : fixtures::FieldValue(nullptr)},
           {"POSRUB", "B"},
           {"BCOT", bcot ? fixtures::FieldValue(bcot) : fixtures::FieldValue(nullptr)},
           {"IDTYPMONTANT", "N"},
           {"VERSEXCEPTDSN", 0}});
  }
  static void Element(Fixture& f, const char* cle, const char* valeur, const char* methode) {
    f.Add("QIRGPRUBAGENT",
          {{"IDSITU", kSitu}, {"RUB", cle}, {"VALEUR", valeur}, {"METH", methode}});
  }
};

TEST_P(HautElementsBulletinsTest, StandingElementsByMethod) {
  Fixture f = Fixture::Employer();
  f.Remove("QIRGPRUBAGENT", {{"IDSITU", kSitu}});
  // Method 42 ("Z"): T(16) := 5, the element is taken and writes nothing.
  Item(f, "1024", "Paramètre de situation", nullptr, nullptr, nullptr);
  Element(f, "1024", "5", "Z");
  // Method 0 without amount: TOUV / TPAT = 150 / 3 = 50; the whole month (no "B").
  Item(f, "4501", "Prime forfaitaire", "150", "3", nullptr);
  Element(f, "4501", "0", "0");
  // The same with "B": 50 x (30 + days) / 30.
  Item(f, "4502", "Prime au prorata", "150", "3", "B00000000000000");
  Element(f, "4502", "0", "0");
  // Method 8: SI(400) = 5907.34 x 4 = 23629.36 a year, 1969.1133 cut to 1969.11 a month;
  // / 1000 = 1.96911 -> 1.97; the entered 2 is the rate itself: 1.97 x 2 = 3.94. "A": no
  // regularisation of the absence days.
  Item(f, "4503", "Indemnité au point", "400", nullptr, "A00000000000000");
  Element(f, "4503", "2", "8");
  // Method 9: cell 150 := 123, no line.
  Item(f, "4504", "Compteur", nullptr, nullptr, nullptr, 550);
  Element(f, "4504", "123", "9");
  // Method 1: 10 % of cell 11, in the first walk with "POSITION_AVANT_VARIABLES" (4505), in the
  // second walk without it (4506, whose code 11 becomes 21).
  Item(f, "4505", "Prime de rendement", nullptr, nullptr, nullptr);
  f.Add("QIRGPRUBMETH", {{"IDENTREPRISE", employer::kEnterprise},
                         {"CLERUB", "4505"},
                         {"NORDRE", 1},
                         {"METHODE", "POSITION_AVANT_VARIABLES"}});
  Element(f, "4505", "10", "1");
  Item(f, "4506", "Prime de service", nullptr, nullptr, nullptr);
  Element(f, "4506", "10", "1");
  // Method 3: base 1000 at TOUV / 100 = 1; the absence days are priced on a regularisation line
  // of base 1000 x days / 30.
  Item(f, "4507", "Prime de sujétion", "100", nullptr, nullptr);
  Element(f, "4507", "1000", "3");
  // Method 5: SI(400) = 1969.11 at TOUV / 100 = 0.1: 196.911 -> 196.91.
  Item(f, "4508", "Indemnité indiciaire", "10", nullptr, "A00000000000000");
  Element(f, "4508", "400", "5");
  // Code 136 ("T" is 84 - 48 = 36): a rate exception, never a line.
  Item(f, "4509", "Prime à taux propre", "5", "5", nullptr);
  Element(f, "4509", "8", "T");
  LoadFixture(f);
  mBaseDonnees = std::make_shared<BaseDonnees>();
  database().Configure(*mBaseDonnees);
  SetPeriod(static_cast<int16_t>(employer::kOpenPeriod));
  SetSitu(kSitu);
  Exec("UPDATE QIRGPSITU SET IDBRUT = 404, TEMPS_REM = 100 WHERE ID = " + std::to_string(kSitu));

  const Cas cas[] = {
      // Cell 11 = 1801.73: 10 % is 180.173 -> 180.17 in both walks.
      {"no absence",
       nullptr,
       {{"4501", "Prime forfaitaire", "0", "0", "50.00"},
        {"4502", "Prime au prorata", "0", "0", "50.00"},
        {"4503", "Indemnité au point", "1.97", "2", "3.94"},
        {"4505", "Prime de rendement", "1801.73", "10", "180.17"},
        {"4507", "Prime de sujétion", "1000", "1", "1000.00"},
        {"4508", "Indemnité indiciaire", "1969.11", "10", "196.91"},
        {"4506", "Prime de service", "1801.73", "10", "180.17"}}},
      // "B": 50 x 28 / 30 = 46.666 -> 46.67. Cell 11 = 1801.73 - 120.12 = 1681.61: 168.161 ->
      // 168.16. Regularisation: 1000 x -2 / 30 = -66.666 -> -66.67 at rate 1.
      {"2 days of absence",
       "-2",
       {{"4501", "Prime forfaitaire", "0", "0", "50.00"},
        {"4502", "Prime au prorata", "0", "0", "46.67"},
        {"4503", "Indemnité au point", "1.97", "2", "3.94"},
        {"4505", "Prime de rendement", "1681.61", "10", "168.16"},
        {"4507", "Prime de sujétion", "1000", "1", "1000.00"},
        {"4507", "Régul. Prime de sujétion", "-66.67", "1", "-66.67"},
        {"4508", "Indemnité indiciaire", "1969.11", "10", "196.91"},
        {"4506", "Prime de service", "1681.61", "10", "168.16"}}},
      // "B": 50 x 27 / 30 = 45. Cell 11 = 1801.73 - 180.17 (-3 x 1801.73 / 30 = -180.173) =
      // 1621.56: 162.156 -> 162.16. Regularisation: 1000 x -3 / 30 = -100.
      {"3 days of absence",
       "-3",
       {{"4501", "Prime forfaitaire", "0", "0", "50.00"},
        {"4502", "Prime au prorata", "0", "0", "45.00"},
        {"4503", "Indemnité au point", "1.97", "2", "3.94"},
        {"4505", "Prime de rendement", "1621.56", "10", "162.16"},
        {"4507", "Prime de sujétion", "1000", "1", "1000.00"},
        {"4507", "Régul. Prime de sujétion", "-100", "1", "-100.00"},
        {"4508", "Indemnité indiciaire", "1969.11", "10", "196.91"},
        {"4506", "Prime de service", "1621.56", "10", "162.16"}}},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    avant_ = [this, &c] {
      if (c.absence) mAbsence = Cur(c.absence);
    };
    ASSERT_EQ(Calcul(false), 0) << GetMessageErreur();
    std::vector<int> lignes;
    for (int n = 1; n <= mNbLignes; ++n) {
      const std::string cle = mLigRub[n].ToText();
      if (cle.starts_with("45") || cle == "1024") lignes.push_back(n);
    }
    ASSERT_EQ(lignes.size(), c.lignes.size());
    for (size_t i = 0; i < c.lignes.size(); ++i) {
      const Ligne& l = c.lignes[i];
      const int n = lignes[i];
      SCOPED_TRACE("line " + l.rubrique);
      EXPECT_EQ(mLigRub[n].ToText(), l.rubrique);
      EXPECT_EQ(mLigLibelle[n], l.libelle);
      EXPECT_EQ(mLigBaseOuv[n], Cur(l.base));
      EXPECT_EQ(mLigTauxOuv[n], Cur(l.taux));
      EXPECT_EQ(mLigMontOuv[n], Cur(l.montant));
    }
    // The pass-1 elements come before the second walk's 4506, which follows the entered
    // variables' steps.
    EXPECT_EQ(mTabAgent[16], Cur("5"));
    EXPECT_EQ(mCumul[150], Cur("123"));
    for (int k = 1; k <= kDernierElement; ++k) {
      const std::string cle = TexteCle(mElemRub[k]);
      if (cle == "1024") ADD_FAILURE() << "the method-42 element stays in its slot";
      if (cle == "4505") {
        EXPECT_EQ(mElemCode[k], 11);
      }
      if (cle == "4506") {
        EXPECT_EQ(mElemCode[k], 21);
      }
      if (cle == "4509") {
        EXPECT_EQ(mElemCode[k], 136);
      }
    }
  }
}

REMUVAX_DB_TEST_SUITE(HautElementsBulletinsTest);

}  // namespace
}  // namespace remuvax
