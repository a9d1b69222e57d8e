/*
 * Loads the rows of the parameter table into a collection keyed by unit code, reading each column
 * on its own so that a failed read keeps the default, and looks a row up by that code.
 */
#include "reference/parametres.h"

#include <exception>

#include "runtime/db/sql.h"
#include "runtime/error_path.h"
#include "runtime/log.h"

namespace remuvax {
namespace {

// Keys carry the "UC" prefix, so every lookup must go through this helper; the collection matches
// keys without regard to letter case.
std::string KeyOf(std::string_view uc) { return "UC" + std::string(uc); }

std::shared_ptr<Parametre> ReadParametre(const RowSet& rs) {
  auto p = std::make_shared<Parametre>();
  SkipOnError([&] { p->UC = getRsCol(rs, "UC", "1").ToText(); });
  SkipOnError([&] { p->M12 = getRsCol(rs, "M12", int16_t{0}).ToInteger(); });
  SkipOnError([&] { p->AM1 = getRsCol(rs, "AM1", int16_t{0}).ToInteger(); });
  SkipOnError([&] { p->M14 = getRsCol(rs, "M14", int16_t{0}).ToInteger(); });
  SkipOnError([&] { p->TRANS = getRsCol(rs, "TRANS", "N").ToText(); });
  SkipOnError([&] { p->COEFIR = getRsCol(rs, "COEFIR", "0").ToText(); });
  SkipOnError([&] { p->NOMEN = getRsCol(rs, "NOMEN", "M14").ToText(); });
  // Every loaded row gets nInd 1.
  p->nInd = 1;
  return p;
}

}  // namespace

std::shared_ptr<Parametre> ParametresCol::ParametreGet(std::string_view sUC) const {
  return mCol.Get(KeyOf(sUC));
}

bool ParametresCol::LoadParametres(BaseDonnees& pDatabase) {
  RowSet rs;
  if (!TrapVbError("PARAMETRES LoadParametres", [&] {
        rs = LoaderQuery(
            pDatabase,
            std::string("SELECT ") + " UC,M12,AM1,M14,TRANS,COEFIR, NOMEN " + " FROM PARAMETRES",
            "LoadParametres :", kShortQueryTimeout);
      })) {
    return false;
  }
  // The collection is cleared only after the query succeeds, so a failed reload keeps the previous
  // rows.
  mCol.Clear();
  for (; !rs.AtEnd(); rs.Next()) {
    std::shared_ptr<Parametre> p = ReadParametre(rs);
    mCol.Add(p, KeyOf(p->UC));  // a unit code already loaded keeps its first row
  }
  return true;
}

}  // namespace remuvax
