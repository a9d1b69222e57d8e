// The last payslip as three delimited texts: lines, totals, extra amounts. Every field ends with
// the character of code 1, every line record with the character of code 2; amounts use a point. A
// field never holds either character (see AjouteChamp): the record's own texts are left as stored.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "driver/calc.h"
#include "employee/agent.h"
#include "reference/bulletin.h"
#include "runtime/engine_context.h"
#include "runtime/log.h"
#include "runtime/text.h"
#include "runtime/texte_delimite.h"
#include "runtime/utils_string.h"
#include "runtime/vb_date.h"

namespace remuvax {

namespace {

// Appends a field and its end; true when the value held a delimiter.
bool Champ(std::string& texte, std::string_view valeur) {
  const bool remplace = AjouteChamp(texte, valeur);
  texte += kSeparateurChamp;
  return remplace;
}

std::string Montant(Currency v) { return FormatPoint(v, "0.00"); }
std::string Taux(Currency v) { return FormatPoint(v, "0.000"); }
std::string Date(double d) { return d == 0 ? "" : FormatDmy(d); }

// What a record's texts held that the host must not see.
struct Nettoyage {
  bool libelle = false;  // the label
  bool autre = false;    // another field: the key, the codes, the article or the function
};

// Appends the line's record.
Nettoyage AjouteLigne(std::string& texte, const clsLigneBulletin& l) {
  Nettoyage nettoyage;
  const auto champ = [&](std::string_view valeur) { nettoyage.autre |= Champ(texte, valeur); };
  champ(FormatPoint(Variant(int32_t{l.mNORDRE}), "0"));
  champ(FormatPoint(Variant(l.mNRUBRIQUE), "0"));
  nettoyage.libelle = Champ(texte, l.mLIBELLE);
  champ(Montant(l.mBASEOUV));
  champ(Taux(l.mTauxOuv));
  champ(Montant(l.mMONTOUV));
  champ(Montant(l.mBASEPAT));
  champ(Taux(l.mTauxPat));
  champ(Montant(l.mMONTPAT));
  champ(Date(l.mDtPerDebut));
  champ(Date(l.mDtPerFin));
  champ(l.mTypeMontant);
  champ(Variant(l.mVersExceptDSN).ToText());
  champ(l.mPosRub);
  champ(VideEnDollar(l.mARTICLE));
  champ(VideEnDollar(l.mFONCTION));
  champ(FormatPoint(Variant(int32_t{l.mNUMLIGNE}), "0"));
  texte += kSeparateurEnregistrement;
  return nettoyage;
}

}  // namespace

void Calc::GetBulletin(int32_t& IdSitu, std::string& sLignesBulletin, std::string& sCumulsAgent,
                       std::string& sAgents2) {
  IdSitu = mIdSitu;
  sLignesBulletin.clear();
  sCumulsAgent.clear();
  sAgents2.clear();
  // A failed calculation left no payslip; its text stays the one the host reads.
  if (mCalculEchoue) return;
  if (!mBulletin) {
    Context().last_error =
        "Erreur le bulletin n'a pas été calculé pour le matricule : " + mMatricule;
    return;
  }
  if (mBulletin->mIdSitu != IdSitu) {
    Context().last_error =
        "Erreur : le code situation demandé : " + std::to_string(IdSitu) +
        " ne correspond pas au dernier matricule calculé : " + std::to_string(mBulletin->mIdSitu);
    return;
  }
  // The items whose label held a delimiter, each named once in the log.
  std::vector<std::string> libelles;
  bool autres = false;
  for (const auto& ligne : mBulletin->collLignes) {
    const Nettoyage nettoyage = AjouteLigne(sLignesBulletin, *ligne);
    autres |= nettoyage.autre;
    if (nettoyage.libelle &&
        std::find(libelles.begin(), libelles.end(), ligne->mNRUBRIQUE) == libelles.end()) {
      libelles.push_back(ligne->mNRUBRIQUE);
    }
  }

  autres |= Champ(sCumulsAgent, mUC);
  Champ(sCumulsAgent, CharMid(mCleMois, 1, 4));
  Champ(sCumulsAgent, CharMid(mCleMois, 5, 2));
  Champ(sCumulsAgent, Montant(IndicePaye()));
  for (int cellule = 2; cellule <= 98; ++cellule) {
    // The taxable salary is reported from its working cell.
    Champ(sCumulsAgent, Montant(mCumul[cellule == 31 ? 204 : cellule]));
  }
  // A calculation status that is not a number passes as it is held.
  autres |= Champ(sCumulsAgent, FormatPoint(Variant(mAgent->mCCAL), "0.00"));
  Champ(sCumulsAgent, Montant(mAgent->mNBI));
  sAgents2 = PAgents2Fabrique();

  if ((!libelles.empty() || autres) && !mSeparateursSignales) {
    // Once per payslip, however often the host reads it.
    mSeparateursSignales = true;
    std::string objet;
    for (const std::string& rubrique : libelles) {
      objet += (objet.empty() ? "libellé des rubriques " : ", ") + rubrique;
    }
    if (autres) objet += (objet.empty() ? "" : ", ") + std::string("autres textes");
    EcritLog(1, "Bulletin situation " + std::to_string(mBulletin->mIdSitu) +
                    " : caractère de code 1 ou 2 remplacé par un espace (" + objet + ")");
  }
}

}  // namespace remuvax
