// A full disk under the SQLite files of the tests, met by SQLite itself: a file system of SQLite
// (VFS) put in front of the system's and made the process's default, through which the SQLite
// driver opens its files, fails one write to a write-ahead journal (-wal) as a full disk fails it
// (SQLITE_FULL). The moment comes from the test's database: a trigger calls the SQL function
// remuvax_disque_plein(quand), which Installe adds to every SQLite connection the process opens
// from then on:
//   'commit'       the next write to a -wal file fails: the COMMIT that follows, a transaction's
//                  pages being written to the journal when it commits;
//   'instruction'  the pages the transaction changed are written to the journal at once, and that
//                  write fails: the statement that fired the trigger fails as one whose pages could
//                  not be written out of the cache, and SQLite rolls the transaction back.
// Only as many times as DisquePlein::Refus said; the calls after that do nothing.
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
  // Writes refused since Installe.
  static int Refusees();
};

}  // namespace remuvax::testing

#endif  // REMUVAX_TESTS_TESTING_DISQUE_PLEIN_H_
