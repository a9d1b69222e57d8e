#include "runtime/db/transaction_sqlite.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "runtime/db/odbc.h"

namespace remuvax {

using Etat = EtatTransactionSqlite;

const char* NomEtatTransactionSqlite(EtatTransactionSqlite etat) {
  switch (etat) {
    case Etat::kAucune:
      return "aucune";
    case Etat::kOuverte:
      return "ouverte";
    case Etat::kAbandonnee:
      return "abandonnée";
    case Etat::kInconnue:
      return "inconnue";
  }
  return "?";
}

void TransactionSqlite::Passe(const char* nom, std::initializer_list<Etat> depuis, Etat vers) {
#ifndef NDEBUG
  if (std::find(depuis.begin(), depuis.end(), etat_) == depuis.end()) {
    std::fprintf(stderr, "Transaction SQLite : transition %s impossible depuis l'état %s\n", nom,
                 NomEtatTransactionSqlite(etat_));
    std::abort();
  }
#else
  (void)nom;
  (void)depuis;
#endif
  etat_ = vers;
}

std::optional<TransactionSqlite::Refus> TransactionSqlite::Envoie(const std::string& sql,
                                                                  bool discret) {
  envoi_en_cours_ = true;
  std::optional<Refus> refus;
  try {
    refus = envoi_(sql, discret);
  } catch (...) {
    envoi_en_cours_ = false;
    throw;
  }
  envoi_en_cours_ = false;
  return refus;
}

bool TransactionSqlite::Annule() {
  const std::optional<Refus> refus = Envoie("ROLLBACK", true);
  cause_.reset();
  // SQLITE_ERROR is ROLLBACK's answer when no transaction is open: auto-commit either way.
  if (!refus || (refus->code & 0xFF) == 1) {
    Passe("ROLLBACK accepté", {Etat::kAucune, Etat::kOuverte, Etat::kAbandonnee, Etat::kInconnue},
          Etat::kAucune);
    return true;
  }
  Passe("ROLLBACK refusé", {Etat::kAucune, Etat::kOuverte, Etat::kAbandonnee, Etat::kInconnue},
        Etat::kInconnue);
  return false;
}

void TransactionSqlite::Debute() {
  // BEGIN is refused inside a transaction: accepted, it proves that the statements from now on are
  // in this one alone, whatever ended the last one. A state left unknown is first put back in
  // auto-commit, so that a transaction SQLite kept open is not the one BEGIN is refused for.
  if (etat_ == Etat::kInconnue) (void)Annule();
  if (std::optional<Refus> refus = Envoie("BEGIN", false)) {
    Passe("BEGIN refusé", {Etat::kAucune, Etat::kInconnue}, Etat::kInconnue);
    throw refus->erreur;
  }
  cause_.reset();
  Passe("BEGIN accepté", {Etat::kAucune, Etat::kInconnue}, Etat::kOuverte);
}

void TransactionSqlite::Valide() {
  if (std::optional<Refus> refus = Envoie("COMMIT", false)) {
    (void)Annule();
    throw refus->erreur;
  }
  Passe("COMMIT accepté", {Etat::kOuverte}, Etat::kAucune);
}

bool TransactionSqlite::PeutEtreAnnulee(const std::vector<OdbcError>& records) {
  for (const OdbcError& r : records) {
    // SQLite's result codes, as its driver gives them: SQLITE_BUSY, SQLITE_NOMEM,
    // SQLITE_INTERRUPT, SQLITE_IOERR, SQLITE_FULL.
    switch (r.native & 0xFF) {
      case 5:
      case 7:
      case 9:
      case 10:
      case 13:
        return true;
      default:
        break;
    }
  }
  return false;
}

bool TransactionSqlite::AbandonneSur(const std::vector<OdbcError>& records) {
  if (etat_ != Etat::kOuverte || envoi_en_cours_ || !PeutEtreAnnulee(records)) return false;
  // SQLite may have rolled the whole transaction back and be in auto-commit: a statement sent now
  // would be committed on its own, and a COMMIT would store only the statements after this one.
  cause_ = records.front();
  Passe("abandon", {Etat::kOuverte}, Etat::kAbandonnee);
  return true;
}

void TransactionSqlite::AbandonneConnexionPerdue() {
  if (etat_ != Etat::kOuverte || envoi_en_cours_) return;
  cause_.reset();
  Passe("connexion perdue", {Etat::kOuverte}, Etat::kAbandonnee);
}

bool TransactionSqlite::AvantEcriture() {
  if (etat_ != Etat::kInconnue) return true;
  return Annule();
}

void TransactionSqlite::Oublie() {
  cause_.reset();
  etat_ = Etat::kAucune;
}

}  // namespace remuvax
