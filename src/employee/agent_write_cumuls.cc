// Storing a computed payslip's cumulative totals: the row of the period and month 0's year-to-date
// row, and the reading again, inside the write lock, of rows another engine stored meanwhile.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "employee/agent.h"
#include "employee/agent_write_outils.h"
#include "reference/bulletin.h"
#include "runtime/db/blocs_ids.h"
#include "runtime/db/odbc.h"
#include "runtime/db/sql.h"
#include "runtime/db/verrou.h"
#include "runtime/engine_context.h"
#include "runtime/error_path.h"
#include "runtime/log.h"
#include "runtime/text.h"
#include "runtime/timer.h"
#include "runtime/utils_number.h"
#include "runtime/variant.h"
#include "runtime/vb_date.h"
#include "runtime/vb_error.h"

namespace remuvax {

using ecriture::AmountsFit;
using ecriture::Run;
using ecriture::SupprimePaie;

bool Agent::SuppressionCumul(BaseDonnees& pDatabase, int32_t pIdSitu, int16_t pIdPeriode) {
  return SupprimePaie(pDatabase, "QIRGPCUMUL", pIdSitu, pIdPeriode, "SuppressionCumul",
                      Num(pIdSitu) + ", " + Num(pIdPeriode));
}

namespace {

// The columns of a cumulative row after the three keys, with their precision and scale.
struct ColonneCumul {
  std::string name;
  int precision;
  int scale;
  int cell;  // 0 for INDM, CCAL and NBI
};

const std::vector<ColonneCumul>& ColonnesCumul() {
  static const std::vector<ColonneCumul> cols = [] {
    std::vector<ColonneCumul> v = {{"INDM", 8, 2, 0}, {"CCAL", 2, 0, 0}, {"NBI", 10, 2, 0}};
    for (int i = 2; i <= Agent::kNbCumul; ++i) {
      v.push_back({Agent::NomColonneCumul(i), 10, i == 93 ? 4 : 2, i});
    }
    return v;
  }();
  return cols;
}

// "INSERT ... ( IDPERIODE, ID, IDSITU, INDM, CCAL, NBI,C402,...,C650)  VALUES  ( ?,...)".
std::string SqlInsertionCumul() {
  std::string cols = " ( IDPERIODE, ID, IDSITU, INDM, CCAL, NBI";
  std::string marks = " ( ?,?,?,?,?,?";
  for (const auto& c : ColonnesCumul()) {
    if (c.cell == 0) continue;
    cols += "," + c.name;
    marks += ",?";
  }
  return "INSERT  INTO QIRGPCUMUL " + cols + ")  VALUES " + marks + ")";
}

std::string SqlMajCumul() {
  std::string sql = "UPDATE QIRGPCUMUL SET INDM = ?, CCAL = ?, NBI = ?";
  for (const auto& c : ColonnesCumul()) {
    if (c.cell != 0) sql += " ," + c.name + " = ?";
  }
  return sql + " WHERE  IDPERIODE = ? AND IDSITU = ? ";
}

void AjouteColonnesCumul(Command& cmd) {
  for (const auto& c : ColonnesCumul()) cmd.AddAmount(c.name, Currency(), c.precision, c.scale);
}

// Cells whose month-0 value is the last period's, not a sum.
bool EstCelluleTaux(int i) {
  return i == 92 || i == 93 || i == 94 || i == 137 || i == 140 || i == 143 || i == 146 || i == 148;
}

}  // namespace

bool Agent::InsertionCumuls(BaseDonnees& pDatabase, clsBulletin& p_Bulletin) {
  const clsBulletin& b = p_Bulletin;
  std::string m = "Insertion QIRGPCUMUL pour la période en-cours=" + Num(b.mIdPeriode) +
                  ", idsitu=" + Num(b.mIdSitu);
  std::string error;
  // An amount its cell cannot hold is named with the cell: "QIRGPCUMUL.C484 : Dépassement de
  // capacité".
  static constexpr const char* kMois0 = " (ligne des cumuls de l'année)";
  auto Tient = [&](const Command& cmd, const char* ligne) {
    if (AmountsFit(cmd, error)) return true;
    NoteCause("QIRGPCUMUL." + error + ligne);
    return false;
  };
  return TrapVbErrorOr(
      [&] { return m + " InsertionCumuls( " + b.mMATR + ")"; }, false,
      [&] {
        int64_t id_periode = mIdsMax.cumul;
        int64_t id_mois0 = mIdsMax.cumul_mois0;
        const std::string max = "SELECT MAX(ID) FROM QIRGPCUMUL WHERE IDPERIODE = ";
        if (mIdsMax.blocs) {
          // The year totals row takes an id only when it is inserted.
          if (!ReserveIds(pDatabase, "QIRGPCUMUL", b.mIdPeriode, 1, id_periode) ||
              !ReserveIds(pDatabase, "QIRGPCUMUL", b.mIdPeriodeMois0, mExisteCumulMois0 ? 0 : 1,
                          id_mois0)) {
            throw VbError(0, "");
          }
        } else if (!mIdsMax.lus && (!SelectMaxId(pDatabase, max + Num(b.mIdPeriode),
                                                 "MAX(ID) QIRGPCUMUL", id_periode) ||
                                    !SelectMaxId(pDatabase, max + Num(b.mIdPeriodeMois0),
                                                 "MAX(ID) QIRGPCUMUL Mois 0", id_mois0))) {
          throw VbError(0, "");
        }
        if (pDatabase.mCnx() == nullptr) throw VbError(kErrObjectNotSet);
        // Both writers are compiled once per session: some 250 columns each.
        static const std::string kInsertion = SqlInsertionCumul();
        static const std::string kMaj = SqlMajCumul();
        bool fresh = false;
        Command& a = pDatabase.mCnx()->PreparedWrite(kInsertion, &fresh);
        if (fresh) {
          a.AddInteger("IDPERIODE", 0);
          a.AddInteger("ID", 0);
          a.AddInteger("IDSITU", 0);
          AjouteColonnesCumul(a);
        }
        a.set_timeout(kAttenteEcriture);
        a.param(0).value = b.mIdPeriode;
        a.param(1).value = static_cast<int32_t>(id_periode + 1);
        a.param(2).value = b.mIdSitu;
        a.param(3).value = b.mIND;
        a.param(4).value = b.mCCAL;
        a.param(5).value = b.mNBI;
        for (int i = 2; i <= kNbCumul; ++i)
          a.param(static_cast<size_t>(4 + i)).value = b.GetElementT4(static_cast<int16_t>(i));
        const std::string trace =
            "InsertionCumuls période en-cours=" + Num(b.mIdPeriode) + ", idsitu=" + Num(b.mIdSitu);
        if (!Tient(a, "") || !Run(pDatabase, a, trace, error)) throw VbError(0, error);
        mIdCumulInsere = id_periode + 1;

        if (!mExisteCumulMois0) {
          m = "Insertion QIRGPCUMUL pour le mois de cumul 0 " + Num(b.mIdPeriodeMois0) +
              ", idsitu=" + Num(b.mIdSitu);
          a.param(0).value = b.mIdPeriodeMois0;
          a.param(1).value = static_cast<int32_t>(id_mois0 + 1);
          a.param(4 + 124).value = mCumulMois0[124] - mCumulMois[124] + b.GetElementT4(124);
          if (!Tient(a, kMois0) || !Run(pDatabase, a, "InsertionCumuls :", error)) {
            throw VbError(0, error);
          }
          return true;
        }

        m = "Mise à jour QIRGPCUMUL pour le mois de cumul " + Num(b.mIdPeriodeMois0) +
            ", idsitu=" + Num(b.mIdSitu);
        // Its count of rows may be unknown (-1): the row seen inside the lock answers for it.
        Command& u = pDatabase.mCnx()->PreparedWrite(kMaj, &fresh);
        if (fresh) {
          AjouteColonnesCumul(u);
          u.AddInteger("IDPERIODE", 0);
          u.AddInteger("IDSITU", 0);
        }
        u.set_timeout(kAttenteEcriture);
        u.param(u.param_count() - 2).value = b.mIdPeriodeMois0;
        u.param(u.param_count() - 1).value = b.mIdSitu;
        u.param(0).value = b.mIND;
        u.param(1).value = b.mCCAL;
        u.param(2).value = mNBIMois0 - mNBIMois + b.mNBI;
        CumulArray stock0 = mCumulMois0;
        CumulArray stock = mCumulMois;
        stock0[20] = stock0[20] - stock0[177];
        stock[20] = stock[20] - stock[177];
        for (int i = 2; i <= kNbCumul; ++i) {
          const Currency nouveau = b.GetElementT4(static_cast<int16_t>(i));
          const Currency v = EstCelluleTaux(i) ? nouveau : stock0[i] - stock[i] + nouveau;
          u.param(static_cast<size_t>(1 + i)).value = v;
          if (i == 11) {
            auto texte = [](Currency c) { return Variant(c).ToText(); };
            EcritLog(2, "C411: " + texte(v) + " = " + texte(stock0[11]) + " - " + texte(stock[11]) +
                            " + " + texte(nouveau));
          }
        }
        int64_t rows = -1;
        const std::string trace_maj =
            "MajCumuls 0 :" + Num(b.mIdPeriodeMois0) + ", idsitu=" + Num(b.mIdSitu);
        if (!Tient(u, kMois0) || !Run(pDatabase, u, trace_maj, error, &rows))
          throw VbError(0, error);
        // The month-0 row seen inside this lock is still there: an update reporting 0 rows found it
        // (the driver counting only the rows it changed) without counting it again.
        if (rows <= 0 && mIdsMax.lus && mIdsMax.mois0_vu) rows = 1;
        rows = LignesTrouvees(
            pDatabase, rows, "QIRGPCUMUL",
            "IDPERIODE = " + Num(b.mIdPeriodeMois0) + " AND IDSITU = " + Num(b.mIdSitu));
        if (rows < 0) throw VbError(0, "");
        if (rows == 0) {
          // The year totals would silently miss this payslip.
          EcritLog(0, m + "  :  aucune ligne mise à jour");
          NoteCause("QIRGPCUMUL : aucune ligne mise à jour" + std::string(kMois0));
          return false;
        }
        return true;
      });
}

bool Agent::RelitCumuls(BaseDonnees& pDatabase, const clsBulletin& p_Bulletin) {
  const int32_t situ = p_Bulletin.mIdSitu;
  const int16_t per = p_Bulletin.mIdPeriode;
  const int16_t per0 = p_Bulletin.mIdPeriodeMois0;
  bool existe = false;
  bool existe0 = false;
  mIdsMax = IdsMax{};
  // The same query reads the largest ids the inserts go on from: those left once the payslip's
  // old rows are deleted, which are the largest of the other situations' rows.
  const bool blocs = BlocsIds::Geres(pDatabase);
  const bool lu = TrapVbError(
      [&] { return "AGENT RelitCumuls( " + Num(situ) + ")"; },
      [&] {
        // The largest id of the others' rows is the first one met walking the ids down from the
        // top (this payslip's own rows are few): a MAX over a condition on another column would
        // read every row of the period, or of the whole follow-up table, for every payslip.
        const bool limite =
            pDatabase.dbpbrand() == kBrandSqlite || pDatabase.dbpbrand() == kBrandMySql;
        auto plus_grand = [&](const std::string& table, const std::string& condition) {
          return limite ? "(SELECT ID FROM " + table + " WHERE " + condition +
                              " ORDER BY ID DESC LIMIT 1)"
                        : "(SELECT MAX(ID) FROM " + table + " WHERE " + condition + ")";
        };
        // The engine's comments of the period, with the period's dates as the comment writer
        // writes them (the text is prepared once per period).
        const std::string commentaires =
            "EXISTS (SELECT 1 FROM QIRGPPACOM WHERE IDSITU = ? AND MOTEUR = '1' AND PDEBUT <= '" +
            FormatSqlDate(p_Bulletin.mPeriodeDebut) + "' AND PFIN >= '" +
            FormatSqlDate(p_Bulletin.mPeriodeFin) + "')";
        // Only whether each kind of row is there is used: EXISTS stops at the first row where a
        // count would read a payslip's every line.
        const std::string presents =
            "EXISTS (SELECT 1 FROM QIRGPLIGNES WHERE IDSITU = ? AND IDPERIODE = ?),"
            " EXISTS (SELECT 1 FROM QIRXETATSUIVI WHERE IDSITU = ? AND IDPERIODE = ?)";
        const std::string cumuls =
            "SELECT EXISTS (SELECT 1 FROM QIRGPCUMUL WHERE IDSITU = ? AND IDPERIODE = ?),"
            " EXISTS (SELECT 1 FROM QIRGPCUMUL WHERE IDSITU = ? AND IDPERIODE = ?), ";
        // With blocks of ids, only which of the payslip's rows are there: the ids are the blocks'.
        Command& cmd =
            blocs ? PreparedCommand(pDatabase, cumuls + commentaires + ", " + presents,
                                    {situ, per, situ, per0, situ, situ, per, situ, per},
                                    kAttenteEcriture)
                  : PreparedCommand(
                        pDatabase,
                        cumuls + plus_grand("QIRGPLIGNES", "IDPERIODE = ? AND IDSITU <> ?") + ", " +
                            plus_grand("QIRGPCUMUL", "IDPERIODE = ? AND IDSITU <> ?") +
                            ", (SELECT MAX(ID) FROM QIRGPCUMUL WHERE IDPERIODE = ?), " +
                            plus_grand("QIRXETATSUIVI", "NOT (IDSITU = ? AND IDPERIODE = ?)") +
                            ", " + commentaires + ", " + presents,
                        {situ, per, situ, per0, per, situ, per, situ, per0, situ, per, situ, situ,
                         per, situ, per},
                        kAttenteEcriture);
        pDatabase.TraceRequete(cmd, "RelitCumuls :");
        std::vector<int64_t> ids;
        if (!SelectMaxIds(pDatabase, cmd, "MAX(ID) QIRGPLIGNES QIRGPCUMUL QIRXETATSUIVI", ids) ||
            ids.size() != (blocs ? 5u : 9u)) {
          throw VbError(0, "");
        }
        existe = ids[0] > 0;
        existe0 = ids[1] > 0;
        if (blocs) {
          mIdsMax = IdsMax{true, true, 0, 0, 0, 0, existe0, ids[2], ids[3] > 0, ids[4] > 0};
        } else {
          mIdsMax = IdsMax{true,   false,   ids[2], ids[3],     ids[4],
                           ids[5], existe0, ids[6], ids[7] > 0, ids[8] > 0};
        }
      });
  if (!lu) {
    mIdsMax = IdsMax{};
    return false;
  }
  // A row that went since the load is not another engine's doing (none deletes a year's totals):
  // the writers below find it missing and fail as they always did.
  if ((!existe || mExisteCumulMois) && (!existe0 || mExisteCumulMois0)) return true;
  // Another engine stored this payslip since it was loaded: the year totals are brought up from
  // the rows it left, as if this one had been loaded after it.
  EcritLog(1, "AGENT RelitCumuls( " + Num(situ) + ") : cumuls écrits entre-temps, relus");
  mCumulMois = CumulArray{};
  mCumulMois0 = CumulArray{};
  mNBIMois = Currency();
  mNBIMois0 = Currency();
  return LectureMoisCumul(pDatabase, situ, per, mNBIMois, mCumulMois, mExisteCumulMois) &&
         LectureMoisCumul(pDatabase, situ, per0, mNBIMois0, mCumulMois0, mExisteCumulMois0);
}

bool Agent::MajEtatEchec(BaseDonnees& pDatabase, int32_t pIdSitu, int16_t pIdPeriode, int16_t nEtat,
                         const std::string& name) {
  // Taken as the payslip writers take it, so that this state never lands in the middle of another
  // engine's payslip of the same situation (on a server with session locks, the situation's
  // pay-state row is locked before the count).
  VerrouEcriture verrou(pDatabase, "paie", "QIRXETATPAIE");
  Transaction transaction(pDatabase);
  // Without its transaction the state would be written on its own, maybe over a stored payslip.
  if (!transaction.Began()) return false;
  const std::string paye = "IDSITU = " + Num(pIdSitu) + " And IDPERIODE = " + Num(pIdPeriode) +
                           " And ETAT = " + Num(kEtatPaye);
  const bool verrouille = BlocsIds::Geres(pDatabase)
                              ? ecriture::VerrouilleEtat(pDatabase, pIdSitu, pIdPeriode)
                              : verrou.Prend();
  // A count that cannot be read does not prove the payslip unpaid: nothing is written then.
  const bool ecrit = verrouille && SqlCount(pDatabase, "QIRXETATPAIE", paye, name) == 0 &&
                     MajEtatAgent(pDatabase, pIdSitu, pIdPeriode, nEtat);
  // Nothing half-done stays: a state that could not be written leaves the row as it was.
  if (!ecrit) {
    transaction.Rollback();
    return false;
  }
  // A refused commit wrote nothing.
  return transaction.Commit();
}

int Agent::CommitEnregistre(BaseDonnees& pDatabase, const CommitSansReponse& commit) {
  return TrapVbErrorOr("AGENT CommitEnregistre( " + Num(commit.situ) + ")", -1, [&] {
    if (pDatabase.mCnx() == nullptr) throw VbError(kErrObjectNotSet);
    Command cmd(pDatabase.mCnx(), "SELECT COUNT(*) FROM QIRGPCUMUL WHERE IDPERIODE = " +
                                      Num(commit.periode) + " AND ID = " + Num(commit.id_cumul) +
                                      " AND IDSITU = " + Num(commit.situ) + " LOCK IN SHARE MODE");
    cmd.set_timeout(kAttenteEcriture);
    pDatabase.TraceRequete(cmd, "CommitEnregistre :");
    RowSet rs = cmd.Query();
    return !rs.AtEnd() && rs.Get(size_t{0}).ToLong() > 0 ? 1 : 0;
  });
}

}  // namespace remuvax
