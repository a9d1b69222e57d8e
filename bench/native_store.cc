/*
 * Stores a batch's payslips again through the SQLite or MariaDB client library directly, issuing
 * per payslip the reads and writes listed in Reference, so their cost can be measured on their
 * own. OpenNativeStore picks a Base for the target and hands it to Reference. Reference's
 * constructor loads into memory the period's stored lines, cumulative rows and follow-up rows of
 * the batch's situations, then prepares every statement once. StoreBatch then works situation by
 * situation inside one transaction each: it runs the payslip's reads, deletes the period's rows,
 * inserts the loaded rows again with fresh ids and updates the status tables, counting statements
 * and commits. Instruction hides each library's prepared statements and parameter binding behind
 * one interface.
 */
#include "native_store.h"

#include <mysql.h>
#include <sqlite3.h>
#include <strings.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <map>
#include <stdexcept>
#include <utility>

#include "payslip_reads.h"
#include "runtime/db/bibliotheque_sqlite.h"
#include "runtime/db/schema.h"

namespace remuvax::bench {
namespace {

// A value as the database gave it back.
struct Valeur {
  // kNull is the default, so a value that came back NULL keeps kNull with its other fields
  // untouched; only the field matching sorte is meaningful.
  enum class Sorte : uint8_t { kNull, kEntier, kReel, kTexte };
  Sorte sorte = Sorte::kNull;
  int64_t entier = 0;
  double reel = 0;
  std::string texte;
};
using Ligne = std::vector<Valeur>;

// A whole result kept in memory: column names in result order and, per row, one Valeur per column
// in that same order.
struct Lignes {
  std::vector<std::string> colonnes;
  std::vector<Ligne> lignes;

  // Case is ignored, so "idsitu" finds IDSITU; a missing column throws, which stops the set-up
  // instead of reading a wrong index.
  size_t Colonne(const std::string& nom) const {
    for (size_t c = 0; c < colonnes.size(); ++c) {
      if (strcasecmp(colonnes[c].c_str(), nom.c_str()) == 0) return c;
    }
    throw std::runtime_error("no column " + nom);
  }
};

// How a parameter is bound on MariaDB: an integer, or a text the server converts to its column's
// type (exact for decimals). SQLite binds each value as the storage class it was read with.
enum class Genre : uint8_t { kEntier, kTexte };

// Every failure of either library ends here: the statement is cut to its first 120 characters, and
// a null message becomes "?".
[[noreturn]] void Echec(const std::string& quoi, const char* texte) {
  throw std::runtime_error(quoi.substr(0, 120) + ": " + (texte == nullptr ? "?" : texte));
}

// One prepared statement, executed again with new parameter values.
class Instruction {
 public:
  virtual ~Instruction() = default;
  // Parameter indexes given to Entier and Met start at 0; each implementation converts them to its
  // library's numbering.
  virtual void Entier(size_t i, int64_t v) = 0;
  virtual void Met(size_t i, const Valeur& v) = 0;
  // Runs the statement and reads every value of every row of its result; returns the rows read.
  virtual size_t Execute() = 0;
  // Integer column c of the first row the last Execute read; 0 for NULL or no row.
  int64_t Premier(size_t c) const { return c < premiere_.size() ? premiere_[c] : 0; }
  uint64_t lu() const { return lu_; }

 protected:
  // The integers of the first row, one per column, with 0 for a NULL or non-integer column;
  // cleared at the start of each Execute.
  std::vector<int64_t> premiere_;
  uint64_t lu_ = 0;  // bytes and numbers read, so that no read is left out
};

// A connection of one dialect. Prepare receives a Genre per parameter, which only MariaDB uses;
// with an empty list every MariaDB parameter defaults to an integer.
class Base {
 public:
  virtual ~Base() = default;
  virtual std::unique_ptr<Instruction> Prepare(const std::string& sql,
                                               const std::vector<Genre>& genres) = 0;
  // A whole result, for the set-up.
  virtual Lignes Lit(const std::string& sql) = 0;
  virtual void Debut() = 0;
  virtual void Valide() = 0;
  // How the dialect replaces a row by its key: "INSERT OR REPLACE" or "REPLACE".
  virtual const char* Remplace() const = 0;
};

// --- SQLite -------------------------------------------------------------------------------------

class SqliteInstruction : public Instruction {
 public:
  // SQLITE_PREPARE_PERSISTENT tells SQLite the statement will be reused many times; a statement
  // that fails to compile throws with SQLite's message.
  SqliteInstruction(sqlite3* db, const std::string& sql) : db_(db) {
    if (sqlite3_prepare_v3(db, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                           &stmt_, nullptr) != SQLITE_OK) {
      Echec(sql, sqlite3_errmsg(db));
    }
  }
  ~SqliteInstruction() override { sqlite3_finalize(stmt_); }

  // SQLite numbers parameters from 1, hence the + 1. Bindings survive sqlite3_reset, so a
  // parameter that is not bound again keeps its last value.
  void Entier(size_t i, int64_t v) override {
    sqlite3_bind_int64(stmt_, static_cast<int>(i) + 1, v);
  }
  void Met(size_t i, const Valeur& v) override {
    const int k = static_cast<int>(i) + 1;
    switch (v.sorte) {
      case Valeur::Sorte::kNull:
        sqlite3_bind_null(stmt_, k);
        break;
      case Valeur::Sorte::kEntier:
        sqlite3_bind_int64(stmt_, k, v.entier);
        break;
      case Valeur::Sorte::kReel:
        sqlite3_bind_double(stmt_, k, v.reel);
        break;
      case Valeur::Sorte::kTexte:
        // The rows stay in memory for the store's life: no copy.
        sqlite3_bind_text(stmt_, k, v.texte.data(), static_cast<int>(v.texte.size()),
                          static_cast<sqlite3_destructor_type>(nullptr));
        break;
    }
  }

  // Each column is read by its stored type so that the values are really fetched: an integer adds
  // its value to lu_, a real adds 1 when non-zero, and text or blob adds its byte count after
  // being read as text.
  size_t Execute() override {
    size_t n = 0;
    premiere_.clear();
    int rc;
    while ((rc = sqlite3_step(stmt_)) == SQLITE_ROW) {
      const int colonnes = sqlite3_column_count(stmt_);
      for (int c = 0; c < colonnes; ++c) {
        int64_t entier = 0;
        switch (sqlite3_column_type(stmt_, c)) {
          case SQLITE_INTEGER:
            entier = sqlite3_column_int64(stmt_, c);
            lu_ += static_cast<uint64_t>(entier);
            break;
          case SQLITE_FLOAT:
            lu_ += static_cast<uint64_t>(sqlite3_column_double(stmt_, c) != 0);
            break;
          case SQLITE_NULL:
            break;
          default:
            sqlite3_column_text(stmt_, c);
            lu_ += static_cast<uint64_t>(sqlite3_column_bytes(stmt_, c));
        }
        // Only the first row fills premiere_; for a non-integer column entier stays 0.
        if (n == 0) premiere_.push_back(entier);
      }
      ++n;
    }
    // The reset comes before the error check, so the statement is ready to run again even when
    // Echec throws; rc already holds the step's outcome.
    sqlite3_reset(stmt_);
    if (rc != SQLITE_DONE) Echec(sqlite3_sql(stmt_), sqlite3_errmsg(db_));
    return n;
  }

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

class SqliteBase : public Base {
 public:
  explicit SqliteBase(const std::string& file) {
    // The library set up as the engine sets it, whichever of the two opens a file first.
    (void)PrepareBibliothequeSqlite();
    // Opened read-write without SQLITE_OPEN_CREATE, so a missing file fails instead of becoming an
    // empty database. db_ stays null only when SQLite cannot allocate the handle, and closing a
    // null handle does nothing.
    if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
      const std::string why = db_ == nullptr ? "out of memory" : sqlite3_errmsg(db_);
      sqlite3_close(db_);
      throw std::runtime_error(file + ": " + why);
    }
    // The engine's durability and waits: a write-ahead journal synced at every commit.
    sqlite3_busy_timeout(db_, 7500);
    Lit("PRAGMA journal_mode = WAL");
    Lit("PRAGMA synchronous = FULL");
    debut_ = std::make_unique<SqliteInstruction>(db_, "BEGIN");
    valide_ = std::make_unique<SqliteInstruction>(db_, "COMMIT");
  }
  // The two statements are finalized before sqlite3_close, which refuses to close a connection
  // that still has unfinalized statements.
  ~SqliteBase() override {
    debut_.reset();
    valide_.reset();
    sqlite3_close(db_);
  }

  std::unique_ptr<Instruction> Prepare(const std::string& sql, const std::vector<Genre>&) override {
    return std::make_unique<SqliteInstruction>(db_, sql);
  }

  // Reads a whole result for the set-up. Column names come from the prepared statement, so even an
  // empty result keeps its columns, which Reference needs to build its inserts.
  Lignes Lit(const std::string& sql) override {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
      Echec(sql, sqlite3_errmsg(db_));
    Lignes r;
    const int colonnes = sqlite3_column_count(stmt);
    for (int c = 0; c < colonnes; ++c) r.colonnes.emplace_back(sqlite3_column_name(stmt, c));
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
      Ligne l(static_cast<size_t>(colonnes));
      for (int c = 0; c < colonnes; ++c) {
        Valeur& v = l[static_cast<size_t>(c)];
        switch (sqlite3_column_type(stmt, c)) {
          case SQLITE_INTEGER:
            v.sorte = Valeur::Sorte::kEntier;
            v.entier = sqlite3_column_int64(stmt, c);
            break;
          case SQLITE_FLOAT:
            v.sorte = Valeur::Sorte::kReel;
            v.reel = sqlite3_column_double(stmt, c);
            break;
          case SQLITE_NULL:
            break;
          default:
            v.sorte = Valeur::Sorte::kTexte;
            v.texte.assign(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)),
                           static_cast<size_t>(sqlite3_column_bytes(stmt, c)));
        }
      }
      r.lignes.push_back(std::move(l));
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) Echec(sql, sqlite3_errmsg(db_));
    return r;
  }

  void Debut() override { debut_->Execute(); }
  void Valide() override { valide_->Execute(); }
  const char* Remplace() const override { return "INSERT OR REPLACE"; }

 private:
  sqlite3* db_ = nullptr;
  std::unique_ptr<Instruction> debut_, valide_;
};

// --- MariaDB ------------------------------------------------------------------------------------

bool EstEntier(enum_field_types t) {
  // These MySQL field types arrive as whole integers. Both the binary result buffers and Lit's
  // text rows use this test to choose an int64.
  return t == MYSQL_TYPE_TINY || t == MYSQL_TYPE_SHORT || t == MYSQL_TYPE_LONG ||
         t == MYSQL_TYPE_INT24 || t == MYSQL_TYPE_LONGLONG || t == MYSQL_TYPE_YEAR;
}

// A server-side prepared statement on the binary protocol. The library keeps the addresses of the
// buffers in tampons_ and colonnes_, so neither vector may be resized after binding.
class MariaInstruction : public Instruction {
 public:
  MariaInstruction(MYSQL* m, const std::string& sql, const std::vector<Genre>& genres) : sql_(sql) {
    stmt_ = mysql_stmt_init(m);
    if (stmt_ == nullptr) Echec(sql, mysql_error(m));
    if (mysql_stmt_prepare(stmt_, sql.data(), sql.size()) != 0) {
      // The message is copied before mysql_stmt_close frees the statement that owns it.
      const std::string why = mysql_stmt_error(stmt_);
      mysql_stmt_close(stmt_);
      Echec(sql, why.c_str());
    }
    // The parameters' buffers, bound once: an execution only refills them.
    const size_t n = mysql_stmt_param_count(stmt_);
    params_.assign(n, MYSQL_BIND{});
    tampons_ = std::vector<Tampon>(n);
    for (size_t i = 0; i < n; ++i) {
      Tampon& t = tampons_[i];
      // Parameters beyond the given genres, or all of them when the list is empty, are bound as
      // integers. Text parameters start with a 256-byte buffer, more than any int64 Entier writes.
      t.genre = i < genres.size() ? genres[i] : Genre::kEntier;
      if (t.genre == Genre::kTexte) t.texte.resize(256);
    }
    LieParametres();
    // The result's columns, bound once in their own types.
    MYSQL_RES* meta = mysql_stmt_result_metadata(stmt_);
    // Null metadata means a statement with no result set, such as INSERT, UPDATE or DELETE;
    // colonnes_ then stays empty and Execute fetches nothing.
    if (meta != nullptr) {
      const unsigned colonnes = mysql_num_fields(meta);
      MYSQL_FIELD* champs = mysql_fetch_fields(meta);
      resultats_.assign(colonnes, MYSQL_BIND{});
      colonnes_ = std::vector<Colonne>(colonnes);
      for (unsigned c = 0; c < colonnes; ++c) {
        Colonne& col = colonnes_[c];
        MYSQL_BIND& b = resultats_[c];
        b.is_null = &col.nul;
        b.error = &col.erreur;
        b.length = &col.longueur;
        const enum_field_types t = champs[c].type;
        // Integers are fetched as 64-bit, reals as double and dates into MYSQL_TIME; every other
        // type is fetched as text.
        if (EstEntier(t)) {
          b.buffer_type = MYSQL_TYPE_LONGLONG;
          b.buffer = &col.entier;
        } else if (t == MYSQL_TYPE_DOUBLE || t == MYSQL_TYPE_FLOAT) {
          b.buffer_type = MYSQL_TYPE_DOUBLE;
          b.buffer = &col.reel;
        } else if (t == MYSQL_TYPE_DATE || t == MYSQL_TYPE_DATETIME || t == MYSQL_TYPE_TIMESTAMP) {
          b.buffer_type = t;
          b.buffer = &col.temps;
        } else {
          // Decimals come as their text; long texts are cut at 64 KiB (none is that long here).
          col.texte.resize(std::min<unsigned long>(champs[c].length + 1, 65536));
          b.buffer_type = MYSQL_TYPE_STRING;
          b.buffer = col.texte.data();
          b.buffer_length = col.texte.size();
        }
        // entier_lu decides whether a fetched value counts in lu_ and premiere_ as its integer or
        // as its length.
        col.entier_lu = EstEntier(t);
      }
      mysql_free_result(meta);
      if (mysql_stmt_bind_result(stmt_, resultats_.data()) != 0)
        Echec(sql, mysql_stmt_error(stmt_));
    }
  }
  ~MariaInstruction() override { mysql_stmt_close(stmt_); }

  // For a text parameter the integer is written as decimal digits: -1234 becomes "-1234" with
  // length 5.
  void Entier(size_t i, int64_t v) override {
    Tampon& t = tampons_.at(i);
    t.nul = 0;
    if (t.genre == Genre::kEntier) {
      t.entier = v;
    } else {
      const auto fin = std::to_chars(t.texte.data(), t.texte.data() + t.texte.size(), v).ptr;
      t.longueur = static_cast<unsigned long>(fin - t.texte.data());
    }
  }

  void Met(size_t i, const Valeur& v) override {
    Tampon& t = tampons_.at(i);
    switch (v.sorte) {
      case Valeur::Sorte::kNull:
        t.nul = 1;
        return;
      case Valeur::Sorte::kEntier:
        Entier(i, v.entier);
        return;
      case Valeur::Sorte::kReel:
      case Valeur::Sorte::kTexte:
        break;
    }
    t.nul = 0;
    // An integer parameter takes a real truncated toward zero (2.9 gives 2) or a text parsed by
    // std::stoll, which throws when the text does not start with a number.
    if (t.genre == Genre::kEntier) {
      t.entier =
          v.sorte == Valeur::Sorte::kReel ? static_cast<int64_t>(v.reel) : std::stoll(v.texte);
      return;
    }
    // A real bound as text is written by std::to_string with six decimals (2.5 becomes
    // "2.500000"); a text is sent as it was read.
    std::string texte = v.sorte == Valeur::Sorte::kReel ? std::to_string(v.reel) : std::string();
    const std::string& s = v.sorte == Valeur::Sorte::kReel ? texte : v.texte;
    if (s.size() > t.texte.size()) {
      // A longer text than any before: a larger buffer, bound again (once per size).
      t.texte.resize(s.size());
      LieParametres();
    }
    // Buffers only grow: a later, shorter text reuses the larger buffer, and only longueur
    // changes.
    std::memcpy(t.texte.data(), s.data(), s.size());
    t.longueur = static_cast<unsigned long>(s.size());
  }

  // Rows are fetched one by one from the server without storing the result. Reading up to
  // MYSQL_NO_DATA leaves the connection free for the next statement.
  size_t Execute() override {
    if (mysql_stmt_execute(stmt_) != 0) Echec(sql_, mysql_stmt_error(stmt_));
    premiere_.clear();
    if (colonnes_.empty()) return 0;
    size_t n = 0;
    for (;;) {
      const int rc = mysql_stmt_fetch(stmt_);
      if (rc == MYSQL_NO_DATA) break;
      // MYSQL_DATA_TRUNCATED is accepted, so a text longer than its buffer is kept cut instead of
      // failing the run.
      if (rc != 0 && rc != MYSQL_DATA_TRUNCATED) Echec(sql_, mysql_stmt_error(stmt_));
      for (const Colonne& c : colonnes_) {
        lu_ += c.nul ? 0
                     : static_cast<uint64_t>(c.entier_lu ? c.entier
                                                         : static_cast<int64_t>(c.longueur));
        if (n == 0) premiere_.push_back(c.nul || !c.entier_lu ? 0 : c.entier);
      }
      ++n;
    }
    return n;
  }

 private:
  // One parameter's storage. nul starts at 1, so a parameter that is never set is sent as NULL.
  struct Tampon {
    Genre genre = Genre::kEntier;
    int64_t entier = 0;
    std::vector<char> texte;
    unsigned long longueur = 0;
    my_bool nul = 1;
  };
  struct Colonne {
    int64_t entier = 0;
    double reel = 0;
    MYSQL_TIME temps{};
    std::vector<char> texte;
    unsigned long longueur = 0;
    my_bool nul = 0;
    my_bool erreur = 0;
    bool entier_lu = false;
  };

  // Points every MYSQL_BIND at its Tampon and hands the array to the statement. It must run again
  // whenever a text buffer is reallocated, or the old address would be used.
  void LieParametres() {
    for (size_t i = 0; i < params_.size(); ++i) {
      Tampon& t = tampons_[i];
      MYSQL_BIND& b = params_[i];
      b.is_null = &t.nul;
      if (t.genre == Genre::kEntier) {
        b.buffer_type = MYSQL_TYPE_LONGLONG;
        b.buffer = &t.entier;
      } else {
        b.buffer_type = MYSQL_TYPE_STRING;
        b.buffer = t.texte.data();
        b.buffer_length = t.texte.size();
        b.length = &t.longueur;
      }
    }
    if (!params_.empty() && mysql_stmt_bind_param(stmt_, params_.data()) != 0)
      Echec(sql_, mysql_stmt_error(stmt_));
  }

  std::string sql_;
  MYSQL_STMT* stmt_ = nullptr;
  std::vector<MYSQL_BIND> params_;
  std::vector<Tampon> tampons_;
  std::vector<MYSQL_BIND> resultats_;
  std::vector<Colonne> colonnes_;
};

class MariaBase : public Base {
 public:
  explicit MariaBase(const NativeTarget& cible) {
    m_ = mysql_init(nullptr);
    if (m_ == nullptr) throw std::runtime_error("mysql_init: out of memory");
    // The character set is chosen before connecting, so the session uses utf8mb4 from its first
    // request; compression is requested only when the target's flag asks for it.
    mysql_options(m_, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    if (cible.compress) mysql_options(m_, MYSQL_OPT_COMPRESS, nullptr);
    if (mysql_real_connect(m_, cible.host.c_str(), cible.user.c_str(), cible.password.c_str(),
                           cible.database.c_str(), cible.port, nullptr, 0) == nullptr) {
      const std::string why = mysql_error(m_);
      mysql_close(m_);
      throw std::runtime_error("MariaDB " + cible.host + ": " + why);
    }
    // Auto-commit off for the whole session: every payslip's statements form one transaction,
    // ended by its commit, without a request to begin it.
    if (mysql_autocommit(m_, 0) != 0) Echec("autocommit", mysql_error(m_));
  }
  ~MariaBase() override { mysql_close(m_); }

  std::unique_ptr<Instruction> Prepare(const std::string& sql,
                                       const std::vector<Genre>& genres) override {
    return std::make_unique<MariaInstruction>(m_, sql, genres);
  }

  // Runs a text-protocol query and stores the whole result. A null result with no fields is a
  // statement without rows and gives an empty Lignes; a null result with fields is an error.
  Lignes Lit(const std::string& sql) override {
    if (mysql_real_query(m_, sql.data(), sql.size()) != 0) Echec(sql, mysql_error(m_));
    MYSQL_RES* res = mysql_store_result(m_);
    Lignes r;
    if (res == nullptr) {
      if (mysql_field_count(m_) != 0) Echec(sql, mysql_error(m_));
      return r;
    }
    const unsigned colonnes = mysql_num_fields(res);
    MYSQL_FIELD* champs = mysql_fetch_fields(res);
    for (unsigned c = 0; c < colonnes; ++c) r.colonnes.emplace_back(champs[c].name);
    while (MYSQL_ROW row = mysql_fetch_row(res)) {
      const unsigned long* longueurs = mysql_fetch_lengths(res);
      Ligne l(colonnes);
      for (unsigned c = 0; c < colonnes; ++c) {
        if (row[c] == nullptr) continue;
        // Integer types become kEntier. Everything else, decimals and dates included, stays text
        // as the server sent it, and MariaInstruction later binds it as a text parameter without
        // loss.
        if (EstEntier(champs[c].type)) {
          l[c].sorte = Valeur::Sorte::kEntier;
          l[c].entier = std::stoll(row[c]);
        } else {
          l[c].sorte = Valeur::Sorte::kTexte;
          l[c].texte.assign(row[c], longueurs[c]);
        }
      }
      r.lignes.push_back(std::move(l));
    }
    mysql_free_result(res);
    return r;
  }

  // Nothing to send: with auto-commit off, the first statement after a commit opens the next
  // transaction.
  void Debut() override {}
  void Valide() override {
    if (mysql_commit(m_) != 0) Echec("COMMIT", mysql_error(m_));
  }
  const char* Remplace() const override { return "REPLACE"; }

 private:
  MYSQL* m_ = nullptr;
};

// --- The payslips -------------------------------------------------------------------------------

// The rows the engine stored for one situation.
struct Bulletin {
  // Pointers into Reference's loaded results. Those are filled once before grouping and never
  // changed, so the pointers stay valid for the store's life.
  std::vector<const Ligne*> lignes, suivi;
  const Ligne* cumul = nullptr;  // the month's cumulative row
  const Ligne* annee = nullptr;  // the year to date (month 0) after the month
};

// The reads of a payslip of the reference's own (the others: payslip_reads.h). The catalogue is in
// memory for the batch: the standing and entered items need no join with it.
constexpr char kElementsPermanents[] =
    "SELECT RUB, VALEUR, METH FROM QIRGPRUBAGENT WHERE IDSITU = ? ORDER BY RUB";
constexpr char kVariables[] =
    "SELECT NRUBRIQUE, NORDRE, BASE_E, TAUX_E, MONT_E, FONCTION, CCOUT, LIBELLE, PDEBUT, PFIN, ID, PREFDEBUT,"
    " PREFFIN FROM QIRGPVARIABLES WHERE IDSITU = ? ORDER BY NRUBRIQUE, NORDRE, ID";

// Chooses each column's binding from the schema: INTEGER and SMALLINT columns as integers, and
// every other column, including any column or table the schema does not know, as text.
std::vector<Genre> GenresDe(const std::string& table, const std::vector<std::string>& colonnes) {
  const TableDef* t = FindTable(table);
  std::vector<Genre> g;
  for (const std::string& c : colonnes) {
    const ColumnDef* d = t == nullptr ? nullptr : t->FindColumn(c);
    const bool entier =
        d != nullptr && (d->type == ColumnType::kInteger || d->type == ColumnType::kSmallInt);
    g.push_back(entier ? Genre::kEntier : Genre::kTexte);
  }
  return g;
}

// Joins names with ", ": {"A", "B"} gives "A, B", and an empty list gives an empty string.
std::string Liste(const std::vector<std::string>& colonnes) {
  std::string s;
  for (const std::string& c : colonnes) s += (s.empty() ? "" : ", ") + c;
  return s;
}

class Reference : public NativeStore {
 public:
  Reference(std::unique_ptr<Base> base, int32_t batch, int32_t period,
            std::vector<int32_t> situations)
      : base_(std::move(base)), batch_(batch), period_(period), situations_(std::move(situations)) {
    // Every load is limited by this subquery to the situations enrolled in the batch. Lines and
    // follow-up rows are ordered by IDSITU and ID, so each situation's rows keep their id order.
    const std::string lot =
        " IDSITU IN (SELECT IDSITU FROM QIRGPBATCHAGENT WHERE IDBATCH = " + std::to_string(batch) +
        ")";
    const std::string per = std::to_string(period);
    lignes_ = base_->Lit("SELECT * FROM QIRGPLIGNES WHERE IDPERIODE = " + per + " AND" + lot +
                         " ORDER BY IDSITU, ID");
    cumuls_ = base_->Lit("SELECT * FROM QIRGPCUMUL WHERE IDPERIODE = " + per + " AND" + lot);
    // The year-to-date rows live under month 0 of the period's year: period 2606 reads IDPERIODE
    // 2600.
    annees_ = base_->Lit("SELECT * FROM QIRGPCUMUL WHERE IDPERIODE = " + std::to_string(Mois0()) +
                         " AND" + lot);
    suivi_ = base_->Lit("SELECT * FROM QIRXETATSUIVI WHERE IDPERIODE = " + per + " AND" + lot +
                        " ORDER BY IDSITU, ID");
    // Groups a result's rows by their IDSITU column. For the cumulative results, a situation with
    // several rows keeps the last one.
    auto range = [](const Lignes& l, auto ajoute) {
      const size_t c = l.Colonne("IDSITU");
      for (const Ligne& r : l.lignes) ajoute(static_cast<int32_t>(r[c].entier), &r);
    };
    range(lignes_, [&](int32_t s, const Ligne* r) { bulletins_[s].lignes.push_back(r); });
    range(suivi_, [&](int32_t s, const Ligne* r) { bulletins_[s].suivi.push_back(r); });
    range(cumuls_, [&](int32_t s, const Ligne* r) { bulletins_[s].cumul = r; });
    range(annees_, [&](int32_t s, const Ligne* r) { bulletins_[s].annee = r; });
    // Each situation must already hold its lines and both cumulative rows, because Stocke rewrites
    // them; follow-up rows may be absent.
    for (int32_t s : situations_) {
      const Bulletin& b = bulletins_[s];
      if (b.cumul == nullptr || b.annee == nullptr || b.lignes.empty()) {
        throw std::runtime_error("no payslip stored for situation " + std::to_string(s) +
                                 ": run the batch first");
      }
    }
    // Prepared only now, because the insert statements take their column lists from the results
    // just loaded.
    Prepare();
  }

  // The catalogue and method reads run once per batch, not per payslip, and count as two
  // statements. at() cannot throw, since the constructor checked every situation.
  void StoreBatch() override {
    catalogue_->Entier(0, kEntreprise);
    catalogue_->Execute();
    methodes_->Entier(0, kEntreprise);
    methodes_->Execute();
    counts_.statements += 2;
    for (int32_t s : situations_) Stocke(s, bulletins_.at(s));
  }

  NativeCounts counts() const override { return counts_; }

 private:
  static constexpr int64_t kEntreprise = 1;
  // The period's month 0 (the year to date) and the month before, as the engine names them
  // (yymm: 2606 has 2600 and 2605).
  int32_t Mois0() const { return period_ / 100 * 100; }
  int32_t Annee() const { return 2000 + period_ / 100; }
  int32_t Mois() const { return period_ % 100; }

  void Prepare() {
    catalogue_ = base_->Prepare(
        "SELECT * FROM QIRGPRUB WHERE IDENTREPRISE IN (0, ?) ORDER BY CLERUB, IDENTREPRISE", {});
    methodes_ = base_->Prepare(
        "SELECT * FROM QIRGPRUBMETH WHERE IDENTREPRISE IN (0, ?) ORDER BY CLERUB, NORDRE", {});
    // The order of this list is the index Lis takes: 0 for kAnnulation through 7 for kIds.
    for (const char* sql : {kAnnulation, kSituation, kElementsPermanents, kVariables, kCumuls,
                            kIndemnites, kPrelevement, kIds}) {
      lectures_.push_back(base_->Prepare(sql, {}));
    }
    // The three tables Stocke rewrites, each cleared by situation and period before its rows are
    // inserted again.
    for (const std::string table : {"QIRGPLIGNES", "QIRGPCUMUL", "QIRXETATSUIVI"}) {
      effacements_.push_back(
          base_->Prepare("DELETE FROM " + table + " WHERE IDSITU = ? AND IDPERIODE = ?", {}));
    }
    // The month's cumulative row, and the year to date updated in place.
    cumul_ = base_->Prepare(Insertion("QIRGPCUMUL", cumuls_.colonnes, 1),
                            GenresDe("QIRGPCUMUL", cumuls_.colonnes));
    std::string maj = "UPDATE QIRGPCUMUL SET ";
    std::vector<std::string> colonnes;
    // The year-to-date update sets every loaded column except the keys. colonnes_annee_ keeps each
    // set column's index in the loaded row: columns ID, IDSITU, IDPERIODE, A, B give SET A = ?, B
    // = ? and {3, 4}, with the WHERE parameters at positions 2 and 3.
    for (size_t c = 0; c < annees_.colonnes.size(); ++c) {
      const std::string& n = annees_.colonnes[c];
      if (strcasecmp(n.c_str(), "ID") == 0 || strcasecmp(n.c_str(), "IDSITU") == 0 ||
          strcasecmp(n.c_str(), "IDPERIODE") == 0) {
        continue;
      }
      maj += (colonnes.empty() ? "" : ", ") + n + " = ?";
      colonnes.push_back(n);
      colonnes_annee_.push_back(c);
    }
    maj += " WHERE IDPERIODE = ? AND IDSITU = ?";
    annee_ = base_->Prepare(maj, GenresDe("QIRGPCUMUL", colonnes));
    // The situation's snapshot, copied by the database from the situation's row, replacing the
    // period's earlier one by its key (ID, IDPERIODE).
    const TableDef* histo = FindTable("QIRGPSITU_HISTO");
    const TableDef* situ = FindTable("QIRGPSITU");
    std::vector<std::string> communes;
    // Only columns present in both tables are copied, while ID and IDPERIODE come from the
    // parameters: the situation, the period, then the situation again for the WHERE.
    for (const ColumnDef& c : histo->columns) {
      if (c.name != "ID" && c.name != "IDPERIODE" && situ->FindColumn(c.name) != nullptr)
        communes.push_back(c.name);
    }
    histo_ = base_->Prepare(
        std::string(base_->Remplace()) + " INTO QIRGPSITU_HISTO (ID, IDPERIODE, " +
            Liste(communes) + ") SELECT ?, ?, " + Liste(communes) + " FROM QIRGPSITU WHERE ID = ?",
        {});
    etat_ = base_->Prepare(
        "UPDATE QIRXETATPAIE SET ETAT = 2, MAJ = 1 WHERE IDSITU = ? AND IDPERIODE = ?", {});
    agent_ = base_->Prepare(
        "UPDATE QIRGPBATCHAGENT SET STATUT = 0, MESSAGE = 'Calculé' WHERE IDBATCH = ? AND IDSITU = ?",
        {});
  }

  // Builds a multi-row insert: columns A, B with n = 2 give INSERT INTO T (A, B) VALUES
  // (?,?),(?,?).
  static std::string Insertion(const std::string& table, const std::vector<std::string>& colonnes,
                               size_t n) {
    std::string marques = "(";
    for (size_t c = 0; c < colonnes.size(); ++c) marques += c ? ",?" : "?";
    marques += ")";
    std::string sql = "INSERT INTO " + table + " (" + Liste(colonnes) + ") VALUES ";
    for (size_t r = 0; r < n; ++r) sql += (r ? "," : "") + marques;
    return sql;
  }

  // The insert of n rows of a table, prepared on first use of that count.
  Instruction& Insertions(std::map<size_t, std::unique_ptr<Instruction>>& cache,
                          const std::string& table, const Lignes& modele, size_t n) {
    // One statement per row count, so payslips with the same number of lines share it; the genres
    // repeat the columns' pattern once per row.
    std::unique_ptr<Instruction>& i = cache[n];
    if (!i) {
      std::vector<Genre> genres;
      for (size_t r = 0; r < n; ++r) {
        for (Genre g : GenresDe(table, modele.colonnes)) genres.push_back(g);
      }
      i = base_->Prepare(Insertion(table, modele.colonnes, n), genres);
    }
    return *i;
  }

  // Binds the rows from parameter 0 on, their ids going on from `id`.
  static void MetLignes(Instruction& ins, const Lignes& modele,
                        const std::vector<const Ligne*>& lignes, int64_t id) {
    // Parameters run row after row through every column. The ID column gets id + r + 1 instead of
    // the stored value, so id 100 gives 101 and 102 to two rows.
    const size_t colonne_id = modele.Colonne("ID");
    size_t p = 0;
    for (size_t r = 0; r < lignes.size(); ++r) {
      for (size_t c = 0; c < modele.colonnes.size(); ++c, ++p) {
        if (c == colonne_id) {
          ins.Entier(p, id + static_cast<int64_t>(r) + 1);
        } else {
          ins.Met(p, (*lignes[r])[c]);
        }
      }
    }
  }

  // Binds the keys from parameter 0 in the order given; that order must match the markers of the
  // read at position k.
  size_t Lis(size_t k, std::initializer_list<int64_t> cles) {
    Instruction& i = *lectures_[k];
    size_t p = 0;
    for (int64_t c : cles) i.Entier(p++, c);
    ++counts_.statements;
    return i.Execute();
  }

  // depuis lets the keys follow parameters already set, as with the year-to-date update's WHERE.
  void Ecris(Instruction& i, std::initializer_list<int64_t> cles, size_t depuis = 0) {
    size_t p = depuis;
    for (int64_t c : cles) i.Entier(p++, c);
    ++counts_.statements;
    i.Execute();
  }

  void Stocke(int32_t s, const Bulletin& b) {
    // For period 2606, per0 is 2600 and prec is 2605.
    const int64_t per = period_, per0 = Mois0(), prec = period_ - 1;
    base_->Debut();
    Lis(0, {batch_, per});
    Lis(1, {per, per, s});
    Lis(2, {s});
    Lis(3, {s});
    Lis(4, {s, per, per0, prec});
    Lis(5, {s, Annee(), Mois() - 1});
    Lis(6, {s});
    Lis(7, {per, s, per, s, s, per, s});
    // Statement 7 runs last among the reads. The first three integer columns of its first row
    // become the id bases for the lines, the cumulative row and the follow-up rows.
    const Instruction& ids = *lectures_[7];
    const int64_t id_lignes = ids.Premier(0), id_cumul = ids.Premier(1), id_suivi = ids.Premier(2);
    // The deletes run before the inserts, so the reinserted rows do not meet the rows already
    // stored for this period.
    for (const std::unique_ptr<Instruction>& effacement : effacements_)
      Ecris(*effacement, {s, per});
    MetLignes(*cumul_, cumuls_, {b.cumul}, id_cumul);
    ++counts_.statements;
    cumul_->Execute();
    for (size_t k = 0; k < colonnes_annee_.size(); ++k)
      annee_->Met(k, (*b.annee)[colonnes_annee_[k]]);
    // The month-0 row is updated in place; its WHERE parameters come after the set columns.
    Ecris(*annee_, {per0, s}, colonnes_annee_.size());
    // All lines go in one statement with as many rows as the payslip has; the constructor
    // guarantees at least one.
    Instruction& lignes = Insertions(insertions_lignes_, "QIRGPLIGNES", lignes_, b.lignes.size());
    MetLignes(lignes, lignes_, b.lignes, id_lignes);
    ++counts_.statements;
    lignes.Execute();
    // Skipped when there are none, since an insert of zero rows would end with VALUES and nothing
    // after it.
    if (!b.suivi.empty()) {
      Instruction& suivi = Insertions(insertions_suivi_, "QIRXETATSUIVI", suivi_, b.suivi.size());
      MetLignes(suivi, suivi_, b.suivi, id_suivi);
      ++counts_.statements;
      suivi.Execute();
    }
    Ecris(*histo_, {s, per, s});
    Ecris(*etat_, {s, per});
    Ecris(*agent_, {batch_, s});
    base_->Valide();
    ++counts_.commits;
  }

  // base_ is declared first so that it is destroyed last, after every prepared statement below is
  // finalized or closed on its connection.
  std::unique_ptr<Base> base_;
  int32_t batch_, period_;
  std::vector<int32_t> situations_;
  Lignes lignes_, cumuls_, annees_, suivi_;
  std::map<int32_t, Bulletin> bulletins_;
  std::unique_ptr<Instruction> catalogue_, methodes_;
  std::vector<std::unique_ptr<Instruction>> lectures_, effacements_;
  std::unique_ptr<Instruction> cumul_, annee_, histo_, etat_, agent_;
  std::vector<size_t> colonnes_annee_;
  std::map<size_t, std::unique_ptr<Instruction>> insertions_lignes_, insertions_suivi_;
  NativeCounts counts_;
};

}  // namespace

// An empty sqlite_file selects MariaDB with the target's host and credentials. A failure to open
// or load throws std::runtime_error.
std::unique_ptr<NativeStore> OpenNativeStore(const NativeTarget& target, int32_t batch,
                                             int32_t period,
                                             const std::vector<int32_t>& situations) {
  std::unique_ptr<Base> base;
  if (!target.sqlite_file.empty()) {
    base = std::make_unique<SqliteBase>(target.sqlite_file);
  } else {
    base = std::make_unique<MariaBase>(target);
  }
  return std::make_unique<Reference>(std::move(base), batch, period, situations);
}

}  // namespace remuvax::bench
