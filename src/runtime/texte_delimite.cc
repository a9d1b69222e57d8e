#include "runtime/texte_delimite.h"

namespace remuvax {

bool AjouteChamp(std::string& texte, std::string_view valeur) {
  const size_t debut = texte.size();
  texte += valeur;
  bool remplace = false;
  // Bytes 1 and 2 never occur inside a UTF-8 sequence: replacing them byte by byte is safe.
  for (size_t i = debut; i < texte.size(); ++i) {
    if (texte[i] == kSeparateurChamp || texte[i] == kSeparateurEnregistrement) {
      texte[i] = ' ';
      remplace = true;
    }
  }
  return remplace;
}

}  // namespace remuvax
