// A program that hands a connection to the closings' owner and ends at once, for the test of the
// owner's wait at the program's end (fermetures_test.cc): a process of its own, whose end runs
// nothing of the tests' (their folders are removed at a test program's end).
//
//   fermeture_fin_programme <SQLite file> <milliseconds>
//
// Opens the file in write-ahead mode, writes a table, hands the connection to Fermetures with each
// closing slowed down by the milliseconds given, and returns 0; 2 when the file could not be
// written, 3 when it has no journal file beside it while the connection is open.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "runtime/db/fermetures.h"
#include "runtime/db/odbc.h"
#include "runtime/vb_error.h"

int main(int argc, char** argv) {
  using remuvax::Command;
  using remuvax::Connection;
  if (argc != 3) return 1;
  const std::string base = argv[1];
  auto cnx = std::make_unique<Connection>();
  try {
    cnx->Open("DRIVER=SQLite3;DATABASE=" + base);
    Command(cnx.get(), "PRAGMA journal_mode = WAL").Query();
    Command(cnx.get(), "CREATE TABLE ECRITE (A INTEGER)").Execute();
  } catch (const remuvax::VbError&) {
    return 2;
  }
  if (!std::filesystem::exists(base + "-wal")) return 3;
  remuvax::Fermetures::Retarde(std::chrono::milliseconds(std::atoi(argv[2])));
  remuvax::Fermetures::Ferme(std::move(cnx));
  return 0;
}
