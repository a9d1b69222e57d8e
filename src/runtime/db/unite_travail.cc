#include "runtime/db/unite_travail.h"

namespace remuvax {

UniteTravail::Resultat UniteTravail::Execute() const {
  Resultat r;
  int reprises_faites = 0;  // counted against `reprises`
  auto rouvre = [&] {
    r.reconnexion_echouee = !reconnecte || !reconnecte();
    return !r.reconnexion_echouee;
  };
  auto fin = [&](Issue issue) {
    r.issue = issue;
    return r;
  };
  int essai = 1;
  int refus = 0;
  for (;;) {
    const bool reessai = essai < essais_conflit;
    r.dernier = ecrit(essai, reessai);
    switch (r.dernier) {
      case Essai::kValidee:
        return fin(Issue::kValidee);
      case Essai::kRefusee:
        if (refus >= reessais_refus) return fin(Issue::kEchec);
        ++refus;
        continue;
      case Essai::kSansObjet:
        return fin(Issue::kEchec);
      case Essai::kConflit:
        // The whole transaction was rolled back: it is tried again from its start.
        if (!reessai) return fin(Issue::kEchec);
        ++essai;
        if (avant_reessai) avant_reessai(essai);
        continue;
      case Essai::kPerdue:
        // Nothing was committed: done again once more on a new connection, while reprises remain.
        if (reprises_faites >= reprises) return fin(Issue::kNonValidee);
        ++reprises_faites;
        if (!rouvre()) return fin(Issue::kNonValidee);
        continue;
      case Essai::kSansReponse:
        break;
    }
    // The commit may have been stored: only the rows, read on a new connection once the old
    // session has ended, can tell, and the write is done again only when they show nothing of it.
    if (reprises_faites >= reprises && !demande_apres_derniere_reprise) {
      return fin(Issue::kInconnue);
    }
    const bool rouverte = rouvre();
    Constat constat = constate ? constate(rouverte) : Constat::kAbsente;
    while (constat == Constat::kPerdue) {
      if (reprises_faites >= reprises) {
        constat = Constat::kInconnue;
        break;
      }
      ++reprises_faites;
      constat = rouvre() ? constate(true) : Constat::kInconnue;
    }
    switch (constat) {
      case Constat::kEnregistree:
        return fin(Issue::kValidee);
      case Constat::kInconnue:
      case Constat::kPerdue:
        return fin(Issue::kInconnue);
      case Constat::kAutre:
        return fin(Issue::kEchec);
      case Constat::kAbsente:
        if (r.reconnexion_echouee || reprises_faites >= reprises) {
          return fin(Issue::kNonValidee);
        }
        ++reprises_faites;
        continue;
    }
  }
}

}  // namespace remuvax
