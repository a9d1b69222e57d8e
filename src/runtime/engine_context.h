// Module-wide state of the engine: one copy per thread, shared by every Calc object on that thread
// (log path and trace level, last error text, script engine, script version).
#ifndef REMUVAX_RUNTIME_ENGINE_CONTEXT_H_
#define REMUVAX_RUNTIME_ENGINE_CONTEXT_H_

#include <cstdint>
#include <memory>
#include <string>

namespace remuvax {

class ScriptEngine;

struct EngineContext {
  // Full path of the log file; empty until InitLog, and then every line is lost.
  std::string log_path;
  // Current trace level: a line of level L is written when L <= NiveauTrace or when forced.
  int32_t NiveauTrace = 0;
  // The last error text of the component (GetMessageErreur).
  std::string last_error;
  // Version of the stored scripts, read by LireVersionScript.
  int32_t script_version = 0;
  // The formula engine, created on first use by the script host.
  std::shared_ptr<ScriptEngine> script;
};

// This thread's context.
EngineContext& Context();

}  // namespace remuvax

#endif  // REMUVAX_RUNTIME_ENGINE_CONTEXT_H_
