// Entered variable elements: values a user keyed in for one employee situation against one pay
// item (amount, base, rate, optional label, function, cost centre, reference period), loaded for
// the pay period being computed in the catalogue order of their pay items.
#ifndef REMUVAX_REFERENCE_VARIABLES_COL_H_
#define REMUVAX_REFERENCE_VARIABLES_COL_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "reference/keyed_collection.h"
#include "reference/periode.h"
#include "runtime/currency.h"
#include "runtime/db/base_donnees.h"

namespace remuvax {

struct Variable {
  Variable() { Raz(); }
  // Every field back to its reset value except IDVar, which keeps what it holds.
  void Raz();

  std::string Id;         // "@" + pay-item key + "_" + row id: the key in the collection
  int16_t nOrdre = 0;     // row id when it fits in 16 bits, else 0
  std::string NRUBRIQUE;  // pay-item key
  std::string libelle;    // own label, else the pay item's
  Currency BASE_E;
  Currency TAUX_E;
  Currency MONT_E;
  std::string FONCTION;  // budget function code
  std::string CCOUT;     // cost-centre code
  double PREFDEBUT = 0;  // reference period the element relates to
  double PREFFIN = 0;
  int32_t IDVar = 0;  // row id
};

class Variablescol {
 public:
  // The element under the key `Index` (built as Variable::Id, any letter case), or null.
  std::shared_ptr<Variable> VariableGet(std::string_view Index) const { return mCol.Get(Index); }
  // The element at the 1-based position in load order, or null.
  std::shared_ptr<Variable> VariableGet(long long position) const { return mCol.At(position); }

  // Replaces the contents with the elements of situation `pIdSitu` whose validity overlaps
  // `pPeriode` (bounds inclusive, missing bounds open), on pay items of the catalogue of
  // `pIdEntreprise` or, failing that, of the common catalogue. Elements on the key "M" are never
  // loaded. An element whose item is in neither catalogue, or whose base, rate or amount the amount
  // type cannot hold, is left out, logged at level 0 and named in Anomalies(). On failure logs
  // "VARIABLESCOL LoadVariables(<situ>) : <description>" at level 0 and returns false with an empty
  // collection.
  [[nodiscard]] bool LoadVariables(BaseDonnees& pDatabase, int16_t pIdEntreprise, int32_t pIdSitu,
                                   const Periode& pPeriode);

  int32_t Count() const { return static_cast<int32_t>(mCol.Count()); }
  // What the last load left out and why (an item in no catalogue, an amount beyond the amount
  // type's range), one text per element, for the payslip's messages; each was also logged at
  // level 0.
  const std::vector<std::string>& Anomalies() const { return mAnomalies; }
  auto begin() const { return mCol.begin(); }
  auto end() const { return mCol.end(); }

 private:
  KeyedCollection<Variable> mCol;
  std::vector<std::string> mAnomalies;
};

}  // namespace remuvax

#endif  // REMUVAX_REFERENCE_VARIABLES_COL_H_
