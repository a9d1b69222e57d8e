// What the engine's negative payslip codes mean, for the people who read the command line's
// errors: the engine's own text often names neither the step's meaning nor the situation or
// period. The table is the README's code table.
#ifndef REMUVAX_TOOLS_REMUVAX_CODE_MEANINGS_H_
#define REMUVAX_TOOLS_REMUVAX_CODE_MEANINGS_H_

#include <cstdint>
#include <span>
#include <string>

#include "employee/agent.h"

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

// A meaning that replaces a code's own when the engine's text holds `marker`: the same code may
// have more than one cause.
struct CauseMeaning {
  int16_t code;
  const char* marker;   // a part of the engine's text
  const char* meaning;  // as the README's code table says it
  // Said after the meaning when the payslip was to be stored (--update); null when nothing more
  // is to be said then.
  const char* when_storing = nullptr;
};

std::span<const CauseMeaning> CauseMeanings();

// The ids the explanation names, and what the calculation was doing.
struct CodeIds {
  std::string database;
  int32_t situation = 0;
  int16_t period = 0;
  bool storing = false;  // the payslip was to be stored (--update)
  // How the employee's load read the situation's row: a -100 whose read ran and found no row
  // says that the situation is not there, one whose read failed says so.
  Agent::LectureSituation situation_read = Agent::LectureSituation::kNonLue;
};

// "period not found (period 2699)": the meaning of `code` (the one its cause gives when the
// engine's text `error` names one, or the situation's read), then what storing left when the
// payslip was to be stored, and the ids it is about; "" for a code the table does not hold.
std::string ExplainCode(int16_t code, const CodeIds& ids, const std::string& error = "");

// What -100 means when the situation's read ran and found no row, and when it failed (the README
// says them as they are here).
extern const char kSituationAbsente[];
extern const char kSituationIlisible[];

// What the failure line says of the payslip before its code: "payslip not computed", or, when the
// engine's text `error` says that the outcome of its commit is unknown, that it was computed and
// may be stored.
std::string FailureOutcome(int16_t code, const std::string& error);

}  // namespace remuvax::tools

#endif  // REMUVAX_TOOLS_REMUVAX_CODE_MEANINGS_H_
