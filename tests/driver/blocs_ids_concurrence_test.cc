// Blocks of ids on the private server against sessions that end badly: a session holding ids (its
// block, or the rows a rerun deletes before storing again) rolls back or is killed while another
// session takes ids, and the ids each is given never meet rows the other committed, or rows that
// come back.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"

#include "driver/attentes_serveur.h"
#include "fixtures/fixture.h"
#include "runtime/db/base_donnees.h"
#include "runtime/db/blocs_ids.h"
#include "runtime/db/etat_session.h"
#include "runtime/db/odbc.h"
#include "runtime/db/sql.h"
#include "runtime/log.h"
#include "runtime/vb_error.h"
#include "testing/db_support.h"

namespace remuvax {
namespace {

using fixtures::Fixture;
using testing::Attentes;
using testing::Jusqua;

class BlocsIdsConcurrenceTest : public testing::DbTest {
 protected:
  struct Session {
    std::unique_ptr<BaseDonnees> db;
    std::unique_ptr<Transaction> transaction;
    int64_t id = 0;  // the server's connection id
  };

  void SetUp() override {
    DbTest::SetUp();
    LoadFixture(Fixture());
    lecteur_ = testing::OpenConnection(database());
    Command(lecteur_.get(), "SET SESSION TRANSACTION ISOLATION LEVEL READ COMMITTED").Execute();
  }

  Session Ouvre() {
    Session s;
    s.db = std::make_unique<BaseDonnees>();
    database().Configure(*s.db);
    EXPECT_TRUE(s.db->Connect()) << ReadLog();
    s.id = Command(s.db->mCnx(), "SELECT CONNECTION_ID()").Query().Get(size_t{0}).ToLong();
    return s;
  }

  // The start of a payslip's transaction.
  static void Debut(Session& s) {
    s.transaction = std::make_unique<Transaction>(*s.db);
    BlocsIds::Debut(*s.db);
  }

  // The first of `n` new ids of the lines of `periode`; -1 when none could be taken.
  static int64_t Prend(Session& s, int periode, int64_t n) {
    int64_t premier = -1;
    if (!BlocsIds::Reserve(*s.db, "QIRGPLIGNES", periode, n, premier)) return -1;
    return premier;
  }

  // Lines premier .. premier + n - 1 of `situ`; the server's refusal, or "".
  static std::string Insere(Session& s, int periode, int64_t premier, int64_t n, int situ) {
    std::string sql = "INSERT INTO QIRGPLIGNES (IDPERIODE, ID, IDSITU, NRUBRIQUE) VALUES ";
    for (int64_t id = premier; id < premier + n; ++id) {
      if (id > premier) sql += ", ";
      sql += "(" + std::to_string(periode) + ", " + std::to_string(id) + ", " +
             std::to_string(situ) + ", '1000')";
    }
    try {
      Command(s.db->mCnx(), sql).Execute();
      return "";
    } catch (const VbError& e) {
      return e.description();
    }
  }

  static void Valide(Session& s) {
    EXPECT_TRUE(s.transaction->Commit());
    s.transaction.reset();
  }

  // Rolls the session's transaction back (its ids given back as a payslip's are), or has the
  // server kill it from another connection and waits until the server has rolled its work back.
  void Termine(Session& s, bool tuee) {
    if (!tuee) {
      EXPECT_TRUE(s.transaction->Rollback());
      s.transaction.reset();
      BlocsIds::Annule(*s.db);
      return;
    }
    auto admin = testing::OpenConnection(database());
    Command(admin.get(), "KILL CONNECTION " + std::to_string(s.id)).Execute();
    bool partie = false;
    for (int i = 0; i < 3000 && !partie; ++i) {
      partie =
          Command(admin.get(), "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = " +
                                   std::to_string(s.id))
              .Query()
              .Get(size_t{0})
              .ToLong() == 0;
      if (!partie) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(partie) << "the killed session is still there";
    s.transaction.reset();
    s.db.reset();
  }

  // Prend on a thread of its own. When a session of the test's database comes to wait for a lock
  // before the ids are given (the other session's rows may be what it waits for), `si_attente`
  // runs, to end what it waits for; then the ids are given.
  int64_t PrendPendant(Session& s, int periode, int64_t n,
                       const std::function<void()>& si_attente) {
    std::atomic<bool> fini = false;
    int64_t premier = -1;
    const std::string log = log_path();
    std::thread t([&] {
      InitLog(log);
      premier = Prend(s, periode, n);
      fini = true;
    });
    auto admin = testing::OpenConnection(database());
    Attentes attentes(*admin, database().name());
    bool attend = false;
    Jusqua([&] {
      attend = !fini && (attentes.Nommes() > 0 || attentes.Lignes() > 0 || attentes.Longues() > 0);
      return fini || attend;
    });
    if (attend) si_attente();
    t.join();
    return premier;
  }

  std::set<int64_t> Ids(int periode) {
    RowSet rs = Command(lecteur_.get(),
                        "SELECT ID FROM QIRGPLIGNES WHERE IDPERIODE = " + std::to_string(periode))
                    .Query();
    std::set<int64_t> out;
    for (; !rs.AtEnd(); rs.Next()) out.insert(rs.Get(size_t{0}).ToLong());
    return out;
  }

  static void Ajoute(std::set<int64_t>& ids, int64_t premier, int64_t n) {
    for (int64_t id = premier; id < premier + n; ++id) ids.insert(id);
  }

  // A payslip of `n` lines of `situ` stored by `s` with no other session in the way: its ids are
  // none of `attendus`, which then holds them too.
  void StockeSeule(Session& s, int periode, int64_t n, int situ, std::set<int64_t>& attendus) {
    Debut(s);
    const int64_t premier = Prend(s, periode, n);
    ASSERT_GT(premier, 0) << ReadLog();
    EXPECT_EQ(Communs(attendus, premier, n), "");
    EXPECT_EQ(Insere(s, periode, premier, n, situ), "");
    Valide(s);
    Ajoute(attendus, premier, n);
  }

  // The ids of premier .. premier + n - 1 found in `ids`, as text ("" when none).
  static std::string Communs(const std::set<int64_t>& ids, int64_t premier, int64_t n) {
    std::string out;
    for (int64_t id = premier; id < premier + n; ++id) {
      if (ids.count(id) > 0) out += std::to_string(id) + " ";
    }
    return out;
  }

  std::unique_ptr<Connection> lecteur_;
};

TEST_P(BlocsIdsConcurrenceTest, NoIdOfASessionThatRollsBackOrDiesIsGivenTwice) {
  ASSERT_TRUE(BlocsIds::Geres(db()));
  constexpr int64_t n = 5;
  struct Cas {
    const char* nom;
    bool suppression;  // A holds committed rows it deleted, not a block of ids with new rows
    bool tuee;         // A is killed, not rolled back
    bool ancien;       // the committed rows were stored with their ids by an older engine
  };
  std::vector<Cas> cas;
  for (bool suppression : {false, true}) {
    for (bool tuee : {false, true}) {
      for (bool ancien : {false, true}) {
        cas.push_back({suppression ? (tuee ? "killed delete" : "rolled-back delete")
                                   : (tuee ? "killed block" : "rolled-back block"),
                       suppression, tuee, ancien});
      }
    }
  }
  int periode = 2700;
  for (const Cas& c : cas) {
    SCOPED_TRACE(std::string(c.nom) +
                 (c.ancien ? ", rows of an older engine" : ", rows stored by blocks"));
    // Each case its own numbering: the lines of a period of their own.
    ++periode;
    // Situation 1's then situation 2's lines, committed.
    if (c.ancien) {
      for (int id = 1; id <= 2 * n; ++id) {
        Exec("INSERT INTO QIRGPLIGNES (IDPERIODE, ID, IDSITU, NRUBRIQUE) VALUES (" +
             std::to_string(periode) + ", " + std::to_string(id) + ", " + (id <= n ? "1" : "2") +
             ", '1000')");
      }
    } else {
      Session stockage = Ouvre();
      Debut(stockage);
      const int64_t premier = Prend(stockage, periode, 2 * n);
      ASSERT_GT(premier, 0) << ReadLog();
      EXPECT_EQ(Insere(stockage, periode, premier, n, 1), "");
      EXPECT_EQ(Insere(stockage, periode, premier + n, n, 2), "");
      Valide(stockage);
    }
    std::set<int64_t> attendus = Ids(periode);
    ASSERT_EQ(attendus.size(), static_cast<size_t>(2 * n));

    Session a = Ouvre();
    Session b = Ouvre();
    Debut(a);
    bool a_finie = false;
    if (!c.suppression) {
      // A takes ids and stores rows with them, uncommitted; B takes ids meanwhile, without waiting
      // for A, and commits its rows.
      const int64_t a1 = Prend(a, periode, n);
      ASSERT_GT(a1, 0) << ReadLog();
      EXPECT_EQ(Insere(a, periode, a1, n, 3), "");
      Debut(b);
      const int64_t b1 = PrendPendant(b, periode, n, [&] {
        ADD_FAILURE() << "taking ids waited for another session's transaction";
        Termine(a, c.tuee);
        a_finie = true;
      });
      ASSERT_GT(b1, 0) << ReadLog();
      EXPECT_EQ(Communs(attendus, b1, n), "");
      EXPECT_TRUE(b1 + n <= a1 || b1 >= a1 + n) << "B was given ids A holds: " << b1 << ", " << a1;
      EXPECT_EQ(Insere(b, periode, b1, n, 4), "");
      Valide(b);
      Ajoute(attendus, b1, n);
      if (!a_finie) Termine(a, c.tuee);
      // A (or the same engine on a new connection) stores its payslip again; B stores another.
      if (c.tuee) a = Ouvre();
      StockeSeule(a, periode, n, 3, attendus);
      StockeSeule(b, periode, n, 4, attendus);
      EXPECT_EQ(attendus.size(), static_cast<size_t>(5 * n));
    } else {
      // A reruns situation 2: its lines deleted, uncommitted. B takes ids (it may wait for A's
      // delete); A then ends and the deleted lines are back.
      Command(a.db->mCnx(), "DELETE FROM QIRGPLIGNES WHERE IDPERIODE = " + std::to_string(periode) +
                                " AND IDSITU = 2")
          .Execute();
      Debut(b);
      const int64_t b1 = PrendPendant(b, periode, n, [&] {
        Termine(a, c.tuee);
        a_finie = true;
      });
      if (!a_finie) Termine(a, c.tuee);
      ASSERT_GT(b1, 0) << ReadLog();
      EXPECT_EQ(Ids(periode), attendus) << "the deleted lines are back";
      EXPECT_EQ(Communs(attendus, b1, n), "") << "B was given ids of rows that came back";
      EXPECT_EQ(Insere(b, periode, b1, n, 4), "");
      Valide(b);
      Ajoute(attendus, b1, n);
    }
    EXPECT_EQ(Ids(periode), attendus);
  }
}

// A try counted rolled back although its rows were committed (a COMMIT whose answer was lost, in
// an engine before the answer was asked for) gives its ids back, and the session ending gives its
// block back: the counter then stands behind ids stored. Harmless: the next block passes over the
// ids stored in it and starts after the largest.
TEST_P(BlocsIdsConcurrenceTest, ACounterLeftBehindStoredIdsGivesIdsAfterThem) {
  ASSERT_TRUE(BlocsIds::Geres(db()));
  constexpr int periode = 2750;
  constexpr int64_t n = 24;
  Session s = Ouvre();
  Debut(s);
  const int64_t premier = Prend(s, periode, n);
  ASSERT_GT(premier, 0) << ReadLog();
  EXPECT_EQ(Insere(s, periode, premier, n, 1), "");
  Valide(s);
  BlocsIds::Annule(*s.db);
  s.db->Disconnect();
  const std::string compteur =
      "SELECT PROCHAIN FROM QIRXBLOCSIDS WHERE NUMEROTATION = "
      "'QIRGPLIGNES." +
      std::to_string(periode) + "'";
  EXPECT_EQ(Command(lecteur_.get(), compteur).Query().Get(size_t{0}).ToLong(), premier);

  Session t = Ouvre();
  std::set<int64_t> attendus = Ids(periode);
  ASSERT_EQ(attendus.size(), static_cast<size_t>(n));
  Debut(t);
  EXPECT_EQ(Prend(t, periode, 5), premier + n);
  EXPECT_EQ(Insere(t, periode, premier + n, 5, 2), "");
  Valide(t);
}

// The counters' connection is a session of the engine as the payslip's is: it holds a lock of its
// own, named as every session's lock, which the server says its number holds. Killed, it is
// opened again for the next block with a new lock, and nobody holds the old one any more: a number
// the server gives again to another program cannot be taken for it.
TEST_P(BlocsIdsConcurrenceTest, TheCountersSessionHoldsALockOfItsOwn) {
  ASSERT_TRUE(BlocsIds::Geres(db()));
  constexpr int periode = 2760;
  Session s = Ouvre();
  Debut(s);
  ASSERT_GT(Prend(s, periode, 1), 0) << ReadLog();
  auto tenant = [&](const std::string& verrou) {
    return Command(lecteur_.get(), "SELECT IS_USED_LOCK(" + SqlChaine(verrou) + ")")
        .Query()
        .Get(size_t{0});
  };
  const session::Etat& etat = session::De(*s.db);
  ASSERT_TRUE(etat.compteurs);
  const SessionServeur premiere = etat.session_compteurs;
  const int64_t numero =
      Command(etat.compteurs.get(), "SELECT CONNECTION_ID()").Query().Get(size_t{0}).ToLong();
  EXPECT_EQ(premiere.id, numero);
  EXPECT_NE(numero, s.id);
  const std::string prefixe = "remuvax.session.";
  ASSERT_TRUE(premiere.verrou.starts_with(prefixe)) << premiere.verrou;
  const std::string hex = premiere.verrou.substr(prefixe.size());
  EXPECT_EQ(hex.size(), 16u) << premiere.verrou;
  EXPECT_TRUE(std::all_of(hex.begin(), hex.end(), [](char c) {
    return std::isxdigit(static_cast<unsigned char>(c));
  })) << premiere.verrou;
  EXPECT_NE(premiere.verrou, s.db->NomVerrouSession());
  Variant lu = tenant(premiere.verrou);
  ASSERT_FALSE(lu.IsNull());
  EXPECT_EQ(lu.ToLong(), numero);

  auto admin = testing::OpenConnection(database());
  Command(admin.get(), "KILL CONNECTION " + std::to_string(numero)).Execute();
  EXPECT_TRUE(Jusqua([&] { return tenant(premiere.verrou).IsNull(); }));
  // More ids than the block has left: a new block, asked for on a new connection.
  ASSERT_GT(Prend(s, periode, BlocsIds::kTaille), 0) << ReadLog();
  const SessionServeur seconde = session::De(*s.db).session_compteurs;
  EXPECT_NE(seconde.id, numero);
  EXPECT_NE(seconde.verrou, premiere.verrou);
  EXPECT_TRUE(seconde.verrou.starts_with(prefixe)) << seconde.verrou;
  lu = tenant(seconde.verrou);
  ASSERT_FALSE(lu.IsNull());
  EXPECT_EQ(lu.ToLong(), seconde.id);
  EXPECT_TRUE(tenant(premiere.verrou).IsNull());
  Valide(s);
}

INSTANTIATE_TEST_SUITE_P(Server, BlocsIdsConcurrenceTest,
                         ::testing::Values(testing::DbKind::kMariaDb), testing::DbKindName);

}  // namespace
}  // namespace remuvax
