// Storing payslips on a server beside other sessions: a payslip that loses a lock conflict is
// computed again whole and only what the last try computed is stored; the situation's lock; the id
// counters' connection.
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"

#include "driver/attentes_serveur.h"
#include "driver/bulletins_stockes.h"
#include "driver/calc.h"
#include "driver/codes_calc.h"
#include "driver/moteur_fil.h"
#include "employee/agent.h"
#include "fixtures/employer.h"
#include "fixtures/fixture.h"
#include "reference/bulletin.h"
#include "runtime/db/attentes.h"
#include "runtime/db/base_donnees.h"
#include "runtime/db/odbc.h"
#include "runtime/db/odbc_test_seam.h"
#include "runtime/db/verrou.h"
#include "runtime/engine_context.h"
#include "runtime/log.h"
#include "runtime/vb_error.h"
#include "testing/db_support.h"
#include "testing/test_env.h"

namespace remuvax {
namespace {

// The first line of a -27 that wrote nothing at all, not even a pay state.
constexpr char kRienEcrit[] =
    "Bulletin non enregistré : rien n'a été écrit, pas même l'état de paie";

namespace employer = fixtures::employer;

// Another engine on the test's database, with a connection of its own.
class MoteurSeul : public Calc {
 public:
  explicit MoteurSeul(const testing::TestDatabase& database) {
    mBaseDonnees = std::make_shared<BaseDonnees>();
    database.Configure(*mBaseDonnees);
  }
};

class CalcConflitTest : public testing::DbTest, public Calc {
 protected:
  // This engine on the fixture employer, set on the full-time civil servant's June payslip.
  void ChargeEmployeur() {
    LoadFixture(fixtures::Fixture::Employer());
    mBaseDonnees = std::make_shared<BaseDonnees>();
    database().Configure(*mBaseDonnees);
    SetPeriod(employer::kOpenPeriod);
    SetSitu(employer::kFullTimeCivilServant);
  }
  // The full-time civil servant's June payslip stored by this engine alone, as text (its lines,
  // totals, pay state, follow-up rows, comment and snapshot); the engine's row-lock wait then cut
  // to one second, so that a row held by another session ends in 1205 at once.
  std::string StockeSeul() {
    ChargeEmployeur();
    EXPECT_EQ(Calcul(true), 0) << GetMessageErreur();
    Command(mBaseDonnees->mCnx(), "SET SESSION innodb_lock_wait_timeout = 1").Execute();
    return Stocke(employer::kFullTimeCivilServant);
  }
  std::string Stocke(int situ) {
    return testing::Bulletin(*db().mCnx(), situ) +
           testing::Lignes(*db().mCnx(), "QIRGPSITU_HISTO",
                           "ID = " + std::to_string(situ) +
                               " AND IDPERIODE = " + std::to_string(employer::kOpenPeriod),
                           {});
  }
  // The id of the session of `db` on the server.
  static int64_t Session(BaseDonnees& db) {
    return Command(db.mCnx(), "SELECT CONNECTION_ID()").Query().At(0, 0).ToLong();
  }
};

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

  const std::filesystem::path log = std::filesystem::temp_directory_path() /
                                    ("remuvax-conflit-" + std::to_string(::getpid()) + ".log");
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
              .At(0, 0)
              .ToLong() > 0) {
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
  EXPECT_NE(
      texte.str().find(
          "conflit avec un autre traitement (erreur 1213), rien n'est enregistré ; nouvel essai 2"),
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

// Another session holds the June snapshot's row past the engine's row-lock wait: the snapshot's
// statement ends in 1205, which the server undoes alone. Storing the rest with the snapshot's
// failure tolerated would leave a payslip without its snapshot: the payslip is rolled back and
// computed again instead, and the second try stores what the engine stores alone.
TEST_P(CalcConflitTest, LockConflictAtTheSnapshotRetriesThePayslipWhole) {
  if (IsSqlite()) GTEST_SKIP() << "SQLite serialises its writers: no row lock";
  const std::string seul = StockeSeul();
  ASSERT_NE(seul.find("QIRGPSITU_HISTO|"), std::string::npos) << seul;
  auto autre = testing::OpenConnection(database());
  autre->BeginTransaction();
  Command(autre.get(), "SELECT * FROM QIRGPSITU_HISTO WHERE ID = " +
                           std::to_string(employer::kFullTimeCivilServant) + " AND IDPERIODE = " +
                           std::to_string(employer::kOpenPeriod) + " FOR UPDATE")
      .Query();
  int essais = 0;
  mAgent->mAvantCommit = [&](int16_t) {
    if (++essais == 1) autre->Rollback();
  };
  const int16_t code = Calcul(true);
  mAgent->mAvantCommit = nullptr;
  EXPECT_EQ(code, 0) << GetMessageErreur();
  EXPECT_EQ(essais, 2);
  EXPECT_EQ(GetNbReessais(), 1);
  EXPECT_EQ(testing::Ecarts(Stocke(employer::kFullTimeCivilServant), seul), "");
}

// A payslip that fails for a cause that another try would meet again (its entered elements cannot
// be read) is not tried again because its failure state, written afterwards in a transaction of
// its own, waited for a row past the wait: that conflict is not the payslip's.
TEST_P(CalcConflitTest, RepeatableFailureIsNotRetriedForAConflictOutsideItsTransaction) {
  if (IsSqlite()) GTEST_SKIP() << "SQLite serialises its writers: no row lock";
  StockeSeul();
  Exec("RENAME TABLE QIRGPVARIABLES TO QIRGPVARIABLES_CACHEE");
  auto autre = testing::OpenConnection(database());
  autre->BeginTransaction();
  Command(autre.get(), "SELECT * FROM QIRXETATPAIE WHERE IDSITU = " +
                           std::to_string(employer::kFullTimeCivilServant) + " FOR UPDATE")
      .Query();
  const int16_t code = Calcul(true);
  autre->Rollback();
  Exec("RENAME TABLE QIRGPVARIABLES_CACHEE TO QIRGPVARIABLES");
  EXPECT_EQ(code, kCodeErreurVariables) << GetMessageErreur();
  EXPECT_EQ(GetNbReessais(), 0);
}

// A situation's lock request that the server gives up (killed from another session) is reported
// with the server's answer, not as the wait that ran out.
TEST_P(CalcConflitTest, SituationLockRequestKilledGivesTheServersAnswer) {
  if (IsSqlite()) GTEST_SKIP() << "SQLite's writers take the database's write lock instead";
  StockeSeul();
  auto autre = std::make_unique<BaseDonnees>();
  database().Configure(*autre);
  ASSERT_TRUE(autre->Connect());
  ASSERT_TRUE(VerrouSituation::Prend(*autre, employer::kFullTimeCivilServant, 0));
  const int64_t moteur = Session(*mBaseDonnees);
  int16_t code = 0;
  std::string message;  // the error text is the calling thread's
  std::thread calcul([&] {
    code = Calcul(true);
    message = GetMessageErreur();
  });
  const bool attend = testing::Jusqua([&] {
    RowSet rs =
        Command(db().mCnx(), "SELECT STATE FROM information_schema.PROCESSLIST WHERE ID = " +
                                 std::to_string(moteur))
            .Query();
    return !rs.AtEnd() && rs.At(0, 0).ToText() == "User lock";
  });
  if (attend) Command(db().mCnx(), "KILL QUERY " + std::to_string(moteur)).Execute();
  calcul.join();
  ASSERT_TRUE(attend);
  EXPECT_EQ(code, kCodeMajAgentErreurEtat);
  // Nothing was written, and the text begins by saying so.
  EXPECT_EQ(message.rfind(std::string(kRienEcrit) +
                              "\r\nVerrou situation 101 : la demande du verrou a échoué : "
                              "GET_LOCK : NULL",
                          0),
            0u)
      << message;
  EXPECT_EQ(message.find("non obtenu"), std::string::npos) << message;
}

// An SQLite file renamed while an engine has it open: its old name leads nowhere, and a lock file
// beside it, or beside whatever takes that name, would keep no other engine out. Storing is
// refused with the reason, nothing written and no lock file made; a preview still computes.
TEST_P(CalcConflitTest, SqliteFileNoLongerAtItsNameIsNotStoredButPreviewed) {
  if (!IsSqlite()) GTEST_SKIP() << "a server's locks are not files";
  ChargeEmployeur();
  ASSERT_EQ(Calcul(false), 0) << GetMessageErreur();
  const std::string avant = Stocke(employer::kFullTimeCivilServant);
  const std::string nom = database().name();
  const std::string fichier = std::filesystem::canonical(nom).string();
  const std::string ailleurs = nom + ".deplace";
  ASSERT_EQ(rename(nom.c_str(), ailleurs.c_str()), 0);
  const int16_t apercu = Calcul(false);
  const int16_t code = Calcul(true);
  const std::string message = GetMessageErreur();
  ASSERT_EQ(rename(ailleurs.c_str(), nom.c_str()), 0);
  EXPECT_EQ(apercu, 0);
  EXPECT_EQ(code, kCodeMajAgentErreurEtat) << message;
  EXPECT_NE(
      message.find(std::string(kRienEcrit) +
                   "\r\nVerrou situation 101 : la demande du verrou a échoué : pas de verrou "
                   "sur la base " +
                   nom + " : le fichier " + fichier + " ouvert par SQLite n'est plus à ce nom"),
      std::string::npos)
      << message;
  EXPECT_FALSE(std::filesystem::exists(nom + ".verrous"));
  EXPECT_FALSE(std::filesystem::exists(ailleurs + ".verrous"));
  EXPECT_EQ(Stocke(employer::kFullTimeCivilServant), avant);
}

#ifdef REMUVAX_TEST_SEAMS
// The writers' turn whose request fails on SQLite (ENOLCK, as a file system without lock service
// answers; EIO) stores nothing, and the payslip's text says why.
TEST_P(CalcConflitTest, SqliteWritersTurnThatCannotBeTakenSaysWhy) {
  if (!IsSqlite()) GTEST_SKIP() << "a server has no writers' turn";
  ChargeEmployeur();
  ASSERT_EQ(Calcul(false), 0) << GetMessageErreur();
  const std::string avant = Stocke(employer::kFullTimeCivilServant);
  for (const int erreur : {ENOLCK, EIO}) {
    SCOPED_TRACE(erreur);
    TourEcriture::AvantTour([erreur] { odbc_test_seam::EchoueFichierVerrous(erreur); });
    const int16_t code = Calcul(true);
    const std::string message = GetMessageErreur();
    odbc_test_seam::Arrete();
    EXPECT_EQ(code, kCodeMajAgentErreurEtat) << message;
    EXPECT_NE(message.find(std::string(kRienEcrit) + "\r\nVerrou ecriture : " + database().name() +
                           " : " + std::strerror(erreur)),
              std::string::npos)
        << message;
    EXPECT_EQ(Stocke(employer::kFullTimeCivilServant), avant);
  }
}
#endif

// Another engine keeps the situation's lock past the wait (cut to a second): a conflict with that
// engine, not a failure. The payslip is tried again, and stored once the other engine lets go.
TEST_P(CalcConflitTest, SituationLockWaitThatRunsOutIsTriedAgain) {
  // The shortened waits cut the request's statement as short as the server's wait, which then
  // ends as a request given up: the server's wait that runs out is VerrouTest's.
  if (!IsSqlite()) GTEST_SKIP() << "the server's wait cannot run out under shortened waits";
  LoadFixture(fixtures::Fixture::Employer());
  auto autre = std::make_unique<BaseDonnees>();
  database().Configure(*autre);
  ASSERT_TRUE(autre->Connect());
  ASSERT_TRUE(VerrouSituation::Prend(*autre, employer::kFullTimeCivilServant, 0));
  struct Attentes {
    Attentes() { PlafonneAttentes(1); }
    ~Attentes() { PlafonneAttentes(0); }
  } courtes;
  const std::string log = testing::MakeTempDir("log") + "/moteur.log";
  testing::Moteur moteur(database(), log, [](Calc& calc) {
    calc.SetPeriod(static_cast<int16_t>(employer::kOpenPeriod));
    calc.SetSitu(employer::kFullTimeCivilServant);
    return testing::Resultat{calc.Calcul(true), calc.GetMessageErreur()};
  });
  EXPECT_TRUE(testing::Jusqua([&] {
    return testing::ReadFile(log).find(
               "conflit avec un autre traitement (verrou de la situation "
               "non obtenu après 1 s), rien n'est enregistré ; nouvel "
               "essai 2 sur 4") != std::string::npos;
  })) << testing::ReadFile(log);
  VerrouSituation::Libere(*autre);
  const testing::Resultat r = moteur.Attend();
  EXPECT_EQ(r.code, kCodeSucces) << r.message;
  EXPECT_EQ(Query("SELECT ETAT FROM QIRXETATPAIE WHERE IDSITU = " +
                  std::to_string(employer::kFullTimeCivilServant) +
                  " AND IDPERIODE = " + std::to_string(employer::kOpenPeriod))
                .At(0, 0)
                .ToLong(),
            kEtatCalcule);
}

// The id counters' session is killed while the batch's first payslip is being stored (held by a
// trigger gate after its totals took their ids): the counters' connection is opened again for
// the next block, and the batch stores every payslip as a rerun by one runner alone stores it.
TEST_P(CalcConflitTest, CountersSessionKilledMidBatchIsOpenedAgain) {
  if (IsSqlite()) GTEST_SKIP() << "no id blocks on SQLite";
  LoadFixture(fixtures::Fixture::DemoEmployer());
  mBaseDonnees = std::make_shared<BaseDonnees>();
  database().Configure(*mBaseDonnees);
  auto admin = testing::OpenConnection(database());
  const std::string porte = "porte." + database().name();
  Exec("CREATE TRIGGER porte AFTER INSERT ON QIRGPCUMUL FOR EACH ROW BEGIN DO GET_LOCK('" + porte +
       "', 30); DO RELEASE_LOCK('" + porte + "'); END");
  ASSERT_EQ(Command(admin.get(), "SELECT GET_LOCK('" + porte + "', 0)").Query().At(0, 0).ToLong(),
            1);
  const int64_t ici = Command(db().mCnx(), "SELECT CONNECTION_ID()").Query().At(0, 0).ToLong();
  const int64_t gardien = Command(admin.get(), "SELECT CONNECTION_ID()").Query().At(0, 0).ToLong();
  int16_t code = 0;
  std::string message;
  std::thread lot([&] {
    code = CalcIdBatch(employer::kDemoBatch);
    message = GetMessageErreur();
  });
  // The runner waits at the gate; its only other session is the counters'.
  testing::Attentes attentes(*admin, database().name());
  const bool attend = testing::Jusqua([&] { return attentes.Nommes() > 0; });
  RowSet compteurs =
      Command(admin.get(), "SELECT ID FROM information_schema.PROCESSLIST WHERE DB = '" +
                               database().name() + "' AND STATE <> 'User lock' AND ID NOT IN (" +
                               std::to_string(ici) + ", " + std::to_string(gardien) + ")")
          .Query();
  int64_t tues = 0;
  for (; !compteurs.AtEnd(); compteurs.Next(), ++tues) {
    Command(admin.get(), "KILL CONNECTION " + compteurs.At(0, 0).ToText()).Execute();
  }
  Command(admin.get(), "SELECT RELEASE_LOCK('" + porte + "')").Query();
  lot.join();
  ASSERT_TRUE(attend);
  EXPECT_EQ(tues, 1);
  EXPECT_EQ(code, kCodeBatchTermine) << message;
  const std::string echecs = testing::Lignes(*db().mCnx(), "QIRGPBATCHAGENT",
                                             "IDBATCH = " + std::to_string(employer::kDemoBatch) +
                                                 " AND NOT (STATUT = 0 AND MESSAGE = 'Calculé')",
                                             {});
  EXPECT_EQ(echecs, "");
  std::vector<int> situations;
  RowSet rs = Query("SELECT IDSITU FROM QIRGPBATCHAGENT WHERE IDBATCH = " +
                    std::to_string(employer::kDemoBatch));
  for (; !rs.AtEnd(); rs.Next()) situations.push_back(static_cast<int>(rs.At(0, 0).ToLong()));
  ASSERT_FALSE(situations.empty());
  const auto stockes = testing::Bulletins(*db().mCnx(), situations);

  // One runner alone, on a fresh engine, reruns the batch over what was stored.
  Exec("DROP TRIGGER porte");
  Exec("UPDATE QIRGPBATCH SET STATUT = 0 WHERE ID = " + std::to_string(employer::kDemoBatch));
  MoteurSeul seul(database());
  ASSERT_EQ(seul.CalcIdBatch(employer::kDemoBatch), kCodeBatchTermine) << seul.GetMessageErreur();
  const auto reference = testing::Bulletins(*db().mCnx(), situations);
  for (int situ : situations) {
    EXPECT_EQ(testing::Ecarts(stockes.at(situ), reference.at(situ)), "") << "situation " << situ;
  }
}

// A database without the counters' table, reached by a user who may not create tables: the
// payslip fails, names the table and how to create it, and stores nothing of June.
TEST_P(CalcConflitTest, MissingCountersTableThatCannotBeCreatedIsNamed) {
  if (IsSqlite()) GTEST_SKIP() << "no id blocks on SQLite";
  LoadFixture(fixtures::Fixture::Employer());
  Exec("DROP TABLE IF EXISTS QIRXBLOCSIDS");
  const std::string utilisateur = "rx" + std::to_string(::getpid());
  for (const char* hote : {"127.0.0.1", "localhost"}) {
    const std::string qui = "'" + utilisateur + "'@'" + hote + "'";
    Exec("CREATE USER " + qui + " IDENTIFIED BY 'rx'");
    Exec("GRANT SELECT, INSERT, UPDATE, DELETE ON " + database().name() + ".* TO " + qui);
  }
  mBaseDonnees = std::make_shared<BaseDonnees>();
  database().Configure(*mBaseDonnees);
  mBaseDonnees->UserBase(utilisateur);
  mBaseDonnees->MotPasseBase("rx");
  SetPeriod(employer::kOpenPeriod);
  SetSitu(employer::kFullTimeCivilServant);
  const int16_t code = Calcul(true);
  const std::string message = GetMessageErreur();
  mBaseDonnees.reset();
  for (const char* hote : {"127.0.0.1", "localhost"}) {
    Exec("DROP USER '" + utilisateur + "'@'" + hote + "'");
  }
  EXPECT_LT(code, 0);
  EXPECT_NE(message.find("QIRXBLOCSIDS : la table des compteurs d'identifiants manque"),
            std::string::npos)
      << message;
  EXPECT_NE(message.find("remuvax schema"), std::string::npos) << message;
  const std::string juin = " WHERE IDSITU = " + std::to_string(employer::kFullTimeCivilServant) +
                           " AND IDPERIODE = " + std::to_string(employer::kOpenPeriod);
  EXPECT_EQ(Query("SELECT COUNT(*) FROM QIRGPLIGNES" + juin).At(0, 0).ToLong(), 0);
  EXPECT_EQ(Query("SELECT COUNT(*) FROM QIRGPCUMUL" + juin).At(0, 0).ToLong(), 0);
}

REMUVAX_DB_TEST_SUITE(CalcConflitTest);

}  // namespace
}  // namespace remuvax
