// The upper pass (Calcule_Haut): the base salary and its companions, regularisations and back pay,
// family supplement and residence allowance, hours, the entered variables and the employee's
// standing pay elements. One member function per step of the pass; the steps share the Calc state
// (a friend's reference) and the pass's error mode: a run-time error is recorded, logged and the
// pass goes on with the next statement group.
//
// This folder holds the upper pass: this class, its sequence (sequence.cc) and one file per
// step group.
#ifndef REMUVAX_PASSES_HAUT_PASSE_HAUT_H_
#define REMUVAX_PASSES_HAUT_PASSE_HAUT_H_

#include <cstdint>
#include <functional>
#include <string>

#include "driver/calc.h"
#include "runtime/tab.h"

namespace remuvax {

class PasseHaut {
 public:
  explicit PasseHaut(Calc& calc) : c_(calc) {}

  // Runs the main sequence; always 0 (the driver learns of an error through the last error text).
  int16_t Execute();

 private:
  // Step-level tests drive the steps one by one.
  friend class PasseHautTestAccess;

  // Runs one statement group under the pass's error mode: a run-time error is recorded, logged and
  // added to the messages, and the pass goes on with the next group. The first form names the step
  // in the log line; the second names the step that runs (etape_).
  void Essaie(const char* etape, const std::function<void()>& groupe);
  void Essaie(const std::function<void()>& groupe) { Essaie(etape_, groupe); }
  // Makes catalogue item `rubrique` the current item.
  void Lit(const Variant& rubrique);
  // The hourly rate of the index salary: cell 11 with the residence allowance, per working-time
  // share and monthly hours. A zero divisor raises (the rate then stays as it was).
  void TauxHoraire();

  // The kernel's standing-element method table and its packing of the entered variables.
  void Table2Methode();
  void CompacteVariables();
  // The pre-calculation of the entered variables (Calc::CalcRub110).
  void CalcRub110();
  // Routines of the main sequence whose rules come with later parts of the pass; they do nothing
  // yet: the recoding of the standing elements and the formula method of the previous-index days
  // line.
  void DecodeCodeNum();
  void MethodeR();
  // The main sequence's closing lines: the grouped-code line and the previous-index days line.
  void LigneGroupee();
  void LigneJoursIndicePrecedent();

  // Base salary (salaire_base.cc).
  void EtapeA();  // absence flag, standing monthly hours, housing values
  void EtapeB();  // base salary set-up: items 2, 3, 4/5, 7; cells 2 and 9; index-100 values
  void EtapeC();  // fixed-salary line and its absence line
  void EtapeD();  // monthly index salary, second index, index-100 change
  void EtapeE();  // working-time share (cell 93)
  void EtapeF();  // index-salary line and its label

  // Index lines (indices.cc: K, M, N) and regularisations (regularisations.cc: G, H, I).
  void EtapeG();  // previous-index lines
  void EtapeH();  // NBI and base-salary regularisations
  void EtapeI();  // option-dependent index-salary lines
  // Step H's parts (regularisations.cc): the point-increase routine (H1), the
  // period-difference routine it runs twice (H2), the absence regularisation and the spreading of
  // an index change over the sub-periods of the month; step I's grade item.
  void EtapeH1();
  void EtapeH2();
  void RegulAbsence();
  void RepartitionSousPeriodes();
  Variant RubriqueGrade();
  void EtapeK();  // NBI line and back-pay records
  void EtapeM();  // differential index line (item 40)
  void EtapeN();  // item 600
  // The entries the pre-calculation moved into step G's slots or step K's back pay, reported when
  // the step that pays them did not run on this payslip's path (the end of the main sequence).
  void SlotsNonValorises();
  void RappelsNonValorises();
  // The same for the entered amounts of item 10 (step F), of the family supplement and of the
  // residence allowance (step J).
  void MontantsNonValorises();
  // Step K's scaling of a back-pay amount: working-time share, sixtieths and days of the month.
  // Notes which of the entered sixtieths and days it used (t_.sixtiemesRappel, t_.joursRappel).
  Currency ProratiseRappel(Currency montant);
  // Step N's walk over the housing band items from the band step A found.
  void BandeLogement();

  // Family supplement and residence allowance (famille_residence.cc).
  void EtapeJ();
  // Step J's parts: the family-supplement amount, its deductions and lines; the residence
  // allowance and its back pay. LignesSFT returns false when the section ends there.
  bool LignesSFT();
  void LignesResidence();
  // The family-supplement item of the employee's status (item 17 when that one is unusable),
  // made current with cell 19 and its article rank kept.
  Variant RubriqueSFT();
  // A further line of the same kind: the cell and the article rank of the first one.
  void MemeCelluleSFT();
  void MemeCelluleIR();

  // Hours (heures.cc).
  void EtapeO();   // contribution line on the variable and hours pay (item 8029)
  void EtapeP();   // standing monthly hours as entered items
  void EtapeQ();   // hours entries, complementary hours and overtime lines
  void EtapeQ3();  // overtime hourly rates
  // Step Q's parts: the complementary-hours allowance, the complementary-hours lines and the two
  // overtime bands of the merged records (Q1); the records still holding hours (Q2); the writer of
  // one overtime line (Q4).
  void EtapeQ1();
  void EtapeQ2();
  void EtapeQ4();
  // Step Q1's passes over the hours records, one member each.
  void HeuresComplementairesFusionnees();
  void HeuresComplementairesLignes();
  void HeuresComplementairesConservees();
  void HeuresSupplementairesTranches();
  // The index hourly-rate step that prices one overtime entry `i` of families 22 to 25 for the
  // entered-variable rules: the full entry chooses the index, the second starts at the index
  // ceiling test (the rate line of the entered variables sets t_.indiceHoraireHS first).
  void TauxHoraireIndice(int16_t i);
  void TauxHoraireIndiceSuite(int16_t i);

  // Entered variables of the period (variables.cc: the walk, the selection, the dispatch and
  // the closing lines; variables_familles.cc: the family rules; variables_lignes.cc: the
  // line computations). Each works on the variable t_.variable.
  void EtapeS();
  void SelectionS();
  void FamilleS();
  // FamilleS under the pass's error mode; a failed line is cleared.
  void FamilleApresErreurS();
  void LigneStandardS();
  void LigneFormuleS();
  void LignesFinS();
  // The family rule of key `famille`; false when the key has none (the standard line applies).
  bool RegleFamilleS(int32_t famille);
  using RegleFamille = void (*)(PasseHaut&);
  struct LigneRegleFamille {
    int32_t famille;
    RegleFamille regle;
  };
  static const LigneRegleFamille kReglesFamilles[];
  // The line computations of the entered variables.
  void LigneTauxS();
  void LigneCommuneS();
  void LigneIndiciaireS();
  void LigneHeuresS();
  void LigneDetailHeuresS(int16_t diviseur, bool tauxSeul);
  void LigneHeuresIndiceS();
  void RegularisationHeuresS(Currency horaire, Currency heuresPoints);
  // The rounding option of the rates: upward with item 1's "ARRONDI", else half away from zero.
  Currency ArrondiOptionS(double valeur);
  // Family rules with more than a few statements (variables_familles.cc).
  void RegleDetailS(int16_t diviseur);
  void RegleSeuilS(int16_t celluleHeures, int16_t celluleDefaut);
  void Regle34S();
  void Regle36S();
  void Regle57S();
  void Regle79S();
  // The index of the employee's December payslip of year `annee`; 0 when it cannot be read.
  Currency IndiceDecembreS(Currency annee);

  // Standing pay elements, in the walk mPassageVar names (elements.cc): step T walks the 40
  // elements, step T1 turns one element into its line by its method (one row of a table per
  // method) and writes the regularisation line of its absence days.
  struct ElementT1;
  void EtapeT();
  void EtapeT1(ElementT1& el);
  using MethodeElement = void (*)(PasseHaut&, ElementT1&);
  struct LigneMethode {
    int16_t methode;
    MethodeElement calcul;
  };
  static const LigneMethode kMethodesElements[];
  // Methods 19 and 20, with the item's index value (TOUV or TPAT).
  void MethodeIndiceResidence(Currency indiceRubrique);

  // Final steps (fin.cc).
  void EtapesFinales();

  // Working values of one run of the pass, cleared when it starts.
  struct Travail {
    // Step B: the three values of catalogue item 2 (weights of the index-100 values in force during
    // the month); read by step D.
    Currency poidsA;
    Currency poidsB;
    Currency poidsC;
    // Step D: the index-100 values in force during the month (entries 1 to 3), their count and the
    // correction due to a change of that value; read by step H.
    Tab<Currency, 3> valeursPoint{};
    int16_t nbValeursPoint = 0;
    Currency correctionPoint;
    // Step E: the index salary before the working-time share and the working-time text of the
    // label ("( 28/ 35)"); read and cleared by step F.
    Currency salaireAvantQuotite;
    std::string texteTempsTravail;
    // Step F: 1 once it wrote the absence regularisation line; step H then skips its own once.
    int16_t ligneAbsenceEcrite = 0;
    // Step H: the days of the regularisation (mRub110Mt4), spread by the sub-period distribution
    // over the weights poidsA to poidsC (which it changes for the rest of the pass); read by the
    // period-difference routine.
    Currency joursRegul;
    // Main sequence: 1 during the first run of step S, 0 during the second.
    int16_t premierPassageS = 0;
    // Set by steps F, G, J and K when they run, and by the main sequence's previous-index days
    // line when it is written; read at the end of the main sequence, which reports the entries
    // they would have paid (SlotsNonValorises, RappelsNonValorises, MontantsNonValorises).
    bool etapeFFaite = false;
    bool etapeGFaite = false;
    bool etapeJFaite = false;
    bool etapeKFaite = false;
    bool joursIndicePrecedentPayes = false;
    // Set by step K when the entered sixtieths (mUnitesICCSG) or days (mJoursICCSG1) scaled one of
    // its back-pay amounts: the entries that gave them were used, and SlotsNonValorises does not
    // report them (an entered amount beside the sixtieths is still reported).
    bool sixtiemesRappel = false;
    bool joursRappel = false;
    // Step T1, method 1: the element's item and rate (E / 100), for the back-pay line of that item
    // that the entered-variable rules of step S write.
    std::string rubriqueRappel;
    Currency tauxRappel;
    // Step K: the amounts of the 9009 line and of the back-pay records it wrote, on which the
    // residence allowance is due; read and cleared by step J's residence-allowance lines.
    Currency totalBaseRappel;
    // Step S: the entry being processed (1..mNbVariables), its family key (-1 for a key that is not
    // a number), its item's first character and the flags of its selection: skipped after the
    // selection, not processed (left in the table), linked item being processed, item read.
    int16_t variable = 0;
    int32_t famille = 0;
    std::string premierCaractere;
    bool sauteS = false;
    bool nonTraiteeS = false;
    bool lieeS = false;
    bool lueS = false;
    // Step S, hours line: the hourly value of an employee without index (T(26)) once the first
    // hours line took it, and cell 72 before the line of a status-7 employee; read by the common
    // line and the cell-11 correction.
    Currency valeurHoraireS;
    Currency cellule72S;
    // Step S, family 36: 1 once an entered back pay asked that the remembered item's back-pay line
    // be left out for the rest of the pass.
    bool sansRappelS = false;
    // Step P: multiplier of the item-600 amount in the annual salary of the overtime rates (0 or
    // 12; read by step Q3 and the index hourly-rate step); 1 when item 2609 has a label, and the
    // label of item 2608 (both read by step P alone).
    int16_t multiplicateur600 = 0;
    int16_t libelle2609 = 0;
    std::string libelle2608;
    // Step Q: the hours entries it gathered in this run of the pass (read by the index hourly-rate
    // step), the index and NBI points of the rates (the previous ones when the index changed), and
    // the band limit of the merged overtime (14, or 160; set by Q1, read by Q1 and Q2).
    int16_t nbEntreesHeures = 0;
    Currency indiceHeures;
    Currency nbiHeures;
    Currency limiteTranche;
    // An entered rate above 200 on an hours record: the index its rates use (0: none). Set by Q1
    // and Q2 before they run Q3; read by Q3.
    Currency indiceForce;
    // Step Q3: the plain hourly rate and the x1.25, x1.27 and x1.1 overtime rates, and 1 when they
    // were priced at the previous index; read by Q1, Q2 and Q4. The rates of the employee's own
    // index (Q1's first run) are kept aside, so that a record without an entered index after one
    // with it goes back to them.
    Currency tauxSimple;
    Currency taux125;
    Currency taux127;
    Currency taux110;
    int16_t indicePrecedent = 0;
    struct TauxHeures {
      Currency simple, t125, t127, t110;
      int16_t precedent = 0;
    } tauxAgent;
    bool tauxForces = false;
    // The index hourly-rate step: the index its second entry starts from (X); set by its full entry
    // or by the rate line of the entered variables.
    Currency indiceHoraireHS;
  };

  Calc& c_;
  Travail t_;
  const char* etape_ = "";
};

}  // namespace remuvax

#endif  // REMUVAX_PASSES_HAUT_PASSE_HAUT_H_
