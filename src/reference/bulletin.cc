/*
 * Keeps a payslip's copy of the cumulative cells, ranks its lines within each pay item, and builds
 * its comment from the stored reports followed by the latest kind-1 message.
 */
#include "reference/bulletin.h"

#include <string>

namespace remuvax {

namespace {
constexpr const char* kCrlf = "\r\n";
}  // namespace

void clsBulletin::SetT4(const CellulesT4& tsT4) {
  for (int i = 1; i <= kNbT4; ++i) t4_[i] = tsT4[i];
}

Currency clsBulletin::GetElementT4(int16_t nInd) const {
  if (nInd < 1 || nInd > kNbT4) return Currency();
  return t4_[nInd];
}

void clsBulletin::MajNUMORDRE() {
  // Zero marks a line not yet ranked, so every rank is cleared before the pass; lines keyed A, B,
  // A get ranks 1, 1, 2.
  for (auto& l : collLignes) l->mNORDRE = 0;
  for (size_t i = 0; i < collLignes.size(); ++i) {
    if (collLignes[i]->mNORDRE != 0) continue;
    const std::string key = collLignes[i]->mNRUBRIQUE;
    int16_t counter = 1;
    for (size_t j = i; j < collLignes.size(); ++j) {
      if (collLignes[j]->mNRUBRIQUE == key) collLignes[j]->mNORDRE = counter++;
    }
  }
}

clsBulletin::LignePtr clsBulletin::AjouteLigne() {
  collLignes.push_back(std::make_shared<clsLigneBulletin>());
  return collLignes.back();
}

void clsBulletin::AjouteSignalement(const std::string& texte) {
  mSignalements.push_back(texte);
  mCommentaire = mCommentaire.empty() ? texte : mCommentaire + kCrlf + texte;
}

void clsBulletin::RemplaceCommentaire(const std::string& message) {
  std::string texte;
  // The comment is rebuilt from the reports alone, so the previous kind-1 message drops out.
  for (const std::string& signalement : mSignalements) texte += signalement + kCrlf;
  mCommentaire = texte + message;
}

}  // namespace remuvax
