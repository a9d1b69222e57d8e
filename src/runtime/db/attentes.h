// The waits the engine makes on purpose, in seconds, named once: each statement's limit, the lock
// waits, and the longest of them, which a server's answer may legitimately take and below which a
// read time-out would cut the engine's own waits as a lost connection.
#ifndef REMUVAX_RUNTIME_DB_ATTENTES_H_
#define REMUVAX_RUNTIME_DB_ATTENTES_H_

#include <algorithm>

namespace remuvax {

// The limit of most statements (the session's max_statement_time on MariaDB).
inline constexpr int kShortQueryTimeout = 15;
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
