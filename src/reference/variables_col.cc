#include "reference/variables_col.h"

#include <exception>
#include <iterator>
#include <string>
#include <utility>

#include "runtime/db/sql.h"
#include "runtime/error_path.h"
#include "runtime/log.h"
#include "runtime/utils_string.h"
#include "runtime/vb_date.h"
#include "runtime/vb_error.h"

namespace remuvax {
namespace {

// The entered elements of a situation, each with its item from the enterprise's catalogue, else
// from the common one (enterprise 0); "?" are the enterprise and the situation. An element of an
// item in neither catalogue comes with HORS = 1, read only to be named in the log. Each catalogue's
// key is unique, so the two joins give one row per element, in one pass over the situation's
// elements. Run for every payslip: prepared once per session.
const std::string& VariablesSql() {
  static const std::string sql =
      std::string("SELECT CASE WHEN R.CLERUB IS NULL THEN R0.POSRUB ELSE R.POSRUB END AS POSRUB,") +
      " CASE WHEN R.CLERUB IS NULL THEN R0.ORDRE ELSE R.ORDRE END AS ORDRE," +
      " V.NRUBRIQUE AS NRUBRIQUE, V.BASE_E AS BASE_E, V.TAUX_E AS TAUX_E, V.MONT_E AS MONT_E," +
      " V.FONCTION AS FONCTION, V.CCOUT AS CCOUT," +
      " CASE WHEN R.CLERUB IS NULL THEN R0.LIBELLE ELSE R.LIBELLE END AS LIBELLER, V.LIBELLE AS LIBELLEV," +
      " V.PDEBUT AS PDEBUT, V.PFIN AS PFIN, V.ID AS NORDRE, V.PREFDEBUT AS PREFDEBUT, V.PREFFIN AS PREFFIN," +
      " CASE WHEN R.CLERUB IS NULL AND R0.CLERUB IS NULL THEN 1 ELSE 0 END AS HORS" +
      " FROM QIRGPVARIABLES V" +
      " LEFT JOIN QIRGPRUB R ON R.CLERUB = V.NRUBRIQUE AND R.IDENTREPRISE = ?" +
      " LEFT JOIN QIRGPRUB R0 ON R0.CLERUB = V.NRUBRIQUE AND R0.IDENTREPRISE = 0" +
      " WHERE V.IDSITU = ?" +
      // The row id breaks ties between elements of one pay item, so the order does not depend
      // on the database.
      " ORDER BY 1, 2, 13";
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
  SkipOnError([&] { v.FONCTION = getRsCol(rs, "FONCTION", "").ToText(); });
  SkipOnError([&] { v.CCOUT = getRsCol(rs, "CCOUT", "").ToText(); });
  SkipOnError([&] { v.PREFDEBUT = getRsCol(rs, "PREFDEBUT", Variant::Date(0)).ToDate(); });
  SkipOnError([&] { v.PREFFIN = getRsCol(rs, "PREFFIN", Variant::Date(0)).ToDate(); });
  SkipOnError([&] {
    std::string own = getRsCol(rs, "LIBELLEV", "").ToText();
    v.libelle = own.empty() ? getRsCol(rs, "LIBELLER", "").ToText() : own;
  });
}

// The base, rate and amount of the element. One that the amount type cannot hold (above some
// 9.2e14) is named in `hors` ("montant 999999999999999") and the function returns false; any other
// failed read leaves the field at 0, as for the other columns.
bool ReadAmounts(const RowSet& rs, Variable& v, std::string& hors) {
  const std::pair<Currency*, const char*> colonnes[] = {
      {&v.BASE_E, "BASE_E"}, {&v.TAUX_E, "TAUX_E"}, {&v.MONT_E, "MONT_E"}};
  const char* const noms[] = {"base", "taux", "montant"};
  for (size_t k = 0; k < std::size(colonnes); ++k) {
    const auto& [champ, colonne] = colonnes[k];
    try {
      *champ = getRsCol(rs, colonne, Currency()).ToCurrency();
    } catch (const VbError& e) {
      if (e.number() != kErrOverflow) continue;
      std::string valeur;
      // Captured by name: clang 14 cannot capture a structured binding.
      SkipOnError([&, &colonne = colonne] {
        valeur = Variant(getRsCol(rs, colonne, 0.0).ToDouble()).ToText();
      });
      hors = std::string(noms[k]) + " " + valeur;
      return false;
    }
  }
  return true;
}

// "base 8,00, taux 2,88, montant 23,04" for an element left out: the base and the rate when they
// were entered, the amount always.
std::string MontantsSaisis(const RowSet& rs) {
  Variable v;
  std::string hors;
  if (!ReadAmounts(rs, v, hors)) return hors;
  std::string texte;
  if (v.BASE_E != Currency()) texte += "base " + FormatRegional(v.BASE_E, "0.00") + ", ";
  if (v.TAUX_E != Currency()) texte += "taux " + FormatRegional(v.TAUX_E, "0.00") + ", ";
  return texte + "montant " + FormatRegional(v.MONT_E, "0.00");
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
  mAnomalies.clear();
  RowSet rs;
  if (!TrapVbError("VARIABLESCOL LoadVariables(" + std::to_string(pIdSitu) + ")", [&] {
        rs = PreparedQuery(pDatabase, VariablesSql(), {pIdEntreprise, pIdSitu},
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
    ReadVariable(rs, *v);
    if (hors) {
      // Nothing can price it, but the pay someone keyed in must not vanish unseen.
      const std::string texte = "Situation " + std::to_string(pIdSitu) +
                                " : élément saisi de la rubrique " + v->NRUBRIQUE +
                                " absente du catalogue, non chargé (" + MontantsSaisis(rs) + ")";
      EcritLog(0, "VARIABLESCOL LoadVariables(" + std::to_string(pIdSitu) + ") : " + texte);
      mAnomalies.push_back(texte);
      continue;
    }
    std::string hors_limites;
    if (!ReadAmounts(rs, *v, hors_limites)) {
      // Left out as a failed read is, but said: in the log and in the payslip's messages.
      const std::string texte = "Élément saisi " + v->NRUBRIQUE + " non chargé : " + hors_limites +
                                " hors des limites d'un montant";
      EcritLog(0, "VARIABLESCOL LoadVariables(" + std::to_string(pIdSitu) + ") : " + texte);
      mAnomalies.push_back(texte);
      continue;
    }
    SkipOnError([&] {
      v->Id = "@" + v->NRUBRIQUE + "_" + getRsCol(rs, "NORDRE", "").ToInvariantText();
      mCol.Add(v, v->Id);  // a key already present keeps its first element
    });
  }
  return true;
}

}  // namespace remuvax
