// Golden payslips of June 2026 of a professional firefighter on the small employer's database
// (SQLite and MariaDB), computed by the driver with its three real passes: the full-time civil
// servant (situation 101) moved to majored index 436, without her bonuses, paid the fire allowance
// as a standing element of method 21 (base the index salary, rate the entered 25 %). The
// allowance's weighted share counts once in cell 91, in working totals 3 and (when its item's BCOT
// position 1 is "1") 1, and so in the pension base (cell 20), the CNRACL lines and the
// firefighters' extra contribution 146, whether its item follows the absence proration (position 1
// "0" or "1") or not ("A"), with or without 3 unpaid days, with TABLE2 digit 23 at 1 or not.
//
// Value of index 100: 5,907.34. Index salary: 5,907.34 x 436 / 100 = 25,756.0024 -> 25,756.00 a
// year; / 12 = 2,146.3333, cut to the cent: 2,146.33. The allowance: 2,146.33 x 25 % = 536.5825
// -> 536.58. With 3 unpaid days the index salary loses 2,146.33 x 3 / 30 = 214.633 -> 214.63:
// 1,931.70; the allowance keeps its line of 536.58 and is prorated on a "Régul." line of base
// 2,146.33 x -3 / 30 = -214.633 -> -214.63 at 25 %: -53.6575 -> -53.66.
//
// The pension base is the index salary net of absence plus working total 3 (the allowance's
// share); the titular social-security base (cell 13) is the index salary net of absence plus
// working total 1. Item 120: 11.10 % / 37.65 %; item 121 (employer): 0.40 %; item 146 (3.80 %,
// worker only) only when TABLE2 digit 23 is 1.
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"

#include "driver/calc.h"
#include "fixtures/employer.h"
#include "fixtures/fixture.h"
#include "passes/catalogue_memoire.h"
#include "reference/rubriques_col.h"
#include "runtime/db/base_donnees.h"
#include "testing/db_support.h"
#include "testing/rubriques_fixture.h"

namespace remuvax {
namespace {

namespace employer = fixtures::employer;
using fixtures::Fixture;
using testing::Cur;
using testing::P;
using testing::V;
using testing::Vue;

constexpr int kSitu = employer::kFullTimeCivilServant;
constexpr int kIndice436 = 538;  // gross index whose majored index is 436
constexpr int kAbsence = 900;    // the entered unpaid days
constexpr const char* kSurcotisation = "Surcotisation sapeurs-pompiers professionnels";

// The allowance's line of 536.58, and its "Régul." line of 3 unpaid days.
const Vue kFeu = V("4560", "Indemnité de feu", "2146.33", "25", "536.58");
const Vue kRegulFeu = V("4560", "Régul. Indemnité de feu", "-214.63", "25", "-53.66");

// Situation 101 at index 436 with the fire allowance (item 4560, element of method 21 at 25 %),
// the firefighter's contribution profile (item 1981 under method 42, whose "PARAM=" clause sets
// TABLE2 digit 23), the extra contribution 146 and 3 unpaid days entered on item 2.
Fixture Pompier() {
  Fixture f = Fixture::Employer();
  f.Add("QIRGPBRUTMAJ", {{"ID", kIndice436}, {"MAJORE", 436}});
  f.Row("QIRGPSITU", {{"ID", kSitu}}).Set("IDBRUT", kIndice436);
  f.Remove("QIRGPRUBAGENT", {{"IDSITU", kSitu}});
  f.Remove("QIRGPVARIABLES", {{"IDSITU", kSitu}});
  testing::Rubrique(f, "4560", "Indemnité de feu");
  f.Add("QIRGPRUBAGENT", {{"IDSITU", kSitu}, {"RUB", "4560"}, {"VALEUR", "25"}, {"METH", "E"}});
  testing::Rubrique(f, "1981", "Profil sapeur-pompier professionnel");
  f.Add("QIRGPRUBMETH", {{"IDENTREPRISE", employer::kEnterprise},
                         {"CLERUB", "1981"},
                         {"NORDRE", 1},
                         {"METHODE", "PARAM=224=1"}});
  f.Add("QIRGPRUBAGENT", {{"IDSITU", kSitu}, {"RUB", "1981"}, {"VALEUR", "1"}, {"METH", "Z"}});
  testing::Rubrique(f, "146", kSurcotisation,
                    {{"POSRUB", "C"},
                     {"IDTYPMONTANT", "P"},
                     {"IDSENS", "D"},
                     {"ARTICLE", "6453"},
                     {"TOUV_E", Cur("380")}});
  testing::Rubrique(f, "2", "Absence non rémunérée", {{"IDSAISIE", "1"}});
  testing::ElementSaisiJuin(f, kAbsence, kSitu, "2", {{"BASE_E", "-3"}});
  return f;
}

class BulletinPompierTest : public testing::DbTest, public Calc {
 protected:
  // Working totals 1 and 3 as the upper pass leaves them.
  int16_t Calcule_Haut() override {
    const int16_t code = Calc::Calcule_Haut();
    total1_ = mTotauxTravail[1];
    total3_ = mTotauxTravail[3];
    return code;
  }
  Currency total1_, total3_;

  // The computed lines of item `rubrique`, in their order.
  std::vector<Vue> Lignes(const std::string& rubrique) const {
    std::vector<Vue> v;
    for (int16_t n = 1; n <= mNbLignes; ++n) {
      if (mLigRub[n].ToText() != rubrique) continue;
      v.push_back({mLigRub[n].ToText(), mLigLibelle[n], mLigBaseOuv[n], mLigTauxOuv[n],
                   mLigMontOuv[n], mLigBasePat[n], mLigTauxPat[n], mLigMontPat[n]});
    }
    return v;
  }
};

// The pension base (cell 20) and the lines on it: item 120 (11.10 % / 37.65 %), item 121 (employer
// 0.40 %) and item 146 (3.80 %, only with TABLE2 digit 23 at 1).
struct BasePension {
  const char* cellule20;
  const char* cnracl;
  const char* cnraclPat;
  const char* atiacl;
  const char* surcotisation;
};
// 2,146.33 + 536.58 = 2,682.91: 297.8030 -> 297.80; 1,010.1156 -> 1,010.12; 10.7316 -> 10.73;
// 101.9506 -> 101.95.
constexpr BasePension kEntiere{"2682.91", "297.8", "1010.12", "10.73", "101.95"};
// 1,931.70 + 482.92 = 2,414.62: 268.0228 -> 268.02; 909.1044 -> 909.10; 9.6585 -> 9.66;
// 91.7556 -> 91.76.
constexpr BasePension kAbsence3{"2414.62", "268.02", "909.1", "9.66", "91.76"};
// 1,931.70 + 536.58 = 2,468.28: 273.9791 -> 273.98; 929.3074 -> 929.31; 9.8731 -> 9.87;
// 93.7946 -> 93.79.
constexpr BasePension kAbsence3NonProratisee{"2468.28", "273.98", "929.31", "9.87", "93.79"};
// 2,146.33 + 407.80 = 2,554.13: 283.5084 -> 283.51; 961.6299 -> 961.63; 10.2165 -> 10.22;
// 97.0569 -> 97.06.
constexpr BasePension kPonderee{"2554.13", "283.51", "961.63", "10.22", "97.06"};
// 1,931.70 + 367.02 = 2,298.72: 255.1579 -> 255.16; 865.4681 -> 865.47; 9.1949 -> 9.19;
// 87.3514 -> 87.35.
constexpr BasePension kPondereeAbsence3{"2298.72", "255.16", "865.47", "9.19", "87.35"};

TEST_P(BulletinPompierTest, FireAllowanceCountsOnce) {
  struct Cas {
    const char* nom;
    const char* bcot;  // the allowance item's BCOT
    const char* touv;  // its weight TOUV / TPAT, as stored (x 100)
    const char* tpat;
    bool option23;  // TABLE2 digit 23 at 1
    bool absence;   // 3 unpaid days
    const char* cellule91;
    const char* total1;
    const char* cellule13;
    BasePension base;
  };
  // Working total 3 is cell 91 in every case (only the allowance flags position 3); total 1 takes
  // the share only when position 1 is "1" ("A" is not "1"), and cell 13 is the index salary net of
  // absence (2,146.33, or 1,931.70 with the 3 days) plus total 1. With the 3 days and the item
  // prorated the allowance has its "Régul." line, and counts 536.58 - 53.66 = 482.92; weighted 19 /
  // 25, each share rounded on its own: 536.5825 x 0.76 = 407.8027 -> 407.80 (the line's share is
  // counted on its unrounded base x rate) and -53.66 x 0.76 = -40.7816 -> -40.78, 367.02.
  // clang-format off
  const Cas cas[] = {
      {"prorated, position 1 0", "001000000000000", "100", "100", true, false, "536.58", "0", "2146.33", kEntiere},
      {"prorated, position 1 1", "101000000000000", "100", "100", true, false, "536.58", "536.58", "2682.91", kEntiere},
      {"not prorated", "A01000000000000", "100", "100", true, false, "536.58", "0", "2146.33", kEntiere},
      {"prorated, digit 23 at 0", "101000000000000", "100", "100", false, false, "536.58", "536.58", "2682.91", kEntiere},
      {"prorated, 3 unpaid days", "101000000000000", "100", "100", true, true, "482.92", "482.92", "2414.62", kAbsence3},
      // The line writer adds neither line's raw amount to the totals.
      {"prorated, 3 unpaid days, digit 23 at 0", "001000000000000", "100", "100", false, true, "482.92", "0", "1931.7", kAbsence3},
      // The whole allowance and no "Régul." line: 536.58 counted once, as it always was.
      {"not prorated, 3 unpaid days", "A01000000000000", "100", "100", true, true, "536.58", "0", "1931.7", kAbsence3NonProratisee},
      {"weight 19/25", "101000000000000", "1900", "2500", true, false, "407.8", "407.8", "2554.13", kPonderee},
      {"weight 19/25, digit 23 at 0", "001000000000000", "1900", "2500", false, false, "407.8", "0", "2146.33", kPonderee},
      {"weight 19/25, 3 unpaid days", "101000000000000", "1900", "2500", true, true, "367.02", "367.02", "2298.72", kPondereeAbsence3},
  };
  // clang-format on
  LoadFixture(Pompier());
  mBaseDonnees = std::make_shared<BaseDonnees>();
  database().Configure(*mBaseDonnees);
  SetPeriod(employer::kOpenPeriod);
  SetSitu(kSitu);
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    // The unpaid days are entered for July in the cases without them.
    const std::string mois = c.absence ? "06" : "07";
    ExecAll({std::string("UPDATE QIRGPRUB SET BCOT = '") + c.bcot + "', TOUV_E = " + c.touv +
                 ", TPAT_E = " + c.tpat + " WHERE CLERUB = '4560'",
             std::string("UPDATE QIRGPRUBMETH SET METHODE = 'PARAM=224=") +
                 (c.option23 ? "1" : "0") + "' WHERE CLERUB = '1981'",
             "UPDATE QIRGPVARIABLES SET PDEBUT = '2026-" + mois + "-01', PFIN = '2026-" + mois +
                 "-30' WHERE ID = " + std::to_string(kAbsence)});
    // The catalogue is read again.
    if (mRubriques) mRubriques->IDENTREPRISE = -1;
    ASSERT_EQ(Calcul(false), 0) << GetMessageErreur();
    const bool proratisee = c.bcot[0] != 'A';
    std::vector<Vue> feu{kFeu};
    if (c.absence && proratisee) feu.push_back(kRegulFeu);
    EXPECT_EQ(Lignes("4560"), feu);
    EXPECT_EQ(mCumul[91], Cur(c.cellule91));
    EXPECT_EQ(total1_, Cur(c.total1));
    EXPECT_EQ(total3_, Cur(c.cellule91));
    EXPECT_EQ(mCumul[13], Cur(c.cellule13));
    const BasePension& b = c.base;
    EXPECT_EQ(mCumul[20], Cur(b.cellule20));
    EXPECT_EQ(Lignes("120"), std::vector<Vue>{V("120", "Retenue CNRACL", b.cellule20, "11.1",
                                                b.cnracl, b.cellule20, "37.65", b.cnraclPat)});
    EXPECT_EQ(Lignes("121"), std::vector<Vue>{P("121", "ATIACL", b.cellule20, "0.4", b.atiacl)});
    std::vector<Vue> surcotisation;
    if (c.option23) {
      surcotisation.push_back(V("146", kSurcotisation, b.cellule20, "3.8", b.surcotisation));
    }
    EXPECT_EQ(Lignes("146"), surcotisation);
  }
}

REMUVAX_DB_TEST_SUITE(BulletinPompierTest);

}  // namespace
}  // namespace remuvax
