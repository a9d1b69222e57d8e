// Small routines for writing SQL text and reading results: quoting of literals, point decimals,
// column readers with a default for NULL, and ready-made statement runners that log their row
// counts and failures in one fixed way. The runners never raise: they log and return a failure.
#ifndef REMUVAX_RUNTIME_DB_SQL_H_
#define REMUVAX_RUNTIME_DB_SQL_H_

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/currency.h"
#include "runtime/db/attentes.h"
#include "runtime/db/base_donnees.h"
#include "runtime/db/odbc.h"
#include "runtime/error_path.h"
#include "runtime/variant.h"
#include "runtime/vb_error.h"

namespace remuvax {

// The text with every "'" doubled.
std::string DoubleApostrophe(std::string_view text);
// The text with every "," replaced by ".".
std::string PointDecimal(std::string_view text);
// The text as an SQL literal: "'" + DoubleApostrophe(text) + "'". Every value put between quotes
// in SQL goes through here (or is bound as a parameter).
std::string SqlChaine(std::string_view text);
// The text with every CR LF replaced by "¤", the line break of payslip texts.
std::string RemplaceCrLf(std::string_view text);

// A column of a result set, by name or by 0-based index.
class RsCol {
 public:
  RsCol(const char* name) : name_(name) {}         // NOLINT: implicit on purpose
  RsCol(std::string_view name) : name_(name) {}    // NOLINT
  RsCol(const std::string& name) : name_(name) {}  // NOLINT
  RsCol(int index) : index_(static_cast<size_t>(index)), by_index_(true) {}  // NOLINT
  RsCol(size_t index) : index_(index), by_index_(true) {}                    // NOLINT

  // The value in the current row of `rs`; raises VbError for an unknown column or no current row.
  const Variant& In(const RowSet& rs) const;
  // Index of the column in `rs`; raises VbError for an unknown column.
  size_t IndexIn(const RowSet& rs) const;
  // The name, or the index in decimal, for log lines.
  std::string Label() const;

 private:
  std::string name_;
  size_t index_ = 0;
  bool by_index_ = false;
};

// True when `rs` has a column of that name (compared without regard to case).
bool RsColExiste(const RowSet& rs, std::string_view name);
// The column's value in the current row, or `defaut` when it is NULL; text columns (types 129 and
// 200) come back as text with CR LF replaced by "¤". On error (unknown column, no current row) logs
// "getRsCol : Colonne = <col> : <description>" at level 0 and returns the default.
Variant getRsCol(const RowSet& rs, const RsCol& col, const Variant& defaut);
// As getRsCol, the value unconverted; its error line begins "getRsColV".
Variant getRsColV(const RowSet& rs, const RsCol& col, const Variant& defaut);

// The value of a numeric column of the current row as an amount, 0 when it is NULL. Raises VbError
// for an unknown column, no current row or a value that is not a number; logs nothing.
Currency getRsColMontant(const RowSet& rs, const RsCol& col);
// A value read from a numeric column as an amount, 0 when it is NULL (or Empty).
Currency MontantOuZero(const Variant& value);
// The rows of `rs` as text, a line each ending in "\n", its values separated by "|": a number (or
// a text that reads as one) as its amount, NULL as "NULL", any other value as its text. Two reads
// of the same rows give the same text whichever type the driver hands a column in.
std::string TexteLignesLues(const RowSet& rs);

// --- Queries of the loaders ---------------------------------------------------------------------

// Time-outs of the loaders' queries: kShortQueryTimeout and kLongQueryTimeout (attentes.h).

// Runs `sql` as a text command on the connection of `db` with `timeout` seconds, traced first under
// `label`, and returns its whole result. Raises VbError when there is no connection or the
// statement fails.
RowSet LoaderQuery(BaseDonnees& db, const std::string& sql, const std::string& label, int timeout);
// As LoaderQuery, with the statement's "?" parameters bound in order: every value that comes from a
// text the engine does not control (a formula, an entered key) reaches the statement this way.
RowSet LoaderQuery(BaseDonnees& db, const std::string& sql, const std::vector<Param>& params,
                   const std::string& label, int timeout);

// As LoaderQuery for a statement whose "?" are whole numbers (ids, periods): the statement is
// taken from the connection's prepared statements (Connection::Prepared), so that the database
// compiles it once per session, and run with `keys` in order.
RowSet PreparedQuery(BaseDonnees& db, const std::string& sql, std::initializer_list<int64_t> keys,
                     const std::string& label, int timeout);
// The prepared command of `sql` on the connection of `db` with `keys` as its whole-number
// parameters, ready to run. Raises VbError 91 when there is no connection.
Command& PreparedCommand(BaseDonnees& db, const std::string& sql,
                         std::initializer_list<int64_t> keys, int timeout);
// As PreparedCommand for a write whose count of rows is not needed (Connection::PreparedWrite).
Command& PreparedWriteCommand(BaseDonnees& db, const std::string& sql,
                              std::initializer_list<int64_t> keys, int timeout);

// Runs one statement of a row loop; a run-time error skips that statement only, so the field
// concerned keeps the value it had. Only a missing or unconvertible value is skipped: a database
// statement that fails inside it (a lookup) goes on up to the caller, whose load then fails.
template <typename Statement>
void SkipOnError(Statement&& statement) {
  try {
    std::forward<Statement>(statement)();
  } catch (const VbError& e) {
    if (EchecRequete(e)) throw;
  }
}

// --- Runners ------------------------------------------------------------------------------------

// The runners below clear the connection's error list, run one statement on db.mCnx() and, on
// failure, log their failure line at level 0, trace the statement (forced) and return the failure
// result. With `transaction` set, the statement runs inside BeginTransaction/CommitTransaction;
// when the runner began the transaction itself and the statement fails, it rolls it back.

// "DELETE FROM <table>[ WHERE <condition>]". With `log`, logs "Suppression <table> : <n>
// enregistrements" at level 1. Failure: "Erreur delete : <table> : <description>", false.
[[nodiscard]] bool SqlDelete(BaseDonnees& db, const std::string& table,
                             const std::string& condition, bool log, bool transaction);
// Runs `sql` and returns the rows affected (0 when the driver reports no count). With `log`, logs
// "Exécution requête <name> : <n> enregistrements" at level 1. Failure: "Exécution requête <name> :
// <description>", -1.
[[nodiscard]] int64_t ExecuteRequete(BaseDonnees& db, const std::string& sql,
                                     const std::string& name, bool log, bool transaction);
// What SelectLigne and SelectLigneV return when the statement ran and found no row, and when it
// failed: a failure is never "no row".
inline constexpr int32_t kSelectAucuneLigne = -1;
inline constexpr int32_t kSelectEchec = -2;
// Runs `sql` and puts the first row's columns as text into `ligne` (n + 1 entries, the last one
// empty): NULL gives "NULL" for text and date columns (129, 200, 133) and "0" for the others.
// Returns n; kSelectAucuneLigne when the statement found no row (nothing logged, `ligne`
// untouched); kSelectEchec when it failed ("Exécution requête <name> : <description>" logged, the
// cause in the connection's error list).
[[nodiscard]] int32_t SelectLigne(BaseDonnees& db, const std::string& sql,
                                  std::vector<std::string>& ligne, const std::string& name);
// As SelectLigne with the values themselves: NULL gives "" for text (129, 200) and the integer 0
// for every other type.
[[nodiscard]] int32_t SelectLigneV(BaseDonnees& db, const std::string& sql,
                                   std::vector<Variant>& ligne, const std::string& name);
// The error to raise for a statement whose runner reported its failure (kSelectEchec, false): the
// database's answer (BaseDonnees::ErreurBase) as its description.
VbError EchecInstruction(const BaseDonnees& db);
// "SELECT COUNT(*) FROM <table>[ WHERE <condition>]", with "= NULL" and "=NULL" turned into
// "is NULL". Returns the count, or -1 on failure.
[[nodiscard]] int64_t SqlCount(BaseDonnees& db, const std::string& table,
                               const std::string& condition, const std::string& name);
// On an Oracle connection sets the session's date format; true elsewhere, nothing run.
[[nodiscard]] bool InitSessionOracle(BaseDonnees& db);
// Reads the highest version of the stored script into the connection's script version
// (BaseDonnees::VersionScripts; 0 when the table holds none). False, the version left as it was,
// when the statement fails: a version that could not be read is never 0. A version that is not a
// number raises VbError 13.
[[nodiscard]] bool LireVersionScript(BaseDonnees& db);

// The rows an UPDATE touched, read as the rows it found: `reported`, the driver's count, when above
// 0; otherwise the rows of `table` matching `condition` (some drivers count only the rows whose
// values changed, so an update that writes the stored values again reports 0). -1 when that count
// fails.
[[nodiscard]] int64_t LignesTrouvees(BaseDonnees& db, int64_t reported, const std::string& table,
                                     const std::string& condition);

// For new row ids: runs `sql`, a query of one value such as "SELECT MAX(ID) FROM T", and stores the
// value as a whole number in `max_id`. NULL (whatever type the driver reports for it), no row, an
// empty text and the "NULL" placeholder all give 0. Returns false, after the runners' failure line
// "Exécution requête <name> : <description>", when the statement fails or the value is not a
// number.
[[nodiscard]] bool SelectMaxId(BaseDonnees& db, const std::string& sql, const std::string& name,
                               int64_t& max_id);
// As SelectMaxId for a prepared command of one row holding several such values, stored in `ids`
// in column order.
[[nodiscard]] bool SelectMaxIds(BaseDonnees& db, Command& cmd, const std::string& name,
                                std::vector<int64_t>& ids);

}  // namespace remuvax

#endif  // REMUVAX_RUNTIME_DB_SQL_H_
