// The payslip record: a fresh one before each run of the passes, filled from the line table and the
// cumulative array after the last run; its comment is what the load and the passes reported, then
// the payslip's last message of kind 1.
#include <string>

#include "driver/calc.h"
#include "employee/agent.h"
#include "reference/bulletin.h"
#include "reference/etablissement.h"
#include "reference/periode.h"
#include "reference/rubriques_col.h"
#include "reference/variables_col.h"
#include "runtime/utils_number.h"
#include "runtime/utils_string.h"

namespace remuvax {

void Calc::InitBulletin() {
  mBulletin = std::make_shared<clsBulletin>();
  mSeparateursSignales = false;
  clsBulletin& b = *mBulletin;
  b.mIdSitu = mIdSitu;
  b.mIdEtablissement = mEtablissement->IdEtab;
  b.mMATR = mAgent->mMATRICULE;
  b.mIdPeriode = mPeriode->IdPeriode;
  b.mIdPeriodeMois0 = mPeriode->IdPeriodeMois0;
  b.mAA = mPeriode->AA;
  b.mMM = mPeriode->MM;
  b.mPeriodeDebut = mPeriode->DateDebut;
  b.mPeriodeFin = mPeriode->DateFin;
  // What the loads of the employee and of the entered elements left out or took as it stands
  // reaches the host in the payslip's messages, first.
  for (const std::string& texte : mAgent->mAnomaliesChargement) b.AjouteSignalement(texte);
  if (mVariables) {
    for (const std::string& texte : mVariables->Anomalies()) b.AjouteSignalement(texte);
  }
}

void Calc::RemplitBulletin() {
  if (!mBulletin) return;
  mBulletin->mVariablesCalculees = mVariablesCalculees;
  mBulletin->mLecturesLiees = mLecturesLiees;
  // A payslip that read the rows of the situations made from this one comes after what those
  // situations stored: after their months too, one of which may be its previous month.
  if (!mLecturesLiees.empty()) mBulletin->mLecturesLiees.push_back(LectureMoisLiesAvant());
  for (int16_t i = 1; i <= mNbLignes; ++i) {
    // Employer-only lines carry their rate on the employer side.
    if (mLigMontPat[i] != Currency() && mLigMontOuv[i] == Currency() &&
        mLigTauxPat[i] == Currency()) {
      mLigTauxPat[i] = mLigTauxOuv[i];
      mLigTauxOuv[i] = Currency();
    }
    mLigneBulletin = std::make_shared<clsLigneBulletin>();
    clsLigneBulletin& l = *mLigneBulletin;
    l.mAA = mPeriode->AA;
    l.mMM = mPeriode->MM;
    l.mNRUBRIQUE = FormatPoint(mLigRub[i], "0");
    l.mLIBELLE = mLigLibelle[i];
    l.mBASEOUV = ArrondiPair(mLigBaseOuv[i], 2, false);
    l.mTauxOuv = ArrondiPair(mLigTauxOuv[i], 3, false);
    l.mMONTOUV = ArrondiPair(mLigMontOuv[i], 2, false);
    l.mBASEPAT = ArrondiPair(mLigBasePat[i], 2, false);
    l.mTauxPat = ArrondiPair(mLigTauxPat[i], 3, false);
    l.mMONTPAT = ArrondiPair(mLigMontPat[i], 2, false);
    l.mARTICLE = mLigArticle[i];
    l.mFONCTION = mLigFonction[i];
    l.mDtPerDebut = mLigDtDebut[i];
    l.mDtPerFin = mLigDtFin[i];
    l.mPosRub = mLigPosRub[i];
    l.mTypeMontant = mLigTypeMontant[i];
    l.mVersExceptDSN = mLigVersExceptDSN[i] != 0;
    l.mIdVariable = mLigDivers[i];
    l.mNUMLIGNE = i;
    if (!mRubriques) mRubriques = std::make_shared<RubriquesCol>();
    if (auto rub = mRubriques->RubriqueGet(l.mNRUBRIQUE)) l.mTYPE = rub->TTYPE;
    mBulletin->collLignes.push_back(mLigneBulletin);
  }
  mCumul[20] = mCumul[20] - mCumul[177];
  mCumul[31] = mCumul[204];
  mBulletin->mIND = IndicePaye();
  mBulletin->SetT4(mCumul);
  mBulletin->mCCAL = Variant(mAgent->mCCAL).ToCurrency();
  mBulletin->mNBI = mAgent->mNBI;
}

Currency Calc::IndicePaye() const {
  return mIndiceCalcule != Currency() ? mIndiceCalcule : mAgent->mINDM;
}

// The payslip has one message, its comment, which GetLigneMessage returns for any line number: a
// host that reads lines 1 to the count reads it, and reads nothing when there is none.
void Calc::GetNbLignesMessage(int16_t& nNbLigne) const {
  nNbLigne = mBulletin && !mBulletin->mCommentaire.empty() ? 1 : 0;
}

void Calc::GetLigneMessage(int16_t /*nNumLigne*/, std::string& sMessage) const {
  sMessage.clear();
  if (mBulletin) sMessage = mBulletin->mCommentaire;
}

std::string Calc::PremierSignalement() const {
  return mBulletin && !mBulletin->mSignalements.empty() ? mBulletin->mSignalements.front() : "";
}

void Calc::GetSignalements(int32_t& nNbSignalements, std::string& sPremierSignalement) const {
  nNbSignalements = mBulletin ? static_cast<int32_t>(mBulletin->mSignalements.size()) : 0;
  sPremierSignalement = PremierSignalement();
}

}  // namespace remuvax
