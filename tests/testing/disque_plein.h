// Refusals met by SQLite itself under the SQLite files of the tests. A file system of SQLite (VFS)
// put in front of the system's and made the process's default, through which the SQLite driver
// opens its files, fails one write to a write-ahead journal (-wal) as a full disk fails it
// (SQLITE_FULL) or as a file another program holds does (SQLITE_BUSY). The moment comes from the
// test's database: a trigger calls the SQL function remuvax_disque_plein(quand), which Installe
// adds to every SQLite connection the process opens from then on:
//   'commit'       the next write to a -wal file fails with a full disk: the COMMIT that follows,
//                  a transaction's pages being written to the journal when it commits;
//   'occupe'       every write to a -wal file answered busy until Refus is called again: SQLite
//                  refuses the COMMIT and keeps the transaction open, as it does when another
//                  program holds the file, once the driver's wait for it (its Timeout) ran out;
//   'instruction'  the pages the transaction changed are written to the journal at once, and that
//                  write fails: the statement that fired the trigger fails as one whose pages could
//                  not be written out of the cache, and SQLite rolls the transaction back;
//   'code:N'       the statement that fired it fails with SQLite's result code N, as SQLite fails
//                  it: 5 busy, 7 out of memory, 9 interrupted, 10 an I/O error, 13 a full disk
//                  (on 7 and 13 SQLite keeps the transaction when only the statement is undone).
//                  The driver runs a statement answered busy again until its Timeout: each run
//                  takes one of the refusals Refus allows.
// Only as many times as DisquePlein::Refus said; the calls after that do nothing. SQLite also
// refuses to prepare the next BEGINs or ROLLBACKs DisquePlein::RefuseTransaction names ("not
// authorized", SQLITE_AUTH): a refusal that leaves SQLite's transaction as it was.
//
//   testing::DisquePlein::Installe();   // before the engine opens its connection
//   testing::DisquePlein::Refus(1);
//   Exec("CREATE TRIGGER T AFTER INSERT ON QIRGPLIGNES WHEN NEW.IDSITU = 8003 "
//        "BEGIN SELECT remuvax_disque_plein('commit'); END");
#ifndef REMUVAX_TESTS_TESTING_DISQUE_PLEIN_H_
#define REMUVAX_TESTS_TESTING_DISQUE_PLEIN_H_

namespace remuvax::testing {

class DisquePlein {
 public:
  // Once per process; the connections opened before keep the system's file system.
  static void Installe();
  // The number of refusals the function may still give (0: none).
  static void Refus(int nombre);
  // The next `nombre` "BEGIN" or "ROLLBACK" (`instruction`) prepared on any connection opened
  // since Installe are refused (0: none).
  static void RefuseTransaction(const char* instruction, int nombre);
  // Writes, statements and transactions refused since Installe.
  static int Refusees();
};

}  // namespace remuvax::testing

#endif  // REMUVAX_TESTS_TESTING_DISQUE_PLEIN_H_
