// The lower pass (Calcule_Bas): deductions, contributions on finished bases, CSG and CRDS, salary
// tax, overtime reductions, the employer summary lines, net pay, withholding tax and the foot of
// the payslip; CalculTotauxT4 closes it. One member function per group of its chain; the first
// run-time error stops the pass (-5000) with the lines already written kept.
//
// This folder holds the lower pass: this class, its sequence (sequence.cc) and one file per step
// group. It calls two members of the contributions pass, which runs before it (retenues.cc).
#ifndef REMUVAX_PASSES_BAS_PASSE_BAS_H_
#define REMUVAX_PASSES_BAS_PASSE_BAS_H_

#include <cstdint>
#include <string>

#include "driver/calc.h"

namespace remuvax {

class PasseBas {
 public:
  explicit PasseBas(Calc& calc) : c_(calc) {}

  // Runs the chain of groups; 0, or -5000 after a run-time error.
  int16_t Execute();

 private:
  // Tests drive the groups one by one.
  friend class PasseCSGTestAccess;
  friend class PasseNetTestAccess;
  friend class PasseApresNetTestAccess;
  friend class PasseBasCotisationsTestAccess;
  friend class PasseBasReprisesTestAccess;
  friend class PasseBasElementsTestAccess;
  friend class PasseBasPatronalTestAccess;
  friend class PasseBasAvantagesTestAccess;
  friend class PasseBasExonerationsTestAccess;
  friend class PasseBasHeuresSupTestAccess;
  friend class RegimeGeneralTestAccess;

  void Chaine();  // the groups, in order (sequence.cc)

  // Contributions on finished bases (cotisations.cc).
  // Makes the catalogue item `rubrique` the current item (mNoRubrique and LireRUBTab).
  void LitRubrique(int32_t rubrique);
  // One row of the entered-value intake: the entered item, the field it goes to and what of the
  // entry is taken (the base, the base added, the amount, or the rules of items 143, 3099, 1896).
  enum class Prise { Base, BaseAjoutee, Montant, BaseOuMontant143, CreditImpot3099, BaseElu };
  struct PriseSaisie {
    int32_t rubrique;
    Currency EtatBas::*champ;
    Prise prise;
  };
  static const PriseSaisie* PriseDe(const Variant& rubrique);
  void PriseValeursSaisies();     // entered values taken into the pass's fields
  void Patronales200Et201();      // employer contributions 200, 201, 2015
  void ContributionSolidarite();  // item 134's base and amount, held for later
  // Keeps the working line's base, rate and amount as the held solidarity line and clears it.
  void ReserveLigne134();
  void AssuranceChomage();    // items 143 and 144
  void LigneSolidarite();     // writes item 134 from the held values
  void Cotisations135A137();  // items 135, 136, 137
  // One of them: the item (or its variant by employee cell 22) priced on the base its method text
  // or its first value chooses, with employee cell k as its rate or amount, then its linked items.
  void Cotisation135A137(int32_t rubrique, int16_t k);
  // What the base codes "+RNB" and "-RNB" add or take off: the upper pass's NBI back pay.
  Currency RappelsNBIHaut() const;
  // The entered variables of items positioned "C" become contribution lines (only those of item
  // nRubFiltre when it is not 0, which it then clears); the entered items 290, 402 and 4008 go to
  // mMtRub290, mMtTravailChargesBas2 and mBaseRub4008. Without a restriction the lower position's
  // standing elements priced on their value 3 follow (CalcElementsValeur3).
  void VariablesEtElementsPositionC();
  // The line of entered variable i of a "C" item: its base (by the method when none was entered,
  // stored back), its entered amount, rate or catalogue rates; the variable is consumed.
  void LigneVariablePositionC(int16_t i);
  // A line for each standing element of the lower position whose item has a value 3 and whose base
  // by that value is not 0; an element that gets a line is consumed.
  void CalcElementsValeur3();
  // The shared base selectors of the lower pass. CalcBaseValeur3: mBase by the current item's value
  // 3 (1 to 11 but 6; any other value keeps the caller's mBase), plus the absences (cell 17) for a
  // sickness-insured item ("1" in URSSAF or "MAL" in the method); may set mSigneNBI to -1.
  // CalcBaseMethode: mBase by the item's method code ("9", "8", "6", "7", "A" on the entered base
  // of variable mEtapeFin, "5" that base itself), 0 for any other code.
  void CalcBaseValeur3();
  void CalcBaseMethode();
  void TaxeSurSalaires();       // item 147
  void ReductionBasSalaires();  // item 290
  void TaxePrevoyance();        // item 1475

  // CSG and CRDS lines (csg.cc): the non-deductible and deductible CSG on the normal base and
  // on the reduced-rate base, the lines of item 402 and the CRDS lines.
  void LignesCSGEtCRDS();
  // One CSG or CRDS line: base, rate and amount (rounded), the label and the flag of character 6
  // of the running-total flags ("1": non-deductible, "0": deductible); returns the amount.
  Currency LigneCSG(Currency base, Currency taux, const std::string& libelle, const char* drapeau);

  // Overtime (heures_sup.cc).
  void ReductionHeuresSup();     // items 11091 / 1109
  void PatronaleHeuresSup();     // item 11092
  void ExonerationDegressive();  // items 12111, 12112, 12113
  // The reduction rate of the current overtime item for the employee's status; the back-pay line
  // of a non-titular employee takes value 1 whatever value 4 holds.
  double TauxReductionHS(bool rappel) const;
  // The employer part of a reduction line (value 3 per overtime hour, taken off) and its cells.
  void PartPatronaleHS(Currency heures);
  // The month's reduction line, labelled `libelle` when that is not empty.
  void LigneReductionHS(const std::string& libelle);
  // The CSG rate `taux` applied to the tax-exempt overtime, on the CSG base share.
  Currency CsgSurExonere(Currency taux) const;
  // The back-pay line and its share of the annual tax-exempt ceiling `plafond`; `v1934` is item
  // 1934's first value, which chooses how the CSG on the exempt part is worked out.
  void RappelReductionHS(Currency plafond, Currency v1934);
  // The three exemption lines of one element 1211.
  void LignesExonerationDegressive();
  void ExonerationsHeuresSup();  // items 1209, 1210

  // Deductions (retenues.cc).
  void TotalRetenues();  // item 148
  void Rubrique149();
  // Standing elements of the lower position (pass digit 4, rate exceptions apart): each a line by
  // its sub-code (the same as the contributions pass's), prorated for absences, days at another
  // index and working time, or priced by its item's formula; the elected officials' elements 1890
  // and 1896 are collected into mValRub1898 and mBaseRub1896 instead.
  void ElementsPositionBas();
  void ElementPositionBas();  // the current element, its item read
  void ProrataElementBas();   // its base prorated and its amounts, when no amount is set yet
  // Take-back of the benefits in kind and the entered variables left for this pass
  // (avantages.cc): item 999 on cell 32, then each variable still in the table, in order.
  void RepriseAvantages();
  void RepriseAvantagesEnNature();  // item 999
  // Variable i: its dates and texts on the line, its value handed over or its line, then it is
  // consumed.
  void VariableRestante(int16_t i);
  // The entered items that only hand a value to later groups (193, 195, 1951, 1953, 196, the hours
  // balances 1914 to 1967, 191): true when the current item is one of them, its value handed over.
  bool LivreValeur(int16_t i);
  // Items 1932 and 1933: the missing base or rate from the stored 1931 line of the variable's
  // month, the rate carried divided by 100.
  void CorrectionPrelevement(int16_t i);
  // The line of variable i: the item read, priced by its formula or by its input type, written.
  void LigneVariableRestante(int16_t i);
  void PrixVariableRestante(int16_t i);
  void RetenueAbsenceSaisie(int16_t i);  // an entered "149" absence deduction without value 4

  // Take-backs and loans (reprises.cc).
  void RepriseSFT();  // family supplement take-back
  void Rubriques151A157();
  void PretsEtAvances();  // items 178 to 1869, taxable allowances cell

  // Net pay (net.cc).
  void RepartitionImposable();  // taxable split, elected officials, daily-allowance take-back
  // The elected officials' levy: lines 1897, 1896, 1898, 1899 and 1890, mMtEluBase3.
  void CalculElus();
  // The back-pay carry line, the advance 1718, the taxable base (cell 204), the net pay, the
  // withholding tax at source with its lines 1931, the sickness allowances' withholding, 1901 and
  // 1902, and the net pay line 190.
  void NetEtPrelevement();
  struct Prelevement;
  Currency NetDesLignes() const;
  void NetNegatif(Currency& net, const char* libelle);
  void SignalePrelevement(const std::string& texte);
  Currency BaseImposable(Currency ajustement);
  Prelevement CalculePrelevement(Currency baseImposable);
  void LignesPrelevement(const Prelevement& p, Currency& netApres);

  // The lines after the net pay (apres_net.cc): 981, taxable base 193, the elected officials'
  // 1898 and 1896, 1934, 19351, the tax credit 3099 and the year-to-date taxable base 194; and
  // the four lines that close the pass, 19227, 19228, 19257 and 19237.
  void LignesApresNet();
  void LignesCloture();
  void LignesInformation();  // items 1953, 195, 1951, 196, 191, 1961, 1935

  // Employer base, work-accident and summary lines (patronal.cc). The step: the employer rates
  // of the "104*" and "116*" lines summed, the uncapped contributions moved to item 1923 when no
  // rate came with them, then, when item 1921 has a label, the lines below in their order (none of
  // them, and none of the closing lines, without that label).
  void LignesPatronalesRecap();
  // Items 1921, 19211, 19215, 19213, 1922, 19221 and 1923 from the contributions pass's values.
  void LignesAccidentTravail(Currency tauxPatLignes104);
  // Items 19235 and 1924: the work accident on a special scheme and the capped base above the
  // employer base.
  void LignesAccidentTravailParticulier();
  // Items 19283 (family allowances at the rates of its values 2 to 5) and 19284 (union
  // contribution).
  void RecapAllocationsEtSyndicat();
  // Items 1925, 1926, 1927, 19281, 19282, 19285 to 19287 and 19288, each from the computed lines
  // its pattern selects.
  void RecapCotisations();
  // The working line's base, rate and amount set, the cells of `cellules` (base, rate, amount; 0
  // for none) set to them, and the current item written as a contribution line.
  struct CellulesRecap {
    int16_t base, taux, montant;
  };
  void EcritLigneRecap(Currency base, double taux, Currency montant, CellulesRecap cellules);
  // A back-pay line of the current item: without a base it takes `repli` (which is then used up),
  // without a rate the rate the amount makes on that base; then written as above.
  void EcritRappelRecap(Currency base, double taux, Currency montant, Currency& repli,
                        CellulesRecap cellules);
  // Item `rubrique` shown with a base only (a kind-5 line): the worker amount of the last line of
  // item 2905, or `base` when there is none.
  void EcritBaseSeule(int32_t rubrique, Currency base);
  // Item `rubrique` made current, its label `libelle` when the catalogue gives none.
  void LitRubriqueRecap(int32_t rubrique, const std::string& libelle);
  // Item `rubrique` made current, its label "Rappel " and the label of item `principale` when the
  // catalogue gives none.
  void LitRubriqueRappel(int32_t rubrique, int32_t principale);

  Calc& c_;
  // The item the entered variables of the "C" position are restricted to, 0 for none: set by the
  // items 135 to 137 before each of them; read and cleared by VariablesEtElementsPositionC.
  int32_t nRubFiltre = 0;
};

}  // namespace remuvax

#endif  // REMUVAX_PASSES_BAS_PASSE_BAS_H_
