// The situation's stored months that decide a payslip before anything of the situation is loaded.
//
// A later month of the same year: the year to date a payslip starts from is the year's running
// total less this month's stored row, right only while no later month of the year is stored.
// Computed again after a later month, a payslip would count that later month in its own year to
// date (and in its ceiling regularisation), so it is refused before anything of it is written.
//
// A month of the situation stored after the period's previous month: that previous month (the
// latest earlier month with a cumulative row of any situation) was read when the period was
// loaded, maybe before another engine stored the month in between, and a batch keeps it for all
// its payslips. Under the situation's lock the month in between is there to stay: the previous
// month is read again before the situation's rows are, as the engine storing the months in turn
// reads it.
//
// A month stored after the period's previous month by a situation made from this one: the
// payslip that reads that situation's rows (the CSG compensation allowance's) has to come after
// it, and so has to take that month for its previous month. No lock of this situation keeps such
// a month out: the store reads again, inside its lock, that there is none, and the payslip is
// computed again, its period read anew, when one came.
#include <string>

#include "driver/calc.h"
#include "reference/periode.h"
#include "runtime/db/base_donnees.h"
#include "runtime/db/sql.h"
#include "runtime/engine_context.h"
#include "runtime/error_path.h"
#include "runtime/log.h"
#include "runtime/utils_string.h"
#include "runtime/vb_date.h"

namespace remuvax {

namespace {

// The situation's stored payslips (its cumulative rows) in a period of the same establishment
// that is either a later month of the same year (month 0 holds the year to date, never a later
// month) or a month after the period's previous month, which began on `debut_precedent`, and
// before the period's month, which begins on `premier_jour`, the latest first; the month in
// between is told as the previous month is, by its first day. Found through the situation's index
// of the cumulative rows, each joined to its period by the period's key. The days are written in
// the text as the previous month's reader writes them: a batch compiles the statement once.
std::string SqlMoisStockes(double debut_precedent, double premier_jour) {
  return "SELECT P.ID, P.AA, P.MM FROM QIRGPCUMUL C JOIN QIRGPERIOD P ON P.ID = C.IDPERIODE"
         " WHERE C.IDSITU = ? AND P.IDETABLISSEMENT = ?"
         " AND ((P.AA = ? AND P.MM > ? AND P.MM <= 12)"
         " OR (P.MM > 0 AND P.ID <> ? AND P.ID <> ? AND P.DATEDEBUT > " +
         SqlChaine(FormatSqlDate(debut_precedent)) + " AND P.DATEDEBUT < " +
         SqlChaine(FormatSqlDate(premier_jour)) + ")) ORDER BY P.MM DESC, P.ID DESC";
}

// "mm/yyyy".
std::string MoisAnnee(int64_t mois, int64_t annee) {
  return (mois < 10 ? "0" : "") + std::to_string(mois) + "/" + std::to_string(annee);
}

}  // namespace

Calc::Suite Calc::LitMoisStockes(bool bMiseAJour, int16_t& code, MoisUlterieur& ulterieur) {
  BaseDonnees& base = *mBaseDonnees;
  Periode& periode = *mPeriode;
  ulterieur = MoisUlterieur{};
  base.EffaceErreurBase();
  const std::string sql = SqlMoisStockes(periode.IdPeriodePrec >= 0 ? periode.DateDebutPrec : 0,
                                         ConstruitDate(1, periode.MM, periode.AA));
  RowSet rs;
  if (!TrapVbError("Calc mois ultérieur", [&] {
        rs = PreparedQuery(base, sql,
                           {mIdSitu, periode.IdEtablissement, periode.AA, periode.MM,
                            periode.IdPeriode, periode.IdPeriodePrec},
                           "Calc mois ultérieur :", kShortQueryTimeout);
      })) {
    code = kCodeErreurAgent;
    Context().last_error = base.AvecErreurBase(
        "Erreur à la lecture des paies de la situation " + std::to_string(mIdSitu) +
        " enregistrées sur les mois suivants de " + std::to_string(periode.AA));
    return Suite::kFin;
  }
  bool entre = false;
  for (; !rs.AtEnd(); rs.Next()) {
    const int64_t aa = rs.Get(size_t{1}).ToLong();
    const int64_t mm = rs.Get(size_t{2}).ToLong();
    if (aa == periode.AA && mm > periode.MM && mm <= 12) {
      // The latest later month comes first.
      if (ulterieur.periode < 0) ulterieur = {rs.Get(size_t{0}).ToLong(), aa, mm};
    } else {
      entre = true;
    }
  }
  // A preview reads without the lock, as it always did.
  if (!entre || !bMiseAJour) return Suite::kContinue;
  EcritLog(1, "Calc Situation=" + std::to_string(mIdSitu) +
                  ", Période=" + std::to_string(mIdPeriode) +
                  " : un mois de la situation enregistré après " + "la période précédente " +
                  std::to_string(periode.IdPeriodePrec) + ", période précédente relue");
  base.EffaceErreurBase();
  if (periode.GetPeriodPrec(base, true)) return Suite::kContinue;
  periode.IdPeriode = -1;  // loaded again by the next call
  code = kCodeErreurPeriode;
  Context().last_error = base.AvecErreurBase("Erreur au chargement de la période!");
  return Suite::kFin;
}

LectureLiee Calc::LectureMoisLiesAvant() const {
  const Periode& periode = *mPeriode;
  // Read again at the store inside the payslip's lock, where it must still find no row.
  return {
      "SELECT P.ID, C.IDSITU FROM QIRGPCUMUL C JOIN QIRGPSITU S ON S.ID = C.IDSITU"
      " JOIN QIRGPERIOD P ON P.ID = C.IDPERIODE WHERE S.IDSITUINIT = " +
          std::to_string(mIdSitu) +
          " AND P.IDETABLISSEMENT = " + std::to_string(periode.IdEtablissement) +
          " AND P.MM > 0 AND P.ID <> " + std::to_string(periode.IdPeriode) + " AND P.ID <> " +
          std::to_string(periode.IdPeriodePrec) + " AND P.DATEDEBUT > " +
          SqlChaine(FormatSqlDate(periode.IdPeriodePrec >= 0 ? periode.DateDebutPrec : 0)) +
          " AND P.DATEDEBUT < " +
          SqlChaine(FormatSqlDate(ConstruitDate(1, periode.MM, periode.AA))) +
          " ORDER BY P.ID, C.IDSITU",
      ""};
}

Calc::Suite Calc::RefuseApresMoisUlterieur(const MoisUlterieur& ulterieur, int16_t& code) {
  if (ulterieur.periode < 0) return Suite::kContinue;
  const Periode& periode = *mPeriode;
  const std::string mois = MoisAnnee(ulterieur.mm, ulterieur.aa);
  const std::string ce_mois = MoisAnnee(periode.MM, periode.AA);
  // Nothing is written, not even a pay state: the payslip stored for this month, if any, stays
  // as it was, and so do the later month's.
  code = kCodeMoisUlterieurCalcule;
  Context().last_error =
      "Calcul de " + ce_mois + " refusé pour la situation " + std::to_string(mIdSitu) +
      " : la paie de " + mois + " (période " + std::to_string(ulterieur.periode) +
      ") est déjà enregistrée, et les cumuls de l'année de " + ce_mois + " la compteraient. " +
      "Corrigez sur le dernier mois calculé (" + mois + ") ; pour calculer " + ce_mois +
      " à nouveau, retirez d'abord la paie enregistrée des mois suivants, puis calculez-les à " +
      "nouveau après lui.";
  return Suite::kFin;
}

}  // namespace remuvax
