// The employer's settings carried by pay items without pay, read once per payslip at the start of
// the upper pass, and the employee's hours derived from them.
#include <string>

#include "driver/calc.h"
#include "kernel/nom_procedure.h"
#include "kernel/outils_lignes.h"
#include "runtime/utils_number.h"
#include "runtime/variant.h"

namespace remuvax {

using lignes::Entier;

namespace {

// A monthly figure of hours from a weekly one: x 52 / 12, to the cent.
Currency MensuelDeHebdo(Currency hebdo) { return ArrondiCur(hebdo.ToDouble() * 52 / 12, 2); }

}  // namespace

void Calc::LireOptionsRubriques() {
  const NomProcedure nomProcedure(mNomProcedure, "LireOptionsRubriques");
  // The values V1 to V4 are the current item's after LireRUBTab: already divided by 100, with the
  // employee's rate exceptions applied.
  auto lit = [this](int32_t rubrique) {
    mNoRubrique = Variant(rubrique);
    LireRUBTab(mNoRubrique);
  };
  mStatut = CInt(Variant(Val(mCCAL)));

  lit(10);
  if (mRubMETHODE2 == "NOBOX") mNoBox = 1;

  lit(1);
  mCoefOption = mRubTOUV;
  mParRubArrondic = mRubTPAT;
  mParRubArrondid = mRubT3;
  mParRubArrondib = mRubT4;
  mParRubArrondi = mRubMETHODE == "ARRONDI" ? 1 : 0;

  lit(6);
  mValeurPointRef = mValeurIndice100 = mValeurPoint = mRubTOUV;
  mParRub6c = mRubTPAT;
  mParRub6b = mRubT3;
  mParRub6 = mRubT4;
  mIndiceAgent = mTabAgent[6];

  lit(10);
  mParRub10 = mRubTOUV;
  mParRub10b = mRubTPAT;
  mParRub10c = mRubT4;
  mMethodeRub10 = mRubMETHODE;

  // Residence allowance: an entered factor wins over the catalogue's; the establishment's parameter
  // halves it ("2") or removes it ("1").
  lit(16);
  if (mTauxResidence > Currency()) mRubTOUV = mTauxResidence;
  mParRub16g = mRubTPAT;
  mTauxResidence = mRubTOUV;
  mParRub16f = mRangArticleTaxe;
  if (mParam2 == "2") mTauxResidence = DiviseEnDouble(mTauxResidence, 2);
  if (mParam2 == "1") mTauxResidence = Currency();
  mRubTOUV = mRubTPAT = mRubT3 = mRubT4 = Currency();
  mParRub16 = Currency::FromRaw(12500);
  mParRub16b = Currency::FromRaw(12700);
  mParRub16c = Currency::FromRaw(20833);
  mParRub16d = Currency::FromRaw(25000);
  mParRub16e = Currency::FromRaw(11000);

  // Overtime multipliers of the employer, each only when given.
  lit(22999);
  if (mRubTOUV > Currency()) mParRub16 = mRubTOUV;
  if (mRubTPAT > Currency()) mParRub16b = mRubTPAT;
  if (mRubT3 > Currency()) mParRub16c = mRubT3;
  if (mRubT4 > Currency()) mParRub16d = mRubT4;
  Plafond_HS(mParRub17b);

  lit(17);
  mParRub17c = mRubTOUV;
  mIndiceSFT = mRubTPAT;
  mParSFT4 = mRubT3;
  mParRub17 = mRangArticleTaxe;

  // The fixed parts of the family supplement: item 1709, else item 19 (a missing item reads as an
  // empty record, recognised by its empty label).
  lit(1709);
  mNoRubCalc110 = 1709;
  if (mRubLibelle.empty()) {
    lit(19);
    mNoRubCalc110 = 19;
  }
  mRangArticleTaxe = mParRub17;
  mParRubDivers1 = mParRubDivers2 = CInt(Variant(mRubT4));
  mParSFT2 = mRubTOUV;
  mParSFT3 = mRubTPAT;
  mParSFT1 = mRubT3;
  if (mRubTPAT == Currency()) {
    mParSFT1 = Currency::FromRaw(22900);
    mParSFT3 = Currency::FromRaw(45700);
    mParSFT2 = Currency::FromRaw(15300);
  }

  // The employee's item 10: index and NBI, or the second index when the child count carries a
  // fraction.
  mValRub10b = mTabAgent[6] + mTabAgent[37];
  if (mTabAgent[8] - PlancherCur(mTabAgent[8]) > Currency() && mTabAgent[7] > Currency()) {
    mValRub10b = mTabAgent[7];
    mTabAgent[7] = Currency();
  }
}

void Calc::ConvHoraireMensuel() {
  const NomProcedure nomProcedure(mNomProcedure, "ConvHoraireMensuel");
  const int16_t mode = mCodesTable2[23];  // working time: 1 weekly hours, 2 and 3 other forms
  mQteHebdo = mTabAgent[2];
  if (mode == 1) mQteHebdo = MensuelDeHebdo(mQteHebdo);

  mModeHoraire = mCodesTable2[16];
  mNoRubrique = Variant(int32_t{195});
  LireRUBTab(mNoRubrique);
  mHeuresMensuelles = mRubTOUV;
  if (mHeuresMensuelles == Currency()) mHeuresMensuelles = mTabAgent[2];
  if (mHeuresMensuelles == Currency()) mHeuresMensuelles = Currency::FromRaw(1516700);
  mHeuresHebdo = mRubT4 == Currency() ? Entier(35) : mRubT4;
  if (mode == 1) mHeuresHebdo = mTabAgent[2];

  mHeuresMoisRef = mHeuresMensuelles;
  if (mRubTPAT > Entier(150) && mRubTPAT < Entier(170)) mHeuresMoisRef = mRubTPAT;
  if (mTabAgent[2] == Currency()) mHeuresMoisRef = mHeuresMensuelles;

  switch (mode) {
    case 1:
      // A percentage of the weekly hours; T(2) = 0 divides by zero (the pass reports it).
      mTabAgent[23] = DiviseEnDouble(Entier(100) * mTabAgent[23], mTabAgent[2].ToDouble());
      mHeuresMensuelles = MensuelDeHebdo(mTabAgent[2]);
      mHeuresMoisRef = mHeuresMensuelles;
      break;
    case 2:
      mTabAgent[23] =
          ArrondiCur(DiviseDouble(mTabAgent[23].ToDouble() * mTabAgent[2].ToDouble() * 150,
                                  7 * mHeuresMensuelles.ToDouble()),
                     2);
      break;
    case 3:
      mHeuresMensuelles = MensuelDeHebdo(mTabAgent[2]);
      break;
    default:
      break;
  }

  mNbJoursLigne = mNbHeuresLigne = mNbJoursLigne2 = Currency();
  const int16_t famille = mCodesTable2[20];
  if (famille >= 1 && famille <= 4) mParRubDivers1 = 0;

  // Index of the family supplement for an employee without index of his own.
  const bool enfants = mTabAgent[8] != Currency() || famille == 5 || famille == 6 || famille == 16;
  if (enfants && mValRub10b == Currency() && mStatut < 3) mValRub10b = mIndiceSFT - Entier(1);

  GroupeLigne();
}

}  // namespace remuvax
