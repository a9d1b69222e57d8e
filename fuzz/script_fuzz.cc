// Fuzz target of the formula engine: any text, as a formula, a statement or a block of code, must
// end in a value or a run-time error, never in a crash, a hang or a stack overflow.
//
// The input is read as up to three texts separated by a zero byte: a block of code added first,
// then a statement, then a formula evaluated through the host. A single text is tried in all three
// roles.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "runtime/script/ms_script.h"
#include "runtime/script/script_engine.h"
#include "runtime/vb_error.h"

namespace {

std::vector<std::string_view> Parts(std::string_view input) {
  std::vector<std::string_view> parts;
  while (parts.size() < 2) {
    size_t zero = input.find('\0');
    if (zero == std::string_view::npos) break;
    parts.push_back(input.substr(0, zero));
    input.remove_prefix(zero + 1);
  }
  parts.push_back(input);
  return parts;
}

void Try(void (remuvax::ScriptEngine::*run)(std::string_view), std::string_view text) {
  try {
    (remuvax::MoteurScript().*run)(text);
  } catch (const remuvax::VbError&) {
    // Errors are the expected end of most inputs.
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  remuvax::InitScript();
  remuvax::ScriptAffecte("SB", remuvax::Currency::FromInt(2000));
  remuvax::ScriptAffecte("SI", remuvax::Currency::FromRaw(17150800));
  std::vector<std::string_view> parts = Parts(input);
  std::string_view code = parts.front();
  std::string_view statement = parts.size() > 1 ? parts[1] : input;
  std::string_view formula = parts.back();
  Try(&remuvax::ScriptEngine::AddCode, code);
  Try(&remuvax::ScriptEngine::ExecuteStatement, statement);
  remuvax::ScriptEval(formula, 2);
  remuvax::ScriptEval(formula, 4);
  return 0;
}
