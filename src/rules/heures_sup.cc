// Overtime ceiling of the employee and the weekly hours of items 1209 and 1210.
#include <string>

#include "driver/calc.h"
#include "kernel/nom_procedure.h"
#include "kernel/outils_lignes.h"
#include "runtime/text.h"
#include "runtime/utils_number.h"
#include "runtime/variant.h"

namespace remuvax {

using lignes::Entier;

namespace {
// Which value of item k = 22 + Fix((code + 1) / 3) is the ceiling, by employee code 22.
enum class Source {
  kDefaut,         // item 22's TPAT
  kTPAT,           // item k's TPAT
  kT3,             // item k's T3
  kT4,             // item k's T4
  kT3AuDelaDe100,  // item k's T3 when above 100, else the default
  kT4AuDelaDe100,  // item k's T4 when above 100, else the default
};

// Codes 1 to 9; code 1, 10 and above give the default.
constexpr Source kSourcesPlafond[] = {
    Source::kDefaut,         // 1
    Source::kTPAT,           // 2
    Source::kT3AuDelaDe100,  // 3
    Source::kT4AuDelaDe100,  // 4
    Source::kTPAT,           // 5
    Source::kT3,             // 6
    Source::kT4,             // 7
    Source::kTPAT,           // 8
    Source::kT3,             // 9
};

}  // namespace

int16_t Calc::Plafond_HS(Currency& plafond) {
  const NomProcedure nomProcedure(mNomProcedure, "Plafond_HS");
  mNoRubrique = Variant(int32_t{22});
  LireRUBTab(mNoRubrique);
  mPlafondHSMt2 = mRubT3;
  mPlafondHSMt3 = mRubT4;
  const Currency defaut = mRubTPAT;
  plafond = defaut;
  mRubZHeures = 0;

  mNoRubrique = Variant(int32_t{23});
  LireRUBTab(mNoRubrique);
  mPlafondHSMt1 = mRubT4;
  mPlafondHSNum1 = CInt(mRubT3);

  const int16_t code = mCodesTable2[22];
  if (code <= 0) return 0;
  mNoRubrique = Variant(static_cast<int32_t>(22 + (code + 1) / 3));
  LireRUBTab(mNoRubrique);
  mRubZHeures = 0;
  const Source source = code <= 9 ? kSourcesPlafond[code - 1] : Source::kDefaut;
  switch (source) {
    case Source::kDefaut:
      plafond = defaut;
      break;
    case Source::kTPAT:
      plafond = mRubTPAT;
      break;
    case Source::kT3:
      plafond = mRubT3;
      break;
    case Source::kT4:
      plafond = mRubT4;
      break;
    case Source::kT3AuDelaDe100:
      plafond = mRubT3 > Entier(100) ? mRubT3 : defaut;
      break;
    case Source::kT4AuDelaDe100:
      plafond = mRubT4 > Entier(100) ? mRubT4 : defaut;
      break;
  }
  return 0;
}

int16_t Calc::CalcHS_Hebdo() {
  if (mHeuresMoisHS == Currency()) mHeuresMoisHS = mCumul[14];
  // The reference hours of the item just read: its T4, else the month's hours and overtime hours.
  auto reference = [&] {
    return mRubT4 > Currency() ? mRubT4 : mHeuresMoisHS + mCumul[39] + mCumul[40] + mCumul[41];
  };

  // Both items must be set up for weekly hours (T3 = 1) for the entries to be read as weekly.
  bool hebdo = true;
  for (int32_t rubrique : {1209, 1210}) {
    if ((rubrique == 1209 ? mValRub1209 : mValRub1210) <= Currency()) continue;
    mNoRubrique = Variant(rubrique);
    LireRUBTab(mNoRubrique);
    if (mRubT3 != Entier(1)) hebdo = false;
    mRefHebdo = reference();
  }
  // Weekly hours that, made monthly, stay within the month's hours (plus one).
  auto mensuel = [](Currency heures) { return DiviseEnDouble(Entier(52) * heures, 12); };
  if (hebdo && mensuel(mValRub1209 + mValRub1210) - mCumul[14] <= Entier(1)) {
    mHebdo1209 = mValRub1209;
    mValRub1209 = ArrondiCur((Entier(52) * mValRub1209).ToDouble() / 12, 2);
    mHebdo1210 = mValRub1210;
    mValRub1210 = ArrondiCur((Entier(52) * mValRub1210).ToDouble() / 12, 2);
  }

  if (mValRub1209 > Currency()) {
    mNoRubrique = Variant(int32_t{1209});
    LireRUBTab(mNoRubrique);
    // Hours of 1209 based on 1210: the month's hours shared between the two.
    if (mRubBASEREF == "1210" && mValRub1210 > Currency()) {
      mValRub1209 =
          ArrondiPair((mValRub1209 * mHeuresMoisHS) / (mValRub1209 + mValRub1210), 2, false);
    }
    mRefHebdo = reference();
    // 99.99 hours entered stands for the reference hours themselves.
    if (mValRub1209 == Currency::FromRaw(999'900)) mValRub1209 = mRefHebdo;
    if (mMtTravailReglesCharges1 != Currency()) mRefHebdo = mMtTravailReglesCharges1;
    mCumul[98] = mValRub1209;
    mEcartHebdoPct = Currency::FromDouble((Entier(100) * (mRefHebdo - mValRub1209)) / mRefHebdo);
    if (mEcartHebdoPct < Currency()) mEcartHebdoPct = Currency();
    // The signed copy; 99999 stands for a gap of 0 (no base).
    const std::string sens = CharMid(mRubBCOT, 8, 1);
    if (sens == "1") {
      mEcartHebdoPct2 = mEcartHebdoPct != Currency() ? mEcartHebdoPct : Entier(99999);
    } else if (sens == "2") {
      mEcartHebdoPct2 = mEcartHebdoPct != Currency() ? -mEcartHebdoPct : Entier(-99999);
    }
    mRubLibVar = "";
  }

  if (mValRub1210 > Currency()) {
    mNoRubrique = Variant(int32_t{1210});
    LireRUBTab(mNoRubrique);
    mCumul[131] = mValRub1210;
    mHeures1210Quotite = ArrondiCur(mValRub1210 * mCoefOption, 2);
  }
  return 0;
}

int16_t Calc::ProcVide() { return 0; }

int16_t Calc::ProcVideStr(const std::string& /*texte*/) { return 0; }

}  // namespace remuvax
