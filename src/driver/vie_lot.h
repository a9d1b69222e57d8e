// A batch's life as its run knows it: one state, changed only by the run's transitions (the claim
// or the resume confirmed, the situations begun, the end's write sent, the end found written or
// read, the batch left for a resume, the row unknown, the batch taken by another runner while the
// connection was lost). The row itself knows no more than STATUT:
// claimed and running are both 1 there, and live here.
#ifndef REMUVAX_DRIVER_VIE_LOT_H_
#define REMUVAX_DRIVER_VIE_LOT_H_

#include <cstdint>
#include <optional>

namespace remuvax {

enum class EtatLot {
  kEnAttente,       // STATUT 0, nothing of this run's in the row
  kPris,            // STATUT 1 from this run's claim or resume; its own write reads the row
  kEnCours,         // STATUT 1, this run computing its situations
  kSansTraitement,  // STATUT 1 left for a resume: no runner holds it
  kTermine,         // STATUT 2
  kAnnule,          // STATUT 3
  kEchoue,          // a negative STATUT, or the row gone
  kInconnu,         // a write's answer was lost and the row could not be read again
};

class VieLot {
 public:
  EtatLot etat() const { return etat_; }
  // The claim or the resume is this run's: its end status is this run's to write.
  bool Notre() const;
  // Between the first situation and the end's write: a new connection reads the row to learn
  // whether another run ended the batch meanwhile.
  bool EnCours() const;
  // The batch is, or may be, left running for a resume.
  bool LaisseEnCours() const;
  // The STATUT of an ended row, as written or read; none when the row has gone or is not ended.
  std::optional<int16_t> StatutFin() const { return statut_fin_; }

  void Pris();
  void Lance();
  // The end's write is on its way: the write reads the row itself after a lost answer.
  void FinEnvoyee();
  // The row found ended with `statut` (written by this run or another), or gone (none).
  void Fini(std::optional<int16_t> statut);
  void Laisse();
  void Inconnu();
  // Another runner took the batch while this run's connection was lost: its lock is held by
  // another session, or the row, read (`lu`) with `statut`, is no longer running. The run stops
  // there and writes nothing more to the batch.
  void PrisAilleurs(bool lu, std::optional<int16_t> statut);
  bool Ailleurs() const { return ailleurs_; }

 private:
  EtatLot etat_ = EtatLot::kEnAttente;
  std::optional<int16_t> statut_fin_;
  bool ailleurs_ = false;
};

}  // namespace remuvax

#endif  // REMUVAX_DRIVER_VIE_LOT_H_
