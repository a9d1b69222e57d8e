// Lower pass: the hours and leave information lines (items 1953, 195, 1951, 196, 191, 1961 and
// 1935), which also settle the presence hours (cell 14), the hours worked (cell 75) and the leave
// entitlement (cell 2) for the rest of the payslip.
#include <string>

#include "kernel/outils_lignes.h"
#include "passes/bas/passe_bas.h"

namespace remuvax {

using lignes::Entier;

void PasseBas::LignesInformation() {
  Calc& c = c_;
  Tab<Currency, kDerniereCellule>& cumul = c.mCumul;
  const Currency zero;
  // The information lines of leave and ceiling carry a base only: the writer keeps them.
  auto ligneBase = [&c](Currency base) {
    c.mBase = base;
    c.mTopPlafonne = 1;
    c.EcritLigneCotisation();
  };

  if (c.mValRub1953 > zero) {
    LitRubrique(1953);
    c.mMontant = c.mValRub1953;
    c.mValRub1953 = zero;
    cumul[14] = c.mRubTOUV;
    c.EcritLigneCotisation();
  }
  // A whole month of absence has no presence hours, unless the entered variables gave them.
  if (c.mAbsence == Entier(-30) && c.TopRub195 == 0) cumul[14] = zero;
  if (c.mValRub1951 > zero) cumul[75] = c.mValRub1951;

  const Currency heuresSup = cumul[39] + cumul[40] + cumul[41];
  // 0.001 marks a month without hours: it is cleared and item 195 shows nothing.
  if (cumul[14] == Currency::FromRaw(10)) {
    cumul[14] = zero;
    c.mTopHeuresNulles = 1;
  } else if (cumul[14] + heuresSup != zero) {
    LitRubrique(195);
    c.mMontant = cumul[14];
    if (c.mRubCodes.find("+HS") != std::string::npos) c.mMontant += heuresSup;
    c.EcritLigneCotisation();
  }
  c.TopRub195 = 0;

  LitRubrique(1951);
  cumul[75] = cumul[75] - c.mIndPrecMt1 - cumul[118] - cumul[128];
  if (c.mRubT4 == Entier(1)) {
    c.mMontant = cumul[75] + heuresSup - cumul[78];
    c.EcritLigneCotisation();
  }
  c.mLibNBIMt1 = zero;

  const Currency congesSaisis = c.mCongesRub191 + c.mValRub191;
  LitRubrique(196);
  if (c.mRubLibelle.empty()) {
    // No leave item in the catalogue: no leave line, the entitlement is what was entered.
    cumul[2] = congesSaisis;
  } else {
    cumul[2] -= c.mCongesRub191;
    if (c.mRubT3 == Entier(1)) {
      LitRubrique(191);
      if (cumul[2] != zero) ligneBase(cumul[2]);
    }

    LitRubrique(196);
    const Currency prisAnnee = c.CumulAnnee(78);
    if (cumul[78] + prisAnnee != zero) {
      const Currency valeur4 = c.mRubT4;
      if (valeur4 != Entier(2)) ligneBase(cumul[78]);
      if (valeur4 > zero) {
        const Currency reste = cumul[78] - cumul[2] - prisAnnee;
        LitRubrique(1961);
        ligneBase(reste);
      }
    }
    cumul[2] = congesSaisis;
  }

  // Without a social-security base there is no ceiling to show.
  if (cumul[12] + cumul[13] == zero) return;
  LitRubrique(1935);
  if (!c.mRubLibelle.empty() && c.mRubT4 == Entier(1)) ligneBase(cumul[9]);
}

}  // namespace remuvax
