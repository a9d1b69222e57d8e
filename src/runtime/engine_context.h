// Module-wide state of the engine: one copy per thread, shared by every Calc object on that thread
// (log path, trace level and why the log is not written, last error text, script engine). The
// stored scripts' version is not here: it belongs to the connection it was read on (BaseDonnees).
#ifndef REMUVAX_RUNTIME_ENGINE_CONTEXT_H_
#define REMUVAX_RUNTIME_ENGINE_CONTEXT_H_

#include <cstdint>
#include <memory>
#include <string>

namespace remuvax {

class ScriptEngine;

// Why the log file could not be opened, the last time a line was to be written on this thread.
struct EchecOuvertureLog {
  enum Cause {
    kAucun,              // the file was opened: lines are written
    kLienSymbolique,     // the name is a symbolic link, which is never followed
    kPasUnFichier,       // the name is a folder, a named pipe or a device
    kAutreProprietaire,  // the file belongs to another user
    kAutresNoms,         // the file has other names (hard links)
    kSysteme,            // the system refused (errno in `erreur`), e.g. a folder not writable
  };
  Cause cause = kAucun;
  int erreur = 0;
  std::string chemin;  // the log file's path
};

struct EngineContext {
  // Full path of the log file; empty until InitLog, and then every line is lost.
  std::string log_path;
  // The outcome of the last attempt to open the log file (DernierEchecLog).
  EchecOuvertureLog log_echec;
  // Current trace level: a line of level L is written when L <= NiveauTrace or when forced.
  int32_t NiveauTrace = 0;
  // The last error text of the component (GetMessageErreur).
  std::string last_error;
  // The formula engine, created on first use by the script host.
  std::shared_ptr<ScriptEngine> script;
};

// This thread's context.
EngineContext& Context();

}  // namespace remuvax

#endif  // REMUVAX_RUNTIME_ENGINE_CONTEXT_H_
