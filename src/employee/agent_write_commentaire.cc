// The payslip's engine comment (QIRGPPACOM), written by MajAgent in the payslip's transaction: the
// previous engine comment of the period replaced by the new one, cut into lines.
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
#include "runtime/vb_date.h"
#include "runtime/vb_error.h"

namespace remuvax {

using ecriture::Run;

namespace {

// The comment cut into lines of at most 135 characters, preferably after a space found among the
// last 20 characters of a line.
std::vector<std::string> DecoupeCommentaire(const std::string& text) {
  std::vector<std::string> lines;
  const size_t len = CharLength(text);
  size_t start = 1;
  while (start <= len) {
    size_t n = 135;
    std::string line = CharMid(text, start, n);
    const size_t ll = CharLength(line);
    if (start + ll < len && CharRight(line, 1) != " " && CharMid(text, start + ll, 1) != " ") {
      for (size_t k = ll; k + 20 >= ll && k >= 1; --k) {
        if (CharMid(line, k, 1) == " ") {
          n = k;
          line = CharLeft(line, k);
          break;
        }
      }
    }
    start += n;
    lines.push_back(line);
  }
  return lines;
}

}  // namespace

bool Agent::InsertionCommentaire(BaseDonnees& pDatabase, clsBulletin& p_Bulletin) {
  const std::string situ = Num(p_Bulletin.mIdSitu);
  const std::string d1 = FormatSqlDate(p_Bulletin.mPeriodeDebut);
  const std::string d2 = FormatSqlDate(p_Bulletin.mPeriodeFin);
  const std::string w = " FROM QIRGPPACOM   WHERE IDSITU = " + situ +
                        " AND MOTEUR = '1'  AND PDEBUT <= '" + d1 + "' AND PFIN >= '" + d2 + "'";
  std::string m;
  return TrapVbErrorOr(
      [&] { return m + " InsertionCommentaire"; }, false,
      [&] {
        m = "DELETE QIRGPPACOM  IDSITU=" + situ;
        std::string error;
        // Run for every payslip that has engine comments to replace (most have none: the read under
        // the write lock says so): prepared once per period, the situation bound.
        const bool rien_a_supprimer = mIdsMax.lus && mIdsMax.commentaires_moteur == 0;
        Command* suppression =
            rien_a_supprimer
                ? nullptr
                : &PreparedWriteCommand(
                      pDatabase,
                      "DELETE  FROM QIRGPPACOM   WHERE IDSITU = ? AND MOTEUR = '1'  AND PDEBUT <= '" +
                          d1 + "' AND PFIN >= '" + d2 + "'",
                      {p_Bulletin.mIdSitu}, kAttenteEcriture);
        if (suppression != nullptr &&
            !Run(pDatabase, *suppression, "Suppression QIRGPPACOM :", error)) {
          // Inserting now would put the new lines next to the old ones.
          EcritLog(0, m + " : " + error);
          return false;
        }
        std::string& comment = p_Bulletin.mCommentaire;
        if (comment.empty()) return true;
        int64_t id = 0;
        int64_t position = 0;
        comment = ReplaceAll(ReplaceAll(comment, "\r\n", " "), "\n", " ");
        std::vector<std::string> lignes;
        for (const std::string& line : DecoupeCommentaire(comment)) {
          if (!TrimSpaces(line).empty()) lignes.push_back(line);
        }
        m = "SELECT MAX(ID) FROM QIRGPPACOM ";
        if (mIdsMax.blocs) {
          if (!ReserveIds(pDatabase, "QIRGPPACOM", -1, lignes.size(), id)) throw VbError(0, "");
        } else if (!SelectMaxId(pDatabase, m, "MAX(ID) QIRGPPACOM", id)) {
          throw VbError(0, "");
        }
        m = "SELECT MAX(POSITION) " + w;
        if (!SelectMaxId(pDatabase, m, "MAX(POSITION) QIRGPPACOM", position)) throw VbError(0, "");
        const std::string head =
            "INSERT INTO QIRGPPACOM (IDSITU, PDEBUT, PFIN, MOTEUR, ID, POSITION, LIBELLE ) VALUES (" +
            situ + ", '" + d1 + "', '" + d2 + "', '1', ";
        Command cmd(pDatabase.mCnx(), head);
        bool ok = true;
        for (const std::string& line : lignes) {
          cmd.set_sql(head + Num(++id) + ", " + Num(++position) + ", " + SqlChaine(line) + " )");
          m = "Insertion QIRGPPACOM  IDSITU=" + situ;
          if (!Run(pDatabase, cmd, "Insertion QIRGPPACOM :", error)) {
            EcritLog(0, m + " : " + error);
            ok = false;
          }
        }
        return ok;
      });
}

}  // namespace remuvax
