// Calc: the one object a host creates to compute payslips. The public members follow the order of
// the component's published interface; the fields below them are the whole state of a payslip
// calculation, which the engine's procedures (driver, kernel, rules, the three passes) share.
//
// Renamed against the published interface: the one-payslip calculation, published as `Calc`, is
// `Calcul` here, since a member cannot bear its class's name.
#ifndef REMUVAX_DRIVER_CALC_H_
#define REMUVAX_DRIVER_CALC_H_

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "driver/calc_state.h"
#include "driver/codes_calc.h"
#include "driver/copies_chargees.h"
#include "driver/etat_driver.h"
#include "driver/issue_lot.h"
#include "employee/agent.h"
#include "reference/rubrique.h"
#include "runtime/currency.h"
#include "runtime/db/base_donnees.h"
#include "runtime/db/unite_travail.h"
#include "runtime/db/vie_connexion.h"
#include "runtime/variant.h"
#include "runtime/vb_error.h"

namespace remuvax {

class Agent;
class Batch;
class BaseDonnees;
class BordereauRubCol;
class clsBulletin;
class clsHsVarColl;
class clsIJSSCol;
struct clsLigneBulletin;
struct clsRappel;
class Etablissement;
class ParametresCol;
class Periode;
class RowSet;
class RubriquesCol;
class Variablescol;

// "4.2.0" and, when there is a comment, a blank and the comment, cut to 63 characters.
std::string ComposeVersion(int major, int minor, int revision, const std::string& comment);

class Calc : protected EtatConserveRecalcul,
             protected EtatDriver,
             protected LienLotConnexion,
             protected ValeursChargees,
             protected EtatVariablesSaisies,
             protected RubriqueCourante,
             protected LigneEnCours,
             protected TravailPasses,
             protected TravailRecalculSeul,
             protected CopiesChargees {
 public:
  // Starts the log under its default name and reads the configuration; sets no field.
  Calc();
  virtual ~Calc();
  Calc(const Calc&) = delete;
  Calc& operator=(const Calc&) = delete;

  // --- Published interface, in its order -------------------------------------------------------
  // Connection text "base¤user¤password¤driver[¤host¤port]" (host and port for "mysql" only).
  // Does not connect. An empty text raises error 9 (field 0 is required).
  void SetBaseDonnes(const std::string& sNomBase);
  // Sets the situation and turns the employee test on.
  void SetSitu(int32_t IdSitu);
  void SetPeriod(int16_t IdPeriod);
  void SetNiveauTrace(int16_t nNiveauTrace);
  std::string GetNomFichierLog() const;
  std::string GetVersion() const;
  std::string GetMessageErreur() const;
  [[nodiscard]] bool ChargeGlobal(int16_t pIdPeriode);
  void LireRUBTabPC(int16_t nPC, int16_t NoRubrique);
  // The one-payslip calculation (published as `Calc`). A connection lost since the last call, or
  // during this one, is opened again and the payslip computed on the new one.
  int16_t Calcul(bool bMiseAJour);
  // The tries the last Calcul made again after losing a lock conflict with another engine.
  int16_t GetNbReessais() const { return mNbReessais; }
  // The first report of the engine in the messages of the payslip computed last (a formula that
  // cannot be evaluated, a history month missing, an entry the full entered-element table left
  // out...), "" when it holds none; after a failed Calcul, the failed payslip's. A payslip with a
  // report is stored and computed, with errors: it is never told as clean. The catalogue's own
  // comment (a message of kind 1) is no report.
  std::string PremierSignalement() const;
  // The reports of the engine on the payslip computed last, as PremierSignalement tells them: how
  // many it holds and the first of them (0 and "" when it holds none, and before any payslip).
  void GetSignalements(int32_t& nNbSignalements, std::string& sPremierSignalement) const;
  int16_t CalcBatch();
  int16_t CalcIdBatch(int32_t pIdBatch);
  // Resumes batch pIdBatch, left running (status 1) by a runner that died: computes only the
  // situations that runner did not record and ends the batch as CalcIdBatch does. Refused (-54)
  // while a live runner holds the batch, or where the database cannot tell; a waiting batch is run
  // as CalcIdBatch runs it.
  int16_t ReprendIdBatch(int32_t pIdBatch);
  // The payslips of the batch that the last batch calculation (CalcBatch, CalcIdBatch or
  // ReprendIdBatch) found stored with a report of the engine, computed with errors: its own and,
  // on a resumed batch, those its earlier runs recorded; 0 when it read no batch.
  int64_t GetNbCalculesAvecErreurs() const { return mIssueLot.NbAvecErreurs(); }
  // The payslips of the last batch calculation's own run that failed only because a wait ran out
  // while they stored (EchecAttente): nothing of them written, each recorded failed; computing
  // them again later may pass. 0 when it read no batch.
  int64_t GetNbEchecsAttente() const { return mIssueLot.execution.a_relancer; }
  // What the last batch calculation came to; during the run (from the progress callback), the
  // results so far.
  const IssueLot& DernierLot() const { return mIssueLot; }
  // True when the last Calcul with update failed because a wait ran out while it stored: another
  // program kept the database written past the wait (SQLite busy or locked, a row lock or a
  // statement's time-out on a server), or another engine kept the situation locked. Nothing of
  // the payslip was written; computing it again later may pass.
  bool EchecAttente() const { return mEchecAttente; }
  // 1 when the last payslip has a message (its comment), else 0. After a failed Calcul, the
  // failed payslip's messages (what its loads and passes reported), never an earlier payslip's.
  void GetNbLignesMessage(int16_t& nNbLigne) const;
  // The last payslip's comment, whatever nNumLigne; "" before any payslip.
  void GetLigneMessage(int16_t nNumLigne, std::string& sMessage) const;
  // The number of lines of the last payslip; 0 before any and after a failed Calcul.
  void GetNbLignesBulletin(int16_t& nNbLigne) const;
  // Slot nNumLigne (0..100, else error 9) of the computed-line table, unrounded. The key must be a
  // whole number in the 16-bit range (else error 13). After a failed Calcul every slot reads empty.
  void GetLigneBulletin(int16_t nNumLigne, int16_t& NRUBRIQUE, std::string& sLibelle, double& nBase,
                        double& nTaux, double& nOuvrier, double& nPatron, double& nBasePatron,
                        double& nTauxPatron, std::string& sARTICLE, std::string& sFONCTION) const;
  // The last payslip as delimited texts (fields end with code 1, line records with code 2; a
  // field holding either character gets a space in its place, logged once per payslip). After a
  // failed Calcul: three empty texts, and the failure's text stays the last error.
  void GetBulletin(int32_t& IdSitu, std::string& sLignesBulletin, std::string& sCumulsAgent,
                   std::string& sAgents2);
  // The coded standing pay of the employee loaded last (TABLE2 digits, columns T(1) to T(26)) as
  // explicit standing elements: each record opens with the character of code 2 and holds source,
  // kind, item, amount, method and method value separated by the character of code 1. The elements
  // are entered into the standing-element table, the columns converted are cleared and the digits
  // cleared at the end. A run-time error (no free standing element) returns "" and leaves the
  // elements, columns and digits as they were.
  std::string NouvelleBase();
  Variant IsExceptionTaux(int16_t exception) const;
  Variant SetTestAgent(bool bTest);
  [[nodiscard]] bool ChargeRubriques();
  [[nodiscard]] bool ChargeElus();
  [[nodiscard]] bool ChargeParametres();
  // Always "": it keeps no state.
  std::string getNouvelleBase() const;
  void GetLigneBulletin_V(int16_t nNumLigne, Variant& NRUBRIQUE, std::string& sLibelle,
                          double& nBase, double& nTaux, double& nOuvrier, double& nPatron,
                          double& nBasePatron, double& nTauxPatron, std::string& sARTICLE,
                          std::string& sFONCTION) const;
  void GetLigneBulletin_V_Per(int16_t nNumLigne, Variant& NRUBRIQUE, std::string& sLibelle,
                              double& nBase, double& nTaux, double& nOuvrier, double& nPatron,
                              double& nBasePatron, double& nTauxPatron, std::string& sARTICLE,
                              std::string& sFONCTION, double& dtPerDebut, double& dtPerFin,
                              std::string& sPosRub, std::string& sTypeMontant,
                              bool& bVersExceptDSN) const;
  // Family-supplement back pay over the nbMois months before the pay period (the two numbers are
  // exchanged in the caller's variables when nbMois < nbEnfants), the supplement recomputed for
  // nbEnfants + T(8) - 1 children from each month's history: the differences add to mMtSFT1 and
  // each month that differs adds a line to mDetail; with "OBS" in nMethode the detail starts from
  // the item's template and becomes the payslip's comment. The result is always empty.
  Variant CalculRappelSFT(Currency& nbMois, Currency& nbEnfants, std::string& nMethode);
  // Index-point back pay of nbPoints points over nbMois months ("m.dd": the oldest month counts dd
  // days out of 30; written back without its fraction), from each month's history: index salary,
  // overtime (unless vRappelHeuresPeriode is set) and family-supplement (unless vRappelSFTPeriode
  // is set) differences add to mRappelPointsMt1, 2 and 3, one line per month to mDetail ("OBS" as
  // for CalculRappelSFT). vBaseRappelIR is not used. The result is always empty.
  Variant CalculRappelPoints(Currency& nbPoints, Currency& nbMois, std::string& nMethode,
                             Currency& vBaseRappelIR, Currency& vRappelHeuresPeriode,
                             Currency& vRappelSFTPeriode);

  // --- Host hook ---------------------------------------------------------------------------------
  // Called by the batch drivers after each situation, once its status and the batch's progress are
  // written and before the cancellation flag is read: the percentage done, the situation and its
  // payslip code. A host keeps its interface alive there, or shows the progress.
  using ProgressCallback = std::function<void(int16_t pourcent, int32_t id_situ, int16_t code)>;
  void SetProgressCallback(ProgressCallback callback) { progress_callback_ = std::move(callback); }
  // Asked by the batch drivers wherever they read the cancellation flag (before the first situation
  // and after each): true stops the run there, as a cancellation does (the payslip in progress is
  // stored or rolled back whole, the drivers return 3), except that the batch stays running (status
  // 1) with a line of its log text saying so, for ReprendIdBatch to finish it. A host that catches
  // a signal stops its run this way.
  using StopRequest = std::function<bool()>;
  void SetStopRequest(StopRequest request) { stop_request_ = std::move(request); }

 protected:
  friend class CalcTestAccess;
  friend class BatchRun;
  // The three passes: one class each, with one member function per step (src/passes/).
  friend class PasseHaut;
  friend class PasseCharges;
  friend class PasseBas;
  // The routing rows of the pre-calculation of the entered variables (CalcRub110).
  friend class PrecalculVariables;

  // --- Resets ----------------------------------------------------------------------------------
  // Start of every payslip.
  void InitVariablesGlobalesCalc();
  // Start of every payslip (InitVariablesGlobalesCalc): empties what the loads of the period fill
  // for one payslip, so that a load this payslip skips (the sickness allowances below script
  // version 130) or never reaches leaves it empty, never holding the rows of the payslip computed
  // before on this object. The run's reference data (catalogue, preload, the employee's cache of
  // majored indexes) is not the payslip's and stays.
  void VideChargementsBulletin();
  // Before the passes run again for a target net pay.
  void InitVariablesRecalculeCalc();
  // Keeps the values of ValeursChargees as loaded, so a rerun gets them back.
  void MemoriseValeursChargees();
  // Keeps the employee's columns, options and standing elements as the first run starts from
  // them, so every rerun starts from them again.
  void MemoriseAgentAvantPasses();
  // What both resets clear: the loaded values, the dates, the current item, the line being built,
  // the passes' working state and the hours entries, with the start values the passes expect.
  void RazEtatCalcul();

  // --- Payslip record ----------------------------------------------------------------------------
  void InitBulletin();
  void RemplitBulletin();
  // The index the payslip's lines were paid at, stored with it and given to the host: the one a
  // target-net-pay search ended on (mIndiceCalcule), else the employee's.
  Currency IndicePaye() const;

  // --- Kernel services ---------------------------------------------------------------------------
  // Pay-item access: makes the catalogue item `rubrique` the current item (RubriqueCourante), its
  // rates divided by 100 and its links, article, input type, hours flag and label mask normalised.
  // Keys 0 and "" change nothing; a key the catalogue lacks loads the empty item (level-2 trace).
  void LireRUBTab(const Variant& rubrique);
  void InitLibellesT4();
  std::string getgroupeArt(const std::string& groupe, const std::string& nomen,
                           const std::string& article);
  bool ExisteRubCodeAgent(const std::string& rubrique, const std::string& code) const;
  int16_t getPositionRub(const std::string& code, const std::string& rubrique);
  // Value n of any item without touching the current one: 1 TOUV (employee override), 2 TPAT
  // (employer override), 3 T3, 4 T4, 5 PREV, 6..10 VAL6..VAL10, each divided by 100; a quotient of
  // 0 gives `defaut`, and so do keys 0 and "" (n outside 1..10: defaut / 100, or defaut when that
  // is 0).
  Currency getRUB_VAL(const Variant& rubrique, int16_t n, Currency defaut = Currency());
  // 100 x the amount of the first standing element of the item whose code has 36 (kind "T",
  // employer rate) or 37 (kind "U", employee rate) in characters 2 and 3; else `valeur`.
  Currency getTauxFromRubPerm(const Variant& rubrique, Currency valeur, const std::string& type);
  std::string GetMethodeRUB(const Variant& rubrique);
  std::string getRUBTypeMontant(const Variant& rubrique);
  std::string getRUBLibelle(const Variant& rubrique);
  std::string getRUBPosRub(const Variant& rubrique);
  int16_t getRUBVersExceptDSN(const Variant& rubrique);
  std::string PAgents2Fabrique();
  int16_t AjouteMessage(const std::string& message, int16_t type, int16_t noBox);
  // What the host must see although the payslip goes on (an entered amount no step could pay, a
  // withholding that could not be computed): logged at level 0, raised as a message and kept in
  // the payslip's comment after what it already holds.
  void SignaleAuBulletin(const std::string& texte);
  // Reports, as SignaleAuBulletin does, that an entry of item `rubrique` (its base and amount) was
  // taken from the entered variables and paid by no line.
  void SignaleSaisieNonValorisee(const Variant& rubrique, Currency base, Currency montant);
  // Reports `texte` as SignaleAuBulletin does, once per payslip for the fault `cle` (its kind and
  // its item): logged once, the reruns of a target-net-pay search included, and said once in the
  // messages of each run of the passes, as each run builds its payslip record anew.
  void SignaleUneFois(const std::string& cle, const std::string& texte);
  // Reports, as SignaleUneFois does, that the current item's formula `formule` could not be
  // evaluated (`cause`) and counts as 0: the situation, the item, the text and the cause.
  void SignaleFormuleEnEchec(const std::string& formule, const VbError& cause);
  // The "MOIS=" month list of the current item's method text: mMoisCourant := the pay month's two
  // digits, true when the text holds them. A text that holds no month 01 to 12 never pays the item:
  // reported, as SignaleUneFois does, with the situation, the item and the text.
  bool MoisDansListe();
  int16_t FonctionWrite_5(int16_t n, const std::string& texte, Currency base, Currency taux,
                          Currency montantOuv, Currency montantPat, Currency tauxPat);

  // --- Payslip lines (kernel) --------------------------------------------------------------------
  // The line being built becomes the next computed line of kind 1 to 5 (1 employee, 2 employer,
  // 3 contribution, 4 information, 5 kind 5), its amounts go into the cells the current item names
  // and into the running totals. A 101st line or a cell outside 0..250 raises a VbError before
  // anything changes.
  void LigneEcrit(int16_t type);
  // The employer amount p of a line into the cells of employer cell zp: 76 and 69 have their own
  // rules; another positive cell is lowered by p; 0 or a negative cell raises cell |zp| by p.
  void CumulPatronal(int16_t zp, Currency p);
  // Clears the line being built (the second date pair stays).
  int16_t RazLigne();
  int16_t FonctionVideStr(const std::string& texte);
  // Variation or ceiling warning on the current line against the previous month's cell `cellule`,
  // by the item's fourth value.
  void Commentaire(Currency rubrique, const std::string& libelle, int16_t cellule);
  // The five writers, one per line kind: exclusions and options of the item, rounding, cumulative
  // flags, keyword methods, then LigneEcrit; each leaves the line cleared (EcritLigne's two stops
  // on its grouping item excepted).
  void EcritLignePatronale();
  void EcritLigne();
  void EcritLigneCotisation();
  void EcritLigneInfo();
  void EcritLigneType5();
  // Runs a writer's work; an error raised on the way (a full table, a companion line that cannot
  // be priced) leaves the line being built cleared and its companions' amounts dropped, as a
  // written line leaves them, so that the next line starts clean. The error goes on to the pass.
  void EcritOuEfface(const std::function<void()>& ecriture);
  // The item's TTYPE multipliers and the working totals its BCOT flags name, positions premier to
  // dernier. `montant` is the caller's amount itself (mMontant), as the language passes it: the
  // proration of BCOT position 2 "B" changes it, and the totals take the prorated amount.
  void MajCumulsLigne(Currency& montant, int16_t premier, int16_t dernier, int16_t type);
  // Adds to (code 30: sets) the cell of the employee's status; cell 21 keeps cells 21 + 22.
  void AjouteCumul(int16_t code, int16_t celluleStatut1, int16_t celluleAutre, Currency montant);
  // The keyword methods of METHODE then METHODE2 on the line being built.
  void MethodeLG();
  // -1 or 1: the sign of the current item (TTYPE "P " becomes "PD").
  Currency getSigneCode();
  // The paid share of the month applied to mMontant; mode 1 or 2 (another mode only adds to the
  // strike total).
  void ProrataLigne(int16_t mode);
  // The employer part of the item into the CSG and CRD bases (BCOT position 4).
  void CalculT4Complements();

  // --- Options of the fixed pay items, grouping, entered-variable additions (kernel) -------------
  // Reads once per payslip the settings that pay items without pay carry (items 1, 6, 10, 16,
  // 22999, 17, 1709 or 19) into the option fields, and the employee's status and index. No error
  // trap.
  void LireOptionsRubriques();
  // The employee's weekly and monthly hours from T(2), item 195 and the working-time mode (option
  // 23), the family-supplement index, then the grouping of the standing elements. No error trap.
  void ConvHoraireMensuel();
  // The "CUMULE" grouping: an item of the standing elements (GroupeLigne) or of the entered
  // variables (GroupeLigneVar) whose method begins with "CUMULE " becomes entry 1 of mCodesGroupe,
  // the items its method names entries 2 to 10.
  void GroupeLigne();
  void GroupeLigneVar();
  // Adds an entered variable for the pay month after the entry holding `cle` ("" or Empty: from the
  // start), into the first free entry before entry 25; with `sansDoublon` set, nothing when an
  // entry already holds the item. An empty label takes the catalogue's.
  void PrepareVariablePeriode(const std::string& rubrique, const std::string& libelle,
                              Currency base, Currency taux, Currency montant, int16_t sansDoublon,
                              const Variant& cle);
  // Adds base, rate and amount to the first entered variable of the item; nothing when none.
  void CumuleTableauxLignes(const std::string& rubrique, Currency base, Currency taux,
                            Currency montant);
  // The amount divided by the current item's PREV when it is 100, 1000 or 10000, and the rounding
  // code of its mask ("###" 1, "####" 2, "#####" 3) in mValeurArrondie.
  Currency ArrondiSelonMasque(Currency montant);
  // The grouping label of the item's hours entries, or the item's catalogue label.
  std::string ChercheGroupeArticle(const std::string& rubrique);

  // --- Standing-element method table and situation parameters (kernel) ---------------------------
  // Walks the standing elements 1 to 40 once, before any line is written: rate exceptions (36, 37)
  // are skipped, every other element goes to its interpreter (MethodeZ for method 42, else
  // MethodeAutre) and a taken element's slot is freed. An item of position "C" with a 4-character
  // key moves to pass 3 with the same method. The second form hands each element's work to
  // `garde`, so that the upper pass can trap an element's error and go on with the next element.
  void TABLE2_METHODE();
  void TABLE2_METHODE(const std::function<void(const std::function<void()>&)>& garde);
  // Adds a standing element after the entry holding `cle` ("" or Empty: from the start) into the
  // first free slot below 40, with the code of pass mPassageRub and the method `methode` (a number,
  // or a character whose code less 48 is the number: "A" gives 17); with `sansDoublon` set, nothing
  // when an element already holds the item. Only slot 40 free: nothing; all 40 used: error 9.
  void AjouteRubTable2(const std::string& rubrique, Currency montant, const std::string& methode,
                       int16_t sansDoublon, const Variant& cle);
  // Packs the used entered variables (key not 0, "" or Empty) at the front in their order, clears
  // the entries behind them and counts them in mNbVariables.
  void CompacteVariables();
  // The "PARAM=" clauses of the item's method text: "2kk?v" sets option digit k (mCodesTable2) to
  // v, "3kk?v" employee column k (mTabAgent); the fourth character is not read. A clause whose
  // index lies outside 0..40 is ignored, logged at level 0 with its item and added to the payslip's
  // messages; the other clauses apply. A clause without value refuses the list (error 5).
  void Type_URSSAF(const Variant& rubrique);
  // Method 42: the situation parameter that the current element (mNoRubrique, mValeurSaisie)
  // enters, from one table of rows; mTopElementPris 0 when the value was not taken.
  void MethodeZ();
  // The other methods of the current element (method mSousCode), from one table of rows; method 24
  // also makes the element an entered variable. `slot` is the element's entry. A 26th entered
  // variable is refused before anything changes (error 9).
  void MethodeAutre(int16_t slot);
  // Effects both methods give an entered value `e` (methode_z.cc): item 9000 (or 1959, 1208), the
  // surcharge base, the employee's column 23 when nothing is entered; item 1246, the year's
  // validation capital against item 124's year to date, columns 13 and 14 cleared, and item 124's
  // rates kept when none were taken yet.
  void PriseRub9000(Currency e);
  void PriseRub1246(Currency e);

  // --- Formulas of the pay items (kernel) --------------------------------------------------------
  // Resets the script engine and defines every script variable a formula of the current item may
  // name: the fixed variables of the calculation state, then the variables whose names the text
  // holds (cells T4nn, T4_ANnn, C_EC_/C_AN_/C_PR_nnn; lines of this payslip R_EC_, B_EC_, P_EC_;
  // stored lines of the year R_AN_/R_PR_, B_AN_/B_PR_, P_AN_/P_PR_). Cuts the marker ">0" out of
  // mRubCodes (mTopPositif := 1). An empty text leaves the engine as it was.
  void CalcScriptInit();
  // The three history loaders: define "R_AN_" & texte and "R_PR_" & texte (B_ for the bases, P_ for
  // the employer amounts) from the item's stored lines of the year. The lines are read once per
  // payslip and item, the item bound as a parameter. False, nothing defined, when the read failed.
  bool LoadPALIGNE_RUB(const Variant& rubrique, const std::string& texte);
  bool LoadPALIGNE_BAS(const Variant& rubrique, const std::string& texte);
  bool LoadPALIGNE_PAT(const Variant& rubrique, const std::string& texte);
  // Evaluates the current item's method text as a formula: TARGET=formula sets the line's base
  // ("BASE"), rate ("TAUX", "TO"), employer rate ("TP") or amount ("MONTANT"), or keeps the item
  // only in the months listed ("MOIS="); a text without "=" goes to mValMethodeR. Then the options:
  // item 1409's day count, "SI_SUP_PLAFOND_SS", the seniority scale "PRIMEANCIENNETE(". The three
  // values are the entered variable's base, rate and amount (BASE_VAR, TAUX_VAR, MONTANT_VAR).
  void Methode_R(Currency baseVar, Currency tauxVar, Currency montantVar);
  // Methode_R's seniority scale: mTaux := the rate of the last entry of "PRIMEANCIENNETE(" whose
  // threshold in months of seniority the employee has reached; unchanged when none.
  void AppliqueEchelleAnciennete();

  // --- Code methods of the entered variables (kernel) --------------------------------------------
  // The line of entered variable `variable` (0..25, else error 9) whose item's METHODE is a code
  // "+0" to "+S" (a single character c acts as "+c"): base and rate by the code, the day and
  // working-time reductions, then EcritLigne; `ecrite` := 1 when a line was written. A zero amount
  // reads the item again and writes nothing; any other method text does nothing. No error trap.
  void MethodePlus(int16_t& variable, int16_t& ecrite);

  // --- Error modes of the passes (kernel) --------------------------------------------------------
  // The upper pass's: runs one statement group of step `etape`. A run-time error is recorded as the
  // last error text ("Erreur Calcule_Haut ..."), logged at level 0 with the step and added to the
  // payslip's messages; the pass then goes on. Returns false when the group was cut short. A failed
  // database statement is recorded and logged the same way, then raised again: it fails the
  // payslip.
  bool ReprendSurErreur(const char* etape, const std::function<void()>& groupe);
  // Adds `texte` to the payslip's messages: the message log line and the payslip's comment, which
  // the host reads and the payslip stores, after what the comment already holds. A later message
  // of kind 1 replaces the comment but keeps these reports in front of it.
  void AjouteAuxMessages(const std::string& texte);
  // The contributions and lower passes': runs the pass's whole chain. The first run-time error
  // stops it; its text ("Erreur <passe> ...") becomes the last error and is logged at level 0, and
  // `code_erreur` is returned. Lines already written stay. 0 when the chain ran to its end.
  int16_t ArreteSurErreur(const char* passe, int16_t code_erreur,
                          const std::function<void()>& chaine);
  // "Erreur <passe> " CR LF "Rubrique" Str(current item) CR LF " Fonction " procedure CR LF
  // description. An item key that is not a number is shown as it is. The procedure is the innermost
  // named procedure that was running when the error was raised (each gives its caller's name back
  // when it returns), else the upper pass's phase or the later pass's own name.
  std::string TexteErreurPasse(const char* passe, const std::string& description) const;

  // --- Pay rules ---------------------------------------------------------------------------------
  // Back pay (rappels.cc). The pay period's year and month from mCleMois.
  void MoisDePaieRappel(int16_t& annee, int16_t& mois) const;
  // mTopSansObservation := 1; when `methode` holds "OBS", mDetail := the item's template (mRubOBS2;
  // one of blanks counts as empty) with its first "<BASE>" and "<TAUX>" replaced by the two numbers
  // as text, mTopSansObservation := 0 and true.
  bool OuvreDetailRappel(const std::string& methode, const Currency& base, const Currency& taux);
  // The month `moisAvant` months before the date `reference` into mois and annee, and its history
  // loaded into mAgent; false, with the level-1 line "Pas d'historique pour : m/y", when it has no
  // period or no history (or nothing is loaded to read it from).
  [[nodiscard]] bool ChargeHistoriqueRappel(double reference, int16_t moisAvant, int16_t& mois,
                                            int16_t& annee);
  // A month a back pay leaves out for want of its history: named in the payslip's messages (a
  // report, which a batch counts), once per month and payslip, unless the situation's entry date
  // (DTE_ENTREE_COLL) is after the month: a situation that did not exist yet has no history to
  // miss.
  void SignaleHistoriqueManquant(int16_t mois, int16_t annee);
  // New-base conversion (nouvelle_base.cc). One record into mNouvelleBase and, when the item is not
  // empty, the element (item, amount, code kind x 10 + method value, or kind x 100 + value from 10)
  // into the first free standing element; none free raises error 9.
  void AjouteNouvelleBase(int16_t source, int16_t nature, const std::string& rubrique,
                          Currency montant, const std::string& methode);
  // Column k of the employee array, whose value is `valeur`, as its records; the column is cleared
  // after a record (T(8) keeps its whole part).
  void CalculNouvelleBaseRub(int16_t k, Currency valeur);
  // Columns 5 and 19: the item named by an amount between `bas` and `haut` (x 1000), priced at its
  // own rate, else item `rubrique` with the amount.
  void NouvelleBaseRubTaux(int16_t k, Currency valeur, int32_t rubrique, Currency bas,
                           Currency haut);
  // The TABLE2 digits as records, in the conversion's order of digits; the three conversions no
  // row of the digits' table gives (digit 1, digit 22 at 1, digit 13 at 3) by the second.
  void ConvertitChiffresTable2();
  void ChiffreParticulierNouvelleBase(int16_t chiffre, int16_t v);

  // 1: run the passes again for the target net pay; 0: stop.
  Currency TestRecalcul(Currency cible);

  // Monthly amount of `points` index points at the value of index 100 (0: the month's value),
  // by the employee's scale option; standard mode: the yearly amount divided by 12, cut to the
  // cent.
  Currency SalaireIndiciaire(Currency points, Currency valeurIndice100);
  // Yearly amount of `points` index points at the value of index 100 (0: the month's value).
  Currency SalaireAnnuel(Currency points, Currency valeurIndice100);
  // Residence allowance at `indice` (raised to the floor mParResidence): mTauxResidence percent of
  // the index salary after the working-time share (kept in mResultResidence), cut to the cent.
  // A zero share T(23) is stored back as 100. 0 when the rate is 0. Ind_Residence100 is the same at
  // full time and keeps the index salary in mTempCy1.
  Currency Ind_Residence(Currency indice, Currency valeurIndice100);
  Currency Ind_Residence100(Currency indice, Currency valeurIndice100);
  // Monthly family supplement of `nbEnfants` (whole part: children; first decimal: those for whom
  // this employee receives it) at `indice`, held between mBorneBasseSFT and mBorneHauteSFT unless
  // option 8 is 1 to 3; into `resultat`. Returns 0.
  int16_t SupplemenFamilial(Currency nbEnfants, Currency indice, Currency valeurIndice100,
                            Currency& resultat);
  // Adapts mMtSFT2 and mSFTDiffMt1 to the share of the supplement the employee keeps (activity
  // codes "08" and "09", part time, shared entitlement; option 20). Returns 0.
  int16_t CalcSupplemenFamilialDiff();
  // The companion line of the days paid at another index (no cumulative cell); nothing for a zero
  // amount. The fourth value is not used.
  void LibelleJoursIndice(Currency montant, Currency jours, Currency indice, Currency autre);
  // Base, rate and amount of a line of days paid at another index, for the current item
  // (mNoRubrique, read again): the monthly salary (the previous month's with "PREC", the item's own
  // value of index 100 above 4200, or the current one prorated once days are absent), divided by
  // the item's day divisor (60, 90 for three children, T4, or from a reduced rate T3); an entered
  // `valeur` is the amount itself. Code "1108" leaves the month's NBI out (its share into cell
  // 184). An absence item ("D") takes its days off cells 5 and 14; the month's NBI is reduced. A
  // divisor of 0 raises 11 before the line is priced.
  void CalcIndiciairePrec(Currency& valeur, Currency& quantite, std::string& libelle,
                          std::string& code);
  // Pre-calculation of the entered variables (phase "PRECALCUL" of the upper pass): the entries of
  // the items that describe the month (absences, index changes, recovery months, days paid at
  // another index, back pay, family-supplement and residence amounts, overtime back pay, hours and
  // days of the companion lines) become the working values and line slots of the later steps and
  // leave the table, one routing row per item; the entries of the other items stay in the table.
  // Then the grouping of the standing elements. Returns 0.
  int16_t CalcRub110();
  // The standing elements of the first pass (codes 1xx, rate exceptions 36 and 37 aside) move to
  // the second: 1xx becomes 20 + xx below 10, else 200 + xx. resultat = 0.
  void DecodeCodeNum(Currency& resultat);
  // One day slot of the previous-index lines by mode (1: previous index, 2: previous month's
  // salary, 3: explicit index in montant2; any other: the sub-item value); reads the item. Returns
  // 0.
  int16_t CalcSousRub110(int16_t mode, Variant& rubrique, std::string& libelle, Currency& montant,
                         Currency& montant2);
  // Provident base: the item's PREV share of the amount into cell 88 and the CSG and CRD bases.
  // Both return 0.
  Currency AjouteBaseCotis(Currency montant);
  Currency MajCumulBase(Currency montant);
  // Fire allowance share of a line amount (cell 91, working totals 1 and 3).
  void IndemniteFeu(Currency montant);
  // The companion day or hour line of the item just written (item 3619, or the days deducted on
  // the item), when a keyword left a reference amount; returns 0.
  Currency EcritLigneJoursHeures();
  // Housing benefit in kind of `nbPieces` rooms on `base` (cell 11 when the housing item's T4 is
  // 1): the band item of the chain that starts at the housing item's linked item whose TPAT covers
  // the base less cell 32 gives the one-room value (T3) or the per-room value (T4); the decimals of
  // the room count, or the housing item's T3 between 10 and 60, take a share off. Leaves the value
  // in mMontant, the base in mBase and mRubRUBLIE at 0. A chain that no band closes gives no value.
  // Returns 0.
  int16_t AvantagesLogement(int16_t noRubrique, Currency nbPieces, Currency& base);
  // Salary tax of item 147 (already read) on the monthly amount `montant`: the year's amount in
  // three bands (thresholds PREV, 7491 when 0, and TOUV above 14000, else twice the first less 22;
  // rates TPAT, T3, T4 in percent) brought back to a month, into the employer fields and cells 163
  // and 164; the item's cells are cleared so that the line adds nothing through them. Returns 0.
  int16_t CalcBaseAnnuelle(Currency montant);

  // --- CSG compensation allowance (pay rules) ----------------------------------------------------
  // The monthly line of item "ICCSG" and the back-pay lines of item "ICCSR", called once by the
  // contributions pass: the 2020 back pay, then the month's allowance from its stored variable, or
  // else its first computation, which stores the variable. Returns 0. Errors of the readers that do
  // not trap their own reach the pass.
  int16_t CalculICCSG();

  // Readers and writers of the allowance. The situation is mIdSitu, the pay month the period's.
  // The readers that trap their errors (continuity, incomes, back pay of 2018) log them at level 0
  // under their name and the situation and return what they hold; the others raise, so that a
  // failed read never passes for a missing row. Writers queue their rows in mVariablesCalculees.

  // Overtime hours (cells 39 to 41 and 129), resp. amounts (cells 33 to 35 and 130), of the
  // situation's monthly rows whose period lies between the two dates; 0 when none.
  Currency getSommeCumul439(double dtDebut, double dtFin);
  Currency getSommeCumul433(double dtDebut, double dtFin);
  // Whether the 2017 computation applies: not for job categories "A1", "A2", "A" nor status 3,
  // nor without a December 2017 row unless the status is 1 or 9.
  bool get_C410_C493_2017();
  // True when the months paid with an "ICCSG" line follow each other without a gap up to the
  // month before the pay month; no month or a single one gives false.
  [[nodiscard]] bool get_continuite_ICCSG();
  // The part-time rate of December 2017, else of the first month from 2018 without cell 5; else 0.
  Currency get_C493_Reference();
  // The pay month's "ICCSG" variable (source "EC"), else the previous month's of the situation or
  // of a situation made from it (source "PREC"), which is then copied into the pay month.
  VariableICCSG get_Variable_ICCSG();
  // Whether an entered variable of `rubrique` exists for the month: portee "courante" on the
  // situation, any other on the situations made from it.
  [[nodiscard]] bool ExisteVariableRub(const std::string& rubrique, int16_t annee, int16_t mois,
                                       const std::string& portee);
  // The "ICCSG" variable of a month: portee "courante" on the situation, else ("liee") on the
  // situations made from it.
  VariableICCSG get_Variable_ICCSG_Periode(int16_t annee, int16_t mois, const std::string& portee);
  // Queue the pay month's row of `rubrique` (an empty label takes the item's): inserted unless the
  // month already holds the allowance row ("ICCSG"), or a back-pay row of the same label ("ICCSR");
  // updated, or the queued row changed.
  void ins_Variable_ICCSG(const std::string& rubrique, const std::string& libelle, Currency base,
                          Currency taux, Currency montant);
  void upd_Variable_ICCSG(const std::string& rubrique, const std::string& libelle, Currency base,
                          Currency taux, Currency montant);
  // The pay month's row of `rubrique` as ins_Variable_ICCSG queues it (label cut, the item's own
  // when empty), without asking whether the month holds one.
  VariableCalculee VariableDuMoisICCSG(const std::string& rubrique, const std::string& libelle,
                                       Currency base, Currency taux, Currency montant);
  // The 2017 income (gross of the months with one, December required) and charges (items 134,
  // 143*, 0.75 % of item 104's base, the patterns of "ICCSGCHARGES_" in item "ICCSG"'s method),
  // both brought to twelve months.
  RevenusICCSG get_Revenus_2017();
  // The year's gross of the months with one, brought to twelve months; 0 when none.
  Currency get_Revenus_annee(int16_t annee);
  // From a pay year of 2018 on: the first month from 2018, before the previous month, with a gross
  // and no unpaid day; its gross less benefits in kind and its part-time rate.
  RevenusICCSG get_Revenus_2018();
  // Back-pay lines and rows of item "ICCSR" for the months from 2018, before the previous month,
  // with unpaid days (negative cell 199): the paid thirtieths of `montantMensuel`.
  void calc_rappel_Revenus_2018(Currency montantMensuel);

  // --- Final steps of the upper pass (kernel) ----------------------------------------------------
  // None traps its errors: a run-time error (a zero divisor) abandons the rest of the procedure and
  // reaches the upper pass's error mode, which goes on with the next final step.
  // Part-time supplement: the share paid above the working-time share, T(7) (a paid share in
  // percent, or an index), as four lines of item 40 on the index salary without the NBI, the NBI,
  // the residence allowance and the prorated allowances; totals in mLibNBIMt1 and mLibNBIMt2.
  void LibelleNBI_IR();
  // The employee's miscellaneous items: amounts and rates kept in T(5), T(12) and T(19) (or the
  // 48xx, 51xx and 53xx items they name) and the items that option digits 11 to 14 and 17 choose,
  // in that order, each written with EcritLigne.
  void EcranDivers();
  // Base and amount of the current item priced on an index salary (input or method type "6" and
  // above: at the employee's index capped by value 4, "7" with the residence allowance, "8" with
  // the family supplement too), else on its first value; value 2 is its rate. Mode 1 prices the
  // amount again at `coef`. Leaves the writing to the caller.
  void RUB4853(Currency& coef, int16_t& mode);
  // The gross difference mEcartBrut, for option 9 at 9 or a status above 4.
  void CalcEcartBrut();
  // The allowance named by T(9): item 88 with T(9) as amount, or item 88xx (T(9) = 8.8xx) at its
  // own value, or at the bracket of its linked items that covers the pay written so far.
  void EcritLignesRub();
  // The month's daily sickness allowances, received net, as one gross line of the allowance item
  // (cell 74) whose contributions give the net back; leaves mCumulIJSS, mMontantIJSS and mRubIJSS
  // for the later passes.
  void CalcIJSS();

  // --- Passes ------------------------------------------------------------------------------------
  // Virtual so that a test can stand in for a pass; 0 lets the payslip go on.
  virtual int16_t Calcule_Haut();
  virtual int16_t Calcule_Charges();
  virtual int16_t Calcule_Bas();

  // --- Kernel services of the later passes: line queries, cumulative cells, hours balances -------
  // Line queries. A pattern list is made of "|"-separated alternatives, each trimmed and matched
  // with the Like rules against the trimmed key of the line ("104*|116*", "115?"); an exclusion
  // list is made of "&"-separated keys, each trimmed and compared with the trimmed key as text. A
  // line is selected when one alternative matches and no exclusion equals its key: an empty pattern
  // list selects nothing, an empty exclusion list excludes nothing. Lines are taken in their order.
  std::vector<std::shared_ptr<clsLigneBulletin>> getLignesCalcByRubrique(
      const std::string& inclusions, const std::string& exclusions);
  // The copy of computed line n that the queries return.
  std::shared_ptr<clsLigneBulletin> CopieLigneCalc(int16_t n) const;
  // Sums of the worker amount (mMONTOUV), employer amount or worker rate of the selected lines. A
  // run-time error is logged under the query's name and the sum so far is returned.
  Currency getSommeLigneCalcByRubrique(const std::string& inclusions,
                                       const std::string& exclusions);
  Currency getMtOuvLigneCalcByRubrique(const std::string& inclusions);
  Currency getMtPatLigneCalcByRubrique(const std::string& inclusions);
  Currency getTauxOuvLigneCalcByRubrique(const std::string& inclusions);
  // The worker base of the last selected line (not a sum); 0 when none is selected.
  Currency getBaseOuvLigneCalcByRubrique(const std::string& inclusions);
  // The lines whose item's method text holds `methode` ("CSGTOT"), and the sum of their worker
  // amounts.
  std::vector<std::shared_ptr<clsLigneBulletin>> getLignesCalcByMethode(const std::string& methode);
  Currency getMtOuvLigneCalcByMethode(const std::string& methode);
  // True when an entered variable's item begins with "149"; the PREV value / 100 of the first such
  // item (0 when there is none or the catalogue lacks it).
  bool ExisteVariable149() const;
  Currency getMontantVariables149();
  // The worker base, resp. the worker rate, of the employee's item 1931 line stored for the pay
  // period of the year and month of mDtDebut (the earliest period and line when there are several);
  // 0 when there is none. Raises VbError when there is no connection or the read fails.
  Currency get_BaseOuv_1931();
  Currency get_TauxOuv_1931();
  // The contributions pass's cells of the current contribution item: its worker and employer cells,
  // the entered amount into its base cells, its input type and the report of its rates, from one
  // table of rows chosen by the first three characters of the key.
  void Stocke_T4Charges(Currency montant);
  // Derived cells at the end of the lower pass (working time, index-100 value, taxable premiums,
  // strike base) and the year-to-date totals mCumulsAnnee.
  void CalculTotauxT4();
  // Information lines of the hours balances: acquired and used hours of the month and the balance
  // carried from the year to date (an entered balance replaces it; one whose text starts with 999
  // resets it): rest hours into cells 117 to 119, reduced-time hours into cells 126 to 128,
  // training rights into cells 120 to 122.
  void CotisPlafonneeA();
  void CotisPlafonneeB();
  void CalcEcartCumuls();
  // The information line of `valeur` on item `rubrique`, its value also stored in cell `cellule`.
  void EcritLigneSolde(int32_t rubrique, Currency valeur, int16_t cellule);
  // One balance's three lines from this month's acquired and used hours and its entered balance
  // (reset to 0 when its text begins with 999).
  struct LigneSolde;
  void EcritSoldeHeures(const LigneSolde& solde, Currency acquis, Currency pris, Currency& saisi);

  // --- Pay rules of the later passes: brackets, elected officials, weekly hours ------------------
  // The four bracket contribution lines of the employee's contribution code (code 2: items 240,
  // 250, 230 and 235 plus the code), their bases from fixed cells plus the lower pass's bracket
  // amounts. Returns 0.
  int16_t CalcCotisationsTranches();
  // One bracket line on item mNoRubrique from mBase (or the cell its T4 or METHODE 1 to 5 names)
  // plus `tranche`, less the T3 abatement in percent. Returns 0.
  int16_t CalcCotisationTranche(Currency tranche);
  // The provident base of every computed line whose item's method holds `methode`: the line's
  // worker amount through AjouteBaseCotis with the item's PREV in percent. Traps and logs its
  // errors.
  void PrevoyanceForMethode(const std::string& methode);
  // The bracket of the elected officials' scale whose ceiling is the first at or above `montant`
  // (row 15 when none is): floor, ceiling, rate and constant as texts. Always returns -1. The
  // amount is an amount, not a 16-bit number, so that allowances of 32,768 and more find their
  // bracket.
  int16_t LireElu(Currency montant, std::string& plancher, std::string& plafond, std::string& taux,
                  std::string& constante);
  // The monthly overtime ceiling chosen by employee code 22 among the values of items 22 to 25,
  // into `plafond`. Returns 0.
  int16_t Plafond_HS(Currency& plafond);
  // The hours of items 1209 and 1210: weekly hours made monthly, the reference hours, the gap in
  // percent and the hours amount of item 1210, into cells 98 and 131 and the weekly-hours fields.
  // Returns 0.
  int16_t CalcHS_Hebdo();
  // Empty procedures that nothing calls. Return 0.
  int16_t ProcVide();
  int16_t ProcVideStr(const std::string& texte);

  // --- Loading into the calculation state --------------------------------------------------------
  // The parameter row of unit code sUC into mUC, mTaxeSal, mTopEtab, mParam1, mParam2, mNomen;
  // fallback values and false when there is none.
  [[nodiscard]] bool LoadParam(const std::string& sUC);
  // The elected officials' brackets (QIRGPELU, 15 rows at most) into mElus; false, table kept, when
  // the query cannot run.
  [[nodiscard]] bool LoadElu();
  // Loads situation mIdSitu for the period into mAgent and copies it into the employee fields.
  [[nodiscard]] bool LoadAgent();
  // The entered elements of the period into the 25-entry tables, the target net pay and its code;
  // false (with "Plus de 25 variables saisies" for a 26th entry) when they cannot all be copied.
  [[nodiscard]] bool LoadVariables(int16_t pIdEntreprise, int32_t pIdSitu, const Periode& pPeriode);
  // The sum of the entered bases on a pay item, over every loaded element.
  Currency SommeVariable(const Variant& rubrique) const;
  [[nodiscard]] bool LoadAbsence(int32_t pIdSitu);
  // The withholding rate valid in the period into mTauxPAS and mTypeTauxPAS; false when none, or
  // when the read failed (logged; the database's answer is then BaseDonnees::ErreurBase).
  [[nodiscard]] bool LoadPAS(int32_t pIdSitu, const Periode& pPeriode);

  // The catalogue item of a key, or null for key 0, "" or an item the catalogue lacks.
  std::shared_ptr<const Rubrique> RubriqueDe(const Variant& rubrique);

  // --- Host settings -----------------------------------------------------------------------------
  int32_t mIdSitu = 0;
  int16_t mIdPeriode = 0;
  bool mTestAgent = false;

  // --- Loaded objects: created on first use, replaced by the driver when they change -------------
  std::shared_ptr<BaseDonnees> mBaseDonnees;
  // The connection settings the loaded reference data below were read on: a connection opened
  // with others forgets them (Connecte).
  BaseDonnees::Reglages mReglagesReferences;
  std::shared_ptr<Periode> mPeriode;
  std::shared_ptr<Etablissement> mEtablissement;
  std::shared_ptr<RubriquesCol> mRubriques;
  std::shared_ptr<ParametresCol> mParametres;
  std::shared_ptr<BordereauRubCol> mBordereaux;
  std::shared_ptr<Agent> mAgent;
  std::shared_ptr<Variablescol> mVariables;
  std::shared_ptr<clsIJSSCol> mIJSS;
  std::shared_ptr<clsHsVarColl> mHsVarColl;               // a new, empty one from both resets
  std::vector<std::shared_ptr<clsRappel>> mObjetTravail;  // emptied by both resets
  // The record of the payslip being computed, or of the last one; none before any, nor after a
  // failure that came before the passes began.
  std::shared_ptr<clsBulletin> mBulletin;
  std::shared_ptr<clsLigneBulletin> mLigneBulletin;
  std::shared_ptr<Batch> mBatch;
  // Filled by the run of the last batch calculation (DernierLot).
  IssueLot mIssueLot;
  // --- The employee as loaded, kept for the reruns -----------------------------------------------
  ValeursChargees mValeursChargeesMemo;
  // Taken by MemoriseAgentAvantPasses before the first run of the passes; none before (a rerun
  // reset without it restores nothing).
  std::optional<AgentAvantPasses> mAgentAvantPassesMemo;

  // --- Pass control and messages -----------------------------------------------------------------
  std::string mNomProcedure;  // running procedure or phase, quoted by error texts
  std::string mMatricule;     // never set; quoted by GetBulletin's refusal
  // GetBulletin has logged the delimiters it replaced in this payslip's texts (reset with it).
  bool mSeparateursSignales = false;
  // The last Calcul failed (a negative code): the line count, the lines and GetBulletin hand over
  // no payslip, as before any, and leave the failure's text alone; the messages are the failed
  // payslip's own (none when it failed before the passes).
  bool mCalculEchoue = false;
  // The last Calcul with update failed because a wait ran out while it stored (EchecAttente).
  bool mEchecAttente = false;

 private:
  ProgressCallback progress_callback_;
  StopRequest stop_request_;

  struct EtatCalcul;
  enum class Suite { kContinue, kErreur, kFin, kTermine };
  // A later month of the year holding a stored payslip of the situation (periode -1: none).
  struct MoisUlterieur {
    int64_t periode = -1;
    int64_t aa = 0;
    int64_t mm = 0;
  };

  // Creates the loaded objects that do not exist yet.
  void CreeObjets();
  // Opens the connection when it is not open, and asks about a session an earlier call lost
  // (VieConnexion::SessionPrecedente): 0, or -1000 / -1001 with the last error text set.
  int16_t OuvreConnexion();
  // Opens a new connection and sets it up, whatever the state of the current one: the opening of
  // the connection's life (VieConnexion::Ouverture).
  int16_t Connecte();
  VieConnexion::Ouverture Ouverture() {
    return [this] { return Connecte(); };
  }
  // Before a payslip, outside any transaction: the session checked, and replaced when lost
  // (VieConnexion::Assure). 0, or -1000 with the cause in the last error text. On SQLite, a file
  // found to have left its name fails a payslip to be stored (-27: nothing written, into either
  // file); a preview goes on reading the file it has open; the connection is closed without writing
  // at the next call, which opens the file now at the name (as after a lost connection).
  int16_t VerifieSession(bool bMiseAJour);
  // A payslip's try whose COMMIT lost its answer, and the reconnection after it.
  struct ReponsePerdue {
    std::optional<Agent::CommitSansReponse> commit;
    std::string echec;              // the try's failure text, before the reconnection
    int16_t reconnexion = 0;        // what the reconnection returned
    std::string texte_reconnexion;  // and the last error text it left
    // The answer of Agent::CommitEnregistre asked within the reconnection's try; none when it was
    // not asked there (no new connection, or what follows one refused to go on).
    std::optional<int> enregistre;
  };
  // On the new connection: whether the try was committed (Agent::CommitEnregistre). When known
  // not, the text says so for what follows.
  UniteTravail::Constat ConstateCommit(const ReponsePerdue& perte);
  // Found committed: the stored payslip's code (0, 29 or 30).
  int16_t CommitRetrouve(const Agent::CommitSansReponse& commit);
  // Not known: -1000, with a text saying that the outcome is unknown and how to check it.
  int16_t CommitInconnu(const ReponsePerdue& perte);
  // The payslip's rerun on a new connection lost its connection too: -1000, with a text that says
  // so before the try's own (the step, then the lost statement's cause).
  int16_t PerteSansNouvelEssai(bool bMiseAJour);
  // One try of Calcul; `reessai` when another try follows a lost lock conflict. `conflit`
  // receives the lock conflict that rolled the try back for another, 0 when the try stands.
  int16_t CalculUnEssai(bool bMiseAJour, bool reessai, int32_t& conflit);
  // Steps of Calcul, in their order; each returns kContinue or where the payslip goes next.
  Suite ChargeReference(EtatCalcul& e);
  Suite RelitPeriodeFermee(EtatCalcul& e);
  Suite ChargeReferenceEntreprise(EtatCalcul& e);
  Suite PrendVerrouSituation(EtatCalcul& e);
  // Once the situation's lock is taken, before anything of the situation is read, one indexed
  // query: the latest later month of the same establishment and year holding a stored payslip of
  // the situation, into `ulterieur`, and, with update, the period's previous month read again when
  // a month of the situation was stored after it. A failed read puts its step's code into `code`:
  // -100 for the months' query, -20 for the previous month's.
  Suite LitMoisStockes(bool bMiseAJour, int16_t& code, MoisUlterieur& ulterieur);
  Suite ChargeEtTesteAgent(EtatCalcul& e);
  // Refuses (-22 into `code`, nothing written) a payslip whose situation has a stored payslip in a
  // later month (LitMoisStockes), once the employee's test has passed.
  Suite RefuseApresMoisUlterieur(const MoisUlterieur& ulterieur, int16_t& code);
  // The read, kept with the reads of the situations made from this one (mLecturesLiees), of
  // their stored months after the period's previous month and before the period: none, or the
  // previous month the payslip was computed from is no longer the one it has to be computed from.
  LectureLiee LectureMoisLiesAvant() const;
  void ValeursEtablissement();
  Suite ChargeDonneesPeriode(EtatCalcul& e);
  Suite EchecVariables(EtatCalcul& e, const std::string& texte);
  Suite Controles(EtatCalcul& e);
  void PrepareNetCible();
  Suite Passes(EtatCalcul& e);
  Suite Termine(EtatCalcul& e);
  // Before any result is reported: a statement of the payslip that failed while no step reported
  // it (BaseDonnees::EchecInstruction) fails the payslip with -99 and its cause.
  Suite VerifieInstructions(EtatCalcul& e);
  // The reference data loaded since the connection's failures were last forgotten may hold what
  // a failed read left: marked not loaded, so that the next payslip loads it again.
  void OublieReferencesChargees();
  void EtiquetteErreur(EtatCalcul& e, const std::string& description);
  void EtiquetteFin(const EtatCalcul& e, const std::string& description);
  bool EchecChargeGlobal(const std::string& texte);

  // Steps and helpers of the CSG compensation allowance.
  MoisICCSG MoisPaieICCSG() const;
  RowSet RequeteICCSG(const std::string& sql, const std::string& nom);
  // As RequeteICCSG for a read of the rows of the situations made from this one, kept with what
  // it found in mLecturesLiees.
  RowSet RequeteLiee(const std::string& sql, const std::string& nom);
  const VariableCalculee* VariableEnAttente(const std::string& rubrique, double debut,
                                            const std::string* libelle) const;
  Currency SommeCumulICCSG(const std::string& colonnes, double dtDebut, double dtFin);
  VariableICCSG LitVariableICCSG(const std::string& sql, const std::string& source,
                                 bool liee = false);
  VariableICCSG VariableICCSGDuMois(int16_t annee, int16_t mois, bool liee,
                                    const std::string& source);
  [[nodiscard]] bool LigneICCSRStockee(int16_t annee, int16_t mois, const std::string& libelle);
  Currency SommeLignes2017(const std::string& colonne, const std::string& condition);
  // The 2019 income against 2018 (4 decimals); 0 without a 2018 income.
  Currency RatioRevenus2019();
  void RappelICCSG2020();
  void LigneICCSGVariable(VariableICCSG& v);
  void PremierCalculICCSG();

  // True when slot nNumLigne reads empty: the last Calcul failed. Error 9 outside the slots.
  bool LigneVide(int16_t nNumLigne) const;
  void LireLigne(int16_t nNumLigne, std::string& sLibelle, double& nBase, double& nTaux,
                 double& nOuvrier, double& nPatron, double& nBasePatron, double& nTauxPatron,
                 std::string& sARTICLE, std::string& sFONCTION) const;
};

}  // namespace remuvax

#endif  // REMUVAX_DRIVER_CALC_H_
