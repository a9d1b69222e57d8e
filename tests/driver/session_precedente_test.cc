// After a lost connection the engine ends its old session only when the server proves it is that
// session: the number alone is not enough, since a restarted server, or another server behind the
// same address, hands it to another program. Each test gives another program's session exactly the
// old number before the engine reconnects, and checks that session is still alive afterwards.
// The servers are the tests' own (serveur_prive.h): they are stopped, started and moved.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "gtest/gtest.h"

#include "driver/calc.h"
#include "driver/codes_calc.h"
#include "driver/mandataire_tcp.h"
#include "driver/serveur_prive.h"
#include "driver/texte_connexion.h"
#include "fixtures/employer.h"
#include "fixtures/fixture.h"
#include "runtime/db/base_donnees.h"
#include "runtime/db/odbc.h"
#include "runtime/log.h"
#include "runtime/vb_error.h"
#include "testing/test_env.h"

namespace remuvax {
namespace {

namespace employer = fixtures::employer;
using testing::ServeurPrive;

constexpr const char* kBase = "paie";

class Moteur : public Calc {
 public:
  BaseDonnees& Base() { return *mBaseDonnees; }
};

class SessionPrecedenteServer : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::InstallOdbcDrivers();
    const std::string racine = testing::MakeTempDir("root");
    racine_ = std::make_unique<testing::ScopedEnv>("REMUVAX_ROOT", racine);
    // A stopped server is tried again through the whole reconnection budget (4 x TimeoutConnexion
    // + 5 s): 13 s here rather than the default's minute, for each call that finds it stopped.
    std::filesystem::create_directories(racine + "/QIRDRAN/BIN32");
    std::ofstream(racine + "/QIRDRAN/BIN32/QIRWWWSRV.INI") << "[qirpaie]\nTimeoutConnexion=2\n";
    log_ = testing::MakeTempDir("log") + "/moteur.log";
  }

  // A private server holding the demo's database, whose session numbers have gone past a few
  // (so that a restarted server, or another one, can give the engine's number to another
  // program).
  std::unique_ptr<ServeurPrive> Serveur() {
    auto serveur = std::make_unique<ServeurPrive>();
    EXPECT_TRUE(serveur->Pret());
    if (!serveur->Pret()) return nullptr;
    auto admin = serveur->Connexion();
    Command(admin.get(), std::string("CREATE DATABASE ") + kBase + " CHARACTER SET utf8mb4")
        .Execute();
    auto base = serveur->Connexion(kBase);
    for (const std::string& sql :
         fixtures::Fixture::DemoEmployer().Statements(SqlDialect::kMariaDb)) {
      Command(base.get(), sql).Execute();
    }
    Avance(*serveur, 10);
    return serveur;
  }

  // `n` sessions opened and closed: the server's numbers go past them.
  static void Avance(const ServeurPrive& serveur, int n) {
    for (int i = 0; i < n; ++i) serveur.Connexion();
  }

  // The engine's handle given the server at `port` (through the connection text a host gives).
  void Pointe(Moteur& moteur, int port) {
    moteur.SetBaseDonnes(AssembleConnexion(
        {kBase, "remuvax", "remuvax", "mysql", "127.0.0.1", std::to_string(port)}));
  }

  std::unique_ptr<Moteur> NouveauMoteur(int port) {
    auto moteur = std::make_unique<Moteur>();
    InitLog(log_);
    Pointe(*moteur, port);
    moteur->SetPeriod(employer::kOpenPeriod);
    moteur->SetSitu(employer::kFullTimeCivilServant);
    return moteur;
  }

  // Another program's session on `serveur` whose number is `numero`: connections are opened one
  // after the other until the server gives that number; null when it had gone past it already.
  static std::unique_ptr<Connection> SessionNumero(const ServeurPrive& serveur, int64_t numero) {
    for (int i = 0; i < 200; ++i) {
      auto c = serveur.Connexion();
      const int64_t id = Command(c.get(), "SELECT CONNECTION_ID()").Query().Get(size_t{0}).ToLong();
      if (id == numero) return c;
      if (id > numero) break;
    }
    ADD_FAILURE() << "no session numbered " << numero;
    return nullptr;
  }

  // True when the session still answers, under its number.
  static bool Vivante(Connection& c, int64_t numero) {
    try {
      return Command(&c, "SELECT CONNECTION_ID()").Query().Get(size_t{0}).ToLong() == numero;
    } catch (const VbError&) {
      return false;
    }
  }

  std::string Journal() const { return testing::ReadFile(log_); }

  // The engine's next payslip, on a new connection, leaves `autre` (numbered `ancienne`) alive,
  // ends nothing, and says why in the log.
  void NeTermineRien(Moteur& moteur, Connection& autre, int64_t ancienne) {
    EXPECT_EQ(moteur.Calcul(true), kCodeSucces) << moteur.GetMessageErreur();
    EXPECT_TRUE(Vivante(autre, ancienne));
    const std::string journal = Journal();
    EXPECT_NE(journal.find("Session " + std::to_string(ancienne) +
                           " de la connexion perdue : non terminée, son verrou"),
              std::string::npos)
        << journal;
    EXPECT_EQ(journal.find("terminée (KILL)"), std::string::npos) << journal;
  }

  std::unique_ptr<testing::ScopedEnv> racine_;
  std::string log_;
};

// A server restarted under the engine: the program that connected first holds the old number
// again, and the engine, reconnecting, ends nothing.
TEST_F(SessionPrecedenteServer, AQuickRestartEndsNothing) {
  auto serveur = Serveur();
  ASSERT_NE(serveur, nullptr);
  auto moteur = NouveauMoteur(serveur->Port());
  ASSERT_EQ(moteur->Calcul(true), kCodeSucces) << moteur->GetMessageErreur();
  const int64_t ancienne = moteur->Base().IdSession();
  serveur->Arrete();
  serveur->Demarre();
  ASSERT_TRUE(serveur->Pret());
  auto autre = SessionNumero(*serveur, ancienne);
  ASSERT_NE(autre, nullptr);
  NeTermineRien(*moteur, *autre, ancienne);
}

// The address the engine connects to now leads to another server (a proxy pointed elsewhere, as
// a fail-over does), where the old number is another program's session.
TEST_F(SessionPrecedenteServer, AnotherServerBehindTheSameAddressKeepsItsSession) {
  auto a = Serveur();
  auto b = Serveur();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  Avance(*a, 5);
  testing::MandataireTcp mandataire(a->Port());
  ASSERT_NE(mandataire.Port(), 0);
  auto moteur = NouveauMoteur(mandataire.Port());
  ASSERT_EQ(moteur->Calcul(true), kCodeSucces) << moteur->GetMessageErreur();
  const int64_t ancienne = moteur->Base().IdSession();
  auto autre = SessionNumero(*b, ancienne);
  ASSERT_NE(autre, nullptr);
  mandataire.Redirige(b->Port());
  NeTermineRien(*moteur, *autre, ancienne);
}

// A reconnection that fails keeps the old number for the next try with the same settings (given
// again as they were); a host that then points its handle at another server forgets it.
TEST_F(SessionPrecedenteServer, AHandlePointedElsewhereForgetsItsOldSession) {
  auto a = Serveur();
  auto b = Serveur();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  auto moteur = NouveauMoteur(a->Port());
  ASSERT_EQ(moteur->Calcul(true), kCodeSucces) << moteur->GetMessageErreur();
  // The same settings given again, after a failed reconnection: the number is still checked.
  int64_t ancienne = moteur->Base().IdSession();
  a->Arrete();
  EXPECT_EQ(moteur->Calcul(true), kCodeErreurConnexion);
  Pointe(*moteur, a->Port());
  a->Demarre();
  ASSERT_TRUE(a->Pret());
  Avance(*a, 30);
  EXPECT_EQ(moteur->Calcul(true), kCodeSucces) << moteur->GetMessageErreur();
  EXPECT_NE(Journal().find("Session " + std::to_string(ancienne) +
                           " de la connexion perdue : non terminée, son verrou"),
            std::string::npos)
      << Journal();
  // Another server given after a failed reconnection: the number is forgotten.
  ancienne = moteur->Base().IdSession();
  a->Arrete();
  EXPECT_EQ(moteur->Calcul(true), kCodeErreurConnexion);
  auto autre = SessionNumero(*b, ancienne);
  ASSERT_NE(autre, nullptr);
  Pointe(*moteur, b->Port());
  EXPECT_EQ(moteur->Calcul(true), kCodeSucces) << moteur->GetMessageErreur();
  EXPECT_TRUE(Vivante(*autre, ancienne));
  const std::string journal = Journal();
  EXPECT_NE(journal.find("Session " + std::to_string(ancienne) +
                         " de la connexion perdue : oubliée, la connexion est ouverte avec "
                         "d'autres paramètres"),
            std::string::npos)
      << journal;
  EXPECT_EQ(journal.find("terminée (KILL)"), std::string::npos) << journal;
}

}  // namespace
}  // namespace remuvax
