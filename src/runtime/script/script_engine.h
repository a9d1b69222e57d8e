// The formula engine: our own interpreter of the part of the script language that stored pay-item
// formulas use. It keeps script-level variables and functions, and caches the tree of every text it
// has parsed, so that a formula evaluated for many pay items is parsed once per thread.
#ifndef REMUVAX_RUNTIME_SCRIPT_SCRIPT_ENGINE_H_
#define REMUVAX_RUNTIME_SCRIPT_SCRIPT_ENGINE_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "runtime/script/script_ast.h"
#include "runtime/script/script_symbols.h"
#include "runtime/variant.h"
#include "runtime/vb_error.h"

namespace remuvax {

class ScriptEngine {
 public:
  // Bounds of one evaluation, so that no text can hang the engine or overflow its stack: nested
  // calls of script functions, nested evaluation steps of any kind, and steps in all.
  // The evaluation depth leaves room for a formula nested as deep as the parser accepts, inside a
  // few levels of script functions; the stack left on the thread is checked as well.
  static constexpr int kMaxCallDepth = 100;
  static constexpr int kMaxEvalDepth = 2 * kMaxNesting + 256;
  static constexpr uint64_t kMaxSteps = 1'000'000;
  // Parsed texts kept per engine; the cache starts over when it is full.
  static constexpr size_t kMaxCachedTexts = 4096;

  ScriptEngine();
  ~ScriptEngine();
  ScriptEngine(const ScriptEngine&) = delete;
  ScriptEngine& operator=(const ScriptEngine&) = delete;

  // Selects the script language. Only "VBScript" (any case) is known; any other raises error 5.
  // Selecting a language resets the engine. Until a language is selected, every other operation
  // but Reset raises error 5.
  void SetLanguage(std::string_view language);
  const std::string& language() const { return language_; }

  // Discards every variable and every added function. Parsed texts stay cached.
  void Reset();

  // Adds a block of code: its functions become callable (replacing functions of the same name) and
  // its statements run at once. Raises the syntax error (1002) or the run-time error met; functions
  // of a block that fails to parse are not added.
  void AddCode(std::string_view code);

  // Runs statements (assignments, If blocks) at script level. Raises as AddCode.
  void ExecuteStatement(std::string_view statement);

  // The value of an expression. Raises the syntax error or the run-time error met.
  Variant Eval(std::string_view expression);

  // Gives a script-level variable a value, as the assignment statement `name = value` would. Blanks
  // around the name are ignored. Raises the syntax error when the name is not an identifier and 501
  // when it names a function.
  void SetVariable(std::string_view name, Variant value);

  // The value of a script-level variable; empty when it was never assigned.
  Variant GetVariable(std::string_view name) const;

  // Number of texts whose parse is cached (for tests and measurements).
  size_t cached_texts() const { return expression_cache_.size() + code_cache_.size(); }

 private:
  struct CacheEntry {
    std::shared_ptr<const ScriptUnit> unit;
    std::optional<VbError> error;  // a text that failed to parse fails again without parsing
  };
  struct StringHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  using Cache = std::unordered_map<std::string, CacheEntry, StringHash, std::equal_to<>>;

  class Run;

  void RequireLanguage() const;
  // The tree of a text, parsed on first sight; valid until the next call that may parse.
  const ScriptUnit* Parsed(Cache& cache, std::string_view text, bool code);
  void RunCode(const ScriptUnit& unit);
  void SyncSlots();
  void CheckAssignable(int32_t symbol) const;
  void AssignGlobal(int32_t symbol, Variant value);

  Variant EvalExpr(const Expr& e);
  Variant EvalGlobal(const Expr& e);
  Variant EvalCall(const Expr& e);
  Variant CallBuiltin(int32_t builtin, const Expr& e);
  Variant CallFunction(const FunctionDef& f, const Expr& e);
  // Runs statements; false when Exit Function was met.
  bool ExecBlock(const std::vector<Stmt>& body);
  bool ExecStmt(const Stmt& s);

  std::string language_;
  SymbolTable symbols_;
  std::vector<Variant> globals_;                               // by symbol
  std::vector<std::shared_ptr<const FunctionDef>> functions_;  // by symbol
  std::vector<int32_t> assigned_;    // symbols given a value or a function since the last reset
  std::vector<uint8_t> touched_;     // by symbol: listed in assigned_
  std::vector<int32_t> builtin_of_;  // by symbol: the built-in function of that name, -1 when none
  Cache expression_cache_;
  Cache code_cache_;

  // State of the evaluation under way.
  std::vector<Variant> stack_;  // frames of the script functions being run
  size_t frame_base_ = 0;
  int call_depth_ = 0;
  int eval_depth_ = 0;
  uint64_t steps_ = 0;
};

}  // namespace remuvax

#endif  // REMUVAX_RUNTIME_SCRIPT_SCRIPT_ENGINE_H_
