// The life of one database connection of the engine, from its loss to the answer the work waits
// for, and the only door to a write's session: the session checked before a write (a session a
// driver opened on its own, after a loss it kept to itself, is a lost one: the engine did not open
// it and it holds none of the engine's locks); a new connection opened in place of a lost one, a
// few tries within one budget, each opening within the connection time-out (more, a few seconds
// apart, while the server refuses them at once: a restart); and on each new
// session, in that same budget and under the same watchdog, every statement that must follow
// before the work goes on: the old session asked about and ended, the id counters' connection,
// the steps the callers registered (a batch's run lock and row, its manual-commit mode), then the
// reconnection's own (the question a lost COMMIT asks of the rows). A step that fails, goes
// unanswered or is lost is a failed try, and the budget's end is the end of every try, whatever
// step it is met at. Nothing is sent on a new session before this object hands it over. What
// follows which answer of a write (done again, asked about, given up) is the unit of work's
// (unite_travail.h); this object tells it what became of the connection.
//
//   VieConnexion& vie = db.Vie();
//   const VieConnexion::Inscription run_lock = vie.Ajoute([&](auto limite) { ... });
//   if (vie.Assure(opening, false) != 0) ...;   // before the write: checked, replaced when lost
//   ...
//   UniteTravail::Essai essai = vie.Perte();  // lost before its COMMIT was sent, or after
//   unite.reconnecte = [&] { return vie.Reconnecte(opening, cause) == 0; };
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
  // What a step answers: 0 the work may go on; kEssaiEchoue the try failed (its text in the last
  // error), another try follows while the budget lasts; any other value ends the tries and is the
  // reconnection's answer (a batch found taken by another runner). An opening that fails, with
  // whatever code, is a failed try.
  static constexpr int16_t kEssaiEchoue = -1000;
  // A step run on a new session, with the moment the budget runs out.
  using Etape = std::function<int16_t(std::chrono::steady_clock::time_point limite)>;
  // Opens a new connection and sets it up (the driver's: the settings, the stored scripts'
  // version): 0, kEssaiEchoue or another code, its text in the last error.
  using Ouverture = std::function<int16_t()>;

  // The id counters' connection is the first step of every new session.
  explicit VieConnexion(BaseDonnees& db);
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

  // Before a write's first try (or between two tries on one session), outside any transaction:
  // true when the session stands. Without `verifiee`, a server is asked
  // (BaseDonnees::SessionPerdue: a session the driver replaced on its own answers with another
  // number); with it (the session was just checked), only what the connection knows. The
  // server's answer stays in ErreurBase.
  bool SessionIntacte(bool verifiee);

  // Before a write's first try, outside any transaction: the session checked (SessionIntacte) and,
  // found lost, replaced by a new connection (Reconnecte, with `etapes`). Without `ouvre`
  // nothing is opened: a lost session gives kEssaiEchoue at once. 0 when the write may go out;
  // else Reconnecte's code.
  // With `fichier`, on SQLite, the connection's file must still be the one at the database's name
  // (BaseDonnees::FichierAuNom): once it is not, nothing more is written through the connection,
  // and neither Assure nor Reconnecte opens another in its place (kEssaiEchoue, the last error
  // saying why). A look at the name that fails otherwise is kEssaiEchoue too, the connection kept
  // (BaseDonnees::FichierIncertain): a cause that passes.
  int16_t Assure(const Ouverture& ouvre, bool verifiee, const std::vector<Etape>& etapes = {},
                 bool fichier = true);

  // A new connection in place of a lost one, `cause` telling why the old one was given up (logged
  // at level 0, and kept in the text of a failure). `ouvre` opens it and sets it up, within the
  // connection time-out; then the old session is asked about and ended
  // (BaseDonnees::TermineSessionPrecedente), then the registered steps, then `etapes` (this
  // reconnection's own), in order, each try within the budget (BudgetReconnexion) and every call
  // to the server given up when it runs out. 0 once a try went through every step; a step's code
  // that ended the tries (the connection open, its text in the last error); or kEssaiEchoue, the
  // budget spent: the connection left closed, the database told out of reach, and the last error
  // "Connexion à la base X perdue, non rétablie après N essais en S s", then the last try's
  // refusal and `cause`.
  int16_t Reconnecte(const Ouverture& ouvre, const std::string& cause,
                     const std::vector<Etape>& etapes = {});

  // What a write's try that failed came to, from what the connection knows: lost after its COMMIT
  // was sent (kSansReponse: it may be stored), lost before (kPerdue: nothing is; so with the id
  // counters' connection lost and not opened again), or refused on a live connection (kRefusee).
  // With `autonome`, the write commits by itself (a statement in auto-commit): lost at any point,
  // it may be stored.
  UniteTravail::Essai Perte(bool autonome = false) const;
  // The session is lost, or the id counters' connection it used (Perte: not a refusal): whatever
  // the try did, nothing more is sent on this connection.
  bool Perdue() const { return Perte() != UniteTravail::Essai::kRefusee; }

  // A connection the opening (`ouvre`) opened and lost again by its own questions: dropped, the
  // database told out of reach, kEssaiEchoue with "Connexion à la base X perdue pendant son
  // ouverture" and the cause in the last error.
  int16_t PerdueALOuverture();
  // Once a connection is open in place of a lost one, before anything waits for a lock the old
  // session may still hold: the old session asked about and ended
  // (BaseDonnees::TermineSessionPrecedente). 0; or, a question unanswered (the old session then
  // kept for the next connection), the new connection dropped and kEssaiEchoue, its text in the
  // last error.
  int16_t SessionPrecedente();

 private:
  // True, the last error saying why, when the connection's file has left its name.
  bool FichierQuitte();
  // kEssaiEchoue, the last error saying why the connection's file could not be looked at.
  int16_t FichierIncertain();
  // The tries of Reconnecte: `essais` receives the tries made and `secondes` their time.
  int16_t Essaie(const Ouverture& ouvre, const std::vector<Etape>& etapes, int& essais,
                 int64_t& secondes);

  BaseDonnees& db_;
  std::list<Etape> etapes_;
  bool compteurs_ = false;  // the session being replaced used the id counters' connection
};

}  // namespace remuvax

#endif  // REMUVAX_RUNTIME_DB_VIE_CONNEXION_H_
