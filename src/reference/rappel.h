// One back-pay record of a payslip: the pre-calculation creates one for each entered variable of
// the back-pay item, and the upper pass writes each as a line of that item, in the order they were
// made.
#ifndef REMUVAX_REFERENCE_RAPPEL_H_
#define REMUVAX_REFERENCE_RAPPEL_H_

#include <string>

#include "runtime/currency.h"

namespace remuvax {

struct clsRappel {
  Currency Base_Ouv;     // base of the back pay; 0 leaves Montant_Ouv unscaled
  Currency Montant_Ouv;  // amount before the working-time share (the line gets it scaled)
  Currency Taux_Ouv;
  std::string libelle;          // label of the line; empty: the item's label
  double Rappel_Per_Debut = 0;  // period the back pay covers
  double Rappel_Per_Fin = 0;
};

}  // namespace remuvax

#endif  // REMUVAX_REFERENCE_RAPPEL_H_
