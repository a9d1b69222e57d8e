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
    kBinary,  // a chain of operators of one rank: args[0] ops[0] args[1] ops[1] args[2] ...
    kCall,    // name(arguments): a script function or a built-in function
  };

  Kind kind = Kind::kLiteral;
  ScriptOp op = ScriptOp::kAdd;
  int32_t index = -1;          // symbol (kGlobal, kCall) or frame slot (kLocal)
  int32_t builtin = -1;        // kCall: the built-in function of that name, -1 when none
  uint16_t depth = 1;          // height of the subtree, bounded by the parser
  bool parenthesized = false;  // kCall: written name(...), not a bare built-in name
  uint32_t offset = 0;         // position in the text
  Variant value;               // kLiteral
  std::vector<ExprPtr> args;   // operands of kUnary and kBinary, arguments of kCall
  // kBinary: the operators between the operands, applied from left to right. A chain such as
  // 1+2-3+4 is one node, so that a long sum adds no height to the tree.
  std::vector<ScriptOp> ops;

  Expr() = default;
  // Frees the subtree without recursion, so that destroying a deep tree cannot exhaust the stack.
  ~Expr();
  Expr(const Expr&) = delete;
  Expr& operator=(const Expr&) = delete;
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

// Bounds on what the parser accepts, so that the tree can be walked and evaluated by recursion
// without exhausting the stack. A chain of operators of one rank does not nest: only parentheses,
// unary operators, call arguments and If blocks do. A formula comes from a method column of 2,000
// characters, and no text of that length nests deeper than one level per character, so any formula
// the language accepts stays within the bound; deeper texts are refused with error 28 (out of stack
// space) as a runaway.
inline constexpr int kMaxNesting = 2100;
inline constexpr int kMaxExprDepth = kMaxNesting + 8;  // height of an expression tree
inline constexpr int kMaxParameters = 64;
inline constexpr int kMaxLocals = 256;
inline constexpr size_t kMaxArguments = 64;

}  // namespace remuvax

#endif  // REMUVAX_RUNTIME_SCRIPT_SCRIPT_AST_H_
