// The global parameters table PARAMETRES: one Parametre per unit code, reachable by "UC" followed
// by the code.
#ifndef REMUVAX_REFERENCE_PARAMETRES_H_
#define REMUVAX_REFERENCE_PARAMETRES_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "reference/keyed_collection.h"
#include "runtime/db/base_donnees.h"

namespace remuvax {

// One row of PARAMETRES. The loader gives a NULL column the value noted beside the field.
struct Parametre {
  std::string UC;      // unit code (NULL: "1"); the key is "UC" & UC
  int16_t M12 = 0;     // (NULL: 0)
  int16_t AM1 = 0;     // (NULL: 0)
  int16_t M14 = 0;     // (NULL: 0)
  std::string TRANS;   // (NULL: "N")
  std::string COEFIR;  // a number held as text (NULL: "0")
  int16_t nInd = 0;    // 1 once loaded
  std::string ETX;     // not loaded
  std::string NOMEN;   // budget nomenclature (NULL: "M14")
};

class ParametresCol {
 public:
  using Collection = KeyedCollection<Parametre>;

  // Not used by the engine; kept for callers that store a text with the parameters.
  std::string mETX;

  // The parameter of unit code `sUC` (the key "UC" & sUC, any letter case), or null.
  std::shared_ptr<Parametre> ParametreGet(std::string_view sUC) const;

  // Replaces the collection by the rows of PARAMETRES, in the order the database returns them; a
  // unit code already loaded keeps its first row. A value that cannot be converted leaves its
  // field at 0. When the query fails: logs "PARAMETRES LoadParametres : <description>" at level 0,
  // keeps the previous collection and returns false.
  [[nodiscard]] bool LoadParametres(BaseDonnees& pDatabase);

  int32_t Count() const { return static_cast<int32_t>(mCol.Count()); }
  // Iteration in load order (the collection's enumerator).
  auto begin() const { return mCol.begin(); }
  auto end() const { return mCol.end(); }

 private:
  Collection mCol;
};

}  // namespace remuvax

#endif  // REMUVAX_REFERENCE_PARAMETRES_H_
