// The pay items of the contribution statements of one enterprise and of the common set, each with
// one declaration link (URSSAF or CSG id), and the lookup the statement follow-up uses.
#ifndef REMUVAX_REFERENCE_BORDEREAU_RUB_H_
#define REMUVAX_REFERENCE_BORDEREAU_RUB_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/db/base_donnees.h"

namespace remuvax {

struct BordereauRub {
  void Raz() { *this = BordereauRub(); }

  int32_t IDENTREPRISE = 0;  // 0: common set
  int32_t IDBORDEREAU = 0;   // statement id
  std::string TITRE;
  std::string CLERUB;       // pay-item key listed in a column of the statement
  std::string IdCsg;        // "" when none
  std::string IdUrssaf;     // "" when none
  std::string TypePeriode;  // period type of the statement's fund (M, T, S, A), "" when unknown
};

class BordereauRubCol {
 public:
  // The first item (load order) on pay item `Rubrique` that has no declaration link, or whose CSG
  // id equals `IdCsg`, or whose URSSAF id equals `IdUrssaf` (exact texts); null when none.
  std::shared_ptr<BordereauRub> BordereauRubGet(const std::string& Rubrique,
                                                const std::string& IdUrssaf,
                                                const std::string& IdCsg) const;

  // Replaces the contents with the items of `pIdEntreprise`, then the common ones it does not
  // shadow. On failure logs "LoadBordereauRub : <description>" at level 0 and returns false; the
  // items loaded so far stay.
  [[nodiscard]] bool LoadBordereauRub(BaseDonnees& pDatabase, int16_t pIdEntreprise);

  // Appends the items of one set: the enterprise's own when `pIdEntreprise` is not 0, else the
  // common statements not shadowed by an in-use statement of `pIdEntrepriseCalc` with the same
  // title. On failure of the statement query logs "LoadBordereauRubEntreprise : <description>" at
  // level 0 and returns false.
  [[nodiscard]] bool LoadBordereauRubEntreprise(BaseDonnees& pDatabase, int16_t pIdEntreprise,
                                                int16_t pIdEntrepriseCalc);

  int32_t Count() const { return static_cast<int32_t>(mCol.size()); }
  auto begin() const { return mCol.begin(); }
  auto end() const { return mCol.end(); }

 private:
  void AjouteBordereauRub(std::shared_ptr<BordereauRub> item) { mCol.push_back(std::move(item)); }

  std::vector<std::shared_ptr<BordereauRub>> mCol;
  std::string last_error_;  // description of the last failed statement query, for the summary line
};

}  // namespace remuvax

#endif  // REMUVAX_REFERENCE_BORDEREAU_RUB_H_
