// Working values of the contributions pass (Calcule_Charges), shared by its groups and never read
// by another pass. Each field's comment names the group that sets it and the groups that read it.
#ifndef REMUVAX_DRIVER_ETAT_CHARGES_H_
#define REMUVAX_DRIVER_ETAT_CHARGES_H_

#include <cstdint>

#include "runtime/currency.h"

namespace remuvax {

struct EtatCharges {
  // Sum of the entered rates of item 1209 (its reference hours): set by the contributions pass's
  // entered-variable intake; read by CalcHS_Hebdo, which the same pass calls, in place of the
  // reference hours when it is not 0.
  Currency mMtTravailReglesCharges1;
  // Year-to-date social-security base already counted (the larger of the capped and the total
  // bases): set and read by the bases group.
  Currency mCumulAnnuel;
  // Percentages taken off the social-security base and off IRCANTEC bracket B (element 1025): set
  // by the standing-element scan; read by the bases group.
  Currency mMontant1025;
  Currency mMontant1025b;
  // Employer-rate coefficient of the employee's elements: set by the standing-element scan and the
  // employer-line groups; read by the contribution groups; cleared at the pass's close.
  Currency mCoefCharges1;
  // 1 once the accumulated item-1129 line is written: set by the chain; read by the contribution
  // line completion and the transport groups.
  int16_t mTopRub1129 = 0;
};

}  // namespace remuvax

#endif  // REMUVAX_DRIVER_ETAT_CHARGES_H_
