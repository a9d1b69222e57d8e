// What a batch run came to, told once: the code it returned, the batch it ran and how it left it,
// and every situation's result, this run's and, on a resumed batch, those its earlier runs
// recorded. The run fills it as it goes; its host (the command line, the C interface) reads it
// during the run, from the progress callback, and after it, and counts nothing of its own.
#ifndef REMUVAX_DRIVER_ISSUE_LOT_H_
#define REMUVAX_DRIVER_ISSUE_LOT_H_

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "driver/codes_calc.h"
#include "runtime/db/attentes.h"

namespace remuvax {

// A situation's result as the run had it: its payslip's code, the failure's text, the first report
// of the engine ("" when the payslip has none), and whether the payslip failed only because a wait
// ran out while it stored (Calc::EchecAttente): nothing of it written, computing it again later
// may pass.
struct ResultatLot {
  // What became of the situation. A payslip stored with a report of the engine is computed with
  // errors whatever its code (0, or 29 and 30, stored without its comment or snapshot).
  enum class Genre { kCalcule, kAvecErreurs, kRefuse, kEchec };

  int32_t situation = 0;
  int16_t code = kCodeSucces;
  std::string cause;
  std::string signalement;
  bool attente = false;

  Genre genre() const {
    if (code == kCodeRefusTestAgent) return Genre::kRefuse;
    if (code < 0) return Genre::kEchec;
    return signalement.empty() ? Genre::kCalcule : Genre::kAvecErreurs;
  }
};

struct IssueLot {
  // What became of the situations, counted once here for the run's log text, its host's summary
  // and the progress line: computed (stored clean), computed with errors, refused and failed add
  // up to done; of the stored ones, those without their comment (29) or snapshot (30); of the
  // failed ones, those to try again later (a wait ran out while they stored).
  struct Compte {
    int64_t faits = 0;
    int64_t calcules = 0;
    int64_t avec_erreurs = 0;
    int64_t refuses = 0;
    int64_t echecs = 0;
    int64_t sans_commentaire = 0;
    int64_t sans_instantane = 0;
    int64_t a_relancer = 0;

    void Ajoute(const ResultatLot& r) {
      ++faits;
      switch (r.genre()) {
        case ResultatLot::Genre::kCalcule:
          ++calcules;
          break;
        case ResultatLot::Genre::kAvecErreurs:
          ++avec_erreurs;
          break;
        case ResultatLot::Genre::kRefuse:
          ++refuses;
          return;
        case ResultatLot::Genre::kEchec:
          ++echecs;
          if (r.attente) ++a_relancer;
          return;
      }
      if (r.code == kCodeMajAgentErreurCommentaire) ++sans_commentaire;
      if (r.code == kCodeMajAgentErreurHistorique) ++sans_instantane;
    }
    void Ajoute(const Compte& c) {
      faits += c.faits;
      calcules += c.calcules;
      avec_erreurs += c.avec_erreurs;
      refuses += c.refuses;
      echecs += c.echecs;
      sans_commentaire += c.sans_commentaire;
      sans_instantane += c.sans_instantane;
      a_relancer += c.a_relancer;
    }
  };

  int16_t code = kCodeBatchTermine;  // what the run returned
  int32_t id_batch = 0;              // 0 when the run read no batch (none due, or unreadable)
  std::string nom;
  // The run resumed a batch left running, and took its earlier runs' results.
  bool reprise = false;
  // The run left the batch running for a resume (its host asked it to stop, the database stayed
  // out of reach, or a cause that passes by itself stopped it: a full disk, a lock), or, with
  // `statut_inconnu`, may have.
  bool laisse_en_cours = false;
  // Another runner took the batch over (a resume) while this run's connection was lost: this run
  // stopped, the batch left as the other run has it.
  bool pris_ailleurs = false;
  // The run stopped before its claim because its run lock's request failed (an error, a NULL, the
  // file lock's system error, a lost connection, a wait run out): nothing was written.
  bool verrou_en_echec = false;
  // The run stopped without changing anything, on an answer that may pass (a lost connection, a
  // wait that ran out): the same run tried again later may go through.
  bool plus_tard = false;
  // The cause that passes by itself which stopped the run (a full disk, an I/O error, a wait that
  // ran out...), when one did: what its host names.
  GenrePassager cause_passagere = GenrePassager::kAucun;
  // STATUT as the run read it last, and whether a write whose answer was lost left it unknown.
  int16_t statut_lu = 0;
  bool statut_inconnu = false;
  // What became of the run's claim of a waiting batch.
  enum class Debut {
    kNonTente,        // none sent: the batch not read, already running or ended, or its run lock
                      // held by another runner
    kPris,            // the batch is this run's (a resume too)
    kPrisAilleurs,    // the row, waiting when this run read it, was no longer waiting at the
                      // claim: another runner took it (statut_lu: the row read again, 0 when it
                      // could not be)
    kPasEnAttente,    // the row was not waiting when this run read it (statut_lu says how)
    kEchec,           // a statement failed (the database's answer in the text): still waiting
    kAttenteEpuisee,  // another program kept the database past the wait: still waiting
  };
  Debut debut = Debut::kNonTente;
  // The run stopped because a wait ran out (another program writing the database, or a runner
  // storing): the stop itself changed nothing, and running it again later may pass.
  bool attente_epuisee = false;
  // The end status of a batch whose every situation has its record could not be written: the
  // batch is left running, and its resume writes the end.
  bool fin_non_ecrite = false;
  // SQLite: the run stopped because the file it was storing into left its name (moved, removed,
  // or replaced by another, a copy restored over it): nothing more was written into either file.
  bool fichier_quitte = false;
  // The batch's situations, once the run read its list, and those QIRGPSITU does not have.
  std::optional<int64_t> nb_situations;
  std::vector<int32_t> situations_absentes;
  // The results of the earlier runs of a resumed batch, and this run's, in the order computed.
  std::vector<ResultatLot> anterieurs;
  std::vector<ResultatLot> resultats;
  Compte execution;  // this run's results
  Compte anterieur;  // the earlier runs' of a resumed batch, from their records

  // The whole batch's counts: this run's and, on a resumed batch, its earlier runs'.
  Compte Lot() const {
    Compte lot = anterieur;
    lot.Ajoute(execution);
    return lot;
  }
  // The payslips of the whole batch stored with a report of the engine.
  int64_t NbAvecErreurs() const { return Lot().avec_erreurs; }

  void Ajoute(ResultatLot r) {
    execution.Ajoute(r);
    resultats.push_back(std::move(r));
  }
  void AjouteAnterieur(ResultatLot r) {
    anterieur.Ajoute(r);
    anterieurs.push_back(std::move(r));
  }
};

}  // namespace remuvax

#endif  // REMUVAX_DRIVER_ISSUE_LOT_H_
