// The overtime hours and amounts of the situation's stored monthly totals over a span of dates,
// for an overtime back pay entered without its own figures.
#include <string>

#include "driver/calc.h"
#include "runtime/db/base_donnees.h"
#include "runtime/db/sql.h"
#include "runtime/vb_date.h"
#include "runtime/vb_error.h"

namespace remuvax {

namespace {

// The sum of `colonnes` over the monthly rows (month 0 holds the year's totals) whose period lies
// inside the dates. A sum over no row is NULL, which reads as 0.
Currency SommeCumulPeriode(BaseDonnees* db, int32_t idSitu, const char* colonnes,
                           double dateDebut, double dateFin, const char* label) {
  if (db == nullptr) throw VbError(kErrObjectNotSet);
  const std::string sql = std::string("select  sum(") + colonnes + ") " +
                          " from qirgpcumul a join qirgperiod b ON b.ID = a.IDPERIODE  " +
                          " where a.idsitu = " + std::to_string(idSitu) + " and b.mm > 0 " +
                          " and b.datedebut >= " + SqlChaine(FormatSqlDate(dateDebut)) +
                          " and b.datefin <= " + SqlChaine(FormatSqlDate(dateFin));
  RowSet rs = LoaderQuery(*db, sql, label, kShortQueryTimeout);
  if (rs.AtEnd()) return Currency();
  return getRsColMontant(rs, size_t{0});
}

}  // namespace

Currency Calc::getSommeCumul439(double dateDebut, double dateFin) {
  return SommeCumulPeriode(mBaseDonnees.get(), mIdSitu, "a.c439 + a.c440 + a.c441 + a.c529",
                           dateDebut, dateFin, "getSommeCumul439 :");
}

Currency Calc::getSommeCumul433(double dateDebut, double dateFin) {
  return SommeCumulPeriode(mBaseDonnees.get(), mIdSitu, "a.c433 + a.c434 + a.c435 + a.c530",
                           dateDebut, dateFin, "getSommeCumul433 :");
}

}  // namespace remuvax
