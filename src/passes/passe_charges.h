// The contributions pass (Calcule_Charges): the gross salary line, the allowances that depend on
// it, the contribution bases and the employee and employer contributions, and the values it leaves
// for the lower pass. One member function per group of its chain; the first run-time error stops
// the pass (-4000) with the lines already written kept.
#ifndef REMUVAX_PASSES_PASSE_CHARGES_H_
#define REMUVAX_PASSES_PASSE_CHARGES_H_

#include <cstdint>

#include "driver/calc.h"
#include "runtime/currency.h"

namespace remuvax {

class PasseCharges {
 public:
  explicit PasseCharges(Calc& calc) : c_(calc) {}

  // Runs the opening, the chain of groups and the closing; 0, or -4000 after a run-time error.
  int16_t Execute();

 private:
  // Tests drive the frame and the groups one by one.
  friend class PasseChargesTestAccess;

  // Frame (charges_sequence.cc).
  void Ouverture();         // minimum wage of the month, index-100 value, the "149" flag
  void Chaine();            // the groups, in order
  void RazLigneCharges();   // line fields cleared between the groups
  void Ligne1129Cumulee();  // the accumulated item-1129 line
  void Cloture();           // closing adjustments
  // Makes catalogue item `rubrique` the current item.
  void Lit(int32_t rubrique);

  // Absences, gross difference and the gross salary line (charges_brut.cc).
  void DeductionsAbsences149();  // entered "149" absence deductions
  void EcartBrut();              // gross difference
  void Rubrique985();            // contribution complement
  void IndemniteCompensatriceCSG();
  void Rubrique79();
  void SalaireBrut();  // housing benefit, item 8806, gross salary item 99 and its variation check

  // Entered values routed to working fields and the standing elements of the pass
  // (charges_routage.cc).
  void RoutageSaisies();

  // CSG base and items 400 and 401 (charges_csg.cc).
  void BaseCSG();

  // Contribution bases (charges_bases.cc).
  void ElementsEtMontantsSaisis();  // standing elements and entered amounts scan
  void BasesSecuriteSociale();      // social-security, CNRACL and IRCANTEC bases
  void ElementsDansBases();         // index salary and element amounts into the bases

  // Employer lines and civil-servant pension (charges_fonctionnaires.cc).
  void LignesPatronalesFonctionnaires();
  void RAFPNonPlafonnee();  // status 4: item 1215 on cell 56, in place of the element scan

  // General scheme, low-pay reduction and complementary pension (charges_regime_general.cc).
  void RegimeGeneral();

  // Housing fund, transport and work accidents (charges_transport.cc).
  void FondsLogement();
  void TransportAdditionnel();
  void TransportEtAccidentsTravail();

  // Entered variables and standing elements of position "C", values for the lower pass
  // (charges_elements.cc).
  void VariablesPositionC();
  void ElementsPositionC();
  void ReportsVersBas();
  void CompacteVariables();  // the entered variables left packed for the lower pass
  // The line completion of the contribution items: employer amounts and cells, then the employer
  // line writer.
  void CompleteLigneCotisation();

  Calc& c_;

  // Values of one run of the pass. The monthly minimum wage: item 1's fourth value, else 39 hours a
  // week at the hourly minimum wage (set by the opening; read by the CSG group). Whether an entered
  // variable's item begins with "149" (set by the opening; decides the gross difference). The
  // amount of the accumulated item-1129 line (set by the entered-value routing; written and cleared
  // by the chain).
  Currency smicMensuel_;
  bool existeVariable149_ = false;
  Currency cumul1129_;
};

}  // namespace remuvax

#endif  // REMUVAX_PASSES_PASSE_CHARGES_H_
