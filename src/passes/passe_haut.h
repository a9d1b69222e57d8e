// The upper pass (Calcule_Haut): the base salary and its companions, regularisations and back pay,
// family supplement and residence allowance, hours, the entered variables and the employee's
// standing pay elements. One member function per step of the pass; the steps share the Calc state
// (a friend's reference) and the pass's error mode: a run-time error is recorded, logged and the
// pass goes on with the next statement group.
#ifndef REMUVAX_PASSES_PASSE_HAUT_H_
#define REMUVAX_PASSES_PASSE_HAUT_H_

#include <cstdint>
#include <functional>

#include "driver/calc.h"

namespace remuvax {

class PasseHaut {
 public:
  explicit PasseHaut(Calc& calc) : c_(calc) {}

  // Runs the main sequence; always 0 (the driver learns of an error through the last error text).
  int16_t Execute();

 private:
  // Runs one statement group of the sequence under the pass's error mode.
  void Essaie(const char* etape, const std::function<void()>& groupe);

  // Base salary (haut_salaire_base.cc).
  void EtapeA();  // absence flag, standing monthly hours, housing values
  void EtapeB();  // base salary set-up: items 2, 3, 4/5, 7; cells 2 and 9; index-100 values
  void EtapeC();  // fixed-salary line and its absence line
  void EtapeD();  // monthly index salary, second index, index-100 change
  void EtapeE();  // working-time share (cell 93)
  void EtapeF();  // index-salary line and its label

  // Index lines and regularisations (haut_indices.cc).
  void EtapeG();  // previous-index lines
  void EtapeH();  // NBI and base-salary regularisations
  void EtapeI();  // option-dependent index-salary lines
  void EtapeK();  // NBI line and back-pay records
  void EtapeM();  // differential index line (item 40)
  void EtapeN();  // item 600

  // Family supplement and residence allowance (haut_famille_residence.cc).
  void EtapeJ();

  // Hours (haut_heures.cc).
  void EtapeO();   // contribution line on the variable and hours pay (item 8029)
  void EtapeP();   // standing monthly hours as entered items
  void EtapeQ();   // hours entries, complementary hours and overtime lines
  void EtapeQ3();  // overtime hourly rates

  // Entered variables of the period (haut_variables.cc).
  void EtapeS();

  // Standing pay elements, in the walk mPassageVar names (haut_elements.cc).
  void EtapeT();

  // Final steps (haut_fin.cc).
  void EtapesFinales();

  Calc& c_;
};

}  // namespace remuvax

#endif  // REMUVAX_PASSES_PASSE_HAUT_H_
