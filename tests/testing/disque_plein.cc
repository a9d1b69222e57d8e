/*
 * Wraps the process's default SQLite VFS in one that passes every file call to the real file and
 * steps in only on writes to write-ahead journals. The atomics below hold the state.
 * DisquePlein::Refus arms a count, and each call of the SQL function remuvax_disque_plein uses one
 * unit of it. Depending on its argument, the function fails the statement at once or sets
 * ecriture_refusee or occupe, which Ecrit applies to later -wal writes. The authorizer, added with
 * the function to each new connection, uses up debuts_refuses and rollbacks_refuses on its own.
 * Installe must run before the connections under test are opened, since only later connections get
 * the wrapper, the function and the authorizer.
 */
#include "testing/disque_plein.h"

#include <sqlite3.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace remuvax::testing {
namespace {

// Set once in Installe; every forwarding function below goes through it.
sqlite3_vfs* systeme = nullptr;  // the file system in front of which this one stands
// A copy of systeme with open, delete, access and full-path replaced. It lives in static storage
// because SQLite keeps using it after registration.
sqlite3_vfs enveloppe;
// Shared by every wrapped file. iVersion 2 exposes the shared-memory calls that WAL mode needs,
// without version 3's memory-map calls.
sqlite3_io_methods methodes;
// Calls of remuvax_disque_plein still allowed to act: Refus sets it, and each call takes one.
std::atomic<int> refus_restants{0};
// The code the next write to a -wal file is refused with (SQLITE_OK: written).
std::atomic<int> ecriture_refusee{SQLITE_OK};
// Every write to a -wal file is answered busy, until Refus is called again.
std::atomic<bool> occupe{false};
// The total of refusals of every kind, read by Refusees and never reset.
std::atomic<int> refusees{0};
// BEGINs and ROLLBACKs SQLite still refuses to prepare (RefuseTransaction).
std::atomic<int> debuts_refuses{0};
std::atomic<int> rollbacks_refuses{0};

// A file of this file system: the system's file behind it, and whether it is a -wal file.
struct Fichier {
  // Must come first: SQLite passes a pointer to this base, and Reel casts it back to the Fichier.
  sqlite3_file base;
  // Allocated in Ouvre with the real VFS's file size and freed in Ferme.
  sqlite3_file* reel;
  bool journal;
};

sqlite3_file* Reel(sqlite3_file* f) { return reinterpret_cast<Fichier*>(f)->reel; }

// Closes the real file, then frees its memory; SQLite frees the Fichier itself.
int Ferme(sqlite3_file* f) {
  sqlite3_file* reel = Reel(f);
  const int rc = reel->pMethods->xClose(reel);
  sqlite3_free(reel);
  return rc;
}
int Lit(sqlite3_file* f, void* tampon, int n, sqlite3_int64 o) {
  return Reel(f)->pMethods->xRead(Reel(f), tampon, n, o);
}
// Only -wal writes can be refused. While occupe is set, every such write answers busy until Refus
// clears it. Otherwise exchange reads and clears ecriture_refusee in one step, so a code armed
// once fails exactly one write.
int Ecrit(sqlite3_file* f, const void* tampon, int n, sqlite3_int64 o) {
  if (reinterpret_cast<Fichier*>(f)->journal) {
    if (occupe) {
      ++refusees;
      return SQLITE_BUSY;
    }
    if (const int code = ecriture_refusee.exchange(SQLITE_OK); code != SQLITE_OK) {
      ++refusees;
      return code;
    }
  }
  return Reel(f)->pMethods->xWrite(Reel(f), tampon, n, o);
}
int Tronque(sqlite3_file* f, sqlite3_int64 taille) {
  return Reel(f)->pMethods->xTruncate(Reel(f), taille);
}
int Synchronise(sqlite3_file* f, int drapeaux) {
  return Reel(f)->pMethods->xSync(Reel(f), drapeaux);
}
int Taille(sqlite3_file* f, sqlite3_int64* taille) {
  return Reel(f)->pMethods->xFileSize(Reel(f), taille);
}
int Verrouille(sqlite3_file* f, int niveau) { return Reel(f)->pMethods->xLock(Reel(f), niveau); }
int Deverrouille(sqlite3_file* f, int niveau) {
  return Reel(f)->pMethods->xUnlock(Reel(f), niveau);
}
int VerrouReserve(sqlite3_file* f, int* tenu) {
  return Reel(f)->pMethods->xCheckReservedLock(Reel(f), tenu);
}
int Controle(sqlite3_file* f, int op, void* arg) {
  return Reel(f)->pMethods->xFileControl(Reel(f), op, arg);
}
int Secteur(sqlite3_file* f) { return Reel(f)->pMethods->xSectorSize(Reel(f)); }
int Caracteristiques(sqlite3_file* f) { return Reel(f)->pMethods->xDeviceCharacteristics(Reel(f)); }
int ShmMap(sqlite3_file* f, int region, int taille, int etendre, void volatile** p) {
  return Reel(f)->pMethods->xShmMap(Reel(f), region, taille, etendre, p);
}
int ShmLock(sqlite3_file* f, int debut, int n, int drapeaux) {
  return Reel(f)->pMethods->xShmLock(Reel(f), debut, n, drapeaux);
}
void ShmBarrier(sqlite3_file* f) { Reel(f)->pMethods->xShmBarrier(Reel(f)); }
int ShmUnmap(sqlite3_file* f, int supprimer) {
  return Reel(f)->pMethods->xShmUnmap(Reel(f), supprimer);
}

// The real file is opened with the system VFS into memory allocated separately. On failure
// pMethods is cleared so that SQLite does not close a file that never opened. The WAL open flag,
// not the file's name, marks a journal.
int Ouvre(sqlite3_vfs* /*vfs*/, const char* nom, sqlite3_file* f, int drapeaux, int* sortie) {
  auto* fichier = reinterpret_cast<Fichier*>(f);
  fichier->reel = static_cast<sqlite3_file*>(sqlite3_malloc(systeme->szOsFile));
  if (fichier->reel == nullptr) return SQLITE_NOMEM;
  std::memset(fichier->reel, 0, static_cast<size_t>(systeme->szOsFile));
  const int rc = systeme->xOpen(systeme, nom, fichier->reel, drapeaux, sortie);
  if (rc != SQLITE_OK) {
    sqlite3_free(fichier->reel);
    f->pMethods = nullptr;
    return rc;
  }
  fichier->journal = (drapeaux & SQLITE_OPEN_WAL) != 0;
  f->pMethods = &methodes;
  return SQLITE_OK;
}
int Supprime(sqlite3_vfs* /*vfs*/, const char* nom, int sync) {
  return systeme->xDelete(systeme, nom, sync);
}
int Acces(sqlite3_vfs* /*vfs*/, const char* nom, int drapeaux, int* resultat) {
  return systeme->xAccess(systeme, nom, drapeaux, resultat);
}
int CheminComplet(sqlite3_vfs* /*vfs*/, const char* nom, int n, char* sortie) {
  return systeme->xFullPathname(systeme, nom, n, sortie);
}

// remuvax_disque_plein(quand), see the header.
void DisquePleinSql(sqlite3_context* ctx, int /*n*/, sqlite3_value** valeurs) {
  sqlite3_result_null(ctx);
  // A count taken past zero is put back to 0. With Refus(1), the first call takes 1 to 0 and acts;
  // the second takes 0 to -1, is reset to 0 and does nothing.
  if (refus_restants.fetch_sub(1) <= 0) {
    refus_restants = 0;
    return;
  }
  const unsigned char* texte = sqlite3_value_text(valeurs[0]);
  const std::string quand = texte == nullptr ? "" : reinterpret_cast<const char*>(texte);
  // Fails the calling statement itself with the number after the five-character prefix, so
  // 'code:13' gives 13.
  if (quand.starts_with("code:")) {
    ++refusees;
    sqlite3_result_error_code(ctx, std::atoi(quand.c_str() + 5));
    return;
  }
  if (quand == "occupe") {
    occupe = true;
    return;
  }
  // Any other argument, 'commit' included, arms a full-disk refusal for the next -wal write.
  ecriture_refusee = SQLITE_FULL;
  // Writes the changed pages out now, so that the armed refusal hits this flush. The flag is then
  // cleared whether or not the write happened, and a failed flush fails the statement with its
  // code.
  if (quand == "instruction") {
    const int rc = sqlite3_db_cacheflush(sqlite3_context_db_handle(ctx));
    ecriture_refusee = SQLITE_OK;
    if (rc != SQLITE_OK) sqlite3_result_error_code(ctx, rc);
  }
}

// Refuses the preparation of a BEGIN or a ROLLBACK while RefuseTransaction says so.
int Autorise(void* /*donnee*/, int action, const char* quoi, const char* /*b*/, const char* /*c*/,
             const char* /*d*/) {
  // Only BEGIN and ROLLBACK are counted, with the same take-one-and-reset-at-zero scheme as the
  // function; SQLITE_DENY makes the prepare fail as not authorized.
  if (action != SQLITE_TRANSACTION || quoi == nullptr) return SQLITE_OK;
  std::atomic<int>* restants = std::strcmp(quoi, "BEGIN") == 0      ? &debuts_refuses
                               : std::strcmp(quoi, "ROLLBACK") == 0 ? &rollbacks_refuses
                                                                    : nullptr;
  if (restants == nullptr || restants->fetch_sub(1) <= 0) {
    if (restants != nullptr) *restants = 0;
    return SQLITE_OK;
  }
  ++refusees;
  return SQLITE_DENY;
}

// SQLite runs this as an auto extension on each connection opened after Installe.
int AjouteFonction(sqlite3* db, char** /*erreur*/, const sqlite3_api_routines* /*api*/) {
  const int rc = sqlite3_create_function(db, "remuvax_disque_plein", 1, SQLITE_UTF8, nullptr,
                                         DisquePleinSql, nullptr, nullptr);
  if (rc != SQLITE_OK) return rc;
  // A connection holds one authorizer, so a later sqlite3_set_authorizer on it replaces this one.
  return sqlite3_set_authorizer(db, Autorise, nullptr);
}

}  // namespace

void DisquePlein::Installe() {
  static std::once_flag fait;
  // call_once keeps a second call from registering again or overwriting the VFS that open files
  // point into.
  std::call_once(fait, [] {
    systeme = sqlite3_vfs_find(nullptr);
    // Starting from a copy keeps the system's other entries, such as its randomness, sleep and
    // time calls.
    enveloppe = *systeme;
    enveloppe.zName = "remuvax_disque_plein";
    // SQLite allocates this many bytes per open file: the Fichier wrapper, not the real file's
    // size.
    enveloppe.szOsFile = static_cast<int>(sizeof(Fichier));
    enveloppe.xOpen = Ouvre;
    enveloppe.xDelete = Supprime;
    enveloppe.xAccess = Acces;
    enveloppe.xFullPathname = CheminComplet;
    methodes = sqlite3_io_methods{};
    methodes.iVersion = 2;
    methodes.xClose = Ferme;
    methodes.xRead = Lit;
    methodes.xWrite = Ecrit;
    methodes.xTruncate = Tronque;
    methodes.xSync = Synchronise;
    methodes.xFileSize = Taille;
    methodes.xLock = Verrouille;
    methodes.xUnlock = Deverrouille;
    methodes.xCheckReservedLock = VerrouReserve;
    methodes.xFileControl = Controle;
    methodes.xSectorSize = Secteur;
    methodes.xDeviceCharacteristics = Caracteristiques;
    methodes.xShmMap = ShmMap;
    methodes.xShmLock = ShmLock;
    methodes.xShmBarrier = ShmBarrier;
    methodes.xShmUnmap = ShmUnmap;
    // The second argument makes this the default VFS, so connections that name none open through
    // it.
    sqlite3_vfs_register(&enveloppe, 1);
    // SQLite calls an automatic extension with the arguments AjouteFonction takes.
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(AjouteFonction));
  });
}

// Arms the function again and clears any pending write refusal and busy state. It leaves the
// transaction refusals and the refusees count as they are.
void DisquePlein::Refus(int nombre) {
  refus_restants = nombre;
  ecriture_refusee = SQLITE_OK;
  occupe = false;
}

// Any instruction other than "BEGIN" sets the ROLLBACK count.
void DisquePlein::RefuseTransaction(const char* instruction, int nombre) {
  (std::strcmp(instruction, "BEGIN") == 0 ? debuts_refuses : rollbacks_refuses) = nombre;
}

int DisquePlein::Refusees() { return refusees; }

}  // namespace remuvax::testing
