// The engine's own transaction protocol on SQLite. SQLite's driver stays in auto-commit and the
// connection sends BEGIN, COMMIT and ROLLBACK itself; this object decides what to send and keeps
// what SQLite's answers prove of its transaction, in one state:
//
//   none       SQLite is in auto-commit: a ROLLBACK or a COMMIT it accepted, or a ROLLBACK it
//              answered "no transaction is active", proved it.
//   open       a BEGIN SQLite accepted proved that no transaction was open before it and that
//              the statements since are inside this one.
//   given up   a statement of the transaction failed with a code on which SQLite may have rolled
//              the whole transaction back by itself (busy, out of memory, an interrupt, an I/O
//              error, a full disk), or the connection was lost in it: nothing more is sent in it
//              (a statement sent now could be committed on its own) and its end is a ROLLBACK.
//   unknown    a BEGIN, a COMMIT or a ROLLBACK SQLite refused left a transaction maybe open, maybe
//              not: nothing is written until a ROLLBACK proves auto-commit again, or a BEGIN
//              SQLite accepts proves a transaction of its own.
//
// Only named transitions change the state, each from the states it may leave; in a build with
// the debug checks (without NDEBUG) any other stops the program, as the state would no longer say
// what SQLite holds. The connection (Connection, odbc.h) sends the statements and keeps the
// driver's protocol for the other databases. The ODBC layer's own.
#ifndef REMUVAX_RUNTIME_DB_TRANSACTION_SQLITE_H_
#define REMUVAX_RUNTIME_DB_TRANSACTION_SQLITE_H_

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/db/odbc.h"
#include "runtime/vb_error.h"

namespace remuvax {

enum class EtatTransactionSqlite { kAucune, kOuverte, kAbandonnee, kInconnue };
const char* NomEtatTransactionSqlite(EtatTransactionSqlite etat);

class TransactionSqlite {
 public:
  // SQLite's refusal of a statement of the protocol: the error the connection made of it, and
  // SQLite's result code (extended codes keep the primary one in their low byte).
  struct Refus {
    VbError erreur;
    int32_t code = 0;
  };
  // Sends `sql` (BEGIN, COMMIT or ROLLBACK): nullopt when SQLite accepted it. A `discret` one
  // leaves the connection's error list and its remembered failures as they were.
  using Envoi = std::function<std::optional<Refus>(const std::string& sql, bool discret)>;

  explicit TransactionSqlite(Envoi envoi) : envoi_(std::move(envoi)) {}
  TransactionSqlite(const TransactionSqlite&) = delete;
  TransactionSqlite& operator=(const TransactionSqlite&) = delete;

  EtatTransactionSqlite etat() const { return etat_; }
  // Open or given up: the transaction is not ended yet.
  bool en_cours() const {
    return etat_ == EtatTransactionSqlite::kOuverte || etat_ == EtatTransactionSqlite::kAbandonnee;
  }
  // The answer the transaction was given up on (none when the connection was lost in it).
  const std::optional<OdbcError>& cause() const { return cause_; }

  // BEGIN, after a ROLLBACK when the state is unknown. Refused, it raises SQLite's answer and the
  // state is unknown.
  void Debute();
  // COMMIT. SQLite rolls back a transaction whose COMMIT it refuses, or keeps it open (busy): the
  // ROLLBACK that follows ends it either way; then it raises the COMMIT's answer. Not for a
  // transaction given up (its end is Annule).
  void Valide();
  // ROLLBACK: true when its answer proves auto-commit (the state none), false when the state is
  // left unknown. Nothing of it is remembered as a failure.
  bool Annule();
  // A statement of the open transaction failed with `records`: true when the transaction is given
  // up on their code (see above). Nothing happens in another state, nor while the protocol's own
  // statement is under way (its end is decided by the protocol).
  bool AbandonneSur(const std::vector<OdbcError>& records);
  // The connection was lost inside the transaction: given up, without a database's answer.
  void AbandonneConnexionPerdue();
  // Before a write outside any transaction: an unknown state is first put back in auto-commit.
  // False when that could not be proven: the write is not to be sent.
  bool AvantEcriture();
  // The session ended (opened anew, closed or gone): no transaction of this object's any more.
  void Oublie();

  // True when `records` say SQLite may have rolled the whole transaction back by itself.
  static bool PeutEtreAnnulee(const std::vector<OdbcError>& records);

 private:
  // The named transition `nom`, allowed from `depuis` only, to `vers`.
  void Passe(const char* nom, std::initializer_list<EtatTransactionSqlite> depuis,
             EtatTransactionSqlite vers);
  // Sends `sql` with the flag that keeps AbandonneSur out of it.
  std::optional<Refus> Envoie(const std::string& sql, bool discret);
  Envoi envoi_;
  EtatTransactionSqlite etat_ = EtatTransactionSqlite::kAucune;
  bool envoi_en_cours_ = false;
  std::optional<OdbcError> cause_;
};

}  // namespace remuvax

#endif  // REMUVAX_RUNTIME_DB_TRANSACTION_SQLITE_H_
