// The reference for the batch: what storing the batch's payslips costs at the least. Per
// situation, in one transaction, the reads a payslip needs (the batch's cancel flag and period,
// the situation with its person and pay state, its standing and entered items, its cumulative
// rows, sickness allowances and withholding rate, the ids in use) and the writes it leaves (lines,
// cumulative rows of the month and of the year, follow-up rows, the situation's snapshot, pay
// state, the batch's record), with the rows the engine stored for that situation. Through the
// databases' own client libraries (sqlite3, the MariaDB C client), every statement prepared once
// and its parameters bound once, without any computation of the engine.
#ifndef REMUVAX_BENCH_NATIVE_STORE_H_
#define REMUVAX_BENCH_NATIVE_STORE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace remuvax::bench {

// Where the reference connects: an SQLite file, or a MariaDB database on a server.
struct NativeTarget {
  std::string sqlite_file;  // set for SQLite
  std::string host, user, password, database;
  unsigned port = 0;
  bool compress = false;  // the client protocol's compression, as the engine's connection asks
};

// Counts of what the reference ran, for the benchmark's counters.
struct NativeCounts {
  uint64_t statements = 0;  // executions of prepared statements
  uint64_t commits = 0;
};

class NativeStore {
 public:
  virtual ~NativeStore() = default;
  // Stores every situation's payslip again, one transaction each, as a batch run does; the
  // catalogue is read once first, as the engine reads it once per batch. Throws
  // std::runtime_error with the database's text when a statement fails.
  virtual void StoreBatch() = 0;
  virtual NativeCounts counts() const = 0;
};

// Reads the rows the engine stored for the situations of the batch `batch` in period `period`
// (run the batch once first) and prepares the statements. Throws std::runtime_error when the
// database cannot be opened or holds no stored payslip for a situation.
std::unique_ptr<NativeStore> OpenNativeStore(const NativeTarget& target, int32_t batch,
                                             int32_t period,
                                             const std::vector<int32_t>& situations);

}  // namespace remuvax::bench

#endif  // REMUVAX_BENCH_NATIVE_STORE_H_
