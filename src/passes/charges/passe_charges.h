// The contributions pass (Calcule_Charges): the gross salary line, the allowances that depend on
// it, the contribution bases and the employee and employer contributions, and the values it leaves
// for the lower pass. One member function per group of its chain; the first run-time error stops
// the pass (-4000) with the lines already written kept.
//
// This folder holds the contributions pass: this class, its sequence (sequence.cc) and one file per
// step group.
#ifndef REMUVAX_PASSES_CHARGES_PASSE_CHARGES_H_
#define REMUVAX_PASSES_CHARGES_PASSE_CHARGES_H_

#include <cstdint>

#include "driver/calc.h"
#include "runtime/currency.h"
#include "runtime/variant.h"

namespace remuvax {

class PasseCharges {
 public:
  explicit PasseCharges(Calc& calc) : c_(calc) {}

  // Runs the opening, the chain of groups and the closing; 0, or -4000 after a run-time error.
  int16_t Execute();

 private:
  // Tests drive the frame and the groups one by one.
  friend class PasseChargesTestAccess;
  friend class RegimeGeneralTestAccess;
  friend class PasseCSGTestAccess;
  friend class ChargesBrutTestAccess;
  // The lower pass prices its own standing elements by the same sub-codes (MethodeElementBas).
  friend class PasseBas;

  // Frame (sequence.cc).
  void Ouverture();         // minimum wage of the month, index-100 value, the "149" flag
  void Chaine();            // the groups, in order
  void RazLigneCharges();   // line fields cleared between the groups
  void Ligne1129Cumulee();  // the accumulated item-1129 line
  void Cloture();           // closing adjustments
  // Makes catalogue item `rubrique` the current item.
  void Lit(int32_t rubrique);
  // When the catalogue lacks item `rubrique`, which the payslip needed, says in the log (level 0)
  // and in the payslip's messages what the payslip lost by it (`effet`).
  void SignaleSiAbsente(int32_t rubrique, const std::string& effet);

  // Absences, gross difference and the gross salary line (brut.cc).
  void DeductionsAbsences149();      // entered "149" absence deductions
  void DeductionAbsence(int16_t i);  // the deduction line of entered variable i
  void EcartBrut();                  // gross difference
  void Rubrique985();                // contribution complement
  // The CSG compensation allowance and its back pay (iccsg.cc).
  void IndemniteCompensatriceCSG();
  void Rubrique79();
  void SalaireBrut();  // housing benefit, item 8806, gross salary item 99 and its variation check

  // Entered values routed to working fields and the standing elements of the lower position whose
  // amounts count in the CSG base (routage.cc).
  void RoutageSaisies();
  // One row of the routing table: the entered item and what its entry `i` sets.
  struct RoutageVariable {
    int32_t rubrique;
    void (*applique)(PasseCharges& passe, int16_t i);
  };
  // The row of an entered item, or null for an item the table does not route.
  static const RoutageVariable* RoutageDe(const Variant& rubrique);
  // Entry i's base, or when it is 0 the base last month's cells give (items 1129 and 11210).
  Currency BaseSaisieOuMoisPrecedent(int16_t i) const;
  // The base field of contribution item `noRubCalc` (104 to 125) that a routed amount goes to;
  // null for an item without one.
  Currency* BaseElementDe(int16_t noRubCalc);
  // The item switch: mMontantSaisi into the base field of mNoRubCalc; true when routed. Clears
  // both.
  bool RouteMontantSaisi();
  void ElementsPositionBas();  // the 40 standing elements, lower position priced for the CSG
  void MethodeElementBas();    // line values of a lower-position element by its method number
  // Its base prorated (out of 30 less `joursDeduits`, the 60ths of item 60, the absences and the
  // working-time share) and its amounts; the lower pass uses it with its own day count.
  void CompleteElementBas(Currency joursDeduits);

  // CSG base and items 400 and 401 (csg.cc): the "CSGTOT" total, the CSG rates, the base
  // chosen by code 26 or by the index-bonus and minimum-wage test, the reduced-rate base, the hours
  // of presence, the 100 % base and the CRDS base.
  void BaseCSG();
  // The base that code 26 chooses: true with mBase set when a case of the table applies.
  bool BaseCSGParCode(Currency totalCSG);
  // The CSG base when no case of code 26 applies; `deduit` is the index-bonus amount set aside.
  void BaseCSGTestSmic(Currency totalCSG, Currency& deduit);
  // The CRDS base of cell 76 and the closing of the group.
  void BaseCRDS(Currency totalCSG, Currency deduit);

  // Standing elements and entered amounts scan (elements_saisis.cc): employer-rate
  // coefficients, amounts of items 1025, 1011, 1013, 1015, 1021, 1026, 1209, hours and ceiling.
  void ElementsEtMontantsSaisis();
  void CoefficientsCharges();
  void MontantsSaisis();
  void ElementsCharges();
  void Element1025(Currency montant);
  void Element1011(Currency montant);  // its limits by sub-code
  void Element1013(Currency montant);
  void Element1021(Currency montant);
  void Element1026();  // the reduction coefficient
  // The minimum-wage amount of sub-code 35: the monthly reference above 151.67 hours, else the
  // hours at the hourly minimum wage.
  Currency SmicSousCode35() const;
  void HeuresEtPlafond();

  // Contribution bases (bases.cc).
  void BasesSecuriteSociale();  // social-security, CNRACL and IRCANTEC bases
  // Base resets by the employee's codes, the CNRACL base from index points, entered bases and
  // element amounts into the bases.
  void ElementsDansBases();
  void VariablesDansBases();
  void ElementsBases();
  // cellule prorated by the weekly hours against the reference hours, `fixe` kept out of it.
  Currency ProrataHebdo(Currency cellule, Currency fixe, Currency reference) const;

  // Employer lines and civil-servant pension (fonctionnaires.cc).
  void LignesPatronalesFonctionnaires();
  void RAFPNonPlafonnee();  // status 4: item 1215 on cell 56, in place of the element scan
  // A status-9 employee priced as a titular from here on; true when converted.
  bool ConversionStatut9();
  // The item's employer rate times coefficients 1 and 2.
  Currency TauxPatronalCoefficients() const;
  void Rubrique106();     // social security on civil-servant pay, its employer base in cell 90
  void Rubrique107NBI();  // social security on the NBI part (cell 85)
  void Rubrique109();     // family allowance on item 106's employer base
  void Rubrique124();     // validation capital, with the comment of what remains
  void Rubrique131();     // employer lines on the pension base (cell 20)
  void Rubrique121();
  void Rubrique146();
  void RAFP();              // additional pension on bonuses, capped at 20 % of the index salary
  void RedressementRAFP();  // its manual adjustment line
  void Rubrique1216();      // additional pension on the time-savings account bonus (cell 187)

  // Civil-servant pension (pension_cnracl.cc): items 120 and 1207, called by the employer
  // lines of titulars and, for an employee with a pension base, by the general-scheme lines.
  void PensionsFonctionnaires();
  void Rubrique120();
  void Rubrique1207();
  // The surcharge item 1208 and its back pay; `taux120`: the worker rate of item 120.
  void Surcotisation(Currency taux120);

  // General scheme (regime_general.cc): the sequence, the pay bands, total pay and item
  // 111, capped pay, family allowances.
  void RegimeGeneral();
  void TranchesSalaire();
  void SecuriteSocialeTotalite();
  void Rubrique111();
  void SecuriteSocialePlafonnee();
  void AllocationsFamiliales();
  // The item of a general-scheme line: `base`, the contract item `contrat` + element 4 for codes 20
  // to 29, then the contract variant + `decalage`.
  int32_t RubriqueRegime(int32_t base, int32_t contrat, int32_t decalage) const;
  // Value k (1 to 5) of the current item.
  Currency ValeurRubrique(int k) const;

  // Family benefits, the low-pay reduction and its back pay (reduction.cc).
  void PrestationsFamiliales();
  void ReductionBasSalaires(Currency tauxPrestations);
  void RappelReduction();

  // Complementary pension of contract staff (ircantec.cc): first bracket, second bracket
  // and compensation fund.
  void RetraiteTrancheA();
  void RetraiteTrancheB();
  // Loads the status-3 variant of `base` (base & "3") when the catalogue has it, else `base`.
  void LitVarianteStatut(int32_t base);
  // The line goes back under `base` after a status variant.
  void RetourRubriqueBase(int32_t base);

  // Housing fund, transport and work accidents (transport.cc).
  void FondsLogement();
  void TransportAdditionnel();
  void TransportEtAccidentsTravail();
  void Transport();
  void AccidentsTravail();
  // The item of a housing-fund, transport or work-accident line: `base`, the variant `variante` +
  // (element 4 - 19) for codes 20 to 29, the chosen item-106 variant (when `avec106`) and the
  // contract variant.
  int32_t RubriqueVariante(int32_t base, int32_t variante, bool avec106) const;

  // Entered variables of position "C", values for the lower pass and the contribution-line writer
  // (elements.cc); the standing elements of position "C" (codes_base.cc).
  void VariablesPositionC();
  void VariablePositionC(int16_t i);  // entered variable i, when its item is of position "C"
  // Its base by the item's method (true when the method is one of the table's) or by its entry
  // type.
  bool BaseParMethode(int16_t i);
  void BaseParTypeSaisie(int16_t i);
  void ElementsPositionC();
  void ReportsVersBas();
  void CompacteVariables();  // the entered variables left packed for the lower pass
  // The contribution-line writer: rates and amounts from the item's first two values, the sums by
  // cell of the entered variables' lines, the validation bases of item 124, then the employer line
  // writer.
  void CompleteLigneCotisation();
  void SommeLigneVariable();  // the writer's sums by cell while the entered variables are priced

  // Standing elements of this position (codes_base.cc): the base codes of the method
  // text, the base by sub-code, the element's line with its floor and ceiling and its completion.
  void CodesBaseGroupe1();
  void CodesBaseGroupe2();
  void BaseParSousCode();
  void LigneElement();
  void PlancherPlafond();
  void SuiteLigneElement();

  Calc& c_;

  // Values of one run of the pass. The monthly minimum wage: item 1's fourth value, else 39 hours a
  // week at the hourly minimum wage (set by the opening; read by the CSG group). Whether an entered
  // variable's item begins with "149" (set by the opening; decides the gross difference). The
  // amount of the accumulated item-1129 line (set by the entered-value routing; written and cleared
  // by the chain).
  Currency smicMensuel_;
  bool existeVariable149_ = false;
  Currency cumul1129_;
  Currency cumul11210_;  // the same for item 11210 (routing group; read by the transport group)
  // 1 only while the entered variables of position "C" are priced (set by that group): the writer
  // then keeps the sums below and the first social-security bases for the lower pass.
  int16_t mTopBoucleVariables = 0;
  // Amounts of those lines by cell: employer amounts on ZP 53, 61, 62, 63, 64, 65 and worker
  // amounts on ZO 44, 45, 55 (set by the writer; read by the values carried to the lower pass).
  struct SommesChargesVariables {
    Currency zp53, zp61, zp62, zp63, zp64, zp65;
    Currency zo44, zo45, zo55;
  };
  SommesChargesVariables sommes_;
  // The element being lined is an overtime element whose rates were taken as percentages x 100
  // (set by the element's line; read by its completion).
  bool elementHeuresSup_ = false;
};

}  // namespace remuvax

#endif  // REMUVAX_PASSES_CHARGES_PASSE_CHARGES_H_
