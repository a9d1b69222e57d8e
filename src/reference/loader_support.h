// What the reference loaders share: the query they run (a text command with a time-out, traced
// under its label before it runs, its rows read whole) and the guard that, once the rows are being
// read, lets one failing statement pass so the field concerned keeps the value it had.
#ifndef REMUVAX_REFERENCE_LOADER_SUPPORT_H_
#define REMUVAX_REFERENCE_LOADER_SUPPORT_H_

#include <exception>
#include <string>
#include <utility>

#include "runtime/db/base_donnees.h"
#include "runtime/db/odbc.h"
#include "runtime/vb_error.h"

namespace remuvax {

// Time-outs of the loaders' queries, in seconds.
inline constexpr int kShortQueryTimeout = 15;
inline constexpr int kLongQueryTimeout = 40;

// Runs `sql` as a text command on the connection of `db` with `timeout` seconds, traced first under
// `label`, and returns its whole result. Raises VbError when there is no connection or the
// statement fails.
inline RowSet LoaderQuery(BaseDonnees& db, const std::string& sql, const std::string& label,
                          int timeout) {
  Command cmd(db.mCnx(), sql);
  cmd.set_timeout(timeout);
  db.TraceRequete(cmd, label);
  return cmd.Query();
}

// Runs one statement of a row loop; a run-time error skips that statement only.
template <typename Statement>
void SkipOnError(Statement&& statement) {
  try {
    std::forward<Statement>(statement)();
  } catch (const VbError&) {
  }
}

// The description a trapped error shows in a log line.
inline std::string ErrorDescription(const std::exception& e) {
  if (const auto* vb = dynamic_cast<const VbError*>(&e)) return vb->description();
  return e.what();
}

}  // namespace remuvax

#endif  // REMUVAX_REFERENCE_LOADER_SUPPORT_H_
