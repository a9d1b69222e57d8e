// The CSG compensation allowance and what it reads of the employee's earlier payslips, on SQLite
// and MariaDB. Situation 100 is the employee computed; 103 was made from it (IDSITUINIT), and so
// counts as its linked situation.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "driver/calc.h"
#include "employee/agent.h"
#include "fixtures/employer.h"
#include "fixtures/fixture.h"
#include "reference/periode.h"
#include "reference/rubriques_col.h"
#include "runtime/utils_number.h"
#include "runtime/vb_date.h"
#include "runtime/vb_error.h"
#include "testing/db_support.h"

namespace remuvax {
namespace {

namespace emp = fixtures::employer;

Currency C(const char* texte) { return *Currency::Parse(texte); }

constexpr int kSitu = emp::kArchivedSituation;  // 100
constexpr int kLiee = emp::kContractAgent;      // 103, made from 100
const char* const kLibelleICCSG = "Indemnité compensatrice de la hausse de la CSG";
const char* const kLibelleICCSR = "Rappel d'indemnité compensatrice de la CSG";

std::string Jour(int aa, int mm, int jj) { return FormatSqlDate(DateSerial(aa, mm, jj)); }

class IndemniteCSGTest : public testing::DbTest, public Calc {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    f_ = fixtures::Fixture::Employer();
  }
  void TearDown() override {
    mBaseDonnees.reset();
    DbTest::TearDown();
  }

  // The period of a month before 2026 (id yymm), added once.
  int IdPeriode(int aa, int mm) {
    const int id = (aa % 100) * 100 + mm;
    if (periodes_.insert(id).second) {
      f_.Add("QIRGPERIOD", {{"ID", id},
                            {"IDETABLISSEMENT", emp::kEstablishment},
                            {"DATEDEBUT", Jour(aa, mm, 1)},
                            {"DATEFIN", FormatSqlDate(DateSerial(aa, mm + 1, 1) - 1)},
                            {"AA", aa},
                            {"MM", mm},
                            {"FERME", "1"}});
    }
    return id;
  }
  void Cumul(int situ, int aa, int mm, std::vector<fixtures::Field> cellules) {
    std::vector<fixtures::Field> champs = {
        {"IDPERIODE", IdPeriode(aa, mm)}, {"ID", ++id_}, {"IDSITU", situ}};
    champs.insert(champs.end(), cellules.begin(), cellules.end());
    f_.Add("QIRGPCUMUL", champs);
  }
  void Ligne(int situ, int aa, int mm, const char* rubrique, const char* montant,
             const char* base = "0") {
    f_.Add("QIRGPLIGNES", {{"IDPERIODE", IdPeriode(aa, mm)},
                           {"ID", ++id_},
                           {"IDSITU", situ},
                           {"NORDRE", 1},
                           {"NRUBRIQUE", rubrique},
                           {"LIBELLE", "Ligne"},
                           {"BASEOUV", base},
                           {"MONTOUV", montant}});
  }
  void Variable(int situ, int aa, int mm, const char* base, const char* taux, const char* montant,
                const char* libelle = "ICCSG stockée") {
    f_.Add("QIRGPVARIABLES", {{"ID", ++id_},
                              {"IDSITU", situ},
                              {"IDENTREPRISE", 0},
                              {"NRUBRIQUE", "ICCSG"},
                              {"NORDRE", 1},
                              {"LIBELLE", libelle},
                              {"PDEBUT", Jour(aa, mm, 1)},
                              {"PFIN", FormatSqlDate(DateSerial(aa, mm + 1, 1) - 1)},
                              {"BASE_E", base},
                              {"TAUX_E", taux},
                              {"MONT_E", montant}});
  }

  // Builds the database and computes situation `situ` for the month aa-mm: a titular of
  // population "10" and job category "B", nothing written yet.
  void Charge(int aa, int mm) {
    LoadFixture(f_);
    mBaseDonnees = std::shared_ptr<BaseDonnees>(&db(), [](BaseDonnees*) {});
    mRubriques = std::make_shared<RubriquesCol>();
    ASSERT_TRUE(mRubriques->LoadRubriques(db(), emp::kEnterprise));
    mPeriode = std::make_shared<Periode>();
    mPeriode->AA = static_cast<int16_t>(aa);
    mPeriode->MM = static_cast<int16_t>(mm);
    mAgent = std::make_shared<Agent>();
    Nouveau(kSitu);
  }
  void Nouveau(int situ) {
    InitVariablesGlobalesCalc();
    mIdSitu = situ;
    mCCAL = "1";
    mAgent->mDSU_CODEPOP = "10";
    mAgent->mCadreEmploi = "B";
  }

  struct Vue {
    std::string rubrique, libelle;
    Currency base, montant;
    bool operator==(const Vue&) const = default;
    friend void PrintTo(const Vue& v, std::ostream* os) {
      *os << v.rubrique << " \"" << v.libelle << "\" " << v.base.ToString() << " "
          << v.montant.ToString();
    }
  };
  std::vector<Vue> Lignes() const {
    std::vector<Vue> v;
    for (int16_t i = 1; i <= mNbLignes; ++i) {
      v.push_back({mLigRub[i].ToText(), mLigLibelle[i], mLigBaseOuv[i], mLigMontOuv[i]});
    }
    return v;
  }
  struct Rang {
    bool maj;
    std::string rubrique, libelle;
    Currency base, taux, montant;
    bool operator==(const Rang&) const = default;
    friend void PrintTo(const Rang& r, std::ostream* os) {
      *os << (r.maj ? "UPD " : "INS ") << r.rubrique << " \"" << r.libelle << "\" "
          << r.base.ToString() << " " << r.taux.ToString() << " " << r.montant.ToString();
    }
  };
  // The queued rows; every one belongs to the pay month of the computed situation.
  std::vector<Rang> Rangs() const {
    std::vector<Rang> v;
    for (const VariableCalculee& r : mVariablesCalculees) {
      EXPECT_EQ(r.idSitu, mIdSitu);
      EXPECT_EQ(r.debut, DateSerial(mPeriode->AA, mPeriode->MM, 1));
      EXPECT_EQ(r.fin, DateSerial(mPeriode->AA, mPeriode->MM + 1, 1) - 1);
      v.push_back({r.maj, r.rubrique, r.libelle, r.base, r.taux, r.montant});
    }
    return v;
  }

  fixtures::Fixture f_;
  std::set<int> periodes_;
  int id_ = 50000;
};

TEST_P(IndemniteCSGTest, IncomesOf2017AndOfAYear) {
  // 100: the twelve months of 2017 at 2500, charges of items 134 (10 a month), 1431 (5 in March),
  // 104's base (2000 a month) and the pattern "135*" of the item's method (7 in May).
  for (int mm = 1; mm <= 12; ++mm) {
    Cumul(kSitu, 2017, mm, {{"C410", "2500"}, {"C493", mm == 12 ? "100" : "50"}});
    Ligne(kSitu, 2017, mm, "134", "10");
    Ligne(kSitu, 2017, mm, "104", "0", "2000");
  }
  Ligne(kSitu, 2017, 3, "1431", "5");
  Ligne(kSitu, 2017, 5, "1352", "7");
  Ligne(kSitu, 2017, 5, "1999", "1000");  // counted nowhere
  Ligne(kSitu, 2018, 1, "134", "1000");   // another year
  // 101: June to December 2017 at 2100 (a month of 0 does not count), item 134 at 14.
  for (int mm = 6; mm <= 12; ++mm) {
    Cumul(emp::kFullTimeCivilServant, 2017, mm, {{"C410", "2100"}, {"C493", "80"}});
    Ligne(emp::kFullTimeCivilServant, 2017, mm, "134", "14");
  }
  Cumul(emp::kFullTimeCivilServant, 2017, 5, {{"C410", "0"}});
  // 102: January to November 2017 only.
  for (int mm = 1; mm <= 11; ++mm) Cumul(emp::kPartTimeCivilServant, 2017, mm, {{"C410", "2000"}});
  f_.Add("QIRGPRUBMETH", {{"IDENTREPRISE", emp::kCommonEnterprise},
                          {"CLERUB", "ICCSG"},
                          {"NORDRE", 1},
                          {"METHODE", "ICCSGCHARGES_135*"}});
  Charge(2019, 6);
  struct Cas {
    int situ;
    int mois;
    const char *revenu, *charges, *c493, *annee2017;
  } const cas[] = {
      // 12 x 2500 = 30000; 12 x 10 + 5 + 7 + 24000 x 0.75 / 100 (180) = 312.
      {kSitu, 12, "30000", "312", "100", "30000"},
      // 7 x 2100 = 14700 and 7 x 14 = 98, each x 12 / 7: 25200 and 168.
      {emp::kFullTimeCivilServant, 7, "25200", "168", "80", "25200"},
      // No December: no 2017 income; the year's income needs no December (11 x 2000 x 12 / 11).
      {emp::kPartTimeCivilServant, 0, "0", "0", "0", "24000"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.situ);
    Nouveau(c.situ);
    const RevenusICCSG r = get_Revenus_2017();
    EXPECT_EQ(r.mois, c.mois);
    EXPECT_EQ(r.revenu, C(c.revenu));
    EXPECT_EQ(r.charges, C(c.charges));
    EXPECT_EQ(r.c493, C(c.c493));
    EXPECT_EQ(get_Revenus_annee(2017), C(c.annee2017));
  }
  // A year without any month: 0, not a division by zero.
  EXPECT_EQ(get_Revenus_annee(2016), Currency());
  EXPECT_EQ(ReadLog().find("++ERREUR++"), std::string::npos);
}

TEST_P(IndemniteCSGTest, ContinuityOfTheMonthsPaid) {
  struct Cas {
    int situ;
    std::vector<int> mois;  // yyyymm of the ICCSG lines paid
    bool continu;
  } const cas[] = {
      {kSitu, {201910, 201911, 201912, 202001}, true},  // January 2020 itself is not looked at
      {emp::kFullTimeCivilServant, {201910, 201912}, false},
      {emp::kPartTimeCivilServant, {201912}, false},   // a single month is no series
      {emp::kContractAgent, {201910, 201911}, false},  // the series stops before December
      {emp::kElectedOfficial, {}, false},
      {emp::kMinimumIndexCivilServant, {201811, 201812, 201901}, false},
  };
  for (const Cas& c : cas) {
    for (int m : c.mois) Ligne(c.situ, m / 100, m % 100, "ICCSG", "23.12");
  }
  // A line of 0 does not count as paid: 104 then reads as 2019-11 and 2019-12 only.
  Ligne(emp::kElectedOfficial, 2019, 11, "ICCSG", "0");
  Charge(2020, 1);
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.situ);
    Nouveau(c.situ);
    EXPECT_EQ(get_continuite_ICCSG(), c.continu);
  }
}

TEST_P(IndemniteCSGTest, TheMonthsVariableComesFromThePreviousMonthOnce) {
  Variable(kSitu, 2020, 2, "30000", "250", "23.1247", "ICCSG de février");
  Variable(kLiee, 2020, 2, "1", "1", "1");  // the own situation's row comes first
  Variable(emp::kFullTimeCivilServant, 2019, 12, "9", "9", "9");  // two months back: not read
  Variable(kLiee, 2019, 12, "20000", "0.76", "12.65", "ICCSG liée");
  Cumul(kSitu, 2017, 12, {{"C410", "2500"}, {"C493", "100"}});
  Cumul(kSitu, 2018, 3, {{"C410", "2500"}, {"C493", "60"}, {"C405", "0"}});
  Charge(2020, 3);
  VariableICCSG v = get_Variable_ICCSG();
  ASSERT_TRUE(v.trouve);
  EXPECT_EQ(v.source, "PREC");
  EXPECT_EQ(v.libelle, "ICCSG de février");
  EXPECT_EQ(v.base, C("30000"));
  EXPECT_EQ(v.taux, C("250"));
  EXPECT_EQ(v.montant, C("23.1247"));
  EXPECT_EQ(v.c493, C("100"));  // December 2017's rate
  EXPECT_EQ(Rangs(), (std::vector<Rang>{{false, "ICCSG", "ICCSG de février", C("30000"), C("250"),
                                         C("23.1247")}}));
  // The copy is the pay month's own row now, and is not queued twice.
  v = get_Variable_ICCSG();
  EXPECT_EQ(v.source, "EC");
  EXPECT_EQ(v.montant, C("23.1247"));
  EXPECT_EQ(Rangs().size(), 1u);
  EXPECT_TRUE(ExisteVariableRub("ICCSG", 2020, 3, "courante"));
  EXPECT_FALSE(ExisteVariableRub("ICCSR", 2020, 3, "courante"));

  // 101 in February: nothing of its own in January, and no situation was made from it.
  Nouveau(emp::kFullTimeCivilServant);
  mPeriode->MM = 2;
  EXPECT_FALSE(get_Variable_ICCSG().trouve);
  // 100 in January: its own December is missing, the linked situation's is taken; the reference
  // rate falls back on the first month from 2018.
  Exec("DELETE FROM QIRGPCUMUL WHERE IDSITU = 100 AND IDPERIODE = 1712");
  Nouveau(kSitu);
  mPeriode->MM = 1;
  v = get_Variable_ICCSG();
  ASSERT_TRUE(v.trouve);
  EXPECT_EQ(v.source, "PREC");
  EXPECT_EQ(v.montant, C("12.65"));
  EXPECT_EQ(v.c493, C("60"));
  EXPECT_TRUE(ExisteVariableRub("ICCSG", 2019, 12, "liee"));
  EXPECT_FALSE(ExisteVariableRub("ICCSG", 2019, 11, "liee"));
}

TEST_P(IndemniteCSGTest, FirstComputationFrom2017Income) {
  for (int mm = 1; mm <= 12; ++mm) Cumul(kSitu, 2017, mm, {{"C410", "2500"}, {"C493", "100"}});
  Ligne(kSitu, 2017, 12, "134", "250");
  Charge(2019, 6);
  struct Cas {
    const char* cadre;
    bool paye;
  } const cas[] = {{"B", true}, {"A1", false}, {"A", false}};
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.cadre);
    Nouveau(kSitu);
    mAgent->mCadreEmploi = c.cadre;
    EXPECT_EQ(CalculICCSG(), 0);
    if (!c.paye) {
      EXPECT_EQ(mNbLignes, 0);
      EXPECT_TRUE(mVariablesCalculees.empty());
      continue;
    }
    // 30000 x 1.6702 / 100 = 501.06; (501.06 - 250) x 1.1053 / 12 = 277.496618 / 12 = 23.12471...
    EXPECT_EQ(mMontant, Currency());  // the writer cleared the line
    ASSERT_EQ(mNbLignes, 1);
    EXPECT_EQ(mLigRub[1].ToText(), "ICCSG");
    EXPECT_EQ(mLigMontOuv[1], C("23.12"));  // the line is paid to the cent
    EXPECT_EQ(mCumul[193], C("23.1247"));
    EXPECT_EQ(mCumul[195], C("30000"));
    EXPECT_EQ(mCumul[196], C("30000"));
    EXPECT_EQ(mCumul[197], C("250"));
    EXPECT_EQ(mCumul[198], Currency());
    EXPECT_EQ(
        Rangs(),
        (std::vector<Rang>{{false, "ICCSG", kLibelleICCSG, C("30000"), C("250"), C("23.1247")}}));
  }
}

TEST_P(IndemniteCSGTest, FirstComputationOf2018WithBackPayOfUnpaidDays) {
  // May 2018 had 12 unpaid days; June is the month before July's payslip, so not read.
  Cumul(kSitu, 2018, 5, {{"C410", "2000"}, {"C599", "-12"}});
  Cumul(kSitu, 2018, 6, {{"C410", "2000"}});
  Charge(2018, 7);
  mTotalMontantOuv = C("2000");
  mCumul[32] = C("100");
  EXPECT_EQ(CalculICCSG(), 0);
  // No earlier month without unpaid days: this payslip's 2000 less 100 of benefits in kind.
  // 1900 x 0.76 / 100 = 14.44; May's back pay 14.44 x 18 / 30 = 8.664, 8.66.
  const std::string rappel = std::string(kLibelleICCSR) + ": 18jours 5-2018";
  EXPECT_EQ(Lignes(), (std::vector<Vue>{{"ICCSR", rappel, C("14.44"), C("8.66")},
                                        {"ICCSG", kLibelleICCSG, Currency(), C("14.44")}}));
  EXPECT_EQ(mCumul[195], C("1900"));
  EXPECT_EQ(mCumul[198], C("0.76"));
  EXPECT_EQ(mCumul[197], Currency());
  EXPECT_EQ(Rangs(),
            (std::vector<Rang>{{false, "ICCSR", rappel, C("14.44"), C("0.6"), C("8.66")},
                               {false, "ICCSG", kLibelleICCSG, C("1900"), C("0.76"), C("14.44")}}));
}

TEST_P(IndemniteCSGTest, MonthlyLineFromTheStoredVariable) {
  Variable(kSitu, 2019, 6, "30000", "250", "23.1247");
  Variable(emp::kFullTimeCivilServant, 2019, 6, "1900", "0.76", "14.44");
  Cumul(kSitu, 2017, 12, {{"C410", "2500"}, {"C493", "100"}});
  Cumul(emp::kFullTimeCivilServant, 2017, 12, {{"C410", "2000"}, {"C493", "100"}});
  Charge(2019, 6);
  struct Cas {
    const char* nom;
    int situ;
    const char* quotite;  // cell 93
    const char* jours1;   // mJoursICCSG1
    const char* absence;  // mAbsence
    const char *montant, *base, *taux, *c197, *c198;
  } const cas[] = {
      // Full time, nothing unpaid: the stored amount (the line pays 23.12), no base, no rate.
      {"plein", kSitu, "100", "0", "0", "23.1247", "0", "0", "250", "0"},
      // 80 % against 100 %: q = 0.8, f = 60 x 0.8 / 60 = 0.8; 23.1247 x 0.8 = 18.49976, 18.50.
      {"80 %", kSitu, "80", "0", "0", "18.50", "23.1247", "0.8", "250", "0.8"},
      // One day paid elsewhere: n = 2, f = 58 / 60 = 0.96666..., 0.9667;
      // 23.1247 x 0.9667 = 22.35464..., 22.35.
      {"un jour", kSitu, "100", "1", "0", "22.35", "23.1247", "0.9667", "250", "0.9667"},
      // Three days absent (-3): n = 6, f = 54 / 60 = 0.9; 23.1247 x 0.9 = 20.81223, 20.81.
      {"absence", kSitu, "100", "0", "-3", "20.81", "23.1247", "0.9", "250", "0.9"},
      // A 2018-method variable: its 0.76 goes into cell 198, cell 197 is left alone.
      {"0,76", emp::kFullTimeCivilServant, "0", "0", "0", "14.44", "0", "0", "7", "0.76"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    Nouveau(c.situ);
    mCumul[93] = C(c.quotite);
    mJoursICCSG1 = C(c.jours1);
    mAbsence = C(c.absence);
    mCumul[197] = C("7");
    EXPECT_EQ(CalculICCSG(), 0);
    ASSERT_EQ(mNbLignes, 1);
    EXPECT_EQ(mLigLibelle[1], "ICCSG stockée");
    EXPECT_EQ(mLigMontOuv[1], ArrondiCur(C(c.montant), 2));
    EXPECT_EQ(mLigBaseOuv[1], C(c.base));
    EXPECT_EQ(mLigTauxOuv[1], C(c.taux));
    EXPECT_EQ(mCumul[193], C(c.montant));
    EXPECT_EQ(mCumul[195],
              C(c.base) > Currency() ? C(c.base) : C(c.situ == kSitu ? "30000" : "1900"));
    EXPECT_EQ(mCumul[197], C(c.c197));
    EXPECT_EQ(mCumul[198], C(c.c198));
    EXPECT_TRUE(mVariablesCalculees.empty());  // the month's own variable: nothing to store
  }
}

TEST_P(IndemniteCSGTest, March2020BackPayFromTheLinkedDecemberRaisedByThe2019Income) {
  Variable(kLiee, 2019, 12, "1900", "0.76", "100", "ICCSG de décembre");
  Variable(kSitu, 2020, 1, "1900", "0.76", "100");
  Variable(kSitu, 2020, 2, "1900", "0.76", "100");
  // 2018: 24000 over the year; 2019: 2100 in December alone, 25200 a year; r = 1.05.
  for (int mm = 1; mm <= 12; ++mm) Cumul(kSitu, 2018, mm, {{"C410", "2000"}, {"C493", "100"}});
  Cumul(kSitu, 2019, 12, {{"C410", "2100"}, {"C493", "100"}});
  Charge(2020, 3);
  EXPECT_EQ(CalculICCSG(), 0);
  // December raised: 100 x 1.05 = 105.00, base 1900 x 1.05 = 1995; January and February paid 100:
  // 5.00 each on a base of 105. March pays the raised allowance.
  EXPECT_EQ(Lignes(), (std::vector<Vue>{{"ICCSR", "Rappel ICCSG janvier 2020", C("105"), C("5")},
                                        {"ICCSR", "Rappel ICCSG février 2020", C("105"), C("5")},
                                        {"ICCSG", "ICCSG de décembre", Currency(), C("105")}}));
  // 5 / 105 = 0.047619..., 0.0476 as a stored rate.
  EXPECT_EQ(Rangs(),
            (std::vector<Rang>{
                {false, "ICCSR", "Rappel ICCSG janvier 2020", C("105"), C("0.0476"), C("5")},
                {false, "ICCSR", "Rappel ICCSG février 2020", C("105"), C("0.0476"), C("5")},
                {false, "ICCSG", "ICCSG de décembre", C("1995"), C("0.76"), C("105")}}));

  // Once March's back pay is stored, a recalculation pays March without paying it back again.
  Exec(
      "INSERT INTO QIRGPVARIABLES (IDSITU, IDENTREPRISE, NRUBRIQUE, NORDRE, LIBELLE, PDEBUT, PFIN,"
      " MONT_E) VALUES (100, 0, 'ICCSR', 1, 'Rappel ICCSG janvier 2020', '2020-03-01',"
      " '2020-03-31', 5)");
  Nouveau(kSitu);
  EXPECT_EQ(CalculICCSG(), 0);
  ASSERT_EQ(mNbLignes, 1);
  EXPECT_EQ(mLigRub[1].ToText(), "ICCSG");
}

TEST_P(IndemniteCSGTest, January2020RaisesThePreviousMonthsAllowance) {
  Variable(kSitu, 2019, 12, "1900", "0.76", "100");
  Cumul(kSitu, 2018, 12, {{"C410", "2000"}});  // 24000 a year
  Cumul(kSitu, 2019, 12, {{"C410", "2100"}});  // 25200: r = 1.05
  Charge(2020, 1);
  EXPECT_EQ(CalculICCSG(), 0);
  // 100 x 1.05 = 105 and 1900 x 1.05 = 1995, stored into the January copy before it is written.
  EXPECT_EQ(Lignes(), (std::vector<Vue>{{"ICCSG", "ICCSG stockée", Currency(), C("105")}}));
  EXPECT_EQ(Rangs(),
            (std::vector<Rang>{{false, "ICCSG", "ICCSG stockée", C("1995"), C("0.76"), C("105")}}));
}

TEST_P(IndemniteCSGTest, From2020OnTheFirstComputationIsRaisedByThe2019Income) {
  for (int mm = 1; mm <= 12; ++mm) {
    Cumul(kSitu, 2017, mm, {{"C410", "2500"}, {"C493", "100"}});
    Cumul(kSitu, 2018, mm, {{"C410", "2000"}, {"C493", "100"}});  // 24000 a year
  }
  Ligne(kSitu, 2017, 12, "134", "250");
  Cumul(kSitu, 2019, 12, {{"C410", "2100"}});  // 2100 x 12 = 25200: r = 1.05
  Charge(2021, 3);
  EXPECT_EQ(CalculICCSG(), 0);
  // (501.06 - 250) x 1.1053 / 12 = 23.1247; x 1.05 = 24.280935, 24.2809 (the line 24.28);
  // 30000 x 1.05 = 31500.
  EXPECT_EQ(Lignes(), (std::vector<Vue>{{"ICCSG", kLibelleICCSG, Currency(), C("24.28")}}));
  EXPECT_EQ(mCumul[193], C("24.2809"));
  EXPECT_EQ(mCumul[195], C("31500"));
  EXPECT_EQ(mCumul[196], C("31500"));
  EXPECT_EQ(mCumul[197], C("250"));
  EXPECT_EQ(
      Rangs(),
      (std::vector<Rang>{{false, "ICCSG", kLibelleICCSG, C("31500"), C("250"), C("24.2809")}}));
}

TEST_P(IndemniteCSGTest, February2020PaysJanuaryBackOnly) {
  Variable(kLiee, 2019, 12, "1900", "0.76", "100", "ICCSG de décembre");
  Variable(kSitu, 2020, 1, "1900", "0.76", "100", "ICCSG de janvier");
  Cumul(kSitu, 2018, 12, {{"C410", "2000"}});  // 24000 a year
  Cumul(kSitu, 2019, 12, {{"C410", "2100"}});  // 25200: r = 1.05
  Charge(2020, 2);
  EXPECT_EQ(CalculICCSG(), 0);
  // December raised to 105: January paid back 105 - 100 = 5; February pays January's 100 and
  // records no raised allowance of its own (that is March's).
  EXPECT_EQ(Lignes(), (std::vector<Vue>{{"ICCSR", "Rappel ICCSG janvier 2020", C("105"), C("5")},
                                        {"ICCSG", "ICCSG de janvier", Currency(), C("100")}}));
  EXPECT_EQ(Rangs(),
            (std::vector<Rang>{
                {false, "ICCSR", "Rappel ICCSG janvier 2020", C("105"), C("0.0476"), C("5")},
                {false, "ICCSG", "ICCSG de janvier", C("1900"), C("0.76"), C("100")}}));
}

TEST_P(IndemniteCSGTest, FailedReads) {
  Charge(2019, 6);
  Exec("ALTER TABLE QIRGPCUMUL RENAME TO QIRGPCUMUL_X");
  // The income readers trap their error and log it under their name and the situation, then raise
  // it: months that cannot be read are never months without income (an allowance of 0).
  EXPECT_THROW((void)get_Revenus_annee(2018), VbError);
  EXPECT_THROW((void)get_Revenus_2017(), VbError);
  EXPECT_THROW((void)get_Revenus_2018(), VbError);
  EXPECT_THROW(calc_rappel_Revenus_2018(C("100")), VbError);
  for (const char* ligne : {"get_Revenus_annee: 100 : ", "get_Revenus_2017: 100 : ",
                            "get_Revenus_2018: 100 : ", "calc_rappel_Revenus_2018: 100 : "}) {
    EXPECT_NE(ReadLog().find(std::string("++ERREUR++ ") + ligne), std::string::npos) << ligne;
  }
  Exec("ALTER TABLE QIRGPCUMUL_X RENAME TO QIRGPCUMUL");
  // Nor is a series of allowance months that cannot be read a broken series.
  Exec("ALTER TABLE QIRGPLIGNES RENAME TO QIRGPLIGNES_X");
  EXPECT_THROW((void)get_continuite_ICCSG(), VbError);
  EXPECT_NE(ReadLog().find("++ERREUR++ get_continuite_ICCSG: 100 : "), std::string::npos);
  Exec("ALTER TABLE QIRGPLIGNES_X RENAME TO QIRGPLIGNES");
  // The others raise, so that the pass stops instead of taking the failure for a missing row and
  // computing the allowance again.
  Exec("DROP TABLE QIRGPCUMUL");
  Exec("DROP TABLE QIRGPVARIABLES");
  EXPECT_THROW(CalculICCSG(), VbError);
  EXPECT_THROW(get_C493_Reference(), VbError);
}

TEST_P(IndemniteCSGTest, OvertimeSumsAndTheStoredWithholdingLine) {
  Cumul(kSitu, 2019, 3,
        {{"C439", "1"},
         {"C440", "2"},
         {"C441", "3"},
         {"C529", "4"},
         {"C433", "10"},
         {"C434", "20"},
         {"C435", "30"},
         {"C530", "40"}});
  Cumul(kSitu, 2019, 4,
        {{"C439", "0.5"},
         {"C440", "0"},
         {"C441", "0"},
         {"C529", "0"},
         {"C433", "7.25"},
         {"C434", "0"},
         {"C435", "0"},
         {"C530", "0"}});
  Cumul(kSitu, 2019, 5, {{"C439", "100"}, {"C440", "0"}, {"C441", "0"}, {"C529", "0"}});
  Cumul(kLiee, 2019, 4, {{"C439", "100"}, {"C440", "0"}, {"C441", "0"}, {"C529", "0"}});
  Ligne(kSitu, 2019, 4, "1931", "55.10", "1836.67");
  Charge(2019, 6);
  Exec("UPDATE QIRGPLIGNES SET TAUXOUV = 3 WHERE NRUBRIQUE = '1931'");
  // March and April, not May (ends after the span) nor another situation:
  // hours 1 + 2 + 3 + 4 + 0.5 = 10.5; amounts 10 + 20 + 30 + 40 + 7.25 = 107.25.
  EXPECT_EQ(getSommeCumul439(DateSerial(2019, 3, 1), DateSerial(2019, 4, 30)), C("10.5"));
  EXPECT_EQ(getSommeCumul433(DateSerial(2019, 3, 1), DateSerial(2019, 4, 30)), C("107.25"));
  // No month in the span: the sum over no row is 0.
  EXPECT_EQ(getSommeCumul439(DateSerial(2018, 1, 1), DateSerial(2018, 12, 31)), Currency());
  mDtDebut = DateSerial(2019, 4, 15);
  EXPECT_EQ(get_BaseOuv_1931(), C("1836.67"));
  EXPECT_EQ(get_TauxOuv_1931(), C("3"));
  mDtDebut = DateSerial(2019, 5, 1);
  EXPECT_EQ(get_BaseOuv_1931(), Currency());
}

REMUVAX_DB_TEST_SUITE(IndemniteCSGTest);

}  // namespace
}  // namespace remuvax
