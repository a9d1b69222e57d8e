// Working values of the contributions pass (Calcule_Charges), shared by its groups and never read
// by another pass. Each field's comment names the group that sets it and the groups that read it.
#ifndef REMUVAX_DRIVER_ETAT_CHARGES_H_
#define REMUVAX_DRIVER_ETAT_CHARGES_H_

#include "runtime/currency.h"

namespace remuvax {

struct EtatCharges {
  // Sum of the entered rates of item 1209 (its reference hours): set by the contributions pass's
  // entered-variable intake; read by CalcHS_Hebdo, which the same pass calls, in place of the
  // reference hours when it is not 0.
  Currency mMtTravailReglesCharges1;
};

}  // namespace remuvax

#endif  // REMUVAX_DRIVER_ETAT_CHARGES_H_
