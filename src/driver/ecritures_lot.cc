// The writes of a batch's own rows: its claim, its resume, each situation's record and its end
// status. Each runs as a unit of work, which decides what follows a lost answer or a refusal; what
// is particular to each (how the row tells whether the write was stored) is handed to it here, and
// each moves the batch's state as the row now stands.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "driver/batch.h"
#include "driver/calc.h"
#include "driver/execution_lot.h"
#include "driver/issue_lot.h"
#include "runtime/db/attentes.h"
#include "runtime/db/base_donnees.h"
#include "runtime/db/unite_travail.h"
#include "runtime/db/verrou.h"
#include "runtime/db/vie_connexion.h"
#include "runtime/log.h"
#include "runtime/text.h"

namespace remuvax {

namespace {

// Claims a run sends for a waiting batch whose claim loses its answer, the row read again on a new
// connection after each.
constexpr int kEssaisDebut = 3;

}  // namespace

// The run lock of the batch. A normal run goes on where the database has no such lock (the claim
// of MajDebut still keeps two runners apart); a resumed run needs it, since the batch it takes
// back is already marked running. A request that failed holds nothing, and tells nothing of
// another runner: the run never goes on without its lock.
bool BatchRun::PrendVerrou(bool reprise) {
  verrou_ = std::make_unique<VerrouExecution>(Base(), Batch::NomVerrouExecution(LeBatch().idBatch));
  Base().EffaceErreurBase();
  switch (verrou_->Prend()) {
    case VerrouExecution::Resultat::kTenu:
      return true;
    case VerrouExecution::Resultat::kPrisAilleurs:
      verrou_ailleurs_ = !reprise;
      if (reprise) {
        return Echec(kCodeBatchErreurReprise, "Reprise refusée : le batch " +
                                                  Num(LeBatch().idBatch) +
                                                  " est en cours dans un autre traitement");
      }
      return Echec(kCodeBatchErreurDebut, "Erreur à la mise à jour de début de batch ");
    case VerrouExecution::Resultat::kErreur:
      return VerrouEnEchec(reprise);
    case VerrouExecution::Resultat::kNonGere:
      break;
  }
  if (!reprise) return true;
  return Echec(kCodeBatchErreurReprise,
               "Reprise refusée : la base ne permet pas de savoir si le batch " +
                   Num(LeBatch().idBatch) + " est en cours ailleurs");
}

bool BatchRun::VerrouEnEchec(bool reprise) {
  const std::string reponse = verrou_->Reponse();
  // SQLite: the file the connection opened, found gone from its name by the lock's look.
  if (!Base().FichierQuitte().empty()) {
    return ArretFichierAvant(reprise ? kCodeBatchErreurReprise : kCodeBatchErreurDebut,
                             reprise ? "Erreur à la reprise du batch " + Num(LeBatch().idBatch)
                                     : std::string("Erreur à la mise à jour de début de batch "));
  }
  issue_.verrou_en_echec = true;
  // The lock file's system error (ENOLCK, EIO) is not the connection's: only a server's answer is
  // a lost connection or a wait that ran out. A look at the SQLite file's name that failed proves
  // nothing of the file, nor of the lock: the same run later may pass.
  const bool serveur = Base().dbpbrand() != kBrandSqlite;
  const bool perdue = serveur && Base().Vie().Perdue();
  const bool nom_incertain = !Base().FichierIncertain().empty();
  issue_.plus_tard = perdue || nom_incertain || (serveur && AttenteDepassee(Base()));
  const std::string etape = "la demande du verrou d'exécution a échoué (" + reponse + ")";
  if (reprise) return EchecReprise(etape);
  return Echec(perdue ? kCodeErreurConnexion : kCodeBatchErreurDebut,
               "Erreur à la mise à jour de début de batch \r\nLa demande du verrou d'exécution du "
               "batch " +
                   Num(LeBatch().idBatch) + " a échoué, rien n'a été écrit : " + reponse);
}

bool BatchRun::Demarre(bool reprise) {
  Batch& batch = LeBatch();
  if (!(reprise && batch.Statut != 0)) return Reclame();
  if (!Reprend()) return false;
  batch.Reprise = true;
  if (!batch.AgentsFaits(Base())) {
    // The batch is as its earlier runs left it: a cause that passes by itself (a lost
    // connection, a wait that ran out, a full disk) leaves it for another resume.
    if (CauseQuiPasse()) {
      return EchecReprise("la lecture des résultats des exécutions précédentes a échoué");
    }
    return Echec(kCodeBatchErreurListe,
                 "Erreur à l'initialisation de la liste d'agents à calculer");
  }
  // What the earlier runs recorded, counted in the outcome as this run's results are: a recorded
  // status 0 whose text is a report of the engine was stored with errors.
  for (const Batch::ResultatSituation& r : batch.ResultatsAnterieurs) {
    const bool avec_erreurs = Batch::AvecErreurs(r);
    issue_.AjouteAnterieur({r.idSitu, r.statut, avec_erreurs ? std::string() : r.message,
                            avec_erreurs ? r.message : std::string()});
  }
  return true;
}

bool BatchRun::Reprend() {
  Batch& batch = LeBatch();
  UniteTravail unite;
  // Not done again on a new connection, nor asked about: what a lost resume did is left for
  // another resume to take.
  unite.reprises = 0;
  unite.demande_apres_derniere_reprise = false;
  unite.ecrit = [&](int /*essai*/, bool /*reessai*/) {
    switch (batch.MajReprise(Base())) {
      case Batch::IssueReprise::kPrise:
        return UniteTravail::Essai::kValidee;
      case Batch::IssueReprise::kPasEnCours:
        return UniteTravail::Essai::kSansObjet;
      case Batch::IssueReprise::kEchec:
        break;
    }
    return Base().Vie().Perte();
  };
  const UniteTravail::Resultat r = unite.Execute();
  if (r.issue == UniteTravail::Issue::kValidee) {
    vie_.Pris();
    return true;
  }
  // Its state (Statut) tells why.
  if (r.dernier == UniteTravail::Essai::kSansObjet) {
    return Echec(kCodeBatchErreurDebut, "Erreur à la mise à jour de début de batch ");
  }
  return EchecReprise("la reprise du batch (LOGB, DATEFCALC) a échoué");
}

bool BatchRun::Reclame() {
  Batch& batch = LeBatch();
  const std::string echec = "Erreur à la mise à jour de début de batch ";
  const std::string tete = "BATCH " + Num(batch.idBatch) + " : ";
  attente_lue_ = batch.Statut == 0;
  int debuts = 0;      // claims sent
  bool connu = false;  // the row read since the last claim sent
  std::string cause;   // why the last try stopped
  UniteTravail unite;
  unite.reprises = kEssaisDebut - 1;
  unite.ecrit = [&](int /*essai*/, bool /*reessai*/) {
    ++debuts;
    connu = false;
    verrou_avant_debut_ = verrou_ && verrou_->Tenu();
    switch (batch.MajDebut(Base())) {
      case Batch::IssueDebut::kPris:
        return UniteTravail::Essai::kValidee;
      case Batch::IssueDebut::kPasEnAttente:
        return UniteTravail::Essai::kSansObjet;
      case Batch::IssueDebut::kEchec:
        break;
    }
    // A claim commits by itself: lost, it may be stored.
    const UniteTravail::Essai essai = Base().Vie().Perte(true);
    if (essai != UniteTravail::Essai::kRefusee) cause = Base().ErreurBase();
    return essai;
  };
  std::optional<LigneRelue> relue;  // the row read by the last reconnection
  unite.reconnecte = [&] {
    const bool rouverte = RemplaceSession(&relue);
    if (!rouverte && !vie_.Ailleurs()) cause = DerniereErreur();
    return rouverte;
  };
  unite.constate = [&](bool rouverte) {
    if (!rouverte || !relue) return UniteTravail::Constat::kInconnue;
    if (!relue->lue) {
      cause = relue->cause;
      return UniteTravail::Constat::kInconnue;
    }
    const std::optional<int16_t> statut = relue->statut;
    connu = true;
    if (statut) batch.Statut = *statut;
    if (statut == 1 && DebutDeCeTraitement()) {
      // Committed: its situations were prepared with it; prepared again, at no cost to anyone.
      EcritLog(0, tete + "la réponse de la mise à jour de début a été perdue ; le batch est pris");
      if (batch.RefaitPreparation(Base())) return UniteTravail::Constat::kEnregistree;
      if (!Base().Vie().Perdue()) return UniteTravail::Constat::kAutre;
      cause = Base().ErreurBase();
      return UniteTravail::Constat::kPerdue;
    }
    if (statut == 0) {
      if (debuts < kEssaisDebut) {
        EcritLog(0, tete +
                        "la réponse de la mise à jour de début a été perdue ; rien n'a été "
                        "enregistré, le batch est pris à nouveau");
      }
      return UniteTravail::Constat::kAbsente;
    }
    // Running from another claim than this run's, ended, or gone: its state tells why.
    if (statut == 1) {
      EcritLog(0, tete +
                      "la réponse de la mise à jour de début a été perdue ; le batch est en "
                      "cours (STATUT 1) par un autre début que le sien : il n'est pas pris");
    }
    return UniteTravail::Constat::kAutre;
  };
  const UniteTravail::Resultat r = unite.Execute();
  if (r.issue == UniteTravail::Issue::kValidee) {
    issue_.debut = IssueLot::Debut::kPris;
    vie_.Pris();
    return true;
  }
  // Another runner took the batch while the connection was lost: its text says so.
  if (vie_.Ailleurs()) {
    issue_.debut = IssueLot::Debut::kPrisAilleurs;
    return Echec(kCodeBatchErreurDebut, echec + "\r\n" + DerniereErreur());
  }
  if (r.issue != UniteTravail::Issue::kEchec) return DebutPerdu(connu, debuts, cause);
  if (r.dernier == UniteTravail::Essai::kSansObjet) return DebutRefuse();
  return DebutEchoue();
}

bool BatchRun::DebutRefuse() {
  Batch& batch = LeBatch();
  const std::string echec = "Erreur à la mise à jour de début de batch ";
  // The row is not what this run read before its claim: read again, it says what took it.
  const int16_t avant = batch.Statut;
  std::optional<int16_t> statut;
  Base().EffaceErreurBase();
  const bool lu = batch.LitStatut(Base(), statut);
  if (lu && !statut) {
    return Echec(kCodeBatchErreurLecture, "Erreur à la lecture du batch\r\nLe batch " +
                                              Num(batch.idBatch) + " n'existe pas");
  }
  if (avant != 0) {
    issue_.debut = IssueLot::Debut::kPasEnAttente;
    if (statut) batch.Statut = *statut;
    return Echec(kCodeBatchErreurDebut, echec);
  }
  issue_.debut = IssueLot::Debut::kPrisAilleurs;
  batch.Statut = lu ? *statut : int16_t{0};
  return Echec(kCodeBatchErreurDebut, echec + "\r\nLe batch " + Num(batch.idBatch) +
                                          " n'est plus en attente : un autre traitement l'a pris" +
                                          (lu ? " (statut " + Num(*statut) + ")"
                                              : std::string(" ; son statut n'a pas pu être relu")));
}

bool BatchRun::DebutEchoue() {
  Batch& batch = LeBatch();
  // The claim's writers' turn found the file gone from its name: nothing was written.
  if (!Base().FichierQuitte().empty()) {
    return ArretFichierAvant(kCodeBatchErreurDebut, "Erreur à la mise à jour de début de batch ");
  }
  const std::string echec =
      "Erreur à la mise à jour de début de batch \r\nLe début du batch " + Num(batch.idBatch);
  // Refused at its writers' turn, whose look at the file's name failed: that turn's text says why
  // (there is no answer of the database to give).
  const std::string tour = Base().FichierIncertain().empty() || batch.ErreurDebut().empty()
                               ? std::string()
                               : "\r\n" + batch.ErreurDebut();
  // Nothing was written: the batch still waits, for this run's next try or another runner.
  if (AttenteDepassee(Base())) {
    issue_.debut = IssueLot::Debut::kAttenteEpuisee;
    issue_.attente_epuisee = true;
    issue_.plus_tard = true;
    return Echec(kCodeBatchErreurDebut,
                 echec +
                     " a attendu en vain : un autre programme écrit dans la base (ou un "
                     "traitement enregistre) ; le batch reste en attente (STATUT 0), à relancer "
                     "plus tard");
  }
  issue_.debut = IssueLot::Debut::kEchec;
  // A full disk, an I/O error, a lock conflict: the claim wrote nothing either, and the same run
  // once the cause has passed goes through.
  if (CauseQuiPasse()) {
    issue_.plus_tard = true;
    return Echec(kCodeBatchErreurDebut,
                 echec +
                     " a échoué pour une cause qui peut passer d'elle-même, rien n'a été écrit ; "
                     "le batch reste en attente (STATUT 0), à relancer une fois la cause passée" +
                     tour);
  }
  return Echec(kCodeBatchErreurDebut, echec + " a échoué ; le batch reste en attente (STATUT 0)");
}

bool BatchRun::EchecReprise(const std::string& etape) {
  Batch& batch = LeBatch();
  const std::string lot = "le batch " + Num(batch.idBatch);
  const bool perdue = Base().Vie().Perdue();
  if (CauseQuiPasse()) {
    // Nothing of the batch was changed: left as it was, for another resume.
    const int16_t code = perdue ? kCodeErreurConnexion : kCodeBatchErreurReprise;
    const bool attente = !perdue && AttenteDepassee(Base());
    const std::string texte = "Reprise interrompue : " + etape + " (" +
                              (perdue    ? "connexion perdue"
                               : attente ? "délai dépassé"
                                         : "cause passagère") +
                              ") ; " + lot + " reste tel qu'il était, à reprendre";
    issue_.attente_epuisee = attente;
    issue_.plus_tard = true;
    if (batch.Statut != 1) return Echec(code, texte);
    vie_.Laisse(code);
    Texte(texte);
    return false;
  }
  return Echec(kCodeBatchErreurReprise, "Erreur à la reprise du batch " + Num(batch.idBatch) +
                                            " : " + etape + " ; " + lot + " reste tel qu'il était");
}

bool BatchRun::DebutDeCeTraitement() const {
  return attente_lue_ && verrou_avant_debut_ && verrou_ && verrou_->Tenu() &&
         calc_.mBatch->DebutEnvoye();
}

bool BatchRun::DebutPerdu(bool connu, int debuts, const std::string& cause) {
  Batch& batch = LeBatch();
  std::string etat;
  if (!connu) {
    // The row may be running with no runner, or still waiting: a resume takes either.
    vie_.Inconnu(kCodeErreurConnexion);
    etat =
        "son statut n'a pas pu être relu : il est inconnu (en cours sans traitement, ou en "
        "attente) ; une reprise le prend dans les deux cas";
  } else if (batch.Statut == 1) {
    vie_.Laisse(kCodeErreurConnexion);
    etat = "il est en cours (STATUT 1) sans traitement qui le tienne : à reprendre";
  } else {
    vie_.Arrete(kCodeErreurConnexion);
    etat = "il est en attente (STATUT 0) : rien n'a été enregistré";
  }
  DerniereErreur() =
      "Erreur à la mise à jour de début de batch \r\nLa réponse de la mise à jour "
      "de début du batch " +
      Num(batch.idBatch) + " a été perdue avec la connexion (" + Num(debuts) + " fois) ; " + etat +
      (cause.empty() ? std::string() : "\r\n" + cause);
  return false;
}

bool BatchRun::RemplaceSession(std::optional<LigneRelue>* relue) {
  const std::string cause = Base().ErreurBase();
  std::vector<VieConnexion::Etape> etapes;
  if (relue != nullptr) {
    relue->reset();
    etapes.emplace_back([this, relue](std::chrono::steady_clock::time_point) -> int16_t {
      LigneRelue ligne;
      Base().EffaceErreurBase();
      ligne.lue = LeBatch().LitStatut(Base(), ligne.statut);
      if (!ligne.lue && Base().Vie().Perdue()) {
        DerniereErreur() = Base().AvecErreurBase("Statut du batch " + Num(LeBatch().idBatch) +
                                                 " non relu sur la nouvelle connexion");
        return VieConnexion::kEssaiEchoue;
      }
      if (!ligne.lue) ligne.cause = Base().ErreurBase();
      *relue = std::move(ligne);
      return kCodeSucces;
    });
  }
  return Base().Vie().Reconnecte(calc_.Ouverture(), ReplaceAll(cause, "\r\n", " / "), etapes) ==
         kCodeSucces;
}

BatchRun::IssueEnregistrement BatchRun::EnregistreSituation(
    const Batch::ResultatSituation& resultat) {
  // A session the driver opened on its own holds neither the session's lock nor the run lock: asked
  // before the write, and replaced.
  if (Base().Vie().Assure(calc_.Ouverture(), false) != kCodeSucces) {
    return IssueEnregistrement::kArret;
  }
  UniteTravail unite;
  unite.reprises = 1;
  unite.reessais_refus = 1;
  // Nothing to ask the rows: a record written twice is the same record.
  unite.demande_apres_derniere_reprise = false;
  unite.ecrit = [&](int /*essai*/, bool /*reessai*/) {
    Base().EffaceErreurBase();
    if (LeBatch().MajStatutAg(Base(), resultat.idSitu, resultat.statut, resultat.message)) {
      return UniteTravail::Essai::kValidee;
    }
    return Base().Vie().Perte(true);
  };
  unite.reconnecte = [&] { return RemplaceSession(); };
  const UniteTravail::Resultat r = unite.Execute();
  if (r.issue == UniteTravail::Issue::kValidee) return IssueEnregistrement::kEcrit;
  return r.reconnexion_echouee ? IssueEnregistrement::kArret : IssueEnregistrement::kEchec;
}

Batch::Fin BatchRun::EcritFin(int16_t statut, bool reconnecte) {
  Batch& batch = LeBatch();
  vie_.FinEnvoyee();
  // A session the driver reopened by itself has no run lock and may not be this runner's: the
  // check costs one short statement on a server, unless the cancel flag's read just made it.
  const bool verifiee = std::exchange(batch.SessionVerifiee, false);
  // Nothing sent: the batch stays running, for a resume.
  auto injoignable = [&] {
    return vie_.Ailleurs() ? Batch::Fin::kPrisAilleurs : Batch::Fin::kInjoignable;
  };
  if (Base().Vie().Assure(reconnecte ? calc_.Ouverture() : VieConnexion::Ouverture(), verifiee) !=
      kCodeSucces) {
    return injoignable();
  }
  bool refuse = false;           // a write refused on a live connection, tried once more
  bool lecture_echouee = false;  // the row could not be read on a live connection
  bool neuve = true;             // the session was checked, or opened, since the last write
  UniteTravail unite;
  // Three writes in all, each after a lost one on a new connection; keyed on a running batch, a
  // write refused on a live connection is safe to repeat, once.
  unite.reprises = 2;
  unite.reessais_refus = 1;
  unite.demande_apres_derniere_reprise = false;
  unite.ecrit = [&](int /*essai*/, bool /*reessai*/) {
    if (!std::exchange(neuve, false) && !Base().Vie().SessionIntacte(false)) {
      return UniteTravail::Essai::kPerdue;
    }
    Base().EffaceErreurBase();
    switch (batch.MajFin(Base(), statut)) {
      case Batch::Fin::kEcrite:
        vie_.Fini(statut);
        return UniteTravail::Essai::kValidee;
      case Batch::Fin::kPasEnCours: {
        std::optional<int16_t> lu;
        const bool relu = batch.LitStatut(Base(), lu);
        vie_.FinTrouvee(relu, lu);
        return UniteTravail::Essai::kSansObjet;
      }
      default:
        break;
    }
    // The end's write commits by itself as far as this run can tell: lost, it may be stored.
    if (const UniteTravail::Essai essai = Base().Vie().Perte(true);
        essai != UniteTravail::Essai::kRefusee) {
      return essai;
    }
    // The connection stands: a row another session kept locked past the statement's limit, or a
    // plain error.
    if (!std::exchange(refuse, true)) {
      EcritLog(0, "BATCH " + Num(batch.idBatch) + " : la mise à jour de fin a échoué (" +
                      ReplaceAll(Base().ErreurBase(), "\r\n", " / ") + ") ; nouvel essai");
    }
    return UniteTravail::Essai::kRefusee;
  };
  std::optional<LigneRelue> relue;  // the row read by the last reconnection
  unite.reconnecte = [&] {
    neuve = true;
    return reconnecte && RemplaceSession(&relue);
  };
  unite.constate = [&](bool rouverte) {
    if (!rouverte || !relue) return UniteTravail::Constat::kInconnue;
    if (!relue->lue) {
      lecture_echouee = true;
      return UniteTravail::Constat::kInconnue;
    }
    const std::optional<int16_t> lu = relue->statut;
    if (lu != 1) {
      if (lu == statut) {
        vie_.Fini(statut);
      } else {
        vie_.FinTrouvee(true, lu);
      }
      EcritLog(0, "BATCH " + Num(batch.idBatch) +
                      " : la réponse de la mise à jour de fin a été perdue ; le batch a le "
                      "statut " +
                      (lu ? Num(*lu) : std::string("(ligne absente)")));
      return lu == statut ? UniteTravail::Constat::kEnregistree : UniteTravail::Constat::kAutre;
    }
    EcritLog(0, "BATCH " + Num(batch.idBatch) +
                    " : la réponse de la mise à jour de fin a été perdue ; le batch est encore "
                    "en cours, fin écrite à nouveau");
    return UniteTravail::Constat::kAbsente;
  };
  const UniteTravail::Resultat r = unite.Execute();
  switch (r.issue) {
    case UniteTravail::Issue::kValidee:
      return Batch::Fin::kEcrite;
    case UniteTravail::Issue::kEchec:
      return r.dernier == UniteTravail::Essai::kRefusee ? Batch::Fin::kEchec
                                                        : Batch::Fin::kPasEnCours;
    case UniteTravail::Issue::kNonValidee:
      return injoignable();
    case UniteTravail::Issue::kInconnue:
      break;
  }
  return lecture_echouee && !r.reconnexion_echouee ? Batch::Fin::kEchec : injoignable();
}

}  // namespace remuvax
