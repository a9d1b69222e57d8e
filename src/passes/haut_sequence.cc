// The upper pass's main sequence: its phases in order, each statement group under the pass's error
// mode so that a failing step leaves the message and the pass goes on.
#include "passes/passe_haut.h"

namespace remuvax {

int16_t Calc::Calcule_Haut() { return PasseHaut(*this).Execute(); }

void PasseHaut::Essaie(const char* etape, const std::function<void()>& groupe) {
  c_.ReprendSurErreur(etape, groupe);
}

// The steps run in the order of the main sequence; the conditions that choose between the fixed
// and the index salary paths come with the steps that need them.
int16_t PasseHaut::Execute() {
  c_.mNomProcedure = "TABLE2_METHODE";
  c_.mNomProcedure = "PRECALCUL";
  Essaie("A", [this] { EtapeA(); });
  c_.mNomProcedure = "SALAIRE_BASE";
  Essaie("B", [this] { EtapeB(); });
  Essaie("C", [this] { EtapeC(); });
  Essaie("D", [this] { EtapeD(); });
  Essaie("E", [this] { EtapeE(); });
  Essaie("F", [this] { EtapeF(); });
  Essaie("K", [this] { EtapeK(); });
  Essaie("G", [this] { EtapeG(); });
  Essaie("H", [this] { EtapeH(); });
  Essaie("M", [this] { EtapeM(); });
  Essaie("I", [this] { EtapeI(); });
  Essaie("J", [this] { EtapeJ(); });
  Essaie("N", [this] { EtapeN(); });
  c_.mPassageVar = 1;
  Essaie("T", [this] { EtapeT(); });
  Essaie("P", [this] { EtapeP(); });
  Essaie("S", [this] { EtapeS(); });
  Essaie("Q", [this] { EtapeQ(); });
  Essaie("Q3", [this] { EtapeQ3(); });
  Essaie("O", [this] { EtapeO(); });
  c_.mPassageVar = 2;
  Essaie("T", [this] { EtapeT(); });
  Essaie("finales", [this] { EtapesFinales(); });
  return 0;
}

}  // namespace remuvax
