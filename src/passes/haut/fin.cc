// Upper pass, final steps: part-time supplement, miscellaneous items, gross difference, daily
// allowances.
#include "passes/haut/passe_haut.h"

namespace remuvax {

// Each final step is a kernel procedure run under the pass's error mode: an error abandons that
// procedure only, and the pass goes on with the next one.
void PasseHaut::EtapesFinales() {
  Calc& c = c_;
  etape_ = "FIN";
  Essaie([&] { c.LibelleNBI_IR(); });
  Essaie([&] { c.EcranDivers(); });
  // An entered variable of an item 149x already carries the gross difference.
  if (!c.ExisteVariable149()) Essaie([&] { c.CalcEcartBrut(); });
  Essaie([&] { c.EcritLignesRub(); });
  Essaie([&] { c.CalcIJSS(); });
}

}  // namespace remuvax
