// Configuration read from INI files, with the semantics of the platform's profile-string reader:
// section and key compared without regard to case, the first match wins, the value trimmed of blanks
// and of one pair of enclosing quotes, lines starting with ";" ignored, at most 511 characters.
#ifndef REMUVAX_RUNTIME_CONFIG_H_
#define REMUVAX_RUNTIME_CONFIG_H_

#include <string>

namespace remuvax {

// The value of `key` in `section` of the INI file at `path`, or `default_value` when the file,
// the section or the key is missing.
std::string LireIni(const std::string& path, const std::string& section, const std::string& key,
                    const std::string& default_value);

// The folder that stands for the drive root of the original's paths: $REMUVAX_ROOT, "/" by default.
std::string RemuvaxRoot();

// A path under the root: RacineChemin("QIRDRAN/BIN32/QIRWWWSRV.INI").
std::string RacineChemin(const std::string& relative);

}  // namespace remuvax

#endif  // REMUVAX_RUNTIME_CONFIG_H_
