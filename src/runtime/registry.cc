/*
 * Serves registry lookups from a file: a root code and key path name a section, and LireRegistre
 * uses the pair InitRegistre stored for the calling thread, so each thread must call InitRegistre
 * itself.
 */
#include "runtime/registry.h"

#include <optional>

#include "runtime/config.h"
#include "runtime/log.h"

namespace remuvax {
namespace {

// Root 0 and an empty key path until InitRegistre runs on this thread.
struct RegistryState {
  int32_t root = 0;
  std::string key_path;
};

RegistryState& State() {
  thread_local RegistryState state;
  return state;
}

}  // namespace

std::string RacineRegistre(int32_t root) {
  switch (root) {
    case 0:
      return "HKEY_LOCAL_MACHINE";
    case 1:
      return "HKEY_CURRENT_USER";
    case 2:
      return "HKEY_CLASSES_ROOT";
    case 3:
      return "HKEY_USERS";
    case 4:
      return "HKEY_PERFORMANCE_DATA";
    default:
      return "";
  }
}

void InitRegistre(int32_t root, const std::string& key_path) {
  State().root = root;
  State().key_path = key_path;
  EcritLog(2, "HK=" + std::to_string(root) + " Chemin=" + key_path);
}

std::string LireRegistreCle(int32_t root, const std::string& key_path, const std::string& name,
                            const std::string& default_value) {
  std::string root_name = RacineRegistre(root);
  if (root_name.empty()) return default_value;
  // Root 1 with key path A\B searches section HKEY_CURRENT_USER\A\B.
  std::optional<std::string> value =
      FindIniValue(RegistryFilePath(), root_name + "\\" + key_path, name);
  // An empty value counts as missing and yields the default.
  if (!value || value->empty()) return default_value;
  return *value;
}

std::string LireRegistre(const std::string& name, const std::string& default_value) {
  return LireRegistreCle(State().root, State().key_path, name, default_value);
}

std::string RegistryFilePath() { return RacineChemin("etc/remuvax/registry.ini"); }

}  // namespace remuvax
