// An engine on a thread of its own, for tests that run several engines at once on one database.
#ifndef REMUVAX_TESTS_DRIVER_MOTEUR_FIL_H_
#define REMUVAX_TESTS_DRIVER_MOTEUR_FIL_H_

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <utility>

#include "driver/calc.h"
#include "runtime/log.h"
#include "testing/calc_sur_base.h"
#include "testing/db_support.h"

namespace remuvax::testing {

struct Resultat {
  int16_t code = -1;
  std::string message;
};

// One engine on a thread of its own, started at once: a new Calc with a new connection, as a host
// that runs one payslip or one batch per process has, doing `tache` once.
class Moteur {
 public:
  using Tache = std::function<Resultat(Calc& calc)>;

  // With `nom`, the engine reaches the database through that name (another name of the same
  // database: in capitals for the test server, which ignores the case of names; a link or a URI
  // of the SQLite file).
  Moteur(const TestDatabase& database, const std::string& log, Tache tache,
         const std::string& nom = "")
      : thread_([this, &database, log, tache = std::move(tache), nom] {
          CalcSurBase calc(database);
          if (!nom.empty()) calc.Base().NomBase(nom);
          // Calc opens the default log: each engine writes its own.
          InitLog(log);
          resultat_ = tache(calc);
          fini_ = true;
        }) {}
  ~Moteur() {
    if (thread_.joinable()) thread_.join();
  }
  Moteur(const Moteur&) = delete;
  Moteur& operator=(const Moteur&) = delete;

  bool Fini() const { return fini_; }
  Resultat Attend() {
    thread_.join();
    return resultat_;
  }

 private:
  std::atomic<bool> fini_ = false;
  Resultat resultat_;
  std::thread thread_;  // last: it starts once the fields above are there
};

}  // namespace remuvax::testing

#endif  // REMUVAX_TESTS_DRIVER_MOTEUR_FIL_H_
