// The engine's single text log. A line of level L is written when L <= the trace level or when the
// caller forces it; level 0 marks an error and gets the "++ERREUR++ " prefix. The file is opened,
// appended and closed for each line, and nothing here ever reports a failure to its caller.
#ifndef REMUVAX_RUNTIME_LOG_H_
#define REMUVAX_RUNTIME_LOG_H_

#include <cstdint>
#include <string>

namespace remuvax {

// Chooses the log file (`path`, or Qir_Remuvax.log in $TEMP, $TMPDIR or /tmp when empty), appends
// the start banner and sets the trace level to 0. Always returns true; when the file cannot be
// written the banner is lost and the trace level keeps its previous value.
bool InitLog(const std::string& path);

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
