// Shared support for database tests: the ODBC driver registry of the tests, a fresh SQLite file or
// a fresh MariaDB database per test, and a fixture that runs one test body on both.
//
//   class MyLoaderTest : public remuvax::testing::DbTest {};
//   TEST_P(MyLoaderTest, LoadsRows) {
//     Exec("CREATE TABLE T (ID INTEGER, LIB VARCHAR(20))");   // raw SQL, fails the test on error
//     EXPECT_TRUE(LoadSomething(db()));                       // db() is a connected BaseDonnees
//   }
//   REMUVAX_DB_TEST_SUITE(MyLoaderTest);
//
// The SQLite instantiation is named "Sqlite/MyLoaderTest...", the MariaDB one
// "Server/MyLoaderTest...": the server label of the test build picks the latter. Server tests fail
// (they do not skip) when the REMUVAX_TEST_MARIADB_* variables are missing.
#ifndef REMUVAX_TESTS_TESTING_DB_SUPPORT_H_
#define REMUVAX_TESTS_TESTING_DB_SUPPORT_H_

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"

#include "runtime/db/base_donnees.h"
#include "runtime/db/odbc.h"
#include "testing/test_env.h"

namespace remuvax::fixtures {
class Fixture;
}

namespace remuvax::testing {

// kStockMariaDb: the second private server, which compares table names with their case
// (lower_case_table_names = 0, the stock setting on Linux).
enum class DbKind { kSqlite, kMariaDb, kStockMariaDb };
// "SQLite" or "MariaDB": the parameter's part of a test name.
std::string DbKindName(const ::testing::TestParamInfo<DbKind>& info);
inline void PrintTo(DbKind kind, std::ostream* os) {
  *os << (kind == DbKind::kSqlite    ? "SQLite"
          : kind == DbKind::kMariaDb ? "MariaDB"
                                     : "StockMariaDB");
}

// Writes the tests' own odbcinst.ini (SQLite3, MariaDB and "MySQL ODBC 5.1 Driver") into a
// temporary folder and points ODBCSYSINI at it. Idempotent; every helper below calls it first.
void InstallOdbcDrivers();

// The coordinates of the private MariaDB server from REMUVAX_TEST_MARIADB_*.
struct MariaDbServer {
  std::string host, port, user, password, database, socket;
};
// Fails the current test (and returns false) when a variable is missing. With `stock`, the server
// started with lower_case_table_names = 0 (REMUVAX_TEST_MARIADB_CS_PORT and _CS_SOCKET).
bool GetMariaDbServer(MariaDbServer& server, bool stock = false);

// A fresh, empty database; a MariaDB one is dropped when the object dies.
class TestDatabase {
 public:
  static std::unique_ptr<TestDatabase> Create(DbKind kind);
  // A fresh database holding the tables and rows of `fixture`; null after a failure.
  static std::unique_ptr<TestDatabase> Create(DbKind kind, const fixtures::Fixture& fixture);
  ~TestDatabase();

  DbKind kind() const { return kind_; }
  // The SQLite file path, or the MariaDB database name.
  const std::string& name() const { return name_; }
  // Sets driver, host, port, user, password and, last, the name of `db`.
  void Configure(BaseDonnees& db) const;
  // A connection string for the database (driver named explicitly, UTF-8 on MariaDB).
  std::string ConnectionString() const;

 private:
  TestDatabase(DbKind kind, std::string name, MariaDbServer server);
  DbKind kind_;
  std::string name_;
  MariaDbServer server_;
};

// A second, independent connection to `database`, opened (raises VbError on failure).
std::unique_ptr<Connection> OpenConnection(const TestDatabase& database);

// The fixture: a fresh database of the parameter's kind and a connected BaseDonnees on it.
class DbTest : public ::testing::TestWithParam<DbKind> {
 protected:
  void SetUp() override;
  void TearDown() override;

  BaseDonnees& db() { return *db_; }
  TestDatabase& database() { return *database_; }
  bool IsSqlite() const { return GetParam() == DbKind::kSqlite; }
  // Runs statements on the test's connection; a failure fails the test.
  void Exec(const std::string& sql);
  void ExecAll(const std::vector<std::string>& statements);
  // A trigger `name` that refuses the statement `event` (INSERT, UPDATE, DELETE) on `table` when
  // `condition` holds, with the database's error "refus".
  void Refuse(const std::string& name, const std::string& event, const std::string& table,
              const std::string& condition = "1 = 1");
  // Creates the schema and writes the fixture's rows (fixtures::Fixture::Employer() for the small
  // employer, changed as the test needs).
  void LoadFixture(const fixtures::Fixture& fixture);
  // The whole result of `sql` on the test's connection.
  RowSet Query(const std::string& sql);
  // The log file of this test (trace level left as the test sets it).
  const std::string& log_path() const { return log_path_; }
  // The log's content since the test began.
  std::string ReadLog() const;

 private:
  std::unique_ptr<TestDatabase> database_;
  std::unique_ptr<BaseDonnees> db_;
  std::string log_path_;
};

}  // namespace remuvax::testing

// Instantiates a DbTest-derived suite on SQLite ("Sqlite/") and on MariaDB ("Server/").
#define REMUVAX_DB_TEST_SUITE(Suite)                                                               \
  INSTANTIATE_TEST_SUITE_P(Sqlite, Suite, ::testing::Values(::remuvax::testing::DbKind::kSqlite),  \
                           ::remuvax::testing::DbKindName);                                        \
  INSTANTIATE_TEST_SUITE_P(Server, Suite, ::testing::Values(::remuvax::testing::DbKind::kMariaDb), \
                           ::remuvax::testing::DbKindName)

#endif  // REMUVAX_TESTS_TESTING_DB_SUPPORT_H_
