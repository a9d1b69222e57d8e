// The life of one database connection of the engine, from its loss to the answer the work waits
// for: the session checked before a write; a new connection opened in place of a lost one, a few
// tries within one budget; and on each new session, in that same budget and under the same
// watchdog, the steps that must follow before the work goes on (the session's own lock is taken
// by the opening; then the steps the callers registered, such as a batch's run lock and row; then
// the reconnection's own, such as the question a lost COMMIT asks of the rows). A step that fails
// or is lost is a failed try, and the budget's end is the end of every try, whatever step it is
// met at. What follows which answer of a write (done again, asked about, given up) is the unit of
// work's (unite_travail.h); this object tells it what became of the connection.
//
//   VieConnexion& vie = db.Vie();
//   const VieConnexion::Inscription run_lock = vie.Ajoute([&](auto limite) { ... });
//   if (!vie.SessionIntacte(false)) code = vie.Reconnecte(opening, {});
//   ...
//   UniteTravail::Essai essai = vie.Perte();  // lost before its COMMIT was sent, or after
#ifndef REMUVAX_RUNTIME_DB_VIE_CONNEXION_H_
#define REMUVAX_RUNTIME_DB_VIE_CONNEXION_H_

#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <vector>

#include "runtime/db/unite_travail.h"

namespace remuvax {

class BaseDonnees;

// The longest a new connection in place of a lost one may take, `timeout_connexion` being the
// connection time-out (BaseDonnees::TimeoutConnexion): the pauses between tries and one time-out
// per try. Everything asked on the new session before the work goes on fits in it.
std::chrono::steady_clock::duration BudgetReconnexion(int timeout_connexion);

class VieConnexion {
 public:
  // What a step answers, or the opening: 0 the work may go on; kEssaiEchoue the try failed (its
  // text in the last error), another try follows while the budget lasts; any other value ends the
  // tries and is the reconnection's answer (a batch found taken by another runner).
  static constexpr int16_t kEssaiEchoue = -1000;
  // A step run on a new session, with the moment the budget runs out.
  using Etape = std::function<int16_t(std::chrono::steady_clock::time_point limite)>;

  explicit VieConnexion(BaseDonnees& db) : db_(db) {}
  VieConnexion(const VieConnexion&) = delete;
  VieConnexion& operator=(const VieConnexion&) = delete;

  // A step registered for every new session while the registration lives.
  class Inscription {
   public:
    Inscription(VieConnexion& vie, std::list<Etape>::iterator it) : vie_(&vie), it_(it) {}
    ~Inscription();
    Inscription(const Inscription&) = delete;
    Inscription& operator=(const Inscription&) = delete;

   private:
    VieConnexion* vie_;
    std::list<Etape>::iterator it_;
  };
  [[nodiscard]] Inscription Ajoute(Etape etape);

  // Before a write, outside any transaction: true when the session stands. Without `verifiee`,
  // a server is asked (BaseDonnees::SessionPerdue); with it (the session was just checked), only
  // what the connection knows. The server's answer stays in ErreurBase.
  bool SessionIntacte(bool verifiee);

  // A new connection in place of a lost one: `ouvre` opens it and sets it up (0, kEssaiEchoue or
  // another code, its text in the last error), then the registered steps, then `etapes` (this
  // reconnection's own), in order, each try within the budget (BudgetReconnexion) and every call
  // to the server given up when it runs out. 0 once a try went through every step; a step's code
  // that ends the tries; or, the budget spent, the last try's code (kEssaiEchoue when a step
  // failed), the connection left closed and the database told out of reach. `essais` receives the
  // tries made and `secondes` their time.
  int16_t Reconnecte(const std::function<int16_t()>& ouvre, const std::vector<Etape>& etapes,
                     int& essais, int64_t& secondes);

  // What a write's try that failed came to, from what the connection knows: lost after its COMMIT
  // was sent (kSansReponse: it may be stored), lost before (kPerdue: nothing is), or refused on a
  // live connection (kRefusee). With `autonome`, the write commits by itself (a statement in
  // auto-commit): lost at any point, it may be stored.
  UniteTravail::Essai Perte(bool autonome = false) const;

 private:
  BaseDonnees& db_;
  std::list<Etape> etapes_;
};

}  // namespace remuvax

#endif  // REMUVAX_RUNTIME_DB_VIE_CONNEXION_H_
