// Configuration read from INI files, with the semantics of the platform's profile-string reader:
// section and key compared without regard to case, the first match wins, the value trimmed of
// blanks and of one pair of enclosing quotes, lines starting with ";" ignored, at most 511
// characters. The original's Windows paths live under one root folder, $REMUVAX_ROOT ("/" by
// default).
#ifndef REMUVAX_RUNTIME_CONFIG_H_
#define REMUVAX_RUNTIME_CONFIG_H_

#include <optional>
#include <string>

namespace remuvax {

// The value of `key` in `section` of the INI file at `path`, or `default_value` when the file,
// the section or the key is missing. A present key with an empty value gives "".
std::string LireIni(const std::string& path, const std::string& section, const std::string& key,
                    const std::string& default_value);

// The same lookup without the 511-character cut: no value when the file, section or key is missing,
// or when the file is not a plain file (logged, never waited for).
std::optional<std::string> FindIniValue(const std::string& path, const std::string& section,
                                        const std::string& key);

// Why the configuration file at `path` is not read: it is there but is not a plain file (a FIFO,
// whose opening would wait for a writer for ever; a folder...). "" for a plain file, or for a name
// that leads to nothing.
std::string FichierConfigurationRefuse(const std::string& path);

// Sets the log's trace level from "NiveauTrace" in section "qirpaie" of the configuration file:
// <root>/VIVERO2/BIN32/QIRWWWSRV.INI, or, when it does not exist, the same relative path under the
// folder of the registry value "PathHard" (local machine, SoftWare\QIR-SA\Install). The value is
// read as the leading number of the text, rounded half to even (3 -> 3, 2.5 -> 2, abc -> 0). No
// file, or any failure, leaves the level unchanged; nothing is reported.
void LireConfig();

// The folder that stands for the drive root of the original's paths: $REMUVAX_ROOT, "/" by default.
std::string RemuvaxRoot();

// A path under the root: RacineChemin("QIRDRAN/BIN32/QIRWWWSRV.INI").
std::string RacineChemin(const std::string& relative);

// The place of a Windows path under the root: a drive letter is dropped and "\" becomes "/", so
// "D:\Prog\VIVERO2" and "\Prog\VIVERO2" both give <root>/Prog/VIVERO2.
std::string MapWindowsPath(const std::string& windows_path);

}  // namespace remuvax

#endif  // REMUVAX_RUNTIME_CONFIG_H_
