// The last payslip as three delimited texts: lines, totals, extra amounts. Every field ends with the
// character of code 1, every line record with the character of code 2; amounts use a point.
#include <string>

#include "driver/calc.h"
#include "employee/agent.h"
#include "reference/bulletin.h"
#include "runtime/engine_context.h"
#include "runtime/text.h"
#include "runtime/utils_string.h"
#include "runtime/vb_date.h"

namespace remuvax {

namespace {

constexpr char kFinChamp = '\x01';
constexpr char kFinEnregistrement = '\x02';

void Champ(std::string& texte, const std::string& valeur) {
  texte += valeur;
  texte += kFinChamp;
}

std::string Montant(Currency v) { return FormatPoint(v, "0.00"); }
std::string Taux(Currency v) { return FormatPoint(v, "0.000"); }
std::string Date(double d) { return d == 0 ? "" : FormatDmy(d); }

void AjouteLigne(std::string& texte, const clsLigneBulletin& l) {
  Champ(texte, FormatPoint(Variant(int32_t{l.mNORDRE}), "0"));
  Champ(texte, FormatPoint(Variant(l.mNRUBRIQUE), "0"));
  Champ(texte, l.mLIBELLE);
  Champ(texte, Montant(l.mBASEOUV));
  Champ(texte, Taux(l.mTauxOuv));
  Champ(texte, Montant(l.mMONTOUV));
  Champ(texte, Montant(l.mBASEPAT));
  Champ(texte, Taux(l.mTauxPat));
  Champ(texte, Montant(l.mMONTPAT));
  Champ(texte, Date(l.mDtPerDebut));
  Champ(texte, Date(l.mDtPerFin));
  Champ(texte, l.mTypeMontant);
  Champ(texte, Variant(l.mVersExceptDSN).ToText());
  Champ(texte, l.mPosRub);
  Champ(texte, VideEnDollar(l.mARTICLE));
  Champ(texte, VideEnDollar(l.mFONCTION));
  Champ(texte, FormatPoint(Variant(int32_t{l.mNUMLIGNE}), "0"));
  texte += kFinEnregistrement;
}

}  // namespace

void Calc::GetBulletin(int32_t& IdSitu, std::string& sLignesBulletin, std::string& sCumulsAgent,
                       std::string& sAgents2) {
  IdSitu = mIdSitu;
  sLignesBulletin.clear();
  sCumulsAgent.clear();
  sAgents2.clear();
  if (!mBulletin) {
    Context().last_error =
        "Erreur le bulletin n'a pas été calculé pour le matricule : " + mMatricule;
    return;
  }
  if (mBulletin->mIdSitu != IdSitu) {
    Context().last_error = "Erreur : le code situation demandé : " + std::to_string(IdSitu) +
                           " ne correspond pas au dernier matricule calculé : " +
                           std::to_string(mBulletin->mIdSitu);
    return;
  }
  for (const auto& ligne : mBulletin->collLignes) AjouteLigne(sLignesBulletin, *ligne);

  Champ(sCumulsAgent, mUC);
  Champ(sCumulsAgent, CharMid(mCleMois, 1, 4));
  Champ(sCumulsAgent, CharMid(mCleMois, 5, 2));
  Champ(sCumulsAgent, Montant(IndicePaye()));
  for (int cellule = 2; cellule <= 98; ++cellule) {
    // The taxable salary is reported from its working cell.
    Champ(sCumulsAgent, Montant(mCumul[cellule == 31 ? 204 : cellule]));
  }
  Champ(sCumulsAgent, FormatPoint(Variant(mAgent->mCCAL), "0.00"));
  Champ(sCumulsAgent, Montant(mAgent->mNBI));
  sAgents2 = PAgents2Fabrique();
}

}  // namespace remuvax
