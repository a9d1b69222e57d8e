// A month computed after a later month of the same year. The year to date a payslip starts from is
// the year's running total less this month's stored row: right only while no later month of the
// year is stored. Computed again after a later month, a payslip would count that later month in
// its own year to date (and in its ceiling regularisation), so it is refused before anything of it
// is loaded or written.
#include <string>

#include "driver/calc.h"
#include "reference/periode.h"
#include "runtime/db/base_donnees.h"
#include "runtime/db/sql.h"
#include "runtime/engine_context.h"
#include "runtime/error_path.h"

namespace remuvax {

namespace {

// The situation's stored payslips (its cumulative rows) in a period of the same establishment and
// year whose month is after `?` and is a month of the year (month 0 holds the year to date, never
// a later month), the latest first. Found through the situation's index of the cumulative rows,
// each joined to its period by the period's key.
const char* const kSqlMoisUlterieur =
    "SELECT P.ID, P.AA, P.MM FROM QIRGPCUMUL C JOIN QIRGPERIOD P ON P.ID = C.IDPERIODE"
    " WHERE C.IDSITU = ? AND P.IDETABLISSEMENT = ? AND P.AA = ? AND P.MM > ? AND P.MM <= 12"
    " ORDER BY P.MM DESC, P.ID DESC";

// "mm/yyyy".
std::string MoisAnnee(int64_t mois, int64_t annee) {
  return (mois < 10 ? "0" : "") + std::to_string(mois) + "/" + std::to_string(annee);
}

}  // namespace

Calc::Suite Calc::RefuseApresMoisUlterieur(int16_t& code) {
  BaseDonnees& base = *mBaseDonnees;
  const Periode& periode = *mPeriode;
  base.EffaceErreurBase();
  RowSet rs;
  if (!TrapVbError("Calc mois ultérieur", [&] {
        rs = PreparedQuery(base, kSqlMoisUlterieur,
                           {mIdSitu, periode.IdEtablissement, periode.AA, periode.MM},
                           "Calc mois ultérieur :", kShortQueryTimeout);
      })) {
    code = kCodeErreurAgent;
    Context().last_error = base.AvecErreurBase(
        "Erreur à la lecture des paies de la situation " + std::to_string(mIdSitu) +
        " enregistrées sur les mois suivants de " + std::to_string(periode.AA));
    return Suite::kFin;
  }
  if (rs.AtEnd()) return Suite::kContinue;
  const int64_t id = rs.Get(size_t{0}).ToLong();
  const std::string ulterieur = MoisAnnee(rs.Get(size_t{2}).ToLong(), rs.Get(size_t{1}).ToLong());
  const std::string ce_mois = MoisAnnee(periode.MM, periode.AA);
  // Nothing is written, not even a pay state: the payslip stored for this month, if any, stays
  // as it was, and so do the later month's.
  code = kCodeMoisUlterieurCalcule;
  Context().last_error =
      "Calcul de " + ce_mois + " refusé pour la situation " + std::to_string(mIdSitu) +
      " : la paie de " + ulterieur + " (période " + std::to_string(id) +
      ") est déjà enregistrée, et les cumuls de l'année de " + ce_mois + " la compteraient. " +
      "Corrigez sur le dernier mois calculé (" + ulterieur + ") ; pour calculer " + ce_mois +
      " à nouveau, retirez d'abord la paie enregistrée des mois suivants, puis calculez-les à " +
      "nouveau après lui.";
  return Suite::kFin;
}

}  // namespace remuvax
