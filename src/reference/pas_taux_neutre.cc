#include "reference/pas_taux_neutre.h"

#include <exception>

#include "runtime/db/colonnes.h"
#include "runtime/db/sql.h"
#include "runtime/error_path.h"
#include "runtime/log.h"

namespace remuvax {
namespace {

// The amount rounded down to a whole unit (-0.5 gives -1).
Currency WholeUnitsDown(Currency montant) {
  int64_t raw = montant.raw();
  int64_t units = raw / Currency::kScale;
  if (raw % Currency::kScale < 0) --units;
  return Currency::FromRaw(units * Currency::kScale);
}

}  // namespace

Currency clsPasTauxNeutreCol::PasTauxNeutreGet(int16_t annee, Currency montant) const {
  const Currency w = WholeUnitsDown(montant);
  if (w == Currency()) return Currency();
  for (const auto& band : mCol) {
    if (band->annee == annee && band->montant_mini <= w && w <= band->montant_maxi)
      return band->taux;
  }
  return Currency::FromInt(-1);
}

bool clsPasTauxNeutreCol::LoadPasTauxNeutre(BaseDonnees& pDatabase) {
  mCol.clear();
  RowSet rs;
  if (!TrapVbError("LoadPasTauxNeutre", [&] {
        rs = LoaderQuery(pDatabase, "SELECT * FROM QIRGPPASTAUXNEUTRE order by ANNEE, MONTANT_MINI",
                         "LoadPasTauxNeutre :", kLongQueryTimeout);
      })) {
    return false;
  }
  // A scale without its rates or bounds would withhold nothing or the wrong rate: a column the
  // table lacks fails the load, as a failed statement does.
  const ColonnesLues colonnes(*pDatabase.mCnx(), rs, "QIRGPPASTAUXNEUTRE");
  return TrapVbError("LoadPasTauxNeutre", [&] {
    for (; !rs.AtEnd(); rs.Next()) {
      auto band = std::make_shared<clsPasTauxNeutre>();
      // A null or unconvertible value leaves its field at 0; the band is still kept.
      SkipOnError([&] { band->annee = rs.Get(colonnes.Lue("ANNEE")).ToInteger(); });
      SkipOnError([&] { band->montant_mini = rs.Get(colonnes.Lue("MONTANT_MINI")).ToCurrency(); });
      SkipOnError([&] { band->montant_maxi = rs.Get(colonnes.Lue("MONTANT_MAX")).ToCurrency(); });
      SkipOnError([&] { band->taux = rs.Get(colonnes.Lue("TAUX")).ToCurrency(); });
      mCol.push_back(band);
    }
  });
}

}  // namespace remuvax
