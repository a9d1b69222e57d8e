// The engine's single text log. A line of level L is written when L <= the trace level or when the
// caller forces it; level 0 marks an error and gets the "++ERREUR++ " prefix. The file is kept open
// between lines. Writing never fails for the caller and prints nothing: a line that cannot be
// written is lost, and DernierEchecLog tells a host why, for it to say so.
#ifndef REMUVAX_RUNTIME_LOG_H_
#define REMUVAX_RUNTIME_LOG_H_

#include <cstdint>
#include <string>

#include "runtime/engine_context.h"

namespace remuvax {

// Chooses the log file (`path`, or Qir_Remuvax.log in $TEMP, $TMPDIR or /tmp when empty), appends
// the start banner and sets the trace level to 0. Always returns true; when the file cannot be
// written the banner is lost, the trace level keeps its previous value and DernierEchecLog says
// why. A new log file is created readable and writable by its owner only.
bool InitLog(const std::string& path);

// The log file InitLog("") chooses, without opening it.
std::string CheminLogParDefaut();

// The outcome of the last attempt to open the log file on this thread (kAucun before any).
const EchecOuvertureLog& DernierEchecLog();

// Writes one dated line, or nothing when `level` is above the trace level and `force` is false.
void EcritLog(int32_t level, const std::string& message, bool force = false);

// The current log file path (empty before InitLog) and trace level of this thread.
const std::string& NomFichierLog();
int32_t NiveauTrace();
void SetNiveauTrace(int32_t level);

// The folder the engine was loaded from (the shared library's or the program's folder).
std::string DossierChargement();

}  // namespace remuvax

#endif  // REMUVAX_RUNTIME_LOG_H_
