// The state of one payslip calculation, in groups that the two resets of Calc treat as a whole.
// Calc inherits every group, so the engine's procedures read and write the fields by their own
// names (mCumul, mTabAgent, ...). A group is cleared by assigning a default-constructed value.
//
//   group                   payslip reset   rerun reset (target net pay)
//   EtatConserveRecalcul    cleared         kept
//   ValeursChargees         cleared         cleared, then restored from the copy made at load
//   EtatVariablesDates      cleared         cleared (the driver reloads the entered variables)
//   RubriqueCourante        cleared         cleared
//   LigneEnCours            cleared         cleared
//   TravailPasses           cleared         cleared
//   TravailRecalculSeul     kept            cleared
//   everything else in Calc untouched       untouched
#ifndef REMUVAX_DRIVER_CALC_STATE_H_
#define REMUVAX_DRIVER_CALC_STATE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/currency.h"
#include "runtime/tab.h"
#include "runtime/variant.h"

namespace remuvax {

// Sizes of the arrays: every array is indexed from 0 and the bound is inclusive.
inline constexpr int kDerniereCellule = 250;   // cumulative cells 0..250
inline constexpr int kDerniereLigne = 100;     // computed-line slots 0..100, lines 1..100
inline constexpr int kDernierElement = 40;     // employee columns and standing items 0..40
inline constexpr int kDerniereVariable = 25;   // entered variables 1..25
inline constexpr int kDernierCodeGroupe = 10;  // grouping codes 0..10
inline constexpr int kDerniereLigneElus = 15;  // elected officials' brackets rows 1..15
inline constexpr int kDerniereTabHaut = 100;   // hours pools of the upper pass

// Employee columns and entered values a target-net-pay search changes or needs across its runs.
struct EtatConserveRecalcul {
  Tab<Currency, kDernierElement> mTabAgent{};      // T(k): the employee's numeric columns
  Tab<int16_t, kDernierElement> mCodesTable2{};    // 1 = status code, 2..27 = option digits
  Tab<Variant, kDernierElement> mElemRub{};        // standing items 1..40: key
  Tab<Currency, kDernierElement> mElemMontant{};   //   amount
  Tab<int16_t, kDernierElement> mElemCode{};       //   position code
  Tab<Variant, kDerniereVariable> mVarRub{};
  Tab<std::string, kDerniereVariable> mVarLibelle{};
  Tab<Currency, kDerniereVariable> mVarBase{};
  Tab<Currency, kDerniereVariable> mVarTaux{};
  Tab<Currency, kDerniereVariable> mVarMontant{};
  Currency mNetCible;  // target net pay, 0 when none
  std::string mCleMois;  // yyyymm
  int16_t mTopLigne = 0;
  Currency mCumulEcritLigne2;
  Tab<std::string, kDernierCodeGroupe> mCodesGroupe{};
  std::string mCodeGroupe;
  int16_t mNoBox = 0;  // 1: messages are never shown
};

// Values loaded with the employee that nothing loads again before a rerun.
struct ValeursChargees {
  std::string mCateg;
  int16_t mStatut = 0;  // numeric value of mCCAL, 1 = titular
  Currency mAncInd;     // previous index, NBI points, index-100 value
  Currency mAncNBI;
  Currency mAncInd100;
  int16_t mContratCourt = 0;
  std::string mFrontalier;  // cross-border worker code, empty for others
  Currency mTauxPAS;        // withholding rate and its type
  std::string mTypeTauxPAS;
  Currency mAbsence;
};

struct EtatVariablesDates {
  Tab<double, kDerniereVariable> mVarDebut{};
  Tab<double, kDerniereVariable> mVarFin{};
  int16_t mNbVariables = 0;
};

// The pay item being processed, as read from the catalogue.
struct RubriqueCourante {
  Variant mNoRubrique;
  std::string mRubLibelle;
  Currency mRubTOUV;
  Currency mRubTPAT;
  Currency mRubT3;
  Currency mRubT4;
  Currency mRubPREV;
  std::string mRubSAISIE;
  std::string mRubTypeSaisie;
  std::string mRubTTYPE;
  std::string mRubArticle;
  int16_t mRubZO = 0;
  int16_t mRubZP = 0;
  int16_t mRubZB = 0;
  std::string mRubFOUR;
  std::string mRubBCOT;  // 15 characters
  std::string mRubURSSAF;
  Currency mRubVAL6;
  Currency mRubVAL7;
  Currency mRubVAL8;
  Currency mRubVAL9;
  Currency mRubVAL10;
  int16_t mRubRUBLIE = 0;
  std::string mRubBASEREF;
  int16_t mRubBASEREFNEG = 0;
  std::string mRubMETHODE;
  std::string mRubMETHODE2;
  std::string mRubCodes;
  std::string mRubPOSRUB;
  std::string mRubORDRE;
  std::string mRubMOTCLE;
  std::string mRubTRIERUB;
  int16_t mRubNUMEDIT = 0;
  std::string mRubOBS2;
  std::string mRubLibVar;
  std::string mArticleLigne;
  int16_t mRubZHeures = 0;
  int16_t mRangArticleTaxe = 0;
};

// The payslip line being built by a pass before the line writer stores it.
struct LigneEnCours {
  Currency mBase;
  double mTaux = 0;
  Currency mMontant;
  Currency mCoefMontant;
  int16_t mSigneMontant = 0;
  Currency mMontantPat;
  Currency mBasePat;
  Currency mTauxPat;
  double mDtDebut = 0;
  double mDtFin = 0;
  double mDtDebutRegul = 0;
  double mDtFinRegul = 0;
  int16_t mTopPeriode = 0;
  int32_t mLigneDivers = 0;
  std::string mDetail;
  Currency mValMethodeR;
  int16_t mTopPlafonne = 0;
  Currency mMontantSigne;
};

// Results and working values of the three passes. The passes add their own working values here.
struct TravailPasses {
  int16_t mNbLignes = 0;  // lines 1..mNbLignes of the computed-line table
  Tab<Currency, kDerniereCellule> mCumul{};  // cumulative cell k = column C(400 + k)
  Tab<Currency, 15> mTotauxTravail{};
  Tab<Currency, kDerniereTabHaut> mTabHaut1{};  // hours counted
  Tab<Currency, kDerniereTabHaut> mTabHaut2{};  // allowance
  Tab<Currency, kDerniereTabHaut> mTabHaut3{};  // complementary hours
  Tab<int16_t, kDerniereTabHaut> mTabHautInt{};
  std::vector<Variant> mRubHeures;  // the hours items 2201, 2251, 2281
  int16_t mPassageRub = 0;
  int16_t mSousCode = 0;
  int16_t mTopCodeBase = 0;
  int16_t mPassageVar = 0;
  int16_t mEtapeFin = 0;
  std::string mFormule;
  int16_t mTopHaut1 = 0;  // first-run marker of the upper pass
  // Line writer totals.
  Currency mTotalMontantOuv;
  Currency mTotalMontantPat;
  Currency mTotalCotis27;
  Currency mTotalCotis28;
  // Employee work amount of the lower pass, reported to the host with the payslip.
  Currency mMtTravailNoyauBas1;
  int16_t mNumTravailNoyauBas2 = 0;
};

// Working values of the passes that only a rerun clears; a new payslip leaves them as they were.
struct TravailRecalculSeul {
  int16_t mRub110Num1 = 0;
  Currency mMethodePlusMt1;
  std::string mRub110Texte9;
};

}  // namespace remuvax

#endif  // REMUVAX_DRIVER_CALC_STATE_H_
