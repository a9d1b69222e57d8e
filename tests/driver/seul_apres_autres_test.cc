// One engine computes many payslips in turn (a batch, or a host calling it again and again): each
// payslip it stores must be the one a fresh engine stores for that situation alone. Whatever a
// payslip left in the engine (its entered elements above all: their texts and the id of the row
// each came from) must not reach the next one.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"

#include "driver/bulletins_stockes.h"
#include "driver/calc.h"
#include "driver/codes_calc.h"
#include "fixtures/employer.h"
#include "fixtures/fixture.h"
#include "runtime/db/base_donnees.h"
#include "runtime/db/odbc.h"
#include "testing/calc_sur_base.h"
#include "testing/db_support.h"
#include "testing/rubriques_fixture.h"

namespace remuvax {
namespace {

namespace employer = fixtures::employer;
using fixtures::Fixture;
using testing::Bulletin;
using testing::Bulletins;
using testing::CalcSurBase;
using testing::Ecarts;
using testing::Rubrique;

// An entered element of June with its function and cost-centre texts.
void Element(Fixture& f, int id, int situ, const char* item, std::vector<fixtures::Field> valeurs,
             const char* fonction, const char* ccout) {
  valeurs.push_back({"FONCTION", fonction});
  valeurs.push_back({"CCOUT", ccout});
  testing::ElementSaisiJuin(f, id, situ, item, valeurs);
}

// The entered elements of the civil servant at 80 % and of the contract agent carry function and
// cost-centre texts, as a host that splits pay by service gives them; with `trois`, the contract
// agent has three of them (two transport refunds added) and the elected official, computed right
// after her in a batch, one. The elected official gets an engine-made "115A" entry: his standing
// element 2905 of 150.00 above its ceiling of 100.00 (value 4) queues its excess and prepares
// "115A" for min(150 x 50 %, 100 x 50 %) = 50.00 (value 5 is 50 %), in the first free slot after
// his own elements: the slot the contract agent's element of the same rank filled.
void ElementsTextes(Fixture& f, bool trois) {
  f.Row("QIRGPVARIABLES", {{"ID", 3}}).Set("FONCTION", "020").Set("CCOUT", "ADM");
  f.Row("QIRGPVARIABLES", {{"ID", 4}}).Set("FONCTION", "021").Set("CCOUT", "TECH");
  Rubrique(f, "2905", "Prime plafonnée",
           {{"T4_E", Currency::FromInt(10000)}, {"PREV_E", Currency::FromInt(5000)}});
  Rubrique(f, "2906", "Prime au-delà du plafond");
  // "115A" is priced by the lower pass on its entered base at value 1, 1.00 (input type 1).
  Rubrique(f, "115A", "Part 115A",
           {{"TOUV_E", Currency::FromInt(100)}, {"POSRUB", "D"}, {"IDSAISIE", "1"}});
  f.Add(
      "QIRGPRUBAGENT",
      {{"IDSITU", employer::kElectedOfficial}, {"RUB", "2905"}, {"VALEUR", "150"}, {"METH", "0"}});
  if (!trois) return;
  const auto transport = [](const char* base, const char* montant) {
    return std::vector<fixtures::Field>{{"BASE_E", base}, {"TAUX_E", "50"}, {"MONT_E", montant}};
  };
  Element(f, 90, employer::kContractAgent, "4700", transport("60", "30"), "022", "CULT");
  Element(f, 91, employer::kContractAgent, "4700", transport("40", "20"), "023", "SPORT");
  testing::ElementSaisiJuin(f, 92, employer::kElectedOfficial, "4600", {{"MONT_E", "50"}});
}

int16_t Calcule(Calc& calc, int situ) {
  calc.SetPeriod(static_cast<int16_t>(employer::kOpenPeriod));
  calc.SetSitu(situ);
  return calc.Calcul(true);
}

class SeulApresAutresTest : public testing::DbTest {
 protected:
  Connection& Lecteur() { return *db().mCnx(); }

  // Each situation stored by a fresh engine.
  std::map<int, std::string> Seuls(const std::vector<int>& situations) {
    for (int situ : situations) {
      CalcSurBase calc(database());
      EXPECT_EQ(Calcule(calc, situ), 0) << situ << ": " << calc.GetMessageErreur();
    }
    return Bulletins(Lecteur(), situations);
  }
};

// Every situation of the demo employer (the small employer's four among them), stored by one
// engine that computed the others before it, through the batch and through successive calls.
TEST_P(SeulApresAutresTest, EachPayslipAfterOthersIsTheOneStoredAlone) {
  Fixture f = Fixture::DemoEmployer();
  ElementsTextes(f, true);
  // A target net pay of 1,800.00 for the contract agent below the ceiling (her index moves from
  // 400 to 429), with a texted element: every run of the search starts again from her entered
  // elements alone.
  Rubrique(f, "19999", "Net cible");
  testing::ElementSaisiJuin(f, 93, employer::kContractBelowCeiling, "19999", {{"MONT_E", "1800"}});
  Element(f, 94, employer::kContractBelowCeiling, "4700",
          {{"BASE_E", "60"}, {"TAUX_E", "50"}, {"MONT_E", "30"}}, "024", "CCAS");
  LoadFixture(f);
  std::vector<int> situations;
  for (int situ = employer::kFullTimeCivilServant; situ <= employer::kLastDemoSituation; ++situ) {
    situations.push_back(situ);
  }
  const std::map<int, std::string> seuls = Seuls(situations);

  auto compare = [&](const char* chemin) {
    const std::map<int, std::string> stockes = Bulletins(Lecteur(), situations);
    for (int situ : situations) {
      ASSERT_NE(seuls.at(situ).find("ETAT=2|"), std::string::npos) << situ << seuls.at(situ);
      EXPECT_EQ(Ecarts(stockes.at(situ), seuls.at(situ)), "")
          << chemin << ", situation " << situ
          << ": what a fresh engine stores (-) and what was stored (+)";
    }
  };
  {
    CalcSurBase calc(database());
    ASSERT_EQ(calc.CalcIdBatch(employer::kDemoBatch), kCodeBatchTermine) << calc.GetMessageErreur();
    compare("batch");
  }
  {
    CalcSurBase calc(database());
    for (int situ : situations) {
      ASSERT_EQ(Calcule(calc, situ), 0) << situ << ": " << calc.GetMessageErreur();
    }
    compare("successive calls");
  }
}

// The elected official's "115A" line, computed right after a payslip with texted elements,
// links to no entered element, as when he is computed alone: (a) after the civil servant's one
// texted element, with no element of his; (b) after the contract agent's three, with his one.
TEST_P(SeulApresAutresTest, AnEngineMadeEntryCarriesNoOtherEntrysSource) {
  struct Cas {
    const char* nom;
    bool trois;
    int precedent;
  };
  const Cas cas[] = {{"one texted element, then none", false, employer::kPartTimeCivilServant},
                     {"three elements, then one", true, employer::kContractAgent}};
  for (const auto& [nom, trois, precedent] : cas) {
    SCOPED_TRACE(nom);
    if (trois) {
      testing::DbTest::TearDown();
      testing::DbTest::SetUp();
    }
    Fixture f = Fixture::Employer();
    ElementsTextes(f, trois);
    LoadFixture(f);
    const int situ = employer::kElectedOfficial;
    const std::string seul = Seuls({situ}).at(situ);
    const std::string ligne115A = testing::Lignes(
        Lecteur(), "QIRGPLIGNES",
        "IDSITU = " + std::to_string(situ) +
            " AND NRUBRIQUE = '115A' AND IDPERIODE = " + std::to_string(employer::kOpenPeriod),
        {}, {"NRUBRIQUE"}, true);
    ASSERT_NE(ligne115A.find("IDQIRGPVARIABLE=NULL|"), std::string::npos) << seul;
    ASSERT_NE(ligne115A.find("MONTOUV=50|"), std::string::npos) << ligne115A;

    CalcSurBase calc(database());
    ASSERT_EQ(Calcule(calc, precedent), 0) << calc.GetMessageErreur();
    ASSERT_EQ(Calcule(calc, situ), 0) << calc.GetMessageErreur();
    EXPECT_EQ(Ecarts(Bulletin(Lecteur(), situ), seul), "")
        << "what a fresh engine stores (-) and what was stored (+)";
  }
}

REMUVAX_DB_TEST_SUITE(SeulApresAutresTest);

}  // namespace
}  // namespace remuvax
