// Working values of the contributions pass (Calcule_Charges), shared by its groups and never read
// by another pass. Each field's comment names the group that sets it and the groups that read it.
#ifndef REMUVAX_DRIVER_ETAT_CHARGES_H_
#define REMUVAX_DRIVER_ETAT_CHARGES_H_

namespace remuvax {

struct EtatCharges {};

}  // namespace remuvax

#endif  // REMUVAX_DRIVER_ETAT_CHARGES_H_
