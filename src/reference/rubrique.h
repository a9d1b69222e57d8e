// One pay item of the employer's catalogue. The catalogue loader fills it once; from then on it is
// only read. Fields keep the catalogue's column names and are read and written directly (they are
// the record's getters and setters); none of them transforms what it stores.
#ifndef REMUVAX_REFERENCE_RUBRIQUE_H_
#define REMUVAX_REFERENCE_RUBRIQUE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/currency.h"

namespace remuvax {

// Pay-item keys are text: "1210", "115A", "ICCSG". A key made only of the digits 0 to 9 (one to
// nine of them, no sign, no blank) is numeric and this returns its number; any other key returns
// nothing.
inline std::optional<int32_t> NumeroRubrique(std::string_view cle) {
  if (cle.empty() || cle.size() > 9) return std::nullopt;
  int32_t numero = 0;
  for (char c : cle) {
    if (c < '0' || c > '9') return std::nullopt;
    numero = numero * 10 + (c - '0');
  }
  return numero;
}

struct Rubrique {
  // Every field back to its default: texts empty, numbers 0, the flag false, BCOT six spaces.
  void Raz() { *this = Rubrique(); }
  // The number of the key when it is numeric (see NumeroRubrique).
  std::optional<int32_t> Numero() const { return NumeroRubrique(CLERUB); }

  Currency VAL6;
  Currency VAL7;
  Currency VAL8;
  Currency VAL9;
  Currency VAL10;
  int16_t RUBLIE = 0;  // number of a linked pay item
  std::string BASEREF;
  int16_t BASEREFNEG = 0;
  std::string METHODE;   // first method text
  std::string METHODE2;  // second method text (options)
  std::string POSRUB;
  std::string ORDRE;
  std::string MOTCLE;
  std::string TRIERUB;
  int16_t NUMEDIT = 0;
  std::string OBS2;
  bool VERSEXCEPTDSN = false;
  std::string GROUPE;   // article group
  std::string CLERUB;   // the pay-item key
  std::string libelle;  // label of the item's payslip lines
  Currency TOUV;        // employee rate, a percentage
  Currency TPAT;        // employer rate, a percentage
  std::string TTYPE;    // amount type then direction code
  std::string ARTICLE;  // budget article
  Currency ZO;          // cumulative cell of the employee amount (0 = none)
  Currency ZP;          // cumulative cell of the employer amount
  Currency ZB;          // cumulative cell of the base
  std::string FOUR;
  std::string BCOT = "      ";  // one flag per running total of the line writer
  Currency T3;
  Currency T4;
  std::string URSSAF;
  Currency PREV;       // provident contribution rate, a percentage
  std::string SAISIE;  // entry type then print code
};

// One budget-article group (a row of QIRGPRUBART).
struct GroupeArticle {
  void Raz() { *this = GroupeArticle(); }

  std::string GROUPE;
  std::string NOMEN;
  std::string ART_A1;
  std::string ART_A2;
  std::string ART_R1;
  std::string ART_R2;
  std::string ART_R3;
};

}  // namespace remuvax

#endif  // REMUVAX_REFERENCE_RUBRIQUE_H_
