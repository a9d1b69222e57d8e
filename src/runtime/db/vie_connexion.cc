#include "runtime/db/vie_connexion.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "runtime/db/attentes.h"
#include "runtime/db/base_donnees.h"
#include "runtime/db/blocs_ids.h"
#include "runtime/engine_context.h"
#include "runtime/log.h"
#include "runtime/text.h"

namespace remuvax {

// No try begins past the budget, and a try still waiting for the server when it runs out is given
// up (a try that took longer than its time-out, as when the server answers the connection and then
// keeps silent, leaves less time to the next).
std::chrono::steady_clock::duration BudgetReconnexion(int timeout_connexion) {
  int pauses = 0;
  for (const int pause : kPausesReconnexionMs) pauses += pause;
  const auto essais = static_cast<int>(std::size(kPausesReconnexionMs));
  return std::chrono::milliseconds(pauses) + std::chrono::seconds(essais * timeout_connexion);
}

VieConnexion::VieConnexion(BaseDonnees& db) : db_(db) {
  // The id counters' connection of the lost session is the new session's too: opened again first
  // when the session used it.
  etapes_.emplace_back([this](std::chrono::steady_clock::time_point limite) -> int16_t {
    if (!compteurs_) return 0;
    std::string cause;
    if (BlocsIds::Ouvre(db_, limite, cause)) return 0;
    Context().last_error = cause;
    return kEssaiEchoue;
  });
}

VieConnexion::Inscription::~Inscription() { vie_->etapes_.erase(it_); }

VieConnexion::Inscription VieConnexion::Ajoute(Etape etape) {
  return Inscription(*this, etapes_.insert(etapes_.end(), std::move(etape)));
}

bool VieConnexion::SessionIntacte(bool verifiee) {
  return verifiee ? !db_.ConnexionPerdue() : !db_.SessionPerdue();
}

int16_t VieConnexion::Assure(const Ouverture& ouvre, bool verifiee,
                             const std::vector<Etape>& etapes, bool fichier) {
  // SQLite: a connection whose file has left its name writes nowhere; nor one whose name could
  // not be looked at (a cause that passes: the write is not tried, nothing is reopened).
  if (fichier) {
    switch (db_.FichierAuNom("écriture")) {
      case FichierNom::kAuNom:
        break;
      case FichierNom::kQuitte:
        if (FichierQuitte()) return kEssaiEchoue;
        break;
      case FichierNom::kInconnu:
        return FichierIncertain();
    }
  }
  if (SessionIntacte(verifiee)) return 0;
  if (!ouvre) return kEssaiEchoue;
  return Reconnecte(ouvre, ReplaceAll(db_.ErreurBase(), "\r\n", " / "), etapes);
}

bool VieConnexion::FichierQuitte() {
  if (db_.FichierQuitte().empty()) return false;
  Context().last_error = "Base " + db_.NomBase() + " : " + db_.FichierQuitte() +
                         " ; rien de plus n'est écrit, ni dans ce fichier ni dans celui qui est "
                         "maintenant à ce nom";
  return true;
}

int16_t VieConnexion::FichierIncertain() {
  Context().last_error = "Base " + db_.NomBase() + " : " + db_.FichierIncertain() +
                         " ; rien n'est écrit tant qu'il n'est pas prouvé à son nom";
  return kEssaiEchoue;
}

int16_t VieConnexion::Reconnecte(const Ouverture& ouvre, const std::string& cause,
                                 const std::vector<Etape>& etapes) {
  // Not in place of a connection whose file left its name, looked at now: the work it was doing
  // belongs to that file, and would go on in another. Nor while the name cannot be looked at.
  if (db_.FichierAuNom("reconnexion") == FichierNom::kInconnu) return FichierIncertain();
  if (FichierQuitte()) return kEssaiEchoue;
  const std::string base = "Connexion à la base " + db_.NomBase();
  EcritLog(0, base + " perdue" + (cause.empty() ? std::string() : " : " + cause) +
                  " ; nouvelle connexion");
  int essais = 0;
  int64_t secondes = 0;
  const int16_t code = Essaie(ouvre, etapes, essais, secondes);
  if (code == 0) {
    EcritLog(0, base + " rétablie (essai " + std::to_string(essais) + ")");
    return 0;
  }
  // A step that refused to go on said why.
  if (db_.Connected()) return code;
  // The last refusal (in the last error text), then why the old connection was given up.
  Context().last_error = base + " perdue, non rétablie après " + std::to_string(essais) +
                         " essais en " + std::to_string(secondes) + " s\r\n" +
                         Context().last_error + (cause.empty() ? std::string() : "\r\n" + cause);
  EcritLog(0, Context().last_error);
  // Whatever step the budget ran out at: the database is out of reach for now.
  return kEssaiEchoue;
}

int16_t VieConnexion::PerdueALOuverture() {
  Context().last_error =
      db_.AvecErreurBase("Connexion à la base " + db_.NomBase() + " perdue pendant son ouverture");
  db_.AbandonneEssai();
  return kEssaiEchoue;
}

int16_t VieConnexion::SessionPrecedente() {
  const bool repondu = db_.TermineSessionPrecedente();
  // Lost again by the opening's own questions, or while it asked about the old session: this
  // connection serves nothing.
  if (db_.ConnexionPerdue()) return PerdueALOuverture();
  if (repondu) return 0;
  // In doubt about the old session, the new one serves nothing yet: asked again on the next
  // connection.
  Context().last_error = db_.AvecErreurBase("Connexion à la base " + db_.NomBase() +
                                            " : la session de la connexion perdue n'a pas pu "
                                            "être interrogée");
  EcritLog(0, Context().last_error);
  db_.AbandonneEssai();
  return kEssaiEchoue;
}

int16_t VieConnexion::Essaie(const Ouverture& ouvre, const std::vector<Etape>& etapes, int& essais,
                             int64_t& secondes) {
  const auto debut = std::chrono::steady_clock::now();
  const auto limite = debut + BudgetReconnexion(db_.TimeoutConnexion());
  const auto timeout = std::chrono::seconds(db_.TimeoutConnexion());
  int16_t code = kEssaiEchoue;
  essais = 0;
  bool arret = false;  // a step refused to go on: no other try
  {
    // A server that lets a try in and then keeps silent would hold it until the read time-out:
    // the tries' calls to the server are given up, their connection with them, when the opening
    // outlasts the connection time-out (so that the next try has its time) or anything after it
    // the budget's end (a step may wait on purpose: a run lock still held for a moment).
    struct Echeance {
      BaseDonnees& base;
      ~Echeance() { base.EcheanceConnexion(std::nullopt); }
    } echeance{db_};
    // Whether the lost session used the counters' connection, known before a new one replaces it.
    compteurs_ = BlocsIds::EnUsage(db_);
    // The registered steps first (they may stop the work), then this reconnection's own.
    std::vector<const Etape*> suite;
    for (const Etape& e : etapes_) suite.push_back(&e);
    for (const Etape& e : etapes) suite.push_back(&e);
    // A server not there yet (stopped, restarting, shutting down: its address refuses the
    // connection, or lets it in only to drop it, at once) is tried again through the whole budget,
    // a few seconds apart, so that a restart shorter than the budget costs no more than the work
    // in flight. Any other failure, a server that lets the try in and keeps silent until its
    // time-out among them, keeps to the tries the pauses name.
    bool absent = false;
    for (size_t n = 0;; ++n) {
      if (n >= std::size(kPausesReconnexionMs) && !absent) break;
      const int pause = kPausesReconnexionMs[std::min(n, std::size(kPausesReconnexionMs) - 1)];
      const auto maintenant = std::chrono::steady_clock::now();
      auto depart = maintenant + std::chrono::milliseconds(pause);
      // A try begins only with a whole connection time-out left before the budget's end. A server
      // found absent is tried again after each pause until the budget's last moment
      // (kDernierEssaiMs before its end); a pause that would end later ends then instead, for a
      // last try, so that a server back in the budget's last seconds costs nothing (the try's
      // calls are given up at the budget's end all the same).
      const auto dernier = limite - std::chrono::milliseconds(kDernierEssaiMs);
      if (essais > 0 && absent && depart > dernier) {
        if (maintenant >= dernier) break;
        depart = dernier;
      }
      if (essais > 0 && !absent && depart + timeout > limite) break;
      std::this_thread::sleep_until(depart);
      ++essais;
      const auto fin_essai = std::min(limite, depart + timeout);
      db_.EcheanceConnexion(fin_essai);
      code = ouvre();
      const bool refusee = code != 0 && std::chrono::steady_clock::now() < fin_essai;
      bool etape = false;  // a step answered the code
      db_.EcheanceConnexion(limite);
      // In place of a lost connection: before anything waits for a lock the old session may
      // still hold.
      if (code == 0) code = SessionPrecedente();
      for (size_t i = 0; code == 0 && i < suite.size(); ++i) {
        etape = true;
        code = (*suite[i])(limite);
      }
      if (code == 0) break;
      absent = refusee && !etape && !db_.Connected() &&
               db_.CauseEchecConnexion() == EchecConnexion::kServeurInjoignable;
      if (etape && code != kEssaiEchoue) {
        // The new session answered, and what follows it refused to go on.
        arret = true;
        break;
      }
      if (etape && db_.Connected()) {
        EcritLog(0, "Connexion à la base " + db_.NomBase() + " : essai " + std::to_string(essais) +
                        " sans suite : " + Context().last_error);
      }
    }
  }
  secondes =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - debut)
          .count();
  if (code == 0 || arret) return code;
  // A connection whose questions failed serves nothing: nothing may be written on it, and the
  // database is out of reach for now, whatever question the budget ran out at (a last try
  // refused at its opening keeps that refusal's cause).
  if (db_.Connected() || db_.CauseEchecConnexion() == EchecConnexion::kAucun) {
    db_.AbandonneEssai();
  }
  return code;
}

UniteTravail::Essai VieConnexion::Perte(bool autonome) const {
  // The counters' connection lost past its try is the session's loss: its statements were the
  // try's.
  if (!db_.ConnexionPerdue() && !BlocsIds::ConnexionPerdue(db_)) {
    return UniteTravail::Essai::kRefusee;
  }
  return autonome || db_.CommitIncertain() ? UniteTravail::Essai::kSansReponse
                                           : UniteTravail::Essai::kPerdue;
}

}  // namespace remuvax
