/*
 * Loads one pay period of QIRGPERIOD and the two periods a pay computation reads beside it.
 * LoadPeriod runs GetPeriod, GetPeriodPrec and GetPeriodMois0 in that order, because the later
 * queries filter on IdEtablissement, AA and MM that GetPeriod has just filled. When no month-0 row
 * exists, CreatePeriodMois0 inserts one with the next free id, under a write lock and inside a
 * transaction. GetPeriodHisto is a separate lookup by year and month that only reads
 * IdEtablissement. All results are kept in the Periode's public fields.
 */
#include "reference/periode.h"

#include <exception>
#include <limits>
#include <string>

#include "runtime/db/sql.h"
#include "runtime/db/verrou.h"
#include "runtime/error_path.h"
#include "runtime/log.h"
#include "runtime/text.h"
#include "runtime/utils_string.h"
#include "runtime/vb_date.h"

namespace remuvax {
namespace {

std::string SqlDate(double date) { return FormatSqlDate(date); }

// The description of the connection's last failure, "" when it reported none.
std::string LastDatabaseError(BaseDonnees& db) {
  if (db.mCnx() == nullptr || db.mCnx()->errors().empty()) return "";
  return db.mCnx()->errors().front().Description();
}

// The month-0 row of year `aa`: 1 January to 31 December, closed.
std::string InsertMois0Sql(int16_t id, int16_t etab, int16_t aa) {
  // MM is 0 and FERME is '1', so GetPeriodMois0's "MM = 0" query finds this row on the next load.
  return std::string("INSERT INTO QIRGPERIOD (ID, IDETABLISSEMENT, DATEDEBUT, DATEFIN, AA, MM, ") +
         "FERME) VALUES (" + Num(id) + "," + Num(etab) + "," + "'" +
         SqlDate(ConstruitDate(1, 1, aa)) + "'," + "'" + SqlDate(ConstruitDate(31, 12, aa)) + "'," +
         Num(aa) + ",0,'1'" + ")";
}

}  // namespace

bool Periode::LoadPeriod(BaseDonnees& pDatabase, int16_t pIdPeriod) {
  // The flags and the establishment are cleared first, so a step that fails early leaves none of
  // the previous load's values in them.
  IDENTREPRISE = 0;
  IdEtablissement = 0;
  IdPeriode = pIdPeriod;
  FirstPeriode = false;
  Inexistante = false;
  // && stops at the first step that fails, so the later queries never run with an unknown
  // establishment or year.
  bool ok = GetPeriod(pDatabase) && GetPeriodPrec(pDatabase, true) && GetPeriodMois0(pDatabase);
  // A period that did not load completely must not pass for the loaded one.
  if (!ok) IdPeriode = -1;
  return ok;
}

bool Periode::GetPeriod(BaseDonnees& pDatabase) {
  RowSet rs;
  if (!TrapVbError("PERIODE GetPeriod", [&] {
        rs = LoaderQuery(
            pDatabase,
            std::string("SELECT ID, IDETABLISSEMENT, DATEDEBUT, DATEFIN, AA, MM, FERME ") +
                " FROM QIRGPERIOD " + " WHERE ID = " + Num(IdPeriode),
            "GetPeriod :", kShortQueryTimeout);
      })) {
    return false;
  }
  if (rs.AtEnd()) {
    // Lets a caller tell a missing period from a failed query; both return false.
    Inexistante = true;
    EcritLog(0, "PERIODE Erreur au chargement de la période : " + Num(IdPeriode) +
                    ", période inexistante");
    return false;
  }
  // Each column is read on its own: a conversion error leaves that field as it was. A NULL date
  // falls back to the field's current value.
  SkipOnError([&] { IdEtablissement = getRsCol(rs, "IDETABLISSEMENT", int16_t{0}).ToInteger(); });
  SkipOnError([&] { DateDebut = getRsCol(rs, "DATEDEBUT", Variant::Date(DateDebut)).ToDate(); });
  SkipOnError([&] { DateFin = getRsCol(rs, "DATEFIN", Variant::Date(DateFin)).ToDate(); });
  SkipOnError([&] { AA = getRsCol(rs, "AA", int16_t{0}).ToInteger(); });
  SkipOnError([&] { MM = getRsCol(rs, "MM", int16_t{0}).ToInteger(); });
  SkipOnError([&] { FERME = getRsCol(rs, "FERME", "0").ToText(); });
  return true;
}

bool Periode::GetPeriodPrec(BaseDonnees& pDatabase, bool bTestCumuls) {
  IdPeriodePrec = -1;
  DateDebutPrec = 0;
  RowSet rs;
  if (!TrapVbError("PERIODE GetPeriodPrec", [&] {
        // First day of the period's month; any period that starts before it is an earlier one.
        const double first_day = ConstruitDate(1, MM, AA);
        // Only the first row counts: the database is asked for that one. A period with totals is
        // one with at least one cumulative row, tested without joining them all (with 50,000
        // situations, every earlier month would bring 50,000 rows).
        std::string sql =
            std::string("SELECT P.ID, DATEDEBUT, DATEFIN, AA, MM, FERME ") + " FROM QIRGPERIOD P " +
            " WHERE P.ID <> " + Num(IdPeriode) + " AND IDETABLISSEMENT = " + Num(IdEtablissement) +
            " AND DATEDEBUT < '" + SqlDate(first_day) + "'" + " AND MM > 0 " +
            (bTestCumuls ? " AND EXISTS (SELECT 1 FROM QIRGPCUMUL C WHERE C.IDPERIODE = P.ID) "
                         : "") +
            " ORDER by DATEDEBUT DESC";
        const int16_t marque = pDatabase.dbpbrand();
        // Other brands get no row limit; they return the whole ordered list, of which only the
        // first row is read.
        if (marque == kBrandSqlite || marque == kBrandMySql) {
          sql += " LIMIT 1";
        } else if (marque == kBrandOracle) {
          sql = "SELECT * FROM (" + sql + ") WHERE ROWNUM = 1";
        }
        rs = LoaderQuery(pDatabase, sql, "GetPeriodPrec :", kShortQueryTimeout);
      })) {
    return false;
  }
  if (!rs.AtEnd()) {
    // Column 0 is P.ID, read by position because the select list qualifies it with the alias P.
    SkipOnError([&] { IdPeriodePrec = getRsCol(rs, 0, int16_t{-1}).ToInteger(); });
    SkipOnError([&] { DateDebutPrec = getRsCol(rs, "DATEDEBUT", Variant::Date(0)).ToDate(); });
    // For example, with AA = 2024 and a previous row of AA = 2023, FirstPeriode becomes true.
    SkipOnError([&] { FirstPeriode = getRsCol(rs, "AA", int16_t{0}).ToInteger() != AA; });
  }
  return true;
}

bool Periode::GetPeriodMois0(BaseDonnees& pDatabase) {
  IdPeriodeMois0 = -1;
  RowSet rs;
  if (!TrapVbError("PERIODE GetPeriodMois0", [&] {
        rs = LoaderQuery(pDatabase,
                         std::string("SELECT ID, DATEDEBUT, DATEFIN, AA, MM, FERME ") +
                             " FROM QIRGPERIOD " + " WHERE ID <> " + Num(IdPeriode) +
                             " AND IDETABLISSEMENT = " + Num(IdEtablissement) +
                             " AND AA = " + Num(AA) + " AND MM = 0 ",
                         "GetPeriodMois0 :", kShortQueryTimeout);
      })) {
    return false;
  }
  if (!rs.AtEnd()) {
    SkipOnError([&] { IdPeriodeMois0 = getRsCol(rs, "ID", int16_t{-1}).ToInteger(); });
    return true;
  }
  // No month-0 row for this year: one is created.
  return CreatePeriodMois0(pDatabase);
}

// The id is read inside the transaction that inserts the row, so a failed insert leaves nothing
// behind and the next load tries again.
bool Periode::CreatePeriodMois0(BaseDonnees& pDatabase) {
  std::string description;
  // Runners loading the same period at once create it once: the second finds the first's row.
  VerrouEcriture verrou(pDatabase, "paie", "QIRGPERIOD");
  return TrapVbErrorOr("PERIODE GetPeriodMois0", false, [&] {
    Transaction transaction(pDatabase);
    if (!verrou.Prend()) return false;
    // Checked again once the lock is held: another runner may have inserted the row after
    // GetPeriodMois0's query found none.
    RowSet existant = LoaderQuery(pDatabase,
                                  "SELECT ID FROM QIRGPERIOD WHERE ID <> " + Num(IdPeriode) +
                                      " AND IDETABLISSEMENT = " + Num(IdEtablissement) +
                                      " AND AA = " + Num(AA) + " AND MM = 0",
                                  "GetPeriodMois0 :", kShortQueryTimeout);
    if (!existant.AtEnd()) {
      // Nothing was written in it: its end's answer changes nothing.
      (void)transaction.Commit();
      SkipOnError([&] { IdPeriodeMois0 = getRsCol(existant, "ID", int16_t{-1}).ToInteger(); });
      return true;
    }
    int64_t max_id = 0;
    // An empty table gives max_id 0, so the new id is 1.
    bool ok = SelectMaxId(pDatabase, "SELECT MAX(ID) FROM QIRGPERIOD ", "MAX(ID) QIRGPERIOD MOIS0",
                          max_id);
    // Ids are int16_t: a largest id of 32767 would give 32768, so the overflow is reported instead
    // of inserting a wrapped id.
    if (ok && max_id + 1 > std::numeric_limits<int16_t>::max()) {
      description = VbError::DescriptionOf(kErrOverflow);
      ok = false;
    }
    const int16_t new_id = ok ? static_cast<int16_t>(max_id + 1) : int16_t{-1};
    if (ok) {
      const std::string sql = InsertMois0Sql(new_id, IdEtablissement, AA);
      // A result below 1 is treated as a failed insert.
      ok = ExecuteRequete(pDatabase, sql, "INSERT QIRGPERIOD MOIS0", false, true) >= 1;
    }
    if (!ok) {
      // An overflow keeps its own description; any other failure takes the connection's last
      // error.
      if (description.empty()) description = LastDatabaseError(pDatabase);
      transaction.Rollback();
      EcritLog(0, "PERIODE GetPeriodMois0 : " + description);
      return false;
    }
    // Without a transaction (the begin was refused) the insert is already in auto-commit.
    if (transaction.Began() && !transaction.Commit()) {
      EcritLog(0, "PERIODE GetPeriodMois0 : " + LastDatabaseError(pDatabase));
      return false;
    }
    // Set only after the commit, so any failure above leaves IdPeriodeMois0 at -1.
    IdPeriodeMois0 = new_id;
    return true;
  });
}

int16_t Periode::GetPeriodHisto(BaseDonnees& pDatabase, int16_t pAA, int16_t pMM) {
  RowSet rs;
  if (!TrapVbError(
          "PERIODE GetPeriodHisto",
          [&] {
            rs = LoaderQuery(
                pDatabase,
                std::string("SELECT ID, DATEDEBUT, DATEFIN, AA, MM, FERME ") + " FROM QIRGPERIOD " +
                    " WHERE " + " IDETABLISSEMENT = " + Num(IdEtablissement) +
                    " AND AA = " + Num(pAA) + " AND MM = " + Num(pMM) + " ORDER by DATEDEBUT DESC",
                "GetPeriodPrec :", kShortQueryTimeout);
          },
          RelanceEchecRequete())) {
    return -1;
  }
  int16_t id = -1;
  // Rows come latest start date first, and only the first one is read; an unreadable ID leaves -1.
  if (!rs.AtEnd()) SkipOnError([&] { id = getRsCol(rs, "ID", int16_t{-1}).ToInteger(); });
  return id;
}

}  // namespace remuvax
