/*
 * Implements the SQL helpers declared in sql.h: quoting of literals, column readers, loader
 * queries, prepared commands and the statement runners. Every runner goes through RunStatement,
 * which wraps its body in TrapVbError so that a raised VbError becomes a logged failure line, a
 * forced trace and a false result rather than an exception. Values that must be whole numbers,
 * such as counts and maximum ids, go through WholeNumber, which reads NULL, Empty, blank text and
 * the "NULL" placeholder as 0. Prepared commands come from the connection's cache: their
 * parameters are created only when the connection reports the statement as new, and their values
 * are overwritten on each call.
 */
#include "runtime/db/sql.h"

#include <charconv>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>

#include "runtime/error_path.h"
#include "runtime/log.h"
#include "runtime/text.h"
#include "runtime/vb_error.h"

namespace remuvax {
namespace {

bool IsTextType(int type) { return type == kTypeChar || type == kTypeVarChar; }

// The frame shared by the runners: a command on the connection, an optional transaction, the
// connection's errors cleared, the statement run by `body`. On failure the line "<failure> :
// <description>" is logged, the statement traced (forced), a transaction the runner began itself is
// rolled back, and false is returned.
template <typename Body>
bool RunStatement(BaseDonnees& db, const std::string& sql, const std::string& trace_name,
                  bool transaction, const std::string& failure, Body&& body) {
  // Declared outside the lambda so that the failure handler can trace it; it stays null when
  // constructing the Command threw, and then nothing is traced.
  std::unique_ptr<Command> cmd;
  // Taken before the begin, so that `entered` is set only when the begin really opened a level,
  // and so the handler can tell a transaction of its own from an enclosing one.
  int depth_before = db.TransactionDepth();
  bool entered = false;
  return TrapVbError(
      failure,
      [&] {
        cmd = std::make_unique<Command>(db.mCnx(), sql);
        // A begin refused leaves the connection in auto-commit, where the statement stands on
        // its own (as in the writers whose own begin was refused): nothing is then to commit.
        if (transaction) entered = db.BeginTransaction() && db.TransactionDepth() > depth_before;
        // Cleared after the begin, so the error list afterwards holds only what the statement and
        // its commit report.
        db.mCnx()->ClearErrors();
        body(*cmd);
        if (entered) {
          // Reset before the commit: when a refused commit throws EchecInstruction, the handler
          // then neither rolls back nor commits a level that has already ended.
          entered = false;  // ended here, whatever its answer
          // A commit refused stored nothing: the runner fails.
          if (!db.CommitTransaction()) throw EchecInstruction(db);
        }
      },
      [&](const VbError&) {
        if (cmd) db.TraceRequete(*cmd, trace_name, true);
        // A transaction of our own is undone; an enclosing one is left to its owner. Their answers
        // add nothing: the runner reports its failure either way.
        if (entered && depth_before == 0) db.RollbackTransaction();
        if (entered && depth_before > 0) (void)db.CommitTransaction();
      });
}

// The result of `sql` through the runner frame.
bool FirstRow(BaseDonnees& db, const std::string& sql, const std::string& name, RowSet& rs) {
  // No transaction is opened for a read. The whole result lands in `rs`, not only its first row.
  return RunStatement(db, sql, name, false, "Exécution requête " + name,
                      [&](Command& cmd) { rs = cmd.Query(); });
}

// Reads a value as an int64, with NULL, Empty, blank text and "NULL" all giving 0. Text is first
// read exactly, so " 42 " gives 42. "41.6" fails the exact read because it stops at the point, so
// it goes to ParseNumber and is rounded to nearest, giving 42. Values beyond 9e15 give nullopt,
// since a double no longer holds every integer past about 2^53.
std::optional<int64_t> WholeNumber(const Variant& v) {
  if (v.IsNull() || v.IsEmpty()) return 0;
  if (v.IsString()) {
    std::string t = TrimSpaces(v.string_value());
    if (t.empty() || t == "NULL") return 0;
    int64_t out = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), out);
    if (ec == std::errc() && end == t.data() + t.size()) return out;
    std::optional<double> d = ParseNumber(t);
    if (!d || std::fabs(*d) > 9.0e15) return std::nullopt;
    return static_cast<int64_t>(std::llround(*d));
  }
  try {
    // Integer division truncates toward zero, so an amount drops its fraction rather than being
    // rounded as the double path does.
    if (v.kind() == VarKind::kCurrency) {
      int64_t raw = v.currency_value().raw();
      return raw / Currency::kScale;
    }
    double d = v.ToDouble();
    if (std::fabs(d) > 9.0e15) return std::nullopt;
    return static_cast<int64_t>(std::llround(d));
  } catch (const VbError&) {
    return std::nullopt;
  }
}

}  // namespace

std::string DoubleApostrophe(std::string_view text) { return ReplaceAll(text, "'", "''"); }

std::string PointDecimal(std::string_view text) { return ReplaceAll(text, ",", "."); }

// Appended piece by piece: g++ 12 at -O3 warns falsely on "'" + std::string + "'".
std::string SqlChaine(std::string_view text) {
  std::string out = "'";
  out += DoubleApostrophe(text);
  out += '\'';
  return out;
}

std::string RemplaceCrLf(std::string_view text) { return ReplaceAll(text, "\r\n", "¤"); }

// --- Column readers ----------------------------------------------------------------------------

size_t RsCol::IndexIn(const RowSet& rs) const {
  if (by_index_) {
    // An index at or past the column count is reported like an unknown name, as kErrItemNotFound.
    if (index_ >= rs.column_count()) throw VbError(kErrItemNotFound);
    return index_;
  }
  std::optional<size_t> i = rs.ColumnIndex(name_);
  if (!i) throw VbError(kErrItemNotFound);
  return *i;
}

const Variant& RsCol::In(const RowSet& rs) const { return rs.Get(IndexIn(rs)); }

std::string RsCol::Label() const { return by_index_ ? std::to_string(index_) : name_; }

bool RsColExiste(const RowSet& rs, std::string_view name) {
  return rs.ColumnIndex(name).has_value();
}

namespace {

Variant ReadColumn(const RowSet& rs, const RsCol& col, const Variant& defaut, bool convert,
                   const char* routine) {
  std::optional<Variant> out;
  // The message is built by a lambda, so the label text is only assembled when a failure is
  // logged.
  TrapVbError([&] { return std::string(routine) + " : Colonne = " + col.Label(); },
              [&] {
                size_t index = col.IndexIn(rs);
                const Variant& v = rs.Get(index);
                // A NULL leaves `out` empty, so the caller's default is returned, just as after an
                // error.
                if (v.IsNull()) return;
                if (convert && IsTextType(rs.column(index).type)) {
                  out = Variant(RemplaceCrLf(v.ToText()));
                } else {
                  out = v;
                }
              });
  return out ? std::move(*out) : defaut;
}

}  // namespace

Variant getRsCol(const RowSet& rs, const RsCol& col, const Variant& defaut) {
  return ReadColumn(rs, col, defaut, true, "getRsCol");
}

Variant getRsColV(const RowSet& rs, const RsCol& col, const Variant& defaut) {
  return ReadColumn(rs, col, defaut, false, "getRsColV");
}

// Unlike getRsCol, nothing is trapped here: an unknown column or a value that is not a number
// raises to the caller.
Currency getRsColMontant(const RowSet& rs, const RsCol& col) { return MontantOuZero(col.In(rs)); }

Currency MontantOuZero(const Variant& value) {
  return value.IsNull() || value.IsEmpty() ? Currency() : value.ToCurrency();
}

std::string TexteLignesLues(const RowSet& rs) {
  std::string texte;
  for (size_t r = 0; r < rs.row_count(); ++r) {
    for (size_t c = 0; c < rs.column_count(); ++c) {
      const Variant& v = rs.At(r, c);
      std::string valeur = v.IsNull() ? "NULL" : v.ToText();
      // Numbers are written through Currency, so an integer 5 and a double 5.0 give the same text.
      if (!v.IsNull() && v.IsNumeric()) {
        try {
          valeur = MontantOuZero(v).ToString();
        } catch (const VbError&) {
          // Beyond an amount: its text stands.
        }
      }
      // The first value of a row gets no separator; for example, three columns give "a|b|c"
      // followed by "\n".
      texte += (c == 0 ? "" : "|") + valeur;
    }
    texte += "\n";
  }
  return texte;
}

// --- Queries of the loaders --------------------------------------------------------------------

RowSet LoaderQuery(BaseDonnees& db, const std::string& sql, const std::string& label, int timeout) {
  Command cmd(db.mCnx(), sql);
  cmd.set_timeout(timeout);
  // Traced before the run, so a statement that then raises has already been traced; no error is
  // trapped here.
  db.TraceRequete(cmd, label);
  return cmd.Query();
}

RowSet LoaderQuery(BaseDonnees& db, const std::string& sql, const std::vector<Param>& params,
                   const std::string& label, int timeout) {
  Command cmd(db.mCnx(), sql);
  cmd.set_timeout(timeout);
  for (const Param& p : params) cmd.AddParam(p);
  db.TraceRequete(cmd, label);
  return cmd.Query();
}

namespace {

// Parameters P1..Pn are added with 0 only when the command is new. On reuse, values are
// overwritten by position, so every call for the same SQL must pass the same number of keys as the
// first one did.
Command& AvecCles(Command& cmd, bool fresh, std::initializer_list<int64_t> keys, int timeout) {
  if (fresh) {
    for (size_t i = 0; i < keys.size(); ++i) cmd.AddInteger("P" + std::to_string(i + 1), 0);
  }
  size_t i = 0;
  for (int64_t key : keys) cmd.param(i++).value = Variant(static_cast<int32_t>(key));
  cmd.set_timeout(timeout);
  return cmd;
}

}  // namespace

Command& PreparedCommand(BaseDonnees& db, const std::string& sql,
                         std::initializer_list<int64_t> keys, int timeout) {
  // Checked before the connection is touched, so a missing connection raises error 91 instead of
  // dereferencing null.
  if (db.mCnx() == nullptr) throw VbError(kErrObjectNotSet);
  bool fresh = false;
  Command& cmd = db.mCnx()->Prepared(sql, &fresh);
  return AvecCles(cmd, fresh, keys, timeout);
}

Command& PreparedWriteCommand(BaseDonnees& db, const std::string& sql,
                              std::initializer_list<int64_t> keys, int timeout) {
  if (db.mCnx() == nullptr) throw VbError(kErrObjectNotSet);
  bool fresh = false;
  Command& cmd = db.mCnx()->PreparedWrite(sql, &fresh);
  return AvecCles(cmd, fresh, keys, timeout);
}

RowSet PreparedQuery(BaseDonnees& db, const std::string& sql, std::initializer_list<int64_t> keys,
                     const std::string& label, int timeout) {
  Command& cmd = PreparedCommand(db, sql, keys, timeout);
  db.TraceRequete(cmd, label);
  return cmd.Query();
}

// --- Runners -----------------------------------------------------------------------------------

bool SqlDelete(BaseDonnees& db, const std::string& table, const std::string& condition, bool log,
               bool transaction) {
  std::string sql = "DELETE FROM " + table;
  // An empty condition deletes every row of the table.
  if (!condition.empty()) sql += " WHERE " + condition;
  return RunStatement(db, sql, table, transaction, "Erreur delete : " + table, [&](Command& cmd) {
    int64_t rows = cmd.Execute();
    if (log) {
      // A negative count, meaning the driver gave none, is logged as 0.
      EcritLog(1, "Suppression " + table + " : " + std::to_string(rows < 0 ? 0 : rows) +
                      " enregistrements");
    }
  });
}

int64_t ExecuteRequete(BaseDonnees& db, const std::string& sql, const std::string& name, bool log,
                       bool transaction) {
  int64_t result = 0;
  bool ok =
      RunStatement(db, sql, name, transaction, "Exécution requête " + name, [&](Command& cmd) {
        int64_t rows = cmd.Execute();
        result = rows >= 0 ? rows : 0;
        if (log) {
          EcritLog(
              1, "Exécution requête " + name + " : " + std::to_string(result) + " enregistrements");
        }
      });
  // -1 keeps a failure apart from a statement that touched 0 rows.
  return ok ? result : -1;
}

int32_t SelectLigne(BaseDonnees& db, const std::string& sql, std::vector<std::string>& ligne,
                    const std::string& name) {
  RowSet rs;
  if (!FirstRow(db, sql, name, rs)) return kSelectEchec;
  if (rs.empty()) return kSelectAucuneLigne;
  const size_t n = rs.column_count();
  // One more entry than there are columns, with the last one left empty; for example, 3 columns
  // give 4 entries, of which indexes 0 to 2 are filled.
  ligne.assign(n + 1, std::string());
  for (size_t i = 0; i < n; ++i) {
    int type = rs.column(i).type;
    // NULL in text and date columns becomes the text "NULL", and in any other column "0".
    Variant defaut = (IsTextType(type) || type == kTypeDate) ? Variant("NULL") : Variant("0");
    Variant v = getRsCol(rs, i, defaut);
    // A value whose text cannot be produced leaves its entry as the empty string.
    try {
      ligne[i] = v.ToText();
    } catch (const VbError&) {
    }
  }
  return static_cast<int32_t>(n);
}

int32_t SelectLigneV(BaseDonnees& db, const std::string& sql, std::vector<Variant>& ligne,
                     const std::string& name) {
  RowSet rs;
  if (!FirstRow(db, sql, name, rs)) return kSelectEchec;
  if (rs.empty()) return kSelectAucuneLigne;
  const size_t n = rs.column_count();
  ligne.assign(n + 1, Variant());
  for (size_t i = 0; i < n; ++i) {
    // NULL becomes "" in a text column and a 16-bit 0 in every other column.
    Variant defaut = IsTextType(rs.column(i).type) ? Variant("") : Variant(int16_t{0});
    ligne[i] = getRsColV(rs, i, defaut);
  }
  return static_cast<int32_t>(n);
}

VbError EchecInstruction(const BaseDonnees& db) {
  const std::string cause = db.ErreurBase();
  // When the database gave no text, the generic description of kErrDatabase is used.
  return VbError(kErrDatabase, cause.empty() ? VbError::DescriptionOf(kErrDatabase) : cause);
}

int64_t SqlCount(BaseDonnees& db, const std::string& table, const std::string& condition,
                 const std::string& name) {
  std::string sql = "SELECT COUNT(*) FROM " + table;
  if (!condition.empty()) sql += " WHERE " + condition;
  // For example, "CODE = NULL" becomes "CODE is NULL", since a comparison with NULL by "=" matches
  // no row.
  sql = ReplaceAll(ReplaceAll(sql, "= NULL", "is NULL"), "=NULL", "is NULL");
  std::vector<std::string> ligne;
  // COUNT(*) always gives a row: none at all is a failure too.
  if (SelectLigne(db, sql, ligne, name) < 1) return -1;
  // The count arrives as text from SelectLigne and is read back as a whole number.
  std::optional<int64_t> count = WholeNumber(Variant(ligne[0]));
  if (!count) {
    EcritLog(0,
             "Exécution requête Count " + sql + " : " + VbError::DescriptionOf(kErrTypeMismatch));
    return -1;
  }
  return *count;
}

bool InitSessionOracle(BaseDonnees& db) {
  if (db.dbpbrand() != kBrandOracle) return true;
  // Runs in its own transaction and is logged at level 1; an empty name is passed as the label.
  return ExecuteRequete(db, "alter session set NLS_DATE_FORMAT='YYYY-MM-DD'", "", true, true) >= 0;
}

bool LireVersionScript(BaseDonnees& db) {
  std::vector<std::string> ligne;
  int32_t n = SelectLigne(
      db, "SELECT VERSION FROM QIRSCRIPTVERSION WHERE SCRIPT = 'ZUROD' order by VERSION DESC",
      ligne, "VERSION FROM QIRSCRIPTVERSION");
  if (n == kSelectEchec) return false;
  // Rows come highest version first, so the first column of the first row is the highest.
  // kSelectAucuneLigne gives 0.
  db.VersionScripts(n >= 1 ? Variant(ligne[0]).ToLong() : 0);
  return true;
}

int64_t LignesTrouvees(BaseDonnees& db, int64_t reported, const std::string& table,
                       const std::string& condition) {
  // A count above 0 is trusted as it stands; 0 or a negative count triggers the COUNT query.
  if (reported > 0) return reported;
  return SqlCount(db, table, condition, "Lignes " + table + " :");
}

bool SelectMaxId(BaseDonnees& db, const std::string& sql, const std::string& name,
                 int64_t& max_id) {
  RowSet rs;
  if (!FirstRow(db, sql, name, rs)) return false;
  // No row, or a row with no column, is read as NULL and therefore gives 0.
  Variant v = (rs.empty() || rs.column_count() == 0) ? Variant::Null() : rs.At(0, 0);
  std::optional<int64_t> value = WholeNumber(v);
  if (!value) {
    EcritLog(0, "Exécution requête " + name + " : " + VbError::DescriptionOf(kErrTypeMismatch));
    return false;
  }
  max_id = *value;
  return true;
}

bool SelectMaxIds(BaseDonnees& db, Command& cmd, const std::string& name,
                  std::vector<int64_t>& ids) {
  RowSet rs;
  // The caller's command runs outside RunStatement, so no transaction is opened and only the
  // failure line plus a forced trace mark an error.
  const bool lu = TrapVbError("Exécution requête " + name, [&] {
    db.mCnx()->ClearErrors();
    rs = cmd.Query();
  });
  if (!lu) {
    db.TraceRequete(cmd, name, true);
    return false;
  }
  // Sized and zeroed first: a failure partway leaves the earlier entries set and the later ones at
  // 0.
  ids.assign(rs.column_count(), 0);
  for (size_t i = 0; i < rs.column_count(); ++i) {
    // With no row, every column reads as NULL and gives 0.
    std::optional<int64_t> value = WholeNumber(rs.empty() ? Variant::Null() : rs.At(0, i));
    if (!value) {
      EcritLog(0, "Exécution requête " + name + " : " + VbError::DescriptionOf(kErrTypeMismatch));
      return false;
    }
    ids[i] = *value;
  }
  return true;
}

}  // namespace remuvax
