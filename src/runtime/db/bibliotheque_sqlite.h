// The SQLite library that the SQLite driver loads into the process, set up before its first
// connection.
#ifndef REMUVAX_RUNTIME_DB_BIBLIOTHEQUE_SQLITE_H_
#define REMUVAX_RUNTIME_DB_BIBLIOTHEQUE_SQLITE_H_

namespace remuvax {

// Turns off SQLite's count of the memory it uses, once for the whole process, before SQLite
// starts. That count takes one lock of the whole process at every allocation and release of every
// connection: engines working in several threads of one process (a host's, or the benchmarks'
// runners) wait on each other's allocations, the one storing a payslip included, while holding
// the writers' turn. Nothing of the engine reads the count. True when the count is off; false
// when SQLite had already started (a host that used SQLite before keeps its own setting, and the
// engine works as before).
bool PrepareBibliothequeSqlite();

}  // namespace remuvax

#endif  // REMUVAX_RUNTIME_DB_BIBLIOTHEQUE_SQLITE_H_
