// Reading the computed lines back: the host gets the values of the line table as computed, before
// the rounding the payslip record applies. After a failed calculation there is no payslip to read:
// the count is 0 and every slot reads empty, as before any payslip.
#include "driver/calc.h"
#include "runtime/vb_error.h"

namespace remuvax {

void Calc::GetNbLignesBulletin(int16_t& nNbLigne) const {
  nNbLigne = mCalculEchoue ? int16_t{0} : mNbLignes;
}

// The range check comes before the failure test, so an index outside the line table raises the
// subscript error even after a failed calculation. Within range, a slot reads as empty only when
// the calculation failed.
bool Calc::LigneVide(int16_t nNumLigne) const {
  if (!Tab<Variant, kDerniereLigne>::Contains(nNumLigne)) throw VbError(kErrSubscript);
  return mCalculEchoue;
}

void Calc::LireLigne(int16_t nNumLigne, std::string& sLibelle, double& nBase, double& nTaux,
                     double& nOuvrier, double& nPatron, double& nBasePatron, double& nTauxPatron,
                     std::string& sARTICLE, std::string& sFONCTION) const {
  // An empty slot resets every output, so the caller never keeps the values of the line it read
  // before.
  if (LigneVide(nNumLigne)) {
    sLibelle.clear();
    nBase = nTaux = nOuvrier = nPatron = nBasePatron = nTauxPatron = 0;
    sARTICLE.clear();
    sFONCTION.clear();
    return;
  }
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
  // The line's item key comes back as an integer, and 0 for an empty slot. An index out of range
  // throws here, before any output is written.
  NRUBRIQUE = LigneVide(nNumLigne) ? int16_t{0} : mLigRub[nNumLigne].ToInteger();
  LireLigne(nNumLigne, sLibelle, nBase, nTaux, nOuvrier, nPatron, nBasePatron, nTauxPatron,
            sARTICLE, sFONCTION);
}

void Calc::GetLigneBulletin_V(int16_t nNumLigne, Variant& NRUBRIQUE, std::string& sLibelle,
                              double& nBase, double& nTaux, double& nOuvrier, double& nPatron,
                              double& nBasePatron, double& nTauxPatron, std::string& sARTICLE,
                              std::string& sFONCTION) const {
  // The line is read before the key is set, so an index out of range throws with NRUBRIQUE
  // untouched. An empty slot gives an empty Variant rather than 0, so the host can tell "no line"
  // from a key of 0.
  LireLigne(nNumLigne, sLibelle, nBase, nTaux, nOuvrier, nPatron, nBasePatron, nTauxPatron,
            sARTICLE, sFONCTION);
  NRUBRIQUE = LigneVide(nNumLigne) ? Variant() : mLigRub[nNumLigne];
}

void Calc::GetLigneBulletin_V_Per(int16_t nNumLigne, Variant& NRUBRIQUE, std::string& sLibelle,
                                  double& nBase, double& nTaux, double& nOuvrier, double& nPatron,
                                  double& nBasePatron, double& nTauxPatron, std::string& sARTICLE,
                                  std::string& sFONCTION, double& dtPerDebut, double& dtPerFin,
                                  std::string& sPosRub, std::string& sTypeMontant,
                                  bool& bVersExceptDSN) const {
  // The common fields come from GetLigneBulletin_V, and only the period, position, amount type and
  // flag are added here. The same emptiness test keeps all of them consistent for a failed
  // calculation.
  GetLigneBulletin_V(nNumLigne, NRUBRIQUE, sLibelle, nBase, nTaux, nOuvrier, nPatron, nBasePatron,
                     nTauxPatron, sARTICLE, sFONCTION);
  if (LigneVide(nNumLigne)) {
    dtPerDebut = dtPerFin = 0;
    sPosRub.clear();
    sTypeMontant.clear();
    bVersExceptDSN = false;
    return;
  }
  dtPerDebut = mLigDtDebut[nNumLigne];
  dtPerFin = mLigDtFin[nNumLigne];
  sPosRub = mLigPosRub[nNumLigne];
  sTypeMontant = mLigTypeMontant[nNumLigne];
  // The stored flag is numeric, and any nonzero value reads as true.
  bVersExceptDSN = mLigVersExceptDSN[nNumLigne] != 0;
}

}  // namespace remuvax
