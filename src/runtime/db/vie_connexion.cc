#include "runtime/db/vie_connexion.h"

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

VieConnexion::Inscription::~Inscription() { vie_->etapes_.erase(it_); }

VieConnexion::Inscription VieConnexion::Ajoute(Etape etape) {
  return Inscription(*this, etapes_.insert(etapes_.end(), std::move(etape)));
}

bool VieConnexion::SessionIntacte(bool verifiee) {
  return verifiee ? !db_.ConnexionPerdue() : !db_.SessionPerdue();
}

int16_t VieConnexion::Reconnecte(const std::function<int16_t()>& ouvre,
                                 const std::vector<Etape>& etapes, int& essais, int64_t& secondes) {
  const auto debut = std::chrono::steady_clock::now();
  const auto limite = debut + BudgetReconnexion(db_.TimeoutConnexion());
  int16_t code = kEssaiEchoue;
  essais = 0;
  bool arret = false;  // a step refused to go on: no other try
  {
    // A server that lets a try in and then keeps silent would hold it until the read time-out:
    // the tries' calls to the server, those of the steps included, are given up at the budget's
    // end, their connection with them.
    struct Echeance {
      BaseDonnees& base;
      ~Echeance() { base.EcheanceConnexion(std::nullopt); }
    } echeance{db_};
    db_.EcheanceConnexion(limite);
    // The registered steps first (they may stop the work), then this reconnection's own.
    std::vector<const Etape*> suite;
    for (const Etape& e : etapes_) suite.push_back(&e);
    for (const Etape& e : etapes) suite.push_back(&e);
    // The id counters' connection of the lost session is the new session's too: opened again
    // first, within the budget.
    const bool compteurs = BlocsIds::EnUsage(db_);
    for (const int pause : kPausesReconnexionMs) {
      const auto depart = std::chrono::steady_clock::now() + std::chrono::milliseconds(pause);
      // A try begins only with a whole connection time-out left before the budget's end.
      if (essais > 0 && depart + std::chrono::seconds(db_.TimeoutConnexion()) > limite) break;
      std::this_thread::sleep_until(depart);
      ++essais;
      code = ouvre();
      bool etape = false;  // a step answered the code
      if (code == 0 && compteurs) {
        etape = true;
        std::string cause;
        if (!BlocsIds::Ouvre(db_, limite, cause)) {
          Context().last_error = cause;
          code = kEssaiEchoue;
        }
      }
      for (size_t i = 0; code == 0 && i < suite.size(); ++i) {
        etape = true;
        code = (*suite[i])(limite);
      }
      if (code == 0) break;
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
  // database is out of reach for now.
  if (db_.Connected()) db_.AbandonneEssai();
  return code;
}

UniteTravail::Essai VieConnexion::Perte(bool autonome) const {
  if (!db_.ConnexionPerdue()) return UniteTravail::Essai::kRefusee;
  return autonome || db_.CommitIncertain() ? UniteTravail::Essai::kSansReponse
                                           : UniteTravail::Essai::kPerdue;
}

}  // namespace remuvax
