// Questions about the employee's standing pay items.
#include <string>

#include "driver/calc.h"
#include "employee/agent.h"
#include "runtime/text.h"

namespace remuvax {

bool Calc::ExisteRubCodeAgent(const std::string& rubrique, const std::string& code) const {
  for (int16_t i = 1; i <= kDernierElement; ++i) {
    if (mAgent->GetElementTRUB(i) != rubrique) continue;
    if (code.empty() || CharMid(mAgent->GetElementTCODE(i), 2, 1) == code) return true;
  }
  return false;
}

}  // namespace remuvax
