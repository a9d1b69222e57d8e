#include "runtime/log.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <time.h>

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

// The log file kept open between lines (opening it for each line cost more than the line). It is
// opened again when the path changes or the file at the path is no longer the one open (removed or
// replaced by a rotation), so that lines always land in the file a reader finds there.
class FichierLog {
 public:
  ~FichierLog() { Ferme(); }
  std::FILE* Pour(const std::string& path) {
    struct stat st {};
    const bool existe = ::stat(path.c_str(), &st) == 0;
    if (f_ != nullptr && (path != path_ || !existe || st.st_ino != ino_ || st.st_dev != dev_)) Ferme();
    if (f_ == nullptr) {
      f_ = std::fopen(path.c_str(), "ab");
      if (f_ == nullptr) return nullptr;
      struct stat ouvert {};
      if (::fstat(fileno(f_), &ouvert) == 0) {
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

bool InitLog(const std::string& path) {
  EngineContext& ctx = Context();
  ctx.log_path = path.empty() ? DefaultLogPath() : path;
  const std::string dashes(134, '-');
  const std::string banner[] = {
      dashes,
      std::string("  Lancement de ") + REMUVAX_PRODUCT_NAME + " " +
          std::to_string(REMUVAX_VERSION_MAJOR) + "." + std::to_string(REMUVAX_VERSION_MINOR) + "." +
          std::to_string(REMUVAX_VERSION_REVISION) + " : " + LocalStamp("%d/%m/%Y %H:%M:%S"),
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

const std::string& NomFichierLog() { return Context().log_path; }
int32_t NiveauTrace() { return Context().NiveauTrace; }
void SetNiveauTrace(int32_t level) { Context().NiveauTrace = level; }

std::string DossierChargement() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&DossierChargement), &info) != 0 && info.dli_fname != nullptr) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::canonical(info.dli_fname, ec);
    if (!ec) return p.parent_path().string();
  }
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.parent_path().string();
}

}  // namespace remuvax
