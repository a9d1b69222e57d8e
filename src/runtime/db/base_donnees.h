// The settings of one database connection (name, user, password, driver keyword, host, port), the
// kind of server worked out from them, the connection string built from a template, the connection
// itself, nested transactions on it and the trace of SQL commands into the log.
#ifndef REMUVAX_RUNTIME_DB_BASE_DONNEES_H_
#define REMUVAX_RUNTIME_DB_BASE_DONNEES_H_

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/db/attentes.h"
#include "runtime/db/description_fichier.h"
#include "runtime/db/odbc.h"

namespace remuvax {

class VieConnexion;

// Brand codes of the database servers (dbpbrand).
enum DbBrand : int16_t {
  kBrandSqlBase = 1,
  kBrandOdbc = 9,
  kBrandMySql = 10,
  kBrandOracle = 28,
  kBrandSqlite = 40,
};

// What kept a connection from opening, told from the driver's SQLSTATE and native error numbers,
// never from its text: whether trying again later may mend it, and what to check.
enum class EchecConnexion {
  kAucun,               // the last Connect opened the connection, or none was tried
  kServeurInjoignable,  // the server does not answer, refuses the connection or has no room for
                        // another session (too many connections, shutting down)
  kFichierVerrouille,   // SQLite: another connection kept the file locked past the wait
  kAccesRefuse,         // the server refused the user: unknown, wrong password, account locked
  kLectureSeule,        // SQLite: the file, or its folder (its -wal and -shm files), not writable
  kFichierIncertain,    // SQLite: the file at the name was not proven to be the one the driver
                        // opened, through the tries of the connection time-out (the name changed
                        // while it opened, or could not be looked at)
  kAutre,  // anything else: the settings, a missing file, a missing driver, an unknown database...
};

// True for the failures that may pass by themselves (the database is out of reach for now):
// trying again later may succeed, where the others need someone to mend something first.
inline bool EchecPassager(EchecConnexion echec) {
  return echec == EchecConnexion::kServeurInjoignable ||
         echec == EchecConnexion::kFichierVerrouille || echec == EchecConnexion::kFichierIncertain;
}

// What a look at a SQLite database's name found (BaseDonnees::FichierAuNom).
enum class FichierNom {
  kAuNom,    // the name, and the path SQLite opened, lead to the connection's file (or no file:
             // another brand, a database in memory, no connection)
  kQuitte,   // proven gone: nothing at the name (ENOENT, ENOTDIR), or another file there
  kInconnu,  // the look failed for another cause (EIO, EACCES, EINTR...): nothing is proven
             // either way; a cause that passes, nothing is written meanwhile
};

// The kind of the failure whose diagnostic records are `erreurs`, on a database of brand `marque`
// (whose driver gives its own native numbers): the first record of a known kind decides;
// kAutre when none is (or there is none: a failure the engine found itself).
EchecConnexion ClasseEchecConnexion(int16_t marque, const std::vector<OdbcError>& erreurs);

// The first line of the text of a payslip failed by a statement that no step reported.
inline constexpr const char* kTexteEchecInstruction =
    "Échec d'une instruction de la base de données pendant le calcul : rien n'est enregistré";

class BaseDonnees {
 public:
  BaseDonnees();
  ~BaseDonnees();
  BaseDonnees(const BaseDonnees&) = delete;
  BaseDonnees& operator=(const BaseDonnees&) = delete;

  // The connection every command runs on; null until Connect succeeds (and after it fails).
  Connection* mCnx() const { return cnx_.get(); }

  // True when the name, the user and the password are set and the brand is known (not -1).
  bool CanConnect() const;

  // Setters are named as the getters. Assign the user, password, driver, host and port first and
  // the name last: setting the name works out the brand from what the others left.
  const std::string& NomBase() const { return mNomBase; }
  // The database the server resolved for the session (MariaDB, MySQL: its DATABASE(), in lower
  // case where the server compares names without case), read once per connection; else, and
  // before a connection, the name as given. One database reached through two spellings of its
  // name gives one value.
  const std::string& NomBaseServeur() const {
    return mNomBaseServeur.empty() ? mNomBase : mNomBaseServeur;
  }
  // Marks the object not connected; with no known driver keyword and brand 1, looks for the
  // SQLBase client file SQL.INI (load folder, then the PATH folders) and reads the brand from it,
  // or takes brand 28 when there is none.
  void NomBase(const std::string& value);
  const std::string& UserBase() const { return mUserBase; }
  void UserBase(const std::string& value) { mUserBase = value; }
  const std::string& MotPasseBase() const { return mMotPasseBase; }
  // User and password both "rarazo" (any case) set brand 1.
  void MotPasseBase(const std::string& value);
  const std::string& DriverBase() const { return mDriverBase; }
  // "mysql" 10, "sqlbase" 1, "oracle" 28, "sqlite" 40 (any case) set the brand and mDriverConnu;
  // any other keyword changes nothing else.
  void DriverBase(const std::string& value);
  const std::string& HostBase() const { return mHostBase; }
  void HostBase(const std::string& value) { mHostBase = value; }
  const std::string& PortBase() const { return mPortBase; }
  void PortBase(const std::string& value) { mPortBase = value; }

  bool Connected() const { return mConnected; }
  // The settings that name the database a connection reaches: driver keyword (lower case), host,
  // port, database and user, as set now. A connection opened with other settings may reach
  // another database.
  using Reglages = std::array<std::string, 5>;
  Reglages ReglagesActuels() const;
  // The stored scripts' version of this database, as LireVersionScript read it on this connection
  // (0 until read): two handles on one thread may be connected to databases of other versions.
  int32_t VersionScripts() const { return mVersionScripts; }
  void VersionScripts(int32_t version) { mVersionScripts = version; }
  int16_t dbpbrand() const { return mdbpbrand; }
  // mDriverConnu and mSqlIni, read-only from outside.
  bool DriverConnu() const { return mDriverConnu; }
  const std::string& SqlIni() const { return mSqlIni; }
  // The connection string of the connection object; VbError 91 when there is none.
  std::string CnxString() const;
  // "SQLBase", "ODBC", "MySQL", "ORACLE", "SQLite" or "Inconnu".
  std::string GetLibType() const;

  // Why the host, port or name cannot be given to a driver, or "" when they can: a host or a name
  // holding ";", "{", "}" or a control character (a SQLite path only the last), a port that is not
  // a number from 1 to 65535. Connect refuses such settings before anything else.
  std::string ChampConnexionRefuse() const;
  // Opens a new connection from the template of the brand (the configuration file's, else the
  // default). Never raises: on failure logs "++ERREUR++ <context> : <description>" at level 0,
  // drops the connection object and returns false. Passwords are shown as "****" in the log.
  [[nodiscard]] bool Connect();
  // SQLite: why the file the connection opened is not the engine's database, "" when it is (and on
  // other brands): it holds no table, or none of the engine's tables. Connect then sets nothing on
  // it, neither the journal mode nor anything else, and leaves the refusal to its caller.
  const std::string& FichierEtranger() const { return mFichierEtranger; }
  // What kept the last Connect from opening the connection (kAucun when it opened it): a caller
  // tells a database out of reach for now from a failure that trying again will not mend.
  EchecConnexion CauseEchecConnexion() const { return mCauseEchec; }
  // Before anything is stored on a SQLite file (a payslip's update, a batch), and before anything
  // is made beside it: "" when this user may write the file and what storing makes or writes
  // beside it (fichier_sqlite.h); else the engine's text naming each of them that it may not
  // write, and the failure's cause becomes kLectureSeule, as for a connection refused for a file
  // it cannot write. An open connection stays open: it still reads. "" on other brands, and once
  // the session found it writable.
  std::string RefusEcritureFichier();
  // Closes the connection. VbError when there is no open connection. A SQLite connection whose file
  // has left its name, as a look at the close finds (or one before found), or whose look fails, is
  // closed without writing (FermeSansEcrire).
  void Disconnect();

  // SQLite: the file the connection opened, by its device and inode, and the path SQLite names it
  // by; none on other brands, or for a database in memory. Proven at the opening: a description of
  // the file at the name is opened and its identity taken before the driver opens the name, and
  // after it both the name and the path SQLite names lead to that same file; when they do not, or
  // a look fails, the connection is closed without writing and opened again, for up to the
  // connection time-out, then refused (kFichierIncertain: out of reach for now).
  const std::optional<IdentiteFichier>& FichierOuvert() const { return mFichierOuvert; }
  const std::string& CheminOuvert() const { return mCheminOuvert; }
  // SQLite: whether the name the connection was opened with (not one given since, for the next
  // opening), and the path SQLite opened, still lead to the file the connection has open
  // (FichierOuvert), so that a write through it goes to the database at that name; `lieu` names
  // the place that asks, for the log. Asked before each payslip's writes and each write of a
  // batch's own rows: one look at the name. Only a proof is kQuitte (nothing at the name, another
  // file there: the file renamed, removed, or replaced, a copy restored over it); then kQuitte
  // until the connection is closed: nothing more is written through it, into either file
  // (FichierQuitte says why). A look that fails otherwise is kInconnu (FichierIncertain says why),
  // for that look only. kAuNom elsewhere.
  FichierNom FichierAuNom(const char* lieu);
  // Why the connection's file is no longer the one at its name ("le fichier ... ouvert par SQLite
  // n'est plus à ce nom (...)"), once FichierAuNom found it; "" otherwise.
  const std::string& FichierQuitte() const { return mFichierQuitte; }
  // Why the last look of FichierAuNom could not tell ("le fichier ... ouvert par SQLite n'a pas
  // pu être examiné à son nom (...)"); "" when it could.
  const std::string& FichierIncertain() const { return mFichierIncertain; }
  // The text of FichierAuNom's answer `nom`: FichierQuitte or FichierIncertain ("" for kAuNom).
  const std::string& TexteFichierNom(FichierNom nom) const {
    return nom == FichierNom::kInconnu ? mFichierIncertain : mFichierQuitte;
  }
  // The calls to the server of the connection open and of those opened from now on are given up
  // when `echeance` passes, the connection with them (Connection::Surveille); nullopt lifts it.
  // For the tries of a reconnection, whose time is counted.
  void EcheanceConnexion(std::optional<std::chrono::steady_clock::time_point> echeance);
  // A connection Connect opened in place of a lost one and lost again before it could serve (its
  // own questions failed as a lost session does): closed aside and dropped, its session
  // forgotten, the database told out of reach for now (CauseEchecConnexion `cause`: a server
  // that let the connection in and was lost before it could serve, as one that refuses it; or an
  // SQLite file another program kept locked). The lost session it was to replace is kept, for the
  // next try to ask about it.
  void AbandonneEssai(EchecConnexion cause = EchecConnexion::kServeurInjoignable);

  // Transactions nest: only the outermost begin and commit reach the database. An inner rollback
  // dooms the whole transaction: the outermost commit then rolls back and returns false. Each
  // returns true when done or not needed (not connected), false when the database refused.
  // Nothing is logged.
  [[nodiscard]] bool BeginTransaction();
  [[nodiscard]] bool CommitTransaction();
  bool RollbackTransaction();
  // Number of begins not yet matched by a commit or rollback.
  int TransactionDepth() const { return depth_; }

  // The server's number of the session Connect opened (CONNECTION_ID() on MariaDB and MySQL), -1
  // elsewhere: a driver that reconnects on its own goes on in a session of another number.
  int64_t IdSession() const { return mIdSession; }
  // True when the connection is known to be lost, without asking the server: not connected, or a
  // statement failed as a lost or replaced session does (Connection::session_lost).
  bool ConnexionPerdue() const;
  // ConnexionPerdue, or, on MariaDB and MySQL, the session the server now answers in is not the
  // one Connect opened, or the question fails. One short statement on a server; to be called
  // outside any transaction, before a payslip. The server's answer stays in ErreurBase.
  bool SessionPerdue();
  // True when `id`, CONNECTION_ID() read by another statement, is the number of the session
  // Connect opened.
  bool EstLaSession(const Variant& id) const;
  // After Connect replaced a lost connection (MariaDB, MySQL): the server may keep the old session
  // alive, with its transaction, the situation's lock and its row locks, when it never heard the
  // client go (a network that stalled). Every session Connect opens takes a named lock of its own
  // (NomVerrouSession); the old session's number is ended (KILL) only when the server answers
  // that this very number holds the old session's lock (IS_USED_LOCK), and waited for until the
  // server has let it go (up to TimeoutConnexion), so that the engine never waits for itself.
  // Otherwise (the server restarted, another server answers at the address, the session is
  // gone) nothing is ended and the log says why. A Connect with other settings (driver, host,
  // port, database, user) than the old session's forgets it. Only logged; once per replaced
  // connection, unless a question goes unanswered. False when a question went unanswered (it
  // failed, or lost the connection): the old session is then kept for the next connection's try.
  [[nodiscard]] bool TermineSessionPrecedente();
  // The named lock the session Connect opened holds for its whole life (MariaDB, MySQL): a random
  // name, "remuvax.session.<16 hexadecimal digits>"; "" elsewhere, or when it could not be taken.
  const std::string& NomVerrouSession() const { return mVerrouSession; }
  // True when the last COMMIT was sent and its answer lost with the connection
  // (Connection::commit_incertain): the transaction may have been committed.
  bool CommitIncertain() const { return cnx_ && cnx_->commit_incertain(); }

  // The connection's life from its loss to the answer (vie_connexion.h): the session's check before
  // a write, the reconnection within its budget and the steps that follow a new session.
  VieConnexion& Vie() { return *mVie; }

  // What the locks of the session keep between payslips (the situation's lock, the blocks of ids it
  // holds: etat_session.h), dropped with the session at every Connect and Disconnect.
  std::shared_ptr<void>& EtatSession() { return mEtatSession; }

  // Writes "name->sql" and, with parameters, "   --> name (i)=value / ..." at level 2, when the
  // trace level is 2 or more or `force` is set.
  void TraceRequete(const Command& command, const std::string& name, bool force = false) const;

  // The connection string Connect would use now (placeholders replaced, values with ";{}" braced;
  // on SQLite a path holding them is given as a "file:" URI instead, the driver refusing braces).
  std::string BuildConnectionString() const;
  // The same with the password shown as "****", for the log.
  std::string BuildMaskedConnectionString() const;
  // What Connect opens: the connection string with the waits the engine sets, when the template
  // does not set them itself: on MySQL "CONN_TIMEOUT" (the connection time-out), on SQLite
  // "Timeout" (how long a statement waits for a locked file, in milliseconds).
  std::string BuildOpeningString() const;
  std::string BuildMaskedOpeningString() const;

  // Seconds the opening of a connection, and any later request other than a statement, may wait
  // for the server: key "TimeoutConnexion" of the section "qirpaie" of the QIRDRAN configuration
  // file, read at every Connect; 15 when it is missing or its text is not a whole number, the
  // nearest of 1 and 3600 for a whole number beyond them.
  int TimeoutConnexion() const { return mTimeoutConnexion; }
  // Seconds a MariaDB or MySQL connection waits for each answer of an established session, and
  // for each write to it, before it counts as lost (the driver's READ_TIMEOUT and WRITE_TIMEOUT,
  // added to the connection string unless the template names them): key "TimeoutReponse" of the
  // same section, read at every Connect; 60 when it is missing or its text is not a whole number,
  // the nearest of 1 and 3600 for a whole number beyond them, and raised to just above the
  // longest wait the engine makes on purpose (PlusLongueAttente) when below it. A value not taken
  // as given, of either key, is named once per process: PrendAvertissementsReglages.
  int TimeoutReponse() const { return mTimeoutReponse; }
  // The database's own text of the last failure: the reason the last Connect failed while there is
  // no connection object, else the first record of the connection's error list; empty when there
  // is none. The driver adds it to its own messages.
  std::string ErreurBase() const;
  // Forgets the errors of earlier statements, before a step whose failure ErreurBase will explain.
  void EffaceErreurBase();
  // The first statement that failed since OublieEchecs on the session's connections
  // (Connection::PremierEchec), "" when none or not connected; a payslip's driver forgets at its
  // start and checks before it reports or stores anything.
  std::string EchecInstruction() const { return cnx_ ? cnx_->PremierEchec() : std::string(); }
  uint64_t NombreEchecs() const { return cnx_ ? cnx_->NombreEchecs() : 0; }
  void OublieEchecs() {
    if (cnx_) cnx_->OublieEchecs();
  }
  // Forgets only the failures since NombreEchecs() was `nombre` (Connection::OublieEchecsDepuis).
  void OublieEchecsDepuis(uint64_t nombre) {
    if (cnx_) cnx_->OublieEchecsDepuis(nombre);
  }
  // The text of a payslip that EchecInstruction fails: kTexteEchecInstruction, then `cause`.
  static std::string TexteEchecInstruction(const std::string& cause);
  // `texte`, then ErreurBase on a new line (CR LF) when there is one that `texte` does not hold
  // yet: the message of a failed step that also says what the database answered.
  std::string AvecErreurBase(const std::string& texte) const;

  // The configuration file of the connection templates (<root>/QIRDRAN/BIN32/QIRWWWSRV.INI) as the
  // last Connect looked for it, and whether it was there.
  const std::string& FichierModeles() const { return mFichierModeles; }
  bool FichierModelesTrouve() const { return mFichierModelesTrouve; }
  // Where the template of the brand comes from and what it is, its passwords shown as "****":
  // "Modèle de connexion MySQL par défaut (aucun fichier de configuration : <path> n'existe pas) :
  // DRIVER=...", or "... (clé DriverodbcMySQL de <path>) : ...". When Connect fails because the
  // driver manager cannot load the ODBC driver the template names, this text and a pointer to the
  // README's section on drivers follow the driver manager's reason.
  std::string OrigineModele() const;

 private:
  bool ChercheSqlIni();
  void LireSqlIni();
  void LireDriversOdbc();
  // The brand's template as the configuration file gives it ("" when it gives none).
  const std::string& ConfiguredTemplate() const;
  std::string TemplateOfBrand() const;
  std::string Fill(const std::string& pattern, const std::string& password) const;
  std::string AddWaits(std::string cs) const;
  void DumpConnection(const std::string& masked);
  void PrepareSession();
  // Forgets the session Connect opened (closed, given up or replaced): not connected, no session
  // number or lock, none of its locks' state (EtatSession), no transaction.
  void OublieSession();

  // SQLite: the connection's file closed without a write: the copy of the write-ahead journal into
  // the file and the journal's removal, which SQLite makes when it closes the file's last
  // connection, are kept from happening (they would write into the file that left its name, and
  // remove the journal at the name, maybe another file's).
  void FermeSansEcrire();
  // SQLite: opens the connection on `cs` (a database in memory as it is), the file the driver
  // opened proven to be the one at the name (FichierOuvert), tried again while it is not, up to
  // the connection time-out. VbError when the driver refuses, or when the file was never proven
  // (`non_prouve` then set).
  void OuvreSqlite(const std::string& cs, bool& non_prouve);
  // Before the driver opens the name `nom`: a description of the file at that name borrowed and
  // its identity taken (`id`). "", or why it could not be.
  std::string PrendFichierAuNom(const std::string& nom, IdentiteFichier& id);
  // After it: "" when SQLite's path and the name `nom` both lead to the file `id` (then noted as
  // FichierOuvert, its use with it), else why not.
  std::string ProuveFichierOuvert(const std::string& nom, const IdentiteFichier& id);
  // SQLite: true when the connection open must be closed without writing: its file left its name,
  // as found before or by a look now, or the look cannot tell.
  bool FermetureSansEcriture();
  // The connection closed (the object kept) under the read lock that keeps SQLite's close from
  // copying its journal into the file (through the description of the file); said in the log when
  // that lock could not be taken.
  void FermeSousVerrou();
  // Forgets the file of the connection closed (after its close).
  void OublieFichierOuvert();

  // Declared before the connection, so that they go after it.
  std::optional<IdentiteFichier> mFichierOuvert;
  std::string mCheminOuvert;
  std::string mNomOuvert;  // the name (mNomBase) that connection was opened with
  std::string mFichierQuitte;
  std::string mFichierIncertain;
  std::shared_ptr<UsageFichier> mUsage;  // the file's use while the connection is open
  DescriptionFichier mDescription;       // a description of that file, for the closing
  std::unique_ptr<Connection> cnx_;
  std::string mNomBase;
  std::string mNomBaseServeur;  // "" until a server session resolved it
  std::string mUserBase = "rarazo";
  std::string mMotPasseBase = "rarazo";
  std::string mDriverBase = "sqlbase";
  std::string mHostBase = "localhost";
  std::string mPortBase = "3306";
  int16_t mdbpbrand = kBrandSqlBase;
  std::string mSqlIni;
  bool mConnected = false;
  int32_t mVersionScripts = 0;
  std::string mDriverodbc;
  std::string mDriverodbcSqlbase;
  std::string mDriverodbcMySQL;
  std::string mDriverodbcSQLite;
  bool mDriverConnu = false;
  int mTimeoutConnexion = kDefaultConnectionTimeout;
  int mTimeoutReponse = kDefaultAnswerTimeout;
  std::string mFichierModeles;         // set by LireDriversOdbc
  bool mFichierModelesTrouve = false;  // set by LireDriversOdbc
  std::string mErreurConnexion;        // set by a failed Connect, cleared by the next one
  std::string mFichierEtranger;        // see FichierEtranger; set by each Connect
  EchecConnexion mCauseEchec = EchecConnexion::kAucun;  // set by each Connect
  int depth_ = 0;
  bool doomed_ = false;
  int64_t mIdSession = -1;
  std::string mVerrouSession;  // see NomVerrouSession
  // The settings a session was opened with: driver keyword, host, port, database, user.
  Reglages mReglagesSession;
  // The session the last Connect replaced, its lock and its settings; -1 when none is to be ended.
  int64_t mIdSessionPrecedente = -1;
  std::string mVerrouSessionPrecedente;
  Reglages mReglagesPrecedents;
  std::shared_ptr<void> mEtatSession;
  std::optional<std::chrono::steady_clock::time_point> mEcheance;  // see EcheanceConnexion
  std::unique_ptr<VieConnexion> mVie;
};

// One transaction on a BaseDonnees for the life of a scope: begun when built, committed only by
// Commit(), rolled back when the scope is left without it (an early return or an exception), so
// that no half-written work stays behind. Nests as BaseDonnees's transactions do.
//
//   Transaction transaction(db);
//   if (!transaction.Began()) return false;
//   ... statements ...
//   return transaction.Commit();
class Transaction {
 public:
  explicit Transaction(BaseDonnees& db);
  // Rolls back when still open; never throws.
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  // What BeginTransaction answered. When false nothing was begun: Commit and Rollback do nothing,
  // and the destructor leaves the connection alone.
  bool Began() const { return began_; }
  // CommitTransaction's answer; false also when the transaction is not open. A commit the
  // database refused may leave the connection out of auto-commit: Rollback, or the destructor,
  // then closes what is left.
  [[nodiscard]] bool Commit();
  // Rolls back now (RollbackTransaction's answer; true when nothing was open).
  bool Rollback();

 private:
  enum class State { kNotBegun, kOpen, kCommitRefused, kEnded };
  void CloseRefusedCommit();

  BaseDonnees& db_;
  bool began_ = false;
  State state_ = State::kNotBegun;
};

// The texts naming the settings' values the engine did not take as given (a time-out that is not
// a whole number, out of range, or below the engine's own waits), each once per process, written
// to the log at level 0 as they were read, handed over once: a host says them to its user.
std::vector<std::string> PrendAvertissementsReglages();

// A server session's number and the named lock of its own (MariaDB, MySQL). Every connection the
// engine opens on such a server takes one, of a random name that no other session takes, and holds
// it for its whole life: after a lost connection, the server's answer to who holds it tells whether
// a number is still that session's (BaseDonnees::TermineSessionPrecedente).
struct SessionServeur {
  int64_t id = -1;     // CONNECTION_ID(); -1 when unknown
  std::string verrou;  // "remuvax.session.<16 hexadecimal digits>"; "" when it was not taken
};
// Asks the server on `cnx`, in one statement, for the expressions of `avant` (a select list, "" for
// none), then the session's number, and takes the session's own lock without waiting: `session`
// receives them, and the statement's result is returned (`avant`'s columns first). Raises VbError
// when the statement fails.
RowSet PrendVerrouSession(Connection& cnx, const std::string& avant, SessionServeur& session);

// Whether a payslip's try that failed is computed again: the lock conflict (1213, 1205) that the
// session's transaction lost with another session (the try's own: cleared when the transaction
// began), when another try may follow (`essai_suivant`); 0 when the try stands as it ended. A
// conflict leaves a transaction half done, whatever step lost it (the server undoes the
// statement that waited, or the whole transaction for a deadlock's victim): the try is rolled
// back whole.
int32_t ConflitAReprendre(const BaseDonnees& db, bool essai_suivant);

// The conflicts with another engine that the engine finds itself, which no server numbers; a try
// that meets one is computed again as one that lost a lock conflict on the server.
// Another engine kept the situation's lock past the wait.
inline constexpr int32_t kConflitAttenteSituation = -1;
// Rows of another situation that the payslip read changed before it was stored.
inline constexpr int32_t kConflitLecturesChangees = -2;

}  // namespace remuvax

#endif  // REMUVAX_RUNTIME_DB_BASE_DONNEES_H_
