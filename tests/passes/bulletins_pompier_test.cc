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
#include <ostream>
#include <string>
#include <vector>

#include "gtest/gtest.h"

#include "driver/calc.h"
#include "fixtures/employer.h"
#include "fixtures/fixture.h"
#include "reference/rubriques_col.h"
#include "runtime/db/base_donnees.h"
#include "testing/db_support.h"
#include "testing/rubriques_fixture.h"

namespace remuvax {

inline void PrintTo(const Currency& c, std::ostream* os) { *os << c.ToString(); }

namespace {

namespace employer = fixtures::employer;
using fixtures::Fixture;
using testing::Cur;

constexpr int kSitu = employer::kFullTimeCivilServant;
constexpr int kIndice436 = 538;  // gross index whose majored index is 436
constexpr int kAbsence = 900;    // the entered unpaid days

struct Ligne {
  std::string rubrique;
  std::string libelle;
  Currency base;
  Currency taux;
  Currency montant;
  Currency montantPat;
  friend bool operator==(const Ligne&, const Ligne&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Ligne& l) {
    return os << l.rubrique << " \"" << l.libelle << "\" " << l.base.ToString() << " x "
              << l.taux.ToString() << " = " << l.montant.ToString() << " / "
              << l.montantPat.ToString();
  }
};

Ligne L(const char* rubrique, const char* libelle, const char* base, const char* taux,
        const char* montant, const char* montantPat = "0") {
  return {rubrique, libelle, Cur(base), Cur(taux), Cur(montant), Cur(montantPat)};
}

// The allowance's line of 536.58, and its "Régul." line of 3 unpaid days.
Ligne Feu() { return L("4560", "Indemnité de feu", "2146.33", "25", "536.58"); }
Ligne RegulFeu() { return L("4560", "Régul. Indemnité de feu", "-214.63", "25", "-53.66"); }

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
  testing::Rubrique(f, "146", "Surcotisation sapeurs-pompiers professionnels",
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

  std::vector<Ligne> Lignes(const std::string& rubrique) const {
    std::vector<Ligne> v;
    for (int16_t n = 1; n <= mNbLignes; ++n) {
      if (mLigRub[n].ToText() != rubrique) continue;
      v.push_back({mLigRub[n].ToText(), mLigLibelle[n], mLigBaseOuv[n], mLigTauxOuv[n],
                   mLigMontOuv[n], mLigMontPat[n]});
    }
    return v;
  }
};

TEST_P(BulletinPompierTest, FireAllowanceCountsOnce) {
  struct Cas {
    const char* nom;
    const char* bcot;  // the allowance item's BCOT
    const char* touv;  // its weight TOUV / TPAT, as stored (x 100)
    const char* tpat;
    bool option23;           // TABLE2 digit 23 at 1
    bool absence;            // 3 unpaid days
    std::vector<Ligne> feu;  // the allowance's lines
    const char* cellule91;
    const char* total1;
    const char* total3;
    const char* cellule13;
    const char* cellule20;
    Ligne cnracl;                      // item 120 on the pension base
    const char* atiacl;                // item 121's employer amount
    std::vector<Ligne> surcotisation;  // item 146
  };
  const Cas cas[] = {
      // Prorated, no absence: the share 536.58 once; cell 20 = 2,146.33 + 536.58 = 2,682.91.
      // 11.10 % = 297.8030 -> 297.80; 37.65 % = 1,010.1156 -> 1,010.12; 0.40 % = 10.7316 ->
      // 10.73; 3.80 % = 101.9506 -> 101.95. Position 1 "0": nothing in total 1, cell 13 is the
      // index salary.
      {"prorated, position 1 0",
       "001000000000000",
       "100",
       "100",
       true,
       false,
       {Feu()},
       "536.58",
       "0",
       "536.58",
       "2146.33",
       "2682.91",
       L("120", "Retenue CNRACL", "2682.91", "11.1", "297.8", "1010.12"),
       "10.73",
       {L("146", "Surcotisation sapeurs-pompiers professionnels", "2682.91", "3.8", "101.95")}},
      // Position 1 "1": the share in total 1 too, cell 13 = 2,146.33 + 536.58 = 2,682.91.
      {"prorated, position 1 1",
       "101000000000000",
       "100",
       "100",
       true,
       false,
       {Feu()},
       "536.58",
       "536.58",
       "536.58",
       "2682.91",
       "2682.91",
       L("120", "Retenue CNRACL", "2682.91", "11.1", "297.8", "1010.12"),
       "10.73",
       {L("146", "Surcotisation sapeurs-pompiers professionnels", "2682.91", "3.8", "101.95")}},
      // Not prorated: as with "0" ("A" is not "1", nothing in total 1).
      {"not prorated",
       "A01000000000000",
       "100",
       "100",
       true,
       false,
       {Feu()},
       "536.58",
       "0",
       "536.58",
       "2146.33",
       "2682.91",
       L("120", "Retenue CNRACL", "2682.91", "11.1", "297.8", "1010.12"),
       "10.73",
       {L("146", "Surcotisation sapeurs-pompiers professionnels", "2682.91", "3.8", "101.95")}},
      // Prorated with 3 unpaid days: 536.58 - 53.66 = 482.92 in cell 91 and both totals; cell 20
      // = 1,931.70 + 482.92 = 2,414.62, cell 13 the same. 11.10 % = 268.0228 -> 268.02; 37.65 % =
      // 909.1044 -> 909.10; 0.40 % = 9.6585 -> 9.66; 3.80 % = 91.7556 -> 91.76.
      {"prorated, 3 unpaid days",
       "101000000000000",
       "100",
       "100",
       true,
       true,
       {Feu(), RegulFeu()},
       "482.92",
       "482.92",
       "482.92",
       "2414.62",
       "2414.62",
       L("120", "Retenue CNRACL", "2414.62", "11.1", "268.02", "909.1"),
       "9.66",
       {L("146", "Surcotisation sapeurs-pompiers professionnels", "2414.62", "3.8", "91.76")}},
      // TABLE2 digit 23 at 0: the same share (the line writer adds neither line's raw amount to
      // the totals), and no item 146. Cell 13 = 1,931.70 (position 1 "0").
      {"prorated, 3 unpaid days, digit 23 at 0",
       "001000000000000",
       "100",
       "100",
       false,
       true,
       {Feu(), RegulFeu()},
       "482.92",
       "0",
       "482.92",
       "1931.7",
       "2414.62",
       L("120", "Retenue CNRACL", "2414.62", "11.1", "268.02", "909.1"),
       "9.66",
       {}},
      {"prorated, digit 23 at 0",
       "101000000000000",
       "100",
       "100",
       false,
       false,
       {Feu()},
       "536.58",
       "536.58",
       "536.58",
       "2682.91",
       "2682.91",
       L("120", "Retenue CNRACL", "2682.91", "11.1", "297.8", "1010.12"),
       "10.73",
       {}},
      // Weight 19 / 25, each share rounded on its own: the line's 2,146.33 x 25 % = 536.5825 x
      // 0.76 = 407.8027 -> 407.80, the "Régul." line's -53.66 x 0.76 = -40.7816 -> -40.78:
      // 367.02. Cell 20 = 1,931.70 + 367.02 = 2,298.72, cell 13 the same. 11.10 % = 255.1579 ->
      // 255.16; 37.65 % = 865.4681 -> 865.47; 0.40 % = 9.1949 -> 9.19; 3.80 % = 87.3514 -> 87.35.
      {"weight 19/25, 3 unpaid days",
       "101000000000000",
       "1900",
       "2500",
       true,
       true,
       {Feu(), RegulFeu()},
       "367.02",
       "367.02",
       "367.02",
       "2298.72",
       "2298.72",
       L("120", "Retenue CNRACL", "2298.72", "11.1", "255.16", "865.47"),
       "9.19",
       {L("146", "Surcotisation sapeurs-pompiers professionnels", "2298.72", "3.8", "87.35")}},
      // Weight 19 / 25 without absence, digit 23 at 0: 407.80; cell 20 = 2,146.33 + 407.80 =
      // 2,554.13. 11.10 % = 283.5084 -> 283.51; 37.65 % = 961.6299 -> 961.63; 0.40 % = 10.2165
      // -> 10.22.
      {"weight 19/25, digit 23 at 0",
       "001000000000000",
       "1900",
       "2500",
       false,
       false,
       {Feu()},
       "407.8",
       "0",
       "407.8",
       "2146.33",
       "2554.13",
       L("120", "Retenue CNRACL", "2554.13", "11.1", "283.51", "961.63"),
       "10.22",
       {}},
      // Not prorated with 3 unpaid days: the whole allowance, no "Régul." line, 536.58 counted
      // once as it is today. Cell 20 = 1,931.70 + 536.58 = 2,468.28. 11.10 % = 273.9791 ->
      // 273.98; 37.65 % = 929.3074 -> 929.31; 0.40 % = 9.8731 -> 9.87; 3.80 % = 93.7946 -> 93.79.
      {"not prorated, 3 unpaid days",
       "A01000000000000",
       "100",
       "100",
       true,
       true,
       {Feu()},
       "536.58",
       "0",
       "536.58",
       "1931.7",
       "2468.28",
       L("120", "Retenue CNRACL", "2468.28", "11.1", "273.98", "929.31"),
       "9.87",
       {L("146", "Surcotisation sapeurs-pompiers professionnels", "2468.28", "3.8", "93.79")}},
  };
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
    EXPECT_EQ(Lignes("4560"), c.feu);
    EXPECT_EQ(mCumul[91], Cur(c.cellule91));
    EXPECT_EQ(total1_, Cur(c.total1));
    EXPECT_EQ(total3_, Cur(c.total3));
    EXPECT_EQ(mCumul[13], Cur(c.cellule13));
    EXPECT_EQ(mCumul[20], Cur(c.cellule20));
    EXPECT_EQ(Lignes("120"), std::vector<Ligne>{c.cnracl});
    const std::vector<Ligne> atiacl = Lignes("121");
    ASSERT_EQ(atiacl.size(), 1u);
    EXPECT_EQ(atiacl[0].montantPat, Cur(c.atiacl));
    EXPECT_EQ(Lignes("146"), c.surcotisation);
  }
}

REMUVAX_DB_TEST_SUITE(BulletinPompierTest);

}  // namespace
}  // namespace remuvax
