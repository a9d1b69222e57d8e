// Pay items, entered elements and batches a test adds to the fixture employer.
#ifndef REMUVAX_TESTS_TESTING_RUBRIQUES_FIXTURE_H_
#define REMUVAX_TESTS_TESTING_RUBRIQUES_FIXTURE_H_

#include <string>
#include <vector>

#include "fixtures/fixture.h"

namespace remuvax::testing {

// An item of the employer's own catalogue (enterprise 1): article 64118, position B, amount type
// N, with the columns of `autres` added or replaced (values stored x 100, as the catalogue keeps
// them).
fixtures::FixtureRow& Rubrique(fixtures::Fixture& f, const char* cle, const char* libelle,
                               const std::vector<fixtures::Field>& autres = {});

// An entered element of situation `situ` for June 2026 (the open period), row `id` of item `cle`,
// with the columns of `valeurs` (BASE_E, TAUX_E, MONT_E, FONCTION, ...).
fixtures::FixtureRow& ElementSaisiJuin(fixtures::Fixture& f, int id, int situ, const char* cle,
                                       const std::vector<fixtures::Field>& valeurs);

// A waiting batch of the open period, due long ago, with no situation yet, named "Lot <id>" unless
// `nom` is given.
void BatchEnAttente(fixtures::Fixture& f, int id, int niveau_log = 0, std::string nom = {});

}  // namespace remuvax::testing

#endif  // REMUVAX_TESTS_TESTING_RUBRIQUES_FIXTURE_H_
