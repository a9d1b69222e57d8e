/*
 * Builds the syntax tree of a formula, or of a block of code, from the scanner's tokens. One
 * Parser owns the token list and a read position. Expressions are read by precedence climbing,
 * where runs of same-rank operators become one chain node; statements are read by recursive
 * descent over If blocks and Function definitions. Names are interned in the caller's SymbolTable
 * and first parse as globals. A Resolve pass, run once a whole function is read, rewrites its
 * parameters and Dim names into frame slots. Nesting and CheckDepth bound recursion and tree
 * depth, and ~Expr frees even a deep tree without recursing.
 */
#include "runtime/script/script_parser.h"

#include <algorithm>
#include <utility>

#include "runtime/script/script_builtins.h"
#include "runtime/script/script_lexer.h"
#include "runtime/script/script_pile.h"
#include "runtime/text.h"
#include "runtime/vb_error.h"

namespace remuvax {
namespace {

// Binding powers, loosest first, as the language ranks its operators: Imp, Eqv, Xor, Or, And, Not,
// comparisons, &, + and -, Mod, \, * and /, unary minus, ^.
constexpr int kPowerNot = 6;
// Unary minus sits between * and ^. Its operand is parsed at power 15, so -2 ^ 2 is -(2 ^ 2) = -4,
// while -2 * 3 is (-2) * 3. Not's operand is parsed at 7 and takes comparisons, so Not a = b is
// Not (a = b), but it stops at And.
constexpr int kPowerNegate = 14;

struct Infix {
  int power = 0;  // 0: not an infix operator
  ScriptOp op = ScriptOp::kAdd;
};

// Symbols map by token type. And, Or, Xor, Eqv, Imp and Mod arrive as keywords and go through the
// second switch.
Infix InfixOf(const Token& t) {
  switch (t.type) {
    case TokenType::kCaret:
      return {15, ScriptOp::kPow};
    case TokenType::kStar:
      return {13, ScriptOp::kMul};
    case TokenType::kSlash:
      return {13, ScriptOp::kDiv};
    case TokenType::kBackslash:
      return {12, ScriptOp::kIntDiv};
    case TokenType::kPlus:
      return {10, ScriptOp::kAdd};
    case TokenType::kMinus:
      return {10, ScriptOp::kSub};
    case TokenType::kAmpersand:
      return {9, ScriptOp::kConcat};
    case TokenType::kEq:
      return {8, ScriptOp::kEq};
    case TokenType::kNe:
      return {8, ScriptOp::kNe};
    case TokenType::kLt:
      return {8, ScriptOp::kLt};
    case TokenType::kGt:
      return {8, ScriptOp::kGt};
    case TokenType::kLe:
      return {8, ScriptOp::kLe};
    case TokenType::kGe:
      return {8, ScriptOp::kGe};
    case TokenType::kKeyword:
      break;
    default:
      return {};
  }
  switch (t.keyword) {
    case Keyword::kMod:
      return {11, ScriptOp::kMod};
    case Keyword::kAnd:
      return {5, ScriptOp::kAnd};
    case Keyword::kOr:
      return {4, ScriptOp::kOr};
    case Keyword::kXor:
      return {3, ScriptOp::kXor};
    case Keyword::kEqv:
      return {2, ScriptOp::kEqv};
    case Keyword::kImp:
      return {1, ScriptOp::kImp};
    default:
      return {};
  }
}

// Names that are local to the function being parsed, with their frame slots.
struct FunctionScope {
  // Slot 0 is the function's own name, parameters take slots 1 to n, and Dim names follow.
  // Example: Function f(a, b) with Dim c gives f 0, a 1, b 2, c 3.
  std::vector<std::pair<int32_t, int32_t>> slots;  // symbol, slot

  // A linear search; -1 means the symbol is not local.
  int32_t SlotOf(int32_t symbol) const {
    for (const auto& [s, slot] : slots) {
      if (s == symbol) return slot;
    }
    return -1;
  }
};

class Parser {
 public:
  // Tokenize may raise the syntax error before any parsing starts.
  Parser(std::string_view text, SymbolTable& symbols)
      : tokens_(Tokenize(text)), symbols_(symbols) {}

  ExprPtr ParseWholeExpression() {
    // Power 1 admits every infix operator, down to Imp.
    ExprPtr e = ParseExpr(1);
    // Text left over after a complete expression, as in 1 2, is a syntax error.
    if (Peek().type != TokenType::kEnd) Fail("fin d'expression attendue");
    FunctionScope none;
    // Resolve with an empty scope leaves every name global.
    Resolve(*e, none);
    return e;
  }

  void ParseCode(ScriptUnit* unit) {
    while (true) {
      SkipSeparators();
      if (Peek().type == TokenType::kEnd) break;
      if (IsFunctionStart()) {
        ParseFunction(unit);
      } else if (IsKeyword(Keyword::kPublic) || IsKeyword(Keyword::kPrivate) ||
                 IsKeyword(Keyword::kDim)) {
        Next();
        // A null scope reads the names and records nothing, because script-level names are
        // globals.
        ParseDeclaredNames(nullptr);
      } else {
        unit->statements.push_back(ParseStatement(nullptr));
      }
      // The separator is only checked, not consumed; the next SkipSeparators eats it. kEnd counts
      // as a separator, so the last line needs no newline.
      ExpectStatementEnd();
    }
    FunctionScope none;
    // Script-level statements resolve with no locals, but this pass still rejects an assignment to
    // a built-in name.
    for (Stmt& s : unit->statements) Resolve(s, none);
  }

 private:
  // Counts the parser's own recursion, so that no text can nest it without bound.
  class Nesting {
   public:
    explicit Nesting(Parser* p) : p_(p) {
      // The counter is undone before throwing, because the destructor does not run when the
      // constructor throws.
      if (++p_->nesting_ > kMaxNesting || PileScriptPresquePleine()) {
        --p_->nesting_;
        ThrowNestingTooDeep();
      }
    }
    ~Nesting() { --p_->nesting_; }
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;

   private:
    Parser* p_;
  };

  const Token& Peek(size_t ahead = 0) const {
    // Reads past the last token clamp to it, and that token is kEnd, so lookahead never leaves the
    // vector.
    return tokens_[std::min(pos_ + ahead, tokens_.size() - 1)];
  }
  const Token& Next() {
    const Token& t = tokens_[pos_];
    // The position stays on the final kEnd, so Next at the end keeps returning it.
    if (pos_ + 1 < tokens_.size()) ++pos_;
    return t;
  }
  bool IsKeyword(Keyword k, size_t ahead = 0) const {
    return Peek(ahead).type == TokenType::kKeyword && Peek(ahead).keyword == k;
  }
  bool IsSeparator(const Token& t) const {
    return t.type == TokenType::kNewline || t.type == TokenType::kColon ||
           t.type == TokenType::kEnd;
  }
  // Reports the offset of the token that could not be used.
  [[noreturn]] void Fail(std::string_view detail) const { ThrowSyntaxError(Peek().offset, detail); }

  void Expect(TokenType type, std::string_view what) {
    if (Peek().type != type) Fail(what);
    Next();
  }
  void ExpectKeyword(Keyword k, std::string_view what) {
    if (!IsKeyword(k)) Fail(what);
    Next();
  }
  void SkipSeparators() {
    while (Peek().type == TokenType::kNewline || Peek().type == TokenType::kColon) Next();
  }
  void ExpectStatementEnd() {
    if (!IsSeparator(Peek())) Fail("fin d'instruction attendue");
  }

  int32_t ExpectName() {
    if (Peek().type != TokenType::kIdentifier) Fail("nom attendu");
    // Consumes the name and returns its interned symbol number.
    return symbols_.Intern(Next().text);
  }

  // ---- expressions

  // Every operator of the language groups from the left, so the operators of one rank that follow
  // each other here extend one chain node: 1+2-3 is (1+2)-3 evaluated as one walk over its
  // operands.
  ExprPtr ParseExpr(int min_power) {
    Nesting guard(this);
    ExprPtr left = ParsePrefix();
    int chain_power = 0;  // rank of the chain `left` is, when this loop built it
    while (true) {
      Infix infix = InfixOf(Peek());
      if (infix.power == 0 || infix.power < min_power) return left;
      uint32_t offset = Next().offset;
      // Parsing the right side one above the operator's power makes operators group from the left.
      // In 1 + 2 * 3 the right call takes 2 * 3, while in 1 + 2 - 3 it stops at - and returns 2.
      ExprPtr right = ParseExpr(infix.power + 1);
      // Same rank as the chain this loop built, so the operand is appended: 1 + 2 - 3 ends as one
      // node with args 1, 2, 3 and ops Add, Sub. chain_power starts at 0, so a parenthesized (1 +
      // 2) from ParsePrefix is wrapped, never extended, and 1 - (2 - 3) keeps its grouping.
      if (chain_power == infix.power) {
        left->ops.push_back(infix.op);
        left->args.push_back(std::move(right));
        // The chain's depth grows only when the new operand is deeper than those already there.
        left->depth =
            static_cast<uint16_t>(std::max<int>(left->depth, 1 + left->args.back()->depth));
        CheckDepth(*left);
      } else {
        // A new rank wraps the current left side in a fresh binary node. Its ops vector holds each
        // operator of the chain, starting with this one.
        left =
            MakeOperator(Expr::Kind::kBinary, infix.op, offset, std::move(left), std::move(right));
        left->ops.push_back(infix.op);
        chain_power = infix.power;
      }
    }
  }

  ExprPtr ParsePrefix() {
    const Token& t = Peek();
    if (t.type == TokenType::kMinus || t.type == TokenType::kPlus) {
      ScriptOp op = t.type == TokenType::kMinus ? ScriptOp::kNegate : ScriptOp::kIdentity;
      uint32_t offset = Next().offset;
      // Unary + becomes kIdentity.
      return MakeOperator(Expr::Kind::kUnary, op, offset, ParseExpr(kPowerNegate + 1), nullptr);
    }
    if (IsKeyword(Keyword::kNot)) {
      uint32_t offset = Next().offset;
      return MakeOperator(Expr::Kind::kUnary, ScriptOp::kNot, offset, ParseExpr(kPowerNot + 1),
                          nullptr);
    }
    return ParsePrimary();
  }

  ExprPtr ParsePrimary() {
    const Token& t = Peek();
    switch (t.type) {
      case TokenType::kNumber:
      case TokenType::kString:
        // The scanner has already converted the literal into value.
        return Literal(Next().value);
      case TokenType::kLParen: {
        Next();
        ExprPtr e = ParseExpr(1);
        Expect(TokenType::kRParen, "')' attendue");
        // Parentheses get no node of their own; the grouping lives in the tree's shape.
        return e;
      }
      case TokenType::kIdentifier:
        return ParseName();
      case TokenType::kKeyword:
        break;
      default:
        Fail("expression attendue");
    }
    switch (t.keyword) {
      case Keyword::kTrue:
        Next();
        return Literal(Variant(true));
      case Keyword::kFalse:
        Next();
        return Literal(Variant(false));
      case Keyword::kEmpty:
        Next();
        return Literal(Variant());
      case Keyword::kNull:
        Next();
        return Literal(Variant::Null());
      default:
        Fail("expression attendue");
    }
  }

  ExprPtr ParseName() {
    const Token& t = Next();
    auto e = std::make_unique<Expr>();
    e->offset = t.offset;
    e->index = symbols_.Intern(t.text);
    // A negative result means the name is not built in.
    e->builtin = FindBuiltin(t.text);
    if (Peek().type == TokenType::kLParen) {
      e->kind = Expr::Kind::kCall;
      // Marks name(...) so that Resolve can tell it from a bare name; f() is parenthesized with no
      // arguments.
      e->parenthesized = true;
      ParseArguments(e.get());
    } else {
      // A bare built-in name is a call without arguments, as in the language.
      e->kind = e->builtin >= 0 ? Expr::Kind::kCall : Expr::Kind::kGlobal;
    }
    return e;
  }

  void ParseArguments(Expr* call) {
    Next();  // (
    if (Peek().type != TokenType::kRParen) {
      while (true) {
        // Checked before each argument, so at most kMaxArguments are read.
        if (call->args.size() >= kMaxArguments) Fail("trop d'arguments");
        call->args.push_back(ParseExpr(1));
        if (Peek().type != TokenType::kComma) break;
        Next();
      }
    }
    Expect(TokenType::kRParen, "')' attendue");
    // A call is one level deeper than its deepest argument, so a call without arguments has depth
    // 1.
    call->depth = static_cast<uint16_t>(1 + MaxDepth(call->args));
    CheckDepth(*call);
  }

  ExprPtr Literal(Variant value) {
    auto e = std::make_unique<Expr>();
    e->kind = Expr::Kind::kLiteral;
    e->value = std::move(value);
    return e;
  }

  ExprPtr MakeOperator(Expr::Kind kind, ScriptOp op, uint32_t offset, ExprPtr a, ExprPtr b) {
    auto e = std::make_unique<Expr>();
    e->kind = kind;
    e->op = op;
    e->offset = offset;
    e->args.push_back(std::move(a));
    if (b) e->args.push_back(std::move(b));
    e->depth = static_cast<uint16_t>(1 + MaxDepth(e->args));
    CheckDepth(*e);
    return e;
  }

  static int MaxDepth(const std::vector<ExprPtr>& args) {
    int d = 0;
    for (const ExprPtr& a : args) d = std::max<int>(d, a->depth);
    return d;
  }

  static void CheckDepth(const Expr& e) {
    if (e.depth > kMaxExprDepth) ThrowNestingTooDeep();
  }

  [[noreturn]] static void ThrowNestingTooDeep() {
    // Shared by the recursion guard and the depth checks; both surface as the out-of-stack error
    // with a note about nesting.
    throw VbError(kErrOutOfStack,
                  VbError::DescriptionOf(kErrOutOfStack) + " : imbrication trop profonde");
  }

  // ---- statements

  bool IsFunctionStart() const {
    // Public or Private starts a function only when Function follows; Public x alone is a
    // declaration.
    if (IsKeyword(Keyword::kFunction)) return true;
    return (IsKeyword(Keyword::kPublic) || IsKeyword(Keyword::kPrivate)) &&
           IsKeyword(Keyword::kFunction, 1);
  }

  void ParseFunction(ScriptUnit* unit) {
    if (!IsKeyword(Keyword::kFunction)) Next();  // Public, Private
    Next();                                      // Function
    uint32_t offset = Peek().offset;
    auto def = std::make_shared<FunctionDef>();
    // The name's text is copied before ExpectName consumes its token.
    def->name = std::string(Peek().text);
    def->symbol = ExpectName();
    // Only functions read earlier are compared, so of two same-named functions the second is the
    // one rejected.
    for (const auto& f : unit->functions) {
      if (f->symbol == def->symbol) ThrowSyntaxError(offset, "nom redéfini");
    }
    FunctionScope scope;
    // Slot 0 holds the function's own name, so an assignment to it inside the body goes to that
    // slot.
    scope.slots.emplace_back(def->symbol, 0);
    ParseParameters(def.get(), &scope);
    ExpectStatementEnd();
    ParseBlock(&def->body, &scope);
    ExpectKeyword(Keyword::kEnd, "End Function attendu");
    ExpectKeyword(Keyword::kFunction, "End Function attendu");
    // Counted after the whole body is read, so Dim names from every nested block are included.
    def->slot_count = static_cast<int32_t>(scope.slots.size());
    // Resolved only now, so a Dim that comes after a use still makes the earlier use local.
    for (Stmt& s : def->body) Resolve(s, scope);
    unit->functions.push_back(std::move(def));
  }

  void ParseParameters(FunctionDef* def, FunctionScope* scope) {
    // Parentheses around the parameters are optional.
    if (Peek().type != TokenType::kLParen) return;
    Next();
    while (Peek().type != TokenType::kRParen) {
      // ByVal or ByRef is skipped only when another name follows, so a parameter named ByVal is
      // still read as a name.
      if (Peek().type == TokenType::kIdentifier &&
          (EqualsNoCase(Peek().text, "BYVAL") || EqualsNoCase(Peek().text, "BYREF")) &&
          Peek(1).type == TokenType::kIdentifier) {
        Next();
      }
      if (def->param_count >= kMaxParameters) Fail("trop de paramètres");
      int32_t symbol = ExpectName();
      // Parameters take slots 1, 2, ... in order, after the function's own slot 0.
      scope->slots.emplace_back(symbol, ++def->param_count);
      if (Peek().type != TokenType::kComma) break;
      Next();
    }
    Expect(TokenType::kRParen, "')' attendue");
  }

  // Statements up to End, Else, ElseIf or the end of the text, which the caller then reads.
  void ParseBlock(std::vector<Stmt>* out, FunctionScope* scope) {
    Nesting guard(this);
    while (true) {
      SkipSeparators();
      // The stopping token is left unread for the caller, which expects End Function, End If, Else
      // or ElseIf.
      if (Peek().type == TokenType::kEnd || IsKeyword(Keyword::kEnd) || IsKeyword(Keyword::kElse) ||
          IsKeyword(Keyword::kElseIf)) {
        return;
      }
      if (IsKeyword(Keyword::kDim)) {
        Next();
        ParseDeclaredNames(scope);
      } else {
        out->push_back(ParseStatement(scope));
      }
      ExpectStatementEnd();
    }
  }

  // Dim a, b (Public and Private at script level): inside a function the names become local
  // variables; at script level every name is a variable already.
  void ParseDeclaredNames(FunctionScope* scope) {
    while (true) {
      int32_t symbol = ExpectName();
      // A name that is already local, as a parameter or from an earlier Dim, keeps its slot; a new
      // name takes the next slot number.
      if (scope != nullptr && scope->SlotOf(symbol) < 0) {
        if (scope->slots.size() >= static_cast<size_t>(kMaxLocals))
          Fail("trop de variables locales");
        scope->slots.emplace_back(symbol, static_cast<int32_t>(scope->slots.size()));
      }
      if (Peek().type != TokenType::kComma) return;
      Next();
    }
  }

  Stmt ParseStatement(FunctionScope* scope) {
    const Token& t = Peek();
    // Two tokens of lookahead: a name followed by = is an assignment. Every assignment starts as
    // global, and Resolve may turn it local.
    if (t.type == TokenType::kIdentifier && Peek(1).type == TokenType::kEq) {
      Stmt s;
      s.kind = Stmt::Kind::kAssignGlobal;
      s.offset = t.offset;
      s.index = symbols_.Intern(Next().text);
      Next();  // =
      s.value = ParseExpr(1);
      return s;
    }
    if (IsKeyword(Keyword::kIf)) return ParseIf(scope);
    // Exit Function is accepted only inside a function; at script level it falls through to the
    // failure below.
    if (IsKeyword(Keyword::kExit) && scope != nullptr) {
      Stmt s;
      s.kind = Stmt::Kind::kExitFunction;
      s.offset = Next().offset;
      ExpectKeyword(Keyword::kFunction, "Function attendu");
      return s;
    }
    // Only assignments, If and Exit Function are statements here; a bare call is not accepted.
    Fail("instruction attendue");
  }

  Stmt ParseIf(FunctionScope* scope) {
    Nesting guard(this);
    Stmt s;
    s.kind = Stmt::Kind::kIf;
    s.offset = Next().offset;  // If
    IfBranch first;
    first.condition = ParseExpr(1);
    ExpectKeyword(Keyword::kThen, "Then attendu");
    // Then followed by a newline, a colon or the end of the text opens the block form, so If x
    // Then : a = 1 needs an End If.
    bool block = IsSeparator(Peek());
    s.branches.push_back(std::move(first));
    if (block) {
      ParseIfBlock(&s, scope);
    } else {
      // The one-line form takes statements up to Else or the end of the line, and has no End If.
      ParseLineStatements(&s.branches.back().body, scope);
      if (IsKeyword(Keyword::kElse)) {
        Next();
        ParseLineStatements(&s.otherwise, scope);
      }
    }
    return s;
  }

  void ParseIfBlock(Stmt* s, FunctionScope* scope) {
    ParseBlock(&s->branches.back().body, scope);
    while (IsKeyword(Keyword::kElseIf)) {
      Next();
      IfBranch branch;
      branch.condition = ParseExpr(1);
      ExpectKeyword(Keyword::kThen, "Then attendu");
      // In the block form, ElseIf ... Then must end its line.
      ExpectStatementEnd();
      s->branches.push_back(std::move(branch));
      ParseBlock(&s->branches.back().body, scope);
    }
    if (IsKeyword(Keyword::kElse)) {
      Next();
      ParseBlock(&s->otherwise, scope);
    }
    ExpectKeyword(Keyword::kEnd, "End If attendu");
    ExpectKeyword(Keyword::kIf, "End If attendu");
  }

  // The statements of a one-line If: separated by ":", up to Else or the end of the line.
  void ParseLineStatements(std::vector<Stmt>* out, FunctionScope* scope) {
    while (true) {
      out->push_back(ParseStatement(scope));
      if (Peek().type != TokenType::kColon) return;
      while (Peek().type == TokenType::kColon) Next();
      // A run of colons counts as one separator, and a trailing colon before the line end or Else
      // closes the list.
      if (IsSeparator(Peek()) || IsKeyword(Keyword::kElse)) return;
    }
  }

  // ---- names

  // Turns the names of a function's parameters and locals into frame slots, after the whole
  // function is read (a Dim anywhere in the body makes the name local everywhere in it).
  void Resolve(Expr& e, const FunctionScope& scope) {
    // Children are resolved first, so every name in the tree is rewritten.
    for (ExprPtr& a : e.args) Resolve(*a, scope);
    // A bare built-in name parsed as a call still counts as a name here, so a local variable named
    // like a built-in shadows it.
    bool bare = e.kind == Expr::Kind::kGlobal || (e.kind == Expr::Kind::kCall && !e.parenthesized);
    int32_t slot = scope.SlotOf(e.index);
    // Slot 0 is the function's own name: inside f, f(x) stays a call to f, while a bare f reads
    // its result slot.
    if (bare && slot >= 0) {
      e.kind = Expr::Kind::kLocal;
      e.index = slot;
    } else if (e.kind == Expr::Kind::kCall && slot > 0) {
      // name(...) on a local variable would index an array, which formulas do not have.
      ThrowSyntaxError(e.offset, "tableau non pris en charge");
    }
  }

  void Resolve(Stmt& s, const FunctionScope& scope) {
    if (s.value) Resolve(*s.value, scope);
    for (IfBranch& b : s.branches) {
      Resolve(*b.condition, scope);
      for (Stmt& inner : b.body) Resolve(inner, scope);
    }
    for (Stmt& inner : s.otherwise) Resolve(inner, scope);
    if (s.kind != Stmt::Kind::kAssignGlobal) return;
    int32_t slot = scope.SlotOf(s.index);
    // An assignment to a local becomes kAssignLocal. Outside the scope, assigning to a built-in's
    // name raises the illegal-assignment error, while a local of that name may still be assigned.
    if (slot >= 0) {
      s.kind = Stmt::Kind::kAssignLocal;
      s.index = slot;
    } else if (FindBuiltin(symbols_.NameOf(s.index)) >= 0) {
      throw VbError(kErrIllegalAssignment, VbError::DescriptionOf(kErrIllegalAssignment) + " : '" +
                                               symbols_.NameOf(s.index) + "'");
    }
  }

  // Ends with the kEnd token that Tokenize appends; Peek relies on the vector being non-empty.
  std::vector<Token> tokens_;
  size_t pos_ = 0;
  // Shared with the caller and kept after parsing, so symbol numbers stay consistent across units
  // parsed with the same table.
  SymbolTable& symbols_;
  // The current depth of guarded recursion, kept by Nesting.
  int nesting_ = 0;
};

}  // namespace

// Frees the tree with an explicit stack instead of recursive destructor calls, so a deep tree
// cannot exhaust the call stack. Each node's children are moved out and its args cleared before
// the node is destroyed, so its own ~Expr finds nothing left to walk.
Expr::~Expr() {
  std::vector<ExprPtr> pending;
  for (ExprPtr& a : args) pending.push_back(std::move(a));
  while (!pending.empty()) {
    ExprPtr e = std::move(pending.back());
    pending.pop_back();
    if (!e) continue;
    for (ExprPtr& a : e->args) pending.push_back(std::move(a));
    e->args.clear();
  }
}

// The expression is resolved before it is stored. A syntax error propagates as an exception, and
// then no unit is returned.
std::unique_ptr<ScriptUnit> ParseScriptExpression(std::string_view text, SymbolTable& symbols) {
  Parser parser(text, symbols);
  auto unit = std::make_unique<ScriptUnit>();
  unit->expression = parser.ParseWholeExpression();
  return unit;
}

// Functions go to unit->functions and top-level statements to unit->statements, each resolved
// before the call returns.
std::unique_ptr<ScriptUnit> ParseScriptCode(std::string_view text, SymbolTable& symbols) {
  Parser parser(text, symbols);
  auto unit = std::make_unique<ScriptUnit>();
  parser.ParseCode(unit.get());
  return unit;
}

}  // namespace remuvax
