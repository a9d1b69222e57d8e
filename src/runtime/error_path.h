// The engine's one way of trapping a run-time error: a routine that must not raise runs its work
// through TrapVbError, which logs the error under the routine's name and reports the failure.
// Only VbError is trapped. Anything else thrown is a fault of the program and goes up untouched to
// the outermost guards (the one-payslip driver, the C interface).
#ifndef REMUVAX_RUNTIME_ERROR_PATH_H_
#define REMUVAX_RUNTIME_ERROR_PATH_H_

#include <string>
#include <type_traits>
#include <utility>

#include "runtime/log.h"
#include "runtime/vb_error.h"

namespace remuvax {

namespace error_path_internal {

// The procedure's name for the log line: a text, or a callable that builds it (evaluated only when
// an error is logged, so that a routine called per row builds no text on its way through).
template <typename Procedure>
std::string ProcedureText(Procedure&& procedure) {
  if constexpr (std::is_invocable_v<Procedure&>) {
    return std::string(procedure());
  } else {
    return std::string(std::forward<Procedure>(procedure));
  }
}

// Logs the line of a trapped error.
template <typename Procedure>
void LogTrapped(Procedure&& procedure, const VbError& e) {
  EcritLog(0, ProcedureText(std::forward<Procedure>(procedure)) + " : " + e.description());
}

struct NoAction {
  void operator()(const VbError&) const {}
};

}  // namespace error_path_internal

// True for the error of a database statement that failed (prepared, run or read), as against a
// column that is missing or whose value cannot be converted.
inline bool EchecRequete(const VbError& e) { return e.number() == kErrDatabase; }

// An `on_error` for TrapVbError and TrapVbErrorOr around a block that reads the database: once the
// trap has logged its line, a failed statement is raised again to the caller, so that it is never
// taken for "no row" or "nothing"; any other error stays trapped.
struct RelanceEchecRequete {
  void operator()(const VbError& e) const {
    if (EchecRequete(e)) throw e;
  }
};

// Runs `block` and returns true when it ends normally. When it raises VbError, logs
// "<procedure> : <description>" at level 0 (the log writes "++ERREUR++ " before it), then calls
// `on_error` with the error and returns false. Other exceptions are not caught.
template <typename Procedure, typename Block, typename OnError = error_path_internal::NoAction>
bool TrapVbError(Procedure&& procedure, Block&& block, OnError&& on_error = OnError()) {
  try {
    std::forward<Block>(block)();
    return true;
  } catch (const VbError& e) {
    error_path_internal::LogTrapped(std::forward<Procedure>(procedure), e);
    std::forward<OnError>(on_error)(e);
    return false;
  }
}

// As TrapVbError for a block that returns a result: returns the block's result or, when it raises
// VbError, logs the error line, calls `on_error` and returns `failure`.
template <typename Procedure, typename Result, typename Block,
          typename OnError = error_path_internal::NoAction>
Result TrapVbErrorOr(Procedure&& procedure, Result failure, Block&& block,
                     OnError&& on_error = OnError()) {
  try {
    return std::forward<Block>(block)();
  } catch (const VbError& e) {
    error_path_internal::LogTrapped(std::forward<Procedure>(procedure), e);
    std::forward<OnError>(on_error)(e);
    return failure;
  }
}

}  // namespace remuvax

#endif  // REMUVAX_RUNTIME_ERROR_PATH_H_
