// A write to the database run as one unit: its transaction is tried, tried again after a lock
// conflict it lost, done again on a new connection when the old one was lost, and, when only the
// commit's answer was lost, the rows are asked whether it was stored. Each writer hands its own
// small functions (the try, the reconnection, the question to the rows); the rules of what
// follows which answer live here once.
#ifndef REMUVAX_RUNTIME_DB_UNITE_TRAVAIL_H_
#define REMUVAX_RUNTIME_DB_UNITE_TRAVAIL_H_

#include <functional>

namespace remuvax {

class UniteTravail {
 public:
  // What one try of the write came to, as the writer tells it.
  enum class Essai {
    kValidee,      // committed, its answer received
    kRefusee,      // the database refused it on a live connection: nothing stored
    kSansObjet,    // it found nothing to change (its row in another state): nothing stored, and
                   // never tried again
    kConflit,      // lost a lock conflict with another session, rolled back whole
    kPerdue,       // the connection was lost before the commit was sent: nothing stored
    kSansReponse,  // the commit was sent and its answer lost with the connection
  };
  // What the rows say, read on a new connection, of a try whose commit's answer was lost.
  enum class Constat {
    kEnregistree,  // the write is there: committed
    kAbsente,      // nothing of it is there: it may be done again
    kInconnue,     // the read failed: nobody can tell yet
    kAutre,        // something else than the write is there (another session's): not redone
    kPerdue,       // the connection was lost again while reading: asked again on a new one
  };
  // How the unit ended.
  enum class Issue {
    kValidee,     // committed (its answer received, or the rows read after a lost answer)
    kNonValidee,  // proven not stored, and not done again (lost again, or no new connection)
    kInconnue,    // the commit's answer was lost and the rows could not tell
    kEchec,       // refused by the database (its answer is the writer's to give)
  };
  // What the tries came to, beside the issue.
  struct Resultat {
    Issue issue = Issue::kEchec;
    Essai dernier = Essai::kRefusee;   // the last try's answer
    bool reconnexion_echouee = false;  // the last new connection could not be opened
  };

  // The write, tried once: `essai` counts from 1; `reessai` tells whether a lost conflict is
  // followed by another try (so that the writer records nothing of a try that will be redone).
  std::function<Essai(int essai, bool reessai)> ecrit;
  // Opens a new connection in place of the lost one; false when none could be opened.
  std::function<bool()> reconnecte;
  // Asked after a commit's answer was lost, with whether the new connection opened (a writer whose
  // reconnection opened a connection but refused what follows may still read its rows). Left
  // empty when the write is safe to do again whatever the old try did (it then counts as absent).
  std::function<Constat(bool rouverte)> constate;
  // Called before a try made again after a lost conflict, with its number: the writer's log line
  // and pause.
  std::function<void(int essai)> avant_reessai;

  // Tries in all while each loses a lock conflict (1: a conflict is a refusal).
  int essais_conflit = 1;
  // New connections opened for the write, each followed by the write done again or the question.
  int reprises = 1;
  // Tries made again after a refusal on a live connection (a repeat the writer knows is safe).
  int reessais_refus = 0;
  // After a lost commit's answer the question is asked even when no reprise is left: on a new
  // connection, opened for it alone.
  bool demande_apres_derniere_reprise = true;

  Resultat Execute() const;
};

}  // namespace remuvax

#endif  // REMUVAX_RUNTIME_DB_UNITE_TRAVAIL_H_
