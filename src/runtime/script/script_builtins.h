// The built-in functions of the formula language (Round, Int, Abs, CInt, Left, Year, ...).
#ifndef REMUVAX_RUNTIME_SCRIPT_SCRIPT_BUILTINS_H_
#define REMUVAX_RUNTIME_SCRIPT_SCRIPT_BUILTINS_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "runtime/variant.h"

namespace remuvax {

// Largest argument count of a built-in function.
inline constexpr size_t kMaxBuiltinArgs = 4;

using BuiltinFn = Variant (*)(const Variant* args, size_t count);

struct Builtin {
  std::string_view name;
  uint8_t min_args;
  uint8_t max_args;
  BuiltinFn fn;
};

// The built-in function of that name (any case); -1 when there is none.
int32_t FindBuiltin(std::string_view name);
const Builtin& BuiltinAt(int32_t index);

}  // namespace remuvax

#endif  // REMUVAX_RUNTIME_SCRIPT_SCRIPT_BUILTINS_H_
