// A batch's life as its run knows it: one state and the run's code with it, changed only by the
// run's named transitions (the claim or the resume confirmed, the situations begun, a failure, the
// end's write sent, the end found written or read, the batch left for a resume, the row unknown,
// the batch taken by another runner while the connection was lost, a stop before the batch was
// this run's). Each transition names the states it may leave; any other is a fault of the run,
// raised as TransitionLotImpossible, never a state silently kept. The row itself knows no more
// than STATUT: claimed and running are both 1 there, and live here.
//
//   kEnAttente --Pris--> kPris --Lance--> kEnCours      Echoue sets the code, keeps the state
//     |  |                 |  ^                |
//     |  |                 |  +--FinEnvoyee----+
//     |  |                 +--Fini / FinTrouvee--> kTermine, kAnnule, kEchoue
//     |  |                 +--Laisse--> kSansTraitement (also from kEnCours, and from
//     |  |                                              kEnAttente for a row at 1)
//     |  +--Inconnu--> kInconnu
//     +--Arrete: stays, the code set (also once another runner took the batch)
//   PrisAilleurs (from kEnAttente, kPris, kEnCours): the batch is another runner's; the run stops.
#ifndef REMUVAX_DRIVER_VIE_LOT_H_
#define REMUVAX_DRIVER_VIE_LOT_H_

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "driver/codes_calc.h"

namespace remuvax {

enum class EtatLot {
  kEnAttente,       // nothing of this run's in the row (STATUT 0, or a row this run does not hold)
  kPris,            // STATUT 1 from this run's claim or resume; its own write reads the row
  kEnCours,         // STATUT 1, this run computing its situations
  kSansTraitement,  // STATUT 1 left for a resume: no runner holds it
  kTermine,         // STATUT 2
  kAnnule,          // STATUT 3
  kEchoue,          // a negative STATUT, or the row gone
  kInconnu,         // a write's answer was lost and the row could not be read again
};

// The state's name, as the fault of an impossible transition tells it.
const char* NomEtatLot(EtatLot etat);

// A transition the run asked for from a state that does not allow it: a fault of the run's flow.
class TransitionLotImpossible : public std::logic_error {
 public:
  TransitionLotImpossible(const std::string& transition, EtatLot depuis);
};

class VieLot {
 public:
  EtatLot etat() const { return etat_; }
  // The run's code as the batch's life now gives it: kCodeBatchTermine until a transition says
  // otherwise (a run that finds no batch due, or finishes its batch, returns it).
  int16_t code() const { return code_; }
  // The claim or the resume is this run's: its end status is this run's to write.
  bool Notre() const;
  // Between the first situation and the end's write: a new connection reads the row to learn
  // whether another run ended the batch meanwhile.
  bool EnCours() const;
  // The batch is, or may be, left running for a resume.
  bool LaisseEnCours() const;
  // The STATUT of an ended row, as written or read; none when the row has gone or is not ended.
  std::optional<int16_t> StatutFin() const { return statut_fin_; }
  // Another runner took the batch while this run's connection was lost (PrisAilleurs).
  bool Ailleurs() const { return ailleurs_; }

  // Stopped before the batch was this run's (no connection, no batch, its run lock held elsewhere,
  // the claim or the resume refused or failed): the row is untouched. From kEnAttente, or once
  // another runner took the batch.
  void Arrete(int16_t code);
  // The claim or the resume confirmed: kEnAttente to kPris.
  void Pris();
  // The situations begin: kPris to kEnCours.
  void Lance();
  // The run fails with `code` while the batch is this run's (kPris, kEnCours): its end follows.
  void Echoue(int16_t code);
  // The end's write is on its way (kPris, kEnCours to kPris): the write reads the row itself
  // after a lost answer.
  void FinEnvoyee();
  // This run's end status `statut` found written (kPris): the batch ends, and the run's code is
  // that status.
  void Fini(int16_t statut);
  // The row, read again when this run came to write its end (kPris), had ended with `statut`
  // (another run's end), or had gone (none); with `lu` false it could not be read, and the state
  // stays. A run that was to finish or cancel the batch then fails (-52); a failed run keeps its
  // code.
  void FinTrouvee(bool lu, std::optional<int16_t> statut);
  // The batch left running for a resume (from kPris or kEnCours, or from kEnAttente for a row at 1
  // this run did not take: a resume's start, a claim whose answer was lost), with the run's code,
  // or keeping it.
  void Laisse(int16_t code);
  void Laisse();
  // The claim's answers lost and the row not read again (from kEnAttente): waiting, or running
  // with no runner; a resume takes either.
  void Inconnu(int16_t code);
  // Another runner took the batch while this run's connection was lost (from kEnAttente, kPris,
  // kEnCours): its lock is held by another session, or the row, read (`lu`) with `statut`, is no
  // longer running. The run stops there (-54, unless a stop says otherwise) and writes nothing
  // more to the batch.
  void PrisAilleurs(bool lu, std::optional<int16_t> statut);

 private:
  // Throws TransitionLotImpossible unless the state is one of `permis`.
  void Exige(const char* transition, std::initializer_list<EtatLot> permis) const;
  // The state an ended row's STATUT gives (0: waiting again; 1: unchanged).
  void EtatDuStatut(std::optional<int16_t> statut);

  EtatLot etat_ = EtatLot::kEnAttente;
  int16_t code_ = kCodeBatchTermine;
  std::optional<int16_t> statut_fin_;
  bool ailleurs_ = false;
};

}  // namespace remuvax

#endif  // REMUVAX_DRIVER_VIE_LOT_H_
