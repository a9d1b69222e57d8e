// The ODBC layer's fault injection, for the tests: makes one chosen call to the driver fail as the
// driver would, with a diagnostic record ("[HY000] Échec injecté ..."), without reaching the
// driver. Compiled in only where REMUVAX_TEST_SEAMS is defined (the tests' build, CMake option
// REMUVAX_TEST_SEAMS); elsewhere Injecte is an inline `false`, the layer pays nothing for it and
// the library holds none of it.
//
//   odbc_test_seam::EchoueAppel(k);        // the k-th call counted from now fails (1 the first)
//   ... calc.Calcul(true) ...
//   odbc_test_seam::Arrete();              // nothing fails any more
//   odbc_test_seam::Appels();              // calls counted since EchoueAppel (or Compte)
//
//   odbc_test_seam::EchoueRequete("QIRGPBUDGET");  // the first call on a statement whose SQL
//                                                  // text holds the fragment fails
//   odbc_test_seam::EchoueRequete("QIRGPBUDGET", odbc_test_seam::Appel::kFetch);  // its first
//   fetch
//   odbc_test_seam::PerdConnexion("QIRGPBUDGET");  // the same call fails as a lost connection
//   odbc_test_seam::Interblocage("QIRGPBUDGET");   // ... as a deadlock's victim (1213)
//   odbc_test_seam::DepasseAttente("QIRGPBUDGET");  // ... as a wait that ran out
//   odbc_test_seam::EchoueRequete("QIRGPBUDGET", std::nullopt, 2);  // the first two such calls
//   odbc_test_seam::AvantRequete("QIRGPBUDGET", [] { ... });  // runs before the first execution
//                                                          // of such a statement, which then
//                                                          // runs normally
//
//   odbc_test_seam::AutreSession();  // the next answer to the session question
//                                    // (BaseDonnees::SessionPerdue) reads another session's
//                                    // number, as after a driver's silent reconnection, once
//
// A change of auto-commit (kConnectionAttr) is named for the fragments as the statement a server's
// driver sends for it: "SET autocommit=0" or "SET autocommit=1".
//
// Of the calls made once per value or row, one stands for all: the first binding of a run, the
// first column's description, the first two fetches and the first value read with SQLGetData of
// a result are counted and may fail, the others are not.
//
// The counts and the armed failure belong to the calling thread. One failure per arming (or as
// many as asked for, of calls on statements holding a fragment): the calls after it run normally.
#ifndef REMUVAX_RUNTIME_DB_ODBC_TEST_SEAM_H_
#define REMUVAX_RUNTIME_DB_ODBC_TEST_SEAM_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "runtime/db/odbc.h"

namespace remuvax::odbc_test_seam {

// The calls that can fail, counted alike.
enum class Appel {
  kPrepare,         // SQLPrepare
  kExecute,         // SQLExecute, SQLExecDirect
  kBind,            // SQLBindParameter
  kFetch,           // SQLFetch
  kGetData,         // SQLGetData (the first piece of a value)
  kDescribe,        // SQLDescribeCol
  kColumnCount,     // SQLNumResultCols
  kRowCount,        // SQLRowCount
  kStatementAttr,   // SQLSetStmtAttr
  kConnectionAttr,  // SQLSetConnectAttr (auto-commit)
  kEndTransaction,  // SQLEndTran
};

#ifdef REMUVAX_TEST_SEAMS
const char* Nom(Appel appel);
// Counts from now on; the k-th call (k >= 1) fails. k = 0 only counts.
void EchoueAppel(uint64_t k);
// Counts from now on; the first call on a statement whose text holds `fragment` fails, or, with
// `appel`, the first call of that kind on such a statement; the first `fois` such calls.
void EchoueRequete(std::string fragment, std::optional<Appel> appel = std::nullopt, int fois = 1);
// As EchoueRequete, the failure told as a connection lost during the call ("[08S01] Lost
// connection to server during query", error 2013): the layer takes the session for lost, while
// the real one goes on answering.
void PerdConnexion(std::string fragment, std::optional<Appel> appel = std::nullopt, int fois = 1);
// As EchoueRequete, the failure told as the server's choice of this transaction as a deadlock's
// victim ("[40001] Deadlock found when trying to get lock", error 1213).
void Interblocage(std::string fragment, std::optional<Appel> appel = std::nullopt);
// As EchoueRequete, the failure told as a wait that ran out ("[HYT00] Timeout expired"): a row or a
// file another session kept locked, a statement stopped by its limit. The session stays.
void DepasseAttente(std::string fragment, std::optional<Appel> appel = std::nullopt);
// As EchoueRequete, the failure told as the server's refusal while it shuts down ("Server shutdown
// in progress", error 1053, with no SQLSTATE class of its own). The session stays.
void ArretServeur(std::string fragment, std::optional<Appel> appel = std::nullopt);
// Counts from now on; `action` runs once, on the calling thread, just before the first call of
// kind `appel` on a statement whose text holds `fragment`, and the call then runs as usual: a
// pause point for tests that order two engines' steps.
void AvantRequete(std::string fragment, std::function<void()> action,
                  Appel appel = Appel::kExecute);
// Only counts (EchoueAppel(0)).
inline void Compte() { EchoueAppel(0); }
// A call counted, as Enregistre keeps it.
struct AppelTrace {
  Appel appel = Appel::kExecute;
  std::string sql;      // the statement's text, "" for a call on the connection (its name for
                        // a change of auto-commit)
  std::string valeurs;  // the statement's bound values, in order
  bool operator==(const AppelTrace&) const = default;
};
// Counts as Compte and keeps every call counted, in order (Trace): two runs that make the same
// calls with the same values are the same run up to where their traces part.
void Enregistre();
const std::vector<AppelTrace>& Trace();
// The engine's locks on a SQLite database file: the next `fois` requests of this thread for one of
// them, taken or looked at, fail with the system's error `erreur` (ENOLCK, as a file system without
// lock service answers; EIO), without reaching the system.
void EchoueFichierVerrous(int erreur, int fois = 1);
// Those locks' own hook: the error to answer instead of asking the system, 0 to ask it.
int ErreurFichierVerrous();
// The next answer to the session question of this thread (BaseDonnees::SessionPerdue's SELECT
// CONNECTION_ID(), run on the server as usual) reads another number than the session's, as a
// driver that reconnected on its own between two statements would answer; once. Apart from the
// ODBC calls' failures: arming one never disarms the other.
void AutreSession();
// That question's own hook: true once after AutreSession, when the number read is to be taken
// for another session's.
bool PrendAutreSession();
// The looks at a SQLite database's name (BaseDonnees::FichierAuNom): `action` runs at the start of
// each (`fin` false) and at its end (`fin` true), given the place that looks, on this thread,
// until Arrete or Reinitialise: a test moves the file between two places.
void RegardsNom(std::function<void(const std::string& lieu, bool fin)> action);
// The next `fois` stats of a database's name this thread makes, at those looks or at a SQLite
// connection's opening, fail with the system's error `erreur`, without reaching the system.
void EchoueRegardNom(int erreur, int fois = 1);
// `action` runs right after the SQLite driver opened the database, before the engine proves its
// file, at the next `fois` openings of this thread.
void ApresOuvertureSqlite(std::function<void()> action, int fois = 1);
// Their hooks: the looks' own, the error to answer instead of asking the system (0 to ask it), and
// the opening's.
void RegardNom(const char* lieu, bool fin);
int ErreurRegardNom();
void OuvertureSqlite();
// The system's list of locks (/proc/locks), as the pool of database files' descriptions reads it
// (description_fichier.cc), read as empty on this thread until Arrete or Reinitialise: only what
// the system shows per open file is left to tell this process's locks.
void VideListeDesVerrous();
// Its hook: true when that list is to be read as empty.
bool ListeDesVerrousVide();
// Disarms; the count stays readable.
void Arrete();
// Everything back as at the process's start, armed failures, counts, trace and the failures of
// the file locks included: between two tests, so that none sees what another left.
void Reinitialise();
// Calls counted since the last EchoueAppel, EchoueRequete or Compte; of one kind.
uint64_t Appels();
uint64_t Appels(Appel appel);
// True once the armed failure happened (the first of them).
bool Declenche();
// The layer's own hook: counts the call and returns true when it is the one to fail. `sql` is the
// statement's text and `valeurs` its parameters, or null for a call on the connection.
bool Injecte(Appel appel, const std::string* sql, const std::vector<Param>* valeurs = nullptr);
// The diagnostic record of the failure just injected, handed over once (Connection::Failure
// reports it instead of the handle's, which has none).
std::optional<OdbcError> PrendDiagnostic();
#else
inline bool Injecte(Appel, const std::string*, const std::vector<Param>* = nullptr) {
  return false;
}
inline std::optional<OdbcError> PrendDiagnostic() { return std::nullopt; }
inline bool PrendAutreSession() { return false; }
inline void RegardNom(const char*, bool) {}
inline void OuvertureSqlite() {}
#endif

}  // namespace remuvax::odbc_test_seam

#endif  // REMUVAX_RUNTIME_DB_ODBC_TEST_SEAM_H_
