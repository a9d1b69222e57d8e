// The ODBC layer's statements (Command): their parameters bound, their runs under their
// time-out, and their results read whole into memory. The connection they run on is in odbc.cc.
#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <sql.h>
#include <sqlext.h>

#include "runtime/db/odbc.h"
#include "runtime/db/odbc_interne.h"
#include "runtime/db/odbc_test_seam.h"
#include "runtime/db/odbc_valeurs.h"
#include "runtime/text.h"
#include "runtime/variant.h"
#include "runtime/vb_error.h"

namespace remuvax {

using namespace odbc_interne;
using namespace odbc_valeurs;
using odbc_test_seam::Appel;
using odbc_test_seam::Injecte;

namespace {

// The statements' driver calls that the tests' fault injection (odbc_test_seam.h) can make fail,
// each under a name of its own: the layer calls these, never the driver's own for them (the
// connection's are in odbc.cc). In a build without the test seams each is the driver's call alone.
// Of the calls made once per value or row, one stands for all (`compte`): the first binding of a
// run, the first column's description, the first two fetches and the first value read with
// SQLGetData of a result.
SQLRETURN DelaiRequete(SQLHSTMT h, int secondes, const Command& c) {
  return Injecte(Appel::kStatementAttr, &c.sql(), &c.params())
             ? SQL_ERROR
             : SQLSetStmtAttr(h, SQL_ATTR_QUERY_TIMEOUT, IntAttr(static_cast<SQLULEN>(secondes)),
                              0);
}
// The three calls of a statement that wait for the server go through `appelle` (the statement's
// Command::Appelle), the text a copy of its own.
template <typename Appelle>
SQLRETURN ExecuteTexte(SQLHSTMT h, std::string texte, const Command& c, Appelle appelle) {
  return Injecte(Appel::kExecute, &c.sql(), &c.params())
             ? SQL_ERROR
             : appelle([h, texte = std::move(texte)] {
                 return SQLExecDirect(h, Chars(texte), SQL_NTS);
               });
}
template <typename Appelle>
SQLRETURN Prepare(SQLHSTMT h, std::string texte, const Command& c, Appelle appelle) {
  return Injecte(Appel::kPrepare, &c.sql(), &c.params())
             ? SQL_ERROR
             : appelle(
                   [h, texte = std::move(texte)] { return SQLPrepare(h, Chars(texte), SQL_NTS); });
}
template <typename Appelle>
SQLRETURN ExecutePrepare(SQLHSTMT h, const Command& c, Appelle appelle) {
  return Injecte(Appel::kExecute, &c.sql(), &c.params()) ? SQL_ERROR
                                                         : appelle([h] { return SQLExecute(h); });
}
SQLRETURN NombreLignes(SQLHSTMT h, SQLLEN* lignes, const Command& c) {
  return Injecte(Appel::kRowCount, &c.sql(), &c.params()) ? SQL_ERROR : SQLRowCount(h, lignes);
}
SQLRETURN Lie(SQLHSTMT h, SQLUSMALLINT numero, ParamSlot& slot, const Command& c, bool compte) {
  return (compte && Injecte(Appel::kBind, &c.sql(), &c.params())) ? SQL_ERROR
                                                                  : BindSlot(h, numero, slot);
}
SQLRETURN NombreColonnes(SQLHSTMT h, SQLSMALLINT* colonnes, const Command& c) {
  return Injecte(Appel::kColumnCount, &c.sql(), &c.params()) ? SQL_ERROR
                                                             : SQLNumResultCols(h, colonnes);
}
SQLRETURN DecritColonne(SQLHSTMT h, SQLUSMALLINT numero, ColumnInfo& info, const Command& c,
                        bool compte) {
  return (compte && Injecte(Appel::kDescribe, &c.sql(), &c.params()))
             ? SQL_ERROR
             : DescribeColumn(h, numero, info);
}
SQLRETURN LigneSuivante(SQLHSTMT h, const Command& c, bool compte) {
  return (compte && Injecte(Appel::kFetch, &c.sql(), &c.params())) ? SQL_ERROR : SQLFetch(h);
}
// The value itself is read by ReadValue, which fails on its own: only the injected failure here.
bool LectureValeurInjectee(const Command& c) {
  return Injecte(Appel::kGetData, &c.sql(), &c.params());
}

}  // namespace

struct Command::Stmt : InstructionOdbc {
  bool prepared = false;
  int prepared_limit = -1;  // the time-out written into the prepared text; -1 when none is
  int query_timeout = -1;   // the statement's ODBC query time-out; -1 before it is first set
  bool open = false;        // a run began and its cursor was not closed yet (it failed midway)
  // One slot per parameter, in order. A deque, so that adding a parameter moves no slot the
  // driver already holds.
  std::deque<ParamSlot> params;
  // The result columns of the current preparation, known after its first execution: with SQLite
  // the driver settles the type of a computed column then, and keeps it for later executions.
  bool described = false;
  std::shared_ptr<const std::vector<ColumnInfo>> columns;
  std::vector<ColumnSlot> slots;  // one per column; bound where c_type is set
  size_t values_hint = 0;         // values of the previous result, to size the next one
};

Command::Command(Connection* connection, std::string sql)
    : connection_(connection), sql_(std::move(sql)) {
  if (connection_ == nullptr) throw VbError(kErrObjectNotSet);
}

Command::~Command() = default;

void Command::set_sql(std::string sql) {
  sql_ = std::move(sql);
  stmt_.reset();
}

size_t Command::AddParam(Param p) {
  params_.push_back(std::move(p));
  return params_.size() - 1;
}

namespace {
template <typename T>
Variant OrNull(const std::optional<T>& v) {
  return v ? Variant(*v) : Variant::Null();
}
}  // namespace

size_t Command::AddInteger(std::string name, std::optional<int64_t> value) {
  Variant v = Variant::Null();
  if (value) {
    v = (*value >= INT32_MIN && *value <= INT32_MAX) ? Variant(static_cast<int32_t>(*value))
                                                     : Variant(static_cast<double>(*value));
  }
  return AddParam(Param{std::move(name), ParamKind::kInteger, v});
}

size_t Command::AddAmount(std::string name, std::optional<Currency> value, int precision,
                          int scale) {
  return AddParam(Param{std::move(name), ParamKind::kAmount, OrNull(value), precision, scale});
}

size_t Command::AddDouble(std::string name, std::optional<double> value) {
  return AddParam(Param{std::move(name), ParamKind::kDouble, OrNull(value)});
}

size_t Command::AddText(std::string name, std::optional<std::string> value) {
  return AddParam(Param{std::move(name), ParamKind::kText, OrNull(value)});
}

size_t Command::AddDate(std::string name, std::optional<double> value) {
  return AddParam(
      Param{std::move(name), ParamKind::kDate, value ? Variant::Date(*value) : Variant::Null()});
}

size_t Command::AddDateTime(std::string name, std::optional<double> value) {
  return AddParam(Param{std::move(name), ParamKind::kDateTime,
                        value ? Variant::Date(*value) : Variant::Null()});
}

size_t Command::AddNull(std::string name, ParamKind kind) {
  return AddParam(Param{std::move(name), kind, Variant::Null()});
}

Param& Command::param(size_t index) {
  if (index >= params_.size()) throw VbError(kErrItemNotFound);
  return params_[index];
}

const Param& Command::param(size_t index) const {
  if (index >= params_.size()) throw VbError(kErrItemNotFound);
  return params_[index];
}

namespace {
thread_local uint64_t statements_run = 0;

// True for a statement whose first word is INSERT, UPDATE, DELETE or REPLACE.
bool IsWrite(std::string_view sql) {
  size_t i = 0;
  while (i < sql.size() && (sql[i] == ' ' || sql[i] == '\t' || sql[i] == '\r' || sql[i] == '\n'))
    ++i;
  std::string_view rest = sql.substr(i);
  for (std::string_view word : {"INSERT", "UPDATE", "DELETE", "REPLACE"}) {
    if (rest.size() > word.size() && EqualsNoCase(rest.substr(0, word.size()), word) &&
        (rest[word.size()] == ' ' || rest[word.size()] == '\t' || rest[word.size()] == '\r' ||
         rest[word.size()] == '\n')) {
      return true;
    }
  }
  return false;
}
}  // namespace

uint64_t StatementsRun() { return statements_run; }

int16_t Command::Appelle(const std::function<int16_t()>& appel) {
  return connection_->Appelle(appel, stmt_);
}

void Command::Run() {
  if (!connection_->is_open()) throw VbError(kErrObjectClosed);
  if (connection_->lost_in_transaction()) throw connection_->LostFailure();
  if (IsWrite(sql_)) connection_->AvantEcritureHorsTransaction();
  if (connection_->abandonnee())
    throw connection_->Failure(SQL_HANDLE_STMT, nullptr, "execute", &sql_);
  ++statements_run;
  if (!stmt_) {
    stmt_ = std::make_shared<Stmt>();
    if (!SQL_SUCCEEDED(stmt_->Allocate(connection_->h_))) {
      VbError e = connection_->Failure(SQL_HANDLE_DBC, connection_->native_handle(), "statement");
      stmt_.reset();
      throw e;
    }
  }
  SQLHSTMT h = stmt_->handle.get();
  if (stmt_->open) SQLFreeStmt(h, SQL_CLOSE);
  stmt_->open = true;
  // The session's limit serves most statements; one with another time-out carries its own in its
  // text, so that the session's does not move back and forth.
  const int limite = Attente(timeout_seconds_);
  const std::string limit_text = connection_->StatementTimePrefix(limite);
  if (stmt_->query_timeout != limite) {
    // A statement without its time-out could wait for ever on a lock.
    if (!SQL_SUCCEEDED(DelaiRequete(h, limite, *this))) {
      throw connection_->Failure(SQL_HANDLE_STMT, h, "query time-out", &sql_);
    }
    stmt_->query_timeout = limite;
  }
  auto text = [&] { return limit_text + sent_prefix_ + sql_; };
  auto appelle = [this](auto appel) { return Appelle(appel); };
  SQLRETURN rc;
  if (params_.empty() && !keep_prepared_) {
    // Sent once: its columns are described again for each run, since nothing is kept of them.
    stmt_->described = false;
    rc = ExecuteTexte(h, text(), *this, appelle);
  } else {
    const int prepared_limit = limit_text.empty() ? -1 : (limite < 0 ? 0 : limite);
    if (!stmt_->prepared || stmt_->prepared_limit != prepared_limit) {
      rc = Prepare(h, text(), *this, appelle);
      if (!SQL_SUCCEEDED(rc)) {
        stmt_->prepared = false;
        throw connection_->Failure(SQL_HANDLE_STMT, h, "prepare", &sql_);
      }
      stmt_->prepared = true;
      stmt_->prepared_limit = prepared_limit;
      // A new preparation is described again, and its parameters given to the driver again.
      stmt_->described = false;
      for (ParamSlot& slot : stmt_->params) slot.bound = false;
    }
    BindParams(h);
    rc = ExecutePrepare(h, *this, appelle);
  }
  const bool succeeded = SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA;
  if (!succeeded) {
    VbError e = connection_->Failure(SQL_HANDLE_STMT, h, "execute", &sql_);
    if (IsWrite(sql_)) connection_->CommitOutsideWrite(false);
    throw e;
  }
}

int64_t Command::Execute() {
  Run();
  SQLHSTMT h = stmt_->handle.get();
  SQLLEN rows = -1;
  // A count the driver cannot give reads as unknown (-1), as the callers already take it; the
  // statement ran, so nothing is raised, but the failure is remembered: a payslip does not go on
  // to be stored on it.
  if (sent_prefix_.empty() && !SQL_SUCCEEDED(NombreLignes(h, &rows, *this))) {
    connection_->Failure(SQL_HANDLE_STMT, h, "row count", &sql_);
    rows = -1;
  }
  SQLFreeStmt(h, SQL_CLOSE);
  stmt_->open = false;
  if (IsWrite(sql_)) connection_->CommitOutsideWrite(true);
  return rows;
}

void Command::BindParams(void* handle) {
  SQLHSTMT h = handle;
  while (stmt_->params.size() < params_.size()) stmt_->params.emplace_back();
  for (size_t i = 0; i < params_.size(); ++i) {
    ParamSlot& slot = stmt_->params[i];
    if (!FillParam(params_[i], slot)) continue;
    slot.bound = false;
    if (!SQL_SUCCEEDED(Lie(h, static_cast<SQLUSMALLINT>(i + 1), slot, *this, i == 0))) {
      throw connection_->Failure(SQL_HANDLE_STMT, h, "bind", &sql_);
    }
    slot.bound = true;
  }
}

void Command::DescribeResult(void* handle) {
  SQLHSTMT h = handle;
  // The buffers of a previous result must not be written into by this one.
  if (!stmt_->slots.empty()) SQLFreeStmt(h, SQL_UNBIND);
  stmt_->slots.clear();
  stmt_->columns.reset();
  // A failure leaves the statement undescribed: its next run describes it again, never reading
  // a result of no column (no row) for the rest of the session.
  SQLSMALLINT count = 0;
  if (!SQL_SUCCEEDED(NombreColonnes(h, &count, *this))) {
    throw connection_->Failure(SQL_HANDLE_STMT, h, "column count", &sql_);
  }
  auto columns = std::make_shared<std::vector<ColumnInfo>>();
  columns->reserve(static_cast<size_t>(count));
  for (SQLSMALLINT c = 1; c <= count; ++c) {
    ColumnInfo info;
    if (!SQL_SUCCEEDED(DecritColonne(h, static_cast<SQLUSMALLINT>(c), info, *this, c == 1))) {
      throw connection_->Failure(SQL_HANDLE_STMT, h, "describe", &sql_);
    }
    columns->push_back(std::move(info));
  }
  stmt_->slots.resize(columns->size());
  for (size_t c = 0; c < columns->size(); ++c) {
    ColumnSlot& slot = stmt_->slots[c];
    const ColumnInfo& info = (*columns)[c];
    slot.type = info.type;
    if (!connection_->fetches_bound_columns()) continue;
    const auto number = static_cast<SQLUSMALLINT>(c + 1);
    SQLLEN octets = 0;
    if (info.type == kTypeChar || info.type == kTypeVarChar || info.type == kTypeGuid) {
      if (!SQL_SUCCEEDED(
              SQLColAttribute(h, number, SQL_DESC_OCTET_LENGTH, nullptr, 0, nullptr, &octets))) {
        octets = 0;
      }
    }
    PlanColumn(info, octets, slot);
    if (slot.c_type != 0 && !SQL_SUCCEEDED(BindColumn(h, number, slot))) {
      // Read with SQLGetData instead, as a column without a buffer.
      slot.c_type = 0;
      slot.text.reset();
    }
  }
  stmt_->columns = std::move(columns);
  stmt_->described = true;
}

RowSet Command::Query() {
  Run();
  SQLHSTMT h = stmt_->handle.get();
  if (!stmt_->described) DescribeResult(h);
  const std::vector<ColumnSlot>& slots = stmt_->slots;
  const size_t width = slots.size();
  std::vector<Variant> values;
  values.reserve(std::max(width, std::min<size_t>(stmt_->values_hint, 4096)));
  auto fail = [&] { throw connection_->Failure(SQL_HANDLE_STMT, h, "fetch", &sql_); };
  size_t fetches = 0;
  bool get_data_compte = false;
  while (width > 0) {
    const SQLRETURN rc = LigneSuivante(h, *this, ++fetches <= 2);
    if (rc == SQL_NO_DATA) break;
    if (!SQL_SUCCEEDED(rc)) fail();
    for (size_t c = 0; c < width; ++c) {
      const auto number = static_cast<SQLUSMALLINT>(c + 1);
      const ColumnSlot& slot = slots[c];
      if (slot.c_type == 0 && !get_data_compte) {
        get_data_compte = true;
        if (LectureValeurInjectee(*this)) fail();
      }
      values.push_back(slot.c_type != 0 ? BoundValue(h, number, slot, fail)
                                        : ReadValue(h, number, slot.type, fail));
    }
  }
  SQLFreeStmt(h, SQL_CLOSE);
  stmt_->open = false;
  stmt_->values_hint = values.size();
  if (IsWrite(sql_)) connection_->CommitOutsideWrite(true);
  return RowSet(stmt_->columns, std::move(values));
}

}  // namespace remuvax
