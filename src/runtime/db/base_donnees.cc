#include "runtime/db/base_donnees.h"

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "runtime/config.h"
#include "runtime/db/attentes.h"
#include "runtime/db/blocs_ids.h"
#include "runtime/db/etat_session.h"
#include "runtime/db/fichier_sqlite.h"
#include "runtime/db/schema.h"
#include "runtime/db/sql.h"
#include "runtime/db/vie_connexion.h"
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
  // Already a URI: only those three are escaped, the rest of it (its own escapes, its options) is
  // the URI its author wrote.
  if (EqualsNoCase(path.substr(0, 5), "file:")) {
    std::string out;
    for (char ch : path) {
      if (ch == ';' || ch == '{' || ch == '}') {
        out += '%';
        out += kHex[static_cast<unsigned char>(ch) >> 4];
        out += kHex[static_cast<unsigned char>(ch) & 0x0F];
      } else {
        out += ch;
      }
    }
    return out;
  }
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

// The bounds of a time-out setting (its default and the waits: attentes.h).
constexpr int kMinTimeout = 1;
constexpr int kMaxTimeout = 3600;

// The settings' texts already named in this process ("key=value"): each is named once.
std::mutex mutex_reglages;
std::set<std::string>& ReglagesNommes() {
  static std::set<std::string> nommes;
  return nommes;
}
std::vector<std::string>& AvertissementsEnAttente() {
  static std::vector<std::string> textes;
  return textes;
}

// A setting's text that the engine does not take as given: said once per process and text, in
// the log at level 0 and to the host (PrendAvertissementsReglages).
void NommeReglage(const std::string& file, const std::string& cle, const std::string& texte,
                  const std::string& pourquoi) {
  {
    std::lock_guard<std::mutex> garde(mutex_reglages);
    if (!ReglagesNommes().insert(cle + "=" + texte).second) return;
  }
  const std::string ligne =
      "Réglage " + cle + " = « " + texte + " » (section qirpaie de " + file + ") : " + pourquoi;
  EcritLog(0, ligne);
  std::lock_guard<std::mutex> garde(mutex_reglages);
  AvertissementsEnAttente().push_back(ligne);
}

// Whole seconds given by key `cle` of the section "qirpaie" of `file`: `defaut` when the key is
// missing or its text is not a whole number, the nearest bound for a whole number out of 1 to
// 3600, then at least `plancher`. A text not taken as given is named (NommeReglage).
int SecondesIni(const std::string& file, const char* cle, int defaut, int plancher = 0) {
  const std::string texte = TrimSpaces(LireIni(file, "qirpaie", cle, ""));
  if (texte.empty()) return defaut;
  long long lu = 0;
  const char* last = texte.data() + texte.size();
  const char* first = texte.data() + (texte.front() == '+' ? 1 : 0);
  const auto [end, error] = std::from_chars(first, last, lu);
  std::string pourquoi;
  int secondes = defaut;
  if (end != last || (error != std::errc() && error != std::errc::result_out_of_range)) {
    pourquoi = "pas un nombre entier de secondes";
  } else if (error == std::errc::result_out_of_range || lu < kMinTimeout || lu > kMaxTimeout) {
    const bool bas =
        error == std::errc::result_out_of_range ? texte.front() == '-' : lu < kMinTimeout;
    secondes = bas ? kMinTimeout : kMaxTimeout;
    pourquoi =
        "hors de " + std::to_string(kMinTimeout) + " à " + std::to_string(kMaxTimeout) + " s";
  } else {
    secondes = static_cast<int>(lu);
  }
  if (secondes < plancher) {
    pourquoi += std::string(pourquoi.empty() ? "" : ", et ") +
                "en dessous de l'attente la plus longue que le moteur fait exprès (" +
                std::to_string(plancher - kMargeReponse) +
                " s : une instruction, un verrou attendu) : un délai plus court la couperait "
                "comme une connexion perdue";
    secondes = plancher;
  }
  if (!pourquoi.empty()) {
    NommeReglage(file, cle, texte, pourquoi + " ; " + std::to_string(secondes) + " s pris");
  }
  return secondes;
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

BaseDonnees::BaseDonnees() : mVie(std::make_unique<VieConnexion>(*this)) {}
BaseDonnees::~BaseDonnees() {
  if (cnx_ && mConnected) BlocsIds::Rend(*this);
  // A handle left idle while its file was moved is freed without writing: looked at now.
  if (FermetureSansEcriture()) FermeSansEcrire();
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
  mTimeoutReponse = kDefaultAnswerTimeout;
  const std::string file = RacineChemin("QIRDRAN/BIN32/QIRWWWSRV.INI");
  std::error_code ec;
  mFichierModeles = file;
  mFichierModelesTrouve = std::filesystem::exists(file, ec);
  // A FIFO there would keep every read waiting for a writer; a folder would be read as no
  // template: either would connect with what the file was not meant to give.
  if (const std::string refus = FichierConfigurationRefuse(file); !refus.empty()) {
    throw VbError(kErrDatabase, refus);
  }
  if (!mFichierModelesTrouve) {
    EcritLog(2, "Modèles de connexion : aucun fichier de configuration (" + file +
                    " n'existe pas), modèles par défaut");
    return;
  }
  EcritLog(2, "Modèles de connexion : fichier de configuration " + file);
  mTimeoutConnexion = SecondesIni(file, "TimeoutConnexion", kDefaultConnectionTimeout);
  mTimeoutReponse = SecondesIni(file, "TimeoutReponse", kDefaultAnswerTimeout,
                                PlusLongueAttente() + kMargeReponse);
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
  // A server that stops answering an established session (a network that stalls) would hold the
  // engine for ever, with its transaction and locks: each answer is waited for a bounded time.
  for (const char* cle : {"READ_TIMEOUT", "WRITE_TIMEOUT"}) {
    if (mdbpbrand == kBrandMySql && !HasAttribute(cs, cle)) {
      cs = WithAttribute(cs, std::string(cle) + "=" + std::to_string(mTimeoutReponse));
    }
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

std::string BaseDonnees::RefusEcritureFichier() {
  if (mdbpbrand != kBrandSqlite) return "";
  // Asked once per session, not at every payslip of a batch: a file made read-only afterwards
  // still fails the store at its first write, with nothing written.
  if (Connected() && session::De(*this).ecriture_verifiee) return "";
  const EcritureSqlite ecriture = EcritureFichierSqlite(mNomBase);
  if (ecriture.Possible()) {
    if (Connected()) session::De(*this).ecriture_verifiee = true;
    return "";
  }
  // A file of several names, or a check that could not be made, is no matter of this user's
  // rights: the remedy for those is not given for it.
  mCauseEchec = ecriture.Refus() ? EchecConnexion::kLectureSeule : EchecConnexion::kAutre;
  std::string texte = TexteEcritureSqliteRefusee(mNomBase, ecriture);
  EcritLog(0, texte);
  return texte;
}

std::string BaseDonnees::AvecErreurBase(const std::string& texte) const {
  const std::string erreur = ErreurBase();
  if (erreur.empty() || texte.find(erreur) != std::string::npos) return texte;
  return texte + "\r\n" + erreur;
}

std::string BaseDonnees::TexteEchecInstruction(const std::string& cause) {
  return std::string(kTexteEchecInstruction) + "\r\n" + cause;
}

std::vector<std::string> PrendAvertissementsReglages() {
  std::lock_guard<std::mutex> garde(mutex_reglages);
  return std::exchange(AvertissementsEnAttente(), {});
}

}  // namespace remuvax
