// The decision rows of the standing-element methods: each row names an item or a range of items
// and what its entered value does; the first row whose range holds the element's item applies.
#ifndef REMUVAX_KERNEL_LIGNES_DECISION_H_
#define REMUVAX_KERNEL_LIGNES_DECISION_H_

#include <cmath>
#include <cstdint>
#include <optional>
#include <span>

#include "driver/calc.h"
#include "runtime/cle_rubrique.h"
#include "runtime/variant.h"

namespace remuvax {

template <typename Saisie>
struct LigneDecision {
  int32_t premier;  // the row's item, or the first of its range
  int32_t dernier;  // the last item of the range (the item itself for a single item)
  void (*effet)(Calc&, Saisie&);
};

// Applies the first row whose range holds `rubrique` (a whole number); false when no row does
// (a text key or a fraction never matches).
template <typename Saisie>
bool AppliqueLigneDecision(std::span<const LigneDecision<Saisie>> lignes, const Variant& rubrique,
                           Calc& calc, Saisie& saisie) {
  const std::optional<double> item = NombreCle(rubrique);
  if (!item || *item != std::floor(*item)) return false;
  for (const LigneDecision<Saisie>& l : lignes) {
    if (*item < l.premier || *item > l.dernier) continue;
    l.effet(calc, saisie);
    return true;
  }
  return false;
}

}  // namespace remuvax

#endif  // REMUVAX_KERNEL_LIGNES_DECISION_H_
