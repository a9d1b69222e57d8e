// Contributions pass: the social-security, CNRACL and IRCANTEC bases and the element amounts in them.
#include "passes/passe_charges.h"

namespace remuvax {

void PasseCharges::ElementsEtMontantsSaisis() {}

void PasseCharges::BasesSecuriteSociale() {}

void PasseCharges::ElementsDansBases() {}

}  // namespace remuvax
