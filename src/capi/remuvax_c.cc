// The C interface over Calc. Every entry point catches whatever the engine throws and turns it into
// the failure result its header documents; the description stays on the handle for
// remuvax_calc_failure.
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "driver/batch.h"
#include "driver/calc.h"
#include "remuvax.h"
#include "runtime/currency.h"
#include "runtime/engine_context.h"
#include "runtime/variant.h"
#include "runtime/vb_error.h"

namespace {

// The handle's Calc, which also tells which batch its last batch calculation read.
class HostCalc : public remuvax::Calc {
 public:
  // Forgets the outcome of an earlier batch calculation, so that an id refused before any look at
  // the database reports no batch (a calculation that runs starts its outcome afresh itself).
  void ForgetBatch() { mIssueLot = remuvax::IssueLot{}; }
  // Reads id_batch from DernierLot(), the outcome that ForgetBatch resets before each batch entry
  // point runs.
  int32_t IdBatch() const { return DernierLot().id_batch; }
};

}  // namespace

// The opaque handle behind every entry point: the engine, the text of the last failure and which
// kind of calculation ran last. remuvax_calc_new creates it and remuvax_calc_free deletes it.
struct remuvax_calc {
  // The handle's Calc, which Guard hands to each entry point's body.
  HostCalc calc;
  // Guard and remuvax_GetIdBatch empty this at the start of each call, so after a success it is
  // empty. remuvax_calc_failure copies it without clearing it.
  std::string failure;
  // The last calculation was a batch's (remuvax_GetEchecAttente then tells of the batch).
  bool lot = false;
};

namespace {

// Returned for a null handle, for a VbError numbered 0 and for any other exception. It is never 0,
// so 0 can only mean success.
constexpr int kFailureWithoutNumber = -1;
// What every calculation entry point returns when its engine call throws or its handle is null.
constexpr int16_t kCalculationFailure = remuvax::kCodeErreurExecution;

// The published codes are the engine's own.
static_assert(REMUVAX_CODE_SUCCES == remuvax::kCodeSucces);
// Breaking one of these equalities stops the build, so the header's constants and the engine's
// codes cannot drift apart.
static_assert(REMUVAX_CODE_ERREUR_CONNEXION == remuvax::kCodeErreurConnexion);
static_assert(REMUVAX_CODE_ERREUR_INIT_CONNEXION == remuvax::kCodeErreurInitConnexion);
static_assert(REMUVAX_CODE_ERREUR_PERIODE == remuvax::kCodeErreurPeriode);
static_assert(REMUVAX_CODE_PERIODE_FERMEE == remuvax::kCodePeriodeFermee);
static_assert(REMUVAX_CODE_MOIS_ULTERIEUR_CALCULE == remuvax::kCodeMoisUlterieurCalcule);
static_assert(REMUVAX_CODE_ERREUR_ETABLISSEMENT == remuvax::kCodeErreurEtablissement);
static_assert(REMUVAX_CODE_ERREUR_RUBRIQUES == remuvax::kCodeErreurRubriques);
static_assert(REMUVAX_CODE_ERREUR_AGENT == remuvax::kCodeErreurAgent);
static_assert(REMUVAX_CODE_REFUS_TEST_AGENT == remuvax::kCodeRefusTestAgent);
static_assert(REMUVAX_CODE_ERREUR_VARIABLES == remuvax::kCodeErreurVariables);
static_assert(REMUVAX_CODE_ERREUR_ABSENCES == remuvax::kCodeErreurAbsences);
static_assert(REMUVAX_CODE_AGENT_NON_CALCULABLE == remuvax::kCodeAgentNonCalculable);
static_assert(REMUVAX_CODE_NET_CIBLE_NON_ATTEINT == remuvax::kCodeNetCibleNonAtteint);
static_assert(REMUVAX_CODE_ERREUR_EXECUTION == remuvax::kCodeErreurExecution);
static_assert(REMUVAX_CODE_ERREUR_PASSE_CHARGES == remuvax::kCodeErreurPasseCharges);
static_assert(REMUVAX_CODE_ERREUR_PASSE_BAS == remuvax::kCodeErreurPasseBas);
static_assert(REMUVAX_CODE_MAJ_AGENT_REFUS == remuvax::kCodeMajAgentRefus);
static_assert(REMUVAX_CODE_MAJ_AGENT_ERREUR_SUPPRESSION_CUMUL ==
              remuvax::kCodeMajAgentErreurSuppressionCumul);
static_assert(REMUVAX_CODE_MAJ_AGENT_ERREUR_SUPPRESSION_LIGNES ==
              remuvax::kCodeMajAgentErreurSuppressionLignes);
static_assert(REMUVAX_CODE_MAJ_AGENT_ERREUR_INSERTION_LIGNES ==
              remuvax::kCodeMajAgentErreurInsertionLignes);
static_assert(REMUVAX_CODE_MAJ_AGENT_ERREUR_INSERTION_CUMULS ==
              remuvax::kCodeMajAgentErreurInsertionCumuls);
static_assert(REMUVAX_CODE_MAJ_AGENT_ERREUR_ETAT == remuvax::kCodeMajAgentErreurEtat);
static_assert(REMUVAX_CODE_MAJ_AGENT_ERREUR_ETAT_SUIVI == remuvax::kCodeMajAgentErreurEtatSuivi);
static_assert(REMUVAX_CODE_MAJ_AGENT_ERREUR_COMMENTAIRE == remuvax::kCodeMajAgentErreurCommentaire);
static_assert(REMUVAX_CODE_MAJ_AGENT_ERREUR_HISTORIQUE == remuvax::kCodeMajAgentErreurHistorique);
static_assert(REMUVAX_CODE_BATCH_TERMINE == remuvax::kCodeBatchTermine);
static_assert(REMUVAX_CODE_BATCH_ANNULE == remuvax::kCodeBatchAnnule);
static_assert(REMUVAX_CODE_BATCH_ERREUR_LECTURE == remuvax::kCodeBatchErreurLecture);
static_assert(REMUVAX_CODE_BATCH_ERREUR_DEBUT == remuvax::kCodeBatchErreurDebut);
static_assert(REMUVAX_CODE_BATCH_ERREUR_CHARGEMENT == remuvax::kCodeBatchErreurChargement);
static_assert(REMUVAX_CODE_BATCH_ERREUR_LISTE == remuvax::kCodeBatchErreurListe);
static_assert(REMUVAX_CODE_BATCH_ERREUR_REPRISE == remuvax::kCodeBatchErreurReprise);

// Allocates size + 1 bytes so the terminating null is copied too. Returns NULL when malloc fails.
// The caller must release the copy with remuvax_free.
char* CopyText(const std::string& text) noexcept {
  char* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (copy != nullptr) std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

// A null C string is read as the empty string, so no entry point passes a null to std::string.
std::string TextIn(const char* text) { return text == nullptr ? std::string() : std::string(text); }

// Assigning the description may throw bad_alloc. The failure is then left empty, so the function
// can stay noexcept.
void NoteFailure(remuvax_calc* h, const char* description) noexcept {
  try {
    h->failure = description;
  } catch (...) {
    h->failure.clear();
  }
}

// Runs `body` on the handle's Calc; 0, or the run-time error number (-1 without one).
template <typename Body>
int Guard(remuvax_calc* h, Body&& body) noexcept {
  // A null handle fails at once, with no handle state to clear or set.
  if (h == nullptr) return kFailureWithoutNumber;
  // Cleared before the body runs, so remuvax_calc_failure only ever describes this call.
  h->failure.clear();
  try {
    body(h->calc);
    return 0;
  } catch (const remuvax::VbError& e) {
    NoteFailure(h, e.description().c_str());
    // A VbError numbered 53 returns 53. One numbered 0 returns -1 instead, because 0 would read as
    // success.
    return e.number() != 0 ? e.number() : kFailureWithoutNumber;
  } catch (const std::bad_alloc&) {
    NoteFailure(h, "Mémoire insuffisante");
  } catch (const std::exception& e) {
    NoteFailure(h, e.what());
  } catch (...) {
    NoteFailure(h, "Erreur inconnue");
  }
  return kFailureWithoutNumber;
}

// Text outputs of one call: each is NULL until the call succeeded, then a fresh copy. When a copy
// cannot be made the call fails and no output keeps a copy.
class TextOutputs {
 public:
  // Copies the list into a vector, which may throw bad_alloc; GuardWithTexts catches it. Each
  // non-null destination is set to NULL right away, so a call that fails later leaves the caller
  // NULLs, not stale pointers.
  explicit TextOutputs(std::initializer_list<std::pair<char**, std::string*>> outputs)
      : outputs_(outputs) {
    for (auto& [dest, text] : outputs_) {
      if (dest != nullptr) *dest = nullptr;
    }
  }

  // Copies the texts in list order. On the first failed copy, every copy already made is taken
  // back.
  bool Deliver() noexcept {
    for (auto& [dest, text] : outputs_) {
      if (dest == nullptr) continue;
      *dest = CopyText(*text);
      if (*dest == nullptr) {
        Withdraw();
        return false;
      }
    }
    return true;
  }

 private:
  // Frees every non-null destination. Those not reached yet still hold the NULL set by the
  // constructor, and free(NULL) does nothing.
  void Withdraw() noexcept {
    for (auto& [dest, text] : outputs_) {
      if (dest == nullptr) continue;
      std::free(*dest);
      *dest = nullptr;
    }
  }

  // Pairs of the caller's output slot and a local string of the entry point. Those strings must
  // outlive Deliver, which is why each entry point declares them before calling GuardWithTexts.
  std::vector<std::pair<char**, std::string*>> outputs_;
};

// Runs `body`, then hands the texts out. The vector of outputs is built before the call so that
// a failure to allocate it is a failure of the call, not an escaping exception.
template <typename Body>
int GuardWithTexts(remuvax_calc* h, std::initializer_list<std::pair<char**, std::string*>> texts,
                   Body&& body) noexcept {
  // Everything here, the vector built by TextOutputs included, sits in one try. An allocation
  // failure therefore becomes a -1 return instead of escaping a noexcept function.
  try {
    TextOutputs outputs(texts);
    int status = Guard(h, std::forward<Body>(body));
    // When the body fails, no copy is made and every text output stays NULL.
    if (status != 0) return status;
    // Texts are copied only after the engine call succeeded, so a failed copy is reported as a
    // memory failure of the whole call.
    if (!outputs.Deliver()) {
      NoteFailure(h, "Mémoire insuffisante");
      return kFailureWithoutNumber;
    }
    return 0;
  } catch (...) {
    return kFailureWithoutNumber;
  }
}

// Returns a fresh copy, or NULL for a null handle, any failure or a failed copy. An empty engine
// text yields "", never NULL.
template <typename Query>
char* TextResult(remuvax_calc* h, Query&& query) noexcept {
  std::string text;
  char* out = nullptr;
  int status = GuardWithTexts(h, {{&out, &text}}, [&](remuvax::Calc& c) { text = query(c); });
  return status == 0 ? out : nullptr;
}

// Gives 1 only when the query ran and returned true. A thrown error also gives 0, told apart from
// false only by remuvax_calc_failure being non-empty.
template <typename Query>
int BoolResult(remuvax_calc* h, Query&& query) noexcept {
  bool result = false;
  int status = Guard(h, [&](remuvax::Calc& c) { result = query(c); });
  return status == 0 && result ? 1 : 0;
}

// The engine's own code on success; kCalculationFailure when the call throws or the handle is
// null.
template <typename Calculation>
int16_t CodeResult(remuvax_calc* h, Calculation&& calculation) noexcept {
  int16_t code = kCalculationFailure;
  int status = Guard(h, [&](remuvax::Calc& c) { code = calculation(c); });
  return status == 0 ? code : kCalculationFailure;
}

// Batch ids run from 1 up (0 stands for "no batch" in remuvax_GetIdBatch): another id is refused
// as a batch that does not exist, without a look at the database, rather than passed on.
constexpr int16_t kCodeIdBatchRefuse = remuvax::kCodeBatchErreurLecture;

// Refuses 0 and every negative id, for example -5, storing "Le batch -5 n'existe pas …" in the
// engine context's last_error. Nothing is thrown, so the caller gets a result code and the
// handle's failure stays empty.
bool IdBatchValide(int32_t id) {
  if (id >= 1) return true;
  remuvax::Context().last_error = "Erreur à la lecture du batch\r\nLe batch " + std::to_string(id) +
                                  " n'existe pas : un numéro de batch va de 1 "
                                  "à 2147483647";
  return false;
}

// A batch calculation starts: the outcome of an earlier one is forgotten, and the handle's last
// calculation is a batch's.
void ForgetBatch(remuvax_calc* calc) {
  // Runs before CodeResult, so a refused id or a calculation that throws still leaves the outcome
  // reset. lot is set even then, so remuvax_GetEchecAttente answers for the batch.
  if (calc == nullptr) return;
  calc->calc.ForgetBatch();
  calc->lot = true;
}

// Skips null destinations, so every numeric output of this interface is optional.
template <typename T>
void Put(T* dest, T value) {
  if (dest != nullptr) *dest = value;
}

// The caller's raw currency integer is taken as it is, with no scaling; a null pointer reads as
// raw 0.
remuvax::Currency CyIn(const remuvax_cy* value) {
  return remuvax::Currency::FromRaw(value == nullptr ? 0 : *value);
}

// The values a line reader gives back, gathered so the three readers share their outputs.
struct LigneLue {
  std::string libelle, article, fonction;
  double base = 0, taux = 0, ouvrier = 0, patron = 0, base_patron = 0, taux_patron = 0;

  // Writes the six amounts to whichever of the caller's pointers are non-null.
  void PutNumbers(double* nBase, double* nTaux, double* nOuvrier, double* nPatron,
                  double* nBasePatron, double* nTauxPatron) const {
    Put(nBase, base);
    Put(nTaux, taux);
    Put(nOuvrier, ouvrier);
    Put(nPatron, patron);
    Put(nBasePatron, base_patron);
    Put(nTauxPatron, taux_patron);
  }
};

}  // namespace

extern "C" {

// NULL when the handle cannot be allocated; no exception crosses into C.
remuvax_calc* remuvax_calc_new(void) {
  try {
    return new remuvax_calc();
  } catch (...) {
    return nullptr;
  }
}

// delete on NULL does nothing, so a null handle is accepted.
void remuvax_calc_free(remuvax_calc* calc) {
  try {
    delete calc;
  } catch (...) {
    // A destructor that throws would end the host; the object is gone either way.
  }
}

// Releases every char* this interface returns: each was allocated with malloc by CopyText.
void remuvax_free(char* text) { std::free(text); }

// An empty string after a successful call. NULL for a null handle or when the copy cannot be
// allocated.
char* remuvax_calc_failure(const remuvax_calc* calc) {
  return calc == nullptr ? nullptr : CopyText(calc->failure);
}

// A null name reaches the engine as the empty string.
int remuvax_SetBaseDonnes(remuvax_calc* calc, const char* sNomBase) {
  return Guard(calc, [&](remuvax::Calc& c) { c.SetBaseDonnes(TextIn(sNomBase)); });
}

int remuvax_SetSitu(remuvax_calc* calc, int32_t IdSitu) {
  return Guard(calc, [&](remuvax::Calc& c) { c.SetSitu(IdSitu); });
}

int remuvax_SetPeriod(remuvax_calc* calc, int16_t IdPeriod) {
  return Guard(calc, [&](remuvax::Calc& c) { c.SetPeriod(IdPeriod); });
}

int remuvax_SetNiveauTrace(remuvax_calc* calc, int16_t nNiveauTrace) {
  return Guard(calc, [&](remuvax::Calc& c) { c.SetNiveauTrace(nNiveauTrace); });
}

char* remuvax_GetNomFichierLog(remuvax_calc* calc) {
  return TextResult(calc, [](remuvax::Calc& c) { return c.GetNomFichierLog(); });
}

char* remuvax_GetVersion(remuvax_calc* calc) {
  return TextResult(calc, [](remuvax::Calc& c) { return c.GetVersion(); });
}

char* remuvax_GetMessageErreur(remuvax_calc* calc) {
  return TextResult(calc, [](remuvax::Calc& c) { return c.GetMessageErreur(); });
}

// The engine's answer as 1 or 0; a thrown error also gives 0.
int remuvax_ChargeGlobal(remuvax_calc* calc, int16_t pIdPeriode) {
  return BoolResult(calc, [&](remuvax::Calc& c) { return c.ChargeGlobal(pIdPeriode); });
}

int remuvax_LireRUBTabPC(remuvax_calc* calc, int16_t nPC, int16_t NoRubrique) {
  return Guard(calc, [&](remuvax::Calc& c) { c.LireRUBTabPC(nPC, NoRubrique); });
}

// A single calculation: lot is cleared so remuvax_GetEchecAttente reports this calculation's
// EchecAttente. Any non-zero bMiseAJour counts as true.
int16_t remuvax_Calc(remuvax_calc* calc, int bMiseAJour) {
  if (calc != nullptr) calc->lot = false;
  return CodeResult(calc, [&](remuvax::Calc& c) { return c.Calcul(bMiseAJour != 0); });
}

int16_t remuvax_CalcBatch(remuvax_calc* calc) {
  ForgetBatch(calc);
  return CodeResult(calc, [](remuvax::Calc& c) { return c.CalcBatch(); });
}

// The id is checked inside the body, so a refused id returns kCodeIdBatchRefuse as an ordinary
// result, without reaching the database.
int16_t remuvax_CalcIdBatch(remuvax_calc* calc, int32_t pIdBatch) {
  ForgetBatch(calc);
  return CodeResult(calc, [&](remuvax::Calc& c) {
    return IdBatchValide(pIdBatch) ? c.CalcIdBatch(pIdBatch) : kCodeIdBatchRefuse;
  });
}

// Same refusal rule as remuvax_CalcIdBatch, for taking a batch back up.
int16_t remuvax_ReprendIdBatch(remuvax_calc* calc, int32_t IdBatch) {
  ForgetBatch(calc);
  return CodeResult(calc, [&](remuvax::Calc& c) {
    return IdBatchValide(IdBatch) ? c.ReprendIdBatch(IdBatch) : kCodeIdBatchRefuse;
  });
}

// Not wrapped in Guard: it reads the last batch outcome directly, clearing the failure first as
// Guard would.
int remuvax_GetIdBatch(remuvax_calc* calc, int32_t* IdBatch) {
  if (calc == nullptr) return kFailureWithoutNumber;
  calc->failure.clear();
  Put(IdBatch, calc->calc.IdBatch());
  return 0;
}

int remuvax_GetNbCalculesAvecErreurs(remuvax_calc* calc, int64_t* nNbCalculesAvecErreurs) {
  return Guard(
      calc, [&](remuvax::Calc& c) { Put(nNbCalculesAvecErreurs, c.GetNbCalculesAvecErreurs()); });
}

// After a batch, both values come from the batch outcome. After a single calculation, the flag is
// EchecAttente and the count is always 0. calc is non-null here because Guard returned early
// otherwise.
int remuvax_GetEchecAttente(remuvax_calc* calc, int32_t* bEchecAttente, int64_t* nNbEchecsAttente) {
  return Guard(calc, [&](remuvax::Calc& c) {
    const bool lot = calc->lot;
    Put(bEchecAttente, int32_t{lot ? c.DernierLot().attente_epuisee : c.EchecAttente()});
    Put(nNbEchecsAttente, lot ? c.GetNbEchecsAttente() : int64_t{0});
  });
}

// A null callback removes the current one. Otherwise the function pointer and user_data are
// captured by value, so user_data must stay valid for as long as the engine may call back.
int remuvax_SetProgressCallback(remuvax_calc* calc, remuvax_progress_fn callback, void* user_data) {
  return Guard(calc, [&](remuvax::Calc& c) {
    if (callback == nullptr) {
      c.SetProgressCallback(nullptr);
      return;
    }
    c.SetProgressCallback([callback, user_data](int16_t pourcent, int32_t id_situ, int16_t code) {
      callback(pourcent, id_situ, code, user_data);
    });
  });
}

// The count goes through a local, so a null nNbLigne still lets the engine call run.
int remuvax_GetNbLignesMessage(remuvax_calc* calc, int16_t* nNbLigne) {
  return Guard(calc, [&](remuvax::Calc& c) {
    int16_t n = 0;
    c.GetNbLignesMessage(n);
    Put(nNbLigne, n);
  });
}

// sMessage is NULL unless the line was read and its copy made.
int remuvax_GetLigneMessage(remuvax_calc* calc, int16_t nNumLigne, char** sMessage) {
  std::string message;
  return GuardWithTexts(calc, {{sMessage, &message}},
                        [&](remuvax::Calc& c) { c.GetLigneMessage(nNumLigne, message); });
}

// The count and the first report come from one engine call; the text output follows the
// all-or-none rule.
int remuvax_GetSignalements(remuvax_calc* calc, int32_t* nNbSignalements,
                            char** sPremierSignalement) {
  std::string premier;
  return GuardWithTexts(calc, {{sPremierSignalement, &premier}}, [&](remuvax::Calc& c) {
    int32_t n = 0;
    c.GetSignalements(n, premier);
    Put(nNbSignalements, n);
  });
}

int remuvax_GetNbLignesBulletin(remuvax_calc* calc, int16_t* nNbLigne) {
  return Guard(calc, [&](remuvax::Calc& c) {
    int16_t n = 0;
    c.GetNbLignesBulletin(n);
    Put(nNbLigne, n);
  });
}

// All three texts are delivered together or none is. The numbers are written inside the body, so
// on failure they are not written at all.
int remuvax_GetLigneBulletin(remuvax_calc* calc, int16_t nNumLigne, int16_t* NRUBRIQUE,
                             char** sLibelle, double* nBase, double* nTaux, double* nOuvrier,
                             double* nPatron, double* nBasePatron, double* nTauxPatron,
                             char** sARTICLE, char** sFONCTION) {
  LigneLue l;
  return GuardWithTexts(
      calc, {{sLibelle, &l.libelle}, {sARTICLE, &l.article}, {sFONCTION, &l.fonction}},
      [&](remuvax::Calc& c) {
        int16_t rubrique = 0;
        c.GetLigneBulletin(nNumLigne, rubrique, l.libelle, l.base, l.taux, l.ouvrier, l.patron,
                           l.base_patron, l.taux_patron, l.article, l.fonction);
        Put(NRUBRIQUE, rubrique);
        l.PutNumbers(nBase, nTaux, nOuvrier, nPatron, nBasePatron, nTauxPatron);
      });
}

// IdSitu is in and out: the caller's value is read (0 when the pointer is null) and whatever the
// engine leaves in it is written back.
int remuvax_GetBulletin(remuvax_calc* calc, int32_t* IdSitu, char** sLignesBulletin,
                        char** sCumulsAgent, char** sAgents2) {
  std::string lignes, cumuls, agents2;
  return GuardWithTexts(calc,
                        {{sLignesBulletin, &lignes}, {sCumulsAgent, &cumuls}, {sAgents2, &agents2}},
                        [&](remuvax::Calc& c) {
                          int32_t situ = IdSitu == nullptr ? 0 : *IdSitu;
                          c.GetBulletin(situ, lignes, cumuls, agents2);
                          Put(IdSitu, situ);
                        });
}

char* remuvax_NouvelleBase(remuvax_calc* calc) {
  return TextResult(calc, [](remuvax::Calc& c) { return c.NouvelleBase(); });
}

// The engine's result goes out converted with ToInteger.
int remuvax_IsExceptionTaux(remuvax_calc* calc, int16_t exception, int16_t* result) {
  return Guard(calc,
               [&](remuvax::Calc& c) { Put(result, c.IsExceptionTaux(exception).ToInteger()); });
}

// Any non-zero bTest counts as true.
int remuvax_SetTestAgent(remuvax_calc* calc, int bTest) {
  return Guard(calc, [&](remuvax::Calc& c) { c.SetTestAgent(bTest != 0); });
}

int remuvax_ChargeRubriques(remuvax_calc* calc) {
  return BoolResult(calc, [](remuvax::Calc& c) { return c.ChargeRubriques(); });
}

int remuvax_ChargeElus(remuvax_calc* calc) {
  return BoolResult(calc, [](remuvax::Calc& c) { return c.ChargeElus(); });
}

int remuvax_ChargeParametres(remuvax_calc* calc) {
  return BoolResult(calc, [](remuvax::Calc& c) { return c.ChargeParametres(); });
}

char* remuvax_getNouvelleBase(remuvax_calc* calc) {
  return TextResult(calc, [](remuvax::Calc& c) { return c.getNouvelleBase(); });
}

// The rubric key arrives as a Variant and is handed out as text through ToInvariantText; four text
// outputs follow the all-or-none rule.
int remuvax_GetLigneBulletin_V(remuvax_calc* calc, int16_t nNumLigne, char** NRUBRIQUE,
                               char** sLibelle, double* nBase, double* nTaux, double* nOuvrier,
                               double* nPatron, double* nBasePatron, double* nTauxPatron,
                               char** sARTICLE, char** sFONCTION) {
  LigneLue l;
  std::string rubrique;
  return GuardWithTexts(calc,
                        {{NRUBRIQUE, &rubrique},
                         {sLibelle, &l.libelle},
                         {sARTICLE, &l.article},
                         {sFONCTION, &l.fonction}},
                        [&](remuvax::Calc& c) {
                          remuvax::Variant cle;
                          c.GetLigneBulletin_V(nNumLigne, cle, l.libelle, l.base, l.taux, l.ouvrier,
                                               l.patron, l.base_patron, l.taux_patron, l.article,
                                               l.fonction);
                          rubrique = cle.ToInvariantText();
                          l.PutNumbers(nBase, nTaux, nOuvrier, nPatron, nBasePatron, nTauxPatron);
                        });
}

// Like remuvax_GetLigneBulletin_V, with the period dates as doubles, six texts and the flag given
// as 1 or 0.
int remuvax_GetLigneBulletin_V_Per(remuvax_calc* calc, int16_t nNumLigne, char** NRUBRIQUE,
                                   char** sLibelle, double* nBase, double* nTaux, double* nOuvrier,
                                   double* nPatron, double* nBasePatron, double* nTauxPatron,
                                   char** sARTICLE, char** sFONCTION, double* dtPerDebut,
                                   double* dtPerFin, char** sPosRub, char** sTypeMontant,
                                   int* bVersExceptDSN) {
  LigneLue l;
  std::string rubrique, pos_rub, type_montant;
  return GuardWithTexts(calc,
                        {{NRUBRIQUE, &rubrique},
                         {sLibelle, &l.libelle},
                         {sARTICLE, &l.article},
                         {sFONCTION, &l.fonction},
                         {sPosRub, &pos_rub},
                         {sTypeMontant, &type_montant}},
                        [&](remuvax::Calc& c) {
                          remuvax::Variant cle;
                          double debut = 0, fin = 0;
                          bool vers_except = false;
                          c.GetLigneBulletin_V_Per(nNumLigne, cle, l.libelle, l.base, l.taux,
                                                   l.ouvrier, l.patron, l.base_patron,
                                                   l.taux_patron, l.article, l.fonction, debut, fin,
                                                   pos_rub, type_montant, vers_except);
                          rubrique = cle.ToInvariantText();
                          l.PutNumbers(nBase, nTaux, nOuvrier, nPatron, nBasePatron, nTauxPatron);
                          Put(dtPerDebut, debut);
                          Put(dtPerFin, fin);
                          Put(bVersExceptDSN, vers_except ? 1 : 0);
                        });
}

// The two amounts are in and out as raw currency values and are written back only after the engine
// call succeeds. The method text goes in through nMethode and comes back as a fresh copy in
// nMethodeOut, so the caller's const text is never written.
int remuvax_CalculRappelSFT(remuvax_calc* calc, remuvax_cy* nbMois, remuvax_cy* nbEnfants,
                            const char* nMethode, char** nMethodeOut) {
  std::string methode;
  return GuardWithTexts(calc, {{nMethodeOut, &methode}}, [&](remuvax::Calc& c) {
    remuvax::Currency mois = CyIn(nbMois), enfants = CyIn(nbEnfants);
    methode = TextIn(nMethode);
    c.CalculRappelSFT(mois, enfants, methode);
    Put(nbMois, mois.raw());
    Put(nbEnfants, enfants.raw());
  });
}

// The same in-and-out scheme for five amounts. A null pointer supplies raw 0 and receives nothing.
int remuvax_CalculRappelPoints(remuvax_calc* calc, remuvax_cy* nbPoints, remuvax_cy* nbMois,
                               const char* nMethode, char** nMethodeOut, remuvax_cy* vBaseRappelIR,
                               remuvax_cy* vRappelHeuresPeriode, remuvax_cy* vRappelSFTPeriode) {
  std::string methode;
  return GuardWithTexts(calc, {{nMethodeOut, &methode}}, [&](remuvax::Calc& c) {
    remuvax::Currency points = CyIn(nbPoints), mois = CyIn(nbMois);
    remuvax::Currency base_ir = CyIn(vBaseRappelIR), heures = CyIn(vRappelHeuresPeriode);
    remuvax::Currency sft = CyIn(vRappelSFTPeriode);
    methode = TextIn(nMethode);
    c.CalculRappelPoints(points, mois, methode, base_ir, heures, sft);
    Put(nbPoints, points.raw());
    Put(nbMois, mois.raw());
    Put(vBaseRappelIR, base_ir.raw());
    Put(vRappelHeuresPeriode, heures.raw());
    Put(vRappelSFTPeriode, sft.raw());
  });
}

}  // extern "C"
