// The pay-item catalogue of one enterprise: its own items merged with the common items stored under
// enterprise 0 (an item of the enterprise shadows the common item of the same key), and the
// budget-article groups of every enterprise and nomenclature. Keys compare without regard to case.
#ifndef REMUVAX_REFERENCE_RUBRIQUES_COL_H_
#define REMUVAX_REFERENCE_RUBRIQUES_COL_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "reference/keyed_collection.h"
#include "reference/rubrique.h"
#include "runtime/db/base_donnees.h"
#include "runtime/db/odbc.h"
#include "runtime/variant.h"

namespace remuvax {

class RubriquesCol {
 public:
  using Items = KeyedCollection<Rubrique>;
  using Groups = KeyedCollection<GroupeArticle>;

  // Enterprise whose catalogue is loaded: 0 in a new catalogue, the enterprise asked for after a
  // successful LoadRubriques, -1 after a failed one (so a caller that reloads when the enterprise
  // changes loads it again).
  int16_t IDENTREPRISE = 0;

  // The item under the key `Index` (any letter case), or null. A number is a 1-based position in
  // load order.
  std::shared_ptr<Rubrique> RubriqueGet(std::string_view Index) const { return mCol.Get(Index); }
  std::shared_ptr<Rubrique> RubriqueGet(const char* Index) const { return mCol.Get(Index); }
  std::shared_ptr<Rubrique> RubriqueGet(const std::string& Index) const { return mCol.Get(Index); }
  std::shared_ptr<Rubrique> RubriqueGet(const Variant& Index) const;

  // The article group of `sGroupe` and `sNomen`, or null; null at once when either is empty.
  std::shared_ptr<GroupeArticle> GroupeArticleGet(std::string_view sGroupe,
                                                  std::string_view sNomen) const;

  // Loads the catalogue of `pIdEntreprise`: empties the items, loads the enterprise's items then
  // those of enterprise 0 (keys already loaded are skipped), then replaces the article groups by
  // every row of QIRGPRUBART. On failure logs "PARUB LoadRubriques : <description>" at level 0,
  // keeps what was loaded, sets IDENTREPRISE to -1 and returns false.
  [[nodiscard]] bool LoadRubriques(BaseDonnees& pDatabase, int16_t pIdEntreprise);

  // Adds the items of one enterprise (QIRGPRUB rows, their method texts from QIRGPRUBMETH under the
  // same enterprise) to the catalogue; a key already present keeps its record. Two queries whatever
  // the number of items. On failure of the items query logs "PARUB LoadRubriquesEntreprise :
  // <description>" at level 0 and returns false; rows added before stay.
  [[nodiscard]] bool LoadRubriquesEntreprise(BaseDonnees& pDatabase, int16_t pIdEntreprise);

  // Adds `rub` under its key; a key already present keeps the first record.
  void AjouteRubrique(std::shared_ptr<Rubrique> rub) { mCol.Add(rub, rub->CLERUB); }
  bool RubriqueExiste(std::string_view key) const { return mCol.Contains(key); }

  // Method text number `nOrdre` (1 or 2) of the item `sCleRub` of enterprise `pIdEntreprise`: ""
  // when there is none, or after logging a level-0 line when the query fails. One query per call:
  // the loaders fetch all method texts of an enterprise at once instead.
  static std::string GetMethode(BaseDonnees& pDatabase, int16_t pIdEntreprise,
                                const std::string& sCleRub, int16_t nOrdre);

  // The items in load order and the article groups, for readers that walk them.
  const Items& Rubriques() const { return mCol; }
  const Groups& Groupes() const { return mColGroupes; }
  size_t Count() const { return mCol.Count(); }
  auto begin() const { return mCol.begin(); }
  auto end() const { return mCol.end(); }

 private:
  void LoadParubArt(BaseDonnees& pDatabase);

  Items mCol;
  Groups mColGroupes;
};

}  // namespace remuvax

#endif  // REMUVAX_REFERENCE_RUBRIQUES_COL_H_
