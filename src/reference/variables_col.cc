#include "reference/variables_col.h"

#include <exception>
#include <string>

#include "runtime/error_path.h"
#include "runtime/log.h"
#include "runtime/db/sql.h"
#include "runtime/vb_date.h"

namespace remuvax {
namespace {

// The entered elements of a situation, enterprise items over common ones; "?" are the situation,
// the enterprise, the situation, the enterprise, the situation and the enterprise. The third part
// gives the elements of items in no catalogue, which the join leaves out: read in the same
// statement only to be named in the log (HORS = 1). Run for every payslip: prepared once per
// session.
const std::string& VariablesSql() {
  static const std::string sql =
      std::string("  SELECT ") + " POSRUB, ORDRE, NRUBRIQUE, BASE_E, TAUX_E, MONT_E, FONCTION, CCOUT " +
      " , R.LIBELLE as LIBELLER, V.LIBELLE as LIBELLEV, PDEBUT, PFIN, V.ID as NORDRE, PREFDEBUT, PREFFIN" +
      " , 0 as HORS" +
      "  FROM QIRGPVARIABLES V, QIRGPRUB R" + "  WHERE V.IDSITU = ? AND R.CLERUB=NRUBRIQUE " +
      "  AND R.IDENTREPRISE= ?  UNION ALL " + "  SELECT " +
      "  POSRUB, ORDRE, NRUBRIQUE, BASE_E, TAUX_E, MONT_E, FONCTION, CCOUT " +
      "  , R.LIBELLE, V.LIBELLE, PDEBUT, PFIN, V.ID, PREFDEBUT, PREFFIN, 0" + "  FROM QIRGPVARIABLES V, QIRGPRUB R" +
      "  WHERE V.IDSITU = ? AND R.CLERUB=NRUBRIQUE " + "  AND R.IDENTREPRISE= " + "0" +
      "  AND NOT EXISTS (SELECT R2.CLERUB FROM QIRGPRUB R2 WHERE R2.CLERUB = R.CLERUB AND R2.IDENTREPRISE = ?)" +
      "  UNION ALL SELECT NULL, NULL, NRUBRIQUE, BASE_E, TAUX_E, MONT_E, FONCTION, CCOUT" +
      "  , NULL, V.LIBELLE, PDEBUT, PFIN, V.ID, PREFDEBUT, PREFFIN, 1  FROM QIRGPVARIABLES V" +
      "  WHERE V.IDSITU = ? AND NOT EXISTS (SELECT R3.CLERUB FROM QIRGPRUB R3 WHERE R3.CLERUB = V.NRUBRIQUE" +
      " AND (R3.IDENTREPRISE = ? OR R3.IDENTREPRISE = 0))" +
      // The row id breaks ties between elements of one pay item, so the order does not depend
      // on the database.
      "  ORDER by 1,2, 13";
  return sql;
}

// Start and end of validity; a missing bound is open.
bool ValidIn(const RowSet& rs, const Periode& periode) {
  double debut = DateSerial(100, 1, 1);
  double fin = DateSerial(9999, 12, 31);
  SkipOnError([&] { debut = getRsCol(rs, "PDEBUT", Variant::Date(debut)).ToDate(); });
  SkipOnError([&] { fin = getRsCol(rs, "PFIN", Variant::Date(fin)).ToDate(); });
  return debut <= periode.DateFin && fin >= periode.DateDebut;
}

void ReadVariable(const RowSet& rs, Variable& v) {
  SkipOnError([&] { v.nOrdre = getRsCol(rs, "NORDRE", v.nOrdre).ToInteger(); });
  SkipOnError([&] { v.IDVar = getRsCol(rs, "NORDRE", v.IDVar).ToLong(); });
  SkipOnError([&] { v.NRUBRIQUE = getRsCol(rs, "NRUBRIQUE", "").ToText(); });
  SkipOnError([&] { v.BASE_E = getRsCol(rs, "BASE_E", Currency()).ToCurrency(); });
  SkipOnError([&] { v.TAUX_E = getRsCol(rs, "TAUX_E", Currency()).ToCurrency(); });
  SkipOnError([&] { v.MONT_E = getRsCol(rs, "MONT_E", Currency()).ToCurrency(); });
  SkipOnError([&] { v.FONCTION = getRsCol(rs, "FONCTION", "").ToText(); });
  SkipOnError([&] { v.CCOUT = getRsCol(rs, "CCOUT", "").ToText(); });
  SkipOnError([&] { v.PREFDEBUT = getRsCol(rs, "PREFDEBUT", Variant::Date(0)).ToDate(); });
  SkipOnError([&] { v.PREFFIN = getRsCol(rs, "PREFFIN", Variant::Date(0)).ToDate(); });
  SkipOnError([&] {
    std::string own = getRsCol(rs, "LIBELLEV", "").ToText();
    v.libelle = own.empty() ? getRsCol(rs, "LIBELLER", "").ToText() : own;
  });
}

}  // namespace

void Variable::Raz() {
  Id.clear();
  nOrdre = 0;
  NRUBRIQUE.clear();
  libelle.clear();
  BASE_E = TAUX_E = MONT_E = Currency();
  FONCTION.clear();
  CCOUT.clear();
  PREFDEBUT = PREFFIN = 0;
}

bool Variablescol::LoadVariables(BaseDonnees& pDatabase, int16_t pIdEntreprise, int32_t pIdSitu,
                                 const Periode& pPeriode) {
  mCol.Clear();
  RowSet rs;
  if (!TrapVbError("VARIABLESCOL LoadVariables(" + std::to_string(pIdSitu) + ")", [&] {
        rs = PreparedQuery(pDatabase, VariablesSql(),
                           {pIdSitu, pIdEntreprise, pIdSitu, pIdEntreprise, pIdSitu, pIdEntreprise},
                           "LoadVariables :", kShortQueryTimeout);
      })) {
    return false;
  }
  for (; !rs.AtEnd(); rs.Next()) {
    auto v = std::make_shared<Variable>();
    bool skip = false;
    SkipOnError([&] { skip = getRsCol(rs, "NRUBRIQUE", "").ToText() == "M"; });
    if (skip || !ValidIn(rs, pPeriode)) continue;
    bool hors = false;
    SkipOnError([&] { hors = getRsCol(rs, "HORS", 0).ToLong() == 1; });
    if (hors) {
      SkipOnError([&] {
        EcritLog(1, "VARIABLESCOL LoadVariables(" + std::to_string(pIdSitu) + ") : élément saisi de la rubrique " +
                        getRsCol(rs, "NRUBRIQUE", "").ToText() + " absente du catalogue, non chargé");
      });
      continue;
    }
    ReadVariable(rs, *v);
    SkipOnError([&] {
      v->Id = "@" + v->NRUBRIQUE + "_" + getRsCol(rs, "NORDRE", "").ToInvariantText();
      mCol.Add(v, v->Id);  // a key already present keeps its first element
    });
  }
  return true;
}

}  // namespace remuvax
