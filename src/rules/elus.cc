// Elected officials' allowance levy: the bracket of an amount in the scale loaded into mElus.
#include <string>

#include "driver/calc.h"
#include "kernel/nom_procedure.h"
#include "runtime/utils_number.h"
#include "runtime/variant.h"

namespace remuvax {

namespace {

// A bracket value as the lower pass reads it back: the plain text of the amount, read again as an
// amount and written again (decimal comma, no leading blank).
std::string TexteValeur(Currency valeur) {
  return Variant(StrToCur(Variant(valeur).ToText())).ToText();
}

}  // namespace

int16_t Calc::LireElu(Currency montant, std::string& plancher, std::string& plafond,
                      std::string& taux, std::string& constante) {
  const NomProcedure nomProcedure(mNomProcedure, "LireElu");
  // The first bracket whose ceiling reaches the amount; past the last one, row 15 (all zeros when
  // fewer brackets were loaded).
  for (int16_t i = 1; i <= kDerniereLigneElus; ++i) {
    plancher = TexteValeur(mElus[i][1]);
    plafond = TexteValeur(mElus[i][2]);
    taux = TexteValeur(mElus[i][3]);
    constante = TexteValeur(mElus[i][4]);
    if (mElus[i][2] >= montant) break;
  }
  return -1;
}

}  // namespace remuvax
