// The record of one employee situation for one pay period: identity, grade, working time, index
// values of this and the previous period, the employee's standing pay items, the stored cumulative
// totals of the year and a few history values. LoadAgent fills it before each payslip; MajAgent
// stores a computed payslip (lines, totals, follow-up, comments, pay state, snapshot) in one
// transaction.
#ifndef REMUVAX_EMPLOYEE_AGENT_H_
#define REMUVAX_EMPLOYEE_AGENT_H_

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/currency.h"
#include "runtime/db/base_donnees.h"
#include "runtime/tab.h"

namespace remuvax {

class Periode;
class RubriquesCol;
class clsBulletin;

// Results of MajAgent. Negative: the payslip was rolled back, nothing of it is stored.
inline constexpr int16_t kMajAgentRefus = -21;  // the employee test refused, and it is binding
inline constexpr int16_t kMajAgentErreurSuppressionCumul = -23;
inline constexpr int16_t kMajAgentErreurSuppressionLignes = -24;
inline constexpr int16_t kMajAgentErreurInsertionLignes = -25;
inline constexpr int16_t kMajAgentErreurInsertionCumuls = -26;
inline constexpr int16_t kMajAgentErreurEtat = -27;  // also: no transaction, or commit refused
// The first line of a -27 that wrote nothing at all, not even a failure state: the lock the payslip
// is stored under was not obtained (the next line names the lock and why).
inline constexpr char kTexteRienEcrit[] =
    "Bulletin non enregistré : rien n'a été écrit, pas même l'état de paie";
inline constexpr int16_t kMajAgentErreurEtatSuivi = -28;
// A database statement of the payslip failed (BaseDonnees::EchecInstruction) and no step reported
// it: the driver's run-time failure code.
inline constexpr int16_t kMajAgentEchecInstruction = -99;
// Positive: committed, but the comment or the situation snapshot could not be written.
inline constexpr int16_t kMajAgentErreurCommentaire = 29;
inline constexpr int16_t kMajAgentErreurHistorique = 30;

// Pay states of a situation for a period (QIRXETATPAIE.ETAT) that the engine writes or tests.
inline constexpr int16_t kEtatCalcule = 2;
inline constexpr int16_t kEtatErreur = 3;  // a failure once the employee test has passed
inline constexpr int16_t kEtatPaye = 6;    // already paid: no calculation replaces it
inline constexpr int16_t kEtatRefuse = 7;  // a failure before, or a refusal by, the employee test

class Agent {
 public:
  // Cells 1..250 of a cumulative row (index 0 unused); cell i is column C(400 + i).
  static constexpr int kNbCumul = 250;
  // Standing pay items of the employee: entries 1..40 (entry 0 unused).
  static constexpr int kNbRubAgent = 40;
  using CumulArray = Tab<Currency, kNbCumul>;

  Agent();

  // Identity, situation and grade.
  int16_t mIdEtab = 0;
  std::string mUC = "1";
  std::string mNOM;
  std::string mCATEG;
  std::string mFONCTION;
  Currency mC308;
  std::string mCCAL;
  Currency mNBI;
  Currency mC323;
  std::string mNMUT;
  Currency mINDM;
  Currency mC302;
  std::string mARTICLE;
  Currency mANCIND;
  Currency mANCNBI;
  Currency mANCIND100;
  std::string mMATRICULE;
  std::string mCDCOL;
  Currency mHRHEBAG;
  Currency mHRHEBPOSTE;
  std::string mCARACTIV;
  double mDTENTREECOLL = 0;
  bool mCONTRATCOURT = false;
  std::string mCadreEmploi;
  std::string mIdGrade;
  std::string mCategorieCadre;
  std::string mFRONTALIER;
  std::string mDSU_CODEPOP;
  std::string mTABLE2;

  // Situation columns; only mC337 is loaded.
  Currency mC301_E, mC303_E, mC304_E, mC305_E, mC307, mC309_E, mC310, mC311_E, mC312_E, mC313_E,
      mC314_E, mC315_E, mC316_E, mC317_E, mC318_E, mC319_E, mC320_E, mC321_E, mC324_E, mC325_E,
      mC326, mC337;

  // Cumulative-total fields of the property interface; never reset nor loaded here.
  Currency mcC409, mcC415, mcC416, mcC422, mcc421, mcc402, mcC411, mcc412, mcc413, mcc414, mcc410,
      mcc417, mcc428, mcC431, mcC432, mcC456, mcC420, mcC474, mcC478, mcC482, mcC484, mcC493,
      mcC494, mcC500, mcC501, mcC502, mcC503, mcC504, mcC505, mcC506, mcC507, mcC508;

  // Loan fields; nothing loads them.
  Currency mPret, mEcheance, mPretValOuv, mPretValPat;

  // History of another period, filled by LoadHistorique; not reset.
  Currency mHistINDM, mHistNBI, mHistIndice100, mHistTemps, mHistSFT, mHistIR, mHistSI, mHistHS,
      mHistBrut, mHistAbsence, mHistGreve, mHistPrime, mHistCapitalRembourse;

  // Budget and declaration codes.
  std::string mBudget;
  std::string mNomen;
  std::string mIDURSSAF;
  std::string mIDCSG;

  // What the last LoadAgent left out or took as it stands although it looks wrong (a standing
  // amount out of range, standing elements beyond the 40th, a negative working time), one text
  // each, in load order; each was logged at level 0. The driver adds them to the payslip's
  // messages, so that the payroll administrator sees what was not paid.
  std::vector<std::string> mAnomaliesChargement;

  // Resets every field that a new load must not inherit; a few fields keep their values on
  // purpose (establishment, CDCOL, entry date, job-framework category, population code, archive
  // and calculation-forbidden flags, cumulative-total and history fields).
  void Raz();

  // Clears the record and loads situation `pIdSitu` for period `pPeriod`. False at the first
  // failing step, with the last error text set (the loaders log their own failures).
  [[nodiscard]] bool LoadAgent(BaseDonnees& pDatabase, int32_t pIdSitu, Periode& pPeriod);

  // How the last LoadAgent's read of the situation's row went: it failed (the database's answer
  // is in the load's text), it ran and found no row (the situation is not in QIRGPSITU), or it
  // found the row; kNonLue before any load.
  enum class LectureSituation { kNonLue, kEchouee, kAbsente, kTrouvee };
  LectureSituation SituationLue() const { return mSituationLue; }

  // True when one of the loan amounts is not 0.
  bool VerifMontPret() const;

  // Derives the year-to-date totals before this period (Tcc4) from the stored rows. Always true.
  bool AffectCumulCalcul(const Periode& pPeriode);

  // Stores the computed payslip in one transaction; 0, 29 or 30 when committed, negative when
  // rolled back (the error pay state is then written in a transaction of its own).
  [[nodiscard]] int16_t MajAgent(BaseDonnees& pDatabase, clsBulletin& p_Bulletin);

  // Called by MajAgent inside its transaction and lock, once every step ran, just before the
  // commit, with the result it is about to return: a batch records the situation's status there,
  // so that the payslip and its status take one commit. Not called when a step failed; when the
  // payslip is rolled back after it (a lock conflict found then, a refused commit), what it wrote
  // goes with the rest.
  std::function<void(int16_t)> mAvantCommit;
  // Set by the driver for each try of a payslip: another try follows when this one loses a lock
  // conflict with another engine, so that its failure state is not written.
  bool mReessaiPossible = false;
  // Set by MajAgent: the lock conflict that rolled its payslip back for another try
  // (ConflitAReprendre), 0 when none; read by the driver once MajAgent returned, since the
  // failure state written after a failure runs in a transaction of its own.
  int32_t mConflitAReprendre = 0;
  // Set by MajAgent when the payslip's COMMIT was sent and its answer lost with the connection,
  // on a server whose new ids come from blocks the session holds alone: the period's cumulative
  // row it inserted (its IDPERIODE and ID, which no other try takes) is there once reconnected
  // exactly when this try was committed. Taken by the driver.
  struct CommitSansReponse {
    int32_t situ = 0;
    int16_t periode = 0;
    int64_t id_cumul = 0;
    int16_t resultat = 0;  // what MajAgent would have returned with the commit's answer
  };
  std::optional<CommitSansReponse> mCommitSansReponse;
  // Whether that try was committed, read on a new connection once the old session has ended: 1
  // committed, 0 not, -1 not known (the read failed). A locking read, which waits for a
  // transaction of the old session still ending and reads what it left committed.
  static int CommitEnregistre(BaseDonnees& pDatabase, const CommitSansReponse& commit);

  // For the run of a batch: the budget nomenclature, grade and majored-index lookups of the
  // loader are kept from one payslip to the next (the reference tables do not change during a
  // run). Turning it on or off forgets what was kept.
  void GardeReferences(bool garder) {
    mGardeReferences = garder;
    OublieReferences();
  }
  // Forgets what was kept (after a payslip on which a statement failed), keeping the mode.
  void OublieReferences() {
    mReferences.clear();
    mIndicesMajores.clear();
  }

  // The pay-item catalogue loaded for the enterprise (null: none): when it is the period's
  // enterprise's, the standing items are read alone and take their position from it, instead of
  // a query that joins the catalogue rows again for every payslip.
  void Catalogue(const RubriquesCol* catalogue) { mCatalogue = catalogue; }

  // Tcc4(i) := tsT4(i) for i = 1..250 (cell 0 is left as it is).
  void SetTcc4(const CumulArray& tsT4);

  Currency GetElementTcc4(int16_t nInd) const;
  Currency GetElementTMoisPrec(int16_t nInd) const;
  std::string GetElementTRUB(int16_t nInd) const;
  Currency GetElementTMONTANT(int16_t nInd) const;
  std::string GetElementTCODE(int16_t nInd) const;

  // Whether the situation may be computed: `p_bTest` false (with the last error text set) when
  // archived, forbidden from calculation, already paid (6) or refused (7). Always returns true.
  bool TestAgent(BaseDonnees& pDatabase, int32_t pIdSitu, bool& p_bTest);

  // Loads a few stored totals of period `pIdPeriodHisto` into the mHist fields; false when no
  // row was found (the defaults, from this period's values, then stand). A failed statement is
  // logged and raised again: it is never "no row".
  [[nodiscard]] bool LoadHistorique(BaseDonnees& pDatabase, int32_t pIdSitu,
                                    int16_t pIdPeriodHisto);

  // Writes pay state `nEtat` of the situation for the period (update or insert).
  [[nodiscard]] bool MajEtatAgent(BaseDonnees& pDatabase, int32_t pIdSitu, int16_t pIdPeriode,
                                  const int16_t& nEtat);

  // The one rule for the pay state a failed payslip leaves, shared by MajAgent and the driver:
  // in a transaction of its own, writes `nEtat` (kEtatErreur or kEtatRefuse) unless the stored
  // state is kEtatPaye (or cannot be read): a payslip already paid keeps its state whatever
  // stopped a new calculation. `name` names the state query in the log. True when written.
  // Raises what MajEtatAgent does not trap; the transaction is then rolled back.
  [[nodiscard]] bool MajEtatEchec(BaseDonnees& pDatabase, int32_t pIdSitu, int16_t pIdPeriode,
                                  int16_t nEtat, const std::string& name);

  // Read-only views for the writers' tests and the driver.
  int16_t EtatPaie() const { return mEtatPaie; }
  bool ExisteCumulMois() const { return mExisteCumulMois; }
  bool ExisteCumulMois0() const { return mExisteCumulMois0; }
  Currency GetElementCumulMois(int16_t nInd) const;
  Currency GetElementCumulMois0(int16_t nInd) const;
  Currency NBIMois() const { return mNBIMois; }
  Currency NBIMois0() const { return mNBIMois0; }
  const std::string& Archive() const { return mArchive; }
  const std::string& CalculPaieInterdit() const { return mCalculPaieInterdit; }

  // The cumulative column of cell i (2..250): "C402" .. "C650".
  static std::string NomColonneCumul(int i);

 private:
  // Loaders of LoadAgent, run in the same frame: one traced query, its columns read with defaults
  // for NULL; a column the table lacks fails the load (but the optional ones:
  // runtime/db/colonnes.h). The three below read the one row LitSituation reads (null when its
  // query failed).
  bool TestIdsitu(BaseDonnees& pDatabase, const RowSet* situation, int32_t pIdSitu);
  [[nodiscard]] bool LoadSituation(BaseDonnees& pDatabase, const RowSet* situation, int32_t pIdSitu,
                                   Periode& pPeriod);
  // Raises, as a failed statement, when the situation table lacks a column it reads.
  void ReadSituation(BaseDonnees& pDatabase, const RowSet& rs, bool pas, int32_t& id_brut);
  [[nodiscard]] bool LoadXEtatPaie(const RowSet* situation, int32_t pIdSitu, Periode& pPeriod);
  // The situation row with its person's name and the period's pay state, in one query; false
  // (after the log line of LoadSituation's failure) when it cannot run.
  [[nodiscard]] bool LitSituation(BaseDonnees& pDatabase, int32_t pIdSitu, const Periode& pPeriod,
                                  RowSet& rs);
  [[nodiscard]] bool LoadRubAgent(BaseDonnees& pDatabase, int32_t pIdSitu, Periode& pPeriod);
  [[nodiscard]] bool LoadAncienIndice(BaseDonnees& pDatabase, int32_t pIdSitu, int16_t pIdPeriode);
  [[nodiscard]] bool LectureMoisCumul(BaseDonnees& pDatabase, int32_t pIdSitu, int16_t pIdPeriode,
                                      Currency& nbi, CumulArray& cells, bool& found);
  // The period's, month 0's and the previous period's cumulative rows in one query, with the
  // former index (what LoadAncienIndice and LectureMoisCumul read one row at a time). False with
  // `echec`, the text of the failed load, when the rows cannot be read.
  [[nodiscard]] bool LectureCumuls(BaseDonnees& pDatabase, int32_t pIdSitu, const Periode& pPeriod,
                                   std::string& echec);

  // Logs `texte` at level 0 and keeps it for the payslip's messages (mAnomaliesChargement).
  void Anomalie(const std::string& texte);

  // Writers chained by MajAgent.
  // New ids of `table` from the session's blocks (ecriture::ReserveIds); a block that could not be
  // taken is the payslip's cause.
  [[nodiscard]] bool ReserveIds(BaseDonnees& pDatabase, const std::string& table, int32_t periode,
                                size_t n, int64_t& id);
  [[nodiscard]] bool SuppressionLignes(BaseDonnees& pDatabase, int32_t pIdSitu, int16_t pIdPeriode);
  [[nodiscard]] bool InsertionLignes(BaseDonnees& pDatabase, clsBulletin& p_Bulletin);
  [[nodiscard]] bool SuppressionEtatSuivi(BaseDonnees& pDatabase, int32_t pIdSitu,
                                          int16_t pIdPeriode);
  [[nodiscard]] bool InsertionEtatSuivi(BaseDonnees& pDatabase, clsBulletin& p_Bulletin);
  [[nodiscard]] bool SuppressionCumul(BaseDonnees& pDatabase, int32_t pIdSitu, int16_t pIdPeriode);
  [[nodiscard]] bool InsertionCumuls(BaseDonnees& pDatabase, clsBulletin& p_Bulletin);
  [[nodiscard]] bool InsertionCommentaire(BaseDonnees& pDatabase, clsBulletin& p_Bulletin);
  [[nodiscard]] bool HistoriseSituation(BaseDonnees& pDatabase, clsBulletin& p_Bulletin);
  // The entered-variable rows the calculation wrote for the payslip (agent_write_variables.cc);
  // false after a log line at the first statement that fails.
  [[nodiscard]] bool InsertionVariablesCalculees(BaseDonnees& pDatabase,
                                                 const clsBulletin& p_Bulletin);
  // Inside MajAgent's lock: when a cumulative row of the payslip appeared since the load
  // (another engine stored the same payslip meanwhile), reads them again, so that the period row
  // is replaced and the month-0 row updated rather than written twice. Reads in the same query
  // the largest ids the inserts go on from (mIdsMax). False when a read fails.
  [[nodiscard]] bool RelitCumuls(BaseDonnees& pDatabase, const clsBulletin& p_Bulletin);
  // Inside MajAgent's lock: the payslip's reads of other situations' rows (mLecturesLiees) made
  // again, on a server as a locking read, so that what decided the payslip is what is stored when
  // it is written; `changees` set when one found other rows. False, after a log line, when a read
  // fails (agent_write_variables.cc).
  [[nodiscard]] bool RelitLecturesLiees(BaseDonnees& pDatabase, const clsBulletin& p_Bulletin,
                                        bool& changees);

  Tab<std::string, kNbRubAgent> TRUB;
  Tab<std::string, kNbRubAgent> TCODE;
  Tab<Currency, kNbRubAgent> TMONTANT;
  CumulArray Tcc4{};
  CumulArray mCumulMois{};
  CumulArray mCumulMois0{};
  CumulArray mCumulMoisPrec{};
  Currency mNBIMois;
  Currency mNBIMois0;
  bool mExisteCumulMois = false;
  bool mExisteCumulMois0 = false;
  std::string mArchive;
  std::string mCalculPaieInterdit;
  LectureSituation mSituationLue = LectureSituation::kNonLue;
  int16_t mEtatPaie = 0;
  // The situation and period whose pay-state row LoadXEtatPaie found (-1 when none): no engine
  // deletes such a row, so MajEtatAgent updates it without counting it first.
  int32_t mEtatPaieSitu = -1;
  int16_t mEtatPaiePeriode = -1;
  // The largest ids of the payslip's tables, read by RelitCumuls inside MajAgent's lock; a writer
  // called without them reads its own. On a server with session locks the new ids come from the
  // session's blocks instead (BlocsIds), and RelitCumuls reads only which rows are there.
  struct IdsMax {
    bool lus = false;
    bool blocs = false;  // set by RelitCumuls on such a server; read by the inserting writers
    int64_t lignes = 0;
    int64_t cumul = 0;
    int64_t cumul_mois0 = 0;
    int64_t suivi = 0;
    bool mois0_vu = false;  // the month-0 row was there
    // The engine's comments of the period found under the lock (-1: not read): with none, there is
    // nothing for InsertionCommentaire to delete, and no other engine can add one before the
    // commit.
    int64_t commentaires_moteur = -1;
    // Whether the payslip's lines and follow-up rows are there (a first computation has none to
    // delete).
    bool lignes_vues = true;
    bool suivi_vu = true;
  };
  IdsMax mIdsMax;
  // The id of the period's cumulative row the payslip being stored inserted (0 before it).
  int64_t mIdCumulInsere = 0;
  // What a writer found wrong before the database could answer, naming the table and its cell
  // ("QIRGPCUMUL.C484 : Dépassement de capacité"); cleared by MajAgent, the first one kept. Without
  // it, MajAgent's text gives the database's own answer to the failed step.
  std::string mCauseEcriture;
  void NoteCause(const std::string& cause) {
    if (mCauseEcriture.empty()) mCauseEcriture = cause;
  }
  const RubriquesCol* mCatalogue = nullptr;  // set by Catalogue; read by LoadRubAgent
  // The lookups kept by GardeReferences: a first row by its query (SelectLigne's count and
  // values), a majored index by its gross index id (none: no row).
  bool mGardeReferences = false;
  std::map<std::string, std::pair<int32_t, std::vector<std::string>>> mReferences;
  std::map<int32_t, std::optional<Currency>> mIndicesMajores;
  // SelectLigne through that memory: the count, or kSelectAucuneLigne; a failed statement raises
  // (EchecInstruction) and is not kept.
  [[nodiscard]] int32_t LigneReference(BaseDonnees& pDatabase, const std::string& sql,
                                       std::vector<std::string>& ligne, const std::string& name);
};

}  // namespace remuvax

#endif  // REMUVAX_EMPLOYEE_AGENT_H_
