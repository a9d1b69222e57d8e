/*
 * Holds, per thread, the armed failure and the counts behind the ODBC layer's hook Injecte, with
 * separate switches for file locks, looks at a name, SQLite openings, the list of locks and the
 * session question. Each arming function goes through Arme, which replaces the whole Etat, so a
 * new arming also clears the counts, the trace and Declenche. The layer calls Injecte before each
 * driver call it counts; when that returns true it takes the record from PrendDiagnostic instead
 * of reading the handle's. Arrete disarms but leaves the counts and trace readable; Reinitialise
 * empties all of it.
 */
#include "runtime/db/odbc_test_seam.h"

#include <utility>

#ifdef REMUVAX_TEST_SEAMS
namespace remuvax::odbc_test_seam {

// Returns "?" only for a value outside the enumerators, which the switch otherwise covers one by
// one.
const char* Nom(Appel appel) {
  switch (appel) {
    case Appel::kPrepare:
      return "prepare";
    case Appel::kExecute:
      return "execute";
    case Appel::kBind:
      return "bind";
    case Appel::kFetch:
      return "fetch";
    case Appel::kGetData:
      return "get-data";
    case Appel::kDescribe:
      return "describe";
    case Appel::kColumnCount:
      return "column count";
    case Appel::kRowCount:
      return "row count";
    case Appel::kStatementAttr:
      return "statement attribute";
    case Appel::kConnectionAttr:
      return "connection attribute";
    case Appel::kEndTransaction:
      return "end of transaction";
  }
  return "?";
}

namespace {

struct Etat {
  bool arme = false;
  uint64_t appels = 0;
  // One counter per kind, indexed by the enumerator's value; sized on kEndTransaction, so it holds
  // every kind only while that stays the last enumerator.
  uint64_t par_sorte[static_cast<int>(Appel::kEndTransaction) + 1] = {};
  uint64_t cible = 0;  // 0: no k-th call armed
  std::string fragment;
  std::optional<Appel> sorte;  // with `fragment`: the kind of call that fails
  bool declenche = false;
  // Decremented at each failure or action run; at 0, calls are still counted and traced but none
  // fails.
  int restantes = 1;  // the failures of calls on statements holding `fragment` still to come
  enum class Sorte {
    kErreur,
    kPerte,
    kInterblocage,
    kAttente,
    kArret
  } sorte_echec = Sorte::kErreur;
  std::optional<OdbcError> diagnostic;
  bool enregistre = false;
  std::vector<AppelTrace> trace;
  std::function<void()> avant;  // run at the matching call instead of failing it
};

// Each test thread arms and counts for itself: a call made on another thread sees that thread's
// own state, unarmed unless armed there.
thread_local Etat etat;

// The file locks' failures, apart from the ODBC calls': arming one never disarms the other.
struct EtatFichier {
  int erreur = 0;
  int restantes = 0;
};

thread_local EtatFichier fichier;

// AutreSession armed and not yet answered.
thread_local bool autre_session = false;

// The looks at a database's name and the SQLite openings, apart from the ODBC calls'.
struct EtatNom {
  std::function<void(const std::string&, bool)> regards;
  int erreur = 0;
  int erreurs = 0;
  std::function<void()> ouverture;
  int ouvertures = 0;
};

thread_local EtatNom nom;

// VideListeDesVerrous armed.
thread_local bool liste_vide = false;

// Resets the whole state before arming, so the counts start from zero at each arming. With k 0 and
// an empty fragment nothing can match, which is how Compte and Enregistre only count.
void Arme(uint64_t k, std::string fragment, std::optional<Appel> sorte,
          Etat::Sorte sorte_echec = Etat::Sorte::kErreur, int fois = 1) {
  etat = Etat{};
  etat.sorte_echec = sorte_echec;
  etat.restantes = fois;
  etat.arme = true;
  etat.cible = k;
  etat.fragment = std::move(fragment);
  etat.sorte = sorte;
}

}  // namespace

void EchoueAppel(uint64_t k) { Arme(k, "", std::nullopt); }

void Enregistre() {
  Arme(0, "", std::nullopt);
  etat.enregistre = true;
}

const std::vector<AppelTrace>& Trace() { return etat.trace; }

void EchoueRequete(std::string fragment, std::optional<Appel> appel, int fois) {
  Arme(0, std::move(fragment), appel, Etat::Sorte::kErreur, fois);
}

void PerdConnexion(std::string fragment, std::optional<Appel> appel, int fois) {
  Arme(0, std::move(fragment), appel, Etat::Sorte::kPerte, fois);
}

void Interblocage(std::string fragment, std::optional<Appel> appel) {
  Arme(0, std::move(fragment), appel, Etat::Sorte::kInterblocage);
}

void DepasseAttente(std::string fragment, std::optional<Appel> appel) {
  Arme(0, std::move(fragment), appel, Etat::Sorte::kAttente);
}

void ArretServeur(std::string fragment, std::optional<Appel> appel) {
  Arme(0, std::move(fragment), appel, Etat::Sorte::kArret);
}

void AvantRequete(std::string fragment, std::function<void()> action, Appel appel) {
  Arme(0, std::move(fragment), appel);
  etat.avant = std::move(action);
}

void EchoueFichierVerrous(int erreur, int fois) { fichier = EtatFichier{erreur, fois}; }

// Also sets etat.declenche, so Declenche reports a file-lock failure as well as an ODBC one. With
// fois 2 the first two calls return the error and the third returns 0.
int ErreurFichierVerrous() {
  if (fichier.restantes <= 0) return 0;
  --fichier.restantes;
  etat.declenche = true;
  return fichier.erreur;
}

void RegardsNom(std::function<void(const std::string& lieu, bool fin)> action) {
  nom.regards = std::move(action);
}

void EchoueRegardNom(int erreur, int fois) {
  nom.erreur = erreur;
  nom.erreurs = fois;
}

void ApresOuvertureSqlite(std::function<void()> action, int fois) {
  nom.ouverture = std::move(action);
  nom.ouvertures = fois;
}

void RegardNom(const char* lieu, bool fin) {
  // A copy: the action may arm another.
  if (std::function<void(const std::string&, bool)> action = nom.regards) action(lieu, fin);
}

int ErreurRegardNom() {
  if (nom.erreurs <= 0) return 0;
  --nom.erreurs;
  return nom.erreur;
}

// Copied before it runs, so an action that arms a new one through ApresOuvertureSqlite replaces
// nom.ouverture without destroying the function being run.
void OuvertureSqlite() {
  if (nom.ouvertures <= 0 || !nom.ouverture) return;
  --nom.ouvertures;
  std::function<void()> action = nom.ouverture;
  action();
}

void VideListeDesVerrous() { liste_vide = true; }

bool ListeDesVerrousVide() { return liste_vide; }

void AutreSession() { autre_session = true; }

// Answers true at most once per AutreSession, clearing the flag as it reads it.
bool PrendAutreSession() { return std::exchange(autre_session, false); }

// Unlike Reinitialise, leaves the counts, the trace and declenche as they were, so a test can read
// them after disarming.
void Arrete() {
  autre_session = false;
  liste_vide = false;
  nom = EtatNom{};
  etat.arme = false;
  etat.avant = nullptr;
  etat.diagnostic.reset();
  fichier = EtatFichier{};
}

void Reinitialise() {
  autre_session = false;
  liste_vide = false;
  nom = EtatNom{};
  etat = Etat{};
  fichier = EtatFichier{};
}

uint64_t Appels() { return etat.appels; }

uint64_t Appels(Appel appel) { return etat.par_sorte[static_cast<int>(appel)]; }

bool Declenche() { return etat.declenche; }

bool Injecte(Appel appel, const std::string* sql, const std::vector<Param>* valeurs) {
  // Unarmed, the call is not even counted: counts only run between an arming and Arrete.
  if (!etat.arme) return false;
  ++etat.appels;
  ++etat.par_sorte[static_cast<int>(appel)];
  // Each value is kept as the kind's number, a colon, its invariant text or NULL, then a bar, so
  // an integer 5 then a null give "<kind>:5|<kind>:NULL|".
  if (etat.enregistre) {
    AppelTrace t{appel, sql != nullptr ? *sql : std::string(), ""};
    if (valeurs != nullptr) {
      for (const Param& p : *valeurs) {
        t.valeurs += std::to_string(static_cast<int>(p.kind)) + ":" +
                     (p.value.IsNull() ? "NULL" : p.value.ToInvariantText()) + "|";
      }
    }
    etat.trace.push_back(std::move(t));
  }
  // Counting comes before this test, so once the failures are spent the later calls keep being
  // counted and traced.
  if (etat.restantes <= 0) return false;
  // By rank, after EchoueAppel(3) the third call counted fails. By text, the SQL must contain the
  // fragment and, when a kind was given, the call must be of it; a call on the connection, with
  // sql null, never matches by text.
  const bool par_rang = etat.cible != 0 && etat.appels == etat.cible;
  const bool par_texte = !etat.fragment.empty() && sql != nullptr &&
                         sql->find(etat.fragment) != std::string::npos &&
                         (!etat.sorte || *etat.sorte == appel);
  if (!par_rang && !par_texte) return false;
  etat.declenche = true;
  --etat.restantes;
  // An armed action takes the failure's place: it uses up one of restantes, and the call then goes
  // ahead as usual.
  if (etat.avant) {
    // Taken out first: the action may run statements of its own on this thread.
    std::function<void()> action = std::exchange(etat.avant, nullptr);
    action();
    return false;
  }
  std::string message =
      std::string("Échec injecté : appel ") + std::to_string(etat.appels) + " (" + Nom(appel) + ")";
  // Only the first 120 characters of the statement go into the message.
  if (sql != nullptr) message += " de " + sql->substr(0, 120);
  // Each kind gives the SQLSTATE and native error the layer would read from a real diagnostic; the
  // record stays in etat.diagnostic until PrendDiagnostic takes it.
  switch (etat.sorte_echec) {
    case Etat::Sorte::kPerte:
      etat.diagnostic =
          OdbcError{"08S01", 2013, "Lost connection to server during query (" + message + ")"};
      break;
    case Etat::Sorte::kInterblocage:
      etat.diagnostic =
          OdbcError{"40001", 1213, "Deadlock found when trying to get lock (" + message + ")"};
      break;
    case Etat::Sorte::kAttente:
      etat.diagnostic = OdbcError{"HYT00", 0, "Timeout expired (" + message + ")"};
      break;
    case Etat::Sorte::kArret:
      etat.diagnostic = OdbcError{"HY000", 1053, "Server shutdown in progress (" + message + ")"};
      break;
    case Etat::Sorte::kErreur:
      etat.diagnostic = OdbcError{"HY000", 0, message};
      break;
  }
  return true;
}

// Hands the record over once: a second call returns nullopt until the next injected failure.
std::optional<OdbcError> PrendDiagnostic() { return std::exchange(etat.diagnostic, std::nullopt); }

}  // namespace remuvax::odbc_test_seam
#endif  // REMUVAX_TEST_SEAMS
