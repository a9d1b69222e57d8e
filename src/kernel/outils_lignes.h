// Small helpers of the line writers: the full-table error, whole amounts and single characters of
// a flag string.
#ifndef REMUVAX_KERNEL_OUTILS_LIGNES_H_
#define REMUVAX_KERNEL_OUTILS_LIGNES_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "driver/capacites.h"
#include "runtime/cle_rubrique.h"
#include "runtime/currency.h"
#include "runtime/text.h"
#include "runtime/utils_number.h"
#include "runtime/variant.h"
#include "runtime/vb_error.h"

namespace remuvax::lignes {

// The error of a line that the full computed-line table refuses.
inline VbError TablePleine(const Variant& rubrique) {
  return VbError(kErrSubscript, "Plus de " + std::to_string(kDerniereLigne) +
                                    " lignes dans le bulletin (rubrique " + TexteCle(rubrique) +
                                    ")");
}

inline Currency Entier(int64_t n) { return Currency::FromInt(n); }

// An item's method text as a report quotes it: a runaway text by its start, enough to find it in
// the catalogue.
inline std::string TexteCite(const std::string& texte) {
  constexpr size_t kLongueurMontree = 200;
  std::string cite = CharLeft(texte, kLongueurMontree);
  if (cite.size() < texte.size()) cite += "...";
  return cite;
}

// The rules computed in floating point: an amount as a double, and a double back as an amount.
inline double D(Currency x) { return x.ToDouble(); }
inline Currency Cur(double x) { return Currency::FromDouble(x); }

// Character k (1-based) of a flag string; "" past its end.
inline std::string Drapeau(const std::string& drapeaux, size_t k) {
  return CharMid(drapeaux, k, 1);
}

// Character k replaced by c; a string too short is left as it is.
inline void PoseDrapeau(std::string& drapeaux, size_t k, std::string_view c) {
  if (CharLength(drapeaux) < k) return;
  drapeaux = CharLeft(drapeaux, k - 1) + std::string(c) + CharMid(drapeaux, k + 1);
}

// base x taux / 100 rounded to the cent, the product exact to four decimals first.
inline Currency Pourcent(Currency base, Currency taux) {
  return ArrondiCur((base * taux).ToDouble() / 100, 2);
}

// The weekly-hours percentage of CalcHS_Hebdo applied to a base; 99999 (or -99999) stands for a gap
// of 0 hours, which leaves no base.
inline Currency SelonHeures(Currency base, Currency pourcentage) {
  if (pourcentage == Entier(99999) || pourcentage == Entier(-99999)) return Currency();
  return Pourcent(base, pourcentage);
}

inline bool Contient(const std::string& texte, std::string_view mot) {
  return texte.find(mot) != std::string::npos;
}

}  // namespace remuvax::lignes

#endif  // REMUVAX_KERNEL_OUTILS_LIGNES_H_
