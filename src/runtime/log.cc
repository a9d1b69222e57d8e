#include "runtime/log.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

#include "remuvax_version.h"
#include "runtime/engine_context.h"

namespace remuvax {
namespace {

std::string LocalStamp(const char* format) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buf[64];
  std::strftime(buf, sizeof buf, format, &local);
  return buf;
}

std::string DefaultLogPath() {
  const char* dir = std::getenv("TEMP");
  if (dir == nullptr || *dir == '\0') dir = std::getenv("TMPDIR");
  if (dir == nullptr || *dir == '\0') dir = "/tmp";
  std::string path = dir;
  if (path.back() != '/') path += '/';
  return path + REMUVAX_PRODUCT_NAME + ".log";
}

void Echoue(EchecOuvertureLog::Cause cause, int erreur, const std::string& path) {
  Context().log_echec = EchecOuvertureLog{cause, erreur, path};
}

// Why `path` cannot be opened, from what is at the path, after open gave `erreur`.
EchecOuvertureLog::Cause CauseEchec(const std::string& path, int erreur) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode)) return EchecOuvertureLog::kLienSymbolique;
    if (!S_ISREG(st.st_mode)) return EchecOuvertureLog::kPasUnFichier;
  }
  return erreur == ELOOP ? EchecOuvertureLog::kLienSymbolique : EchecOuvertureLog::kSysteme;
}

// Opens the log for appending, or gives -1 with the reason in the context's log_echec. The name
// lies in a folder every user may write (/tmp by default), where anyone could have put a file or a
// link under it first: a symbolic link is never followed (lines would land in the file it names),
// and the file must be a plain file of this user with no other name, so that nobody else reads what
// it holds (employee numbers, amounts at trace 3) and no other file of ours is appended to. A new
// file is readable by its owner only; an existing one that its group or others could read or
// write is narrowed to that.
int OuvreLog(const std::string& path) {
  // O_NONBLOCK: opening a named pipe nobody reads must fail, not wait.
  const int fd = ::open(
      path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
      S_IRUSR | S_IWUSR);
  if (fd < 0) {
    const int erreur = errno;
    Echoue(CauseEchec(path, erreur), erreur, path);
    return -1;
  }
  struct stat st {};
  EchecOuvertureLog::Cause cause = EchecOuvertureLog::kAucun;
  int erreur = 0;
  if (::fstat(fd, &st) != 0) {
    cause = EchecOuvertureLog::kSysteme;
    erreur = errno;
  } else if (!S_ISREG(st.st_mode)) {
    cause = EchecOuvertureLog::kPasUnFichier;
  } else if (st.st_uid != ::geteuid()) {
    cause = EchecOuvertureLog::kAutreProprietaire;
  } else if (st.st_nlink > 1) {
    cause = EchecOuvertureLog::kAutresNoms;
  } else if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0 && ::fchmod(fd, st.st_mode & S_IRWXU) != 0) {
    cause = EchecOuvertureLog::kSysteme;
    erreur = errno;
  }
  const int flags = cause == EchecOuvertureLog::kAucun ? ::fcntl(fd, F_GETFL) : -1;
  if (cause == EchecOuvertureLog::kAucun &&
      (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)) {
    cause = EchecOuvertureLog::kSysteme;
    erreur = errno;
  }
  if (cause != EchecOuvertureLog::kAucun) {
    ::close(fd);
    Echoue(cause, erreur, path);
    return -1;
  }
  Context().log_echec = EchecOuvertureLog{};
  return fd;
}

// The log file kept open between lines (opening it for each line cost more than the line). It is
// opened again when the path changes or the file at the path is no longer the one open (removed,
// replaced by a rotation or a link), so that lines always land in the file a reader finds there.
class FichierLog {
 public:
  ~FichierLog() { Ferme(); }
  std::FILE* Pour(const std::string& path) {
    struct stat st {};
    const bool existe = ::lstat(path.c_str(), &st) == 0;
    if (f_ != nullptr && (path != path_ || !existe || st.st_ino != ino_ || st.st_dev != dev_))
      Ferme();
    if (f_ == nullptr) {
      const int fd = OuvreLog(path);
      if (fd < 0) return nullptr;
      f_ = ::fdopen(fd, "ab");
      if (f_ == nullptr) {
        Echoue(EchecOuvertureLog::kSysteme, errno, path);
        ::close(fd);
        return nullptr;
      }
      struct stat ouvert {};
      if (::fstat(fd, &ouvert) == 0) {
        ino_ = ouvert.st_ino;
        dev_ = ouvert.st_dev;
      }
      path_ = path;
    }
    return f_;
  }
  void Ferme() {
    if (f_ != nullptr) std::fclose(f_);
    f_ = nullptr;
  }

 private:
  std::FILE* f_ = nullptr;
  std::string path_;
  ino_t ino_ = 0;
  dev_t dev_ = 0;
};

// Appends lines, each ended by CR LF as the original log always was, and flushes them. Returns
// false when the file cannot be opened or written.
bool AppendLines(const std::string& path, const std::string* lines, size_t count) {
  if (path.empty()) return false;
  thread_local FichierLog fichier;
  std::FILE* f = fichier.Pour(path);
  if (f == nullptr) return false;
  bool ok = true;
  for (size_t i = 0; i < count && ok; ++i) {
    ok = std::fwrite(lines[i].data(), 1, lines[i].size(), f) == lines[i].size() &&
         std::fwrite("\r\n", 1, 2, f) == 2;
  }
  ok = std::fflush(f) == 0 && ok;
  if (!ok) fichier.Ferme();
  return ok;
}

}  // namespace

std::string CheminLogParDefaut() { return DefaultLogPath(); }

bool InitLog(const std::string& path) {
  EngineContext& ctx = Context();
  ctx.log_path = path.empty() ? DefaultLogPath() : path;
  const std::string dashes(134, '-');
  const std::string banner[] = {
      dashes,
      std::string("  Lancement de ") + REMUVAX_PRODUCT_NAME + " " +
          std::to_string(REMUVAX_VERSION_MAJOR) + "." + std::to_string(REMUVAX_VERSION_MINOR) +
          "." + std::to_string(REMUVAX_VERSION_REVISION) + " : " + LocalStamp("%d/%m/%Y %H:%M:%S"),
      std::string("  ") + REMUVAX_EXE_NAME + " PATH: " + DossierChargement(),
      dashes,
  };
  if (AppendLines(ctx.log_path, banner, 4)) ctx.NiveauTrace = 0;
  return true;
}

void EcritLog(int32_t level, const std::string& message, bool force) {
  EngineContext& ctx = Context();
  if (!force && level > ctx.NiveauTrace) return;
  std::string line = LocalStamp("%Y/%m/%d %H:%M:%S") + " - ";
  if (level == 0) line += "++ERREUR++ ";
  line += message;
  AppendLines(ctx.log_path, &line, 1);
}

const EchecOuvertureLog& DernierEchecLog() { return Context().log_echec; }

const std::string& NomFichierLog() { return Context().log_path; }
int32_t NiveauTrace() { return Context().NiveauTrace; }
void SetNiveauTrace(int32_t level) { Context().NiveauTrace = level; }

std::string DossierChargement() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&DossierChargement), &info) != 0 &&
      info.dli_fname != nullptr) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::canonical(info.dli_fname, ec);
    if (!ec) return p.parent_path().string();
  }
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.parent_path().string();
}

}  // namespace remuvax
