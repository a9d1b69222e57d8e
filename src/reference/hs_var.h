// The overtime and hours entries of one payslip: entered elements of the same pay item and grouping
// kind merged into one entry whose base accumulates, so that one payslip line is written per group.
// The upper payslip pass fills and walks the list itself.
#ifndef REMUVAX_REFERENCE_HS_VAR_H_
#define REMUVAX_REFERENCE_HS_VAR_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/currency.h"
#include "runtime/variant.h"

namespace remuvax {

struct clsHsVar {
  Variant Rubrique;  // pay-item key
  Currency base;     // accumulated base of the merged elements
  Currency taux;
  Variant BASEREF;    // not used by the engine
  double perDeb = 0;  // period the entry covers
  double perFin = 0;
  int32_t IDVar = 0;  // row id of the entered element that opened the entry
  std::string libelle;
  bool regroupe = false;  // grouped and ungrouped entries of one pay item stay apart
  int16_t numVar = 0;     // position of that element in the calculation's table of entered elements
};

class clsHsVarColl {
 public:
  // Entries in insertion order, without keys; callers append and walk it directly.
  std::vector<std::shared_ptr<clsHsVar>> mCollIHsVar;

  // The first entry whose key equals `Rubrique` (texts exactly, numbers by value, a text never
  // equals a number, Null equals nothing) and whose flag equals `regroupe`; null when none. A null
  // element in the list raises VbError 91.
  std::shared_ptr<clsHsVar> getHsVar(const Variant& Rubrique, bool regroupe) const;
};

// Equality of two pay-item keys as getHsVar compares them.
bool MemeCleRubrique(const Variant& a, const Variant& b);

}  // namespace remuvax

#endif  // REMUVAX_REFERENCE_HS_VAR_H_
