// Small text and date helpers: building a date, French month names, padding, number formatting with
// a format text, substring search. Every length and position counts characters, not bytes.
#ifndef REMUVAX_RUNTIME_UTILS_STRING_H_
#define REMUVAX_RUNTIME_UTILS_STRING_H_

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "runtime/currency.h"
#include "runtime/variant.h"

namespace remuvax {

// The date serial of day/month/year; an invalid date (29 February 2021, month 0) raises error 13.
double ConstruitDate(int16_t day, int16_t month, int16_t year);

// The French name of a month ("Janvier" ... "Décembre"), followed by two blanks and the year when
// the year is 1991 or later ("Août  2020"). A month below 1 raises error 5; above 12 gives "".
std::string NomMois(int16_t month, int16_t year);

// The text followed by blanks up to `length` characters; a text that long or longer is unchanged.
std::string CompleteDroite(std::string_view text, int16_t length);

// "$" for the empty text, else the text itself.
std::string VideEnDollar(std::string_view text);

// A number written with a format text, with the regional decimal comma, as the language's Format:
// "0" is a digit always written, "#" a digit written when significant, "." the decimal separator
// ("0.00", "0.000", "0", "00", "0000.000", "###0.00", "#####0.00"). Rounds half away from zero on
// the decimal value (a double through its 15-significant-digit form, so 2.675 gives "2,68"); a
// negative value keeps its minus sign even when it rounds to zero ("-0,00"). The empty value counts
// as 0; text that is not a number comes back unchanged; Null raises error 94; an empty format gives
// the plain text of the value; a format with other characters raises error 5.
std::string FormatRegional(const Variant& value, std::string_view format);
std::string FormatRegional(Currency value, std::string_view format);
std::string FormatRegional(double value, std::string_view format);

// FormatRegional with every "," replaced by ".": the form of numbers in exported texts, whatever
// the regional settings ("0.00" of 1234.5 gives "1234.50").
std::string FormatPoint(const Variant& value, std::string_view format);
std::string FormatPoint(Currency value, std::string_view format);
std::string FormatPoint(double value, std::string_view format);

// Every element becomes "".
void RazTabStr(std::span<std::string> values);

// The 1-based character position of the first occurrence of `searched` in `text` at or after the
// character `start`, case-sensitive; 0 when absent, when `text` is empty or when start is past its
// end; `start` itself for an empty searched text. A start below 1 raises error 5.
int16_t Position(int16_t start, std::string_view text, std::string_view searched);

// The first occurrence of `marque` in `texte` replaced by `valeur` (the text unchanged without
// one), as the message templates fill their "<BASE>" and "<TAUX>"; returns the marker's Position
// (0 when absent).
int16_t RemplaceMarque(std::string& texte, std::string_view marque, std::string_view valeur);

}  // namespace remuvax

#endif  // REMUVAX_RUNTIME_UTILS_STRING_H_
