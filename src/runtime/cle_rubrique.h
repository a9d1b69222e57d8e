// Pay-item keys. A key is a Variant holding a number (1210) or a text ("1210", "115A", "ICCSG",
// "1109R"). The empty value, Null, the number 0 and the empty text "" all mean "no item".
//
// Keys compare as numbers unless the caller asks for text: "1210" and 1210 are the same item. A key
// whose text is not a number never equals a number and never raises a type mismatch: "115A" is
// simply not 1150. Prefix tests ("149", "980", "15") look at the leading characters of the key's
// text.
#ifndef REMUVAX_RUNTIME_CLE_RUBRIQUE_H_
#define REMUVAX_RUNTIME_CLE_RUBRIQUE_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/variant.h"

namespace remuvax {

// True for the empty value, Null, a number equal to 0 and the empty text.
bool EstSansRubrique(const Variant& cle);

// A slot of the standing elements or of the entered variables that holds no item: the keys above,
// and a text that reads as the number 0 ("0", which the loader puts in unused slots), since the
// language compares such a text with 0 as a number. The one rule of every free-slot search and of
// the packing of the entered variables.
bool EmplacementLibre(const Variant& cle);

// The key's text, as catalogue lookups and text comparisons use it: a number without leading blank
// and with a point decimal (1210 gives "1210"), a text unchanged, "" for the empty value and Null.
std::string TexteCle(const Variant& cle);

// The key's number: the value of a number, or of a text that reads as a number (blanks around
// allowed, as the language converts text); no value for any other key, the empty value included.
std::optional<double> NombreCle(const Variant& cle);

// The key above a number, as the language compares an item key with a number: a text key that is
// not a number ("115A") is above any number; no item (0, "", empty) is above none. Never raises.
bool CleAuDessusDe(const Variant& cle, double seuil);

// The key compared as a number: true when it reads as `nombre`. Never raises.
bool CleEgale(const Variant& cle, double nombre);

// Two keys compared as numbers when both read as numbers, else as texts (case-sensitive). A number
// never equals a text that is not a number.
bool ClesEgales(const Variant& a, const Variant& b);

// Two keys compared by their texts (case-sensitive): "0100" is not "100".
bool ClesEgalesTexte(const Variant& a, const Variant& b);

// True when the key's text begins with `prefixe` (compared as text, case-sensitive).
bool CleCommencePar(const Variant& cle, std::string_view prefixe);

// The number that the first n characters of the key's text read as, as the language's Val reads it
// ("1650" and 3 give 165; "115A" and 4 give 115; "ICCSG" gives 0). Never raises.
double NombreDebutCle(const Variant& cle, size_t n);

}  // namespace remuvax

#endif  // REMUVAX_RUNTIME_CLE_RUBRIQUE_H_
