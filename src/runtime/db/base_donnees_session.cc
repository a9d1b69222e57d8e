// Opening the connection, checking that its session is still the one opened, and the
// payslip's transactions.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <thread>
#include <utility>
#include <vector>

#include "runtime/config.h"
#include "runtime/db/base_donnees.h"
#include "runtime/db/blocs_ids.h"
#include "runtime/db/colonnes.h"
#include "runtime/db/fermetures.h"
#include "runtime/db/fichier_sqlite.h"
#include "runtime/db/odbc_test_seam.h"
#include "runtime/db/schema.h"
#include "runtime/db/sql.h"
#include "runtime/error_path.h"
#include "runtime/log.h"
#include "runtime/text.h"
#include "runtime/vb_error.h"

namespace remuvax {

namespace {

// Why the file that the SQLite driver would open for the name `nom` (a path or a "file:" URI's)
// cannot be: it does not exist, or the system could not tell; "" when it is there (or the name is
// a database in memory).
std::string FichierSqliteAbsent(const std::string& nom) {
  const std::optional<std::string> fichier = CheminFichierSqlite(nom);
  struct stat etat {};
  if (!fichier || stat(fichier->c_str(), &etat) == 0) return "";
  const int erreur = errno;
  const std::string nomme = *fichier == nom ? nom : *fichier + " (" + nom + ")";
  if (erreur == ENOENT || erreur == ENOTDIR) {
    return "Le fichier de la base SQLite n'existe pas : " + nomme;
  }
  return "Le fichier de la base SQLite ne peut pas être examiné : " + nomme + " : " +
         std::strerror(erreur);
}

// Why this process's user cannot read the SQLite file the name `nom` leads to: its rights refuse
// it; "" when it may read it, or when the system's answer is another (the driver then says it).
// SQLite's own answer would only be that it could not connect.
std::string FichierSqliteIlisible(const std::string& nom) {
  const std::optional<std::string> fichier = CheminFichierSqlite(nom);
  if (!fichier || faccessat(AT_FDCWD, fichier->c_str(), R_OK, AT_EACCESS) == 0) return "";
  const int erreur = errno;
  if (erreur != EACCES && erreur != EPERM) return "";
  const std::string nomme = *fichier == nom ? nom : *fichier + " (" + nom + ")";
  return "La base SQLite " + nomme + " " + kMarqueLectureSqliteRefusee + " (" +
         std::strerror(erreur) +
         ") : rien n'est lu ni écrit ; donnez à l'utilisateur qui lance le moteur le droit de lire "
         "le fichier";
}

// True when the driver manager's reason says that it could not load the driver a connection
// string names (a name that odbcinst.ini does not register, or a library that is not there).
bool PiloteNonCharge(const std::string& raison) {
  return raison.find("Can't open lib") != std::string::npos ||
         raison.find("[IM002]") != std::string::npos || raison.find("[IM003]") != std::string::npos;
}

// Said after a driver that could not be loaded: where to look and what to do.
constexpr const char* kVoirReadme =
    "Voir la section « ODBC drivers (MariaDB on Debian) » du README : le pilote nommé par DRIVER= "
    "doit être déclaré dans odbcinst.ini (odbcinst -q -d les liste), sinon donnez votre modèle.";

// True when the server names itself MariaDB (its version text, "10.11.6-MariaDB-...").
bool ServeurMariaDb(Connection& cnx) {
  for (const ConnectionProperty& p : cnx.Properties()) {
    if ((p.name == "DBMS Version" || p.name == "DBMS Name") &&
        LowerCase(p.value).find("mariadb") != std::string::npos) {
      return true;
    }
  }
  return false;
}

// True when SQLite answered that another connection holds the file locked.
bool FichierVerrouille(const std::vector<OdbcError>& erreurs) {
  return ClasseEchecConnexion(kBrandSqlite, erreurs) == EchecConnexion::kFichierVerrouille;
}

// SQLite's result codes, as its driver gives them for native numbers (an extended code keeps the
// primary one in its low byte).
EchecConnexion EchecSqlite(int32_t code) {
  switch (code & 0xFF) {
    case 5:  // SQLITE_BUSY: another connection holds the lock past the busy wait
    case 6:  // SQLITE_LOCKED
      return EchecConnexion::kFichierVerrouille;
    case 8:  // SQLITE_READONLY: the file, or the -wal and -shm files beside it, cannot be written
      return EchecConnexion::kLectureSeule;
    default:
      return EchecConnexion::kAutre;
  }
}

// The option of a "file:" URI, in the database's name or the template, that opens the file without
// SQLite's locks ("nolock=1", or a VFS without them), as written there; "" when none does.
std::string OptionSansVerrous(const std::string& nom, const std::string& modele) {
  for (const std::string& texte : {nom, modele}) {
    const std::string bas = LowerCase(texte);
    for (const char* option : {"nolock=1", "nolock=true", "nolock=yes", "nolock=on",
                               "vfs=unix-dotfile", "vfs=unix-none"}) {
      for (size_t at = bas.find(option); at != std::string::npos; at = bas.find(option, at + 1)) {
        const size_t fin = at + std::strlen(option);
        if (at > 0 && (bas[at - 1] == '?' || bas[at - 1] == '&') &&
            (fin == bas.size() || bas[fin] == '&' || bas[fin] == '#' || bas[fin] == ';')) {
          return texte.substr(at, fin - at);
        }
      }
    }
  }
  return "";
}

// What the connection's failure on the SQLite file `nom` means, when SQLite's answer alone does
// not say it: "" otherwise.
std::string CauseEchecSqlite(const std::string& nom, const std::string& modele,
                             const std::vector<OdbcError>& erreurs) {
  for (const OdbcError& e : erreurs) {
    // SQLITE_CANTOPEN: a file in write-ahead journal mode (the engine's databases) opens only with
    // SQLite's locks and the shared memory they guard.
    if ((e.native & 0xFF) == 14) {
      const std::string option = OptionSansVerrous(nom, modele);
      if (option.empty()) continue;
      return "L'option « " + option +
             " » de l'URI ouvre la base sans les verrous de SQLite : une base en journal "
             "write-ahead (WAL, le mode des bases du moteur) ne s'ouvre pas sans eux. Retirez "
             "cette option du nom de la base ou du modèle de connexion.";
    }
    // SQLITE_IOERR: at the connection, the -wal and -shm files made or grown beside the file.
    if ((e.native & 0xFF) == 10) {
      const std::optional<std::string> fichier = CheminFichierSqlite(nom);
      if (!fichier) continue;
      // One process given two names of the file: SQLite finds their journals apart.
      if (struct stat etat{}; stat(fichier->c_str(), &etat) == 0 && etat.st_nlink > 1) {
        return "Le fichier " + *fichier + " " +
               TexteLiensPhysiques(static_cast<unsigned long>(etat.st_nlink)) + ".";
      }
      const std::string reel = CheminReel(*fichier).value_or(*fichier);
      const size_t barre = reel.rfind('/');
      const std::string dossier =
          barre == std::string::npos ? "." : (barre == 0 ? "/" : reel.substr(0, barre));
      struct statvfs disque {};
      if (statvfs(dossier.c_str(), &disque) != 0) continue;
      // The -shm file alone takes 32 KiB.
      constexpr unsigned long long kPlaceMinimale = 1024 * 1024;
      const unsigned long long libre =
          static_cast<unsigned long long>(disque.f_bavail) * disque.f_frsize;
      if (libre >= kPlaceMinimale && disque.f_favail != 0) continue;
      return "Le disque du dossier " + dossier + " est plein (" + std::to_string(libre) +
             " octets libres" + (disque.f_favail == 0 ? ", et plus aucun fichier possible" : "") +
             ") : SQLite ne peut pas y créer ou agrandir les fichiers -wal et -shm de la base. "
             "Libérez de la place sur ce disque (fichiers inutiles, anciens journaux, copies "
             "à déplacer ailleurs) et relancez ; ne supprimez jamais le fichier -wal de la base, "
             "qui peut garder des bulletins enregistrés.";
    }
  }
  return "";
}

// The server's and the client library's error numbers of MariaDB and MySQL.
EchecConnexion EchecMariaDb(int32_t numero) {
  switch (numero) {
    case 2002:  // no connection to the server (socket, or the address refused it)
    case 2003:  // no connection to the server on that host
    case 2006:  // the server has gone away
    case 2013:  // connection lost (a server that accepts and never answers, one shutting down)
    case 2055:  // connection lost, with the system's error
    case 1040:  // too many connections
    case 1203:  // the user's max_user_connections reached
    case 1226:  // a resource limit of the user reached (connections per hour...)
    case 1053:  // the server is shutting down
    case 1927:  // the connection was killed
      return EchecConnexion::kServeurInjoignable;
    case 1044:  // the user may not use the database
    case 1045:  // unknown user, or wrong password
    case 1698:  // a password that the account's authentication does not take
    case 1820:  // password expired: the account may run nothing before it is changed
    case 1862:  // password expired, refused by the server
    case 4151:  // the account is locked
      return EchecConnexion::kAccesRefuse;
    default:
      return EchecConnexion::kAutre;
  }
}

// The SQLSTATE classes every driver gives.
EchecConnexion EchecSqlState(const std::string& etat) {
  if (etat == "28000") return EchecConnexion::kAccesRefuse;
  // Unable to connect, the server refused the connection, the link failed, a time-out expired.
  for (const char* passager : {"08001", "08004", "08S01", "HYT00", "HYT01"}) {
    if (etat == passager) return EchecConnexion::kServeurInjoignable;
  }
  return EchecConnexion::kAutre;
}

// Why the SQLite file is not the engine's database, "" when it is: it holds none of the schema's
// tables (another program's file, or an empty one, which SQLite takes for an empty database).
// Reading the list of its tables writes nothing; a file that cannot be read fails here.
std::string RaisonFichierEtranger(Connection& cnx, const std::string& nom) {
  RowSet rs = Command(&cnx, "SELECT name FROM sqlite_master WHERE type = 'table'").Query();
  if (rs.AtEnd()) {
    return "Le fichier " + nom + " " + kMarqueFichierEtranger +
           " : il ne contient aucune table ; il est laissé tel quel "
           "(les tables se créent avec le script du schéma, remuvax schema --dialect sqlite)";
  }
  for (; !rs.AtEnd(); rs.Next()) {
    if (FindTable(rs.Get(size_t{0}).ToText()) != nullptr) return "";
  }
  return "Le fichier " + nom + " " + kMarqueFichierEtranger +
         " : aucune de ses tables n'est une table du moteur "
         "(QIRGPERIOD, QIRGPSITU ...) ; il est laissé tel quel";
}

// A session number (an unsigned 64-bit integer on the server, read as a Double beyond 32 bits).
int64_t NumeroSession(const Variant& valeur) { return static_cast<int64_t>(valeur.ToDouble()); }

// The engine names its tables as the schema does, in upper case. A server that compares table
// names with their case (lower_case_table_names = 0, the default on Linux) then finds no table
// that was created in another case, and every payslip would fail on "table doesn't exist": the
// connection is refused at once, naming the tables and the setting. One query on the database's
// own tables, run only on such a server.
void VerifieCasseTables(Connection& cnx) {
  static const std::string kSql = [] {
    std::string noms;
    for (const TableDef& t : SchemaTables()) noms += (noms.empty() ? "'" : ",'") + t.name + "'";
    return "SELECT T.TABLE_NAME AS NOM FROM INFORMATION_SCHEMA.TABLES T"
           " WHERE @@lower_case_table_names = 0 AND T.TABLE_SCHEMA = DATABASE()"
           " AND BINARY T.TABLE_NAME <> BINARY UPPER(T.TABLE_NAME) AND UPPER(T.TABLE_NAME) IN (" +
           noms +
           ") AND NOT EXISTS (SELECT 1 FROM INFORMATION_SCHEMA.TABLES U"
           " WHERE U.TABLE_SCHEMA = T.TABLE_SCHEMA"
           " AND BINARY U.TABLE_NAME = BINARY UPPER(T.TABLE_NAME))"
           " ORDER BY 1";
  }();
  std::string tables;
  // A failure here is an answer: the check is skipped.
  EchecsAttendus attendus(cnx);
  try {
    for (RowSet rs = Command(&cnx, kSql).Query(); !rs.AtEnd(); rs.Next()) {
      const std::string nom = rs.Get("NOM").ToText();
      tables += (tables.empty() ? "" : ", ") + nom + " (attendue " + UpperCase(nom) + ")";
    }
  } catch (const VbError&) {
    // A server that cannot answer leaves the tables' own statements to say what is wrong.
    cnx.ClearErrors();
    return;
  }
  if (tables.empty()) return;
  throw VbError(kErrDatabase,
                "Le serveur distingue la casse des noms de tables (lower_case_table_names = 0) et "
                "ces tables ne sont pas nommées en majuscules comme le schéma les nomme : " +
                    tables +
                    ". Renommez-les en majuscules, ou démarrez le serveur avec "
                    "lower_case_table_names = 1.");
}

// A lock name no other session takes: drawn at random for each session.
std::string NouveauNomVerrouSession() {
  thread_local std::mt19937_64 hasard{(static_cast<uint64_t>(std::random_device{}()) << 32) ^
                                      std::random_device{}()};
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hasard()));
  return std::string("remuvax.session.") + hex;
}

}  // namespace

EchecConnexion ClasseEchecConnexion(int16_t marque, const std::vector<OdbcError>& erreurs) {
  for (const OdbcError& e : erreurs) {
    EchecConnexion echec = EchecConnexion::kAutre;
    if (marque == kBrandSqlite) echec = EchecSqlite(e.native);
    if (marque == kBrandMySql) echec = EchecMariaDb(e.native);
    if (echec == EchecConnexion::kAutre) echec = EchecSqlState(e.sqlstate);
    if (echec != EchecConnexion::kAutre) return echec;
  }
  return EchecConnexion::kAutre;
}

bool BaseDonnees::Connect() {
  // The line of a failure names the step that was running.
  std::string context;
  mErreurConnexion.clear();
  mCauseEchec = EchecConnexion::kAucun;
  // The connection this call opens: its diagnostic records tell what kind of failure stopped it
  // (a failure before it exists is the engine's own finding).
  const Connection* ouverte = nullptr;
  // The SQLite file the driver opened was never proven to be the one at the name.
  bool non_prouve = false;
  const bool connected = TrapVbError(
      [&] { return context; },
      [&] {
        if (mNomBase.empty()) {
          context = " Le nom de la base n'est pas renseigné!";
          throw VbError(0, "");
        }
        // A session lost (not one closed) may still live on the server: TermineSessionPrecedente
        // ends it once a new one is open. A failed try keeps it for the next try with the same
        // settings; other settings may reach another server, where that number is another
        // program's session: it is forgotten for good.
        if (cnx_) {
          const bool perdue = cnx_->is_open() && cnx_->session_lost() && mIdSession >= 0;
          mIdSessionPrecedente = perdue ? mIdSession : -1;
          mVerrouSessionPrecedente = perdue ? mVerrouSession : std::string();
          mReglagesPrecedents = mReglagesSession;
        }
        if (mIdSessionPrecedente >= 0 && ReglagesActuels() != mReglagesPrecedents) {
          EcritLog(0, "Session " + std::to_string(mIdSessionPrecedente) +
                          " de la connexion perdue : oubliée, la connexion est ouverte avec "
                          "d'autres paramètres (pilote, hôte, port, base ou utilisateur)");
          mIdSessionPrecedente = -1;
          mVerrouSessionPrecedente.clear();
        }
        // The connection replaced: without writing when its file left its name, looked at now.
        if (FermetureSansEcriture()) {
          FermeSansEcrire();
        } else if (cnx_ && cnx_->is_open() && cnx_->session_lost()) {
          Fermetures::Ferme(std::move(cnx_), std::move(mUsage));
        } else if (cnx_ && mConnected) {
          context = " Fermeture de la connexion!";
          if (cnx_->is_open()) cnx_->Close();
        }
        cnx_.reset();
        OublieFichierOuvert();
        OublieSession();
        mNomBaseServeur.clear();
        mFichierEtranger.clear();
        cnx_ = std::make_unique<Connection>();
        cnx_->Surveille(mEcheance);
        ouverte = cnx_.get();
        // A statement's answer about a column it does not know names the column's table too.
        cnx_->set_precision_echec(ColonneAbsenteDeReponse);
        mReglagesSession = ReglagesActuels();
        if (const std::string refus = ChampConnexionRefuse(); !refus.empty()) {
          context = " Paramètres de connexion";
          throw VbError(kErrDatabase, refus);
        }
        LireDriversOdbc();
        const std::string cs = BuildOpeningString();
        const std::string masked = BuildMaskedOpeningString();
        context = "Ouverture de la base de données : " + masked;
        EcritLog(2, "Cnx Bd : " + masked);
        EcritLog(2, "Connexion : " + masked);
        if (mdbpbrand == kBrandSqlite) {
          if (std::string absent = FichierSqliteAbsent(mNomBase); !absent.empty()) {
            throw VbError(kErrDatabase, absent);
          }
          if (std::string illisible = FichierSqliteIlisible(mNomBase); !illisible.empty()) {
            throw VbError(kErrDatabase, illisible);
          }
        }
        // The -wal and -shm files its first read makes, for a user who may not write the file.
        const CompagnonsSqlite compagnons(mdbpbrand == kBrandSqlite ? mNomBase : "");
        // No description of a database file is closed while a connection opens one, until its
        // use is noted.
        std::optional<OuvertureFichier> ouverture;
        if (mdbpbrand == kBrandSqlite) ouverture.emplace();
        if (mdbpbrand == kBrandSqlite) {
          OuvreSqlite(cs, non_prouve);
        } else {
          cnx_->Open(cs, mTimeoutConnexion);
        }
        // max_statement_time (and "SET STATEMENT ... FOR") are MariaDB's: a MySQL server has
        // neither, and keeps the ODBC query time-out.
        if (mdbpbrand == kBrandMySql && ServeurMariaDb(*cnx_)) {
          cnx_->set_statement_time_limit(Connection::StatementTimeLimit::kSessionMaxStatementTime);
        }
        PrepareSession();
        if (mdbpbrand == kBrandMySql) {
          context = " Noms des tables";
          VerifieCasseTables(*cnx_);
        }
        mConnected = true;
        cnx_->ClearErrors();
        if (NiveauTrace() >= 3) DumpConnection(masked);
      },
      [&](const VbError& e) {
        mCauseEchec = ClasseEchecConnexion(
            mdbpbrand, ouverte != nullptr ? ouverte->errors() : std::vector<OdbcError>{});
        // Not proven through the tries: the database is out of reach while its name changes.
        if (non_prouve) mCauseEchec = EchecConnexion::kFichierIncertain;
        mErreurConnexion = e.description();
        if (PiloteNonCharge(mErreurConnexion)) {
          mErreurConnexion += "\r\n" + OrigineModele() + "\r\n" + kVoirReadme;
        }
        if (mdbpbrand == kBrandSqlite && ouverte != nullptr) {
          const std::string cause =
              CauseEchecSqlite(mNomBase, TemplateOfBrand(), ouverte->errors());
          if (!cause.empty()) mErreurConnexion += "\r\n" + cause;
        }
      });
  if (!connected) {
    cnx_.reset();
    OublieFichierOuvert();
  }
  return connected;
}

namespace {

// SQLite drops a connection's page cache whenever another connection has committed since its last
// read; a larger cache keeps the pages of one engine working alone. No memory map of the file:
// SQLite unmaps the whole of it at those same reads, so that with several engines on one file every
// payslip paid for unmapping it and faulting its pages in again (measured: slower than reading
// them). The journal is copied back into the file by the engine itself after its turn to write
// (TourEcriture::Rend), not by the commit that finds it long, which would keep the other writers
// waiting meanwhile: SQLite's own copy comes only for a journal four times as long (another
// program's writes). None of them changes what is read or stored, and a file that refuses them
// keeps its own.
void GardePages(Connection& cnx) {
  for (const char* pragma : {"PRAGMA cache_size = -32768", "PRAGMA wal_autocheckpoint = 4000"}) {
    try {
      Command(&cnx, pragma).Query();
    } catch (const VbError&) {
      if (FichierVerrouille(cnx.errors())) throw;
      cnx.ClearErrors();
    }
  }
}

}  // namespace

// Quoted literals must end at their closing quote whatever they contain: on MySQL servers a
// backslash would otherwise escape it.
void BaseDonnees::PrepareSession() {
  if (mdbpbrand == kBrandSqlite) {
    // Nothing is set on a file that is not the engine's database: the journal mode stays with the
    // file, and another program's file (or an empty one) must stay as it was.
    mFichierEtranger = RaisonFichierEtranger(*cnx_, mNomBase);
    if (!mFichierEtranger.empty()) return;
    // Write-ahead journal: a commit is one append and one fsync instead of a journal file written,
    // synced and deleted, and readers do not wait for the writer. Set unless the template names its
    // own journal mode; the mode stays with the file, and a database that refuses it keeps its
    // journal. A file another program holds locked fails the connection at the first of them, after
    // one statement's wait: every later statement of the payslip (the script version, the
    // period...) would wait as long again before failing.
    const std::string modele = LowerCase(TemplateOfBrand());
    // A setting the file refuses is an answer (the file keeps its own), not a failed statement.
    EchecsAttendus attendus(*cnx_);
    if (modele.find("journalmode") == std::string::npos) {
      try {
        Command(cnx_.get(), "PRAGMA journal_mode = WAL").Query();
      } catch (const VbError&) {
        if (FichierVerrouille(cnx_->errors())) throw;
        cnx_->ClearErrors();
      }
    }
    // The driver opens its files at the NORMAL synchronous level, at which a write-ahead journal is
    // synced only at checkpoints: a payslip reported stored could vanish with a power cut. FULL
    // syncs the journal at every commit, so a stored payslip stays stored. Unless the template
    // names its own level (SyncPragma).
    if (modele.find("syncpragma") == std::string::npos) {
      try {
        Command(cnx_.get(), "PRAGMA synchronous = FULL").Execute();
      } catch (const VbError&) {
        if (FichierVerrouille(cnx_->errors())) throw;
        cnx_->ClearErrors();
      }
    }
    GardePages(*cnx_);
    return;
  }
  if (mdbpbrand != kBrandMySql) return;
  // A row lock waited for gives up before the payslip's writes' own limit, as a lock-wait time-out
  // (1205) that the payslip retries, not as a statement stopped by its time-out.
  Command cmd(cnx_.get(),
              "SET SESSION sql_mode = CONCAT_WS(',', NULLIF(@@SESSION.sql_mode, ''), "
              "'NO_BACKSLASH_ESCAPES'), innodb_lock_wait_timeout = " +
                  std::to_string(Attente(kAttenteVerrouLigne)));
  cmd.Execute();
  // Most statements wait 15 s: that is the session's limit, set once; the few that may wait
  // longer say so in their own text.
  cnx_->SetSessionStatementTime(kShortQueryTimeout);
  // The locks shared with other engines are named after the database: the one the server
  // resolved, since a server that ignores the case of names reaches one database through "paie"
  // and "PAIE" while its lock names keep their case. The session's number comes with it, and the
  // session's own lock, which only this session can hold: after a lost connection, the server's
  // answer to who holds it tells whether a number is still this session's
  // (TermineSessionPrecedente).
  SessionServeur session;
  RowSet rs = PrendVerrouSession(*cnx_, "DATABASE(), @@lower_case_table_names", session);
  mIdSession = session.id;
  mVerrouSession = session.verrou;
  if (!rs.AtEnd() && !rs.At(0, 0).IsNull()) {
    const std::string nom = rs.At(0, 0).ToText();
    mNomBaseServeur = !rs.At(0, 1).IsNull() && rs.At(0, 1).ToLong() != 0 ? LowerCase(nom) : nom;
  }
}

RowSet PrendVerrouSession(Connection& cnx, const std::string& avant, SessionServeur& session) {
  const std::string verrou = NouveauNomVerrouSession();
  RowSet rs = Command(&cnx, "SELECT " + (avant.empty() ? std::string() : avant + ", ") +
                                "CONNECTION_ID(), GET_LOCK(" + SqlChaine(verrou) + ", 0)")
                  .Query();
  session = SessionServeur();
  if (rs.AtEnd()) return rs;
  const size_t id = rs.column_count() - 2;
  if (!rs.At(0, id).IsNull()) session.id = NumeroSession(rs.At(0, id));
  if (!rs.At(0, id + 1).IsNull() && rs.At(0, id + 1).ToLong() == 1) session.verrou = verrou;
  return rs;
}

BaseDonnees::Reglages BaseDonnees::ReglagesActuels() const {
  return {LowerCase(mDriverBase), mHostBase, mPortBase, mNomBase, mUserBase};
}

void BaseDonnees::EcheanceConnexion(std::optional<std::chrono::steady_clock::time_point> echeance) {
  mEcheance = echeance;
  if (cnx_) cnx_->Surveille(echeance);
}

void BaseDonnees::AbandonneEssai(EchecConnexion cause) {
  if (FermetureSansEcriture()) {
    FermeSansEcrire();
  } else if (cnx_ && cnx_->is_open()) {
    Fermetures::Ferme(std::move(cnx_), std::move(mUsage));
  }
  cnx_.reset();
  OublieFichierOuvert();
  OublieSession();
  mCauseEchec = cause;
}

void BaseDonnees::OublieSession() {
  mConnected = false;
  mIdSession = -1;
  mVerrouSession.clear();
  mEtatSession.reset();
  depth_ = 0;
  doomed_ = false;
}

bool BaseDonnees::TermineSessionPrecedente() {
  const int64_t ancienne = std::exchange(mIdSessionPrecedente, -1);
  const std::string verrou = std::exchange(mVerrouSessionPrecedente, std::string());
  if (mdbpbrand != kBrandMySql || !mConnected || ancienne < 0) return true;
  const std::string id = std::to_string(ancienne);
  const std::string session = "Session " + id + " de la connexion perdue";
  if (verrou.empty()) {
    EcritLog(0, session + " : non terminée, elle ne tenait pas de verrou qui la prouve");
    return true;
  }
  // Not failed statements of a payslip: a question that fails leaves the old session unknown,
  // and the new connection's try fails with it.
  EchecsAttendus attendus(*cnx_);
  const bool repondu = TrapVbError("Session " + id, [&] {
    // A number alone proves nothing: a restarted server, or another server at the same address,
    // gives it to another program's session. Only the old session holds its lock.
    RowSet rs = Command(cnx_.get(), "SELECT IS_USED_LOCK(" + SqlChaine(verrou) + ")").Query();
    const Variant tenant = rs.AtEnd() ? Variant() : rs.At(0, 0);
    if (tenant.IsNull()) {
      EcritLog(0, session + " : non terminée, son verrou " + verrou +
                      " n'est tenu par aucune session de ce serveur (elle est terminée, le serveur "
                      "a redémarré, ou un autre serveur répond à cette adresse)");
      return;
    }
    if (NumeroSession(tenant) != ancienne) {
      EcritLog(0, session + " : non terminée, son verrou " + verrou + " est tenu par la session " +
                      std::to_string(NumeroSession(tenant)));
      return;
    }
    EcritLog(0, session + " toujours ouverte sur le serveur : terminée (KILL), avec sa " +
                    "transaction et ses verrous");
    try {
      Command(cnx_.get(), "KILL CONNECTION " + id).Execute();
    } catch (const VbError&) {
      // Gone meanwhile (1094, unknown thread): nothing left to end.
      cnx_->ClearErrors();
    }
    const std::string presente =
        "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = " + id;
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(mTimeoutConnexion);
    while (Command(cnx_.get(), presente).Query().Get(size_t{0}).ToLong() != 0) {
      if (std::chrono::steady_clock::now() > limite) {
        EcritLog(0, "Session " + id + " : toujours présente sur le serveur après " +
                        std::to_string(mTimeoutConnexion) + " s");
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(kIntervalleSondageMs));
    }
  });
  if (repondu && !ConnexionPerdue()) return true;
  // Unanswered, or lost again while it asked: the old session is asked about on the next try's
  // connection.
  mIdSessionPrecedente = ancienne;
  mVerrouSessionPrecedente = verrou;
  return false;
}

bool BaseDonnees::ConnexionPerdue() const {
  return !mConnected || !cnx_ || !cnx_->is_open() || cnx_->session_lost();
}

bool BaseDonnees::EstLaSession(const Variant& id) const {
  return mIdSession >= 0 && !id.IsNull() && NumeroSession(id) == mIdSession;
}

bool BaseDonnees::SessionPerdue() {
  if (ConnexionPerdue()) return true;
  if (mdbpbrand != kBrandMySql || mIdSession < 0) return false;
  // A question that fails is the answer "lost".
  EchecsAttendus attendus(*cnx_);
  try {
    cnx_->ClearErrors();
    Command& cmd = cnx_->Prepared("SELECT CONNECTION_ID()");
    TraceRequete(cmd, "Session :");
    RowSet rs = cmd.Query();
    if (rs.AtEnd() || rs.Get(size_t{0}).IsNull()) return true;
    int64_t numero = NumeroSession(rs.Get(size_t{0}));
    // The tests' stand-in for a driver that reconnected on its own: another session's number.
    if (odbc_test_seam::PrendAutreSession()) ++numero;
    return numero != mIdSession;
  } catch (const VbError&) {
    return true;
  }
}

void BaseDonnees::DumpConnection(const std::string& masked) {
  EcritLog(2, "Trace Connection : " + masked);
  for (const ConnectionProperty& p : cnx_->Properties()) EcritLog(2, p.name + " = " + p.value);
}

void BaseDonnees::Disconnect() {
  if (cnx_ && mConnected) BlocsIds::Rend(*this);
  // Closed, not lost: nothing to end on the server.
  OublieSession();
  if (!cnx_) throw VbError(kErrObjectNotSet);
  if (FermetureSansEcriture()) {
    FermeSansEcrire();
  } else {
    cnx_->Close();
  }
  OublieFichierOuvert();
}

bool BaseDonnees::BeginTransaction() {
  if (!mConnected || !cnx_) return true;
  if (depth_ > 0) {
    ++depth_;
    return true;
  }
  try {
    cnx_->BeginTransaction();
  } catch (const VbError&) {
    return false;
  }
  depth_ = 1;
  doomed_ = false;
  return true;
}

bool BaseDonnees::CommitTransaction() {
  if (!mConnected || !cnx_) return true;
  if (depth_ > 1) {
    --depth_;
    return true;
  }
  depth_ = 0;
  try {
    if (doomed_) {
      doomed_ = false;
      cnx_->Rollback();
      return false;
    }
    // Without a begin, as when auto-commit is on, there is nothing to commit.
    if (cnx_->in_transaction()) cnx_->Commit();
  } catch (const VbError&) {
    return false;
  }
  return true;
}

bool BaseDonnees::RollbackTransaction() {
  if (!mConnected || !cnx_) return true;
  if (depth_ > 1) {
    --depth_;
    doomed_ = true;
    return true;
  }
  depth_ = 0;
  doomed_ = false;
  try {
    if (cnx_->in_transaction()) cnx_->Rollback();
  } catch (const VbError&) {
    return false;
  }
  return true;
}

Transaction::Transaction(BaseDonnees& db) : db_(db) {
  began_ = db_.BeginTransaction();
  if (began_) state_ = State::kOpen;
}

Transaction::~Transaction() {
  try {
    if (state_ == State::kOpen) db_.RollbackTransaction();
    if (state_ == State::kCommitRefused) CloseRefusedCommit();
  } catch (...) {
    // The destructor may run for an exception already on its way: the rollback is best effort.
  }
}

bool Transaction::Commit() {
  if (state_ != State::kOpen) return false;
  if (db_.CommitTransaction()) {
    state_ = State::kEnded;
    return true;
  }
  state_ = State::kCommitRefused;
  return false;
}

bool Transaction::Rollback() {
  const State state = state_;
  state_ = State::kEnded;
  if (state == State::kOpen) return db_.RollbackTransaction();
  if (state == State::kCommitRefused) CloseRefusedCommit();
  return true;
}

// Only the outermost commit can be refused, so no transaction encloses this one; one begun since
// by somebody else is left alone.
void Transaction::CloseRefusedCommit() {
  if (db_.TransactionDepth() == 0) db_.RollbackTransaction();
}

void BaseDonnees::TraceRequete(const Command& command, const std::string& name, bool force) const {
  if (!force && NiveauTrace() < 2) return;
  std::string line = name + "->" + command.sql();
  if (!command.params().empty()) {
    EcritLog(2, line, force);
    line = "   --> ";
    for (size_t i = 0; i < command.params().size(); ++i) {
      const Param& p = command.params()[i];
      std::string value;
      if (!p.value.IsNull()) {
        try {
          value = p.value.ToText();
        } catch (const VbError&) {
        }
      }
      line += p.name + " (" + std::to_string(i) + ")=" + value + " / ";
    }
  }
  EcritLog(2, line, force);
}

int32_t ConflitAReprendre(const BaseDonnees& db, bool essai_suivant) {
  if (!essai_suivant || db.mCnx() == nullptr) return 0;
  return db.mCnx()->conflit();
}

}  // namespace remuvax
