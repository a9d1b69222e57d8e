/*
 * Every test here rests on two readings of a key: NombreCle for its number, when it has one, and
 * TexteCle for its text. Number comparisons go through the first and text or prefix comparisons
 * through the second, so a key stored as a number and one stored as text agree wherever both read
 * as the same number.
 */
#include "runtime/cle_rubrique.h"

#include "runtime/text.h"

namespace remuvax {

bool EstSansRubrique(const Variant& cle) {
  if (cle.IsEmpty() || cle.IsNull()) return true;
  if (cle.IsString()) return cle.string_value().empty();
  if (cle.kind() == VarKind::kCurrency) return cle.currency_value() == Currency();
  if (cle.IsNumberKind()) return cle.ToDouble() == 0;
  return false;
}

bool EmplacementLibre(const Variant& cle) {
  if (EstSansRubrique(cle)) return true;
  if (!cle.IsString()) return false;
  const std::optional<double> numero = NombreCle(cle);
  return numero && *numero == 0;
}

bool CleAuDessusDe(const Variant& cle, double seuil) {
  if (EstSansRubrique(cle)) return false;
  const std::optional<double> numero = NombreCle(cle);
  return !numero || *numero > seuil;
}

std::string TexteCle(const Variant& cle) {
  if (cle.IsEmpty() || cle.IsNull()) return "";
  return cle.ToInvariantText();
}

std::optional<double> NombreCle(const Variant& cle) {
  if (cle.IsString()) return ParseNumber(cle.string_value());
  if (cle.IsNumberKind()) return cle.ToDouble();
  return std::nullopt;
}

bool CleEgale(const Variant& cle, double nombre) {
  std::optional<double> n = NombreCle(cle);
  return n && *n == nombre;
}

bool ClesEgales(const Variant& a, const Variant& b) {
  std::optional<double> na = NombreCle(a);
  std::optional<double> nb = NombreCle(b);
  if (na && nb) return *na == *nb;
  // Exactly one side reads as a number, so the keys differ. When neither does, the texts decide,
  // and two empty values both give "" and are equal.
  if (na.has_value() != nb.has_value()) return false;
  return TexteCle(a) == TexteCle(b);
}

bool ClesEgalesTexte(const Variant& a, const Variant& b) { return TexteCle(a) == TexteCle(b); }

bool CleCommencePar(const Variant& cle, std::string_view prefixe) {
  const std::string texte = TexteCle(cle);
  return std::string_view(texte).substr(0, prefixe.size()) == prefixe;
}

double NombreDebutCle(const Variant& cle, size_t n) { return Val(CharLeft(TexteCle(cle), n)); }

}  // namespace remuvax
