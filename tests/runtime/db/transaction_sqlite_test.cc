// The engine's own transactions on SQLite, against refusals SQLite itself gives
// (testing/disque_plein.h): what a COMMIT, a statement, a BEGIN or a ROLLBACK SQLite refuses leaves
// stored, read on another connection, and what the connection sends after it.
#include "runtime/db/transaction_sqlite.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gtest/gtest.h"

#include "runtime/db/odbc.h"
#include "runtime/vb_error.h"
#include "testing/db_support.h"
#include "testing/disque_plein.h"

namespace remuvax {
namespace {

using testing::DisquePlein;

class TransactionSqliteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DisquePlein::Installe();
    base_ = testing::TestDatabase::Create(testing::DbKind::kSqlite);
    ASSERT_NE(base_, nullptr);
    // The driver runs a statement answered busy again for as long as its Timeout: short here.
    cnx_ = std::make_unique<Connection>();
    cnx_->Open(base_->ConnectionString() + ";Timeout=50");
    Command(cnx_.get(), "PRAGMA journal_mode = WAL").Query();
    // Each row may say what SQLite is to refuse once it is written (disque_plein.h).
    Command(cnx_.get(), "CREATE TABLE T (ID INTEGER, QUAND VARCHAR(20))").Execute();
    Command(cnx_.get(),
            "CREATE TRIGGER REFUS AFTER INSERT ON T WHEN NEW.QUAND IS NOT NULL "
            "BEGIN SELECT remuvax_disque_plein(NEW.QUAND); END")
        .Execute();
    Command(cnx_.get(), "CREATE TABLE AUTRE (ID INTEGER)").Execute();
    autre_ = std::make_unique<Connection>();
    autre_->Open(base_->ConnectionString() + ";Timeout=50");
  }
  void TearDown() override {
    DisquePlein::Refus(0);
    DisquePlein::RefuseTransaction("BEGIN", 0);
    DisquePlein::RefuseTransaction("ROLLBACK", 0);
  }

  // A one-statement write of row `id`; `quand` arms a refusal (DisquePlein::Refus(1) first).
  void Ecrit(int id, const char* quand = nullptr) {
    Command cmd(cnx_.get(), "INSERT INTO T (ID, QUAND) VALUES (?, ?)");
    cmd.AddInteger("id", id);
    cmd.AddText("quand", quand == nullptr ? std::nullopt : std::optional<std::string>(quand));
    cmd.Execute();
  }
  // The rows stored, read on another connection, then forgotten for the next case.
  std::vector<int64_t> Stockees() {
    std::vector<int64_t> ids;
    for (RowSet rs = Command(autre_.get(), "SELECT ID FROM T ORDER BY ID").Query(); !rs.AtEnd();
         rs.Next()) {
      ids.push_back(rs.Get(size_t{0}).ToLong());
    }
    Command(autre_.get(), "DELETE FROM T").Execute();
    return ids;
  }
  // A COMMIT SQLite answers busy, keeping the transaction (holding row 1) open, and the ROLLBACK
  // that follows refused: the state is unknown with a transaction open in SQLite.
  void EtatInconnuTransactionOuverte() {
    cnx_->BeginTransaction();
    DisquePlein::Refus(1);
    Ecrit(1, "occupe");
    DisquePlein::RefuseTransaction("ROLLBACK", 1);
    const int avant = DisquePlein::Refusees();
    EXPECT_THROW(cnx_->Commit(), VbError);
    DisquePlein::Refus(0);
    ASSERT_GT(DisquePlein::Refusees(), avant + 1);
    ASSERT_TRUE(cnx_->EtatTransactionInconnu());
    ASSERT_FALSE(cnx_->in_transaction());
  }

  std::unique_ptr<testing::TestDatabase> base_;
  std::unique_ptr<Connection> cnx_;
  std::unique_ptr<Connection> autre_;
};

// SQLite keeps open a transaction whose COMMIT it answers busy: the connection rolls it back at
// once, so that a one-statement write after it (a batch's record) is committed on its own instead
// of landing inside it and going with it.
TEST_F(TransactionSqliteTest, ACommitAnsweredBusyIsRolledBackBeforeTheNextWrite) {
  cnx_->BeginTransaction();
  Ecrit(1);
  DisquePlein::Refus(1);
  Ecrit(2, "occupe");
  const int avant = DisquePlein::Refusees();
  try {
    cnx_->Commit();
    ADD_FAILURE() << "COMMIT accepted";
  } catch (const VbError& e) {
    EXPECT_EQ(cnx_->errors().front().native & 0xFF, 5) << e.description();
  }
  EXPECT_GT(DisquePlein::Refusees(), avant);
  DisquePlein::Refus(0);
  EXPECT_FALSE(cnx_->in_transaction());
  EXPECT_FALSE(cnx_->EtatTransactionInconnu());
  Ecrit(3);
  EXPECT_EQ(Stockees(), std::vector<int64_t>{3});
}

// A statement of a transaction failing with a code on which SQLite may have rolled the whole
// transaction back (or only the statement), at a step whose failure the caller tolerates: the
// transaction is given up. Nothing more is sent in it, its commit fails and stores nothing, and
// the connection writes again once it ended.
TEST_F(TransactionSqliteTest, AStatementFailingOnACodeThatMayEndTheTransactionGivesItUp) {
  struct Cas {
    const char* quand;
    const char* nom;
  };
  const Cas cas[] = {{"code:5", "busy"},        {"code:7", "out of memory"},
                     {"code:9", "interrupted"}, {"code:10", "I/O error"},
                     {"code:13", "full disk"},  {"instruction", "full disk writing the journal"}};
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    cnx_->BeginTransaction();
    // A page of another table changed, which SQLite may write to the journal before the commit.
    Command(cnx_.get(), "INSERT INTO AUTRE (ID) VALUES (1)").Execute();
    Ecrit(1);
    // Enough for every run the driver makes of a statement answered busy.
    DisquePlein::Refus(1000);
    EXPECT_THROW(Ecrit(2, c.quand), VbError);
    DisquePlein::Refus(0);
    EXPECT_TRUE(cnx_->lost_in_transaction());
    // Sent, it would be committed on its own, or with the transaction's first part.
    EXPECT_THROW(Ecrit(3), VbError);
    EXPECT_THROW(cnx_->Commit(), VbError);
    EXPECT_NE(cnx_->errors().front().message.find("Transaction interrompue par la base de données"),
              std::string::npos)
        << cnx_->errors().front().message;
    EXPECT_FALSE(cnx_->in_transaction());
    EXPECT_EQ(Stockees(), std::vector<int64_t>{});
    EXPECT_EQ(Command(autre_.get(), "SELECT COUNT(*) FROM AUTRE").Query().Get(size_t{0}).ToLong(),
              0);
    Ecrit(4);
    EXPECT_EQ(Stockees(), std::vector<int64_t>{4});
  }
}

// A state left unknown with SQLite's transaction in fact open: a write outside a transaction is
// sent after a ROLLBACK that proves auto-commit, and not at all while SQLite refuses that
// ROLLBACK; a BEGIN is sent after that ROLLBACK too, and so is accepted.
TEST_F(TransactionSqliteTest, AnUnknownStateIsRolledBackBeforeAWriteOrABegin) {
  {
    SCOPED_TRACE("a write, the ROLLBACK accepted");
    EtatInconnuTransactionOuverte();
    Ecrit(2);
    EXPECT_FALSE(cnx_->EtatTransactionInconnu());
    EXPECT_EQ(Stockees(), std::vector<int64_t>{2});
  }
  {
    SCOPED_TRACE("a write, the ROLLBACK refused again");
    EtatInconnuTransactionOuverte();
    DisquePlein::RefuseTransaction("ROLLBACK", 1);
    try {
      Ecrit(2);
      ADD_FAILURE() << "written on an unknown state";
    } catch (const VbError& e) {
      EXPECT_NE(e.description().find("État de la transaction inconnu"), std::string::npos)
          << e.description();
    }
    EXPECT_TRUE(cnx_->EtatTransactionInconnu());
    // Then accepted: the write goes alone, the first transaction's row never.
    Ecrit(3);
    EXPECT_EQ(Stockees(), std::vector<int64_t>{3});
  }
  {
    SCOPED_TRACE("a BEGIN");
    EtatInconnuTransactionOuverte();
    cnx_->BeginTransaction();
    Ecrit(2);
    cnx_->Commit();
    EXPECT_EQ(Stockees(), std::vector<int64_t>{2});
  }
}

// A BEGIN SQLite refuses leaves the state unknown; a ROLLBACK SQLite refuses outside a
// transaction too, and is the rollback's failure.
TEST_F(TransactionSqliteTest, ARefusedBeginOrRollbackLeavesTheStateUnknown) {
  DisquePlein::RefuseTransaction("BEGIN", 1);
  EXPECT_THROW(cnx_->BeginTransaction(), VbError);
  EXPECT_FALSE(cnx_->in_transaction());
  EXPECT_TRUE(cnx_->EtatTransactionInconnu());
  Ecrit(1);
  EXPECT_FALSE(cnx_->EtatTransactionInconnu());
  cnx_->BeginTransaction();
  Ecrit(2);
  DisquePlein::RefuseTransaction("ROLLBACK", 1);
  EXPECT_THROW(cnx_->Rollback(), VbError);
  EXPECT_TRUE(cnx_->EtatTransactionInconnu());
  Ecrit(3);
  EXPECT_EQ(Stockees(), (std::vector<int64_t>{1, 3}));
}

#ifndef NDEBUG
// The protocol's state follows SQLite's answers; an answer the state does not allow (a COMMIT
// accepted with no transaction, a BEGIN accepted inside one) means the state no longer says what
// SQLite holds, and stops the program in a build with the debug checks.
TEST(TransactionSqliteEtatTest, ATransitionTheStateDoesNotAllowStopsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto accepte = [](const std::string&, bool) -> std::optional<TransactionSqlite::Refus> {
    return std::nullopt;
  };
  EXPECT_DEATH(
      {
        TransactionSqlite t(accepte);
        t.Valide();
      },
      "COMMIT accepté impossible depuis l'état aucune");
  EXPECT_DEATH(
      {
        TransactionSqlite t(accepte);
        t.Debute();
        t.Debute();
      },
      "BEGIN accepté impossible depuis l'état ouverte");
  TransactionSqlite t(accepte);
  t.Debute();
  EXPECT_TRUE(t.AbandonneSur({OdbcError{"HY000", 13, "database or disk is full"}}));
  EXPECT_EQ(t.etat(), EtatTransactionSqlite::kAbandonnee);
  EXPECT_FALSE(t.AbandonneSur({OdbcError{"HY000", 13, "database or disk is full"}}));
  EXPECT_DEATH(t.Debute(), "BEGIN accepté impossible depuis l'état abandonnée");
  EXPECT_TRUE(t.Annule());
  EXPECT_EQ(t.etat(), EtatTransactionSqlite::kAucune);
}
#endif

}  // namespace
}  // namespace remuvax
