// How much of the running thread's stack is left, so that the recursive parser and evaluator of
// formulas stop with an error before a deeply nested text could exhaust it, whatever stack size the
// host gave its thread.
#ifndef REMUVAX_RUNTIME_SCRIPT_SCRIPT_PILE_H_
#define REMUVAX_RUNTIME_SCRIPT_SCRIPT_PILE_H_

#include <cstddef>

namespace remuvax {

// Stack kept free below the deepest level of formula parsing or evaluation: room for one more
// level, the built-in functions and the unwinding of the error that stops the walk.
inline constexpr size_t kReservePileScript = 256 * 1024;

// True when less than kReservePileScript bytes of the calling thread's stack are left (a quarter of
// the stack when the whole stack is smaller than four times that). False when the thread's stack
// bounds cannot be read (the nesting bounds of the parser still hold then).
bool PileScriptPresquePleine();

}  // namespace remuvax

#endif  // REMUVAX_RUNTIME_SCRIPT_SCRIPT_PILE_H_
