// Lower pass: taxable split, net pay, withholding tax at source and the information lines.
#include "passes/passe_bas.h"

namespace remuvax {

void PasseBas::RepartitionImposable() {}

void PasseBas::NetEtPrelevement() {}

void PasseBas::LignesInformation() {}

}  // namespace remuvax
