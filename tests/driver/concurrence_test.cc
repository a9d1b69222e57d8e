// Engines sharing one server: two engines storing the same situation at once, two engines storing
// two situations of one period, four batch runners over batches that hold the same situations.
// Whatever runs beside it, each payslip stored is the one an engine stores alone (every line, every
// cell of the period's and of the year's totals, the pay state, the follow-up rows, the engine's
// comment), no run fails, and no duplicate id is ever refused by the server.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"

#include "driver/attentes_serveur.h"
#include "driver/bulletins_stockes.h"
#include "driver/calc.h"
#include "driver/codes_calc.h"
#include "driver/moteur_fil.h"
#include "fixtures/employer.h"
#include "fixtures/fixture.h"
#include "runtime/db/base_donnees.h"
#include "runtime/db/odbc.h"
#include "runtime/text.h"
#include "testing/db_support.h"
#include "testing/rubriques_fixture.h"
#include "testing/test_env.h"

namespace remuvax {
namespace {

namespace employer = fixtures::employer;
using fixtures::Fixture;
using testing::Attentes;
using testing::Bulletins;
using testing::Ecarts;
using testing::Jusqua;
using testing::Lignes;
using testing::Moteur;
using testing::Resultat;

// What the engines do at once in a round.
enum class Travail {
  kMemeSituation,       // every engine stores the scenario's one situation
  kUneSituationChacun,  // engine i stores situation i of the scenario
  kLots,                // engine i runs batch kPremierLot + i (see FixtureDe)
};

// The batch of every situation, which one engine alone runs for the reference, and the first of
// the runners' batches.
constexpr int kLotSeul = 40;
constexpr int kPremierLot = 41;

struct Scenario {
  const char* nom;
  Travail travail;
  size_t moteurs;
  size_t tours;
  // The demo's staff this many times over (0: the small employer alone).
  int copies;
  // The situations computed (for the batches: every situation of the demo's batch).
  std::vector<int> situations;
  // The payslips are stored once by one engine before the rounds, so that every round reruns
  // over stored payslips; else the first round stores them for the first time.
  bool stockes_avant;
  // The engines' order within a round, two engines: the first to delete the stored totals of
  // June (a rerun) waits there, before its commit, until the second has computed its payslip and
  // stored it or waits for a lock; else all engines run freely.
  bool porte;
  // Engine 1 names the database in capitals, engine 0 as it was created.
  bool deux_noms = false;
};

void PrintTo(const Scenario& s, std::ostream* os) { *os << s.nom; }

// The fixture of a scenario. For the batches, every situation of the demo's batch (in the order of
// their ids, the order a runner takes them in) is in the reference batch and in two of the runners'
// batches: situation j in batches j and j + 1 (modulo the runners), so that each batch shares half
// its situations with the batch before and half with the batch after, and the runners, going the
// same way through their batches, meet on them.
Fixture FixtureDe(const Scenario& s) {
  Fixture f = s.copies > 0 ? Fixture::DemoEmployer(s.copies) : Fixture::Employer();
  if (s.travail != Travail::kLots) return f;
  std::vector<int> situations;
  for (fixtures::FixtureRow* r : f.Rows("QIRGPBATCHAGENT", {{"IDBATCH", employer::kDemoBatch}})) {
    situations.push_back(std::stoi(r->Get("IDSITU")->text()));
  }
  std::sort(situations.begin(), situations.end());
  testing::BatchEnAttente(f, kLotSeul);
  for (size_t i = 0; i < s.moteurs; ++i) {
    testing::BatchEnAttente(f, kPremierLot + static_cast<int>(i));
  }
  for (size_t j = 0; j < situations.size(); ++j) {
    f.Add("QIRGPBATCHAGENT", {{"IDBATCH", kLotSeul}, {"IDSITU", situations[j]}});
    for (size_t i : {j % s.moteurs, (j + 1) % s.moteurs}) {
      f.Add("QIRGPBATCHAGENT",
            {{"IDBATCH", kPremierLot + static_cast<int>(i)}, {"IDSITU", situations[j]}});
    }
  }
  return f;
}

std::vector<int> SituationsDe(const Scenario& s) {
  if (s.travail != Travail::kLots) return s.situations;
  std::vector<int> out;
  Fixture f = FixtureDe(s);
  for (fixtures::FixtureRow* r : f.Rows("QIRGPBATCHAGENT", {{"IDBATCH", kLotSeul}})) {
    out.push_back(std::stoi(r->Get("IDSITU")->text()));
  }
  return out;
}

Resultat Calcule(Calc& calc, int situ) {
  calc.SetPeriod(static_cast<int16_t>(employer::kOpenPeriod));
  calc.SetSitu(situ);
  return Resultat{calc.Calcul(true), calc.GetMessageErreur()};
}

class ConcurrenceTest : public ::testing::TestWithParam<Scenario> {
 protected:
  void SetUp() override {
    testing::InstallOdbcDrivers();
    setenv("REMUVAX_ROOT", testing::MakeTempDir("root").c_str(), 1);
    logs_ = testing::MakeTempDir("log");
  }

  // A fresh database of the scenario's fixture, or a copy of `source` made on the server (quicker
  // than the fixture's statements), and a connection reading its committed rows.
  std::unique_ptr<testing::TestDatabase> Base(std::unique_ptr<Connection>& lecteur,
                                              const testing::TestDatabase* source = nullptr) {
    auto database = testing::TestDatabase::Create(testing::DbKind::kMariaDb);
    if (database == nullptr) return nullptr;
    lecteur = testing::OpenConnection(*database);
    if (source == nullptr) {
      for (const std::string& sql : FixtureDe(GetParam()).Statements(SqlDialect::kMariaDb)) {
        Command(lecteur.get(), sql).Execute();
      }
    } else {
      RowSet tables = Command(lecteur.get(),
                              "SELECT TABLE_NAME FROM information_schema.TABLES WHERE "
                              "TABLE_TYPE = 'BASE TABLE' AND TABLE_SCHEMA = '" +
                                  source->name() + "'")
                          .Query();
      for (; !tables.AtEnd(); tables.Next()) {
        const std::string table = tables.Get(size_t{0}).ToText();
        Command(lecteur.get(), "CREATE TABLE " + table + " LIKE " + source->name() + "." + table)
            .Execute();
        Command(lecteur.get(),
                "INSERT INTO " + table + " SELECT * FROM " + source->name() + "." + table)
            .Execute();
      }
    }
    Command(lecteur.get(), "SET SESSION TRANSACTION ISOLATION LEVEL READ COMMITTED").Execute();
    return database;
  }

  // One engine alone storing every payslip of the scenario: each situation in turn, or one batch
  // holding them all. False (after a failure) when a payslip failed.
  bool Seul(const testing::TestDatabase& database, Connection& lecteur, const std::string& log) {
    const Scenario& s = GetParam();
    const std::vector<int> situations = SituationsDe(s);
    const Resultat r = Moteur(database, log, [&](Calc& calc) {
                         if (s.travail == Travail::kLots) {
                           return Resultat{calc.CalcIdBatch(kLotSeul), calc.GetMessageErreur()};
                         }
                         for (int situ : situations) {
                           Resultat un = Calcule(calc, situ);
                           if (un.code != kCodeSucces) return un;
                         }
                         return Resultat{kCodeSucces, ""};
                       }).Attend();
    const std::string echecs = s.travail == Travail::kLots ? Echecs(lecteur, kLotSeul) : "";
    RelanceLots(lecteur);
    if (r.code == Attendu() && echecs.empty()) return true;
    ADD_FAILURE() << "one engine alone: " << r.code << " " << r.message << "\n"
                  << echecs << testing::ReadFile(log);
    return false;
  }

  // What a run that did its work returns.
  int16_t Attendu() const {
    return GetParam().travail == Travail::kLots ? kCodeBatchTermine : kCodeSucces;
  }

  // The work of engine `i` in a round.
  Resultat Tache(Calc& calc, size_t i) const {
    const Scenario& s = GetParam();
    switch (s.travail) {
      case Travail::kMemeSituation:
        return Calcule(calc, s.situations[0]);
      case Travail::kUneSituationChacun:
        return Calcule(calc, s.situations[i]);
      case Travail::kLots:
        break;
    }
    return Resultat{calc.CalcIdBatch(kPremierLot + static_cast<int>(i)), calc.GetMessageErreur()};
  }

  // One round of the engines; with the gate, engine 0 first, held at the gate, then engine 1.
  std::vector<Resultat> Tour(const testing::TestDatabase& database, Connection& admin,
                             const std::vector<std::string>& logs, const std::string& porte) {
    const Scenario& s = GetParam();
    std::vector<std::unique_ptr<Moteur>> moteurs;
    auto lance = [&](size_t i) {
      moteurs.push_back(std::make_unique<Moteur>(
          database, logs[i], [this, i](Calc& calc) { return Tache(calc, i); },
          s.deux_noms && i == 1 ? UpperCase(database.name()) : std::string()));
    };
    if (!s.porte) {
      for (size_t i = 0; i < s.moteurs; ++i) lance(i);
    } else {
      EXPECT_EQ(
          Command(&admin, "SELECT GET_LOCK('" + porte + "', 0)").Query().Get(size_t{0}).ToLong(),
          1);
      lance(0);
      Attentes attentes(admin, database.name());
      Jusqua([&] { return moteurs[0]->Fini() || attentes.Nommes() > 0; });
      lance(1);
      // Engine 1 waits for engine 0 (its lock or its rows), or has stored its payslip.
      Jusqua([&] {
        return moteurs[1]->Fini() || attentes.Nommes() > 1 || attentes.Lignes() > 0 ||
               attentes.Longues() > 0;
      });
      // Through another spelling of the database's name, engine 1 waits for the situation's
      // lock all the same, before it reads anything of the situation.
      if (s.deux_noms) {
        EXPECT_TRUE(Jusqua([&] { return attentes.Nommes() > 1; }));
      }
      Command(&admin, "SELECT RELEASE_LOCK('" + porte + "')").Query();
    }
    std::vector<Resultat> out;
    for (auto& m : moteurs) out.push_back(m->Attend());
    return out;
  }

  // The batches' situations that did not end "0:Calculé", with their status and message.
  static std::string Echecs(Connection& lecteur, int lot) {
    return Lignes(
        lecteur, "QIRGPBATCHAGENT",
        "IDBATCH = " + std::to_string(lot) + " AND NOT (STATUT = 0 AND MESSAGE = 'Calculé')", {});
  }

  // The batches waiting again, for the next round.
  void RelanceLots(Connection& lecteur) {
    if (GetParam().travail != Travail::kLots) return;
    Command(&lecteur, "UPDATE QIRGPBATCH SET STATUT = 0 WHERE ID >= " + std::to_string(kLotSeul))
        .Execute();
  }

  std::string logs_;
};

// The reference: one engine alone stores every payslip, then stores them again over the first
// ones, and the rerun must store what the first run stored, so that the reference holds for the
// first round of the engines and for the reruns after it. Where the scenario's payslips are stored
// before the rounds, this is done in the test's database itself, which the rounds then start from;
// else in a copy of it made before any run, so that the first round stores the payslips for the
// first time.
TEST_P(ConcurrenceTest, EveryStoredPayslipIsTheOneAnEngineStoresAlone) {
  const Scenario& s = GetParam();
  const std::vector<int> situations = SituationsDe(s);

  std::unique_ptr<Connection> lecteur;
  auto base = Base(lecteur);
  ASSERT_NE(base, nullptr);
  std::unique_ptr<Connection> lecteur_copie;
  std::unique_ptr<testing::TestDatabase> copie;
  if (!s.stockes_avant) {
    copie = Base(lecteur_copie, base.get());
    ASSERT_NE(copie, nullptr);
  }
  const testing::TestDatabase& seul = copie ? *copie : *base;
  Connection& lecteur_seul = copie ? *lecteur_copie : *lecteur;
  ASSERT_TRUE(Seul(seul, lecteur_seul, logs_ + "/seul.log"));
  const std::map<int, std::string> reference = Bulletins(lecteur_seul, situations);
  ASSERT_TRUE(Seul(seul, lecteur_seul, logs_ + "/seul.log"));
  const std::map<int, std::string> rerun = Bulletins(lecteur_seul, situations);
  for (int situ : situations) {
    ASSERT_EQ(Ecarts(rerun.at(situ), reference.at(situ)), "")
        << "situation " << situ << ": a rerun alone stores another payslip";
    // Every payslip was stored, with its lines and its year to date.
    ASSERT_NE(reference.at(situ).find("ETAT=2|"), std::string::npos) << situ << "\n"
                                                                     << reference.at(situ);
    ASSERT_NE(reference.at(situ).find("IDPERIODE=" + std::to_string(employer::kMonth0Period)),
              std::string::npos)
        << situ;
  }
  lecteur_copie.reset();
  copie.reset();

  auto admin = testing::OpenConnection(*base);
  // The gate: a named lock of the test, which the first engine to delete June's stored totals
  // waits for (no row changes), then gives back for the next one.
  const std::string porte = "porte." + base->name();
  if (s.porte) {
    Command(admin.get(),
            "CREATE TRIGGER porte AFTER DELETE ON QIRGPCUMUL FOR EACH ROW BEGIN "
            "DO GET_LOCK('" +
                porte + "', 30); DO RELEASE_LOCK('" + porte + "'); END")
        .Execute();
  }

  std::vector<std::string> logs;
  for (size_t i = 0; i < s.moteurs; ++i)
    logs.push_back(logs_ + "/moteur" + std::to_string(i) + ".log");
  for (size_t tour = 0; tour < s.tours; ++tour) {
    SCOPED_TRACE("round " + std::to_string(tour));
    const std::vector<Resultat> resultats = Tour(*base, *admin, logs, porte);
    bool egaux = true;
    for (size_t i = 0; i < s.moteurs; ++i) {
      // A deadlock the engine retried is no failure.
      EXPECT_EQ(resultats[i].code, Attendu()) << "engine " << i << ": " << resultats[i].message;
      egaux = egaux && resultats[i].code == Attendu();
    }
    const std::map<int, std::string> stockes = Bulletins(*lecteur, situations);
    for (int situ : situations) {
      const std::string ecarts = Ecarts(stockes.at(situ), reference.at(situ));
      EXPECT_EQ(ecarts, "") << "situation " << situ
                            << ": what one engine alone stores (-) and what was stored (+)";
      egaux = egaux && ecarts.empty();
    }
    if (s.travail == Travail::kLots) {
      for (size_t i = 0; i < s.moteurs; ++i) {
        const std::string echecs = Echecs(*lecteur, kPremierLot + static_cast<int>(i));
        EXPECT_EQ(echecs, "");
        egaux = egaux && echecs.empty();
      }
    }
    RelanceLots(*lecteur);
    // A wrong round is enough: the next ones would only repeat it.
    if (!egaux) break;
  }
  for (size_t i = 0; i < s.moteurs; ++i) {
    // The tables' keys keep every id distinct (the lines and totals within their period, the
    // follow-up and comment rows over the table): an id taken twice shows as the server's refusal.
    const std::string log = testing::ReadFile(logs[i]);
    EXPECT_EQ(log.find("Duplicate entry"), std::string::npos) << "engine " << i << "\n" << log;
  }
}

const Scenario kScenarios[] = {
    // The civil servant has a year to date (January to May stored): a total read while the other
    // engine rewrites it would count June twice in line 194 and in the month-0 row. Rerun after
    // rerun, each engine reads while the other one holds its half-written totals.
    {"SameSituationWithAYearToDate",
     Travail::kMemeSituation,
     2,
     10,
     0,
     {employer::kFullTimeCivilServant},
     true,
     true},
    {"TwoSituationsOfOnePeriodRerun",
     Travail::kUneSituationChacun,
     2,
     10,
     0,
     {employer::kFullTimeCivilServant, employer::kPartTimeCivilServant},
     true,
     false},
    // The same, engine 1 reaching the database through its name in capitals.
    {"SameSituationThroughTwoSpellingsOfTheDatabase",
     Travail::kMemeSituation,
     2,
     3,
     0,
     {employer::kFullTimeCivilServant},
     true,
     true,
     true},
    // The demo's staff twice over (22 situations with a year to date), each in two of the four
    // batches: stored for the first time, then rerun.
    {"FourRunnersOverlappingBatches", Travail::kLots, 4, 3, 2, {}, false, false},
};

std::string NomScenario(const ::testing::TestParamInfo<Scenario>& param) { return param.param.nom; }

INSTANTIATE_TEST_SUITE_P(Server, ConcurrenceTest, ::testing::ValuesIn(kScenarios), NomScenario);

}  // namespace
}  // namespace remuvax
