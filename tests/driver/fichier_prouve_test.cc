// The SQLite file a connection opened is proven at the opening, proven again at each place before a
// write, and closed without writing once it left its name; a look at the name that fails is a cause
// that passes, never a move.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"

#include "driver/codes_calc.h"
#include "driver/issue_lot.h"
#include "employee/agent.h"
#include "fixtures/employer.h"
#include "fixtures/fixture.h"
#include "runtime/db/attentes.h"
#include "runtime/db/base_donnees.h"
#include "runtime/db/odbc_test_seam.h"
#include "runtime/log.h"
#include "runtime/vb_error.h"
#include "testing/calc_sur_base.h"
#include "testing/db_support.h"
#include "testing/test_env.h"

namespace remuvax {
namespace {

namespace employer = fixtures::employer;
namespace seam = odbc_test_seam;
using fixtures::Fixture;
using testing::CalcSurBase;
using testing::DbTest;

// A file kept open by the test, and its content when it was opened.
struct Garde {
  std::string nom;
  int fd = -1;
  std::string avant;
};

class FichierProuveTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    seam::Reinitialise();
    LoadFixture(Fixture::Employer());
    // The engine's connection is the file's only one, as a runner's is: its close would copy the
    // journal into the file if nothing kept it from it.
    db().Disconnect();
    nom_ = database().name();
    // A backup of the database as it stands, for the restores.
    std::filesystem::copy_file(nom_, nom_ + ".sauvegarde");
  }

  void TearDown() override {
    seam::Reinitialise();
    for (const Garde& g : gardes_) close(g.fd);
    for (const char* suffixe : {".sauvegarde", ".parti", ".parti-wal", ".parti-shm", ".copie",
                                ".copie-wal", ".copie-shm", ".lien"}) {
      std::filesystem::remove(nom_ + suffixe);
    }
    DbTest::TearDown();
  }

  // The database as the backup has it, before each case: no connection has it open.
  void Remet() {
    for (const char* suffixe : {"-wal", "-shm"}) std::filesystem::remove(nom_ + suffixe);
    std::filesystem::copy_file(nom_ + ".sauvegarde", nom_,
                               std::filesystem::copy_options::overwrite_existing);
  }

  // The connection's time-out of the engines made from now on, in seconds.
  static void TimeoutConnexion(int secondes) {
    const std::string dossier = std::string(std::getenv("REMUVAX_ROOT")) + "/QIRDRAN/BIN32";
    std::filesystem::create_directories(dossier);
    std::ofstream(dossier + "/QIRWWWSRV.INI") << "[qirpaie]\nTimeoutConnexion=" << secondes << "\n";
  }

  // Keeps the file now at `nom` open (when there is one), to compare its content later.
  void Retient(const std::string& nom) {
    const int fd = open(nom.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) gardes_.push_back({nom, fd, testing::ReadOpenFile(fd)});
  }

  // The README's restore: the file, its -wal and -shm removed (each kept open by the test), the
  // backup moved in.
  void Restaure() {
    for (const char* suffixe : {"", "-wal"}) Retient(nom_ + suffixe);
    for (const char* suffixe : {"", "-wal", "-shm"}) std::filesystem::remove(nom_ + suffixe);
    std::filesystem::copy_file(nom_ + ".sauvegarde", nom_ + ".copie");
    ASSERT_EQ(std::rename((nom_ + ".copie").c_str(), nom_.c_str()), 0);
    Retient(nom_);
  }

  // The file moved away from its name, its -wal and -shm left there, and back.
  void Eloigne() {
    Retient(nom_);
    Retient(nom_ + "-wal");
    ASSERT_EQ(std::rename(nom_.c_str(), (nom_ + ".parti").c_str()), 0);
  }
  void Ramene() {
    if (std::filesystem::exists(nom_ + ".parti")) {
      ASSERT_EQ(std::rename((nom_ + ".parti").c_str(), nom_.c_str()), 0);
    }
  }

  // The files the test kept whose content changed since.
  std::string Ecrits() const {
    std::string ecrits;
    for (const Garde& g : gardes_) {
      if (testing::ReadOpenFile(g.fd) != g.avant) ecrits += g.nom + " ";
    }
    return ecrits;
  }

  int16_t Bulletin(CalcSurBase& calc, int32_t situ = employer::kFullTimeCivilServant) {
    calc.SetPeriod(employer::kOpenPeriod);
    calc.SetSitu(situ);
    return calc.Calcul(true);
  }

  std::string nom_;
  std::vector<Garde> gardes_;
};

// A file replaced or removed right after SQLite opened it, before the engine took it for its own:
// the connection is refused and tried again, never taken as proven, within the connection's
// time-out; nothing is written into any file, and the database is told out of reach for now
// (-1000, a cause that passes). Replaced once only, the next try opens the file now at the name.
// A refusal of the driver after which the look at the name fails (EIO) proves no move: the
// driver's refusal stands as it is.
TEST_P(FichierProuveTest, TheFileSqliteOpenedIsProvenAtTheOpening) {
  enum class Sort { kRestaure, kVide, kRefusEio };
  struct Cas {
    const char* nom;
    int fois;  // the openings it follows
    Sort sort;
    int16_t code;
  };
  const Cas cas[] = {
      {"replaced at every opening", 1000, Sort::kRestaure, kCodeErreurConnexion},
      {"left empty", 1, Sort::kVide, kCodeErreurConnexion},
      {"replaced once", 1, Sort::kRestaure, kCodeSucces},
      {"refused by the driver, the look after it failing", 1, Sort::kRefusEio,
       kCodeErreurConnexion},
  };
  TimeoutConnexion(1);
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    Ramene();
    Remet();
    auto calc = std::make_unique<CalcSurBase>(database());
    InitLog(log_path());
    seam::ApresOuvertureSqlite(
        [&] {
          switch (c.sort) {
            case Sort::kRestaure:
              Restaure();
              break;
            case Sort::kVide:
              Eloigne();
              break;
            case Sort::kRefusEio:
              seam::EchoueRegardNom(EIO);
              throw VbError(kErrDatabase, "refus du pilote");
          }
        },
        c.fois);
    const int16_t code = Bulletin(*calc);
    seam::Arrete();
    const std::string message = calc->GetMessageErreur();
    EXPECT_EQ(code, c.code) << message;
    if (c.code == kCodeSucces) {
      // The file now at the name holds the payslip (copied from its -wal as the handle closes);
      // the one SQLite opened first holds nothing new.
      calc.reset();
      EXPECT_EQ(Ecrits(), nom_ + " ") << "only the last restored file is written";
      EXPECT_EQ(gardes_.back().nom, nom_);
    } else if (c.sort == Sort::kRefusEio) {
      EXPECT_NE(message.find("refus du pilote"), std::string::npos) << message;
      EXPECT_NE(calc->Base().CauseEchecConnexion(), EchecConnexion::kFichierIncertain);
      const std::string log = ReadLog();
      EXPECT_EQ(log.find("a quitté son nom"), std::string::npos) << log;
    } else {
      EXPECT_EQ(calc->Base().CauseEchecConnexion(), EchecConnexion::kFichierIncertain);
      EXPECT_NE(message.find("n'a pas pu être prouvé à son nom à l'ouverture de la connexion"),
                std::string::npos)
          << message;
      calc.reset();
      EXPECT_EQ(Ecrits(), "") << "written after it was refused";
    }
    calc.reset();
    for (const Garde& g : gardes_) close(g.fd);
    gardes_.clear();
  }
}

// A look at the name that fails for another cause than an absent file (EIO) proves nothing: the
// payslip fails with that cause and stores nothing, and the next one stores as usual, on the same
// connection.
TEST_P(FichierProuveTest, ALookThatFailsIsACauseThatPassesNotAMove) {
  CalcSurBase calc(database());
  ASSERT_EQ(Bulletin(calc), kCodeSucces) << calc.GetMessageErreur();
  Retient(nom_);
  Retient(nom_ + "-wal");
  seam::EchoueRegardNom(EIO);
  EXPECT_EQ(Bulletin(calc), kCodeMajAgentErreurEtat);
  const std::string message = calc.GetMessageErreur();
  EXPECT_NE(
      message.find("n'a pas pu être examiné à son nom (" + std::string(std::strerror(EIO)) + ")"),
      std::string::npos)
      << message;
  EXPECT_EQ(message.find("n'est plus à ce nom"), std::string::npos) << message;
  EXPECT_EQ(Ecrits(), "");
  EXPECT_EQ(Bulletin(calc), kCodeSucces) << calc.GetMessageErreur();
  EXPECT_NE(Ecrits(), "");
}

// Each place that proves the file still at its name before a write catches a file that left it
// just before that place (moved away at the start of its look, and back at the next look
// elsewhere, so that no later place would see it): nothing is written into the file, the payslip
// fails with -27 and the file-left text (-1000 when the connection was lost too), the batch stops
// as a move. A look there that fails with EIO instead proves nothing: nothing is written, the
// payslip fails with -27 and that cause, never as a lost connection; the batch is left for a
// resume, its cause the look.
TEST_P(FichierProuveTest, EachPlaceBeforeAWriteCatchesTheFileThatLeft) {
  struct Cas {
    const char* lieu;   // the place
    int rang;           // its look that the move precedes (1 the first)
    bool lot;           // a batch's run, else a host's second payslip
    const char* perte;  // a statement lost before the place (a reconnection follows), or null
    bool eio = false;   // the look fails with EIO instead, the file left where it is
  };
  const Cas cas[] = {
      {"avant le bulletin", 1, false, nullptr},
      {"verrou de la situation", 1, false, nullptr},
      {"tour d'écriture", 1, false, nullptr},
      {"reconnexion", 1, false, "QIRXETATPAIE"},
      {"écriture", 1, false, nullptr},
      {"écriture", 1, false, nullptr, true},
      {"verrou", 1, true, nullptr},
      {"tour d'écriture", 1, true, nullptr},
      {"avant la situation du lot", 2, true, nullptr},
      {"écriture", 1, true, nullptr},
      {"écriture", 1, true, nullptr, true},
      {"tour d'écriture", 3, true, nullptr},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(std::string(c.lieu) + " #" + std::to_string(c.rang) + (c.lot ? " (batch)" : "") +
                 (c.eio ? " (EIO)" : ""));
    Remet();
    auto calc = std::make_unique<CalcSurBase>(database());
    if (!c.lot) {
      ASSERT_EQ(Bulletin(*calc, employer::kPartTimeCivilServant), kCodeSucces);
    }
    int vus = 0;
    bool parti = false;
    seam::RegardsNom([&](const std::string& lieu, bool fin) {
      if (fin) return;
      if (lieu == c.lieu && ++vus == c.rang) {
        if (c.eio) {
          Retient(nom_);
          Retient(nom_ + "-wal");
          seam::EchoueRegardNom(EIO);
        } else {
          Eloigne();
        }
        parti = true;
      } else if (parti) {
        Ramene();
      }
    });
    if (c.perte != nullptr) seam::PerdConnexion(c.perte);
    const std::string texte = c.eio ? "n'a pas pu être examiné à son nom" : "n'est plus à ce nom";
    int16_t code = 0;
    if (c.lot) {
      code = calc->CalcIdBatch(employer::kQueuedBatch);
      EXPECT_NE(code, kCodeBatchTermine) << calc->GetMessageErreur();
      EXPECT_EQ(calc->DernierLot().fichier_quitte, !c.eio);
      if (c.eio) {
        EXPECT_TRUE(calc->LaisseEnCours());
        EXPECT_EQ(calc->DernierLot().cause_passagere, GenrePassager::kNomFichier);
      }
    } else {
      code = Bulletin(*calc);
      EXPECT_EQ(code, c.perte != nullptr ? kCodeErreurConnexion : kCodeMajAgentErreurEtat);
      if (c.perte == nullptr) {
        EXPECT_EQ(calc->GetMessageErreur().rfind(kTexteRienEcrit, 0), 0U)
            << calc->GetMessageErreur();
      }
    }
    EXPECT_NE(calc->GetMessageErreur().find(texte), std::string::npos) << calc->GetMessageErreur();
    EXPECT_TRUE(parti) << "no look at that place";
    seam::RegardsNom(nullptr);
    seam::Arrete();
    // Nothing written by the payslip or the run (the file never left: its close is the usual one).
    if (c.eio) {
      EXPECT_EQ(Ecrits(), "") << "written after the look failed";
    }
    // Closed without writing too.
    calc.reset();
    Ramene();
    if (!c.eio) {
      EXPECT_EQ(Ecrits(), "") << "written after it left its name";
    }
    for (const Garde& g : gardes_) close(g.fd);
    gardes_.clear();
  }
}

// A connection whose file left its name is closed without writing, whichever way it is closed,
// though nothing looked at the name before. The name given is a symbolic link, pointed at another
// file: SQLite, which names the file by its real path, sees nothing moved, and its close would copy
// the journal into the old file and remove its -wal, but for the read lock the engine holds
// meanwhile. A handle left idle while its file is moved, then freed, the same.
TEST_P(FichierProuveTest, AConnectionWhoseFileLeftItsNameIsClosedWithoutWriting) {
  struct Cas {
    const char* nom;
    std::function<void(std::unique_ptr<CalcSurBase>&)> ferme;
  };
  const Cas cas[] = {
      {"Disconnect", [](auto& calc) { calc->Base().Disconnect(); }},
      {"replaced by Connect", [](auto& calc) { (void)calc->Base().Connect(); }},
      {"given up (AbandonneEssai)", [](auto& calc) { calc->Base().AbandonneEssai(); }},
      {"an idle handle freed", [](auto& calc) { calc.reset(); }},
      {"given another database, then a payslip",
       [this](auto& calc) {
         calc->SetBaseDonnes(nom_ + ".autre");
         EXPECT_EQ(Bulletin(*calc), kCodeErreurConnexion);
       }},
      {"given a server's settings, then a payslip",
       [this](auto& calc) {
         // No server listens on that port: refused at once.
         const std::string sep = "\xC2\xA4";
         calc->SetBaseDonnes("paie" + sep + "u" + sep + "p" + sep + "mysql" + sep + "127.0.0.1" +
                             sep + "1");
         EXPECT_EQ(Bulletin(*calc), kCodeErreurConnexion);
       }},
  };
  const std::string lien = nom_ + ".lien";
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    Remet();
    std::filesystem::remove(lien);
    std::filesystem::create_symlink(nom_, lien);
    auto calc = std::make_unique<CalcSurBase>(database());
    calc->Base().NomBase(lien);
    ASSERT_EQ(Bulletin(*calc), kCodeSucces) << calc->GetMessageErreur();
    // The payslip is in the -wal, not copied into the file yet.
    ASSERT_GT(std::filesystem::file_size(nom_ + "-wal"), 0U);
    Retient(nom_);
    Retient(nom_ + "-wal");
    // The link now leads to another file, as a restore behind a link leaves it.
    std::filesystem::copy_file(nom_ + ".sauvegarde", nom_ + ".copie",
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::create_symlink(nom_ + ".copie", lien + ".neuf");
    ASSERT_EQ(std::rename((lien + ".neuf").c_str(), lien.c_str()), 0);
    c.ferme(calc);
    calc.reset();
    EXPECT_TRUE(std::filesystem::exists(nom_ + "-wal"));
    EXPECT_EQ(Ecrits(), "") << "written as it closed";
    for (const Garde& g : gardes_) close(g.fd);
    gardes_.clear();
  }
  std::filesystem::remove(lien);
}

// A host that gives its handle another database (here a name with no file) has the connection
// to the first one closed by the next opening: judged by the name it was opened with, still its
// file's, it closes as usual (SQLite's last close copies the journal into the file and removes
// it), and the log tells of no move.
TEST_P(FichierProuveTest, AHandleGivenAnotherDatabaseClosesItsConnectionAsUsual) {
  CalcSurBase calc(database());
  InitLog(log_path());
  ASSERT_EQ(Bulletin(calc), kCodeSucces) << calc.GetMessageErreur();
  ASSERT_GT(std::filesystem::file_size(nom_ + "-wal"), 0U);
  calc.SetBaseDonnes(nom_ + ".autre");
  EXPECT_EQ(Bulletin(calc), kCodeErreurConnexion);
  EXPECT_FALSE(std::filesystem::exists(nom_ + "-wal"));
  const std::string log = ReadLog();
  EXPECT_EQ(log.find("n'est plus à ce nom"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Sqlite, FichierProuveTest,
                         ::testing::Values(::remuvax::testing::DbKind::kSqlite),
                         ::remuvax::testing::DbKindName);

}  // namespace
}  // namespace remuvax
