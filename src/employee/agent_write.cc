// Storing a computed payslip: lines, cumulative totals, follow-up rows, engine comments, pay state
// and a snapshot of the situation, all in the transaction MajAgent opens. Every writer reports a
// failed statement as a failure, so MajAgent rolls the whole payslip back instead of leaving half
// of it (or an old copy next to the new one) in the database.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "employee/agent.h"
#include "employee/agent_write_outils.h"
#include "reference/bulletin.h"
#include "runtime/db/attentes.h"
#include "runtime/db/blocs_ids.h"
#include "runtime/db/odbc.h"
#include "runtime/db/schema.h"
#include "runtime/db/sql.h"
#include "runtime/db/verrou.h"
#include "runtime/db/vie_connexion.h"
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
namespace ecriture {

// Runs a prepared command and reports its failure: a raised error, or an entry in the connection's
// error list. `rows` receives the rows affected.
bool Run(BaseDonnees& db, Command& cmd, const std::string& trace, std::string& error,
         int64_t* rows) {
  db.TraceRequete(cmd, trace);
  db.mCnx()->ClearErrors();
  try {
    const int64_t n = cmd.Execute();
    if (rows != nullptr) *rows = n;
  } catch (const VbError& e) {
    error = e.description();
    return false;
  }
  if (!db.mCnx()->errors().empty()) {
    error = db.mCnx()->errors().front().Description();
    return false;
  }
  return true;
}

// A DECIMAL(precision, scale) column cannot hold the value: refused here so that both databases
// fail alike (one of them does not check precisions).
bool DepasseColonne(Currency value, int precision, int scale) {
  int64_t limit = 1;
  for (int i = 0; i < precision - scale; ++i) limit *= 10;
  const int64_t units = std::llabs(RoundToScale(value, scale).raw()) / 10000;
  return units >= limit;
}

bool AmountsFit(const Command& cmd, std::string& error) {
  for (const Param& p : cmd.params()) {
    if (p.kind != ParamKind::kAmount || p.value.IsNull()) continue;
    if (DepasseColonne(p.value.ToCurrency(), p.precision, p.scale)) {
      error = p.name + " : " + VbError::DescriptionOf(6);
      return false;
    }
  }
  return true;
}

// The column list of `table` as the database's catalogue gives it, in column order.
bool ListeColonnes(BaseDonnees& db, const std::string& table, std::vector<std::string>& names) {
  // The columns do not change during a session: read once per connection.
  const std::string cle = "colonnes " + table;
  auto& faits = db.mCnx()->session_facts();
  if (auto it = faits.find(cle); it != faits.end()) {
    names = it->second;
    return !names.empty();
  }
  std::string sql;
  if (db.dbpbrand() == kBrandSqlite) {
    sql =
        "SELECT name AS COLUMN_NAME FROM pragma_table_info(" + SqlChaine(table) + ") ORDER BY cid";
  } else {
    sql = "SELECT * FROM INFORMATION_SCHEMA.COLUMNS  WHERE table_name = " + SqlChaine(table) +
          "  AND table_schema = " + SqlChaine(db.NomBase()) + " order by ORDINAL_POSITION ";
  }
  const bool lu = TrapVbError("HistoriseSituation " + table, [&] {
    Command cmd(db.mCnx(), sql);
    cmd.set_timeout(kAttenteEcriture);
    db.TraceRequete(cmd, "HistoriseSituation :");
    RowSet rs = cmd.Query();
    for (; !rs.AtEnd(); rs.Next()) {
      names.push_back(getRsColV(rs, "COLUMN_NAME", std::string()).ToText());
    }
  });
  if (lu && !names.empty()) {
    faits[cle] = names;
    return true;
  }
  // The catalogue gives no column for a table that does not exist, and no error: a statement on
  // the table brings the database's own answer ("no such table") into the connection's errors,
  // where the payslip's text takes it from.
  if (lu) {
    TrapVbError("HistoriseSituation " + table, [&] {
      Command cmd(db.mCnx(), "SELECT * FROM " + table + " WHERE 1 = 0");
      cmd.set_timeout(kAttenteEcriture);
      db.TraceRequete(cmd, "HistoriseSituation :");
      cmd.Query();
    });
  }
  return false;
}

// Deletes the rows of `table` stored for the situation and period; false after a log line. `step`
// names the writer in the trace, `args` its arguments in the line of a raised error.
bool SupprimePaie(BaseDonnees& db, const std::string& table, int32_t situ, int16_t per,
                  const std::string& step, const std::string& args) {
  return TrapVbErrorOr("AGENT " + step + "( " + args + ")", false, [&] {
    Command& cmd =
        PreparedWriteCommand(db, "DELETE  FROM " + table + "  WHERE IDSITU = ? AND IDPERIODE = ?",
                             {situ, per}, kAttenteEcriture);
    std::string error;
    if (Run(db, cmd, step + " :", error)) return true;
    const std::string sql =
        "DELETE  FROM " + table + "  WHERE IDSITU = " + Num(situ) + " AND IDPERIODE = " + Num(per);
    EcritLog(0, "Suppression " + table + " IdSitu : " + Num(situ) + " :  requête : " + sql + " : " +
                    error);
    return false;
  });
}

std::string LibelleCoupe(const std::string& libelle, size_t largeur, const std::string& colonne,
                         const std::string& rubrique, int32_t situ) {
  const size_t longueur = CharLength(libelle);
  if (longueur <= largeur) return libelle;
  EcritLog(1, colonne + " : le libellé de la rubrique " + rubrique + " (situation " + Num(situ) +
                  ") a " + Num(static_cast<int64_t>(longueur)) +
                  " caractères, enregistré coupé à " + Num(static_cast<int64_t>(largeur)) + " : " +
                  libelle);
  return CharLeft(libelle, largeur);
}

bool ReserveIds(BaseDonnees& db, const std::string& table, int32_t periode, size_t n, int64_t& id,
                std::string& cause) {
  if (n == 0) return true;
  if (!BlocsIds::Reserve(db, table, periode, static_cast<int64_t>(n), id, &cause)) return false;
  --id;
  return true;
}

bool EcritEtatPaie(BaseDonnees& db, int32_t situ, int16_t per, int16_t etat, std::string& error,
                   bool& attente) {
  attente = false;
  const bool ok = TrapVbErrorOr("AGENT EcritEtatPaie( " + Num(situ) + ")", false, [&] {
    Command& cmd = PreparedWriteCommand(
        db,
        "INSERT INTO QIRXETATPAIE (IDPERIODE, IDSITU, ETAT, MAJ) VALUES (?,?,?,'1')"
        " ON DUPLICATE KEY UPDATE ETAT = VALUES(ETAT), MAJ = 1",
        {per, situ, etat}, kAttenteEcriture);
    return Run(db, cmd, "MajEtatAgent :", error);
  });
  if (!ok) attente = AttenteDepassee(db);
  return ok;
}

bool VerrouilleEtat(BaseDonnees& db, int32_t situ, int16_t per) {
  return TrapVbErrorOr("AGENT VerrouilleEtat( " + Num(situ) + ")", false, [&] {
    Command& cmd = PreparedCommand(
        db, "SELECT ETAT FROM QIRXETATPAIE WHERE IDSITU = ? AND IDPERIODE = ? FOR UPDATE",
        {situ, per}, kAttenteEcriture);
    db.TraceRequete(cmd, "VerrouilleEtat :");
    cmd.Query();
    return true;
  });
}

}  // namespace ecriture

using ecriture::AmountsFit;
using ecriture::Run;
using ecriture::SupprimePaie;

bool Agent::ReserveIds(BaseDonnees& pDatabase, const std::string& table, int32_t periode, size_t n,
                       int64_t& id) {
  std::string cause;
  if (ecriture::ReserveIds(pDatabase, table, periode, n, id, cause)) return true;
  NoteCause(cause);
  return false;
}

bool Agent::SuppressionLignes(BaseDonnees& pDatabase, int32_t pIdSitu, int16_t pIdPeriode) {
  // None there under the write lock (a first computation): nothing to delete.
  if (mIdsMax.lus && !mIdsMax.lignes_vues) return true;
  return SupprimePaie(pDatabase, "QIRGPLIGNES", pIdSitu, pIdPeriode, "SuppressionLignes",
                      Num(pIdSitu));
}

namespace {

// Lines stored by one statement: 21 parameters each, under the 999 parameters an older SQLite
// allows in a statement.
constexpr size_t kLignesParInsertion = 47;
constexpr size_t kParamsLigne = 21;

// The insert of `n` payslip lines at once, 21 parameters a line in column order.
std::string SqlInsertionLignes(size_t n) {
  std::string sql =
      "INSERT  INTO QIRGPLIGNES  ( IDPERIODE, ID, IDSITU, NORDRE, NRUBRIQUE, LIBELLE,    BASEOUV, "
      "TAUXOUV, MONTOUV, BASEPAT, TAUXPAT, MONTPAT,    ARTICLE, Fonction, NUMLIGNE, PREFDEBUT, "
      "PREFFIN,    IDTYPMONTANT, POSRUB, VERSEXCEPTDSN, IDQIRGPVARIABLE )  VALUES ";
  for (size_t i = 0; i < n; ++i) {
    sql += i == 0 ? "" : ",";
    sql += "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
  }
  return sql;
}

// Appends the 21 parameters of one line.
void AjouteParamsLigne(Command* cmd) {
  cmd->AddInteger("IDPERIODE", 0);
  cmd->AddInteger("ID", 0);
  cmd->AddInteger("IDSITU", 0);
  cmd->AddInteger("NORDRE", 0);
  cmd->AddText("NRUBRIQUE", "");
  cmd->AddText("LIBELLE", "");
  cmd->AddAmount("BASEOUV", Currency(), 10, 2);
  cmd->AddAmount("TAUXOUV", Currency(), 10, 3);
  cmd->AddAmount("MONTOUV", Currency(), 10, 2);
  cmd->AddAmount("BASEPAT", Currency(), 10, 2);
  cmd->AddAmount("TAUXPAT", Currency(), 10, 3);
  cmd->AddAmount("MONTPAT", Currency(), 10, 3);
  cmd->AddText("ARTICLE", "");
  cmd->AddText("FONCTION", "");
  cmd->AddAmount("NUMLIGNE", Currency(), 3, 0);  // a payslip holds up to 100 lines
  cmd->AddDate("PREFDEBUT", std::nullopt);
  cmd->AddDate("PREFFIN", std::nullopt);
  cmd->AddText("IDTYPMONTANT", std::nullopt);
  cmd->AddText("POSRUB", std::nullopt);
  cmd->AddInteger("VERSEXCEPTDSN", 0);
  cmd->AddInteger("IDQIRGPVARIABLE", std::nullopt);
}

Variant DateOrNull(double d) { return d > 0 ? Variant::Date(d) : Variant::Null(); }

// A position that reads as a number is stored only above 0; any other text unchanged.
Variant PosRub(const std::string& pos) {
  if (!EstNumerique(pos)) return Variant(pos);
  return StrToCur(pos) > Currency() ? Variant(pos) : Variant::Null();
}

template <typename Cible>
void LieValeursLigne(Cible& cmd, const clsLigneBulletin& l, int32_t id, int16_t numligne,
                     int16_t per, int32_t situ) {
  cmd.param(0).value = per;
  cmd.param(1).value = id;
  cmd.param(2).value = situ;
  cmd.param(3).value = l.mNORDRE;
  cmd.param(4).value = l.mNRUBRIQUE;
  static const size_t largeur_libelle = ColumnWidth("QIRGPLIGNES", "LIBELLE", 60);
  cmd.param(5).value = ecriture::LibelleCoupe(TrimSpaces(l.mLIBELLE), largeur_libelle,
                                              "QIRGPLIGNES.LIBELLE", l.mNRUBRIQUE, situ);
  cmd.param(6).value = l.mBASEOUV;
  cmd.param(7).value = l.mTauxOuv;
  cmd.param(8).value = l.mMONTOUV;
  cmd.param(9).value = l.mBASEPAT;
  cmd.param(10).value = l.mTauxPat;
  cmd.param(11).value = l.mMONTPAT;
  cmd.param(12).value = l.mARTICLE;
  cmd.param(13).value = l.mFONCTION;
  cmd.param(14).value = Currency::FromInt(numligne);
  cmd.param(15).value = DateOrNull(l.mDtPerDebut);
  cmd.param(16).value = DateOrNull(l.mDtPerFin);
  cmd.param(17).value = l.mTypeMontant.empty() ? Variant::Null() : Variant(l.mTypeMontant);
  cmd.param(18).value = PosRub(l.mPosRub);
  cmd.param(19).value = int32_t{l.mVersExceptDSN ? 1 : 0};
  cmd.param(20).value = l.mIdVariable > 0 ? Variant(l.mIdVariable) : Variant::Null();
}

// The values of line `l` into the parameters of the line at `base`.
void LieLigne(Command& cmd, size_t base, const clsLigneBulletin& l, int32_t id, int16_t numligne,
              int16_t per, int32_t situ) {
  struct Decale {
    Command& cmd;
    size_t base;
    Param& param(size_t i) { return cmd.param(base + i); }
  } d{cmd, base};
  LieValeursLigne(d, l, id, numligne, per, situ);
}

}  // namespace

bool Agent::InsertionLignes(BaseDonnees& pDatabase, clsBulletin& p_Bulletin) {
  std::string error;
  return TrapVbErrorOr("AGENT InsertionLignes( " + Num(p_Bulletin.mIdSitu) + ")", false, [&] {
    if (pDatabase.mCnx() == nullptr) throw VbError(kErrObjectNotSet);
    int64_t id = mIdsMax.lignes;
    const auto& lignes = p_Bulletin.collLignes;
    if (mIdsMax.blocs) {
      if (!ReserveIds(pDatabase, "QIRGPLIGNES", p_Bulletin.mIdPeriode, lignes.size(), id)) {
        throw VbError(0, "");
      }
    } else if (!mIdsMax.lus && !SelectMaxId(pDatabase,
                                            "SELECT MAX(ID) FROM QIRGPLIGNES WHERE IDPERIODE = " +
                                                Num(p_Bulletin.mIdPeriode),
                                            "MAX(ID) QIRGPLIGNES", id)) {
      throw VbError(0, "");
    }
    // The lines go by groups, one statement a group, each statement prepared once per session.
    int16_t numligne = 0;
    for (size_t debut = 0; debut < lignes.size(); debut += kLignesParInsertion) {
      const size_t n = std::min(kLignesParInsertion, lignes.size() - debut);
      bool fresh = false;
      Command& cmd = pDatabase.mCnx()->PreparedWrite(SqlInsertionLignes(n), &fresh);
      if (fresh) {
        for (size_t k = 0; k < n; ++k) AjouteParamsLigne(&cmd);
      }
      for (size_t k = 0; k < n; ++k) {
        LieLigne(cmd, k * kParamsLigne, *lignes[debut + k], static_cast<int32_t>(++id), ++numligne,
                 p_Bulletin.mIdPeriode, p_Bulletin.mIdSitu);
      }
      if (!AmountsFit(cmd, error)) {
        NoteCause("QIRGPLIGNES." + error);
        throw VbError(0, error);
      }
      if (!Run(pDatabase, cmd, "InsertionLignes :", error)) throw VbError(0, error);
    }
    return true;
  });
}

bool Agent::MajEtatAgent(BaseDonnees& pDatabase, int32_t pIdSitu, int16_t pIdPeriode,
                         const int16_t& nEtat) {
  const std::string report = "Maj QIRXETATPAIE Etat=" + Num(nEtat) + " IdSitu=" + Num(pIdSitu) +
                             ", période=" + Num(pIdPeriode);
  return TrapVbErrorOr(report + " MajEtatAgent", false, [&] {
    const std::string cond = " IDSITU = " + Num(pIdSitu) + " And IDPERIODE = " + Num(pIdPeriode);
    // A row the load found is still there (no engine deletes one): no need to count it.
    const bool connue = pIdSitu == mEtatPaieSitu && pIdPeriode == mEtatPaiePeriode;
    const int64_t count = connue ? 1 : SqlCount(pDatabase, "QIRXETATPAIE", cond, "");
    // A count that failed (logged) tells neither update nor insert: nothing is written.
    if (count < 0) return false;
    std::string error;
    if (count > 0) {
      // The update of every rerun: prepared once per session.
      Command& cmd = PreparedWriteCommand(
          pDatabase,
          "UPDATE QIRXETATPAIE set   ETAT = ?, MAJ = 1  WHERE  IDSITU = ? And IDPERIODE = ?",
          {nEtat, pIdSitu, pIdPeriode}, kAttenteEcriture);
      if (Run(pDatabase, cmd, "MajEtatAgent :", error)) return true;
      EcritLog(0, report + " : " + error);
      return false;
    }
    // The first computation of every payslip of a period: prepared once per session too.
    Command& cmd = PreparedWriteCommand(
        pDatabase, "INSERT INTO QIRXETATPAIE (IDPERIODE, IDSITU, ETAT, MAJ) VALUES (?,?,?,'1')",
        {pIdPeriode, pIdSitu, nEtat}, kAttenteEcriture);
    if (Run(pDatabase, cmd, "MajEtatAgent :", error)) return true;
    EcritLog(0, report + " : " + error);
    return false;
  });
}

namespace {

// Whether a statement of period type `type` is due in month `mm`.
bool EstDu(const std::string& type, int mm) {
  if (type == "T") return mm % 3 == 0;
  if (type == "S") return mm % 6 == 0;
  if (type == "A") return mm % 12 == 0;
  return true;
}

}  // namespace

bool Agent::SuppressionEtatSuivi(BaseDonnees& pDatabase, int32_t pIdSitu, int16_t pIdPeriode) {
  if (mIdsMax.lus && !mIdsMax.suivi_vu) return true;
  return SupprimePaie(pDatabase, "QIRXETATSUIVI", pIdSitu, pIdPeriode, "SuppressionEtatSuivi",
                      Num(pIdSitu));
}

bool Agent::InsertionEtatSuivi(BaseDonnees& pDatabase, clsBulletin& p_Bulletin) {
  const int32_t situ = p_Bulletin.mIdSitu;
  const int16_t per = p_Bulletin.mIdPeriode;
  return TrapVbErrorOr(" InsertionEtatSuivi( " + Num(situ) + ")", false, [&] {
    int64_t id = mIdsMax.suivi;
    if (!mIdsMax.lus) {
      const std::string cond = " IDSITU = " + Num(situ) + " AND IDPERIODE = " + Num(per);
      if (!SqlDelete(pDatabase, "QIRXETATSUIVI", cond, false, false)) throw VbError(0, "");
      if (!SelectMaxId(pDatabase, "SELECT MAX(ID) FROM QIRXETATSUIVI ", "MAX(ID) QIRXETATSUIVI",
                       id)) {
        throw VbError(0, "");
      }
    }
    // The rows are gathered, then written by groups of one statement each.
    struct Suivi {
      int64_t id;
      Variant bordereau;
      std::string cle;
    };
    std::vector<Suivi> rows;
    auto insere = [&](Variant bordereau, const std::string& cle) {
      rows.push_back({0, std::move(bordereau), cle});
    };
    if (!p_Bulletin.collLignes.empty()) insere(Variant(int32_t{99}), "190");
    for (const auto& l : p_Bulletin.collLignes) {
      if (!l->mTYPE.starts_with("P") || l->mNORDRE != 1) continue;
      if (!p_Bulletin.mBorderaux) throw VbError(91);
      auto item = p_Bulletin.mBorderaux->BordereauRubGet(l->mNRUBRIQUE, mIDURSSAF, mIDCSG);
      if (item && !item->CLERUB.empty()) {
        if (!EstDu(item->TypePeriode, p_Bulletin.mMM)) continue;
        insere(Variant(static_cast<int32_t>(item->IDBORDEREAU)), l->mNRUBRIQUE);
      } else {
        insere(Variant::Null(), l->mNRUBRIQUE);
      }
    }
    if (mIdsMax.blocs && !ReserveIds(pDatabase, "QIRXETATSUIVI", -1, rows.size(), id)) {
      throw VbError(0, "");
    }
    for (Suivi& r : rows) r.id = ++id;
    constexpr size_t kParGroupe = 100;  // 5 parameters a row
    for (size_t debut = 0; debut < rows.size(); debut += kParGroupe) {
      const size_t n = std::min(kParGroupe, rows.size() - debut);
      std::string sql =
          "INSERT INTO QIRXETATSUIVI ( ID, IDPERIODE, IDSITU, IDBORDEREAU, CLE_NEEDED, EDITED) VALUES ";
      for (size_t k = 0; k < n; ++k) sql += k == 0 ? "(?,?,?,?,?,'0')" : ",(?,?,?,?,?,'0')";
      bool fresh = false;
      Command& cmd = pDatabase.mCnx()->PreparedWrite(sql, &fresh);
      if (fresh) {
        for (size_t k = 0; k < n; ++k) {
          cmd.AddInteger("ID", 0);
          cmd.AddInteger("IDPERIODE", 0);
          cmd.AddInteger("IDSITU", 0);
          cmd.AddInteger("IDBORDEREAU", std::nullopt);
          cmd.AddText("CLE_NEEDED", "");
        }
      }
      for (size_t k = 0; k < n; ++k) {
        const Suivi& r = rows[debut + k];
        cmd.param(k * 5).value = Variant(static_cast<int32_t>(r.id));
        cmd.param(k * 5 + 1).value = per;
        cmd.param(k * 5 + 2).value = situ;
        cmd.param(k * 5 + 3).value = r.bordereau;
        cmd.param(k * 5 + 4).value = r.cle;
      }
      std::string error;
      if (!Run(pDatabase, cmd, "QIRXETATSUIVI ", error)) {
        EcritLog(0, "Exécution requête QIRXETATSUIVI  : " + error);
        throw VbError(0, "");
      }
    }
    return true;
  });
}

namespace {

// The payslip's lines and follow-up rows in one statement (MariaDB, MySQL), both being there. A
// two-row table leads the join, each of its rows reaching one table only: joining the lines to the
// follow-up rows directly would examine every pair of them (some 300 rows for a payslip of 25 lines
// and 13 follow-up rows, four times the cost of two deletes), this only each row once.
bool SupprimeLignesEtSuivi(BaseDonnees& db, int32_t situ, int16_t per) {
  return TrapVbErrorOr("AGENT SuppressionLignes( " + Num(situ) + ")", false, [&] {
    Command& cmd = PreparedWriteCommand(
        db,
        "DELETE L, S FROM (SELECT 0 AS K UNION ALL SELECT 1) D"
        " LEFT JOIN QIRGPLIGNES L ON D.K = 0 AND L.IDSITU = ? AND L.IDPERIODE = ?"
        " LEFT JOIN QIRXETATSUIVI S ON D.K = 1 AND S.IDSITU = ? AND S.IDPERIODE = ?",
        {situ, per, situ, per}, kAttenteEcriture);
    std::string error;
    if (Run(db, cmd, "SuppressionLignes :", error)) return true;
    EcritLog(1, "Suppression QIRGPLIGNES QIRXETATSUIVI IdSitu : " + Num(situ) + " : " + error);
    return false;
  });
}

}  // namespace

int16_t Agent::MajAgent(BaseDonnees& pDatabase, clsBulletin& p_Bulletin) {
  const int32_t situ = p_Bulletin.mIdSitu;
  const int16_t per = p_Bulletin.mIdPeriode;
  int16_t etat_erreur = kEtatRefuse;
  int16_t result = 0;
  mIdsMax = IdsMax{};
  mIdCumulInsere = 0;
  mCommitSansReponse.reset();
  // The ids read for this payslip serve it only.
  struct OublieIds {
    IdsMax& ids;
    ~OublieIds() { ids = IdsMax{}; }
  } oublie{mIdsMax};
  mCauseEcriture.clear();
  mConflitAReprendre = 0;
  std::string durees = "Durées : ";
  clsTimer timer;
  // Engines storing payslips of one database must not take the same new ids, nor store the same
  // situation at the same time. The driver took the situation's lock before the load (on SQLite,
  // on the database file itself). On a server with session locks, the pay-state row,
  // written first, is locked too until the commit (a host that calls this writer alone still goes
  // one after the other), and the ids come from blocks each engine holds alone: payslips of other
  // situations store meanwhile. Elsewhere the write lock, built before the transaction and
  // released after it, serialises the whole write.
  const bool serveur = BlocsIds::Geres(pDatabase);
  VerrouEcriture verrou(pDatabase, "paie", "QIRXETATPAIE");
  // Left without its commit, by a failure below or a raised error, the payslip is rolled back.
  Transaction transaction(pDatabase);
  // The step's text, then on a new line the step and what went wrong with its table: what the
  // writer found, else the database's own answer, read before the rollback clears it.
  auto avec_cause = [&](const char* message, const char* etape, const char* tables) {
    std::string cause = mCauseEcriture;
    if (cause.empty()) {
      const std::string reponse = pDatabase.ErreurBase();
      cause = reponse.empty() ? std::string(tables) : std::string(tables) + " : " + reponse;
    }
    return std::string(message) + "\r\n" + etape + " : " + cause;
  };
  auto echec = [&](int16_t code, const std::string& message) {
    Context().last_error = message;
    transaction.Rollback();
    BlocsIds::Annule(pDatabase);
    // Lost to another engine in a lock conflict, the payslip is tried again: nothing of this try
    // is stored, its failure state neither.
    mConflitAReprendre = ConflitAReprendre(pDatabase, mReessaiPossible);
    // Nor is the failure state of a try whose connection was lost: it could only be written on
    // another session (a driver that reconnected on its own), over a payslip this try may have
    // committed, and the driver computes the payslip again on a new connection. The failure state
    // is a record beside the failure, which is returned either way.
    if (mConflitAReprendre == 0 && !pDatabase.Vie().Perdue()) {
      (void)MajEtatEchec(pDatabase, situ, per, etat_erreur, "");
    }
    return code;
  };
  auto chrono = [&](const char* step) {
    timer.Fin();
    durees += std::string(" ") + step + ": " + timer.ResultatStr();
    timer.Debut();
  };
  if (!transaction.Began()) {
    // Without the transaction every statement would be committed on its own: nothing is written.
    // The database's answer says why it refused to begin one (a file it cannot lock, a disk
    // error, a transaction already open...).
    etat_erreur = kEtatErreur;
    const std::string reponse = pDatabase.ErreurBase();
    const std::string texte =
        "Erreur à la mise à jour de l'état calculé de l'agent\r\nDebutTransaction : la base a "
        "refusé le début de la transaction" +
        (reponse.empty() ? std::string() : " : " + reponse);
    EcritLog(0, "AGENT MajAgent( " + Num(situ) + ") : " + ReplaceAll(texte, "\r\n", " / "));
    return echec(kMajAgentErreurEtat, texte);
  }
  BlocsIds::Debut(pDatabase);
  // However the payslip ends without its commit (a failure, or an error raised through it), the
  // ids and blocks it took are given back with its rollback.
  struct BlocsDuBulletin {
    BaseDonnees& db;
    bool valide = false;
    ~BlocsDuBulletin() {
      if (valide) {
        BlocsIds::Valide(db);
      } else {
        BlocsIds::Annule(db);
      }
    }
  } blocs{pDatabase};
  std::string erreur_etat;
  bool attente = false;
  if (serveur ? !ecriture::EcritEtatPaie(pDatabase, situ, per, kEtatCalcule, erreur_etat, attente)
              : !verrou.Prend()) {
    if (serveur && !attente) {
      EcritLog(0, "Maj QIRXETATPAIE Etat=" + Num(kEtatCalcule) + " IdSitu=" + Num(situ) +
                      ", période=" + Num(per) + " : " + erreur_etat);
      etat_erreur = kEtatErreur;
      NoteCause("QIRXETATPAIE : " + erreur_etat);
      return echec(kMajAgentErreurEtat,
                   avec_cause("Erreur à la mise à jour de l'état calculé de l'agent",
                              "MajEtatAgent", "QIRXETATPAIE"));
    }
    // Another engine kept the lock past the wait, maybe storing this very payslip: nothing is
    // written, not even a failure state.
    if (attente) EcritLog(0, "Verrou situation " + Num(situ) + " : " + erreur_etat);
    transaction.Rollback();
    mConflitAReprendre = ConflitAReprendre(pDatabase, mReessaiPossible);
    Context().last_error = kTexteRienEcrit;
    // SQLite: the writers' turn whose request failed says why (the file and the system's error).
    if (!serveur && !verrou.Cause().empty()) Context().last_error += "\r\n" + verrou.Cause();
    return kMajAgentErreurEtat;
  }
  bool test = true;
  TestAgent(pDatabase, situ, test);
  if (p_Bulletin.mTestAgent && !test) return echec(kMajAgentRefus, "Agent interdit de calcul");
  etat_erreur = kEtatErreur;
  // A key wider than the line's item column (a catalogue of an older database) would make the
  // insert of the lines fail: refused here, by name, before anything is written.
  const size_t largeur_cle = ColumnWidth("QIRGPLIGNES", "NRUBRIQUE", 5);
  for (const auto& l : p_Bulletin.collLignes) {
    if (CharLength(l->mNRUBRIQUE) <= largeur_cle) continue;
    NoteCause("QIRGPLIGNES.NRUBRIQUE : la clé de la rubrique " + l->mNRUBRIQUE + " dépasse " +
              Num(static_cast<int64_t>(largeur_cle)) + " caractères");
    EcritLog(0, "AGENT MajAgent( " + Num(situ) + ") : " + mCauseEcriture);
    return echec(kMajAgentErreurInsertionLignes,
                 avec_cause("Erreur à l'insertion des lignes", "InsertionLignes", "QIRGPLIGNES"));
  }
  if (!RelitCumuls(pDatabase, p_Bulletin)) {
    return echec(kMajAgentErreurInsertionCumuls,
                 avec_cause("Erreur à la relecture des cumuls et des identifiants du bulletin",
                            "RelitCumuls", "QIRGPCUMUL, QIRGPLIGNES, QIRXETATSUIVI, QIRGPPACOM"));
  }
  bool changees = false;
  if (!RelitLecturesLiees(pDatabase, p_Bulletin, changees)) {
    return echec(kMajAgentErreurInsertionLignes,
                 avec_cause("Erreur à la relecture des variables de l'indemnité compensatrice CSG "
                            "des situations liées",
                            "RelitLecturesLiees", "QIRGPVARIABLES, QIRGPSITU"));
  }
  if (changees) {
    // Computed from rows another engine has changed since: computed again while tries remain.
    pDatabase.mCnx()->NoteConflit(kConflitLecturesChangees);
    return echec(kMajAgentErreurEtat,
                 "Erreur à la mise à jour de l'état calculé de l'agent\r\nConflit avec un autre "
                 "traitement (lignes d'une situation liée changées entre le calcul et "
                 "l'enregistrement) : rien n'est enregistré");
  }
  timer.Debut();
  // A rerun finds both its lines and its follow-up rows: one statement deletes both. When it
  // fails, the steps run one by one, so that the step reported is the one that fails.
  const bool lignes_et_suivi = serveur && mIdsMax.lus && mIdsMax.lignes_vues && mIdsMax.suivi_vu &&
                               SupprimeLignesEtSuivi(pDatabase, situ, per);
  if (!lignes_et_suivi && !SuppressionLignes(pDatabase, situ, per)) {
    return echec(kMajAgentErreurSuppressionLignes, avec_cause("Erreur à la suppression des lignes",
                                                              "SuppressionLignes", "QIRGPLIGNES"));
  }
  chrono("SuppressionLignes");
  if (mExisteCumulMois && !SuppressionCumul(pDatabase, situ, per)) {
    return echec(kMajAgentErreurSuppressionCumul,
                 avec_cause("Erreur à la suppression des cumuls mois en-cours", "SuppressionCumul",
                            "QIRGPCUMUL"));
  }
  chrono("SuppressionCumul");
  if (!lignes_et_suivi && !SuppressionEtatSuivi(pDatabase, situ, per)) {
    return echec(kMajAgentErreurEtatSuivi,
                 avec_cause("Erreur à l'insertion du suivi des bordereaux", "SuppressionEtatSuivi",
                            "QIRXETATSUIVI"));
  }
  if (!InsertionCumuls(pDatabase, p_Bulletin)) {
    return echec(kMajAgentErreurInsertionCumuls,
                 avec_cause("Erreur à l'insertion ou à la modification des cumuls",
                            "InsertionCumuls", "QIRGPCUMUL"));
  }
  chrono("InsertionCumuls");
  if (!InsertionLignes(pDatabase, p_Bulletin)) {
    return echec(kMajAgentErreurInsertionLignes,
                 avec_cause("Erreur à l'insertion des lignes", "InsertionLignes", "QIRGPLIGNES"));
  }
  chrono("InsertionLignes");
  if (!InsertionEtatSuivi(pDatabase, p_Bulletin)) {
    return echec(kMajAgentErreurEtatSuivi,
                 avec_cause("Erreur à l'insertion du suivi des bordereaux", "InsertionEtatSuivi",
                            "QIRXETATSUIVI"));
  }
  chrono("InsertionEtatSuivi");
  if (!InsertionVariablesCalculees(pDatabase, p_Bulletin)) {
    return echec(kMajAgentErreurInsertionLignes,
                 avec_cause("Erreur à l'insertion des variables de l'indemnité compensatrice CSG",
                            "InsertionVariablesCalculees", "QIRGPVARIABLES"));
  }
  // A statement of the payslip that failed while its step went on (a read taken for "no row", in
  // the computation or here) rolls the payslip back; the tolerated steps below are checked apart.
  auto instruction_echouee = [&] { return !pDatabase.EchecInstruction().empty(); };
  auto echec_instruction = [&] {
    return echec(kMajAgentEchecInstruction,
                 BaseDonnees::TexteEchecInstruction(pDatabase.EchecInstruction()));
  };
  if (instruction_echouee()) return echec_instruction();
  // A failure of the comment or the snapshot leaves the payslip stored, with its code and text.
  // The first one's cause (its text's second line) is kept: a commit refused afterwards names it
  // first, that failure being often what broke the transaction (connection lost, disk full).
  std::string premiere_cause;
  auto tolere = [&](int16_t code, const char* message, const char* etape, const char* tables) {
    result = code;
    Context().last_error = avec_cause(message, etape, tables);
    if (premiere_cause.empty()) {
      premiere_cause = Context().last_error.substr(std::strlen(message) + 2);
    }
  };
  // The statement that failed in a tolerated step is the failure its code reports: only that
  // step's failures are forgotten.
  const uint64_t echecs_avant_commentaire = pDatabase.NombreEchecs();
  if (!InsertionCommentaire(pDatabase, p_Bulletin)) {
    tolere(kMajAgentErreurCommentaire, "Erreur à l'insertion du commentaire moteur",
           "InsertionCommentaire", "QIRGPPACOM");
    pDatabase.OublieEchecsDepuis(echecs_avant_commentaire);
  } else if (instruction_echouee()) {
    return echec_instruction();
  }
  // On a server the state was written with the lock.
  if (!serveur && !MajEtatAgent(pDatabase, situ, per, kEtatCalcule)) {
    return echec(kMajAgentErreurEtat,
                 avec_cause("Erreur à la mise à jour de l'état calculé de l'agent", "MajEtatAgent",
                            "QIRXETATPAIE"));
  }
  if (instruction_echouee()) return echec_instruction();
  const uint64_t echecs_avant_historique = pDatabase.NombreEchecs();
  if (!HistoriseSituation(pDatabase, p_Bulletin)) {
    tolere(kMajAgentErreurHistorique, "Erreur à l'historisation de la situation",
           "HistoriseSituation", "QIRGPSITU_HISTO");
    pDatabase.OublieEchecsDepuis(echecs_avant_historique);
  }
  // A lock conflict lost by any step, one whose failure is tolerated too (the comment, the
  // snapshot), leaves the payslip half written: the server undid only the statement that waited.
  // The payslip is rolled back whole instead, and computed again while tries remain.
  if (mAvantCommit) mAvantCommit(result);
  if (pDatabase.mCnx() != nullptr && pDatabase.mCnx()->conflit() != 0) {
    std::string texte = "Erreur à la mise à jour de l'état calculé de l'agent";
    if (!premiere_cause.empty()) texte += "\r\n" + premiere_cause;
    texte += "\r\nConflit de verrou avec un autre traitement (erreur " +
             Num(pDatabase.mCnx()->conflit()) + ") : rien n'est enregistré";
    return echec(kMajAgentErreurEtat, texte);
  }
  if (instruction_echouee()) return echec_instruction();
  // What the database answers from here on is the commit's.
  pDatabase.EffaceErreurBase();
  if (!transaction.Commit()) {
    // The database refused the commit (the connection lost, a constraint checked at the commit, a
    // full disk): nothing was stored. The text names the first step that failed before it, with
    // the database's answer then, and the commit's own answer after it.
    const std::string reponse = pDatabase.ErreurBase();
    std::string texte = "Erreur à la mise à jour de l'état calculé de l'agent";
    if (!premiere_cause.empty()) texte += "\r\n" + premiere_cause;
    texte += "\r\nCommit : " + (reponse.empty() ? std::string("transaction annulée") : reponse);
    // Unless the commit's answer alone was lost (the connection knows whether it sent the
    // COMMIT): the server may have committed it. The row of totals this try inserted, under an id
    // no other try takes, tells it once reconnected.
    if (serveur && pDatabase.Vie().Perte() == UniteTravail::Essai::kSansReponse &&
        mIdCumulInsere > 0) {
      mCommitSansReponse = CommitSansReponse{situ, per, mIdCumulInsere, result};
      // Its ids may be stored: they are not given back.
      BlocsIds::Valide(pDatabase);
      blocs.valide = true;
    }
    return echec(kMajAgentErreurEtat, texte);
  }
  blocs.valide = true;
  EcritLog(1, durees, true);
  return result;
}

}  // namespace remuvax
