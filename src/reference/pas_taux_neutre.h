// The neutral withholding-rate scale: monthly amount bands per year with their rate, used when no
// personal rate applies to an employee.
#ifndef REMUVAX_REFERENCE_PAS_TAUX_NEUTRE_H_
#define REMUVAX_REFERENCE_PAS_TAUX_NEUTRE_H_

#include <cstdint>
#include <memory>
#include <vector>

#include "runtime/currency.h"
#include "runtime/db/base_donnees.h"

namespace remuvax {

struct clsPasTauxNeutre {
  int16_t annee = 0;
  Currency montant_mini;  // lowest amount of the band (inclusive)
  Currency montant_maxi;  // highest amount of the band (inclusive)
  Currency taux;          // rate as stored
};

class clsPasTauxNeutreCol {
 public:
  // The rate of the first band of year `annee` containing the whole part of `montant` (rounded
  // down); 0 when that whole part is 0; -1 when no band contains it.
  Currency PasTauxNeutreGet(int16_t annee, Currency montant) const;

  // Replaces the scale by the table's contents. On failure logs "LoadPasTauxNeutre :
  // <description>" at level 0 and returns false with an empty scale.
  [[nodiscard]] bool LoadPasTauxNeutre(BaseDonnees& pDatabase);

  size_t Count() const { return mCol.size(); }
  auto begin() const { return mCol.begin(); }
  auto end() const { return mCol.end(); }

 private:
  std::vector<std::shared_ptr<clsPasTauxNeutre>> mCol;
};

}  // namespace remuvax

#endif  // REMUVAX_REFERENCE_PAS_TAUX_NEUTRE_H_
