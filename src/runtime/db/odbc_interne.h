// What the connection (odbc.cc) and its statements (odbc_instruction.cc) share: the owner of a
// driver handle, a text and a number as the driver takes them, a session's handles and a
// statement's handle kept with them. The ODBC layer's own header; nothing else includes it.
#ifndef REMUVAX_RUNTIME_DB_ODBC_INTERNE_H_
#define REMUVAX_RUNTIME_DB_ODBC_INTERNE_H_

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <sql.h>
#include <sqlext.h>

#include "runtime/db/odbc.h"

namespace remuvax::odbc_interne {

// Owns one ODBC handle and frees it exactly once.
template <SQLSMALLINT kType>
class OdbcHandle {
 public:
  OdbcHandle() = default;
  ~OdbcHandle() { Reset(); }
  OdbcHandle(const OdbcHandle&) = delete;
  OdbcHandle& operator=(const OdbcHandle&) = delete;

  // Allocates the handle under `parent` (null for an environment). Returns the ODBC result.
  SQLRETURN Allocate(SQLHANDLE parent) {
    Reset();
    return SQLAllocHandle(kType, parent, &h_);
  }
  void Reset() {
    if (h_ != SQL_NULL_HANDLE) SQLFreeHandle(kType, h_);
    h_ = SQL_NULL_HANDLE;
  }
  SQLHANDLE get() const { return h_; }
  explicit operator bool() const { return h_ != SQL_NULL_HANDLE; }
  // Gives the handle up without freeing it; its new owner frees it.
  SQLHANDLE Release() {
    SQLHANDLE h = h_;
    h_ = SQL_NULL_HANDLE;
    return h;
  }

 private:
  SQLHANDLE h_ = SQL_NULL_HANDLE;
};

using EnvHandle = OdbcHandle<SQL_HANDLE_ENV>;
using DbcHandle = OdbcHandle<SQL_HANDLE_DBC>;
using StmtHandle = OdbcHandle<SQL_HANDLE_STMT>;

inline SQLCHAR* Chars(const std::string& s) {
  return reinterpret_cast<SQLCHAR*>(const_cast<char*>(s.c_str()));
}

inline SQLPOINTER IntAttr(SQLULEN value) { return reinterpret_cast<SQLPOINTER>(value); }

}  // namespace remuvax::odbc_interne

namespace remuvax {

// Complete here: a statement's handle keeps its session's handles and hands itself to them.
struct Connection::Handles {
  odbc_interne::EnvHandle env;
  odbc_interne::DbcHandle dbc;
  bool connected = false;
  // Set when a call was given up (Connection::Surveille): from then on nothing reaches the driver
  // for this session but the frees, made aside once that call has returned.
  std::atomic<bool> abandonnee{false};
  std::mutex mutex;
  std::vector<SQLHANDLE> instructions;  // statements let go of since: freed before the connection
  Handles() = default;
  Handles(const Handles&) = delete;
  Handles& operator=(const Handles&) = delete;
  ~Handles() {
    for (SQLHANDLE instruction : instructions) SQLFreeHandle(SQL_HANDLE_STMT, instruction);
    // Given up during its opening, the connection may have been opened since.
    if (dbc && (connected || abandonnee)) SQLDisconnect(dbc.get());
  }
};

}  // namespace remuvax

namespace remuvax::odbc_interne {

// A statement's handle, with its session's handles kept alive for it: freed before them, or, the
// session given up, handed to them, to be freed aside with them.
struct InstructionOdbc {
  InstructionOdbc() = default;
  InstructionOdbc(const InstructionOdbc&) = delete;
  InstructionOdbc& operator=(const InstructionOdbc&) = delete;
  ~InstructionOdbc() {
    if (!connexion || !connexion->abandonnee || !handle) return;
    std::lock_guard<std::mutex> garde(connexion->mutex);
    connexion->instructions.push_back(handle.Release());
  }
  SQLRETURN Allocate(std::shared_ptr<Connection::Handles> session) {
    connexion = std::move(session);
    return handle.Allocate(connexion->dbc.get());
  }
  std::shared_ptr<Connection::Handles> connexion;
  StmtHandle handle;
};

}  // namespace remuvax::odbc_interne

#endif  // REMUVAX_RUNTIME_DB_ODBC_INTERNE_H_
