// Lower pass: the employer deductions of overtime and additional hours, items 1209 and 1210. Each
// line shows on the employer side the deduction computed earlier in the payslip, an hourly value
// and the monthly hours; item 1209 is capped so that the two deductions together stay within the
// month's social-security base.
#include <string>

#include "kernel/outils_lignes.h"
#include "passes/bas/passe_bas.h"
#include "runtime/utils_number.h"

namespace remuvax {

using lignes::D;

namespace {

const Currency kZero;

// Monthly hours as weekly hours: twelve months over fifty-two weeks.
Currency HeuresParSemaine(Currency heuresMois) {
  return Currency::FromDouble(D(heuresMois) * 12 / 52);
}

// The label's hours part: " - " and the hours as the language's Str writes them (a leading blank
// for a non-negative number), then the unit with no blank before it.
std::string LibelleHeures(const std::string& libelle, Currency heures, const char* unite) {
  return libelle + " - " + StrOf(heures) + unite;
}

// The label shows the weekly hours when they were entered so, else the monthly hours, whose weekly
// equivalent is then kept in `hebdo`.
void AjouteHeures(std::string& libelle, Currency& hebdo, Currency heuresMois,
                  const char* uniteSemaine) {
  if (hebdo > kZero) {
    libelle = LibelleHeures(libelle, hebdo, uniteSemaine);
  } else {
    libelle = LibelleHeures(libelle, heuresMois, "Hrs/Mois");
    hebdo = HeuresParSemaine(heuresMois);
  }
}

}  // namespace

void PasseBas::ExonerationsHeuresSup() {
  Calc& c = c_;
  Tab<Currency, kDerniereCellule>& cumul = c.mCumul;

  if (c.mValRub1209 > kZero) {
    LitRubrique(1209);
    c.mMontantPat = c.mMtTravailChargesBas5;
    // The hourly value of a titular is taken on the titulars' social-security base, of the others
    // on the gross. Without reference hours there is no hourly value to show: 0, rather than a
    // division by zero that would stop the payslip.
    const Currency salaire = c.mStatut == 1 ? cumul[13] : cumul[10];
    c.mTauxPat = c.mRefHebdo == kZero ? kZero : ArrondiCur(salaire / c.mRefHebdo, 3);
    AjouteHeures(c.mRubLibelle, c.mHebdo1209, c.mValRub1209, "Hrs/Sem.)");
    c.mBasePat = c.mValRub1209;
    cumul[113] = c.mMtTravailChargesBas5;
    cumul[114] = c.mHebdo1209;
    if (c.mTauxPat * c.mBasePat > c.mMontantPat) {
      c.mDetail +=
          "ATTENTION: rubrique 1209, le montant de l'exonération est plafonné à la base "
          "de cotisation SS.";
      c.AjouteMessage(c.mDetail, 1, 0);
    }
    // Item 1210 is never cut: item 1209 takes what is left of the base after it.
    const Currency limite = cumul[12] + cumul[13] - cumul[17];
    if (c.mMtTravailChargesBas5 + c.mHeures1210Quotite > limite) {
      c.mMtTravailChargesBas5 = limite - c.mHeures1210Quotite;
      cumul[113] = c.mMtTravailChargesBas5;
      c.mMontantPat = c.mMtTravailChargesBas5;
    }
    c.EcritLigneCotisation();
  }

  if (c.mValRub1210 > kZero) {
    LitRubrique(1210);
    c.mMontantPat = c.mHeures1210Quotite;
    c.mTauxPat = c.mCoefOption;  // the hourly minimum wage
    AjouteHeures(c.mRubLibelle, c.mHebdo1210, c.mValRub1210, "Hrs/Sem.");
    c.mBasePat = c.mValRub1210;
    c.EcritLigneCotisation();
    cumul[115] = c.mHeures1210Quotite;
    cumul[116] = c.mHebdo1210;
  }
}

}  // namespace remuvax
