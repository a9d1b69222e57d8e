#include "runtime/db/base_donnees.h"

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <utility>

#include "runtime/config.h"
#include "runtime/db/blocs_ids.h"
#include "runtime/db/schema.h"
#include "runtime/db/sql.h"
#include "runtime/error_path.h"
#include "runtime/log.h"
#include "runtime/text.h"
#include "runtime/vb_error.h"

namespace remuvax {
namespace {

constexpr const char* kMasked = "****";

std::string DefaultTemplate(int16_t brand) {
  switch (brand) {
    case kBrandMySql:
      return std::string("DRIVER=") + "MySQL ODBC 5.1 Driver" + ";" +
             "SERVER=$HOST;PORT=$PORT;DATABASE=$BD" + ";UID=$USERBD;PASSWORD=$PWDBD" +
             ";OPTION=" + std::to_string(18475) + ";STMT=;";
    case kBrandOracle:
      return std::string("DRIVER=") + "Microsoft ODBC for Oracle" +
             ";SERVER=$BD;UID=$USERBD;PWD=$PWDBD";
    case kBrandSqlite:
      // Without NoCreat the driver creates a missing file, empty, and the engine then reads a
      // database without tables.
      return "DRIVER=SQLite3;DATABASE=$BD;NoCreat=1";
    default:
      return std::string("DRIVER=") + "Centura SQLBase 3.6 32-bit Driver -NT & Win95" +
             ";DATABASE=$BD;UID=$USERBD;PWD=$PWDBD";
  }
}

// A value that would end or open an attribute of the connection string is put between braces,
// with its closing braces doubled.
std::string ConnectionValue(const std::string& value) {
  if (value.find_first_of(";{}") == std::string::npos) return value;
  std::string out = "{";
  out += ReplaceAll(value, "}", "}}");
  out += '}';
  return out;
}

// A host, a port or a database name never holds these: a value holding one would be braced, and
// a driver that reads braces its own way would connect somewhere else (the MariaDB driver falls
// back on the local server).
bool HoldsForbiddenCharacter(const std::string& value, bool separators) {
  for (char ch : value) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F) return true;
    if (separators && (ch == ';' || ch == '{' || ch == '}')) return true;
  }
  // C1 control characters (U+0080 to U+009F) arrive as C2 80 to C2 9F.
  for (size_t i = 0; i + 1 < value.size(); ++i) {
    const auto c = static_cast<unsigned char>(value[i]);
    const auto next = static_cast<unsigned char>(value[i + 1]);
    if (c == 0xC2 && next >= 0x80 && next <= 0x9F) return true;
  }
  return false;
}

// Digits only, 1 to 65535.
bool IsPortNumber(const std::string& port) {
  if (port.empty() || port.size() > 5) return false;
  int value = 0;
  for (char ch : port) {
    if (ch < '0' || ch > '9') return false;
    value = value * 10 + (ch - '0');
  }
  return value >= 1 && value <= 65535;
}

constexpr const char* kCaracteresInterdits =
    " ne peut contenir ni « ; », ni « { », ni « } », ni caractère de contrôle";

// The SQLite driver cuts its connection string at every ";" and keeps braces as part of the value,
// so a path holding one of ";{}" is given as a "file:" URI, which SQLite opens with the
// percent-escapes decoded.
std::string SqliteDatabaseValue(const std::string& path) {
  if (path.find_first_of(";{}") == std::string::npos) return path;
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "file:";
  for (char ch : path) {
    const auto c = static_cast<unsigned char>(ch);
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
    if (plain) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

// True when the connection string has an attribute named `key` (any case), braced values skipped.
bool HasAttribute(const std::string& cs, std::string_view key) {
  size_t i = 0;
  while (i < cs.size()) {
    const size_t eq = cs.find('=', i);
    const size_t semi = cs.find(';', i);
    if (eq == std::string::npos) return false;
    if (semi != std::string::npos && semi < eq) {
      i = semi + 1;
      continue;
    }
    if (EqualsNoCase(TrimSpaces(std::string_view(cs).substr(i, eq - i)), key)) return true;
    size_t end = eq + 1;
    if (end < cs.size() && cs[end] == '{') {
      for (++end; end < cs.size(); ++end) {
        if (cs[end] != '}') continue;
        if (end + 1 < cs.size() && cs[end + 1] == '}') {
          ++end;
        } else {
          break;
        }
      }
    }
    end = cs.find(';', end);
    if (end == std::string::npos) return false;
    i = end + 1;
  }
  return false;
}

std::string WithAttribute(std::string cs, const std::string& attribute) {
  if (!cs.empty() && cs.back() != ';') cs += ';';
  return cs + attribute;
}

// How long a statement waits for a locked SQLite file, in milliseconds. The driver waits out this
// time twice for a statement that writes (once in SQLite's busy handler, once in its own retry),
// so half the shortest statement time-out (15 s) keeps every statement within its own.
constexpr int kSqliteBusyMilliseconds = 7500;

constexpr int kDefaultConnectionTimeout = 15;
constexpr int kMaxConnectionTimeout = 3600;

// A path the SQLite driver will open as a file of that name (a URI or the in-memory database are
// not checked).
bool IsSqliteFilePath(const std::string& name) {
  return name != ":memory:" && !EqualsNoCase(CharLeft(name, 5), "file:");
}

bool IsPasswordKey(std::string_view key) {
  std::string k = TrimSpaces(key);
  return EqualsNoCase(k, "PWD") || EqualsNoCase(k, "PASSWORD");
}

// Masks the values of the password attributes of a connection string, braced values included.
std::string MaskPasswordAttributes(const std::string& cs) {
  std::string out;
  size_t i = 0;
  while (i < cs.size()) {
    size_t eq = cs.find('=', i);
    size_t semi = cs.find(';', i);
    if (eq == std::string::npos || (semi != std::string::npos && semi < eq)) {
      size_t end = semi == std::string::npos ? cs.size() : semi + 1;
      out.append(cs, i, end - i);
      i = end;
      continue;
    }
    std::string key = cs.substr(i, eq - i);
    size_t end = eq + 1;
    if (end < cs.size() && cs[end] == '{') {
      for (++end; end < cs.size(); ++end) {
        if (cs[end] == '}') {
          if (end + 1 < cs.size() && cs[end + 1] == '}') {
            ++end;
          } else {
            ++end;
            break;
          }
        }
      }
    }
    end = cs.find(';', end);
    if (end == std::string::npos) end = cs.size();
    out += key + "=";
    out += IsPasswordKey(key) ? std::string(kMasked) : cs.substr(eq + 1, end - eq - 1);
    if (end < cs.size()) out += ';';
    i = end + 1;
  }
  return out;
}

}  // namespace

BaseDonnees::BaseDonnees() = default;
BaseDonnees::~BaseDonnees() {
  if (cnx_ && mConnected) BlocsIds::Rend(*this);
}

bool BaseDonnees::CanConnect() const {
  return !mNomBase.empty() && !mUserBase.empty() && !mMotPasseBase.empty() && mdbpbrand != -1;
}

void BaseDonnees::NomBase(const std::string& value) {
  mNomBase = value;
  mConnected = false;
  if (mDriverConnu || mdbpbrand != kBrandSqlBase) return;
  if (ChercheSqlIni()) {
    LireSqlIni();
  } else {
    mdbpbrand = kBrandOracle;
  }
}

void BaseDonnees::MotPasseBase(const std::string& value) {
  mMotPasseBase = value;
  if (EqualsNoCase(mUserBase, "RARAZO") && EqualsNoCase(mMotPasseBase, "RARAZO")) {
    mdbpbrand = kBrandSqlBase;
  }
}

void BaseDonnees::DriverBase(const std::string& value) {
  mDriverBase = value;
  const std::string lower = LowerCase(value);
  static const std::pair<const char*, int16_t> kKnown[] = {{"mysql", kBrandMySql},
                                                           {"sqlbase", kBrandSqlBase},
                                                           {"oracle", kBrandOracle},
                                                           {"sqlite", kBrandSqlite}};
  for (const auto& [keyword, brand] : kKnown) {
    if (lower == keyword) {
      mdbpbrand = brand;
      mDriverConnu = true;
    }
  }
}

std::string BaseDonnees::CnxString() const {
  if (!cnx_) throw VbError(kErrObjectNotSet);
  return cnx_->connection_string();
}

std::string BaseDonnees::GetLibType() const {
  switch (mdbpbrand) {
    case kBrandSqlBase:
      return "SQLBase";
    case kBrandOdbc:
      return "ODBC";
    case kBrandMySql:
      return "MySQL";
    case kBrandOracle:
      return "ORACLE";
    case kBrandSqlite:
      return "SQLite";
    default:
      return "Inconnu";
  }
}

// The client file is looked for in the load folder, then in every folder of PATH.
bool BaseDonnees::ChercheSqlIni() {
  namespace fs = std::filesystem;
  std::error_code ec;
  std::vector<std::string> folders = {DossierChargement()};
  const char* path = std::getenv("PATH");
  std::string list = path == nullptr ? "" : path;
  size_t start = 0;
  while (start <= list.size()) {
    size_t colon = list.find(':', start);
    if (colon == std::string::npos) colon = list.size();
    if (colon > start) folders.push_back(list.substr(start, colon - start));
    start = colon + 1;
  }
  for (const std::string& folder : folders) {
    if (folder.empty()) continue;
    fs::path candidate = fs::path(folder) / "SQL.INI";
    if (fs::is_regular_file(candidate, ec)) {
      mSqlIni = candidate.string();
      return true;
    }
  }
  return false;
}

void BaseDonnees::LireSqlIni() {
  mdbpbrand = kBrandSqlBase;
  std::ifstream in(mSqlIni, std::ios::binary);
  if (!in) return;
  std::string section;
  const std::string remote = UpperCase("remotedbname=" + mNomBase + ",@");
  const std::string local = UpperCase("DBNAME=" + mNomBase + ",");
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string header = LowerCase(TrimSpaces(line));
    if (header == "[win32client.ws32]") {
      section = "sqlbase";
    } else if (header == "[oragtwy]") {
      section = "oracle";
    }
    std::string upper = UpperCase(line);
    if (upper.find(remote) != std::string::npos) {
      if (section == "oracle") {
        mdbpbrand = kBrandOracle;
        mNomBase = TrimSpaces(line.substr(line.find(",@") + 2));
        break;
      }
    } else if (upper.find(local) != std::string::npos) {
      mdbpbrand = kBrandSqlBase;
    }
  }
  if (mdbpbrand != kBrandOracle) mdbpbrand = kBrandSqlBase;
}

void BaseDonnees::LireDriversOdbc() {
  mDriverodbc.clear();
  mDriverodbcSqlbase.clear();
  mDriverodbcMySQL.clear();
  mDriverodbcSQLite.clear();
  mTimeoutConnexion = kDefaultConnectionTimeout;
  const std::string file = RacineChemin("QIRDRAN/BIN32/QIRWWWSRV.INI");
  std::error_code ec;
  mFichierModeles = file;
  mFichierModelesTrouve = std::filesystem::exists(file, ec);
  if (!mFichierModelesTrouve) {
    EcritLog(2, "Modèles de connexion : aucun fichier de configuration (" + file +
                    " n'existe pas), modèles par défaut");
    return;
  }
  EcritLog(2, "Modèles de connexion : fichier de configuration " + file);
  const std::string timeout = TrimSpaces(LireIni(file, "qirpaie", "TimeoutConnexion", ""));
  int seconds = 0;
  const char* last = timeout.data() + timeout.size();
  const auto [end, error] = std::from_chars(timeout.data(), last, seconds);
  if (!timeout.empty() && error == std::errc() && end == last && seconds >= 1 &&
      seconds <= kMaxConnectionTimeout) {
    mTimeoutConnexion = seconds;
  }
  mDriverodbc = LireIni(file, "qirpaie", "Driverodbc", "");
  mDriverodbcSqlbase = LireIni(file, "qirpaie", "DriverodbcSqlbase", "");
  mDriverodbcMySQL = LireIni(file, "qirpaie", "DriverodbcMySQL", "");
  mDriverodbcSQLite = LireIni(file, "qirpaie", "DriverodbcSQLite", "");
}

namespace {

// The configuration key of a brand's template.
const char* CleModele(int16_t brand) {
  switch (brand) {
    case kBrandMySql:
      return "DriverodbcMySQL";
    case kBrandOracle:
      return "Driverodbc";
    case kBrandSqlite:
      return "DriverodbcSQLite";
    default:
      return "DriverodbcSqlbase";
  }
}

// True when the driver manager's reason says that it could not load the driver a connection
// string names (a name that odbcinst.ini does not register, or a library that is not there).
bool PiloteNonCharge(const std::string& raison) {
  return raison.find("Can't open lib") != std::string::npos ||
         raison.find("[IM002]") != std::string::npos || raison.find("[IM003]") != std::string::npos;
}

constexpr const char* kVoirReadme =
    "Voir la section « ODBC drivers (MariaDB on Debian) » du README : le pilote nommé par DRIVER= "
    "doit être déclaré dans odbcinst.ini (odbcinst -q -d les liste), sinon donnez votre modèle.";

}  // namespace

const std::string& BaseDonnees::ConfiguredTemplate() const {
  if (mdbpbrand == kBrandMySql) return mDriverodbcMySQL;
  if (mdbpbrand == kBrandOracle) return mDriverodbc;
  if (mdbpbrand == kBrandSqlite) return mDriverodbcSQLite;
  return mDriverodbcSqlbase;
}

std::string BaseDonnees::TemplateOfBrand() const {
  const std::string& configured = ConfiguredTemplate();
  return configured.empty() ? DefaultTemplate(mdbpbrand) : configured;
}

std::string BaseDonnees::OrigineModele() const {
  const std::string modele = MaskPasswordAttributes(TemplateOfBrand());
  const std::string cle = CleModele(mdbpbrand);
  std::string origine;
  if (!mFichierModelesTrouve) {
    origine = "par défaut (aucun fichier de configuration : " + mFichierModeles + " n'existe pas)";
  } else if (ConfiguredTemplate().empty()) {
    origine = "par défaut (pas de clé " + cle + " dans " + mFichierModeles + ")";
  } else {
    origine = "(clé " + cle + " de " + mFichierModeles + ")";
  }
  return "Modèle de connexion " + GetLibType() + " " + origine + " : " + modele;
}

std::string BaseDonnees::Fill(const std::string& pattern, const std::string& password) const {
  const std::string name =
      mdbpbrand == kBrandSqlite ? SqliteDatabaseValue(mNomBase) : ConnectionValue(mNomBase);
  std::string s = ReplaceAll(pattern, "$BD", name);
  s = ReplaceAll(s, "$USERBD", ConnectionValue(mUserBase));
  s = ReplaceAll(s, "$PWDBD", password);
  s = ReplaceAll(s, "$HOST", ConnectionValue(mHostBase));
  return ReplaceAll(s, "$PORT", ConnectionValue(mPortBase));
}

std::string BaseDonnees::BuildConnectionString() const {
  return Fill(TemplateOfBrand(), ConnectionValue(mMotPasseBase));
}

std::string BaseDonnees::BuildMaskedConnectionString() const {
  return MaskPasswordAttributes(Fill(TemplateOfBrand(), kMasked));
}

std::string BaseDonnees::AddWaits(std::string cs) const {
  if (mdbpbrand == kBrandMySql && !HasAttribute(cs, "CONN_TIMEOUT")) {
    cs = WithAttribute(cs, "CONN_TIMEOUT=" + std::to_string(mTimeoutConnexion));
  }
  if (mdbpbrand == kBrandSqlite && !HasAttribute(cs, "Timeout")) {
    cs = WithAttribute(cs, "Timeout=" + std::to_string(kSqliteBusyMilliseconds));
  }
  return cs;
}

std::string BaseDonnees::BuildOpeningString() const { return AddWaits(BuildConnectionString()); }

std::string BaseDonnees::BuildMaskedOpeningString() const {
  return AddWaits(BuildMaskedConnectionString());
}

std::string BaseDonnees::ChampConnexionRefuse() const {
  if (HoldsForbiddenCharacter(mHostBase, true)) {
    return std::string("Connexion refusée : le nom de l'hôte du serveur") + kCaracteresInterdits;
  }
  if (!IsPortNumber(mPortBase)) {
    return "Connexion refusée : le port du serveur doit être un nombre de 1 à 65535";
  }
  // A SQLite database is a file, whose path may hold the separators: it is given as a "file:" URI.
  if (HoldsForbiddenCharacter(mNomBase, mdbpbrand != kBrandSqlite)) {
    return std::string("Connexion refusée : le nom de la base") +
           (mdbpbrand == kBrandSqlite ? " ne peut contenir de caractère de contrôle"
                                      : kCaracteresInterdits);
  }
  return "";
}

std::string BaseDonnees::ErreurBase() const {
  if (!cnx_) return mErreurConnexion;
  if (cnx_->errors().empty()) return "";
  return cnx_->errors().front().Description();
}

void BaseDonnees::EffaceErreurBase() {
  if (cnx_) cnx_->ClearErrors();
}

std::string BaseDonnees::AvecErreurBase(const std::string& texte) const {
  const std::string erreur = ErreurBase();
  if (erreur.empty() || texte.find(erreur) != std::string::npos) return texte;
  return texte + "\r\n" + erreur;
}

namespace {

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

// True when SQLite answered that another connection holds the file locked (SQLITE_BUSY).
bool FichierVerrouille(const std::vector<OdbcError>& erreurs) {
  for (const OdbcError& e : erreurs) {
    if (e.message.find("database is locked") != std::string::npos) return true;
  }
  return false;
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

}  // namespace

bool BaseDonnees::Connect() {
  // The line of a failure names the step that was running.
  std::string context;
  mErreurConnexion.clear();
  const bool connected = TrapVbError(
      [&] { return context; },
      [&] {
        if (mNomBase.empty()) {
          context = " Le nom de la base n'est pas renseigné!";
          throw VbError(0, "");
        }
        if (cnx_ && mConnected) {
          context = " Fermeture de la connexion!";
          if (cnx_->is_open()) cnx_->Close();
        }
        mEtatSession.reset();
        mNomBaseServeur.clear();
        cnx_ = std::make_unique<Connection>();
        mConnected = false;
        mIdSession = -1;
        depth_ = 0;
        doomed_ = false;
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
        std::error_code ec;
        if (mdbpbrand == kBrandSqlite && IsSqliteFilePath(mNomBase) &&
            !std::filesystem::exists(mNomBase, ec)) {
          throw VbError(kErrDatabase, "Le fichier de la base SQLite n'existe pas : " + mNomBase);
        }
        cnx_->Open(cs, mTimeoutConnexion);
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
        mErreurConnexion = e.description();
        if (PiloteNonCharge(mErreurConnexion)) {
          mErreurConnexion += "\r\n" + OrigineModele() + "\r\n" + kVoirReadme;
        }
      });
  if (!connected) cnx_.reset();
  return connected;
}

// Quoted literals must end at their closing quote whatever they contain: on MySQL servers a
// backslash would otherwise escape it.
void BaseDonnees::PrepareSession() {
  if (mdbpbrand == kBrandSqlite) {
    // Write-ahead journal: a commit is one append and one fsync instead of a journal file written,
    // synced and deleted, and readers do not wait for the writer. Set unless the template names its
    // own journal mode; the mode stays with the file, and a database that refuses it keeps its
    // journal. A file another program holds locked fails the connection at the first of them, after
    // one statement's wait: every later statement of the payslip (the script version, the
    // period...) would wait as long again before failing.
    const std::string modele = LowerCase(TemplateOfBrand());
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
    return;
  }
  if (mdbpbrand != kBrandMySql) return;
  // A row lock waited for gives up before the payslip's writes' own limit (30 s), as a lock-wait
  // time-out (1205) that the payslip retries, not as a statement stopped by its time-out.
  Command cmd(cnx_.get(),
              "SET SESSION sql_mode = CONCAT_WS(',', NULLIF(@@SESSION.sql_mode, ''), "
              "'NO_BACKSLASH_ESCAPES'), innodb_lock_wait_timeout = " +
                  std::to_string(kAttenteVerrouLigne));
  cmd.Execute();
  // Most statements wait 15 s: that is the session's limit, set once; the few that may wait
  // longer say so in their own text.
  cnx_->SetSessionStatementTime(kShortQueryTimeout);
  // The locks shared with other engines are named after the database: the one the server
  // resolved, since a server that ignores the case of names reaches one database through "paie"
  // and "PAIE" while its lock names keep their case. The session's number comes with it.
  RowSet rs =
      Command(cnx_.get(), "SELECT DATABASE(), @@lower_case_table_names, CONNECTION_ID()").Query();
  if (rs.AtEnd()) return;
  if (!rs.At(0, 0).IsNull()) {
    const std::string nom = rs.At(0, 0).ToText();
    mNomBaseServeur = !rs.At(0, 1).IsNull() && rs.At(0, 1).ToLong() != 0 ? LowerCase(nom) : nom;
  }
  if (!rs.At(0, 2).IsNull()) mIdSession = NumeroSession(rs.At(0, 2));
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
  try {
    cnx_->ClearErrors();
    Command& cmd = cnx_->Prepared("SELECT CONNECTION_ID()");
    TraceRequete(cmd, "Session :");
    RowSet rs = cmd.Query();
    return rs.AtEnd() || rs.Get(size_t{0}).IsNull() ||
           NumeroSession(rs.Get(size_t{0})) != mIdSession;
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
  mEtatSession.reset();
  mConnected = false;
  depth_ = 0;
  doomed_ = false;
  if (!cnx_) throw VbError(kErrObjectNotSet);
  cnx_->Close();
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
