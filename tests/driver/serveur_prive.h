// A MariaDB server of one test's own, for the tests that stop and start a server, or need a
// second one: started in a fresh folder of /tmp on a free port of 127.0.0.1, without privilege
// tables (any user and password log in, with every right), stopped and removed with the object.
// Never the shared server of scripts/with-mariadb.sh.
#ifndef REMUVAX_TESTS_DRIVER_SERVEUR_PRIVE_H_
#define REMUVAX_TESTS_DRIVER_SERVEUR_PRIVE_H_

#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "runtime/db/odbc.h"
#include "runtime/vb_error.h"
#include "testing/db_support.h"

extern char** environ;

namespace remuvax::testing {

class ServeurPrive {
 public:
  ServeurPrive() {
    InstallOdbcDrivers();
    char modele[] = "/tmp/remuvax-prive.XXXXXX";
    if (mkdtemp(modele) == nullptr) return;
    dossier_ = modele;
    std::filesystem::create_directories(dossier_ + "/data");
    std::filesystem::create_directories(dossier_ + "/tmp");
    port_ = PortLibre();
    Demarre();
  }
  ~ServeurPrive() {
    Arrete();
    std::error_code ec;
    if (!dossier_.empty()) std::filesystem::remove_all(dossier_, ec);
  }
  ServeurPrive(const ServeurPrive&) = delete;
  ServeurPrive& operator=(const ServeurPrive&) = delete;

  // True once the server answers (for at most 30 s after a start).
  bool Pret() const { return pret_; }
  int Port() const { return port_; }
  std::string PortTexte() const { return std::to_string(port_); }

  // A connection string to `base` (none: the server only).
  std::string Chaine(const std::string& base = "") const {
    return "DRIVER=MariaDB;SERVER=127.0.0.1;PORT=" + PortTexte() + ";DATABASE=" + base +
           ";UID=remuvax;PWD=remuvax;CHARSET=utf8mb4";
  }
  std::unique_ptr<Connection> Connexion(const std::string& base = "") const {
    auto c = std::make_unique<Connection>();
    c->Open(Chaine(base), 10);
    return c;
  }

  // Stops the server (its sessions end with it) and waits for it to go.
  void Arrete() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int statut = 0;
    for (int i = 0; i < 600; ++i) {
      if (waitpid(pid_, &statut, WNOHANG) == pid_) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      if (i == 599) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &statut, 0);
      }
    }
    pid_ = -1;
    pret_ = false;
  }

  // Starts the server on its folder and port, and waits until it answers.
  void Demarre() {
    const std::vector<std::string> args = {
        "mariadbd",
        "--no-defaults",
        "--user=" + std::string(getpwuid(getuid())->pw_name),
        "--datadir=" + dossier_ + "/data",
        "--socket=" + dossier_ + "/sock",
        "--port=" + PortTexte(),
        "--bind-address=127.0.0.1",
        "--pid-file=" + dossier_ + "/pid",
        "--tmpdir=" + dossier_ + "/tmp",
        "--log-error=" + dossier_ + "/error.log",
        "--skip-grant-tables",
        "--skip-log-bin",
        "--innodb-buffer-pool-size=16M",
        "--lower-case-table-names=1",
        "--character-set-server=utf8mb4",
        "--collation-server=utf8mb4_unicode_ci",
        "--sql-mode=STRICT_TRANS_TABLES,ERROR_FOR_DIVISION_BY_ZERO,NO_ENGINE_SUBSTITUTION"};
    std::vector<char*> argv;
    for (const std::string& a : args) {
      argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    // What the server says before its log is open goes nowhere: the test's output stays its own.
    posix_spawn_file_actions_t sorties;
    posix_spawn_file_actions_init(&sorties);
    posix_spawn_file_actions_addopen(&sorties, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&sorties, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const int lance = posix_spawnp(&pid_, "mariadbd", &sorties, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&sorties);
    if (lance != 0) {
      pid_ = -1;
      return;
    }
    const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!pret_ && std::chrono::steady_clock::now() < fin) {
      try {
        Connexion();
        pret_ = true;
      } catch (const VbError&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    }
  }

  // A port of 127.0.0.1 that nothing listens on (free when it was asked for).
  static int PortLibre() {
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    int port = 0;
    if (s >= 0 && bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &n) == 0) {
      port = ntohs(a.sin_port);
    }
    if (s >= 0) close(s);
    return port;
  }

 private:
  std::string dossier_;
  int port_ = 0;
  pid_t pid_ = -1;
  bool pret_ = false;
};

}  // namespace remuvax::testing

#endif  // REMUVAX_TESTS_DRIVER_SERVEUR_PRIVE_H_
