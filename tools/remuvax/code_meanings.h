// What the engine's negative payslip codes mean, for the people who read the command line's
// errors: the engine's own text often names neither the cause nor the situation or period (an
// archived situation gives -60 and no text at all). The table is the README's code table.
#ifndef REMUVAX_TOOLS_REMUVAX_CODE_MEANINGS_H_
#define REMUVAX_TOOLS_REMUVAX_CODE_MEANINGS_H_

#include <cstdint>
#include <span>
#include <string>

namespace remuvax::tools {

// Which ids of the calculation a code is about.
enum CodeSubject : unsigned {
  kAboutDatabase = 1,
  kAboutSituation = 2,
  kAboutPeriod = 4,
};

struct CodeMeaning {
  int16_t code;
  const char* meaning;  // as the README's code table says it
  unsigned subjects;    // CodeSubject bits
};

// Every negative code of a payslip, one row each.
std::span<const CodeMeaning> CodeMeanings();

// The ids the explanation names.
struct CodeIds {
  std::string database;
  int32_t situation = 0;
  int16_t period = 0;
};

// "period not found (period 2699)": the meaning of `code` and the ids it is about; "" for a code
// the table does not hold.
std::string ExplainCode(int16_t code, const CodeIds& ids);

}  // namespace remuvax::tools

#endif  // REMUVAX_TOOLS_REMUVAX_CODE_MEANINGS_H_
