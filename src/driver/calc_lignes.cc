// Reading the computed lines back: the host gets the values of the line table as computed, before
// the rounding the payslip record applies.
#include "driver/calc.h"
#include "runtime/vb_error.h"

namespace remuvax {

void Calc::GetNbLignesBulletin(int16_t& nNbLigne) const { nNbLigne = mNbLignes; }

void Calc::LireLigne(int16_t nNumLigne, std::string& sLibelle, double& nBase, double& nTaux,
                     double& nOuvrier, double& nPatron, double& nBasePatron, double& nTauxPatron,
                     std::string& sARTICLE, std::string& sFONCTION) const {
  sLibelle = mLigLibelle[nNumLigne];
  nBase = mLigBaseOuv[nNumLigne].ToDouble();
  nTaux = mLigTauxOuv[nNumLigne].ToDouble();
  nOuvrier = mLigMontOuv[nNumLigne].ToDouble();
  nPatron = mLigMontPat[nNumLigne].ToDouble();
  nBasePatron = mLigBasePat[nNumLigne].ToDouble();
  nTauxPatron = mLigTauxPat[nNumLigne].ToDouble();
  sARTICLE = mLigArticle[nNumLigne];
  sFONCTION = mLigFonction[nNumLigne];
}

void Calc::GetLigneBulletin(int16_t nNumLigne, int16_t& NRUBRIQUE, std::string& sLibelle,
                            double& nBase, double& nTaux, double& nOuvrier, double& nPatron,
                            double& nBasePatron, double& nTauxPatron, std::string& sARTICLE,
                            std::string& sFONCTION) const {
  NRUBRIQUE = mLigRub[nNumLigne].ToInteger();
  LireLigne(nNumLigne, sLibelle, nBase, nTaux, nOuvrier, nPatron, nBasePatron, nTauxPatron,
            sARTICLE, sFONCTION);
}

void Calc::GetLigneBulletin_V(int16_t nNumLigne, Variant& NRUBRIQUE, std::string& sLibelle,
                              double& nBase, double& nTaux, double& nOuvrier, double& nPatron,
                              double& nBasePatron, double& nTauxPatron, std::string& sARTICLE,
                              std::string& sFONCTION) const {
  LireLigne(nNumLigne, sLibelle, nBase, nTaux, nOuvrier, nPatron, nBasePatron, nTauxPatron,
            sARTICLE, sFONCTION);
  NRUBRIQUE = mLigRub[nNumLigne];
}

void Calc::GetLigneBulletin_V_Per(int16_t nNumLigne, Variant& NRUBRIQUE, std::string& sLibelle,
                                  double& nBase, double& nTaux, double& nOuvrier, double& nPatron,
                                  double& nBasePatron, double& nTauxPatron, std::string& sARTICLE,
                                  std::string& sFONCTION, double& dtPerDebut, double& dtPerFin,
                                  std::string& sPosRub, std::string& sTypeMontant,
                                  bool& bVersExceptDSN) const {
  GetLigneBulletin_V(nNumLigne, NRUBRIQUE, sLibelle, nBase, nTaux, nOuvrier, nPatron, nBasePatron,
                     nTauxPatron, sARTICLE, sFONCTION);
  dtPerDebut = mLigDtDebut[nNumLigne];
  dtPerFin = mLigDtFin[nNumLigne];
  sPosRub = mLigPosRub[nNumLigne];
  sTypeMontant = mLigTypeMontant[nNumLigne];
  bVersExceptDSN = mLigVersExceptDSN[nNumLigne] != 0;
}

}  // namespace remuvax
