#include "driver/batch.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "runtime/db/odbc.h"
#include "runtime/db/schema.h"
#include "runtime/db/sql.h"
#include "runtime/db/verrou.h"
#include "runtime/error_path.h"
#include "runtime/log.h"
#include "runtime/text.h"
#include "runtime/vb_date.h"
#include "runtime/vb_error.h"

namespace remuvax {
namespace {

// The writers' turn of one of the batch's own writes. Not had, the write goes on under SQLite's own
// lock; but never into a file that left its name, nor one whose name could not be looked at: the
// write fails then, with that cause.
void PrendTourLot(BaseDonnees& pDatabase, TourEcriture& tour) {
  if (tour.Prend(kBatchTimeout)) return;
  if (!pDatabase.FichierQuitte().empty() || !pDatabase.FichierIncertain().empty()) {
    throw VbError(0, tour.Cause());
  }
}

constexpr char kLignesMisesAJour[] = " ligne(s) mise(s) à jour.";
// A situation whose result a run recorded: status 1 is the mark of an archived or forbidden
// situation before the run reaches it, which the run then replaces with the refusal code.
constexpr char kAgentFait[] = "(B.STATUT IS NOT NULL AND B.STATUT <> 1)";
// MESSAGE of QIRGPBATCHAGENT, when the schema does not say otherwise.
constexpr size_t kLargeurMessageParDefaut = 255;
// MESSAGE of a payslip stored clean.
constexpr char kCalcule[] = "Calculé";

// Runs one statement of the batch and returns the rows it changed. The connection's error list is
// cleared first, so a failure found afterwards is this statement's. Raises VbError on failure.
int64_t Executer(BaseDonnees& db, const std::string& sql, const std::string& label,
                 std::vector<Param> params = {}) {
  if (db.mCnx() != nullptr) db.mCnx()->ClearErrors();
  Command cmd(db.mCnx(), sql);
  cmd.set_timeout(kBatchTimeout);
  for (Param& p : params) cmd.AddParam(std::move(p));
  db.TraceRequete(cmd, label);
  return cmd.Execute();
}

// The rows an update found, whatever the driver counts (see LignesTrouvees); a count that fails
// raises as the update would have.
int64_t Trouvees(BaseDonnees& db, int64_t reported, const std::string& table,
                 const std::string& condition) {
  const int64_t lignes = LignesTrouvees(db, reported, table, condition);
  if (lignes < 0) throw VbError(0, "Lignes " + table + " : comptage impossible");
  return lignes;
}

Param Horodatage(const std::string& name, double now) {
  return Param{name, ParamKind::kDateTime, Variant::Date(now)};
}

// The log text as a long-text parameter; an empty text leaves the column NULL.
Param TexteLog(const std::string& text) {
  return Param{"LOGB", ParamKind::kLongText, text.empty() ? Variant::Null() : Variant(text)};
}

size_t LargeurMessage() {
  const TableDef* table = FindTable("QIRGPBATCHAGENT");
  const ColumnDef* column = table != nullptr ? table->FindColumn("MESSAGE") : nullptr;
  return column != nullptr && column->size > 0 ? static_cast<size_t>(column->size)
                                               : kLargeurMessageParDefaut;
}

// "yyyy-mm-dd hh:00:00", the moment a batch may start: the hour as two digits, "0" prefixed and the
// last two kept.
std::string TexteEcheance(double dateb, int32_t heureb) {
  std::string heure = "0" + Num(heureb);
  return FormatSqlDate(dateb) + " " + heure.substr(heure.size() - 2) + ":00:00";
}

// The moment the batch of the current row may start (DATEB and HEUREB), as TexteEcheance writes it.
std::string EcheanceDe(RowSet& rs) {
  const double dateb = getRsCol(rs, "DATEB", Variant::Date(DateSerial(1900, 1, 1))).ToDate();
  return TexteEcheance(dateb, getRsCol(rs, "HEUREB", int32_t{0}).ToLong());
}

}  // namespace

Batch::Batch() : clock_(NowAsDate) {}

int32_t Batch::GetBatch(BaseDonnees& pDatabase, const std::vector<int32_t>& ecartes) {
  EcritLog(2, "GetBatch debut");
  const std::string maintenant = FormatSqlDateTime(clock_());
  int32_t resultat = -1;
  lecture_en_erreur_ = false;
  if (!TrapVbError("BATCH GetBatch", [&] {
        RowSet rs =
            LoaderQuery(pDatabase,
                        std::string("SELECT ID, NOM, DATEB, HEUREB") + " FROM QIRGPBATCH " +
                            " WHERE STATUT = 0 " + " AND (ANNULER IS NULL OR ANNULER <> '1') " +
                            " ORDER BY DATEB ASC, HEUREB ASC",
                        "GetBatch :", kBatchTimeout);
        for (; !rs.AtEnd(); rs.Next()) {
          const std::string echeance = EcheanceDe(rs);
          EcritLog(2, "Test date dtBatch <= dtJour : " + echeance + " <= " + maintenant);
          const int32_t id = getRsCol(rs, "ID", int32_t{-1}).ToLong();
          if (std::find(ecartes.begin(), ecartes.end(), id) != ecartes.end()) continue;
          if (echeance <= maintenant) {
            resultat = id;
            break;
          }
        }
      })) {
    lecture_en_erreur_ = true;
    return -1;
  }
  EcritLog(2, "GetBatch resultat: " + Num(resultat));
  return resultat;
}

bool Batch::AnnulesEnAttente(BaseDonnees& pDatabase, std::vector<int32_t>& ids) {
  ids.clear();
  const std::string maintenant = FormatSqlDateTime(clock_());
  return TrapVbErrorOr("BATCH AnnulesEnAttente", false, [&] {
    // The waiting rows GetBatch leaves out, and only those.
    RowSet rs = LoaderQuery(pDatabase,
                            "SELECT ID, DATEB, HEUREB FROM QIRGPBATCH WHERE STATUT = 0 AND "
                            "ANNULER = '1' ORDER BY ID",
                            "AnnulesEnAttente :", kBatchTimeout);
    for (; !rs.AtEnd(); rs.Next()) {
      if (EcheanceDe(rs) <= maintenant) ids.push_back(getRsCol(rs, "ID", int32_t{0}).ToLong());
    }
    return true;
  });
}

bool Batch::LoadBatch(BaseDonnees& pDatabase, int32_t pIdBatch) {
  idBatch = 0;
  IdEtablissement = 0;
  IdPeriode = 0;
  Annulation = false;
  demarre_ = false;
  inexistant_ = false;
  EcritLog(2, "LoadBatch id=" + Num(pIdBatch));
  LogBatch("Chargement Calcul Batch numéro : " + Num(pIdBatch), true);
  return TrapVbErrorOr("BATCH LoadBatch", false, [&] {
    RowSet rs =
        LoaderQuery(pDatabase,
                    std::string("SELECT ID, NOM, IDETABLISSEMENT, IDPERIODE, NIVEAULOG, STATUT") +
                        " FROM QIRGPBATCH " + " WHERE ID = " + Num(pIdBatch),
                    "LoadBatch :", kBatchTimeout);
    if (rs.AtEnd()) {
      const std::string texte =
          "BATCH Erreur au chargement du batch numéro : " + Num(pIdBatch) + ", batch inexistant";
      LogBatch(texte, true);
      EcritLog(0, texte);
      inexistant_ = true;
      return false;
    }
    idBatch = getRsCol(rs, "ID", int32_t{0}).ToLong();
    IdEtablissement = getRsCol(rs, "IDETABLISSEMENT", int16_t{0}).ToInteger();
    IdPeriode = getRsCol(rs, "IDPERIODE", int16_t{0}).ToInteger();
    Nom = getRsCol(rs, "NOM", "").ToText();
    Niveaulog = getRsCol(rs, "NIVEAULOG", int16_t{0}).ToInteger();
    Statut = getRsCol(rs, "STATUT", int16_t{0}).ToInteger();
    EcritLog(2, "LoadBatch: nom=" + Nom + ", etab = " + Num(IdEtablissement) +
                    ", Periode = " + Num(IdPeriode));
    return true;
  });
}

bool Batch::Annuler(BaseDonnees& pDatabase) {
  FermePeriode.reset();
  SessionVerifiee = false;
  // A read that fails says nothing of the flag: the run goes on, and the next payslip finds out
  // what became of the connection.
  Annulation = TrapVbErrorOr("BATCH Annuler", false, [&] {
    // The next payslip's check of its period's closed flag, and of its session on a server, come
    // with this read: one statement between two payslips instead of three.
    const bool serveur = pDatabase.IdSession() >= 0;
    RowSet rs =
        PreparedQuery(pDatabase,
                      std::string("SELECT B.ANNULER AS ANNULER, P.FERME AS FERME, P.ID AS IDP") +
                          (serveur ? ", CONNECTION_ID() AS CNX" : "") +
                          "  FROM QIRGPBATCH B"
                          " LEFT JOIN QIRGPERIOD P ON P.ID = B.IDPERIODE  WHERE B.ID = ?",
                      {idBatch}, "BATCH Annuler :", kBatchTimeout);
    // A batch whose row has gone is cancelled.
    bool annuler = true;
    if (!rs.AtEnd()) {
      const std::string valeur = getRsCol(rs, "ANNULER", "").ToText();
      annuler = !valeur.empty() && Variant(valeur).ToLong() == 1;
      if (!rs.Get("IDP").IsNull()) FermePeriode = getRsCol(rs, "FERME", "").ToText();
      SessionVerifiee = serveur && pDatabase.EstLaSession(rs.Get("CNX"));
    }
    return annuler;
  });
  return Annulation;
}

Batch::IssueDebut Batch::MajDebut(BaseDonnees& pDatabase) {
  const std::string id = Num(idBatch);
  const double debut = clock_();
  // To the second, as the column keeps it.
  debut_envoye_ = FormatSqlDateTime(debut);
  erreur_debut_.clear();
  return TrapVbErrorOr(
      "BATCH MajDebut", IssueDebut::kEchec,
      [&] {
        // SQLite: in turn with the other engines' writes, as MajStatutAg.
        TourEcriture tour(pDatabase);
        PrendTourLot(pDatabase, tour);
        Transaction transaction(pDatabase);
        if (!transaction.Began()) throw VbError(0, "BATCH MajDebut : transaction refusée");
        // The claim takes only a waiting batch: a batch another runner has started, or that has
        // ended, is left as it is, and so are its situations.
        const int64_t lignes =
            Executer(pDatabase,
                     std::string("UPDATE QIRGPBATCH ") + " SET STATUT = " + Num(1) +
                         " , DATEDCALC = ?" + " , DATEFCALC = NULL" + " , POURCENT = 0" +
                         " , LOGB = NULL" + " WHERE ID = " + id + " AND STATUT = 0",
                     "MajDebut :", {Horodatage("DATEDEDCALC", debut)});
        if (lignes != 1) {
          EcritLog(0, "BATCH MajDebut : " + Num(lignes) + kLignesMisesAJour);
          return IssueDebut::kPasEnAttente;
        }
        PrepareSituations(pDatabase);
        if (!transaction.Commit()) throw VbError(0, "BATCH MajDebut : validation refusée");
        demarre_ = true;
        return IssueDebut::kPris;
      },
      [&](const VbError& e) { erreur_debut_ = e.description(); });
}

bool Batch::RefaitPreparation(BaseDonnees& pDatabase) {
  return TrapVbErrorOr("BATCH RefaitPreparation", false, [&] {
    Transaction transaction(pDatabase);
    if (!transaction.Began()) throw VbError(0, "BATCH RefaitPreparation : transaction refusée");
    PrepareSituations(pDatabase);
    if (!transaction.Commit()) throw VbError(0, "BATCH RefaitPreparation : validation refusée");
    demarre_ = true;
    return true;
  });
}

void Batch::PrepareSituations(BaseDonnees& pDatabase) {
  const std::string id = Num(idBatch);
  Executer(pDatabase,
           std::string("UPDATE QIRGPBATCHAGENT ") + " SET STATUT = NULL" + ", MESSAGE = NULL" +
               " WHERE IDBATCH = " + id,
           "MajDebut 2:");
  Executer(pDatabase,
           std::string("UPDATE QIRGPBATCHAGENT ") + " SET STATUT = '1'" + ", MESSAGE = '" +
               "Agent non calculable : archivé" + "'" + " WHERE IDBATCH = " + id +
               " AND EXISTS (SELECT 1 FROM QIRGPSITU S WHERE S.ID = QIRGPBATCHAGENT.IDSITU" +
               " AND S.ARCHIVE = '1')",
           "MajDebut 2:");
  Executer(pDatabase,
           std::string("UPDATE QIRGPBATCHAGENT ") + " SET STATUT = '1'" + ", MESSAGE = '" +
               "Agent non calculable : interdit de calcul" + "'" + " WHERE IDBATCH = " + id +
               " AND EXISTS (SELECT 1 FROM QIRGPSITU S WHERE S.ID = QIRGPBATCHAGENT.IDSITU" +
               " AND S.CALCULPAIEINTERDIT = '1')",
           "MajDebut 3:");
}

bool Batch::LitStatut(BaseDonnees& pDatabase, std::optional<int16_t>& statut) {
  statut.reset();
  debut_lu_.clear();
  return TrapVbErrorOr("BATCH LitStatut", false, [&] {
    // On a server, what is committed: a transaction still writing the row is waited for.
    const std::string verrou =
        pDatabase.dbpbrand() == kBrandMySql ? " LOCK IN SHARE MODE" : std::string();
    RowSet rs = LoaderQuery(
        pDatabase, "SELECT STATUT, DATEDCALC FROM QIRGPBATCH WHERE ID = " + Num(idBatch) + verrou,
        "BATCH LitStatut :", kBatchTimeout);
    if (!rs.AtEnd()) {
      statut = getRsCol(rs, "STATUT", int16_t{0}).ToInteger();
      if (!rs.Get("DATEDCALC").IsNull())
        debut_lu_ = FormatSqlDateTime(rs.Get("DATEDCALC").ToDate());
    }
    return true;
  });
}

Batch::IssueReprise Batch::MajReprise(BaseDonnees& pDatabase) {
  const std::string cle = "ID = " + Num(idBatch) + " AND STATUT = 1";
  return TrapVbErrorOr("BATCH MajReprise", IssueReprise::kEchec, [&] {
    RowSet rs =
        LoaderQuery(pDatabase, "SELECT LOGB, STATUT FROM QIRGPBATCH WHERE ID = " + Num(idBatch),
                    "MajReprise :", kBatchTimeout);
    if (!rs.AtEnd()) Statut = getRsCol(rs, "STATUT", int16_t{0}).ToInteger();
    if (rs.AtEnd() || Statut != 1) {
      EcritLog(0, "BATCH MajReprise : le batch " + Num(idBatch) + " n'est pas en cours");
      return IssueReprise::kPasEnCours;
    }
    const std::string ancien = getRsCol(rs, "LOGB", "").ToText();
    const int64_t lignes = Trouvees(
        pDatabase,
        Executer(pDatabase, "UPDATE QIRGPBATCH SET DATEFCALC = NULL WHERE " + cle, "MajReprise :"),
        "QIRGPBATCH", cle);
    if (lignes != 1) {
      EcritLog(0, "BATCH MajReprise : " + Num(lignes) + kLignesMisesAJour);
      return IssueReprise::kPasEnCours;
    }
    demarre_ = true;
    MessLogBatch = ancien + MessLogBatch;
    LogBatch("Reprise du calcul batch numéro : " + Num(idBatch), true);
    return IssueReprise::kPrise;
  });
}

namespace {

// True when the log text has the line of situation `situ` ("Situation=<situ>", not a longer id).
bool LigneDeSituation(const std::string& log, const std::string& situ) {
  const std::string tete = "Situation=" + situ;
  for (size_t i = log.find(tete); i != std::string::npos; i = log.find(tete, i + 1)) {
    const size_t fin = i + tete.size();
    if (fin == log.size() || log[fin] < '0' || log[fin] > '9') return true;
  }
  return false;
}

}  // namespace

bool Batch::AvecErreurs(const ResultatSituation& resultat) {
  return resultat.statut == 0 && !resultat.message.empty() && resultat.message != kCalcule;
}

bool Batch::AgentsFaits(BaseDonnees& pDatabase) {
  ResultatsAnterieurs.clear();
  return TrapVbErrorOr("BATCH AgentsFaits", false, [&] {
    RowSet rs = LoaderQuery(pDatabase,
                            "SELECT B.STATUT, B.IDSITU, B.MESSAGE " + FinListeAgents() + " AND " +
                                kAgentFait + " ORDER BY B.IDSITU",
                            "BATCH AgentsFaits :", kBatchTimeout);
    // A runner stopped by a lost connection could not write the log lines of the situations it
    // recorded since its last progress step: rebuilt from their recorded results, so that the log
    // of the ended batch names every situation.
    std::string refaites;
    for (; !rs.AtEnd(); rs.Next()) {
      // The text as the run that recorded it had it, its line breaks kept: the summary shows an
      // earlier failure as the first run showed it.
      const ResultatSituation resultat{getRsCol(rs, "IDSITU", int32_t{0}).ToLong(),
                                       getRsCol(rs, "STATUT", int16_t{0}).ToInteger(),
                                       getRsColV(rs, "MESSAGE", "").ToText()};
      const std::string situ = Num(resultat.idSitu);
      if (Niveaulog > 0 && !LigneDeSituation(MessLogBatch, situ)) {
        refaites += (refaites.empty() ? "" : ", ") + situ;
        LogBatch(
            "Situation=" + situ + " (relevée à la reprise) : " + RemplaceCrLf(resultat.message),
            true);
      }
      ResultatsAnterieurs.push_back(resultat);
    }
    if (!refaites.empty()) {
      EcritLog(1, "BATCH AgentsFaits : lignes du journal du batch refaites pour " + refaites);
    }
    return true;
  });
}

int16_t Batch::Pourcentage(int64_t pNbTot, int64_t pNbCours) {
  if (pNbTot <= 0) return 0;
  // Same operations as always, so that 12.5 % gives 12 and 37.5 % gives 38 (halves to even).
  const double pourcent =
      std::nearbyint(static_cast<double>(pNbCours) / static_cast<double>(pNbTot) * 100.0);
  if (pourcent >= 100.0) return 100;
  return static_cast<int16_t>(pourcent);
}

bool Batch::AvancementAEcrire(int64_t pNbTot, int64_t pNbCours) const {
  const int16_t pourcent = Pourcentage(pNbTot, pNbCours);
  return (pourcent == 0 && pNbTot == 1) || pourcent != dernier_pourcent_;
}

bool Batch::MajAvancement(BaseDonnees& pDatabase, int64_t pNbTot, int64_t pNbCours) {
  if (!AvancementAEcrire(pNbTot, pNbCours)) return true;
  const int16_t pourcent = Pourcentage(pNbTot, pNbCours);
  dernier_pourcent_ = pourcent;
  return EcritAvancement(pDatabase, pourcent);
}

int16_t Batch::MajAvancementAvecBulletin(BaseDonnees& pDatabase, int64_t pNbTot, int64_t pNbCours) {
  const int16_t pourcent = Pourcentage(pNbTot, pNbCours);
  if (pourcent == dernier_pourcent_ || pNbTot == 1) return -1;
  // Its failure is only the progress's (logged): the payslip goes on to its commit.
  if (pDatabase.mCnx() == nullptr) return -1;
  EchecsAttendus attendus(*pDatabase.mCnx());
  return EcritAvancement(pDatabase, pourcent) ? pourcent : int16_t{-1};
}

bool Batch::EcritAvancement(BaseDonnees& pDatabase, int16_t pourcent) {
  return TrapVbErrorOr("BATCH MajAvancement", false, [&] {
    // SQLite: in turn with the other engines' writes, as MajStatutAg.
    TourEcriture tour(pDatabase);
    PrendTourLot(pDatabase, tour);
    const int64_t lignes = Trouvees(pDatabase,
                                    Executer(pDatabase,
                                             "UPDATE QIRGPBATCH SET POURCENT = " + Num(pourcent) +
                                                 ", logb = ?" + " WHERE ID = " + Num(idBatch),
                                             "MajAvancement :", {TexteLog(MessLogBatch)}),
                                    "QIRGPBATCH", "ID = " + Num(idBatch));
    if (lignes != 1) {
      EcritLog(0, "BATCH MajAvancement : " + Num(lignes) + kLignesMisesAJour);
      return false;
    }
    EcritLog(1, "Batch : " + Num(idBatch) + " --> " + Num(pourcent) + "%");
    return true;
  });
}

Batch::Fin Batch::MajFin(BaseDonnees& pDatabase, int16_t pStatut) {
  const std::string cle = "ID = " + Num(idBatch) + " AND STATUT = 1";
  return TrapVbErrorOr("BATCH MajFin", Fin::kEchec, [&] {
    // A transaction of its own, whose COMMIT is a call apart: a write whose answer is lost is then
    // told from one that failed, and the row read again on a new connection says which it was.
    Transaction transaction(pDatabase);
    if (!transaction.Began()) throw VbError(0, "BATCH MajFin : transaction refusée");
    const int64_t lignes = Trouvees(
        pDatabase,
        Executer(pDatabase,
                 std::string("UPDATE QIRGPBATCH ") + " SET DATEFCALC = ?" +
                     " , STATUT = " + Num(pStatut) + ", LOGB = ?" + " WHERE " + cle,
                 "MajFin :", {Horodatage("DATEDEFCALC", clock_()), TexteLog(MessLogBatch)}),
        "QIRGPBATCH", cle);
    if (lignes != 1) {
      EcritLog(0, "BATCH MajFin : " + Num(lignes) + kLignesMisesAJour);
      return lignes == 0 ? Fin::kPasEnCours : Fin::kEchec;
    }
    if (!transaction.Commit()) throw VbError(0, "BATCH MajFin : validation refusée");
    return Fin::kEcrite;
  });
}

bool Batch::MajLogEnCours(BaseDonnees& pDatabase) {
  const std::string cle = "ID = " + Num(idBatch) + " AND STATUT = 1";
  return TrapVbErrorOr("BATCH MajLogEnCours", false, [&] {
    const int64_t lignes =
        Trouvees(pDatabase,
                 Executer(pDatabase, "UPDATE QIRGPBATCH SET LOGB = ? WHERE " + cle,
                          "MajLogEnCours :", {TexteLog(MessLogBatch)}),
                 "QIRGPBATCH", cle);
    if (lignes != 1) {
      EcritLog(0, "BATCH MajLogEnCours : " + Num(lignes) + kLignesMisesAJour);
      return false;
    }
    return true;
  });
}

bool Batch::EnCoursSansExecution(BaseDonnees& pDatabase, std::vector<int32_t>& ids) {
  ids.clear();
  return TrapVbErrorOr("BATCH EnCoursSansExecution", false, [&] {
    RowSet rs = LoaderQuery(pDatabase, "SELECT ID FROM QIRGPBATCH WHERE STATUT = 1 ORDER BY ID",
                            "EnCoursSansExecution :", kBatchTimeout);
    bool regardes = true;
    for (; !rs.AtEnd(); rs.Next()) {
      const int32_t id = getRsCol(rs, "ID", int32_t{0}).ToLong();
      // Looked at, never taken: a live runner holds its lock for its whole run, and one taking it
      // back after a new connection must find it free.
      VerrouExecution verrou(pDatabase, NomVerrouExecution(id));
      const VerrouExecution::Occupation occupation = verrou.Regarde();
      if (occupation == VerrouExecution::Occupation::kLibre) ids.push_back(id);
      // A lock that could not be looked at is no live runner: the list is not known whole.
      if (occupation == VerrouExecution::Occupation::kErreur) regardes = false;
    }
    return regardes;
  });
}

std::string Batch::FinListeAgents() const {
  return std::string(" FROM QIRGPBATCHAGENT B, QIRGPSITU S") + " WHERE IDBATCH = " + Num(idBatch) +
         " AND S.ID = B.IDSITU ";
}

bool Batch::AgentsInitReq(BaseDonnees& pDatabase, int64_t& nbAgentsACalculer) {
  nbAgentsACalculer = 0;
  mRsAg = RowSet();
  NbSituations.reset();
  SituationsAbsentes.clear();
  const std::string fin = FinListeAgents();
  // A resumed run counts every situation, for its progress, and lists those left.
  const std::string restants = Reprise ? std::string(" AND NOT ") + kAgentFait : "";
  return TrapVbErrorOr("BATCH AgentsInitReq", false, [&] {
    RowSet compte = LoaderQuery(pDatabase, "SELECT count(*) " + fin,
                                "BATCH AgentsInitReq Comptage  :", kBatchTimeout);
    if (!compte.AtEnd()) {
      nbAgentsACalculer = static_cast<int64_t>(getRsCol(compte, 0, int32_t{0}).ToDouble());
    }
    // A list that cannot be read is a failure too: a batch run over no situation would otherwise
    // end as done.
    mRsAg = LoaderQuery(
        pDatabase, "SELECT DISTINCT B.IDSITU as IDSITU " + fin + restants + " ORDER BY B.IDSITU ",
        "BATCH AgentsInitReq Init  :", kBatchTimeout);
    NbSituations = nbAgentsACalculer;
    SituationsAbsentes = ListeSituationsAbsentes(pDatabase);
    return true;
  });
}

// The list above joins QIRGPSITU, which leaves out a situation it does not have: the run names
// them instead of dropping them without a word.
std::vector<int32_t> Batch::ListeSituationsAbsentes(BaseDonnees& pDatabase) const {
  std::vector<int32_t> ids;
  TrapVbError("BATCH SituationsAbsentes", [&] {
    RowSet rs = LoaderQuery(pDatabase,
                            "SELECT DISTINCT B.IDSITU AS IDSITU FROM QIRGPBATCHAGENT B WHERE "
                            "B.IDBATCH = " +
                                Num(idBatch) +
                                " AND NOT EXISTS (SELECT 1 FROM QIRGPSITU S WHERE S.ID = B.IDSITU)"
                                " ORDER BY B.IDSITU",
                            "BATCH SituationsAbsentes :", kBatchTimeout);
    for (; !rs.AtEnd(); rs.Next()) ids.push_back(getRsCol(rs, "IDSITU", int32_t{0}).ToLong());
  });
  return ids;
}

bool Batch::MajStatutAg(BaseDonnees& pDatabase, int32_t pIdSitu, int16_t pStatut,
                        const std::string& pMessage) {
  // A message longer than the column would make the update fail on a strict server and leave the
  // situation without its status.
  const std::string message =
      pStatut == 0 && pMessage.empty() ? kCalcule : CharLeft(pMessage, LargeurMessage());
  return TrapVbErrorOr("BATCH MajStatutAg", false, [&] {
    // SQLite: written in turn with the other engines' writes (inside a payslip's transaction, the
    // payslip's turn). SQLite's own lock keeps the write safe even when the turn is not had.
    TourEcriture tour(pDatabase);
    PrendTourLot(pDatabase, tour);
    const std::string cle = "IDBATCH = " + Num(idBatch) + " AND IDSITU = " + Num(pIdSitu);
    // Run for every situation: prepared once per session.
    if (pDatabase.mCnx() != nullptr) pDatabase.mCnx()->ClearErrors();
    Command& cmd = PreparedCommand(
        pDatabase,
        "UPDATE QIRGPBATCHAGENT  SET STATUT = ? , MESSAGE = ? WHERE IDBATCH = ? AND IDSITU = ?",
        {pStatut, 0, idBatch, pIdSitu}, kBatchTimeout);
    cmd.param(1) = Param{"MESSAGE", ParamKind::kText, Variant(message)};
    pDatabase.TraceRequete(cmd, "MajStatutAg :");
    const int64_t lignes = Trouvees(pDatabase, cmd.Execute(), "QIRGPBATCHAGENT", cle);
    if (lignes != 1) {
      EcritLog(0, "BATCH MajStatutAg : " + Num(lignes) + kLignesMisesAJour);
      return false;
    }
    return true;
  });
}

void Batch::LogBatch(const std::string& sMessLog, bool bRet) {
  if (bRet) MessLogBatch += "\r\n" + FormatGeneralDate(clock_()) + " : ";
  MessLogBatch += sMessLog;
}

}  // namespace remuvax
