// The situation's snapshot of the period (QIRGPSITU_HISTO), written by MajAgent in the payslip's
// transaction: the situation row's columns the snapshot table also has, under the situation's id
// and the period.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "employee/agent.h"
#include "employee/agent_write_outils.h"
#include "reference/bulletin.h"
#include "runtime/db/odbc.h"
#include "runtime/db/sql.h"
#include "runtime/error_path.h"
#include "runtime/log.h"
#include "runtime/text.h"
#include "runtime/vb_error.h"

namespace remuvax {

using ecriture::ListeColonnes;
using ecriture::Run;

namespace {

// The snapshot's insert, "INSERT INTO QIRGPSITU_HISTO (ID, IDPERIODE, <common columns>) SELECT ?,
// ?, <common columns> from QIRGPSITU where id = ?", the columns in the situation table's order.
std::string SqlHistorique(const std::vector<std::string>& histo,
                          const std::vector<std::string>& cols) {
  std::set<std::string> dans_histo;
  for (const auto& c : histo) dans_histo.insert(UpperCase(c));
  std::string ins = "INSERT INTO QIRGPSITU_HISTO (";
  std::string sel = "SELECT ";
  std::string sep;
  for (const auto& c : cols) {
    if (UpperCase(c) == "ID") {
      ins += sep + "ID, IDPERIODE";
      sel += sep + "?,?";
    } else if (dans_histo.count(UpperCase(c)) != 0) {
      ins += sep + c;
      sel += sep + c;
    } else {
      continue;
    }
    sep = ", ";
  }
  return ins + ") " + sel + " from QIRGPSITU where id = ?";
}

// True when the snapshot table's only unique key is (ID, IDPERIODE): replacing the row then
// deletes exactly the row the snapshot's delete would, in the same statement as the insert. Read
// once per connection; a table of another shape (or a failed read) keeps the delete and the insert.
bool SnapshotRemplacable(BaseDonnees& db) {
  auto& faits = db.mCnx()->session_facts();
  const std::string cle = "clés QIRGPSITU_HISTO";
  if (auto it = faits.find(cle); it != faits.end()) return !it->second.empty();
  std::string sql;
  if (db.dbpbrand() == kBrandSqlite) {
    sql =
        "SELECT il.name AS INDEX_NAME, ii.name AS COLUMN_NAME FROM pragma_index_list('QIRGPSITU_HISTO') il,"
        " pragma_index_info(il.name) ii WHERE il.\"unique\" = 1";
  } else if (db.dbpbrand() == kBrandMySql) {
    sql =
        "SELECT INDEX_NAME, COLUMN_NAME FROM INFORMATION_SCHEMA.STATISTICS WHERE TABLE_SCHEMA = " +
        SqlChaine(db.NomBase()) + " AND TABLE_NAME = 'QIRGPSITU_HISTO' AND NON_UNIQUE = 0";
  } else {
    return false;
  }
  std::map<std::string, std::set<std::string>> index;
  const bool lu = TrapVbError("HistoriseSituation clés", [&] {
    Command cmd(db.mCnx(), sql);
    cmd.set_timeout(kAttenteEcriture);
    db.TraceRequete(cmd, "HistoriseSituation :");
    for (RowSet rs = cmd.Query(); !rs.AtEnd(); rs.Next()) {
      index[rs.Get("INDEX_NAME").ToText()].insert(UpperCase(rs.Get("COLUMN_NAME").ToText()));
    }
  });
  const bool remplacable =
      lu && index.size() == 1 && index.begin()->second == std::set<std::string>{"ID", "IDPERIODE"};
  if (lu) faits[cle] = remplacable ? std::vector<std::string>{"1"} : std::vector<std::string>{};
  return remplacable;
}

}  // namespace

bool Agent::HistoriseSituation(BaseDonnees& pDatabase, clsBulletin& p_Bulletin) {
  const int32_t situ = p_Bulletin.mIdSitu;
  const int16_t per = p_Bulletin.mIdPeriode;
  // Both statements run for every payslip: built and prepared once per session, from both column
  // lists. When the lists cannot be read, the old snapshot stays.
  auto& faits = pDatabase.mCnx()->session_facts();
  auto texte = faits.find("insertion QIRGPSITU_HISTO");
  if (texte == faits.end()) {
    std::vector<std::string> histo;
    std::vector<std::string> cols;
    if (!ListeColonnes(pDatabase, "QIRGPSITU_HISTO", histo) ||
        !ListeColonnes(pDatabase, "QIRGPSITU", cols)) {
      return false;
    }
    texte = faits
                .emplace("insertion QIRGPSITU_HISTO",
                         std::vector<std::string>{SqlHistorique(histo, cols)})
                .first;
  }
  // A reference to the stored text stays valid when other facts are added.
  const std::string& insertion = texte->second.front();
  auto execute = [&](const std::string& sql, std::initializer_list<int64_t> cles,
                     const std::string& nom) {
    return TrapVbErrorOr("Exécution requête " + nom, false, [&] {
      Command& cmd = PreparedWriteCommand(pDatabase, sql, cles, kAttenteEcriture);
      std::string error;
      if (Run(pDatabase, cmd, nom, error)) return true;
      pDatabase.TraceRequete(cmd, nom, true);
      EcritLog(0, "Exécution requête " + nom + " : " + error);
      return false;
    });
  };
  if (SnapshotRemplacable(pDatabase)) {
    // "INSERT INTO" becomes "INSERT OR REPLACE INTO" (SQLite) or "REPLACE INTO" (MariaDB).
    auto remplace = faits.find("remplacement QIRGPSITU_HISTO");
    if (remplace == faits.end()) {
      remplace =
          faits
              .emplace(
                  "remplacement QIRGPSITU_HISTO",
                  std::vector<std::string>{
                      (pDatabase.dbpbrand() == kBrandSqlite ? "INSERT OR REPLACE" : "REPLACE") +
                      insertion.substr(std::string("INSERT").size())})
              .first;
    }
    return execute(remplace->second.front(), {situ, per, situ}, "INSERT QIRGPSITU_HISTO");
  }
  return execute(" DELETE FROM QIRGPSITU_HISTO   WHERE ID = ? AND IDPERIODE = ?", {situ, per},
                 "DELETE QIRGPSITU_HISTO") &&
         execute(insertion, {situ, per, situ}, "INSERT QIRGPSITU_HISTO");
}

}  // namespace remuvax
