// The parser of the formula language: a formula to an expression tree, a block of code to its
// functions and statements. Names are numbered through the caller's symbol table.
#ifndef REMUVAX_RUNTIME_SCRIPT_SCRIPT_PARSER_H_
#define REMUVAX_RUNTIME_SCRIPT_SCRIPT_PARSER_H_

#include <memory>
#include <string_view>

#include "runtime/script/script_ast.h"
#include "runtime/script/script_symbols.h"

namespace remuvax {

// The tree of a formula; the whole text must be one expression. Raises the syntax error (1002) for
// a text that is not one, and error 28 (out of stack space) for one that nests deeper than the
// interpreter's bounds or than the thread's stack allows.
std::unique_ptr<ScriptUnit> ParseScriptExpression(std::string_view text, SymbolTable& symbols);

// The functions and statements of a block of code (lines separated by CR LF, LF or ":"). Raises
// the syntax error (1002), 28 for a nesting beyond the bounds, or 501 for an assignment to a
// built-in function's name.
std::unique_ptr<ScriptUnit> ParseScriptCode(std::string_view text, SymbolTable& symbols);

}  // namespace remuvax

#endif  // REMUVAX_RUNTIME_SCRIPT_SCRIPT_PARSER_H_
