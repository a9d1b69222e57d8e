// The waits the engine makes on purpose, named once: each statement's limit, the lock waits, the
// longest of them (which a server's answer may legitimately take and below which a read time-out
// would cut the engine's own waits as a lost connection), the connection's time-outs when the
// configuration gives none, and the pauses between tries. In seconds, unless the name says
// milliseconds.
#ifndef REMUVAX_RUNTIME_DB_ATTENTES_H_
#define REMUVAX_RUNTIME_DB_ATTENTES_H_

#include <algorithm>

namespace remuvax {

class BaseDonnees;

// True when the last statement that failed on `db`'s connection failed because a wait ran out: a
// row or a file another session kept locked past the wait (MariaDB 1205; SQLite's busy and locked,
// 5 and 6), or the statement's own limit (MariaDB 1969, the ODBC time-outs HYT00 and HYT01).
// Nothing of the statement was done, and trying again later may pass.
bool AttenteDepassee(const BaseDonnees& db);
// The same of the first statement that failed on `db`'s connection since its failures were last
// forgotten (Connection::PremieresErreurs): what a step that went on after its failure reports.
bool PremiereAttenteDepassee(const BaseDonnees& db);

// True when the last statement that failed on `db`'s connection failed for a cause that passes by
// itself: a wait that ran out (AttenteDepassee), a lock conflict (MariaDB 1213), a full disk or an
// I/O error (SQLite 13 and 10, MariaDB 1021), a server shutting down (1053). Nothing of the
// statement was done, and the same work done again once the cause has passed may go through; what
// does not pass by itself (a missing table or column, a refused constraint) is false. A lost
// connection is the connection's own (VieConnexion::Perdue).
bool CausePassagere(const BaseDonnees& db);
// Which of those causes it was, kAucun when CausePassagere is false.
enum class GenrePassager {
  kAucun,
  kAttente,        // a wait that ran out
  kConflitVerrou,  // a lock conflict (a deadlock)
  kDisquePlein,
  kEntreeSortie,  // an I/O error
  kArretServeur,  // the server shutting down
  // A look at a SQLite file's name that failed though nothing proved the file gone
  // (BaseDonnees::FichierIncertain): never from a statement's answer, GenreCausePassagere does
  // not give it.
  kNomFichier,
};
GenrePassager GenreCausePassagere(const BaseDonnees& db);

// The limit of most statements (the session's max_statement_time on MariaDB).
inline constexpr int kShortQueryTimeout = 15;
// The limit of the batch's own statements (its row, its situations' records): most statements'.
inline constexpr int kBatchTimeout = kShortQueryTimeout;
// The limit of the catalogue's and several reference loaders' statements.
inline constexpr int kLongQueryTimeout = 40;
// The limit of the payslip's writes (and of the id counters' statements).
inline constexpr int kAttenteEcriture = 30;
// Seconds a statement waits for a row another session locked, on a server
// (innodb_lock_wait_timeout): below the writes' limit, so that the wait ends as a lock conflict
// the payslip retries, not as a statement stopped by its limit.
inline constexpr int kAttenteVerrouLigne = 20;
// Seconds a payslip waits for another engine computing the same situation.
inline constexpr int kAttenteVerrouSituation = 30;
// Seconds a writer waits for the write lock of its kind.
inline constexpr int kAttenteVerrouEcriture = 25;
// Seconds at most a batch runner waits to take its run lock back on a new connection opened in
// place of a lost one (within what is left of the reconnection's budget).
inline constexpr int kAttenteVerrouExecution = 30;
// A lock request's statement limit beyond the lock's own wait: the server's wait decides.
inline constexpr int kMargeDemandeVerrou = 5;
// Seconds the program, as it ends, waits for the connections whose session was lost and which are
// still being closed in the background.
inline constexpr int kAttenteFermetures = 5;

// How long a statement waits for a locked SQLite file, in milliseconds. The driver waits out this
// time twice for a statement that writes (once in SQLite's busy handler, once in its own retry),
// so half the shortest statement time-out keeps every statement within its own.
inline constexpr int kSqliteBusyMilliseconds = kShortQueryTimeout * 1000 / 2;

// The connection's time-outs when the configuration gives none (BaseDonnees::TimeoutConnexion and
// TimeoutReponse): the opening of a connection, and any later request other than a statement;
inline constexpr int kDefaultConnectionTimeout = 15;
// each answer of the server (and each write to it) before the connection counts as lost: above
// the longest wait the engine makes on purpose, below an hour of silence.
inline constexpr int kDefaultAnswerTimeout = 60;
// A read time-out is at least this much above the longest wait the engine makes on purpose: the
// answer that ends such a wait still has to come back.
inline constexpr int kMargeReponse = 2;

// The pauses before each try of a new connection in place of a lost one, in milliseconds: a
// network that comes back within some seconds costs the run nothing; one that stays away stops it
// within about five seconds (plus the opening's own time-out per try). A server that refuses the
// connection (stopped, restarting) is tried again after the last pause, again and again, until the
// reconnection's budget runs out, and a last time at its end (kDernierEssaiMs).
inline constexpr int kPausesReconnexionMs[] = {0, 500, 1500, 3000};
// The last try of a server that refuses the connection begins this long before the reconnection's
// budget runs out, in milliseconds: late enough that a server back in the budget's last seconds,
// after the last of the tries three seconds apart, is found; early enough that a server that
// answers lets the try in and answers everything a new session asks before the work goes on
// (some tens of milliseconds on a local network) before the budget's end gives it up.
inline constexpr int kDernierEssaiMs = 1000;
// The pause before another try of a payslip that lost a lock conflict, in milliseconds: drawn at
// random from the least to the most times the try's number, so that two engines that collided do
// not collide again in step.
inline constexpr int kPauseConflitMinMs = 10;
inline constexpr int kPauseConflitMaxMs = 40;
// Between two looks at whether a session the engine ended has left the server, in milliseconds.
inline constexpr int kIntervalleSondageMs = 20;

// `secondes` as the engine waits them: as given, except in the tests' build while the tests cap
// the waits (PlafonneAttentes).
#ifdef REMUVAX_TEST_SEAMS
int Attente(int secondes);
// Tests only: every wait above at most `secondes` (0: as built), the read time-out's floor
// (PlusLongueAttente) with them, so that a test may shorten both together.
void PlafonneAttentes(int secondes);
#else
inline int Attente(int secondes) { return secondes; }
#endif

// The longest time a server may keep silent on purpose within one of the engine's statements:
// the longest statement limit (every wait above ends within its statement's limit).
inline int PlusLongueAttente() {
  return Attente(std::max({kShortQueryTimeout, kLongQueryTimeout, kAttenteEcriture,
                           kAttenteVerrouLigne, kAttenteVerrouSituation + kMargeDemandeVerrou,
                           kAttenteVerrouEcriture + kMargeDemandeVerrou,
                           kAttenteVerrouExecution + kMargeDemandeVerrou}));
}

}  // namespace remuvax

#endif  // REMUVAX_RUNTIME_DB_ATTENTES_H_
