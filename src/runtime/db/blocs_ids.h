// New row ids taken from blocks of consecutive ids, so that engines storing payslips into the same
// tables at once never take the same id and never wait for one another to take one.
#ifndef REMUVAX_RUNTIME_DB_BLOCS_IDS_H_
#define REMUVAX_RUNTIME_DB_BLOCS_IDS_H_

#include <chrono>
#include <cstdint>
#include <string>

#include "runtime/db/base_donnees.h"

namespace remuvax {

// The blocks are handed out by a counter row per table and numbering (table QIRXBLOCSIDS: the next
// id no block holds yet), advanced in a short transaction of its own on a second connection of the
// session: the counter is committed and durable before any id of the block is used, so no rollback,
// killed session or session holding a block for hours can hand a block out twice. Only the session
// that took a block inserts ids of it, one after the other. A session that ends gives the unused
// rest of its blocks back when no later block was handed out; one killed leaves a gap. The counter
// of a numbering starts after the largest id committed (a row another session is deleting still
// counts). One engine alone takes the ids it always took: the largest stored plus one. Only on the
// servers with session locks (MariaDB, MySQL); the blocks held, and the second connection, are kept
// with the session (BaseDonnees::EtatSession).
class BlocsIds {
 public:
  static constexpr int64_t kTaille = 1000;
  // The counter table, created by the schema scripts and, on a server, by the first block a
  // session asks for in a database that has none.
  static constexpr const char* kTableCompteurs = "QIRXBLOCSIDS";

  // True where the server gives session locks, so that blocks can be held.
  static bool Geres(const BaseDonnees& db);
  // `premier` receives the first of `n` consecutive new ids (1 <= n <= kTaille) of `table`, in the
  // numbering of the rows of period `periode` (IDPERIODE), or of the whole table when `periode` is
  // negative. A counters' connection found lost is opened again and the block asked for once
  // more. False, after a log line, when a read or a write of the counter fails still; `cause`
  // then receives why, naming the counters' connection, or the missing counter table and how to
  // create it.
  [[nodiscard]] static bool Reserve(BaseDonnees& db, const std::string& table, int32_t periode,
                                    int64_t n, int64_t& premier, std::string* cause = nullptr);
  // The session has used the counters' connection (a block was asked for on it): a new session in
  // place of a lost one opens it again (Ouvre) before the work goes on.
  static bool EnUsage(BaseDonnees& db);
  // Opens the counters' connection of the session now, its opening and set-up given up at
  // `limite`: a step of a reconnection, within its budget. False, with why in `cause`, when it
  // could not be opened.
  [[nodiscard]] static bool Ouvre(BaseDonnees& db, std::chrono::steady_clock::time_point limite,
                                  std::string& cause);
  // The last Reserve failed because the counters' connection was lost and could not be opened
  // again within one connection time-out: to the payslip, a lost connection (VieConnexion::Perte).
  static bool ConnexionPerdue(BaseDonnees& db);
  // Forgets that loss: a new try of a payslip starts from a clean slate (the lost connection was
  // already dropped, and the next request opens another).
  static void OublieConnexionPerdue(BaseDonnees& db);
  // Start of a payslip's transaction; Annule, when it was rolled back, gives back the ids taken
  // since, so that the next payslip takes them as it would have.
  static void Debut(BaseDonnees& db);
  static void Annule(BaseDonnees& db);
  // The payslip's transaction was committed: what it took stays taken.
  static void Valide(BaseDonnees& db);
  // Before the session ends: the unused rest of each block goes back to its counter when no later
  // block was handed out. Failures are only logged.
  static void Rend(BaseDonnees& db);
};

}  // namespace remuvax

#endif  // REMUVAX_RUNTIME_DB_BLOCS_IDS_H_
