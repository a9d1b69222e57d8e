// Small helpers of the line writers: whole amounts and single characters of a flag string.
#ifndef REMUVAX_KERNEL_OUTILS_LIGNES_H_
#define REMUVAX_KERNEL_OUTILS_LIGNES_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/currency.h"
#include "runtime/text.h"

namespace remuvax::lignes {

inline Currency Entier(int64_t n) { return Currency::FromInt(n); }

// Character k (1-based) of a flag string; "" past its end.
inline std::string Drapeau(const std::string& drapeaux, size_t k) {
  return CharMid(drapeaux, k, 1);
}

// Character k replaced by c; a string too short is left as it is.
inline void PoseDrapeau(std::string& drapeaux, size_t k, std::string_view c) {
  if (CharLength(drapeaux) < k) return;
  drapeaux = CharLeft(drapeaux, k - 1) + std::string(c) + CharMid(drapeaux, k + 1);
}

inline bool Contient(const std::string& texte, std::string_view mot) {
  return texte.find(mot) != std::string::npos;
}

}  // namespace remuvax::lignes

#endif  // REMUVAX_KERNEL_OUTILS_LIGNES_H_
