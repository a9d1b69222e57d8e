// The operators of the formula language over variants, with the language's rules of types:
// integers widen instead of overflowing, "/" gives a double, booleans count -1 and 0, the empty
// value counts 0 (or "" beside text), numeric text converts, Null propagates.
#ifndef REMUVAX_RUNTIME_SCRIPT_SCRIPT_OPS_H_
#define REMUVAX_RUNTIME_SCRIPT_SCRIPT_OPS_H_

#include "runtime/script/script_ast.h"
#include "runtime/variant.h"

namespace remuvax {

// Unary operators: kNegate, kIdentity, kNot.
Variant ScriptUnary(ScriptOp op, const Variant& a);
// Binary operators. Raise error 11 for a division by zero, 6 for an overflow, 13 for text that is
// not a number, 14 for a text longer than the interpreter's bound.
Variant ScriptBinary(ScriptOp op, const Variant& a, const Variant& b);
// The condition of an If: numbers are true when not 0, Empty and Null are false, text must read as
// a number or a boolean (error 13 otherwise).
bool ScriptTruth(const Variant& v);

// The smallest of Integer, Long and Double, no narrower than `at_least_long` asks, that holds r.
Variant NarrowInteger(int64_t r, bool at_least_long);

}  // namespace remuvax

#endif  // REMUVAX_RUNTIME_SCRIPT_SCRIPT_OPS_H_
