/*
 * Adds rows for the fixture employer to a fixtures::Fixture: a catalogue item, an entered element
 * of the open period and a waiting batch. Each helper adds a row of fixed defaults keyed on the
 * employer's constants. Rubrique and ElementSaisiJuin then apply the caller's fields with
 * FixtureRow::Set and return the row, so the test can change it further.
 */
#include "testing/rubriques_fixture.h"

#include <utility>

#include "fixtures/employer.h"

namespace remuvax::testing {

// VERSEXCEPTDSN starts at 0. Each column of `autres`, even one of these defaults, is applied by
// Set after the row is added.
fixtures::FixtureRow& Rubrique(fixtures::Fixture& f, const char* cle, const char* libelle,
                               const std::vector<fixtures::Field>& autres) {
  fixtures::FixtureRow& r = f.Add("QIRGPRUB", {{"IDENTREPRISE", fixtures::employer::kEnterprise},
                                               {"CLERUB", cle},
                                               {"LIBELLE", libelle},
                                               {"ARTICLE", "64118"},
                                               {"POSRUB", "B"},
                                               {"IDTYPMONTANT", "N"},
                                               {"VERSEXCEPTDSN", 0}});
  for (const auto& [colonne, valeur] : autres) r.Set(colonne, valeur);
  return r;
}

// `id` and `situ` are stored as given. Each element is order 1 of its item and spans the whole
// open month, and the add date and user are fixed.
fixtures::FixtureRow& ElementSaisiJuin(fixtures::Fixture& f, int id, int situ, const char* cle,
                                       const std::vector<fixtures::Field>& valeurs) {
  fixtures::FixtureRow& r =
      f.Add("QIRGPVARIABLES", {{"ID", id},
                               {"IDSITU", situ},
                               {"IDENTREPRISE", fixtures::employer::kEnterprise},
                               {"NRUBRIQUE", cle},
                               {"NORDRE", 1},
                               {"PDEBUT", "2026-06-01"},
                               {"PFIN", "2026-06-30"},
                               {"ADDDATE", "2026-06-02 10:00:00"},
                               {"ADDUSER", "rh.bernard"}});
  for (const auto& [colonne, valeur] : valeurs) r.Set(colonne, valeur);
  return r;
}

// An empty `nom` gives "Lot <id>", so id 7 gives "Lot 7". STATUT, POURCENT and HEUREB all start at
// 0.
void BatchEnAttente(fixtures::Fixture& f, int id, int niveau_log, std::string nom) {
  f.Add("QIRGPBATCH", {{"ID", id},
                       {"NOM", nom.empty() ? "Lot " + std::to_string(id) : std::move(nom)},
                       {"IDETABLISSEMENT", fixtures::employer::kEstablishment},
                       {"IDPERIODE", fixtures::employer::kOpenPeriod},
                       {"NIVEAULOG", niveau_log},
                       {"DATEB", "2026-01-01"},
                       {"HEUREB", 0},
                       {"STATUT", 0},
                       {"POURCENT", 0}});
}

}  // namespace remuvax::testing
