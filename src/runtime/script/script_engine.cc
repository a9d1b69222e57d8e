#include "runtime/script/script_engine.h"

#include <array>
#include <utility>

#include "runtime/script/script_builtins.h"
#include "runtime/script/script_lexer.h"
#include "runtime/script/script_ops.h"
#include "runtime/script/script_parser.h"
#include "runtime/script/script_pile.h"

namespace remuvax {
namespace {

// Names kept across resets before the table starts over (it grows with every distinct name met in
// the formulas of the thread).
constexpr size_t kMaxSymbols = 1 << 16;

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

[[noreturn]] void ThrowNamed(int number, const std::string& name) {
  throw VbError(number, VbError::DescriptionOf(number) + " : '" + name + "'");
}

}  // namespace

// One top-level evaluation: starts with fresh counters and leaves the engine ready for the next one
// however it ends, an error included.
class ScriptEngine::Run {
 public:
  explicit Run(ScriptEngine* engine) : engine_(engine) { Clear(); }
  ~Run() { Clear(); }
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

 private:
  void Clear() {
    engine_->stack_.clear();
    engine_->frame_base_ = 0;
    engine_->call_depth_ = 0;
    engine_->eval_depth_ = 0;
    engine_->steps_ = 0;
  }
  ScriptEngine* engine_;
};

namespace {

[[noreturn]] void ThrowTooLong() {
  throw VbError(kErrOutOfStack,
                VbError::DescriptionOf(kErrOutOfStack) + " : évaluation trop longue");
}

// Counts one evaluation step and one level of nesting; raises error 28 past the bounds.
class Step {
 public:
  Step(int* depth, uint64_t* steps, int max_depth, uint64_t max_steps) : depth_(depth) {
    if (++*steps > max_steps) ThrowTooLong();
    if (*depth >= max_depth || PileScriptPresquePleine()) throw VbError(kErrOutOfStack);
    ++*depth_;
  }
  ~Step() { --*depth_; }
  Step(const Step&) = delete;
  Step& operator=(const Step&) = delete;

 private:
  int* depth_;
};

}  // namespace

ScriptEngine::ScriptEngine() = default;
ScriptEngine::~ScriptEngine() = default;

void ScriptEngine::SetLanguage(std::string_view language) {
  if (!NoCaseEqual{}(language, "VBScript")) {
    throw VbError(kErrInvalidArgument, "Langage de script inconnu : " + std::string(language));
  }
  language_ = "VBScript";
  Reset();
}

void ScriptEngine::RequireLanguage() const {
  if (language_.empty()) throw VbError(kErrInvalidArgument, "Langage de script non défini");
}

void ScriptEngine::Reset() {
  for (int32_t id : assigned_) {
    auto i = static_cast<size_t>(id);
    globals_[i] = Variant();
    functions_[i].reset();
    touched_[i] = 0;
  }
  assigned_.clear();
  if (symbols_.size() > kMaxSymbols) {
    expression_cache_.clear();
    code_cache_.clear();
    symbols_.Clear();
    globals_.clear();
    functions_.clear();
    touched_.clear();
    builtin_of_.clear();
  }
}

void ScriptEngine::AddCode(std::string_view code) {
  RequireLanguage();
  RunCode(*Parsed(code_cache_, code, true));
}

void ScriptEngine::ExecuteStatement(std::string_view statement) {
  RequireLanguage();
  RunCode(*Parsed(code_cache_, statement, true));
}

Variant ScriptEngine::Eval(std::string_view expression) {
  RequireLanguage();
  const ScriptUnit* unit = Parsed(expression_cache_, expression, false);
  Run run(this);
  return EvalExpr(*unit->expression);
}

void ScriptEngine::SetVariable(std::string_view name, Variant value) {
  RequireLanguage();
  std::string_view n = TrimBlanks(name);
  // Every name in the table was an identifier when it entered it; only a new one needs checking.
  std::optional<int32_t> id = symbols_.Find(n);
  if (!id) {
    if (!IsIdentifier(n)) ThrowSyntaxError(0, "nom de variable incorrect");
    id = symbols_.Intern(n);
    SyncSlots();
  }
  AssignGlobal(*id, std::move(value));
}

Variant ScriptEngine::GetVariable(std::string_view name) const {
  std::optional<int32_t> id = symbols_.Find(TrimBlanks(name));
  if (!id) return Variant();
  return globals_[static_cast<size_t>(*id)];
}

const ScriptUnit* ScriptEngine::Parsed(Cache& cache, std::string_view text, bool code) {
  auto it = cache.find(text);
  if (it == cache.end()) {
    if (text.size() > kMaxScriptText) ThrowSyntaxError(0, "texte trop long");
    if (cache.size() >= kMaxCachedTexts) cache.clear();
    CacheEntry entry;
    try {
      entry.unit = code ? ParseScriptCode(text, symbols_) : ParseScriptExpression(text, symbols_);
    } catch (const VbError& e) {
      entry.error = e;
    }
    SyncSlots();
    it = cache.emplace(std::string(text), std::move(entry)).first;
  }
  if (it->second.error) throw *it->second.error;
  return it->second.unit.get();
}

void ScriptEngine::SyncSlots() {
  size_t n = symbols_.size();
  for (size_t i = builtin_of_.size(); i < n; ++i) {
    builtin_of_.push_back(FindBuiltin(symbols_.NameOf(static_cast<int32_t>(i))));
  }
  globals_.resize(n);
  functions_.resize(n);
  touched_.resize(n, 0);
}

void ScriptEngine::RunCode(const ScriptUnit& unit) {
  // Functions exist before the block's statements run, wherever they are written in it.
  for (const std::shared_ptr<const FunctionDef>& f : unit.functions) {
    auto i = static_cast<size_t>(f->symbol);
    functions_[i] = f;
    if (!touched_[i]) {
      touched_[i] = 1;
      assigned_.push_back(f->symbol);
    }
  }
  Run run(this);
  ExecBlock(unit.statements);
}

void ScriptEngine::AssignGlobal(int32_t symbol, Variant value) {
  auto i = static_cast<size_t>(symbol);
  if (functions_[i] || builtin_of_[i] >= 0)
    ThrowNamed(kErrIllegalAssignment, symbols_.NameOf(symbol));
  globals_[i] = std::move(value);
  if (!touched_[i]) {
    touched_[i] = 1;
    assigned_.push_back(symbol);
  }
}

Variant ScriptEngine::EvalExpr(const Expr& e) {
  switch (e.kind) {
    case Expr::Kind::kLiteral:
      return e.value;
    case Expr::Kind::kLocal:
      return stack_[frame_base_ + static_cast<size_t>(e.index)];
    case Expr::Kind::kGlobal:
      return EvalGlobal(e);
    default:
      break;
  }
  Step step(&eval_depth_, &steps_, kMaxEvalDepth, kMaxSteps);
  switch (e.kind) {
    case Expr::Kind::kUnary:
      return ScriptUnary(e.op, EvalExpr(*e.args[0]));
    case Expr::Kind::kBinary: {
      // Both operands of each operator are evaluated, in order, before it applies: there is no
      // short-circuit in the language. The chain is walked from the left, as (a op b) op c.
      Variant a = EvalExpr(*e.args[0]);
      for (size_t i = 1; i < e.args.size(); ++i) {
        if (i > 1 && ++steps_ > kMaxSteps) ThrowTooLong();
        Variant b = EvalExpr(*e.args[i]);
        a = ScriptBinary(e.ops[i - 1], a, b);
      }
      return a;
    }
    default:
      return EvalCall(e);
  }
}

// A script-level name reads its variable, or calls the function of that name without arguments.
Variant ScriptEngine::EvalGlobal(const Expr& e) {
  auto i = static_cast<size_t>(e.index);
  if (functions_[i]) {
    Step step(&eval_depth_, &steps_, kMaxEvalDepth, kMaxSteps);
    return CallFunction(*functions_[i], e);
  }
  return globals_[i];
}

Variant ScriptEngine::EvalCall(const Expr& e) {
  const FunctionDef* f = functions_[static_cast<size_t>(e.index)].get();
  if (f != nullptr) return CallFunction(*f, e);
  if (e.builtin >= 0) return CallBuiltin(e.builtin, e);
  // An unknown function is the language's type mismatch, as MIN(...) or MAX(...) always were.
  ThrowNamed(kErrTypeMismatch, symbols_.NameOf(e.index));
}

Variant ScriptEngine::CallBuiltin(int32_t builtin, const Expr& e) {
  const Builtin& b = BuiltinAt(builtin);
  size_t n = e.args.size();
  if (n < b.min_args || n > b.max_args) ThrowNamed(kErrWrongArgumentCount, std::string(b.name));
  std::array<Variant, kMaxBuiltinArgs> args;
  for (size_t i = 0; i < n; ++i) args[i] = EvalExpr(*e.args[i]);
  return b.fn(args.data(), n);
}

// Arguments are evaluated in the caller's frame, then the function runs in a frame of its own:
// slot 0 its result, then its parameters and local variables.
Variant ScriptEngine::CallFunction(const FunctionDef& f, const Expr& e) {
  if (e.args.size() != static_cast<size_t>(f.param_count))
    ThrowNamed(kErrWrongArgumentCount, f.name);
  if (call_depth_ >= kMaxCallDepth) throw VbError(kErrOutOfStack);
  size_t base = stack_.size();
  stack_.resize(base + static_cast<size_t>(f.slot_count));
  for (size_t i = 0; i < e.args.size(); ++i) {
    Variant v = EvalExpr(*e.args[i]);
    stack_[base + 1 + i] = std::move(v);
  }
  size_t caller_base = frame_base_;
  frame_base_ = base;
  ++call_depth_;
  ExecBlock(f.body);
  Variant result = std::move(stack_[base]);
  --call_depth_;
  frame_base_ = caller_base;
  stack_.resize(base);
  return result;
}

bool ScriptEngine::ExecBlock(const std::vector<Stmt>& body) {
  for (const Stmt& s : body) {
    if (!ExecStmt(s)) return false;
  }
  return true;
}

bool ScriptEngine::ExecStmt(const Stmt& s) {
  Step step(&eval_depth_, &steps_, kMaxEvalDepth, kMaxSteps);
  switch (s.kind) {
    case Stmt::Kind::kAssignGlobal:
      AssignGlobal(s.index, EvalExpr(*s.value));
      return true;
    case Stmt::Kind::kAssignLocal: {
      Variant v = EvalExpr(*s.value);
      stack_[frame_base_ + static_cast<size_t>(s.index)] = std::move(v);
      return true;
    }
    case Stmt::Kind::kExitFunction:
      return false;
    case Stmt::Kind::kIf:
      for (const IfBranch& b : s.branches) {
        if (ScriptTruth(EvalExpr(*b.condition))) return ExecBlock(b.body);
      }
      return ExecBlock(s.otherwise);
  }
  return true;
}

}  // namespace remuvax
