// The tree the parser builds from a formula or a block of code, and the evaluator walks.
#ifndef REMUVAX_RUNTIME_SCRIPT_SCRIPT_AST_H_
#define REMUVAX_RUNTIME_SCRIPT_SCRIPT_AST_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/variant.h"

namespace remuvax {

enum class ScriptOp : uint8_t {
  kPow,
  kNegate,
  kIdentity,  // unary plus
  kMul,
  kDiv,
  kIntDiv,
  kMod,
  kAdd,
  kSub,
  kConcat,
  kEq,
  kNe,
  kLt,
  kGt,
  kLe,
  kGe,
  kNot,
  kAnd,
  kOr,
  kXor,
  kEqv,
  kImp,
};

struct Expr;
using ExprPtr = std::unique_ptr<Expr>;

struct Expr {
  enum class Kind : uint8_t {
    kLiteral,
    kGlobal,  // a script-level name: a variable, or a function called without arguments
    kLocal,   // a parameter or local variable of the function being run
    kUnary,
    kBinary,
    kCall,  // name(arguments): a script function or a built-in function
  };

  Kind kind = Kind::kLiteral;
  ScriptOp op = ScriptOp::kAdd;
  int32_t index = -1;    // symbol (kGlobal, kCall) or frame slot (kLocal)
  int32_t builtin = -1;  // kCall: the built-in function of that name, -1 when none
  uint16_t depth = 1;    // height of the subtree, bounded by the parser
  bool parenthesized = false;  // kCall: written name(...), not a bare built-in name
  uint32_t offset = 0;   // position in the text
  Variant value;         // kLiteral
  std::vector<ExprPtr> args;  // operands of kUnary and kBinary, arguments of kCall
};

struct Stmt;

struct IfBranch {
  ExprPtr condition;
  std::vector<Stmt> body;
};

struct Stmt {
  enum class Kind : uint8_t {
    kAssignGlobal,
    kAssignLocal,
    kIf,
    kExitFunction,
  };

  Kind kind = Kind::kAssignGlobal;
  int32_t index = -1;  // symbol or frame slot assigned
  uint32_t offset = 0;
  ExprPtr value;
  std::vector<IfBranch> branches;  // If and ElseIf parts, in order
  std::vector<Stmt> otherwise;     // Else part
};

struct FunctionDef {
  int32_t symbol = -1;
  std::string name;
  int32_t param_count = 0;
  // Frame slots: 0 holds the result (the function's own name), 1..param_count the parameters,
  // then the local variables.
  int32_t slot_count = 1;
  std::vector<Stmt> body;
};

// A parsed text: the expression of a formula, or the functions and statements of a block of code.
struct ScriptUnit {
  ExprPtr expression;
  std::vector<std::shared_ptr<const FunctionDef>> functions;
  std::vector<Stmt> statements;
};

// Bounds on what the parser accepts, so that the tree can be walked, evaluated and destroyed by
// recursion without exhausting the stack.
inline constexpr int kMaxNesting = 64;       // parentheses, unary operators, nested If blocks
inline constexpr int kMaxExprDepth = 256;    // height of an expression tree
inline constexpr int kMaxParameters = 64;
inline constexpr int kMaxLocals = 256;
inline constexpr size_t kMaxArguments = 64;

}  // namespace remuvax

#endif  // REMUVAX_RUNTIME_SCRIPT_SCRIPT_AST_H_
