// Small helpers of the line writers: item keys read as numbers or as their leading characters,
// rounding back to an amount, and one character of a flag string.
#ifndef REMUVAX_KERNEL_OUTILS_LIGNES_H_
#define REMUVAX_KERNEL_OUTILS_LIGNES_H_

#include <cstdint>
#include <optional>
#include <string>

#include "runtime/currency.h"
#include "runtime/text.h"
#include "runtime/utils_number.h"
#include "runtime/variant.h"

namespace remuvax::lignes {

// The key as text, a number without decimals written plainly ("1650", "115A").
inline std::string TexteCle(const Variant& cle) { return cle.ToInvariantText(); }

// The key's number; none for a text key that is not a number ("115A"), so that such a key never
// equals a number.
inline std::optional<double> NumeroCle(const Variant& cle) {
  if (cle.IsNumberKind()) return cle.ToDouble();
  if (cle.IsString()) return ParseNumber(cle.string_value());
  return std::nullopt;
}

inline bool CleEgale(const Variant& cle, double numero) {
  std::optional<double> n = NumeroCle(cle);
  return n && *n == numero;
}

// The number read from the first n characters of the key ("1650" and 3 give 165).
inline double DebutCle(const Variant& cle, size_t n) { return Val(CharLeft(TexteCle(cle), n)); }

inline bool CleCommencePar(const Variant& cle, std::string_view debut) {
  return TexteCle(cle).starts_with(debut);
}

// Arrondi's result, which always fits an amount when its argument does.
inline Currency ArrondiCur(Currency valeur, int32_t decimales) {
  return Currency::FromDouble(Arrondi(valeur, decimales));
}
inline Currency ArrondiCur(double valeur, int32_t decimales) {
  return Currency::FromDouble(Arrondi(valeur, decimales));
}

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
