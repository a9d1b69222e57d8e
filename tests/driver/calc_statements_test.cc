// How many statements storing one payslip costs, on both databases: a rerun of a stored payslip
// (the common case of a batch) once the connection and the period's reference data are loaded.
// Each statement is a round trip to a server; a change that adds some to every payslip shows here.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"

#include "driver/calc.h"
#include "fixtures/employer.h"
#include "fixtures/fixture.h"
#include "reference/bulletin.h"
#include "runtime/db/base_donnees.h"
#include "runtime/db/odbc.h"
#include "runtime/db/odbc_test_seam.h"
#include "runtime/db/verrou.h"
#include "runtime/engine_context.h"
#include "runtime/log.h"
#include "testing/db_support.h"
#include "testing/rubriques_fixture.h"

namespace remuvax {
namespace {

namespace employer = fixtures::employer;

// Statements of one payslip beyond those inserting its lines: the loaders, the writers of the
// payslip and its locks: on SQLite the write lock, one statement (its first write); on MariaDB the
// situation's lock, taken before the load and released after the commit (a batch releases it with
// the next situation's request), and no write lock. The CSG compensation allowance reads once, for
// this employee of population "43", the months its line was paid. One read tells whether a later
// month of the year holds a stored payslip of the situation. The engine's comments are not
// deleted: the employee has none (the read under the lock says so).
constexpr uint64_t kStatementsParBulletin = 22;
// The same for a payslip of a batch, its status and the batch's cancel flag included: the batch
// keeps the reference lookups, and its cancel read brings the period's closed flag.
constexpr uint64_t kStatementsParBulletinDuLot = 20;

class CalcStatementsTest : public testing::DbTest, public Calc {};

TEST_P(CalcStatementsTest, StoringAPayslipAgainTakesAFixedNumberOfStatements) {
  LoadFixture(fixtures::Fixture::Employer());
  mBaseDonnees = std::make_shared<BaseDonnees>();
  database().Configure(*mBaseDonnees);
  SetPeriod(employer::kOpenPeriod);
  SetSitu(employer::kFullTimeCivilServant);
  ASSERT_EQ(Calcul(true), 0) << GetMessageErreur();
  // The statements are traced, so that a failure lists them.
  const std::filesystem::path log = std::filesystem::temp_directory_path() /
                                    ("remuvax-statements-" + std::to_string(::getpid()) + ".log");
  std::filesystem::remove(log);
  const std::string ancien_log = NomFichierLog();
  const int32_t ancien_niveau = remuvax::NiveauTrace();
  InitLog(log.string());
  remuvax::SetNiveauTrace(2);
  const uint64_t avant = StatementsRun();
  const int16_t code = Calcul(true);
  const uint64_t statements = StatementsRun() - avant;
  remuvax::SetNiveauTrace(ancien_niveau);
  Context().log_path = ancien_log;
  ASSERT_EQ(code, 0) << GetMessageErreur();
  std::string traces;
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);) {
    if (line.find("->") != std::string::npos && line.find("-->") == std::string::npos)
      traces += line + "\n";
  }
  in.close();
  std::filesystem::remove(log);
  ASSERT_TRUE(mBulletin);
  // The lines go in groups of 47 per statement.
  const uint64_t lignes = (mBulletin->collLignes.size() + 46) / 47;
  const uint64_t verrou = IsSqlite() ? 0 : 1;
  EXPECT_LE(statements, kStatementsParBulletin + verrou + lignes)
      << statements << " statements for " << mBulletin->collLignes.size() << " lines:\n"
      << traces;
}

// A batch run again with one more situation, a copy of the full-time civil servant (same grade,
// index and budget, so the batch's lookups serve it too): the difference is that payslip's
// statements, the batch's own (claim, list, end) counted in both runs alike, its progress written
// once more.
TEST_P(CalcStatementsTest, APayslipOfABatchTakesAFixedNumberOfStatements) {
  fixtures::Fixture f = fixtures::Fixture::Employer();
  testing::BatchEnAttente(f, 9, 0, "Comptage");
  std::vector<fixtures::FixtureRow> modele;
  for (const char* table : {"QIRGPRUBAGENT", "QIRGPCUMUL", "QIRXETATPAIE"}) {
    for (auto* r : f.Rows(table, {{"IDSITU", employer::kFullTimeCivilServant}}))
      modele.push_back(*r);
  }
  const fixtures::FixtureRow situation =
      f.Row("QIRGPSITU", {{"ID", employer::kFullTimeCivilServant}});
  int id = 500;
  for (int copie : {201, 202}) {
    f.Add("QIRGPSITU", situation.fields).Set("ID", copie);
    for (const auto& r : modele) {
      fixtures::FixtureRow& c = f.Add(r.table, r.fields).Set("IDSITU", copie);
      if (c.Get("ID") != nullptr) c.Set("ID", ++id);
    }
  }
  for (int s : {employer::kFullTimeCivilServant, 201})
    f.Add("QIRGPBATCHAGENT", {{"IDBATCH", 9}, {"IDSITU", s}});
  LoadFixture(f);
  mBaseDonnees = std::make_shared<BaseDonnees>();
  database().Configure(*mBaseDonnees);
  // The commits of a run: on a server its transactions' ends, on SQLite its turns to write (a
  // write outside a transaction commits on its own).
  uint64_t commits = 0;
  auto lot = [&] {
    Exec("UPDATE QIRGPBATCH SET STATUT = 0 WHERE ID = 9");
    const uint64_t avant = StatementsRun();
    const int64_t tours = TourEcriture::Cumul().tours;
    odbc_test_seam::Compte();
    EXPECT_EQ(CalcIdBatch(9), kCodeBatchTermine) << GetMessageErreur();
    commits = IsSqlite() ? static_cast<uint64_t>(TourEcriture::Cumul().tours - tours)
                         : odbc_test_seam::Appels(odbc_test_seam::Appel::kEndTransaction);
    odbc_test_seam::Arrete();
    return StatementsRun() - avant;
  };
  Exec("INSERT INTO QIRGPBATCHAGENT (IDBATCH, IDSITU) VALUES (9, 202)");
  lot();  // every payslip stored once: the runs below store them again
  Exec("DELETE FROM QIRGPBATCHAGENT WHERE IDBATCH = 9 AND IDSITU = 202");
  const uint64_t deux = lot();
  const uint64_t commits_deux = commits;
  Exec("INSERT INTO QIRGPBATCHAGENT (IDBATCH, IDSITU) VALUES (9, 202)");
  const uint64_t trois = lot();
  // The progress it makes is committed with the payslip and its status.
  EXPECT_EQ(commits - commits_deux, 1u);
  ASSERT_TRUE(mBulletin);
  const uint64_t lignes = (mBulletin->collLignes.size() + 46) / 47;
  const uint64_t verrou = IsSqlite() ? 0 : 1;
  const uint64_t avancement = 1;
  EXPECT_LE(trois - deux, kStatementsParBulletinDuLot + verrou + lignes + avancement)
      << trois - deux << " statements for " << mBulletin->collLignes.size() << " lines";
}

REMUVAX_DB_TEST_SUITE(CalcStatementsTest);

}  // namespace
}  // namespace remuvax
