// Read-only registry: the values the engine looked up in the machine registry come from the
// INI-format file <root>/etc/remuvax/registry.ini, one section per key named by its root and key
// path, e.g.
//   [HKEY_LOCAL_MACHINE\SoftWare\QIR-SA\Install]
//   PathHard=/opt/qir
// Key paths and value names are compared without regard to case. Reading never creates anything.
#ifndef REMUVAX_RUNTIME_REGISTRY_H_
#define REMUVAX_RUNTIME_REGISTRY_H_

#include <cstdint>
#include <string>

namespace remuvax {

// The root of a root code: 0 HKEY_LOCAL_MACHINE, 1 HKEY_CURRENT_USER, 2 HKEY_CLASSES_ROOT,
// 3 HKEY_USERS, 4 HKEY_PERFORMANCE_DATA; "" for any other code (a key under it cannot be opened).
std::string RacineRegistre(int32_t root);

// Stores the root code and key path that LireRegistre reads from (one pair per thread) and logs at
// level 2 "HK=<root> Chemin=<key path>".
void InitRegistre(int32_t root, const std::string& key_path);

// The text of value `name` under `key_path` of `root`; `default_value` when the root is unknown,
// the file, the key or the value is missing, or the value is empty.
std::string LireRegistreCle(int32_t root, const std::string& key_path, const std::string& name,
                            const std::string& default_value);

// LireRegistreCle with the root and key path stored by InitRegistre.
std::string LireRegistre(const std::string& name, const std::string& default_value);

// The registry file: <root>/etc/remuvax/registry.ini.
std::string RegistryFilePath();

}  // namespace remuvax

#endif  // REMUVAX_RUNTIME_REGISTRY_H_
