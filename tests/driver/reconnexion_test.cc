// A connection lost between payslips, or in the middle of one, costs one payslip at most: a host's
// next call on the same handle reconnects and stores, a batch runner whose session was killed
// finishes its batch as an uninterrupted run would, and a runner whose database stays out of reach
// leaves its batch running for a resume. Each with the default connection template and with one
// whose driver reconnects on its own (and then talks to a new session without the first one's
// prepared statements, settings or locks).
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "gtest/gtest.h"

#include "driver/attentes_serveur.h"
#include "driver/batch.h"
#include "driver/bulletins_stockes.h"
#include "driver/calc.h"
#include "driver/codes_calc.h"
#include "driver/mandataire_tcp.h"
#include "fixtures/employer.h"
#include "fixtures/fixture.h"
#include "runtime/db/attentes.h"
#include "runtime/db/base_donnees.h"
#include "runtime/db/odbc.h"
#include "runtime/db/odbc_test_seam.h"
#include "runtime/db/verrou.h"
#include "runtime/db/vie_connexion.h"
#include "runtime/log.h"
#include "testing/calc_sur_base.h"
#include "testing/db_support.h"
#include "testing/test_env.h"

namespace remuvax {
namespace {

namespace employer = fixtures::employer;
using testing::Attentes;
using testing::Jusqua;

// The engine's default MariaDB template, and the same with the driver's own reconnection.
constexpr const char* kModeleDefaut = "";
constexpr const char* kModeleReconnexion =
    "DRIVER=MySQL ODBC 5.1 Driver;SERVER=$HOST;PORT=$PORT;DATABASE=$BD;UID=$USERBD;"
    "PASSWORD=$PWDBD;OPTION=4212779;STMT=;";  // 18475, the default's, + 4194304

// A Calc on the test's database, writing the test's log, under another user when asked.
class Moteur : public testing::CalcSurBase {
 public:
  Moteur(const testing::TestDatabase& database, const std::string& log,
         const std::string& user = "", const std::string& password = "")
      : CalcSurBase(database) {
    // Calc opens the default log: the test's is read back.
    InitLog(log);
    if (!user.empty()) {
      Base().UserBase(user);
      Base().MotPasseBase(password);
    }
  }
};

class ReconnexionTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    testing::InstallOdbcDrivers();
    const std::string racine = testing::MakeTempDir("root");
    racine_ = std::make_unique<testing::ScopedEnv>("REMUVAX_ROOT", racine);
    racine_chemin_ = racine;
    if (*GetParam() != '\0') Configuration("");
    log_ = testing::MakeTempDir("log") + "/moteur.log";
    base_ = testing::TestDatabase::Create(testing::DbKind::kMariaDb);
    ASSERT_NE(base_, nullptr);
    admin_ = testing::OpenConnection(*base_);
    for (const std::string& sql :
         fixtures::Fixture::DemoEmployer().Statements(SqlDialect::kMariaDb)) {
      Command(admin_.get(), sql).Execute();
    }
    Command(admin_.get(), "SET SESSION TRANSACTION ISOLATION LEVEL READ COMMITTED").Execute();
  }

  void TearDown() override {
#ifdef REMUVAX_TEST_SEAMS
    PlafonneAttentes(0);
    Connection::PerdsReponsesCommit({});
#endif
    if (!compte_.empty()) Command(admin_.get(), "DROP USER IF EXISTS " + compte_).Execute();
    admin_.reset();
    base_.reset();
  }

  // The configuration file: the test's template, then `lignes` of the same section.
  void Configuration(const std::string& lignes) {
    std::filesystem::create_directories(racine_chemin_ + "/QIRDRAN/BIN32");
    std::ofstream ini(racine_chemin_ + "/QIRDRAN/BIN32/QIRWWWSRV.INI");
    ini << "[qirpaie]\n";
    if (*GetParam() != '\0') ini << "DriverodbcMySQL=" << GetParam() << "\n";
    ini << lignes;
  }

  // Every pay state committed from now on, in order: a trigger copies each one written into a
  // table of the test's, in the transaction that writes it.
  void SuitLesEtats() {
    etats_suivis_ = true;
    Command(admin_.get(),
            "CREATE TABLE ETATS_VUS (N INT AUTO_INCREMENT PRIMARY KEY, IDSITU INT, ETAT INT)")
        .Execute();
    for (const std::string quand : {"INSERT", "UPDATE"}) {
      Command(admin_.get(), "CREATE TRIGGER etats_" + quand + " AFTER " + quand +
                                " ON QIRXETATPAIE FOR EACH ROW INSERT INTO ETATS_VUS (IDSITU, "
                                "ETAT) VALUES (NEW.IDSITU, NEW.ETAT)")
          .Execute();
    }
  }
  // The failure states committed since SuitLesEtats, as "situation:state" lines.
  std::string EtatsEchec() { return testing::Lignes(*admin_, "ETATS_VUS", "ETAT <> 2", {"N"}); }

  // A database user of the test's own, whose logins the test can refuse (ACCOUNT LOCK); dropped
  // with the fixture.
  std::string CompteALui() {
    const std::string user =
        "rx" + std::to_string(std::hash<std::string>{}(base_->name()) % 100000);
    compte_ = "'" + user + "'@'%'";
    Command(admin_.get(), "CREATE USER " + compte_ + " IDENTIFIED BY 'rx'").Execute();
    Command(admin_.get(), "GRANT ALL ON " + base_->name() + ".* TO " + compte_).Execute();
    return user;
  }
  // The demo's batch left running (STATUT 1) by a runner under `user` that could not reconnect:
  // its logins allowed again, a resume finishes the batch as one runner alone.
  void ReprisApresLaReconnexion(const std::string& user,
                                const std::map<int, std::string>& reference) {
    EXPECT_EQ(
        Valeur("SELECT STATUT FROM QIRGPBATCH WHERE ID = " + std::to_string(employer::kDemoBatch)),
        1);
    Logins(true);
    Moteur reprise(*base_, log_, user, "rx");
    EXPECT_EQ(reprise.ReprendIdBatch(employer::kDemoBatch), kCodeBatchTermine)
        << reprise.GetMessageErreur();
    EXPECT_EQ(Echecs(), "");
    AttendLesBulletins(reference);
  }

  void Logins(bool permis) {
    Command(admin_.get(), "ALTER USER " + compte_ + (permis ? " ACCOUNT UNLOCK" : " ACCOUNT LOCK"))
        .Execute();
  }

  static int64_t Session(Moteur& calc) {
    return Command(calc.Base().mCnx(), "SELECT CONNECTION_ID()").Query().Get(size_t{0}).ToLong();
  }

  void Tue(int64_t session) {
    Command(admin_.get(), "KILL CONNECTION " + std::to_string(session)).Execute();
    EXPECT_TRUE(
        Jusqua([&] { return Compte("PROCESSLIST WHERE ID = " + std::to_string(session)) == 0; }));
  }

  int64_t Compte(const std::string& de) {
    return Command(admin_.get(), "SELECT COUNT(*) FROM information_schema." + de)
        .Query()
        .Get(size_t{0})
        .ToLong();
  }

  // The old session of a lost connection is gone from the server: the engine ended it, and its
  // log says so.
  ::testing::AssertionResult SessionTerminee(int64_t session) {
    if (Compte("PROCESSLIST WHERE ID = " + std::to_string(session)) != 0) {
      return ::testing::AssertionFailure() << "session " << session << " still open";
    }
    const std::string log = testing::ReadFile(log_);
    if (log.find("Session " + std::to_string(session) +
                 " de la connexion perdue toujours ouverte sur le serveur : terminée (KILL)") ==
        std::string::npos) {
      return ::testing::AssertionFailure() << "session " << session << " not ended in:\n" << log;
    }
    return ::testing::AssertionSuccess();
  }

  int64_t Valeur(const std::string& sql) {
    return Command(admin_.get(), sql).Query().Get(size_t{0}).ToLong();
  }

  // The situations of the demo's batch, in the order a runner takes them.
  std::vector<int> SituationsDuLot() {
    std::vector<int> out;
    RowSet rs = Command(admin_.get(), "SELECT IDSITU FROM QIRGPBATCHAGENT WHERE IDBATCH = " +
                                          std::to_string(employer::kDemoBatch) + " ORDER BY IDSITU")
                    .Query();
    for (; !rs.AtEnd(); rs.Next()) out.push_back(rs.Get(size_t{0}).ToLong());
    return out;
  }

  // The situations of the demo's batch that did not end "0:Calculé".
  std::string Echecs() {
    return testing::Lignes(*admin_, "QIRGPBATCHAGENT",
                           "IDBATCH = " + std::to_string(employer::kDemoBatch) +
                               " AND NOT (STATUT = 0 AND MESSAGE = 'Calculé')",
                           {});
  }

  // Every situation's record of the demo's batch, as text.
  std::string Fiches() {
    return testing::Lignes(*admin_, "QIRGPBATCHAGENT",
                           "IDBATCH = " + std::to_string(employer::kDemoBatch), {});
  }

  // The demo's batch run once by a runner alone, then waiting again: what every run must store.
  std::map<int, std::string> Reference() {
    Moteur seul(*base_, log_);
    EXPECT_EQ(seul.CalcIdBatch(employer::kDemoBatch), kCodeBatchTermine) << seul.GetMessageErreur();
    EXPECT_EQ(Echecs(), "");
    Relance();
    return testing::Bulletins(*admin_, SituationsDuLot());
  }

  void Relance() {
    Command(admin_.get(),
            "UPDATE QIRGPBATCH SET STATUT = 0 WHERE ID = " + std::to_string(employer::kDemoBatch))
        .Execute();
  }

  // The gate: the first payslip that deletes stored totals waits at the test's named lock, held
  // by the test until `pendant` has run; the payslips after it pass.
  void Porte() {
    Command(admin_.get(),
            "CREATE TRIGGER porte AFTER DELETE ON QIRGPCUMUL FOR EACH ROW BEGIN DO GET_LOCK('" +
                NomPorte() + "', 30); DO RELEASE_LOCK('" + NomPorte() + "'); END")
        .Execute();
    EXPECT_EQ(Valeur("SELECT GET_LOCK('" + NomPorte() + "', 0)"), 1);
  }
  // The session held at the gate, once it is there; then the gate opens.
  int64_t SessionALaPorte() {
    Attentes attentes(*admin_, base_->name());
    EXPECT_TRUE(Jusqua([&] { return attentes.Nommes() > 0; }));
    return Valeur(
        "SELECT ID FROM information_schema.PROCESSLIST WHERE STATE = 'User lock' "
        "AND DB = '" +
        base_->name() + "'");
  }
  void OuvrePorte() { Command(admin_.get(), "SELECT RELEASE_LOCK('" + NomPorte() + "')").Query(); }
  std::string NomPorte() const { return "porte." + base_->name(); }

  // A proxy of the test's in front of the test's server, the engine's handle pointed at it.
  std::unique_ptr<testing::MandataireTcp> Mandataire(Moteur& moteur) {
    auto mandataire = std::make_unique<testing::MandataireTcp>(std::stoi(moteur.Base().PortBase()));
    moteur.Base().HostBase("127.0.0.1");
    moteur.Base().PortBase(std::to_string(mandataire->Port()));
    moteur.Base().NomBase(base_->name());
    return mandataire;
  }

  // The runner's batch on a thread of its own; its code and message (the engine's, of that
  // thread) once it has ended.
  std::thread Lance(Moteur& runner, int16_t& code, std::string& message) {
    return std::thread([this, &runner, &code, &message] {
      InitLog(log_);
      code = runner.CalcIdBatch(employer::kDemoBatch);
      message = runner.GetMessageErreur();
    });
  }

  void AttendLesBulletins(const std::map<int, std::string>& reference) {
    const std::map<int, std::string> stockes = testing::Bulletins(*admin_, SituationsDuLot());
    for (const auto& [situ, attendu] : reference) {
      EXPECT_EQ(testing::Ecarts(stockes.at(situ), attendu), "")
          << "situation " << situ << ": what one runner alone stores (-) and what was stored (+)";
    }
    const std::string log = testing::ReadFile(log_);
    EXPECT_EQ(log.find("Duplicate entry"), std::string::npos) << log;
    if (etats_suivis_) {
      EXPECT_EQ(EtatsEchec(), "");
    }
  }

  // A runner of the demo's batch whose connections are cut once its first payslip is done, new
  // ones (through a proxy of the test's) stalling at the statement holding `fragment`: it stops,
  // -1000, the batch left running with that payslip's record alone and the database told out of
  // reach. Its message, its log and the seconds from the cut to its end.
  struct Silence {
    std::string message;
    std::string log;
    int64_t secondes = 0;
  };
  Silence SilenceApresLePremierBulletin(const std::string& fragment,
                                        const std::vector<int>& situations) {
    const std::string lot = std::to_string(employer::kDemoBatch);
    Moteur runner(*base_, log_);
    const int port = std::stoi(runner.Base().PortBase());
    auto mandataire = Mandataire(runner);
    EXPECT_NE(mandataire->Port(), 0);
    std::chrono::steady_clock::time_point coupure;
    runner.SetProgressCallback([&](int16_t, int32_t situ, int16_t) {
      if (situ != situations.front()) return;
      mandataire->SilenceALaRequete(fragment);
      coupure = std::chrono::steady_clock::now();
      mandataire->Redirige(port);
    });
    int16_t code = 0;
    Silence silence;
    std::thread t = Lance(runner, code, silence.message);
    t.join();
    silence.secondes =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - coupure)
            .count();
    silence.log = testing::ReadFile(log_);
    EXPECT_EQ(code, kCodeErreurConnexion) << silence.message << silence.log;
    EXPECT_TRUE(runner.LaisseEnCours()) << silence.message;
    EXPECT_TRUE(EchecPassager(runner.Base().CauseEchecConnexion()));
    EXPECT_NE(silence.message.find("non rétablie"), std::string::npos) << silence.message;
    EXPECT_EQ(Valeur("SELECT STATUT FROM QIRGPBATCH WHERE ID = " + lot), 1);
    EXPECT_EQ(Valeur("SELECT COUNT(*) FROM QIRGPBATCHAGENT WHERE IDBATCH = " + lot +
                     " AND STATUT IS NOT NULL"),
              1)
        << Fiches();
    mandataire->Degele();
    Relance();
    return silence;
  }

  // The server stopped and started again during a batch of the demo's, once its first payslip is
  // done: a proxy of the test's in front of it cuts its connections and refuses new ones for
  // `absent`, the reconnection's budget being 13 s (TimeoutConnexion=2). The runner reconnects and
  // finishes its batch as one runner alone.
  void Redemarrage(std::chrono::milliseconds absent) {
    Configuration("TimeoutConnexion=2\n");
    const std::map<int, std::string> reference = Reference();
    Moteur runner(*base_, log_);
    auto mandataire = Mandataire(runner);
    ASSERT_NE(mandataire->Port(), 0);
    std::thread redemarrage;
    runner.SetProgressCallback([&](int16_t, int32_t, int16_t) {
      if (redemarrage.joinable()) return;
      mandataire->Refuse();
      redemarrage = std::thread([&] {
        std::this_thread::sleep_for(absent);
        mandataire->Accueille();
      });
    });
    int16_t code = 0;
    std::string message;
    Lance(runner, code, message).join();
    ASSERT_TRUE(redemarrage.joinable());
    redemarrage.join();
    const std::string log = testing::ReadFile(log_);
    EXPECT_EQ(code, kCodeBatchTermine) << message << log;
    EXPECT_NE(log.find("rétablie (essai"), std::string::npos) << log;
    EXPECT_EQ(Echecs(), "");
    AttendLesBulletins(reference);
  }

  std::unique_ptr<testing::ScopedEnv> racine_;
  std::string racine_chemin_;
  std::string log_;
  // The test's own database user (CompteALui), dropped at the end.
  std::string compte_;
  bool etats_suivis_ = false;  // SuitLesEtats was called: AttendLesBulletins checks them too
  std::unique_ptr<testing::TestDatabase> base_;
  std::unique_ptr<Connection> admin_;
};

// A host keeps one handle for hours: its session killed from the server, or closed by the server
// as idle, the next call stores its payslip, and so do the calls after it.
TEST_P(ReconnexionTest, AHostsNextCallReconnectsOnTheSameHandle) {
  for (const bool tuee : {true, false}) {
    SCOPED_TRACE(tuee ? "killed" : "idle past wait_timeout");
    Moteur calc(*base_, log_);
    calc.SetPeriod(employer::kOpenPeriod);
    calc.SetSitu(employer::kFullTimeCivilServant);
    ASSERT_EQ(calc.Calcul(true), kCodeSucces) << calc.GetMessageErreur();
    const int64_t session = Session(calc);
    if (tuee) {
      Tue(session);
    } else {
      Command(calc.Base().mCnx(), "SET SESSION wait_timeout = 1").Execute();
      EXPECT_TRUE(
          Jusqua([&] { return Compte("PROCESSLIST WHERE ID = " + std::to_string(session)) == 0; }));
    }
    for (const int situ : {employer::kPartTimeCivilServant, employer::kFullTimeCivilServant}) {
      calc.SetSitu(situ);
      EXPECT_EQ(calc.Calcul(true), kCodeSucces) << situ << ": " << calc.GetMessageErreur();
    }
    EXPECT_NE(Session(calc), session);
    EXPECT_EQ(Valeur("SELECT COUNT(*) FROM QIRXETATPAIE WHERE ETAT = 2 AND IDPERIODE = " +
                     std::to_string(employer::kOpenPeriod) + " AND IDSITU IN (101, 102)"),
              2);
  }
}

// The runner's main session is killed in the middle of a payslip (held at the gate, mid
// transaction): the payslip is computed again on a new connection, the run goes on, and every
// payslip stored is the one a runner alone stores.
TEST_P(ReconnexionTest, ARunnerWhoseSessionIsKilledFinishesItsBatch) {
  const std::map<int, std::string> reference = Reference();
  Porte();
  Moteur runner(*base_, log_);
  int16_t code = 0;
  std::string message;
  std::thread t = Lance(runner, code, message);
  Tue(SessionALaPorte());
  OuvrePorte();
  t.join();
  EXPECT_EQ(code, kCodeBatchTermine) << message << testing::ReadFile(log_);
  EXPECT_EQ(Echecs(), "");
  EXPECT_EQ(
      Valeur("SELECT STATUT FROM QIRGPBATCH WHERE ID = " + std::to_string(employer::kDemoBatch)),
      kCodeBatchTermine);
  AttendLesBulletins(reference);
}

// While the runner's session is gone, another session takes the batch's run lock (it was waiting
// for it, as a resume or a command checking the lock finds it free). Once reconnected, the runner
// waits for its lock within what is left of its budget (9 s, with TimeoutConnexion=1): a lock held
// for a moment, as by a command that looked, is taken back and the batch finished as one runner
// alone; a lock held for good, or let go by another run that ended the batch, stops the runner
// without writing anything more, the batch left as the other run has it.
TEST_P(ReconnexionTest, ARunnerTakesItsLockBackUnlessAnotherRunHoldsItsBatch) {
  struct Cas {
    const char* nom;
    bool lache;           // the other session lets the lock go once the runner waits for it
    bool termine;         // the other session ends the batch (STATUT 2) first
    int16_t code;         // the runner's
    const char* message;  // in the runner's text
  };
  const Cas cas[] = {
      {"held for a moment", true, false, kCodeBatchTermine, ""},
      {"held for good", false, false, kCodeBatchErreurReprise,
       "repris par un autre traitement pendant la perte de la connexion : son verrou est tenu par une autre session"},
      {"let go once the batch has ended", true, true, kCodeBatchErreurReprise,
       "repris par un autre traitement pendant la perte de la connexion (statut 2)"},
  };
  const std::map<int, std::string> reference = Reference();
  const std::string lot = std::to_string(employer::kDemoBatch);
  Configuration("TimeoutConnexion=1\n");
  Porte();
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    if (&c != cas) {
      EXPECT_EQ(Valeur("SELECT GET_LOCK('" + NomPorte() + "', 0)"), 1);
    }
    Moteur runner(*base_, log_);
    const std::string verrou =
        NomVerrou(runner.Base(), Batch::NomVerrouExecution(employer::kDemoBatch));
    int16_t code = 0;
    std::string message;
    std::thread t = Lance(runner, code, message);
    const int64_t session = SessionALaPorte();
    auto autre = testing::OpenConnection(*base_);
    int64_t pris = 0;
    std::thread preneur([&] {
      pris = Command(autre.get(), "SELECT GET_LOCK('" + verrou + "', 20)")
                 .Query()
                 .Get(size_t{0})
                 .ToLong();
    });
    Attentes attentes(*admin_, base_->name());
    EXPECT_TRUE(Jusqua([&] { return attentes.Nommes() > 1; }));
    Tue(session);
    preneur.join();
    EXPECT_EQ(pris, 1);
    if (c.termine) {
      Command(autre.get(), "UPDATE QIRGPBATCH SET STATUT = 2 WHERE ID = " + lot).Execute();
    }
    const std::string avant = Fiches();
    if (c.lache) {
      // The runner, reconnected, waits for its lock.
      EXPECT_TRUE(Jusqua([&] { return attentes.Nommes() > 0; }));
      Command(autre.get(), "SELECT RELEASE_LOCK('" + verrou + "')").Query();
    }
    OuvrePorte();
    t.join();
    EXPECT_EQ(code, c.code) << message << testing::ReadFile(log_);
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
    EXPECT_FALSE(runner.LaisseEnCours());
    if (c.code == kCodeBatchTermine) {
      EXPECT_EQ(Valeur("SELECT STATUT FROM QIRGPBATCH WHERE ID = " + lot), kCodeBatchTermine);
      EXPECT_EQ(Echecs(), "");
      AttendLesBulletins(reference);
    } else {
      EXPECT_EQ(Valeur("SELECT STATUT FROM QIRGPBATCH WHERE ID = " + lot), c.termine ? 2 : 1);
      EXPECT_EQ(Fiches(), avant);
    }
    autre.reset();
    Relance();
  }
}

// A payslip whose rerun on a new connection loses it too (its session killed at the gate, twice)
// fails -1000: its record is written on a new connection, not on the dead one, and the batch ends
// with every situation recorded.
TEST_P(ReconnexionTest, APayslipLostTwiceIsRecordedOnANewConnection) {
  Reference();
  const std::vector<int> situations = SituationsDuLot();
  Porte();
  Moteur runner(*base_, log_);
  int16_t code = 0;
  std::string message;
  std::thread t = Lance(runner, code, message);
  Tue(SessionALaPorte());
  Tue(SessionALaPorte());
  OuvrePorte();
  t.join();
  EXPECT_EQ(code, kCodeBatchTermine) << message << testing::ReadFile(log_);
  const std::string lot = std::to_string(employer::kDemoBatch);
  const std::string premiere = " FROM QIRGPBATCHAGENT WHERE IDBATCH = " + lot +
                               " AND IDSITU = " + std::to_string(situations.front());
  EXPECT_EQ(Valeur("SELECT COUNT(*)" + premiere + " AND STATUT = " +
                   std::to_string(kCodeErreurConnexion) + " AND MESSAGE LIKE '%perdue à nouveau%'"),
            1)
      << Fiches();
  EXPECT_EQ(Valeur("SELECT COUNT(*) FROM QIRGPBATCHAGENT WHERE IDBATCH = " + lot +
                   " AND (STATUT IS NULL OR NOT (STATUT = 0 AND MESSAGE = 'Calculé'))"),
            1)
      << Fiches();
  EXPECT_EQ(Valeur("SELECT STATUT FROM QIRGPBATCH WHERE ID = " + lot), kCodeBatchTermine);
}
// The runner's session killed while its login is refused for longer than its tries: the batch is
// left running, with the cause, and a resume once the database is back finishes it.
TEST_P(ReconnexionTest, ARunnerThatCannotReconnectLeavesItsBatchForAResume) {
  const std::map<int, std::string> reference = Reference();
  const std::string user = CompteALui();
  Porte();
  Moteur runner(*base_, log_, user, "rx");
  int16_t code = 0;
  std::string message;
  std::thread t = Lance(runner, code, message);
  const int64_t session = SessionALaPorte();
  Logins(false);
  Tue(session);
  OuvrePorte();
  t.join();
  EXPECT_EQ(code, kCodeErreurConnexion);
  EXPECT_TRUE(runner.LaisseEnCours());
  // The cause: the refusal of the last try, and why the old connection was given up.
  EXPECT_NE(message.find("non rétablie"), std::string::npos) << message;
  EXPECT_NE(message.find("this account is locked"), std::string::npos) << message;
  EXPECT_NE(message.find("Lost connection"), std::string::npos) << message;
  ReprisApresLaReconnexion(user, reference);
}

// The server stopped and started again during a batch (a proxy of the test's in front of it cuts
// its connections and refuses new ones for 6.5 s): longer than the tries a lost network gets (5 s
// of pauses), shorter than the reconnection's budget (4 x TimeoutConnexion + 5 s, 13 s here). The
// runner keeps trying through the budget, reconnects once the server is back, and finishes its
// batch as one runner alone.
TEST_P(ReconnexionTest, AServerRestartShorterThanTheBudgetCostsTheBatchNothing) {
  Redemarrage(std::chrono::milliseconds(6500));
}

// The same server back 1.5 s before the budget's end (11.5 s of 13 s), after the last of the tries
// three seconds apart (about 11 s in) and before the next would begin: a last try at the budget's
// end finds it, and the batch loses nothing.
TEST_P(ReconnexionTest, AServerBackInTheBudgetsLastSecondsCostsTheBatchNothing) {
  Redemarrage(std::chrono::milliseconds(11500));
}

#ifdef REMUVAX_TEST_SEAMS
// The lost answers of COMMITs, the failed reads and the capped waits are test seams.
// A payslip's COMMIT whose answer is lost with the connection (the session killed right after the
// COMMIT, or instead of it): a new connection asks whether this try was committed. Committed, the
// payslip is reported stored; not, it is computed again, and a rerun whose COMMIT does not reach
// the server either fails -1000 saying that the payslip stored before stays as it was (it does);
// when the question on the new connection fails, the outcome is told unknown on a connection that
// was opened again. No failure state is ever committed over the payslip, even by a driver that
// reconnects on its own.
TEST_P(ReconnexionTest, ACommitWhoseAnswerIsLostIsAskedAboutOnANewConnection) {
  struct Cas {
    const char* nom;
    std::vector<bool> pertes;  // per COMMIT: true when the server committed before the loss
    bool question_echoue;      // the question on the new connection fails
    int16_t code;
    const char* journal;
    const char* texte;  // in the payslip's text, "" for none
  };
  const Cas cas[] = {
      {"answer lost once", {true}, false, kCodeSucces, "le bulletin est enregistré", ""},
      {"COMMIT lost before the server", {false}, false, kCodeSucces, "rien n'a été enregistré", ""},
      {"the COMMIT and its rerun's answer lost",
       {false, true},
       false,
       kCodeSucces,
       "le bulletin est enregistré",
       ""},
      {"the COMMIT and its rerun's lost before the server",
       {false, false},
       false,
       kCodeErreurConnexion,
       "perdue à nouveau pendant le calcul du bulletin",
       "Rien n'a été enregistré (vérifié après la reconnexion) : le bulletin enregistré "
       "auparavant pour la période reste tel qu'il était"},
      {"the question on the new connection fails",
       {true},
       true,
       kCodeErreurConnexion,
       "issue inconnue",
       "issue inconnue, connexion rétablie mais la lecture de son enregistrement a échoué ; le "
       "bulletin est peut-être enregistré"},
  };
  const int situ = employer::kFullTimeCivilServant;
  Moteur calc(*base_, log_);
  calc.SetPeriod(employer::kOpenPeriod);
  calc.SetSitu(situ);
  ASSERT_EQ(calc.Calcul(true), kCodeSucces) << calc.GetMessageErreur();
  const std::string reference = testing::Bulletin(*admin_, situ);
  SuitLesEtats();
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    if (c.question_echoue) odbc_test_seam::EchoueRequete("LOCK IN SHARE MODE");
    std::ofstream(log_, std::ios::trunc).close();
    Connection::PerdsReponsesCommit(c.pertes);
    EXPECT_EQ(calc.Calcul(true), c.code) << calc.GetMessageErreur();
    Connection::PerdsReponsesCommit({});
    if (c.question_echoue) {
      EXPECT_TRUE(odbc_test_seam::Declenche());
    }
    odbc_test_seam::Arrete();
    EXPECT_NE(calc.GetMessageErreur().find(c.texte), std::string::npos) << calc.GetMessageErreur();
    EXPECT_EQ(testing::Ecarts(testing::Bulletin(*admin_, situ), reference), "");
    EXPECT_EQ(EtatsEchec(), "");
    const std::string log = testing::ReadFile(log_);
    EXPECT_NE(log.find(c.journal), std::string::npos) << log;
  }
}

// A batch whose payslips lose their COMMIT's answer twice ends as an uninterrupted run. Armed
// after the first payslip, so that the COMMITs lost are payslips' (the claim's has its own test).
TEST_P(ReconnexionTest, ABatchWhoseCommitAnswersAreLostEndsAsOneRunnerAlone) {
  const std::map<int, std::string> reference = Reference();
  SuitLesEtats();
  Moteur runner(*base_, log_);
  bool arme = false;
  runner.SetProgressCallback([&](int16_t, int32_t, int16_t) {
    if (!std::exchange(arme, true)) Connection::PerdsReponsesCommit({true, true});
  });
  EXPECT_EQ(runner.CalcIdBatch(employer::kDemoBatch), kCodeBatchTermine)
      << runner.GetMessageErreur();
  EXPECT_EQ(Echecs(), "");
  AttendLesBulletins(reference);
}

// A COMMIT whose answer is lost while no new connection can be opened: nobody knows whether it
// was committed. The payslip fails -1000 saying so and how to check it, nothing is written over
// it, and a batch is left running for a resume, which finishes it as one runner alone.
TEST_P(ReconnexionTest, ACommitWhoseOutcomeCannotBeAskedIsToldUnknown) {
  const std::map<int, std::string> reference = Reference();
  const std::string user = CompteALui();
  SuitLesEtats();
  Moteur calc(*base_, log_, user, "rx");
  calc.SetPeriod(employer::kOpenPeriod);
  calc.SetSitu(employer::kFullTimeCivilServant);
  ASSERT_EQ(calc.Calcul(true), kCodeSucces) << calc.GetMessageErreur();
  Logins(false);
  Connection::PerdsReponsesCommit({true});
  calc.SetSitu(employer::kPartTimeCivilServant);
  EXPECT_EQ(calc.Calcul(true), kCodeErreurConnexion);
  const std::string message = calc.GetMessageErreur();
  EXPECT_NE(message.find("issue inconnue, connexion non rétablie"), std::string::npos) << message;
  EXPECT_NE(message.find("QIRGPCUMUL a la ligne IDPERIODE = " +
                         std::to_string(employer::kOpenPeriod) + ", ID = "),
            std::string::npos)
      << message;
  EXPECT_EQ(message.find("rien n'en a été enregistré"), std::string::npos) << message;
  EXPECT_EQ(testing::Ecarts(testing::Bulletin(*admin_, employer::kPartTimeCivilServant),
                            reference.at(employer::kPartTimeCivilServant)),
            "");
  // The same handle, connected again (the counters' connection too), runs the batch.
  Logins(true);
  calc.SetSitu(employer::kFullTimeCivilServant);
  ASSERT_EQ(calc.Calcul(true), kCodeSucces) << calc.GetMessageErreur();
  // Resumed from its start, so that the first COMMIT of the run is a payslip's (a run claiming a
  // waiting batch commits its claim first).
  Command(admin_.get(),
          "UPDATE QIRGPBATCH SET STATUT = 1 WHERE ID = " + std::to_string(employer::kDemoBatch))
      .Execute();
  Command(admin_.get(),
          "UPDATE QIRGPBATCHAGENT SET STATUT = NULL, MESSAGE = NULL WHERE IDBATCH = " +
              std::to_string(employer::kDemoBatch))
      .Execute();
  Logins(false);
  Connection::PerdsReponsesCommit({true});
  EXPECT_EQ(calc.ReprendIdBatch(employer::kDemoBatch), kCodeErreurConnexion);
  EXPECT_TRUE(calc.LaisseEnCours());
  EXPECT_NE(calc.GetMessageErreur().find("issue inconnue"), std::string::npos)
      << calc.GetMessageErreur();
  ReprisApresLaReconnexion(user, reference);
}

// The answer of the batch's end write is lost: the COMMIT's after the server committed, or before,
// or the UPDATE's (its session killed while a trigger holds it). The runner learns on a new
// connection what the row says and ends as it does: finished, the row in status 2, never a failure
// written over it.
TEST_P(ReconnexionTest, ALostAnswerOfTheBatchsEndLeavesItFinished) {
  const std::map<int, std::string> reference = Reference();
  const std::string lot = std::to_string(employer::kDemoBatch);
  struct Cas {
    const char* nom;
    std::vector<bool> pertes;  // the COMMITs lost from the last payslip's progress on
    bool update = false;       // the UPDATE's answer lost instead
    const char* journal;
  };
  const Cas cas[] = {
      {"COMMIT answered after the server committed", {true}, false, "le batch a le statut 2"},
      {"COMMIT lost before the server", {false}, false, "fin écrite à nouveau"},
      {"both in turn", {false, true}, false, "le batch a le statut 2"},
      {"the UPDATE's answer lost", {}, true, "fin écrite à nouveau"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    std::ofstream(log_, std::ios::trunc).close();
    if (c.update) {
      Command(admin_.get(),
              "CREATE TRIGGER porte_fin BEFORE UPDATE ON QIRGPBATCH FOR EACH ROW BEGIN IF "
              "NEW.STATUT = 2 THEN DO GET_LOCK('" +
                  NomPorte() + "', 30); DO RELEASE_LOCK('" + NomPorte() + "'); END IF; END")
          .Execute();
      EXPECT_EQ(Valeur("SELECT GET_LOCK('" + NomPorte() + "', 0)"), 1);
    }
    Moteur runner(*base_, log_);
    runner.SetProgressCallback([&](int16_t pourcent, int32_t, int16_t) {
      if (pourcent == 100) Connection::PerdsReponsesCommit(c.pertes);
    });
    int16_t code = 0;
    std::string message;
    std::thread t = Lance(runner, code, message);
    if (c.update) {
      Tue(SessionALaPorte());
      OuvrePorte();
    }
    t.join();
    Connection::PerdsReponsesCommit({});
    if (c.update) Command(admin_.get(), "DROP TRIGGER porte_fin").Execute();
    EXPECT_EQ(code, kCodeBatchTermine) << message << testing::ReadFile(log_);
    EXPECT_EQ(Valeur("SELECT STATUT FROM QIRGPBATCH WHERE ID = " + lot), kCodeBatchTermine);
    EXPECT_EQ(Echecs(), "");
    const std::string log = testing::ReadFile(log_);
    EXPECT_NE(log.find(c.journal), std::string::npos) << log;
    AttendLesBulletins(reference);
    Relance();
  }
}

// The end's COMMIT lost while no new connection can be opened: the runner cannot know, says the
// batch is left running (-1000), and the row, not committed, says the same; a resume ends it.
TEST_P(ReconnexionTest, ABatchsEndLostWithTheDatabaseOutOfReachIsLeftRunning) {
  const std::map<int, std::string> reference = Reference();
  const std::string user = CompteALui();
  Moteur runner(*base_, log_, user, "rx");
  runner.SetProgressCallback([&](int16_t pourcent, int32_t, int16_t) {
    if (pourcent != 100) return;
    Logins(false);
    Connection::PerdsReponsesCommit({false});
  });
  const int16_t code = runner.CalcIdBatch(employer::kDemoBatch);
  Connection::PerdsReponsesCommit({});
  EXPECT_EQ(code, kCodeErreurConnexion) << runner.GetMessageErreur();
  EXPECT_TRUE(runner.LaisseEnCours());
  EXPECT_NE(runner.GetMessageErreur().find("non rétablie"), std::string::npos)
      << runner.GetMessageErreur();
  ReprisApresLaReconnexion(user, reference);
}

// The claim's COMMIT loses its answer, after the server committed or before: either way the batch
// ends claimed by this runner with its situations' earlier statuses cleared (committed with the
// claim, or cleared again), never running on its previous run's results. The runner is asked to
// stop before its first payslip, so that the row shows what the start left.
TEST_P(ReconnexionTest, AClaimWhoseAnswerIsLostStartsWithItsSituationsCleared) {
  Reference();
  const std::string lot = std::to_string(employer::kDemoBatch);
  for (const bool apres : {true, false}) {
    SCOPED_TRACE(apres ? "committed" : "rolled back");
    // Every situation as the reference run left it: "0:Calculé".
    ASSERT_EQ(
        Valeur("SELECT COUNT(*) FROM QIRGPBATCHAGENT WHERE STATUT IS NOT NULL AND IDBATCH = " +
               lot),
        static_cast<int64_t>(SituationsDuLot().size()));
    Moteur runner(*base_, log_);
    runner.SetStopRequest([] { return true; });
    Connection::PerdsReponsesCommit({apres});
    EXPECT_EQ(runner.CalcIdBatch(employer::kDemoBatch), kCodeBatchAnnule)
        << runner.GetMessageErreur();
    Connection::PerdsReponsesCommit({});
    EXPECT_EQ(Valeur("SELECT STATUT FROM QIRGPBATCH WHERE ID = " + lot), 1);
    EXPECT_EQ(
        Valeur("SELECT COUNT(*) FROM QIRGPBATCHAGENT WHERE STATUT IS NOT NULL AND IDBATCH = " +
               lot),
        0);
    const std::string log = testing::ReadFile(log_);
    EXPECT_NE(log.find("début a été perdue ; le batch est pris"), std::string::npos) << log;
    EXPECT_EQ(log.find("le batch est pris à nouveau") == std::string::npos, apres) << log;
    Command(admin_.get(),
            "UPDATE QIRGPBATCHAGENT SET STATUT = 0, MESSAGE = 'Calculé' WHERE IDBATCH = " + lot)
        .Execute();
    Relance();
  }
}

// The claim's answer lost again and again: past its tries the runner stops and tells the batch's
// state as it read it last, or that it is unknown, never another runner holding it. Still waiting
// (every claim lost before the server): nothing recorded. Running from its own third claim, whose
// situations' preparation lost its answer too: left running for a resume. Not read again after a
// lost answer: unknown, left for a resume, which takes a waiting batch as a running one.
TEST_P(ReconnexionTest, AClaimWhoseAnswerIsLostAgainTellsTheBatchsState) {
  Reference();
  const std::string lot = std::to_string(employer::kDemoBatch);
  struct Cas {
    const char* nom;
    std::vector<bool> pertes;  // per COMMIT: true when the server committed before the loss
    bool relecture_echoue;     // the row's read on the new connection fails
    int64_t statut;            // the row's STATUT afterwards
    bool laisse;               // left for a resume
    const char* etat;          // the state told
  };
  const Cas cas[] = {
      {"every claim lost before the server",
       {false, false, false},
       false,
       0,
       false,
       "a été perdue avec la connexion (3 fois) ; il est en attente (STATUT 0) : rien n'a été "
       "enregistré"},
      {"the third committed, its preparation's answer lost",
       {false, false, true, true},
       false,
       1,
       true,
       "a été perdue avec la connexion (3 fois) ; il est en cours (STATUT 1) sans traitement qui "
       "le tienne : à reprendre"},
      {"the row not read again",
       {true},
       true,
       1,
       true,
       "a été perdue avec la connexion (1 fois) ; son statut n'a pas pu être relu : il est "
       "inconnu"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    Moteur runner(*base_, log_);
    runner.SetStopRequest([] { return true; });
    if (c.relecture_echoue) odbc_test_seam::EchoueRequete("LOCK IN SHARE MODE");
    Connection::PerdsReponsesCommit(c.pertes);
    const int16_t code = runner.CalcIdBatch(employer::kDemoBatch);
    Connection::PerdsReponsesCommit({});
    odbc_test_seam::Arrete();
    const std::string message = runner.GetMessageErreur();
    EXPECT_EQ(code, kCodeErreurConnexion) << message;
    EXPECT_EQ(message.rfind("Erreur à la mise à jour de début de batch \r\nLa réponse de la mise "
                            "à jour de début du batch " +
                                lot + " " + c.etat,
                            0),
              0u)
        << message;
    EXPECT_EQ(runner.LaisseEnCours(), c.laisse);
    ASSERT_NE(runner.LeBatch(), nullptr);
    EXPECT_EQ(runner.DernierLot().statut_inconnu, c.relecture_echoue);
    EXPECT_EQ(Valeur("SELECT STATUT FROM QIRGPBATCH WHERE ID = " + lot), c.statut);
    Relance();
  }
}

// A claim whose answer was lost finds the batch running from another runner's claim, a runner that
// died and let its run lock go: the reconnection takes the lock again, which proves nothing. The
// start stamp is not this claim's: the batch is left as it is, its situations' records kept. (The
// batch is seen waiting through another session's update, rolled back once the runner reads the
// row again: what the runner sees when the other claim comes between its own and the read.)
TEST_P(ReconnexionTest, AClaimWhoseAnswerIsLostNeverTakesAnotherRunnersClaim) {
  Reference();
  const std::string lot = std::to_string(employer::kDemoBatch);
  Command(admin_.get(),
          "UPDATE QIRGPBATCH SET STATUT = 1, DATEDCALC = '2026-06-22 20:00:05' "
          "WHERE ID = " +
              lot)
      .Execute();
  const std::string enregistrees =
      testing::Lignes(*admin_, "QIRGPBATCHAGENT", "IDBATCH = " + lot, {});
  auto autre = testing::OpenConnection(*base_);
  Command(autre.get(), "START TRANSACTION").Execute();
  Command(autre.get(), "UPDATE QIRGPBATCH SET STATUT = 0 WHERE ID = " + lot).Execute();
  Moteur runner(*base_, log_);
  int16_t code = 0;
  std::string message;
  std::thread t([&] {
    InitLog(log_);
    odbc_test_seam::PerdConnexion("SET STATUT = 1 , DATEDCALC");
    code = runner.CalcIdBatch(employer::kDemoBatch);
    odbc_test_seam::Arrete();
    message = runner.GetMessageErreur();
  });
  Attentes attentes(*admin_, base_->name());
  EXPECT_TRUE(Jusqua([&] { return attentes.Lignes() > 0; }));
  Command(autre.get(), "ROLLBACK").Execute();
  t.join();
  EXPECT_EQ(code, kCodeBatchErreurDebut) << message;
  EXPECT_EQ(runner.LeBatch()->Statut, 1);
  EXPECT_EQ(Valeur("SELECT STATUT FROM QIRGPBATCH WHERE ID = " + lot), 1);
  EXPECT_EQ(testing::Lignes(*admin_, "QIRGPBATCHAGENT", "IDBATCH = " + lot, {}), enregistrees);
  const std::string log = testing::ReadFile(log_);
  EXPECT_NE(log.find("par un autre début que le sien : il n'est pas pris"), std::string::npos)
      << log;
}

// The network stalls under a runner in the middle of a payslip (a proxy of the test's holds its
// sockets open and forwards nothing): the wait for the answer ends within the bound the
// configuration sets, the connection counts as lost, the old session, which the server keeps
// with the situation's lock and the payslip's row locks, is ended, and the batch ends as one
// runner alone. (The engine's own waits are shortened to 5 s, so that the read time-out may be
// as short: 7 s.)
TEST_P(ReconnexionTest, AStalledNetworkEndsTheWaitAndTheOldSession) {
  const std::map<int, std::string> reference = Reference();
  PlafonneAttentes(5);
  Configuration("TimeoutReponse=3\n");
  Porte();
  Moteur runner(*base_, log_);
  auto mandataire = Mandataire(runner);
  ASSERT_NE(mandataire->Port(), 0);
  int16_t code = 0;
  std::string message;
  std::thread t = Lance(runner, code, message);
  const int64_t session = SessionALaPorte();
  mandataire->Gele();
  OuvrePorte();
  t.join();
  EXPECT_EQ(code, kCodeBatchTermine) << message << testing::ReadFile(log_);
  EXPECT_EQ(Echecs(), "");
  EXPECT_TRUE(SessionTerminee(session));
  AttendLesBulletins(reference);
}

// A payslip's COMMIT held by the network on its way (it never reaches the server): the old
// session keeps the payslip's transaction and locks. Once reconnected, the engine proves that
// session its own, ends it, learns that nothing was committed, and stores the payslip again. A
// new connection lost again by the reconnection's own questions (the scripts' version, whether the
// old session still holds its lock) is a failed try, not a connection regained: the next try asks
// again about the same old session, instead of the payslip's one rerun being spent on the lost
// connection with the old session left holding the payslip's locks.
TEST_P(ReconnexionTest, AHeldCommitsOldSessionIsEndedAndThePayslipStored) {
  PlafonneAttentes(5);
  Configuration("TimeoutReponse=3\n");
  const int situ = employer::kFullTimeCivilServant;
  struct Cas {
    const char* perdue;  // the statement of the reconnection whose connection is lost, "" none
    const char* retablie;
  };
  for (const Cas& c :
       {Cas{"", "rétablie (essai 1)"}, Cas{"FROM QIRSCRIPTVERSION", "rétablie (essai 2)"},
        Cas{"IS_USED_LOCK", "rétablie (essai 2)"}}) {
    SCOPED_TRACE(c.perdue);
    std::ofstream(log_, std::ios::trunc).close();
    Moteur calc(*base_, log_);
    auto mandataire = Mandataire(calc);
    ASSERT_NE(mandataire->Port(), 0);
    calc.SetPeriod(employer::kOpenPeriod);
    calc.SetSitu(situ);
    // The first payslip takes the blocks of ids: the second one's only COMMIT is its own.
    ASSERT_EQ(calc.Calcul(true), kCodeSucces) << calc.GetMessageErreur();
    const std::string reference = testing::Bulletin(*admin_, situ);
    const int64_t ancienne = calc.Base().IdSession();
    mandataire->GeleAuCommit();
    if (*c.perdue != '\0') odbc_test_seam::PerdConnexion(c.perdue);
    EXPECT_EQ(calc.Calcul(true), kCodeSucces) << calc.GetMessageErreur();
    if (*c.perdue != '\0') {
      EXPECT_TRUE(odbc_test_seam::Declenche());
    }
    odbc_test_seam::Arrete();
    EXPECT_EQ(testing::Ecarts(testing::Bulletin(*admin_, situ), reference), "");
    EXPECT_TRUE(SessionTerminee(ancienne));
    const std::string log = testing::ReadFile(log_);
    EXPECT_NE(log.find("rien n'a été enregistré"), std::string::npos) << log;
    // Regained once, by the try said.
    EXPECT_NE(log.find(c.retablie), std::string::npos) << log;
    EXPECT_EQ(log.find("rétablie (essai"), log.rfind("rétablie (essai")) << log;
  }
}

// A read time-out set below the engine's own waits is raised above them, and said: another
// program holds the situation's lock for longer than the time-out set, less than the engine's
// wait for it, and the payslip waits and is stored. (The waits shortened to 8 s, the time-out's
// floor 10 s; as 12 s of a lock under a time-out of 5 s with the waits as built.)
TEST_P(ReconnexionTest, AShortReadTimeOutDoesNotCutTheEnginesOwnWaits) {
  PlafonneAttentes(8);
  Configuration("TimeoutReponse=3\n");
  const int situ = employer::kFullTimeCivilServant;
  Moteur calc(*base_, log_);
  calc.SetPeriod(employer::kOpenPeriod);
  calc.SetSitu(situ);
  auto autre = testing::OpenConnection(*base_);
  const std::string verrou = NomVerrou(calc.Base(), "situ." + std::to_string(situ));
  ASSERT_EQ(
      Command(autre.get(), "SELECT GET_LOCK('" + verrou + "', 0)").Query().Get(size_t{0}).ToLong(),
      1);
  std::thread tenant([&] {
    std::this_thread::sleep_for(std::chrono::seconds(5));
    Command(autre.get(), "SELECT RELEASE_LOCK('" + verrou + "')").Query();
  });
  const int16_t code = calc.Calcul(true);
  tenant.join();
  EXPECT_EQ(code, kCodeSucces) << calc.GetMessageErreur();
  EXPECT_EQ(calc.Base().TimeoutReponse(), 10);
  const std::string log = testing::ReadFile(log_);
  EXPECT_EQ(log.find("nouvelle connexion"), std::string::npos) << log;
}

// The whole network stalls under a runner, new connections too, for longer than the reconnection
// may take (4 tries, each within TimeoutConnexion, after pauses of 5 s in all): with either
// template, the driver's own attempts included, the runner gives up within that budget and
// leaves its batch running for a resume. The stall ends only after the budget: a runner that
// outlasted it would then find the server again and go on.
TEST_P(ReconnexionTest, AStallOutlastingTheBudgetStopsTheBatch) {
  Reference();
  PlafonneAttentes(5);
  Configuration("TimeoutReponse=3\nTimeoutConnexion=3\n");
  Porte();
  Moteur runner(*base_, log_);
  auto mandataire = Mandataire(runner);
  ASSERT_NE(mandataire->Port(), 0);
  int16_t code = 0;
  std::string message;
  std::atomic<bool> fini{false};
  std::thread t([&] {
    InitLog(log_);
    code = runner.CalcIdBatch(employer::kDemoBatch);
    message = runner.GetMessageErreur();
    fini = true;
  });
  SessionALaPorte();
  mandataire->Gele(true);
  OuvrePorte();
  // The budget: the read time-out (7 s), then 4 tries of 3 s and 5 s of pauses; and a margin, less
  // than what the driver's own attempts would add (3 s each).
  const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!fini && std::chrono::steady_clock::now() < fin) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  mandataire->Degele();
  t.join();
  EXPECT_EQ(code, kCodeErreurConnexion) << message << testing::ReadFile(log_);
  EXPECT_TRUE(runner.LaisseEnCours());
  EXPECT_NE(message.find("non rétablie"), std::string::npos) << message;
  EXPECT_EQ(
      Valeur("SELECT STATUT FROM QIRGPBATCH WHERE ID = " + std::to_string(employer::kDemoBatch)),
      1);
}

// After a lost connection, the run lock taken back and the batch's row read again belong to the
// reconnection's try: a request that fails (an error, lost again) or a row read that is lost holds
// nothing, and the next try takes them on another new connection within the budget, the payslip's
// own rerun kept for the payslip. The batch ends as one runner alone, its lock held to the end.
// When every try's lock request fails, the runner never goes on without its lock: the batch is
// left running for a resume (exit 4), as for a database out of reach.
TEST_P(ReconnexionTest, AQuestionAfterAReconnectionThatFailsIsAFailedTry) {
  if (*GetParam() != '\0') {
    GTEST_SKIP() << "a driver that reconnects on its own hides the killed session from the engine";
  }
  namespace seam = odbc_test_seam;
  const std::string lot = std::to_string(employer::kDemoBatch);
  const std::string requete = "lot." + lot + "'";
  struct Cas {
    const char* nom;
    std::function<void()> arme;
    bool toujours;  // at every try
  };
  const Cas cas[] = {
      {"the run lock, an error", [&] { seam::EchoueRequete(requete); }, false},
      {"the run lock, lost", [&] { seam::PerdConnexion(requete); }, false},
      {"the row's read, lost", [] { seam::PerdConnexion("SELECT STATUT, DATEDCALC"); }, false},
      {"the run lock, at every try", [&] { seam::EchoueRequete(requete, std::nullopt, 100); },
       true},
  };
  const std::map<int, std::string> reference = Reference();
  const std::vector<int> situations = SituationsDuLot();
  Configuration("TimeoutConnexion=1\n");
  auto tueur = testing::OpenConnection(*base_);
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    Moteur runner(*base_, log_);
    const std::string verrou =
        NomVerrou(runner.Base(), Batch::NomVerrouExecution(employer::kDemoBatch));
    int64_t tenu_a_la_fin = -1;
    runner.SetProgressCallback([&](int16_t, int32_t situ, int16_t) {
      if (situ == situations.back()) {
        tenu_a_la_fin = Command(tueur.get(), "SELECT IS_USED_LOCK('" + verrou + "') IS NOT NULL")
                            .Query()
                            .Get(size_t{0})
                            .ToLong();
      }
      if (situ != situations.front()) return;
      // The next payslip's situation lock request meets a killed session; the question that
      // follows the new connection then fails.
      seam::AvantRequete("RELEASE_LOCK(?), GET_LOCK(", [&] {
        const int64_t session = runner.Base().IdSession();
        Command(tueur.get(), "KILL CONNECTION " + std::to_string(session)).Execute();
        EXPECT_TRUE(Jusqua(
            [&] { return Compte("PROCESSLIST WHERE ID = " + std::to_string(session)) == 0; }));
        c.arme();
      });
    });
    int16_t code = 0;
    std::string message;
    std::thread t = Lance(runner, code, message);
    t.join();
    const std::string log = testing::ReadFile(log_);
    EXPECT_TRUE(log.find("sans suite : Verrou d'exécution du batch " + lot) != std::string::npos ||
                log.find("sans suite : Statut du batch " + lot) != std::string::npos)
        << log;
    if (c.toujours) {
      EXPECT_EQ(code, kCodeErreurConnexion) << message << log;
      EXPECT_TRUE(runner.LaisseEnCours());
      EXPECT_NE(message.find("non rétablie"), std::string::npos) << message;
      EXPECT_NE(message.find("non repris sur la nouvelle connexion"), std::string::npos) << message;
      EXPECT_EQ(Valeur("SELECT STATUT FROM QIRGPBATCH WHERE ID = " + lot), 1);
      EXPECT_EQ(Valeur("SELECT COUNT(*) FROM QIRGPBATCHAGENT WHERE IDBATCH = " + lot +
                       " AND STATUT IS NOT NULL"),
                1)
          << Fiches();
    } else {
      EXPECT_EQ(code, kCodeBatchTermine) << message << log;
      EXPECT_EQ(Echecs(), "");
      EXPECT_EQ(tenu_a_la_fin, 1);
      AttendLesBulletins(reference);
    }
    seam::Arrete();
    Relance();
  }
}

// A server that lets the engine in and then keeps silent (a proxy of the test's carries the login,
// the driver's own set-up and the session's first setting, and nothing from the session's time
// limit on: a statement short enough to travel uncompressed) holds a try of the reconnection until
// the read time-out (7 s), longer than the reconnection's whole budget (4 tries of
// TimeoutConnexion, 1 s, and 5 s of pauses): the try is given up when the budget runs out, and the
// payslip fails -1000 within it. The server back, the handle's next call reconnects and stores.
TEST_P(ReconnexionTest, AServerSilentAfterTheLoginHoldsNoTryPastTheBudget) {
  PlafonneAttentes(5);
  Configuration("TimeoutReponse=3\nTimeoutConnexion=1\n");
  Moteur calc(*base_, log_);
  const int port = std::stoi(calc.Base().PortBase());
  auto mandataire = Mandataire(calc);
  ASSERT_NE(mandataire->Port(), 0);
  calc.SetPeriod(employer::kOpenPeriod);
  calc.SetSitu(employer::kFullTimeCivilServant);
  ASSERT_EQ(calc.Calcul(true), kCodeSucces) << calc.GetMessageErreur();
  mandataire->SilenceALaRequete("SET SESSION max_statement_time");
  mandataire->Redirige(port);
  EXPECT_EQ(calc.Calcul(true), kCodeErreurConnexion) << testing::ReadFile(log_);
  // "... non rétablie après N essais en S s": the reconnection's own count of its time.
  const std::string message = calc.GetMessageErreur();
  const size_t en = message.find(" essais en ");
  ASSERT_NE(en, std::string::npos) << message;
  EXPECT_LE(std::stoi(message.substr(en + 11)), 4 * 1 + 5) << message;
  mandataire->Degele();
  EXPECT_EQ(calc.Calcul(true), kCodeSucces) << calc.GetMessageErreur();
}

// A server silent while a new connection opens (the login carried, then not a word from the
// session's first setting on) holds that try for the connection time-out (TimeoutConnexion, 1 s)
// only, not the whole budget (4 tries of 1 s and 5 s of pauses; the read time-out, 30 s, longer
// still): the next try has its time, and the payslip is stored on its connection.
TEST_P(ReconnexionTest, AServerSilentAtTheLoginHoldsOneTryForTheConnectionTimeOutOnly) {
  if (*GetParam() != '\0') {
    GTEST_SKIP() << "a driver that reconnects on its own would spend the silent login itself";
  }
  Configuration("TimeoutReponse=30\nTimeoutConnexion=1\n");
  Moteur calc(*base_, log_);
  const int port = std::stoi(calc.Base().PortBase());
  auto mandataire = Mandataire(calc);
  ASSERT_NE(mandataire->Port(), 0);
  calc.SetPeriod(employer::kOpenPeriod);
  calc.SetSitu(employer::kFullTimeCivilServant);
  ASSERT_EQ(calc.Calcul(true), kCodeSucces) << calc.GetMessageErreur();
  mandataire->SilenceALaRequete("SET SESSION max_statement_time", 1);
  mandataire->Redirige(port);
  EXPECT_EQ(calc.Calcul(true), kCodeSucces) << calc.GetMessageErreur() << testing::ReadFile(log_);
  const std::string log = testing::ReadFile(log_);
  EXPECT_NE(log.find("rétablie (essai 2)"), std::string::npos) << log;
}

// The id counters' connection lost at its first statement is opened again for the block as one
// try of a reconnection: within the connection time-out (1 s), not a reconnection's whole budget
// (9 s). A server silent there gives that try up at its time-out; the payslip is then done again
// on a new session, whose reconnection opens the counters' connection among its steps, and is
// stored well within one budget.
TEST_P(ReconnexionTest, TheCountersConnectionOpenedAgainWaitsOneConnectionTimeOut) {
  namespace seam = odbc_test_seam;
  if (*GetParam() != '\0') {
    GTEST_SKIP() << "a driver that reconnects on its own would spend the silence itself";
  }
  Configuration("TimeoutReponse=30\nTimeoutConnexion=1\n");
  Moteur calc(*base_, log_);
  auto mandataire = Mandataire(calc);
  ASSERT_NE(mandataire->Port(), 0);
  // The session first, without the counters' connection.
  ASSERT_TRUE(calc.ChargeGlobal(employer::kOpenPeriod)) << calc.GetMessageErreur();
  calc.SetPeriod(employer::kOpenPeriod);
  calc.SetSitu(employer::kFullTimeCivilServant);
  const std::string premiere = "SET SESSION tx_isolation";
  // The counters' first connection lost at its first statement (the seam fails it before it is
  // sent); the next one opened, for the block asked again, silent at it.
  seam::PerdConnexion(premiere);
  mandataire->SilenceALaRequete(premiere, 2);
  const auto debut = std::chrono::steady_clock::now();
  EXPECT_EQ(calc.Calcul(true), kCodeSucces) << calc.GetMessageErreur() << testing::ReadFile(log_);
  const auto duree = std::chrono::steady_clock::now() - debut;
  EXPECT_TRUE(seam::Declenche());
  seam::Arrete();
  EXPECT_LT(duree, BudgetReconnexion(1)) << testing::ReadFile(log_);
}

// A server (here a proxy in front of it) that lets new connections in and then keeps silent at
// one of the questions asked on a new session before the work goes on: the batch's run lock taken
// back, its row read again, the id counters' connection set up again. Whichever it is, the
// question belongs to the reconnection's try and is given up when the budget runs out (4 tries of
// TimeoutConnexion, 1 s, and 5 s of pauses): the runner stops within the budget, -1000, the batch
// left running for a resume and the database told out of reach (exit 4), never going on unlocked.
TEST_P(ReconnexionTest, AServerSilentAtAQuestionAfterTheReconnectionStopsWithinTheBudget) {
  PlafonneAttentes(5);
  Configuration("TimeoutReponse=3\nTimeoutConnexion=1\n");
  Reference();
  const std::string lot = std::to_string(employer::kDemoBatch);
  const std::vector<int> situations = SituationsDuLot();
  const struct {
    const char* nom;
    std::string fragment;
  } cas[] = {
      {"the run lock", "lot." + lot + "'"},
      {"the batch's row", "SELECT STATUT, DATEDCALC"},
      {"the id counters' connection", "SET SESSION tx_isolation"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    const Silence silence = SilenceApresLePremierBulletin(c.fragment, situations);
    // The budget, 9 s, and the closings of the connections given up.
    EXPECT_LE(silence.secondes, 9 + 3) << silence.message;
  }
}

// A claim whose answer was lost, and a server (here a proxy in front of it) silent at the question
// then asked of the batch's row on the new session: the question is part of the reconnection's
// try and is given up when the budget runs out (4 tries of TimeoutConnexion, 1 s, and 5 s of
// pauses), never after a read time-out (15 s) per new connection. The runner stops, -1000, the
// batch's state told unknown and left for a resume.
TEST_P(ReconnexionTest, AServerSilentAtTheLostClaimsQuestionIsGivenUpAtTheBudget) {
  PlafonneAttentes(5);
  Configuration("TimeoutReponse=15\nTimeoutConnexion=1\n");
  Moteur runner(*base_, log_);
  auto mandataire = Mandataire(runner);
  ASSERT_NE(mandataire->Port(), 0);
  runner.SetStopRequest([] { return true; });
  mandataire->SilenceALaRequete("SELECT STATUT, DATEDCALC");
  Connection::PerdsReponsesCommit({true});
  const auto debut = std::chrono::steady_clock::now();
  const int16_t code = runner.CalcIdBatch(employer::kDemoBatch);
  const auto duree = std::chrono::steady_clock::now() - debut;
  Connection::PerdsReponsesCommit({});
  mandataire->Degele();
  const std::string message = runner.GetMessageErreur();
  EXPECT_EQ(code, kCodeErreurConnexion) << message << testing::ReadFile(log_);
  EXPECT_NE(message.find("son statut n'a pas pu être relu"), std::string::npos) << message;
  EXPECT_TRUE(runner.LaisseEnCours()) << message;
  // The budget, 9 s, and the closings of the connections given up.
  EXPECT_LE(std::chrono::duration_cast<std::chrono::seconds>(duree).count(), 9 + 3) << message;
  Relance();
}

// A connection lost at a step of its opening after the server let it in (the table-name check,
// the stored scripts' version) fails -1000 as a server that refused it does: the database is out
// of reach for now (exit 4 on the command line), and the handle's next call opens a new one.
TEST_P(ReconnexionTest, AConnectionLostWhileItOpensIsADatabaseOutOfReach) {
  namespace seam = odbc_test_seam;
  for (const char* fragment : {"INFORMATION_SCHEMA.TABLES T", "FROM QIRSCRIPTVERSION"}) {
    SCOPED_TRACE(fragment);
    Moteur calc(*base_, log_);
    calc.SetPeriod(employer::kOpenPeriod);
    calc.SetSitu(employer::kFullTimeCivilServant);
    seam::PerdConnexion(fragment);
    EXPECT_EQ(calc.Calcul(true), kCodeErreurConnexion);
    EXPECT_TRUE(seam::Declenche());
    seam::Arrete();
    EXPECT_NE(calc.GetMessageErreur().find("perdue pendant son ouverture"), std::string::npos)
        << calc.GetMessageErreur();
    EXPECT_TRUE(EchecPassager(calc.Base().CauseEchecConnexion()));
    EXPECT_EQ(calc.Calcul(true), kCodeSucces) << calc.GetMessageErreur();
  }
}

// A payslip's COMMIT that never reaches the server (the proxy stalls it): once the read time-out
// (15 s) tells the connection lost, the question whether it was stored is asked on the new
// session within the reconnection's budget (9 s); a server silent at that question too holds it
// no longer: the payslip ends -1000, its outcome told unknown, the database out of reach for now,
// within the read time-out and the budget, never one read time-out more.
TEST_P(ReconnexionTest, AServerSilentAtTheLostCommitsQuestionIsGivenUpAtTheBudget) {
  PlafonneAttentes(5);
  Configuration("TimeoutReponse=15\nTimeoutConnexion=1\n");
  Moteur calc(*base_, log_);
  auto mandataire = Mandataire(calc);
  ASSERT_NE(mandataire->Port(), 0);
  calc.SetPeriod(employer::kOpenPeriod);
  calc.SetSitu(employer::kFullTimeCivilServant);
  ASSERT_EQ(calc.Calcul(true), kCodeSucces) << calc.GetMessageErreur();
  mandataire->GeleAuCommit();
  mandataire->SilenceALaRequete("SELECT COUNT(*) FROM QIRGPCUMUL WHERE IDPERIODE");
  const auto debut = std::chrono::steady_clock::now();
  EXPECT_EQ(calc.Calcul(true), kCodeErreurConnexion) << testing::ReadFile(log_);
  const auto duree = std::chrono::steady_clock::now() - debut;
  const std::string message = calc.GetMessageErreur();
  EXPECT_NE(message.find("issue inconnue"), std::string::npos) << message;
  EXPECT_TRUE(EchecPassager(calc.Base().CauseEchecConnexion()));
  EXPECT_LE(std::chrono::duration_cast<std::chrono::seconds>(duree).count(), 15 + 9 + 5) << message;
  mandataire->Degele();
}

// After a lost connection (here a payslip's COMMIT lost before it reached the server, mid batch),
// every statement a new session is asked before the work goes on belongs to the reconnection's
// try, with either template: lost or failed, the try fails and the next one, on another new
// connection, goes through. The payslip's one rerun is kept for the payslip (none is lost twice),
// and the batch ends as one runner alone. When every try fails, the runner stops within the
// budget, the batch left running and the database told out of reach (exit status 4).
TEST_P(ReconnexionTest, EachStatementOfANewSessionThatFailsIsAFailedTry) {
  namespace seam = odbc_test_seam;
  const std::string lot = std::to_string(employer::kDemoBatch);
  struct Cas {
    const char* nom;
    std::string fragment;
    bool perdue;  // lost, else failed on a live connection
    int fois = 1;
  };
  std::vector<Cas> cas;
  const std::pair<const char*, std::string> instructions[] = {
      {"the session's settings", "SET SESSION sql_mode"},
      {"the session's lock", "@@lower_case_table_names"},
      {"the scripts' version", "FROM QIRSCRIPTVERSION"},
      {"the old session's lock", "IS_USED_LOCK"},
      {"the id counters' connection", "SET SESSION tx_isolation"},
      {"the run lock", "lot." + lot + "'"},
      {"the batch's row", "SELECT STATUT, DATEDCALC"},
      {"the manual-commit mode", "SET autocommit=0"},
  };
  for (const auto& [nom, fragment] : instructions) {
    for (const bool perdue : {true, false}) cas.push_back({nom, fragment, perdue});
  }
  // A failed question (not a lost one) tells the outcome unknown: its own test says so.
  cas.push_back(
      {"the lost COMMIT's question", "SELECT COUNT(*) FROM QIRGPCUMUL WHERE IDPERIODE", true});
  cas.push_back({"the manual-commit mode, at every try", "SET autocommit=0", false, 100});
  const std::map<int, std::string> reference = Reference();
  const std::vector<int> situations = SituationsDuLot();
  Configuration("TimeoutConnexion=1\n");
  for (const Cas& c : cas) {
    SCOPED_TRACE(std::string(c.nom) + (c.perdue ? ", lost" : ", failed"));
    std::ofstream(log_, std::ios::trunc).close();
    Moteur runner(*base_, log_);
    runner.SetProgressCallback([&](int16_t, int32_t situ, int16_t) {
      if (situ != situations.front()) return;
      Connection::PerdsReponsesCommit({false});
      if (c.perdue) {
        seam::PerdConnexion(c.fragment, std::nullopt, c.fois);
      } else {
        seam::EchoueRequete(c.fragment, std::nullopt, c.fois);
      }
    });
    int16_t code = 0;
    std::string message;
    std::thread t = Lance(runner, code, message);
    t.join();
    Connection::PerdsReponsesCommit({});
    const std::string log = testing::ReadFile(log_);
    if (c.fois > 1) {
      EXPECT_EQ(code, kCodeErreurConnexion) << message << log;
      EXPECT_TRUE(runner.LaisseEnCours()) << message;
      EXPECT_TRUE(EchecPassager(runner.Base().CauseEchecConnexion()));
      EXPECT_NE(message.find("non rétablie"), std::string::npos) << message;
      EXPECT_EQ(Valeur("SELECT STATUT FROM QIRGPBATCH WHERE ID = " + lot), 1);
    } else {
      EXPECT_EQ(code, kCodeBatchTermine) << message << log;
      EXPECT_NE(log.find("rétablie (essai 2)"), std::string::npos) << log;
      EXPECT_EQ(log.find("perdue à nouveau"), std::string::npos) << log;
      EXPECT_EQ(Echecs(), "");
      AttendLesBulletins(reference);
    }
    seam::Arrete();
    Relance();
  }
}

// The run's manual-commit mode is the new session's last question: a server (a proxy in front of
// it) silent there holds no try past the budget, the mode is never passed over with the run going
// on in a session given up (its payslip's rerun spent on it), and no record is written on a
// session the driver opened by itself. The runner stops within the budget, -1000, the batch left
// running for a resume and the database told out of reach.
TEST_P(ReconnexionTest, AServerSilentAtTheRunsManualCommitModeStopsWithinTheBudget) {
  PlafonneAttentes(5);
  Configuration("TimeoutReponse=3\nTimeoutConnexion=1\n");
  Reference();
  const Silence silence = SilenceApresLePremierBulletin("SET autocommit=0", SituationsDuLot());
  EXPECT_EQ(silence.log.find("rétablie (essai"), std::string::npos) << silence.log;
  // The read time-out of a driver that noticed the cut by itself (7 s), the budget (9 s), and the
  // closings of the connections given up.
  EXPECT_LE(silence.secondes, 7 + 9 + 3) << silence.log;
}

// A server that does not answer the opening's read of the stored scripts' version in time, or
// answers that it is shutting down, is out of reach for now, as one that refuses the connection:
// -1000 for a payslip, a run and a resume (exit status 4), never a connection to set up again.
TEST_P(ReconnexionTest, AServerTimingOutOrShuttingDownAtTheVersionReadIsOutOfReach) {
  namespace seam = odbc_test_seam;
  const std::function<void()> pannes[] = {
      [] { seam::DepasseAttente("FROM QIRSCRIPTVERSION"); },
      [] { seam::ArretServeur("FROM QIRSCRIPTVERSION"); },
  };
  for (const auto& panne : pannes) {
    for (const int commande : {0, 1, 2}) {
      SCOPED_TRACE(std::to_string(&panne - pannes) + ", " + std::to_string(commande));
      Moteur calc(*base_, log_);
      calc.SetPeriod(employer::kOpenPeriod);
      calc.SetSitu(employer::kFullTimeCivilServant);
      panne();
      const int16_t code = commande == 0   ? calc.Calcul(true)
                           : commande == 1 ? calc.CalcIdBatch(employer::kDemoBatch)
                                           : calc.ReprendIdBatch(employer::kDemoBatch);
      EXPECT_TRUE(seam::Declenche());
      seam::Arrete();
      EXPECT_EQ(code, kCodeErreurConnexion) << calc.GetMessageErreur();
      EXPECT_NE(calc.GetMessageErreur().find("Erreur à la récupération de la version de la base"),
                std::string::npos)
          << calc.GetMessageErreur();
      EXPECT_TRUE(EchecPassager(calc.Base().CauseEchecConnexion()));
    }
  }
  EXPECT_EQ(
      Valeur("SELECT STATUT FROM QIRGPBATCH WHERE ID = " + std::to_string(employer::kDemoBatch)),
      0);
}

// A driver that reconnects on its own between two statements puts the engine on a new session
// without the old one's locks, and the next prepared statement need not tell. So the session is
// asked before each of a batch's own writes, and one that answers with another number is lost:
// the situation's record and the batch's end go out on a new connection, while the progress and
// the interruption's text, for which no connection is opened, are not written at all.
TEST_P(ReconnexionTest, ABatchsOwnWritesAskTheSessionFirst) {
  namespace seam = odbc_test_seam;
  const std::string lot = std::to_string(employer::kDemoBatch);
  const std::vector<int> situations = SituationsDuLot();
  ASSERT_GE(situations.size(), 3U);
  const int premiere = situations.front();
  const int seconde = situations[1];
  struct Cas {
    const char* nom;
    // Arms the session's other answer at the write's own question.
    std::function<void(Moteur&)> arme;
    int16_t code;
    std::function<void(const std::string& log)> verifie;
  };
  const Cas cas[] = {
      // The second payslip fails: its record is written apart from it, after the question.
      {"a situation's record",
       [&](Moteur& runner) {
         runner.SetProgressCallback([&](int16_t, int32_t situ, int16_t) {
           if (situ != premiere) return;
           seam::EchoueRequete("QIRGPCUMUL", std::nullopt, 1);
           seam::AutreSession();
         });
       },
       kCodeBatchTermine,
       [&](const std::string& log) {
         EXPECT_NE(log.find(" perdue"), std::string::npos) << log;
         EXPECT_NE(log.find(" rétablie (essai 1)"), std::string::npos) << log;
         EXPECT_EQ(Echecs().find(std::to_string(premiere) + ":"), std::string::npos) << Fiches();
         EXPECT_EQ(Valeur("SELECT COUNT(*) FROM QIRGPBATCHAGENT WHERE IDBATCH = " + lot +
                          " AND IDSITU = " + std::to_string(seconde) + " AND STATUT <> 0"),
                   1)
             << Fiches();
         EXPECT_EQ(Valeur("SELECT COUNT(*) FROM QIRGPBATCHAGENT WHERE IDBATCH = " + lot +
                          " AND STATUT IS NULL"),
                   0)
             << Fiches();
       }},
      // The host stops the run before its first payslip: the text would be the only write.
      {"an interruption's text",
       [&](Moteur& runner) {
         runner.SetStopRequest([] {
           seam::AutreSession();
           return true;
         });
       },
       kCodeBatchAnnule,
       [&](const std::string& log) {
         EXPECT_EQ(log.find(" rétablie"), std::string::npos) << log;
         EXPECT_EQ(Valeur("SELECT COUNT(*) FROM QIRGPBATCH WHERE ID = " + lot +
                          " AND LOGB LIKE '%INTERRUPTION%'"),
                   0);
         EXPECT_EQ(Valeur("SELECT STATUT FROM QIRGPBATCH WHERE ID = " + lot), 1);
       }},
      // The end's write refused once on a live connection: its second try asks first.
      {"the batch's end, tried again",
       [&](Moteur& runner) {
         runner.SetProgressCallback([&](int16_t, int32_t situ, int16_t) {
           if (situ != situations.back()) return;
           seam::DepasseAttente("SET DATEFCALC = ?");
           seam::AutreSession();
         });
       },
       kCodeBatchTermine,
       [&](const std::string& log) {
         EXPECT_NE(log.find("la mise à jour de fin a échoué"), std::string::npos) << log;
         EXPECT_NE(log.find(" rétablie (essai 1)"), std::string::npos) << log;
         EXPECT_EQ(Echecs(), "");
         EXPECT_EQ(Valeur("SELECT STATUT FROM QIRGPBATCH WHERE ID = " + lot), 2);
       }},
      // A batch of one situation: its progress is written after its payslip's commit, which the
      // question follows.
      {"the progress",
       [&](Moteur&) {
         Command(admin_.get(), "DELETE FROM QIRGPBATCHAGENT WHERE IDBATCH = " + lot +
                                   " AND IDSITU <> " + std::to_string(premiere))
             .Execute();
         Command(admin_.get(), "UPDATE QIRGPBATCH SET POURCENT = 0 WHERE ID = " + lot).Execute();
         seam::AvantRequete("UPDATE QIRGPBATCHAGENT  SET STATUT", [] { seam::AutreSession(); });
       },
       kCodeBatchTermine,
       [&](const std::string& log) {
         EXPECT_EQ(log.find(" rétablie"), std::string::npos) << log;
         EXPECT_EQ(Echecs(), "");
         EXPECT_EQ(Valeur("SELECT POURCENT FROM QIRGPBATCH WHERE ID = " + lot), 0);
       }},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    const size_t debut = std::filesystem::exists(log_) ? std::filesystem::file_size(log_) : 0;
    {
      Moteur runner(*base_, log_);
      c.arme(runner);
      const int16_t code = runner.CalcIdBatch(employer::kDemoBatch);
      // The other answer was given, at the write's question.
      EXPECT_FALSE(seam::PrendAutreSession());
      seam::Arrete();
      EXPECT_EQ(code, c.code) << runner.GetMessageErreur();
    }
    c.verifie(testing::ReadFile(log_).substr(debut));
    Relance();
  }
}

#endif

std::string NomModele(const ::testing::TestParamInfo<const char*>& modele) {
  return *modele.param == '\0' ? "DefaultTemplate" : "ReconnectingTemplate";
}

INSTANTIATE_TEST_SUITE_P(Server, ReconnexionTest,
                         ::testing::Values(kModeleDefaut, kModeleReconnexion), NomModele);

}  // namespace
}  // namespace remuvax
