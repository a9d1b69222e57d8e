/*
 * Finds an overtime entry by its pay-item key and grouping flag, comparing keys as variants by
 * kind.
 */
#include "reference/hs_var.h"

#include "runtime/vb_error.h"

namespace remuvax {

bool MemeCleRubrique(const Variant& a, const Variant& b) {
  if (a.IsNull() || b.IsNull()) return false;
  // A text key matches only another text: "10" never equals the number 10.
  if (a.IsString() || b.IsString())
    return a.IsString() && b.IsString() && a.string_value() == b.string_value();
  return a.ToDouble() == b.ToDouble();
}

std::shared_ptr<clsHsVar> clsHsVarColl::getHsVar(const Variant& Rubrique, bool regroupe) const {
  for (const auto& hs : mCollIHsVar) {
    if (!hs) throw VbError(kErrObjectNotSet);
    if (hs->regroupe == regroupe && MemeCleRubrique(hs->Rubrique, Rubrique)) return hs;
  }
  return nullptr;
}

}  // namespace remuvax
