// Whole payslips of the small employer through the driver (SQLite and MariaDB): the gross salary
// line and the contribution bases the contributions pass builds from the base salary and a monthly
// bonus, with the year to date of the earlier months. The upper pass is stood in for by the test:
// it writes the index-salary line and the bonus line through the kernel's writers, as the upper
// pass does.
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"

#include "driver/calc.h"
#include "fixtures/employer.h"
#include "fixtures/fixture.h"
#include "runtime/db/base_donnees.h"
#include "runtime/engine_context.h"
#include "testing/db_support.h"
#include "testing/test_env.h"

namespace remuvax {

inline void PrintTo(const Currency& c, std::ostream* os) { *os << c.ToString(); }

namespace {

using fixtures::Fixture;
using testing::Cur;
namespace employer = fixtures::employer;

constexpr int kIndice400 = 491;  // gross index whose majored index is 400

// The small employer with the two employees of the tests at majored index 400: the full-time civil
// servant with a monthly bonus (IFSE) of 300.00, and the contract agent with no bonus.
Fixture Employeur() {
  Fixture f = Fixture::Employer();
  f.Add("QIRGPBRUTMAJ", {{"ID", kIndice400}, {"MAJORE", 400}});
  for (int situ : {employer::kFullTimeCivilServant, employer::kContractAgent}) {
    f.Row("QIRGPSITU", {{"ID", situ}}).Set("IDBRUT", kIndice400);
  }
  f.Row("QIRGPRUBAGENT", {{"IDSITU", employer::kFullTimeCivilServant}, {"RUB", "4500"}})
      .Set("VALEUR", "300");
  f.Remove("QIRGPRUBAGENT", {{"IDSITU", employer::kContractAgent}, {"RUB", "4500"}});
  // The civil servant's months of January to May: gross 2,269.11 (index salary and CNRACL base
  // 1,969.11, the bonus 300.00), titular social-security base 2,269.11, all of it under the
  // month's ceiling; but March added a one-off bonus of 2,730.89: gross and base 5,000.00, of
  // which only the month's ceiling of 4,005.00 was capped. The year-to-date row adds the five.
  struct Mois {
    const char* brut;
    const char* base;
    const char* plafonnee;
  };
  const Mois ordinaire{"2269.11", "2269.11", "2269.11"};
  const Mois mars{"5000", "5000", "4005"};
  Currency brut, base, plafonnee;
  fixtures::FixtureRow* annee = nullptr;
  for (fixtures::FixtureRow* r :
       f.Rows("QIRGPCUMUL", {{"IDSITU", employer::kFullTimeCivilServant}})) {
    const std::string periode = r->Get("IDPERIODE")->text();
    if (periode == std::to_string(employer::kMonth0Period)) {
      annee = r;
      continue;
    }
    const Mois& m = periode == std::to_string(employer::PeriodOfMonth(3)) ? mars : ordinaire;
    r->Set("C410", Cur(m.brut)).Set("C413", Cur(m.base)).Set("C415", Cur(m.plafonnee));
    r->Set("C411", Cur("1969.11")).Set("C420", Cur("1969.11"));
    brut += Cur(m.brut);
    base += Cur(m.base);
    plafonnee += Cur(m.plafonnee);
  }
  annee->Set("C410", brut).Set("C413", base).Set("C415", plafonnee);
  const Currency indice = Cur("1969.11") * Currency::FromInt(5);
  annee->Set("C411", indice).Set("C420", indice);
  return f;
}

// The contract agent with the low-pay reduction as a standing element of the contributions position
// (item 1026 at 31.94 / 60 / 160 as stored, that is 0.3194 / 0.6 / 1.6) and a bonus of 30.89 that
// brings the gross to 2,000.00.
Fixture EmployeurReduction() {
  Fixture f = Employeur();
  f.Add("QIRGPRUB", {{"IDENTREPRISE", employer::kCommonEnterprise},
                     {"CLERUB", "1026"},
                     {"LIBELLE", "Réduction générale"},
                     {"TOUV_E", Cur("31.94")},
                     {"TPAT_E", Cur("60")},
                     {"T3_E", Cur("160")},
                     {"POSRUB", "C"},
                     {"IDTYPMONTANT", "P"},
                     {"VERSEXCEPTDSN", 0}});
  f.Add(
      "QIRGPRUBAGENT",
      {{"IDSITU", employer::kContractAgent}, {"RUB", "4500"}, {"VALEUR", "30.89"}, {"METH", "0"}});
  f.Add("QIRGPRUBAGENT",
        {{"IDSITU", employer::kContractAgent}, {"RUB", "1026"}, {"VALEUR", "0"}, {"METH", "0"}});
  return f;
}

// The civil servant's months of January to May all ordinary (no March bonus): gross 2,269.11 with
// a bonus of 300.00 whose additional-pension base (cell 56) was declared each month.
Fixture EmployeurTitulaire(const char* primeMars = "300", const char* declareAnnee = "1500") {
  Fixture f = Employeur();
  Currency brut;
  fixtures::FixtureRow* annee = nullptr;
  for (fixtures::FixtureRow* r :
       f.Rows("QIRGPCUMUL", {{"IDSITU", employer::kFullTimeCivilServant}})) {
    const std::string periode = r->Get("IDPERIODE")->text();
    if (periode == std::to_string(employer::kMonth0Period)) {
      annee = r;
      continue;
    }
    const bool mars = periode == std::to_string(employer::PeriodOfMonth(3));
    const Currency mois = Cur("1969.11") + Cur(mars ? primeMars : "300");
    r->Set("C410", mois).Set("C413", mois).Set("C415", mois);
    brut += mois;
  }
  annee->Set("C410", brut).Set("C413", brut).Set("C415", brut).Set("C456", Cur(declareAnnee));
  return f;
}

class BulletinCompletTest : public testing::DbTest, public Calc {
 protected:
  void Prepare(int situ, const Fixture& f = Employeur()) {
    LoadFixture(f);
    mBaseDonnees = std::make_shared<BaseDonnees>();
    database().Configure(*mBaseDonnees);
    SetPeriod(employer::kOpenPeriod);
    SetSitu(situ);
  }

  // The upper pass's base salary: the options of the fixed pay items, the ceiling of the month
  // (item 4), the index-salary line of item 10 into cell 11 and the employee's standing bonus 4500
  // as a pay line.
  int16_t Calcule_Haut() override {
    LireOptionsRubriques();
    mCumul[9] = getRUB_VAL(Variant(int32_t{4}), 1);
    mNoRubrique = Variant(int32_t{10});
    LireRUBTab(mNoRubrique);
    mMontant = SalaireIndiciaire(mTabAgent[6], Currency());
    mCumul[11] = mMontant;
    EcritLigne();
    // The NBI line: its amount joins the gross and the index salary, and its share of the pension
    // base goes to item 1207.
    if (nbi_ != Currency()) {
      mNoRubrique = Variant(int32_t{10});
      LireRUBTab(mNoRubrique);
      mMontant = nbi_;
      EcritLigne();
      mCumul[11] += nbi_;
      mCumul[82] = nbi_;
      mNBIRetenue = nbi_;
    }
    if (heures_ != Currency()) mCumul[14] = heures_;
    if (absence_ != Currency()) {
      mNoRubrique = Variant(int32_t{15});
      LireRUBTab(mNoRubrique);
      mMontant = -absence_;
      EcritLigne();
    }
    for (int16_t i = 1; i <= kDernierElement; ++i) {
      if (mElemRub[i].ToText() != "4500") continue;
      mNoRubrique = mElemRub[i];
      LireRUBTab(mNoRubrique);
      mMontant = mElemMontant[i];
      EcritLigne();
    }
    for (int i = 0; i < lignes_en_plus_; ++i) {
      mNoRubrique = Variant(int32_t{10});
      LireRUBTab(mNoRubrique);
      mMontant = Currency::FromInt(1);
      EcritLigne();
    }
    return 0;
  }
  int16_t Calcule_Bas() override {
    bas_lance_ = true;
    return Calc::Calcule_Bas();
  }

  // The amount of the line of `cle`; 0 when the payslip has none.
  Currency Montant(const std::string& cle, std::string* libelle = nullptr) const {
    for (int16_t n = 1; n <= mNbLignes; ++n) {
      if (mLigRub[n].ToText() != cle) continue;
      if (libelle) *libelle = mLigLibelle[n];
      return mLigMontOuv[n];
    }
    return Currency();
  }

  struct LigneCSG {
    std::string cle;
    std::string libelle;
    Currency base;
    Currency montant;
    friend bool operator==(const LigneCSG&, const LigneCSG&) = default;
    friend std::ostream& operator<<(std::ostream& os, const LigneCSG& l) {
      return os << l.cle << " \"" << l.libelle << "\" " << l.base.ToString() << " "
                << l.montant.ToString();
    }
  };
  // The payslip's lines of the CSG and CRDS items.
  std::vector<LigneCSG> LignesCSG() const {
    std::vector<LigneCSG> v;
    for (int16_t n = 1; n <= mNbLignes; ++n) {
      const std::string cle = mLigRub[n].ToText();
      if (cle != "400" && cle != "401") continue;
      v.push_back({cle, mLigLibelle[n], mLigBaseOuv[n], mLigMontOuv[n]});
    }
    return v;
  }

  int lignes_en_plus_ = 0;
  Currency nbi_;      // NBI amount the upper pass adds to cell 11 (and cell 82)
  Currency heures_;   // hours of presence the upper pass leaves in cell 14
  Currency absence_;  // amount of an absence line (item 15) the upper pass writes
  bool bas_lance_ = false;
};

TEST_P(BulletinCompletTest, GrossSalaryAndContributionBases) {
  struct Case {
    const char* nom;
    int situ;
    const char* bonus;  // line 4500; nullptr: none
    const char* brut;   // line 99 and cell 10
    std::vector<std::pair<int, const char*>> cellules;
  };
  const Case cases[] = {
      // Index salary: 400 x 5,907.34 / 100 / 12 = 1,969.1133, cut to 1,969.11; gross 1,969.11 +
      // 300.00. CNRACL base (cell 20): the index salary (cell 11 + absences of cell 17, none).
      // Titular social-security base (cell 13): cell 20 + the bonus, which counts in working
      // total 1. Capped base (cell 15): ceiling to date 4,005 + 5 x 4,005 = 24,030; bases to date
      // 4 x 2,269.11 + 5,000 = 14,076.44, of which 4 x 2,269.11 + 4,005 = 13,081.44 capped:
      // min(24,030, 2,269.11 + 14,076.44) - 13,081.44 = 3,264.11, the month's base and the 995.00
      // that March left above its ceiling.
      {"titular with a monthly bonus",
       employer::kFullTimeCivilServant,
       "300",
       "2269.11",
       {{20, "1969.11"}, {13, "2269.11"}, {15, "3264.11"}, {12, "0"}, {16, "0"}, {21, "0"}}},
      // General-scheme base (cell 12): the gross. Capped base (cell 16): 24,030 to date, 5 x
      // 1,954.02 = 9,770.10 already counted: min(24,030, 1,969.11 + 9,770.10) - 9,770.10. IRCANTEC
      // bracket A (cell 21): the same on 9,770.10 to date in cell 21 and none in cell 22, which
      // keeps 1,969.11 - 1,969.11 = 0.
      {"contract agent",
       employer::kContractAgent,
       nullptr,
       "1969.11",
       {{12, "1969.11"}, {16, "1969.11"}, {21, "1969.11"}, {22, "0"}, {13, "0"}, {20, "0"}}},
  };
  Prepare(employer::kFullTimeCivilServant);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nom);
    SetSitu(c.situ);
    bas_lance_ = false;
    ASSERT_EQ(Calcul(false), 0) << GetMessageErreur();
    EXPECT_EQ(Montant("10"), Cur("1969.11"));
    EXPECT_EQ(Montant("4500"), c.bonus ? Cur(c.bonus) : Currency());
    std::string libelle;
    EXPECT_EQ(Montant("99", &libelle), Cur(c.brut));
    EXPECT_EQ(libelle, "Salaire Brut");
    EXPECT_EQ(mCumul[10], Cur(c.brut));
    EXPECT_EQ(mMtTravailChargesBas3, Cur("24030"));
    for (const auto& [k, v] : c.cellules) EXPECT_EQ(mCumul[k], Cur(v)) << "cell " << k;
    EXPECT_TRUE(bas_lance_);
  }
}

// The CSG and CRDS of both employees, from the base the contributions pass prepares to the lines
// of the lower pass.
TEST_P(BulletinCompletTest, CSGAndCRDSOfTheTitularAndTheContractAgent) {
  struct Case {
    const char* nom;
    int situ;
    const char* brut;
    std::vector<LigneCSG> lignes;
    std::vector<std::pair<int, const char*>> cellules;
  };
  const Case cases[] = {
      // Gross 2,269.11 (index salary 1,969.11 + IFSE 300.00). CSG base R(2,269.11 x 0.9825) =
      // R(2,229.400575) = 2,229.40. Non-deductible 9.20 - 6.80 = 2.40 %: 53.5056, 53.51; deductible
      // 6.80 %: 151.5992, 151.60; cell 8 = 53.51 + 151.60 = 205.11. CRDS base R(2,269.11 x 98.25
      // / 100) = 2,229.40; 0.50 %: 11.147, 11.15.
      {"titular",
       employer::kFullTimeCivilServant,
       "2269.11",
       {{"400", "CSG non déductible", Cur("2229.40"), Cur("53.51")},
        {"400", "CSG déductible", Cur("2229.40"), Cur("151.60")},
        {"401", "CRDS", Cur("2229.40"), Cur("11.15")}},
       {{4, "2229.40"},
        {7, "151.60"},
        {8, "205.11"},
        {76, "2229.40"},
        {77, "11.15"},
        {95, "0"},
        {96, "0"}}},
      // Gross 1,969.11. CSG base R(1,969.11 x 0.9825) = R(1,934.650575) = 1,934.65. 2.40 %:
      // 46.4316, 46.43; 6.80 %: 131.5562, 131.56; cell 8 = 177.99. CRDS 0.50 % of 1,934.65:
      // 9.67325, 9.67.
      {"contract agent",
       employer::kContractAgent,
       "1969.11",
       {{"400", "CSG non déductible", Cur("1934.65"), Cur("46.43")},
        {"400", "CSG déductible", Cur("1934.65"), Cur("131.56")},
        {"401", "CRDS", Cur("1934.65"), Cur("9.67")}},
       {{4, "1934.65"},
        {7, "131.56"},
        {8, "177.99"},
        {76, "1934.65"},
        {77, "9.67"},
        {95, "0"},
        {96, "0"}}},
  };
  Prepare(employer::kFullTimeCivilServant);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nom);
    SetSitu(c.situ);
    ASSERT_EQ(Calcul(false), 0) << GetMessageErreur();
    EXPECT_EQ(mCumul[10], Cur(c.brut));
    EXPECT_EQ(LignesCSG(), c.lignes);
    for (const auto& [k, v] : c.cellules) EXPECT_EQ(mCumul[k], Cur(v)) << "cell " << k;
  }
}

// The contributions pass stopping ends the payslip: its code and text, and no lower pass.
TEST_P(BulletinCompletTest, ContributionsPassErrorEndsThePayslip) {
  Prepare(employer::kContractAgent);
  lignes_en_plus_ = kDerniereLigne - 1;
  EXPECT_EQ(Calcul(false), kCodeErreurPasseCharges);
  EXPECT_EQ(GetMessageErreur().rfind("Erreur Calcule_Charges \r\nRubrique 99\r\n", 0), 0u)
      << GetMessageErreur();
  EXPECT_FALSE(bas_lance_);
}

// The standing element 1026 of the contributions position gives the contract agent the reduction
// coefficient; the element is consumed. The family-benefit step then recomputes it on the total-pay
// base and caps it at the employer rates of items 104 (9.02), 105 (8.55) and 109 (5.25), 22.82 in
// all.
TEST_P(BulletinCompletTest, ReductionCoefficientOfTheStandingElement1026) {
  struct Case {
    const char* nom;
    const char* absence;
    const char* brut;
    const char* coefficient;
    const char* reduction;  // the employer amount of the reduction line, cell 150
  };
  const Case cases[] = {
      // Minimum wage of the month: 151.67 h x 12.02 = 1,823.0734, 1,823.07. Coefficient:
      // (0.3194 / 0.6) x (1.6 x 1,823.07 / 2,000.00 - 1) = 0.532333 x 0.458456 = 0.244051, 0.2441,
      // capped at 0.2282: reduction -R(0.2282 x 2,000.00) = -456.40.
      {"gross 2,000.00", "0", "2000", "0.2282", "-456.40"},
      // The whole month absent: no pay to reduce, no coefficient, and the payslip goes on.
      {"whole month absent", "2000", "0", "0", "0"},
  };
  Prepare(employer::kContractAgent, EmployeurReduction());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nom);
    heures_ = Cur("151.67");
    absence_ = Cur(c.absence);
    ASSERT_EQ(Calcul(false), 0) << GetMessageErreur();
    EXPECT_EQ(mCumul[10], Cur(c.brut));
    EXPECT_EQ(mSmicReduction, Cur("1823.07"));
    EXPECT_EQ(mCoefReduction, Cur(c.coefficient));
    EXPECT_EQ(mCumul[150], Cur(c.reduction));
    if (mCumul[150] != Currency()) {
      EXPECT_EQ(mCumul[151], Cur("2000"));
      EXPECT_EQ(mCumul[152], Cur("22.82"));
      EXPECT_EQ(mCodesTable2[9], 1);
      EXPECT_EQ(mCodesTable2[17], 1);
    }
    bool consomme = false;
    for (int16_t i = 1; i <= kDernierElement; ++i) {
      if (mElemRub[i].ToText() == "1026") consomme = mElemCode[i] == 0;
    }
    EXPECT_TRUE(consomme);
  }
}

// A titular at index 400 with a standing bonus of 300.00, then the same with 10 NBI points, then a
// titular whose bonuses to date exceed 20 % of the index salary to date: the civil servants'
// employer lines, the pension on the index salary and on the NBI, and the additional pension.
TEST_P(BulletinCompletTest, TitularContributionLines) {
  struct Ligne {
    const char* cle;
    const char* base;
    const char* montant;
    const char* basePat;
    const char* montantPat;
  };
  struct Case {
    const char* nom;
    const char* nbi;           // NBI amount of the upper pass, cells 11 and 82
    const char* primeMars;     // March's bonus
    const char* declareAnnee;  // additional-pension base declared to date, cell 56
    std::vector<Ligne> lignes;
    std::vector<std::pair<int, const char*>> cellules;
  };
  const Case cases[] = {
      // Social-security base (cell 13) 1,969.11 + 300.00 = 2,269.11: health 8.88 % = 201.4969
      // -> 201.50, solidarity for autonomy 0.30 % = 6.8073 -> 6.81, family 5.25 % = 119.1283 ->
      // 119.13. Pension on 1,969.11: 11.10 % = 218.5712
      // -> 218.57, employer 37.65 % = 741.3699 -> 741.37; solidarity (ATIACL) 0.40 % = 7.8764
      // -> 7.88. Additional pension: bonuses to date 2,269.11 + 5 x 2,269.11 - 6 x 1,969.11 =
      // 1,800.00, under 20 % of 6 x 1,969.11 = 2,362.932, less the 1,500.00 declared: 300.00 at
      // 5 % and 5 % = 15.00 and 15.00.
      {"index 400 with a bonus of 300.00",
       "0",
       "300",
       "1500",
       {{"106", "0", "0", "2269.11", "201.50"},
        {"111", "0", "0", "2269.11", "6.81"},
        {"109", "0", "0", "2269.11", "119.13"},
        {"120", "1969.11", "218.57", "1969.11", "741.37"},
        {"121", "0", "0", "1969.11", "7.88"},
        {"1215", "300", "15", "300", "15"},
        // The lower pass's employer items on the titular base of cell 13, 2,269.11: 0.90 % =
        // 20.42199 -> 20.42, 0.80 % = 18.15288 -> 18.15.
        {"200", "0", "0", "2269.11", "20.42"},
        {"201", "0", "0", "2269.11", "18.15"}},
       {{20, "1969.11"},
        {46, "218.57"},
        {56, "300"},
        {57, "15"},
        {83, "1969.11"},
        {90, "2269.11"},
        {177, "0"}}},
      // 10 points: 10 x 5,907.34 / 100 / 12 = 49.2278, cut to 49.22, in the gross and cells 11,
      // 20 and 82, and out of the base of item 120 (2,018.33 - 49.22 = 1,969.11); the stored cell
      // 20 leaves out the NBI base of cell 177 again. Item 1207 on 49.22: 11.10 % =
      // 5.4634 -> 5.46, 37.65 % = 18.5313 -> 18.53. Cell 13: 2,318.33; health 8.88 % = 205.8677
      // -> 205.87, family 5.25 % = 121.7123 -> 121.71. The additional pension's cap leaves the NBI
      // out: bonuses 2,318.33 + 5 x 2,269.11 - 6 x 1,969.11 - 49.22 = 1,800.00 as above.
      {"with 10 NBI points",
       "49.22",
       "300",
       "1500",
       {{"106", "0", "0", "2318.33", "205.87"},
        {"109", "0", "0", "2318.33", "121.71"},
        {"120", "1969.11", "218.57", "1969.11", "741.37"},
        {"1207", "49.22", "5.46", "49.22", "18.53"},
        {"121", "0", "0", "1969.11", "7.88"},
        {"1215", "300", "15", "300", "15"}},
       {{20, "1969.11"}, {46, "218.57"}, {177, "49.22"}, {178, "5.46"}, {56, "300"}}},
      // March's bonus of 3,030.89: bonuses to date 300 + 4 x 300 + 3,030.89 = 4,530.89 above the
      // cap of 2,362.932 -> 2,362.93; declared to date 2 x 300 + 581.47 (March at 20 % of 3 x
      // 1,969.11 = 1,181.466, 1,181.47 in all) + 2 x 300 = 1,781.47: this month 581.46, 5 % =
      // 29.073 -> 29.07.
      {"bonuses above 20 % of the index salary to date",
       "0",
       "3030.89",
       "1781.47",
       {{"120", "1969.11", "218.57", "1969.11", "741.37"},
        {"1215", "581.46", "29.07", "581.46", "29.07"}},
       {{56, "581.46"}, {57, "29.07"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nom);
    if (&c != cases) {
      // A fresh database for each employer's data.
      testing::DbTest::TearDown();
      testing::DbTest::SetUp();
    }
    Prepare(employer::kFullTimeCivilServant, EmployeurTitulaire(c.primeMars, c.declareAnnee));
    nbi_ = Cur(c.nbi);
    ASSERT_EQ(Calcul(false), 0) << GetMessageErreur();
    for (const Ligne& l : c.lignes) {
      SCOPED_TRACE(l.cle);
      int16_t n = 1;
      while (n <= mNbLignes && mLigRub[n].ToText() != l.cle) ++n;
      ASSERT_LE(n, mNbLignes);
      EXPECT_EQ(mLigBaseOuv[n], Cur(l.base));
      EXPECT_EQ(mLigMontOuv[n], Cur(l.montant));
      EXPECT_EQ(mLigBasePat[n], Cur(l.basePat));
      EXPECT_EQ(mLigMontPat[n], Cur(l.montantPat));
    }
    for (const auto& [k, v] : c.cellules) EXPECT_EQ(mCumul[k], Cur(v)) << "cell " << k;
    EXPECT_EQ(Montant("1207") != Currency(), Cur(c.nbi) != Currency());
    int lignes111 = 0;
    for (int16_t n = 1; n <= mNbLignes; ++n) lignes111 += mLigRub[n].ToText() == "111" ? 1 : 0;
    EXPECT_EQ(lignes111, 1);
  }
}

// The contract agent at index 400, full time, through the driver: gross 1,969.11, all of it under
// the month's ceiling, with the fixture's rates. The commune's transport item is at 2 %; the
// employee has no housing-fund mode (element 1013), so no FNAL line.
TEST_P(BulletinCompletTest, ContractAgentContributionLines) {
  Prepare(employer::kContractAgent);
  ASSERT_EQ(Calcul(false), 0) << GetMessageErreur();
  struct Attendu {
    const char* cle;
    const char* ouvrier;   // worker amount
    const char* patronal;  // employer amount
  };
  const Attendu attendus[] = {
      // 0.40 % of 1,969.11 = 7.876 -> 7.88; 9.02 % = 177.614 -> 177.61
      {"104", "7.88", "177.61"},
      // 0.30 % = 5.907 -> 5.91
      {"111", "0", "5.91"},
      // 6.90 % = 135.869 -> 135.87; 8.55 % = 168.359 -> 168.36
      {"105", "135.87", "168.36"},
      // 5.25 % = 103.378 -> 103.38
      {"109", "0", "103.38"},
      // 2.80 % = 55.135 -> 55.14; 4.20 % = 82.703 -> 82.70
      {"125", "55.14", "82.70"},
      // 2 % = 39.382 -> 39.38
      {"130", "0", "39.38"},
      // 1.50 % = 29.537 -> 29.54
      {"115", "0", "29.54"},
      // The lower pass's employer items on cells 12 + 13: 0.90 % = 17.72199 -> 17.72, 0.80 % =
      // 15.75288 -> 15.75.
      {"200", "0", "17.72"},
      {"201", "0", "15.75"},
  };
  for (const Attendu& a : attendus) {
    SCOPED_TRACE(a.cle);
    int16_t n = 1;
    while (n <= mNbLignes && mLigRub[n].ToText() != a.cle) ++n;
    ASSERT_LE(n, mNbLignes);
    EXPECT_EQ(mLigMontOuv[n], Cur(a.ouvrier));
    EXPECT_EQ(mLigMontPat[n], Cur(a.patronal));
  }
  for (int16_t n = 1; n <= mNbLignes; ++n) {
    EXPECT_NE(mLigRub[n].ToText(), "113");
    EXPECT_NE(mLigRub[n].ToText(), "126");
  }
}

REMUVAX_DB_TEST_SUITE(BulletinCompletTest);

}  // namespace
}  // namespace remuvax
