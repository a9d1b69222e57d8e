// The connection text the host gives the engine: base, user, password, driver, then host and port
// for MySQL, separated by "¤". The driver reads it and the command-line host builds it.
#ifndef REMUVAX_DRIVER_TEXTE_CONNEXION_H_
#define REMUVAX_DRIVER_TEXTE_CONNEXION_H_

#include <string>
#include <string_view>
#include <vector>

namespace remuvax {

inline constexpr std::string_view kSeparateurConnexion = "\xC2\xA4";  // "¤"

// The fields of a connection text; the empty text has no field at all, as the original split gave.
inline std::vector<std::string> DecoupeConnexion(std::string_view texte) {
  std::vector<std::string> champs;
  if (texte.empty()) return champs;
  size_t debut = 0;
  for (size_t pos; (pos = texte.find(kSeparateurConnexion, debut)) != std::string_view::npos;) {
    champs.emplace_back(texte.substr(debut, pos - debut));
    debut = pos + kSeparateurConnexion.size();
  }
  champs.emplace_back(texte.substr(debut));
  return champs;
}

// The fields joined into a connection text.
inline std::string AssembleConnexion(const std::vector<std::string>& champs) {
  std::string texte;
  for (size_t i = 0; i < champs.size(); ++i) {
    if (i > 0) texte += kSeparateurConnexion;
    texte += champs[i];
  }
  return texte;
}

}  // namespace remuvax

#endif  // REMUVAX_DRIVER_TEXTE_CONNEXION_H_
