#include "driver/vie_lot.h"

#include "driver/codes_calc.h"

namespace remuvax {

bool VieLot::Notre() const {
  return !ailleurs_ && (etat_ == EtatLot::kPris || etat_ == EtatLot::kEnCours);
}

bool VieLot::EnCours() const { return !ailleurs_ && etat_ == EtatLot::kEnCours; }

bool VieLot::LaisseEnCours() const {
  return etat_ == EtatLot::kSansTraitement || etat_ == EtatLot::kInconnu;
}

void VieLot::Pris() { etat_ = EtatLot::kPris; }

void VieLot::Lance() {
  if (etat_ == EtatLot::kPris) etat_ = EtatLot::kEnCours;
}

void VieLot::FinEnvoyee() {
  statut_fin_.reset();
  if (etat_ == EtatLot::kEnCours) etat_ = EtatLot::kPris;
}

void VieLot::Fini(std::optional<int16_t> statut) {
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

void VieLot::Laisse() { etat_ = EtatLot::kSansTraitement; }

void VieLot::Inconnu() { etat_ = EtatLot::kInconnu; }

void VieLot::PrisAilleurs(bool lu, std::optional<int16_t> statut) {
  ailleurs_ = true;
  if (lu && statut != 1) Fini(statut);
}

}  // namespace remuvax
