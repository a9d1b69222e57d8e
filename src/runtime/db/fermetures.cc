#include "runtime/db/fermetures.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <utility>

#include "runtime/db/attentes.h"
#include "runtime/vb_error.h"

namespace remuvax {
namespace {

struct Compte {
  std::mutex mutex;
  std::condition_variable fini;
  int en_cours = 0;
};

// Never destroyed: a closing thread may still end after the program's own objects are gone.
Compte& LeCompte() {
  static auto* compte = new Compte;
  return *compte;
}

// The owner of the closings: the program that ends waits for those under way, a bounded time
// (a closing that outlasts it is cut short by the end of the program, as before).
struct Proprietaire {
  ~Proprietaire() { (void)Fermetures::Attend(std::chrono::seconds(Attente(kAttenteFermetures))); }
};
Proprietaire proprietaire;

#ifdef REMUVAX_TEST_SEAMS
std::atomic<int64_t> retard_ms{0};
#endif

}  // namespace

void Fermetures::Debute() {
  Compte& compte = LeCompte();
  std::lock_guard<std::mutex> garde(compte.mutex);
  ++compte.en_cours;
}

void Fermetures::Finit() {
  Compte& compte = LeCompte();
  std::lock_guard<std::mutex> garde(compte.mutex);
  --compte.en_cours;
  compte.fini.notify_all();
}

void Fermetures::Ferme(std::unique_ptr<Connection> cnx, std::shared_ptr<void> apres) {
  Debute();
  std::thread([cnx = std::move(cnx), apres = std::move(apres)]() mutable {
#ifdef REMUVAX_TEST_SEAMS
    std::this_thread::sleep_for(std::chrono::milliseconds(retard_ms.load()));
#endif
    try {
      cnx->Close();
    } catch (const VbError&) {
      // Closed already: nothing left to do.
    }
    cnx.reset();
    apres.reset();
    Finit();
  }).detach();
}

bool Fermetures::Attend(std::chrono::milliseconds limite) {
  Compte& compte = LeCompte();
  std::unique_lock<std::mutex> garde(compte.mutex);
  return compte.fini.wait_for(garde, limite, [&] { return compte.en_cours == 0; });
}

#ifdef REMUVAX_TEST_SEAMS
void Fermetures::Retarde(std::chrono::milliseconds pause) { retard_ms = pause.count(); }
#endif

int Fermetures::EnCours() {
  Compte& compte = LeCompte();
  std::lock_guard<std::mutex> garde(compte.mutex);
  return compte.en_cours;
}

}  // namespace remuvax
