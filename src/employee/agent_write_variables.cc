// Storing the entered-variable rows the calculation wrote for its payslip (the CSG compensation
// allowance's rows), inside the payslip's transaction: a preview stores none of them, and a payslip
// rolled back takes them with it.
#include <string>

#include "employee/agent.h"
#include "employee/agent_write_outils.h"
#include "reference/bulletin.h"
#include "runtime/db/odbc.h"
#include "runtime/db/schema.h"
#include "runtime/db/sql.h"
#include "runtime/log.h"
#include "runtime/text.h"
#include "runtime/vb_date.h"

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
