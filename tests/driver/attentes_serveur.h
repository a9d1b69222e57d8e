// What the sessions of a test database on the private server wait for, for tests that order the
// steps of several engines or sessions: poll until one waits, then let it go on.
#ifndef REMUVAX_TESTS_DRIVER_ATTENTES_SERVEUR_H_
#define REMUVAX_TESTS_DRIVER_ATTENTES_SERVEUR_H_

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <utility>

#include "runtime/db/odbc.h"

namespace remuvax::testing {

// Polls until `pret` holds, for at most ten seconds (the steps it waits for take milliseconds).
inline bool Jusqua(const std::function<bool()>& pret) {
  const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < fin) {
    if (pret()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// How many sessions of database `base` wait now for a named lock (GET_LOCK), for a row lock, or
// for something else. The server refreshes its list of transactions only when it was not read for
// 0.1 s: the row-lock count is read at most every 0.15 s, and is the last count read in between.
class Attentes {
 public:
  Attentes(Connection& admin, std::string base) : admin_(admin), base_(std::move(base)) {}

  int64_t Nommes() {
    return Compte(
        "SELECT COUNT(*) FROM information_schema.PROCESSLIST P WHERE P.STATE = 'User lock'");
  }
  // Statements that have been running for more than a second, named-lock waits apart: a wait of
  // another kind (an engine's statement takes milliseconds).
  int64_t Longues() {
    return Compte(
        "SELECT COUNT(*) FROM information_schema.PROCESSLIST P WHERE P.COMMAND IN "
        "('Query', 'Execute') AND P.TIME_MS > 1000 AND P.STATE <> 'User lock'");
  }
  int64_t Lignes() {
    const auto maintenant = std::chrono::steady_clock::now();
    if (maintenant - lu_ >= std::chrono::milliseconds(150)) {
      lu_ = maintenant;
      lignes_ = Compte(
          "SELECT COUNT(*) FROM information_schema.INNODB_TRX T JOIN "
          "information_schema.PROCESSLIST "
          "P ON P.ID = T.trx_mysql_thread_id WHERE T.trx_state = 'LOCK WAIT'");
    }
    return lignes_;
  }

 private:
  int64_t Compte(const std::string& sql) {
    return Command(&admin_, sql + " AND P.DB = '" + base_ + "'").Query().Get(size_t{0}).ToLong();
  }

  Connection& admin_;
  std::string base_;
  std::chrono::steady_clock::time_point lu_{};
  int64_t lignes_ = 0;
};

}  // namespace remuvax::testing

#endif  // REMUVAX_TESTS_DRIVER_ATTENTES_SERVEUR_H_
