// Storing the entered-variable rows the calculation wrote for its payslip (the CSG compensation
// allowance's rows), inside the payslip's transaction: a preview stores none of them, and a payslip
// rolled back takes them with it. The rows of other situations that decided the payslip are read
// again first, inside the payslip's lock.
#include <string>

#include "employee/agent.h"
#include "employee/agent_write_outils.h"
#include "reference/bulletin.h"
#include "runtime/db/odbc.h"
#include "runtime/db/schema.h"
#include "runtime/db/sql.h"
#include "runtime/error_path.h"
#include "runtime/log.h"
#include "runtime/text.h"
#include "runtime/vb_date.h"
#include "runtime/vb_error.h"

namespace remuvax {
namespace {

// The label column's width: a longer label is cut rather than refused by a strict server.
size_t LargeurLibelle() { return ColumnWidth("QIRGPVARIABLES", "LIBELLE", 60); }

// The row's month as the two quoted day literals the span columns are compared with.
std::string Egalite(const VariableCalculee& v) {
  return "PDEBUT = " + SqlChaine(FormatSqlDate(v.debut)) +
         " AND PFIN = " + SqlChaine(FormatSqlDate(v.fin));
}

void AjouteMontants(Command& cmd, const VariableCalculee& v) {
  cmd.AddAmount("BASE_E", v.base, 19, 4);
  cmd.AddAmount("TAUX_E", v.taux, 19, 4);
  cmd.AddAmount("MONT_E", v.montant, 19, 4);
}

}  // namespace

bool Agent::RelitLecturesLiees(BaseDonnees& pDatabase, const clsBulletin& p_Bulletin,
                               bool& changees) {
  changees = false;
  // On a server a plain read may see rows another payslip has not committed: a locking read waits
  // for that payslip to end, reads what it left, and keeps those rows from changing until this
  // commit (a row another payslip inserts after it is that payslip's, stored after this one).
  // SQLite's writers go one at a time, and this one holds the write lock.
  const std::string verrou = pDatabase.dbpbrand() == kBrandMySql ? " LOCK IN SHARE MODE" : "";
  for (const LectureLiee& lecture : p_Bulletin.mLecturesLiees) {
    std::string texte;
    const bool lue = TrapVbError("AGENT RelitLecturesLiees( " + Num(p_Bulletin.mIdSitu) + ")", [&] {
      if (pDatabase.mCnx() == nullptr) throw VbError(kErrObjectNotSet);
      Command cmd(pDatabase.mCnx(), lecture.sql + verrou);
      cmd.set_timeout(kAttenteEcriture);
      pDatabase.TraceRequete(cmd, "RelitLecturesLiees :");
      texte = TexteLignesLues(cmd.Query());
    });
    if (!lue) return false;
    if (texte == lecture.resultat) continue;
    EcritLog(0, "AGENT RelitLecturesLiees( " + Num(p_Bulletin.mIdSitu) +
                    ") : lignes d'une situation liée changées depuis le calcul : " + lecture.sql);
    changees = true;
    return true;
  }
  return true;
}

bool Agent::InsertionVariablesCalculees(BaseDonnees& pDatabase, const clsBulletin& p_Bulletin) {
  for (const VariableCalculee& v : p_Bulletin.mVariablesCalculees) {
    const std::string libelle = ecriture::LibelleCoupe(
        v.libelle, LargeurLibelle(), "QIRGPVARIABLES.LIBELLE", v.rubrique, v.idSitu);
    std::string sql;
    std::string nom;
    if (v.maj) {
      sql =
          "UPDATE QIRGPVARIABLES SET LIBELLE = ?, BASE_E = ?, TAUX_E = ?, MONT_E = ? "
          "WHERE IDSITU = ? AND IDENTREPRISE = 0 AND NRUBRIQUE = ? AND " +
          Egalite(v);
      nom = "UPD qirgpvariable " + v.rubrique + " :";
    } else {
      sql =
          "INSERT INTO QIRGPVARIABLES (IDSITU, IDENTREPRISE, NRUBRIQUE, NORDRE, LIBELLE, PDEBUT, "
          "PFIN, BASE_E, TAUX_E, MONT_E, ADDDATE, CHANGEDATE, ADDUSER, CHANGEUSER) VALUES (?, 0, "
          "?, 1, ?, " +
          SqlChaine(FormatSqlDate(v.debut)) + ", " + SqlChaine(FormatSqlDate(v.fin)) +
          ", ?, ?, ?, CURRENT_TIMESTAMP, CURRENT_TIMESTAMP, 'qir', 'qir')";
      nom = "INS qirgpvariable " + v.rubrique + " :";
    }
    Command cmd(pDatabase.mCnx(), sql);
    cmd.set_timeout(kAttenteEcriture);
    if (v.maj) {
      cmd.AddText("LIBELLE", libelle);
      AjouteMontants(cmd, v);
      cmd.AddInteger("IDSITU", v.idSitu);
      cmd.AddText("NRUBRIQUE", v.rubrique);
    } else {
      cmd.AddInteger("IDSITU", v.idSitu);
      cmd.AddText("NRUBRIQUE", v.rubrique);
      cmd.AddText("LIBELLE", libelle);
      AjouteMontants(cmd, v);
    }
    std::string erreur;
    if (!ecriture::AmountsFit(cmd, erreur) || !ecriture::Run(pDatabase, cmd, nom, erreur)) {
      EcritLog(0, "Exécution requête " + nom + " " + erreur);
      pDatabase.TraceRequete(cmd, nom, true);
      return false;
    }
  }
  return true;
}

}  // namespace remuvax
