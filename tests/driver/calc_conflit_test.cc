// A payslip that loses a lock conflict with another session on a server is computed again whole,
// and only what the last try computed is stored.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "driver/calc.h"
#include "employee/agent.h"
#include "fixtures/employer.h"
#include "fixtures/fixture.h"
#include "gtest/gtest.h"
#include "reference/bulletin.h"
#include "runtime/db/base_donnees.h"
#include "runtime/db/odbc.h"
#include "runtime/engine_context.h"
#include "runtime/log.h"
#include "runtime/vb_error.h"
#include "testing/db_support.h"

namespace remuvax {
namespace {

namespace employer = fixtures::employer;

class CalcConflitTest : public testing::DbTest, public Calc {};

// Just before the first try commits, the payslip's session and another one each hold a row the
// other asks for. The other session has changed far more rows, so the server rolls the payslip
// back as the deadlock's victim (1213); the engine then computes the payslip again, which stores.
TEST_P(CalcConflitTest, ADeadlockVictimIsComputedAgainAndStoredOnce) {
  if (IsSqlite()) GTEST_SKIP() << "SQLite serialises its writers: no deadlock";
  LoadFixture(fixtures::Fixture::Employer());
  Exec("CREATE TABLE TCONFLIT (ID INTEGER PRIMARY KEY, N INTEGER)");
  Exec("INSERT INTO TCONFLIT VALUES (1, 0), (2, 0)");
  Exec("CREATE TABLE TPOIDS (ID INTEGER PRIMARY KEY)");
  mBaseDonnees = std::make_shared<BaseDonnees>();
  database().Configure(*mBaseDonnees);
  SetPeriod(employer::kOpenPeriod);
  SetSitu(employer::kFullTimeCivilServant);

  auto autre = testing::OpenConnection(database());
  autre->BeginTransaction();
  Command(autre.get(), "INSERT INTO TPOIDS SELECT seq FROM seq_1_to_3000").Execute();
  Command(autre.get(), "UPDATE TCONFLIT SET N = 1 WHERE ID = 1").Execute();

  const std::filesystem::path log =
      std::filesystem::temp_directory_path() / ("remuvax-conflit-" + std::to_string(::getpid()) + ".log");
  std::filesystem::remove(log);
  const std::string ancien_log = NomFichierLog();
  InitLog(log.string());

  int essais = 0;
  mAgent = std::make_shared<Agent>();
  mAgent->mAvantCommit = [&](int16_t) {
    if (++essais > 1) return;
    Connection* moteur = mBaseDonnees->mCnx();
    Command(moteur, "UPDATE TCONFLIT SET N = 2 WHERE ID = 2").Execute();
    std::thread attente([&] {
      try {
        Command(autre.get(), "UPDATE TCONFLIT SET N = 3 WHERE ID = 2").Execute();
      } catch (const VbError&) {
        ADD_FAILURE() << "the heavier session was chosen as the victim";
      }
    });
    for (int i = 0; i < 3000; ++i) {
      if (Query("SELECT COUNT(*) FROM information_schema.INNODB_TRX WHERE trx_state = 'LOCK WAIT'")
              .At(0, 0).ToLong() > 0) {
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    try {
      Command(moteur, "UPDATE TCONFLIT SET N = 2 WHERE ID = 1").Execute();
    } catch (const VbError&) {
      attente.join();
      throw;
    }
    attente.join();
  };
  const int16_t code = Calcul(true);
  mAgent->mAvantCommit = nullptr;
  Context().log_path = ancien_log;
  autre->Commit();

  ASSERT_EQ(code, 0) << GetMessageErreur();
  EXPECT_EQ(essais, 2);
  EXPECT_EQ(GetNbReessais(), 1);
  std::stringstream texte;
  texte << std::ifstream(log).rdbuf();
  std::filesystem::remove(log);
  EXPECT_NE(texte.str().find("conflit avec un autre traitement (erreur 1213), rien n'est enregistré ; nouvel essai 2"),
            std::string::npos)
      << texte.str();
  // The other session's changes stand; nothing of the first try's is stored, and the payslip's
  // lines are there once, with the pay state of a stored payslip.
  EXPECT_EQ(Query("SELECT N FROM TCONFLIT WHERE ID = 1").At(0, 0).ToLong(), 1);
  EXPECT_EQ(Query("SELECT N FROM TCONFLIT WHERE ID = 2").At(0, 0).ToLong(), 3);
  ASSERT_TRUE(mBulletin);
  const std::string situ = " WHERE IDSITU = " + std::to_string(employer::kFullTimeCivilServant) +
                           " AND IDPERIODE = " + std::to_string(employer::kOpenPeriod);
  EXPECT_EQ(Query("SELECT COUNT(*), COUNT(DISTINCT ID) FROM QIRGPLIGNES" + situ).At(0, 0).ToLong(),
            static_cast<int64_t>(mBulletin->collLignes.size()));
  EXPECT_EQ(Query("SELECT COUNT(DISTINCT ID) FROM QIRGPLIGNES" + situ).At(0, 0).ToLong(),
            static_cast<int64_t>(mBulletin->collLignes.size()));
  EXPECT_EQ(Query("SELECT ETAT FROM QIRXETATPAIE" + situ).At(0, 0).ToLong(), kEtatCalcule);
}

REMUVAX_DB_TEST_SUITE(CalcConflitTest);

}  // namespace
}  // namespace remuvax
