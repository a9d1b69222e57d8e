// How many statements storing one payslip costs, on both databases: a rerun of a stored payslip
// (the common case of a batch) once the connection and the period's reference data are loaded.
// Each statement is a round trip to a server; a change that adds some to every payslip shows here.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "driver/calc.h"
#include "fixtures/employer.h"
#include "fixtures/fixture.h"
#include "gtest/gtest.h"
#include "reference/bulletin.h"
#include "runtime/log.h"
#include "runtime/db/base_donnees.h"
#include "runtime/db/odbc.h"
#include "runtime/engine_context.h"
#include "testing/db_support.h"

namespace remuvax {
namespace {

namespace employer = fixtures::employer;

// Statements of one payslip beyond those inserting its lines: the loaders, the writers of the
// payslip and its write lock, which takes one statement on SQLite (its first write) and two on
// MariaDB (taken and released).
constexpr uint64_t kStatementsParBulletin = 24;

class CalcStatementsTest : public testing::DbTest, public Calc {};

TEST_P(CalcStatementsTest, StoringAPayslipAgainTakesAFixedNumberOfStatements) {
  LoadFixture(fixtures::Fixture::Employer());
  mBaseDonnees = std::make_shared<BaseDonnees>();
  database().Configure(*mBaseDonnees);
  SetPeriod(employer::kOpenPeriod);
  SetSitu(employer::kFullTimeCivilServant);
  ASSERT_EQ(Calcul(true), 0) << GetMessageErreur();
  // The statements are traced, so that a failure lists them.
  const std::filesystem::path log =
      std::filesystem::temp_directory_path() / ("remuvax-statements-" + std::to_string(::getpid()) + ".log");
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
    if (line.find("->") != std::string::npos && line.find("-->") == std::string::npos) traces += line + "\n";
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

REMUVAX_DB_TEST_SUITE(CalcStatementsTest);

}  // namespace
}  // namespace remuvax
