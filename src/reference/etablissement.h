// The establishment whose payslips are computed and the enterprise it belongs to: identity, the
// nomenclature, the indicators the computation reads, and the enterprise's withholding-at-source
// settings with the neutral-rate scale loaded when withholding applies.
#ifndef REMUVAX_REFERENCE_ETABLISSEMENT_H_
#define REMUVAX_REFERENCE_ETABLISSEMENT_H_

#include <cstdint>
#include <memory>
#include <string>

#include "runtime/db/base_donnees.h"

namespace remuvax {

class clsPasTauxNeutreCol;

class Etablissement {
 public:
  int16_t IdEtab = -1;  // -1 when not loaded, not found or its load failed
  std::string RSEtab;   // company name of the establishment
  std::string SIRETEtab;
  std::string NOMEN;          // budget nomenclature: "M14" once loaded
  int16_t IDENTREPRISE = -1;  // enterprise id (or the simulation enterprise, see LoadEtablissement)
  std::string EntrepriseName;
  int16_t TAXE_SAL = 0;  // payroll-tax indicator
  bool IND_FONCTION = false;
  bool IND_CCOUT = false;
  int16_t Pas = 0;  // withholding at source in force when greater than 0
  std::string PasTypeTaux = "13";
  // The neutral withholding-rate scale; loaded only when Pas > 0, kept from an earlier load
  // otherwise.
  std::shared_ptr<clsPasTauxNeutreCol> PasTauxNeutreCol;

  // Loads establishment `pId` from QIRGPETAB, then its enterprise. An establishment of the common
  // enterprise 0 whose RES_DIVERS begins with "ENTREPRISE_SIMULATION=" computes with the enterprise
  // named after that marker. Returns the enterprise load's result. No row: logs "Erreur au
  // chargement de l'établissement : <id>, établissement inexistant" at level 0 and returns false; a
  // failed query logs "ETABLISSEMENT LoadEtablissement : <description>". On every failure IdEtab is
  // -1, so the next call loads again.
  [[nodiscard]] bool LoadEtablissement(BaseDonnees& pDatabase, int16_t pId);

  // Loads the enterprise's name and withholding settings from QIRGPENTREPRISE (the columns PAS and
  // PASTYPETAUX may be missing) and, when Pas > 0, the neutral-rate scale, whose failure fails the
  // enterprise. No row: logs "Erreur au chargement de l'entreprise : <id>, entreprise inexistante"
  // and returns false; a failed query logs "ETABLISSEMENT LoadEntreprise : <description>".
  [[nodiscard]] bool LoadEntreprise(BaseDonnees& pDatabase, int16_t pIdEntreprise);
};

}  // namespace remuvax

#endif  // REMUVAX_REFERENCE_ETABLISSEMENT_H_
