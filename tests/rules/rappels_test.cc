// Back pay of the family supplement and of index points, repriced from the history rows of the
// small employer's part-time civil servant (situation 102: index 382, no NBI, working time 80 %,
// index 100 at 5907.34, family supplement paid 63.72 every month from January to May 2026), for
// the June payslip.
//
// Index salaries at 5907.34 (yearly amount to the cent, over 12, cut to the cent):
//   382: 5907.34 x 3.82 = 22566.0388 -> 22566.04 / 12 = 1880.5033 -> 1880.50
//   392: 5907.34 x 3.92 = 23156.7728 -> 23156.77 / 12 = 1929.7308 -> 1929.73
//   449: 5907.34 x 4.49 = 26523.9566 -> 26523.96 / 12 = 2210.33
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "driver/calc.h"
#include "employee/agent.h"
#include "fixtures/employer.h"
#include "fixtures/fixture.h"
#include "reference/bulletin.h"
#include "reference/periode.h"
#include "reference/rubriques_col.h"
#include "runtime/log.h"
#include "testing/calc_sur_base.h"
#include "testing/db_support.h"
#include "testing/rubriques_fixture.h"

namespace remuvax {
namespace {

namespace emp = fixtures::employer;

Currency Cur(const char* texte) { return *Currency::Parse(texte); }
Currency Cur(int64_t n) { return Currency::FromInt(n); }

class RappelsTest : public testing::DbTest, public Calc {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    fixture_ = fixtures::Fixture::Employer();
  }
  void TearDown() override {
    mBaseDonnees.reset();
    DbTest::TearDown();
  }
  // The June payslip of situation 102, after the history rows were changed as the test needs.
  void Prepare() {
    LoadFixture(fixture_);
    InitVariablesGlobalesCalc();
    mBaseDonnees = std::shared_ptr<BaseDonnees>(&db(), [](BaseDonnees*) {});
    mRubriques = std::make_shared<RubriquesCol>();
    mPeriode = std::make_shared<Periode>();
    mPeriode->IdEtablissement = emp::kEstablishment;
    mPeriode->AA = emp::kYear;
    mPeriode->MM = 6;
    mAgent = std::make_shared<Agent>();
    mIdSitu = emp::kPartTimeCivilServant;
    mCleMois = "202606";
    mNoRubrique = Variant(int32_t{1708});
    mParSFT1 = Cur("2.29");
    mParSFT2 = Cur("1.53");
    mParSFT3 = Cur("4.57");
    mBorneBasseSFT = Cur(449);
    mBorneHauteSFT = Cur(717);
    mValeurIndice100 = Cur("5907.34");
    mTabAgent[8] = Cur(2);
    mTabAgent[23] = Cur(100);
  }
  // Changes one month's history row of situation 102; a null value deletes the row.
  void Mois(int mois, const char* colonne, fixtures::FieldValue valeur) {
    fixtures::FixtureRow& r = fixture_.Row("QIRGPCUMUL", {{"IDPERIODE", emp::PeriodOfMonth(mois)},
                                                          {"IDSITU", emp::kPartTimeCivilServant}});
    r.Set(colonne, std::move(valeur));
  }
  void SansHistorique(int mois) {
    fixture_.Remove("QIRGPCUMUL", {{"IDPERIODE", emp::PeriodOfMonth(mois)},
                                   {"IDSITU", emp::kPartTimeCivilServant}});
  }
  std::string Commentaire() const { return mBulletin ? mBulletin->mCommentaire : ""; }

  fixtures::Fixture fixture_;
};

TEST_P(RappelsTest, FamilySupplementOverFourMonths) {
  // February to May for 2 + T(8) - 1 = 3 children. Index 382 is raised to the floor 449: 8 % of
  // 2210.33 = 176.8264, cut: 176.82; 1.53 + 176.82 + 3 x 4.57 = 192.06 for three children.
  //   February, at 80 %: 192.06 x 0.8 = 153.648 -> 153.65; paid 63.72: 89.93.
  //   March: paid 153.65 already, nothing.
  //   April: no history, skipped.
  //   May: no working time recorded, so the payslip's 100 %: 192.06; paid 100: 92.06.
  Mois(3, "C419", Cur("153.65"));
  Mois(5, "C419", Cur(100));
  Mois(5, "C493", Currency());
  SansHistorique(4);
  Prepare();
  SetNiveauTrace(1);
  mRubOBS2 = "Rappel SFT <BASE> enfant(s) sur <TAUX> mois";
  mMtSFT2 = Cur(7);
  mMtSFT1 = Cur(1);
  Currency mois = Cur(4);
  Currency enfants = Cur(2);
  std::string methode = "COMM=OBS";
  CalculRappelSFT(mois, enfants, methode);

  // 1 + 89.93 + 92.06.
  EXPECT_EQ(mMtSFT1, Cur("182.99"));
  const std::string detail =
      "Rappel SFT 2 enfant(s) sur 4 mois"
      "\r\nFévrier  2026       89,93"
      "\r\nMai  2026           92,06";
  EXPECT_EQ(mDetail, detail);
  // April is left out, and the payslip says so in front of the detail.
  EXPECT_EQ(Commentaire(),
            "Situation 102 : rubrique 1708 : pas d'historique pour 4/2026, le rappel ne couvre pas "
            "ce mois\r\n" +
                detail);
  EXPECT_EQ(mTopSansObservation, 0);
  // The caller's values, the working time and the month's supplement are as before.
  EXPECT_EQ(mois, Cur(4));
  EXPECT_EQ(enfants, Cur(2));
  EXPECT_EQ(mTabAgent[23], Cur(100));
  EXPECT_EQ(mMtSFT2, Cur(7));
  EXPECT_NE(ReadLog().find("Pas d'historique pour : 4/2026"), std::string::npos);
}

TEST_P(RappelsTest, FamilySupplementExchangesFewerMonthsThanChildren) {
  // One month and two children are exchanged: the months before June are two (April and May) and
  // the children 1 + T(8) - 1 = 2. At the floor: 3 % of 2210.33 = 66.3099, cut 66.30; 1.53 + 66.30
  // + 2 x 4.57 = 76.97, at 80 % 61.58; never below the supplement at the family-supplement index
  // (the floor here) in the hours share, 76.97 at 100 %. Paid 63.72: 13.25 a month.
  Prepare();
  mDetail = "avant";
  Currency mois = Cur(1);
  Currency enfants = Cur(2);
  std::string methode = "";
  CalculRappelSFT(mois, enfants, methode);
  EXPECT_EQ(mois, Cur(2));
  EXPECT_EQ(enfants, Cur(1));
  EXPECT_EQ(mMtSFT1, Cur("26.50"));
  // Without "OBS" the lines go after what the detail held and nothing is posted.
  EXPECT_EQ(mDetail, "avant\r\nAvril  2026         13,25\r\nMai  2026           13,25");
  EXPECT_EQ(Commentaire(), "");
  EXPECT_EQ(mTopSansObservation, 1);
  EXPECT_EQ(mTempCy1, Currency());
  EXPECT_EQ(mTabAgent[23], Cur(100));  // not the months' 80
}

TEST_P(RappelsTest, IndexPointsOverThreeMonthsAndAHalf) {
  // 10 points over "3.15": March counts 15 / 30, April and May whole months. S1 - S0 = 1929.73 -
  // 1880.50 = 49.23.
  //   Index salary: March 0.5 x 80 x 49.23 / 100 = 19.692 -> 19.69; April 39.384 -> 39.38; May has
  //   no working time recorded, so 100: 49.23.
  //   Overtime of April, 100: 100 x 1929.73 / 1880.50 - 100 = 2.6179 -> 2.62.
  //   Family supplement (index 392 inside 300..717, paid 63.72 > 2.29, share 80): (63.72 x 100 /
  //   80 = 79.65, less 1.53) x 80 / 100 = 62.496; 49.23 x 62.496 / 1880.50 = 1.63610 -> 1.6361;
  //   March 0.5 x 1.6361 = 0.818 -> 0.82, the other months 1.64.
  Mois(4, "C433", Cur(100));
  Mois(5, "C493", Currency());
  Prepare();
  mBorneBasseSFT = Cur(300);
  mQuotiteSFT = Cur(80);
  mTabAgent[23] = Cur(90);
  mRubOBS2 = "<BASE> points sur <TAUX> mois";
  mRappelPointsMt1 = Cur(1);
  Currency points = Cur(10);
  Currency mois = Cur("3.15");
  Currency zero;
  Currency heures;
  Currency sft;
  std::string methode = "OBS";
  CalculRappelPoints(points, mois, methode, zero, heures, sft);

  EXPECT_EQ(mois, Cur(3));
  EXPECT_EQ(mRappelPointsMt1, Cur("109.30"));  // 1 + 19.69 + 39.38 + 49.23
  EXPECT_EQ(mRappelPointsMt2, Cur("2.62"));
  EXPECT_EQ(mRappelPointsMt3, Cur("4.10"));  // 0.82 + 1.64 + 1.64
  const std::string detail =
      "10 points sur 3 mois"
      "\r\n15/30 Mars  2026 :19,69 SFT :0,82"
      "\r\nAvril  2026 :39,38 HS :2,62 SFT :1,64"
      "\r\nMai  2026 :49,23 SFT :1,64";
  EXPECT_EQ(mDetail, detail);
  EXPECT_EQ(Commentaire(), detail);
  EXPECT_EQ(mTabAgent[23], Cur(90));
}

TEST_P(RappelsTest, IndexPointsWithTheOldestMonthOutAndPartsSwitchedOff) {
  // "2.45": April counts nothing (45 days are 30 or more), May a whole month at 80 %: 39.38. The
  // overtime and family-supplement parts are switched off by the caller.
  Mois(4, "C433", Cur(100));
  Prepare();
  mBorneBasseSFT = Cur(300);
  mQuotiteSFT = Cur(80);
  Currency points = Cur(10);
  Currency mois = Cur("2.45");
  Currency zero;
  Currency heures = Cur(1);
  Currency sft = Cur(1);
  std::string methode = "";
  CalculRappelPoints(points, mois, methode, zero, heures, sft);
  EXPECT_EQ(mois, Cur(2));
  EXPECT_EQ(mDetail, "\r\nAvril  2026 :0,00\r\nMai  2026 :39,38");
  EXPECT_EQ(mRappelPointsMt1, Cur("39.38"));
  EXPECT_EQ(mRappelPointsMt2, Currency());
  EXPECT_EQ(mRappelPointsMt3, Currency());
  EXPECT_EQ(Commentaire(), "");
}

TEST_P(RappelsTest, AMonthWithoutIndexPaysOnlyThePointsInsteadOfDividingByZero) {
  // A history month without index has no index salary to reprice in proportion: the points are
  // paid (5907.34 x 0.10 = 590.734 -> 590.73 / 12 = 49.2275 -> 49.22, at 80 %: 39.376 -> 39.38)
  // and the overtime and family-supplement parts are 0 instead of a division by zero.
  Mois(5, "INDM", Currency());
  Mois(5, "C433", Cur(100));
  Prepare();
  SetNiveauTrace(1);
  mBorneBasseSFT = Currency();
  mQuotiteSFT = Cur(80);
  Currency points = Cur(10);
  Currency mois = Cur(1);
  Currency zero;
  std::string methode = "";
  CalculRappelPoints(points, mois, methode, zero, zero, zero);
  EXPECT_EQ(mDetail, "\r\nMai  2026 :39,38");
  EXPECT_EQ(mRappelPointsMt2, Currency());
  EXPECT_EQ(mRappelPointsMt3, Currency());
  EXPECT_NE(ReadLog().find("Rappel de points : Mai  2026 sans traitement indiciaire"),
            std::string::npos);
}

REMUVAX_DB_TEST_SUITE(RappelsTest);

// A promotion recorded in June 2026 and effective from 21 November 2025: 10 index points of back
// pay over "7.10" months (November counts 10 days out of 30, then December to May). The history of
// November 2025 is missing (its period is there, the situation's row is not): the back pay leaves
// the month out and the payslip's messages name it, once although the detail and the line both go
// through it; December's is there and is not named. A situation that entered the employer in
// December had no November to miss: nothing is named.
class RappelHistoriqueManquantTest : public testing::DbTest {
 protected:
  std::string Messages(bool entree_en_decembre) {
    fixtures::Fixture f = fixtures::Fixture::Employer();
    const int situ = emp::kPartTimeCivilServant;
    for (const auto& [id, mois] : {std::pair{2511, 11}, std::pair{2512, 12}}) {
      const std::string debut = "2025-" + std::to_string(mois) + "-01";
      f.Add("QIRGPERIOD", {{"ID", id},
                           {"IDETABLISSEMENT", emp::kEstablishment},
                           {"DATEDEBUT", debut},
                           {"DATEFIN", "2025-" + std::to_string(mois) + "-30"},
                           {"AA", 2025},
                           {"MM", mois},
                           {"FERME", "1"}});
    }
    f.Add("QIRGPCUMUL", {{"IDPERIODE", 2512},
                         {"ID", 9512},
                         {"IDSITU", situ},
                         {"INDM", 382},
                         {"C493", 80},
                         {"C494", Cur("5907.34")}});
    testing::Rubrique(f, "3612", "Rappel de points d'indice");
    testing::ElementSaisiJuin(f, 95, situ, "3612", {{"BASE_E", "10"}, {"TAUX_E", "7.10"}});
    if (entree_en_decembre) {
      f.Row("QIRGPSITU", {{"ID", situ}}).Set("DTE_ENTREE_COLL", "2025-12-01");
    }
    LoadFixture(f);
    testing::CalcSurBase calc(database());
    calc.SetPeriod(static_cast<int16_t>(emp::kOpenPeriod));
    calc.SetSitu(situ);
    EXPECT_EQ(calc.Calcul(false), 0) << calc.GetMessageErreur();
    std::string lignes, cumuls, agent, message;
    int32_t id = 0;
    calc.GetBulletin(id, lignes, cumuls, agent);
    EXPECT_NE(lignes.find("3612"), std::string::npos) << lignes;
    calc.GetLigneMessage(1, message);
    return message;
  }
};

TEST_P(RappelHistoriqueManquantTest, TheMissingMonthIsNamedUnlessTheSituationCameLater) {
  const std::string manque =
      "Situation 102 : rubrique 3612 : pas d'historique pour 11/2025, le rappel ne couvre pas "
      "ce mois";
  const std::string nomme = Messages(false);
  const size_t at = nomme.find(manque);
  EXPECT_NE(at, std::string::npos) << nomme;
  EXPECT_EQ(nomme.find(manque, at + 1), std::string::npos) << nomme;
  EXPECT_EQ(nomme.find("12/2025"), std::string::npos) << nomme;
}

TEST_P(RappelHistoriqueManquantTest, NothingIsNamedForASituationThatEnteredLater) {
  EXPECT_EQ(Messages(true).find("pas d'historique"), std::string::npos);
}

REMUVAX_DB_TEST_SUITE(RappelHistoriqueManquantTest);

// Without a loaded employee (a host that calls before any payslip) every month is a month without
// history; no months at all only sets the detail text and posts it.
TEST(RappelsSansBaseTest, NoHistoryAndNoMonths) {
  class C : public Calc {
   public:
    void Essaie() {
      InitVariablesGlobalesCalc();
      mCleMois = "202606";
      mTabAgent[23] = Currency::FromInt(80);
      Currency mois = Currency::FromInt(2);
      Currency enfants = Currency();
      std::string methode = "";
      CalculRappelSFT(mois, enfants, methode);
      EXPECT_EQ(mMtSFT1, Currency());
      EXPECT_EQ(mDetail, "");
      EXPECT_EQ(mTabAgent[23], Currency::FromInt(80));

      mRubOBS2 = "Sans marque";
      mois = Currency();
      methode = "OBS";
      CalculRappelSFT(mois, enfants, methode);
      EXPECT_EQ(mDetail, "Sans marque");
      ASSERT_TRUE(mBulletin);
      EXPECT_EQ(mBulletin->mCommentaire, "Sans marque");
    }
  } c;
  c.Essaie();
}

}  // namespace
}  // namespace remuvax
