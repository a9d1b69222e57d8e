#include "reference/bordereau_rub.h"

#include <exception>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "runtime/db/colonnes.h"
#include "runtime/db/sql.h"
#include "runtime/error_path.h"
#include "runtime/log.h"
#include "runtime/text.h"
#include "runtime/vb_error.h"

namespace remuvax {
namespace {

std::string FundQueryPrefix(const BaseDonnees& db) {
  std::string sql = "select typ_periode from QIRGPRFOUR where ";
  switch (db.dbpbrand()) {
    case kBrandOracle:
      return sql + " rtrim(idfour) = ";
    case kBrandMySql:
    case kBrandSqlite:
      return sql + " TRIM(idfour) = ";
    default:
      return sql + " @trim(idfour) = ";
  }
}

std::string StatementSql(int16_t ent, int16_t entCalc) {
  std::string sql =
      std::string("SELECT DISTINCT B.IDENTREPRISE, B.ID, B.TITRE1, R.CLERUB, B.CODEFOUR  ") +
      " FROM QIRGPBORDEREAU B, QIRGPBORDCOL C, QIRGPBORDRUB R " +
      " WHERE B.ID = C.IDBORDEREAU AND C.ID = R.IDCOL " + " AND B.ETAT <> 1 ";
  if (ent != 0) {
    sql += " AND B.IDENTREPRISE = " + std::to_string(ent);
  } else {
    sql += std::string(" AND B.ID IN (SELECT ID FROM QIRGPBORDEREAU ") +
           " WHERE NOT TITRE1 IN (SELECT TITRE1 FROM QIRGPBORDEREAU WHERE IDENTREPRISE = " +
           std::to_string(entCalc) +
           " AND TITRE1 IS NOT NULL AND ETAT <>1) and IDENTREPRISE = " + "0" + " )";
  }
  // The first item in load order wins a lookup: a fixed order keeps that choice the same on every
  // database.
  return sql + " ORDER BY B.ID, R.CLERUB";
}

std::string TypePeriode(BaseDonnees& db, const std::string& prefix, const Variant& codeFour) {
  std::string sql =
      prefix + (codeFour.IsNull() ? std::string("NULL") : SqlChaine(TrimSpaces(codeFour.ToText())));
  std::vector<std::string> ligne;
  const int32_t n = SelectLigne(db, sql, ligne, "QIRGPRFOUR");
  // A fund whose period type cannot be read is not a fund without one: the load fails.
  if (n == kSelectEchec) throw EchecInstruction(db);
  return n == 1 ? ligne[0] : "";
}

// The usable declaration links (CSG id, URSSAF id) of a statement; a link whose values cannot be
// converted is passed over, a failed statement and a column the table lacks raise.
std::vector<std::pair<std::string, std::string>> DeclarationLinks(BaseDonnees& db, int32_t id) {
  std::vector<std::pair<std::string, std::string>> liens;
  SkipOnError([&] {
    RowSet ducs =
        LoaderQuery(db,
                    "SELECT * FROM QIRGPBORDDUCS WHERE TRANSVERSAL = '0' and IDBORDEREAU = " +
                        std::to_string(id),
                    "QIRGPBORDDUCS :", kLongQueryTimeout);
    const ColonnesLues colonnes(*db.mCnx(), ducs, "QIRGPBORDDUCS");
    for (; !ducs.AtEnd(); ducs.Next()) {
      std::string csg, urssaf;
      SkipOnError([&] { csg = getRsCol(ducs, colonnes.Lue("IDCSG"), "").ToText(); });
      SkipOnError([&] { urssaf = getRsCol(ducs, colonnes.Lue("IDURSSAF"), "").ToText(); });
      if (!csg.empty() || !urssaf.empty()) liens.emplace_back(csg, urssaf);
    }
  });
  return liens;
}

// A new item with the statement fields of the current row.
std::shared_ptr<BordereauRub> StatementItem(const RowSet& rs, const std::string& typePeriode) {
  auto item = std::make_shared<BordereauRub>();
  SkipOnError([&] { item->IDENTREPRISE = getRsCol(rs, 0, int32_t{0}).ToLong(); });
  SkipOnError([&] { item->IDBORDEREAU = getRsCol(rs, 1, int32_t{0}).ToLong(); });
  SkipOnError([&] { item->TITRE = getRsCol(rs, 2, "").ToText(); });
  SkipOnError([&] { item->CLERUB = getRsCol(rs, 3, "").ToText(); });
  item->TypePeriode = typePeriode;
  return item;
}

}  // namespace

std::shared_ptr<BordereauRub> BordereauRubCol::BordereauRubGet(const std::string& Rubrique,
                                                               const std::string& IdUrssaf,
                                                               const std::string& IdCsg) const {
  for (const auto& b : mCol) {
    if (b->CLERUB != Rubrique) continue;
    if ((b->IdCsg.empty() && b->IdUrssaf.empty()) || b->IdCsg == IdCsg || b->IdUrssaf == IdUrssaf)
      return b;
  }
  return nullptr;
}

bool BordereauRubCol::LoadBordereauRub(BaseDonnees& pDatabase, int16_t pIdEntreprise) {
  mCol.clear();
  if (LoadBordereauRubEntreprise(pDatabase, pIdEntreprise, pIdEntreprise) &&
      LoadBordereauRubEntreprise(pDatabase, 0, pIdEntreprise)) {
    return true;
  }
  EcritLog(0, "LoadBordereauRub : " + last_error_);
  mCol.clear();  // never a part of the statements for a whole
  return false;
}

bool BordereauRubCol::LoadBordereauRubEntreprise(BaseDonnees& pDatabase, int16_t pIdEntreprise,
                                                 int16_t pIdEntrepriseCalc) {
  last_error_.clear();
  RowSet rs;
  if (!TrapVbError(
          "LoadBordereauRubEntreprise",
          [&] {
            rs = LoaderQuery(pDatabase, StatementSql(pIdEntreprise, pIdEntrepriseCalc),
                             "LoadBordereauRubEntreprise :", kLongQueryTimeout);
          },
          [&](const VbError& e) { last_error_ = e.description(); })) {
    return false;
  }
  // A column that cannot be read is passed over; a statement that fails (a fund's period type, a
  // statement's declaration links) fails the load.
  return TrapVbError(
      "LoadBordereauRubEntreprise",
      [&] {
        const std::string prefix = FundQueryPrefix(pDatabase);
        // Rows come one per statement and pay item; the fund's period type and the declaration
        // links depend on the statement alone, so each is read once per fund or statement.
        std::map<std::string, std::string> typesParFonds;
        std::map<int32_t, std::vector<std::pair<std::string, std::string>>> liensParBordereau;
        for (; !rs.AtEnd(); rs.Next()) {
          std::string typePeriode;
          SkipOnError([&] {
            const Variant codeFour = getRsCol(rs, 4, Variant::Null());
            const std::string cle = codeFour.IsNull() ? std::string(1, '\0') : codeFour.ToText();
            auto it = typesParFonds.find(cle);
            if (it == typesParFonds.end()) {
              it = typesParFonds.emplace(cle, TypePeriode(pDatabase, prefix, codeFour)).first;
            }
            typePeriode = it->second;
          });
          int produced = 0;
          SkipOnError([&] {
            const int32_t id = getRsCol(rs, 1, int32_t{0}).ToLong();
            auto it = liensParBordereau.find(id);
            if (it == liensParBordereau.end()) {
              it = liensParBordereau.emplace(id, DeclarationLinks(pDatabase, id)).first;
            }
            for (const auto& [csg, urssaf] : it->second) {
              auto item = StatementItem(rs, typePeriode);
              item->IdCsg = csg;
              item->IdUrssaf = urssaf;
              AjouteBordereauRub(item);
              ++produced;
            }
          });
          // A statement without a usable declaration link (or whose link columns could not be read)
          // applies whatever the employee's declaration ids.
          if (produced == 0) AjouteBordereauRub(StatementItem(rs, typePeriode));
        }
      },
      [&](const VbError& e) { last_error_ = e.description(); });
}

}  // namespace remuvax
