// The delimited texts the engine hands to hosts (the payslip texts, the new-base text): fields and
// records are told apart by the characters of code 1 and 2 alone, with no escaping, so a field
// never holds either of them.
#ifndef REMUVAX_RUNTIME_TEXTE_DELIMITE_H_
#define REMUVAX_RUNTIME_TEXTE_DELIMITE_H_

#include <string>
#include <string_view>

namespace remuvax {

// The payslip texts end every field with the first and every line record with the second; the
// new-base text opens each record with the second and separates its fields with the first.
inline constexpr char kSeparateurChamp = '\x01';
inline constexpr char kSeparateurEnregistrement = '\x02';

// Appends `valeur` to the delimited text with each character of code 1 or 2 it holds written as a
// space, so that a label typed with one can neither end a field early nor start a record; true
// when one was replaced. Every field of every delimited text goes through here.
bool AjouteChamp(std::string& texte, std::string_view valeur);

}  // namespace remuvax

#endif  // REMUVAX_RUNTIME_TEXTE_DELIMITE_H_
