/*
 * Implements each transition of a batch's life. Every public transition first calls Exige with the
 * states it may leave; any other state throws TransitionLotImpossible, whose text names the
 * transition and the current state through NomEtatLot. Only after that check does it change the
 * state, the run's code, or both. EtatDuStatut turns a STATUT that was written or read into a
 * state and records it as the end status. Once PrisAilleurs has set ailleurs_, Notre and EnCours
 * both answer false, and Arrete skips its check.
 */
#include "driver/vie_lot.h"

#include <algorithm>
#include <initializer_list>
#include <string>

#include "driver/codes_calc.h"

namespace remuvax {

const char* NomEtatLot(EtatLot etat) {
  switch (etat) {
    case EtatLot::kEnAttente:
      return "en attente";
    case EtatLot::kPris:
      return "pris";
    case EtatLot::kEnCours:
      return "en cours";
    case EtatLot::kSansTraitement:
      return "en cours sans traitement";
    case EtatLot::kTermine:
      return "terminé";
    case EtatLot::kAnnule:
      return "annulé";
    case EtatLot::kEchoue:
      return "échoué";
    case EtatLot::kInconnu:
      return "inconnu";
  }
  // Reached only for a value outside the named enumerators, such as an integer cast to EtatLot.
  return "?";
}

TransitionLotImpossible::TransitionLotImpossible(const std::string& transition, EtatLot depuis)
    : std::logic_error("Batch : transition " + transition + " impossible depuis l'état " +
                       NomEtatLot(depuis)) {}

void VieLot::Exige(const char* transition, std::initializer_list<EtatLot> permis) const {
  if (std::find(permis.begin(), permis.end(), etat_) == permis.end()) {
    throw TransitionLotImpossible(transition, etat_);
  }
}

bool VieLot::Notre() const {
  return !ailleurs_ && (etat_ == EtatLot::kPris || etat_ == EtatLot::kEnCours);
}

bool VieLot::EnCours() const { return !ailleurs_ && etat_ == EtatLot::kEnCours; }

bool VieLot::LaisseEnCours() const {
  return etat_ == EtatLot::kSansTraitement || etat_ == EtatLot::kInconnu;
}

// Zero gives kEnAttente and one leaves the state as it is, yet both are still recorded in
// statut_fin_. An empty optional equals neither constant, so a row that has gone falls to kEchoue,
// as does any other value.
void VieLot::EtatDuStatut(std::optional<int16_t> statut) {
  statut_fin_ = statut;
  if (statut == 0) {
    etat_ = EtatLot::kEnAttente;
  } else if (statut == 1) {
    return;
  } else if (statut == kCodeBatchTermine) {
    etat_ = EtatLot::kTermine;
  } else if (statut == kCodeBatchAnnule) {
    etat_ = EtatLot::kAnnule;
  } else {
    etat_ = EtatLot::kEchoue;
  }
}

void VieLot::Arrete(int16_t code) {
  // Once another runner took the batch, the state may be any of three, so the state check is
  // skipped.
  if (!ailleurs_) Exige("Arrete", {EtatLot::kEnAttente});
  code_ = code;
}

void VieLot::Pris() {
  Exige("Pris", {EtatLot::kEnAttente});
  etat_ = EtatLot::kPris;
}

void VieLot::Lance() {
  Exige("Lance", {EtatLot::kPris});
  etat_ = EtatLot::kEnCours;
}

void VieLot::Echoue(int16_t code) {
  Exige("Echoue", {EtatLot::kPris, EtatLot::kEnCours});
  code_ = code;
}

void VieLot::FinEnvoyee() {
  Exige("FinEnvoyee", {EtatLot::kPris, EtatLot::kEnCours});
  // A previously recorded end status is dropped. The state returns to kPris because Fini and
  // FinTrouvee accept only kPris.
  statut_fin_.reset();
  etat_ = EtatLot::kPris;
}

void VieLot::Fini(int16_t statut) {
  Exige("Fini", {EtatLot::kPris});
  EtatDuStatut(statut);
  // The run's code becomes the written status; a status of kCodeBatchTermine, for example, makes
  // code() return it.
  code_ = statut;
}

void VieLot::FinTrouvee(bool lu, std::optional<int16_t> statut) {
  Exige("FinTrouvee", {EtatLot::kPris});
  if (lu) EtatDuStatut(statut);
  // This applies whether or not the row was read. A code still meaning finish or cancel becomes
  // the loading-error code, while a failure code set earlier by Echoue is kept.
  if (code_ == kCodeBatchTermine || code_ == kCodeBatchAnnule) code_ = kCodeBatchErreurChargement;
}

void VieLot::Laisse(int16_t code) {
  // The state check and change happen first, so the code is set only when the transition is
  // allowed.
  Laisse();
  code_ = code;
}

void VieLot::Laisse() {
  Exige("Laisse", {EtatLot::kEnAttente, EtatLot::kPris, EtatLot::kEnCours});
  etat_ = EtatLot::kSansTraitement;
}

void VieLot::Inconnu(int16_t code) {
  Exige("Inconnu", {EtatLot::kEnAttente});
  etat_ = EtatLot::kInconnu;
  code_ = code;
}

void VieLot::PrisAilleurs(bool lu, std::optional<int16_t> statut) {
  // Told once per loss; a later question on the same loss changes nothing more.
  if (ailleurs_) return;
  Exige("PrisAilleurs", {EtatLot::kEnAttente, EtatLot::kPris, EtatLot::kEnCours});
  ailleurs_ = true;
  code_ = kCodeBatchErreurReprise;
  // A row read at 1 (still running), or a row not read at all, leaves the state and statut_fin_
  // untouched.
  if (lu && statut != 1) EtatDuStatut(statut);
}

}  // namespace remuvax
