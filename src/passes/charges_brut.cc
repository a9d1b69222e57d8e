// Contributions pass: entered absence deductions, gross difference, items 985 and 79, the CSG
// compensation allowance and the gross salary line.
#include <string>

#include "kernel/outils_lignes.h"
#include "passes/passe_charges.h"
#include "runtime/cle_rubrique.h"
#include "runtime/log.h"
#include "runtime/utils_number.h"

namespace remuvax {

using lignes::Drapeau;
using lignes::Entier;
using lignes::PoseDrapeau;

void PasseCharges::DeductionsAbsences149() {}

void PasseCharges::EcartBrut() {}

void PasseCharges::Rubrique985() {}

void PasseCharges::IndemniteCompensatriceCSG() {}

void PasseCharges::Rubrique79() {}

void PasseCharges::SalaireBrut() {
  Calc& c = c_;
  const Currency zero;
  auto& cumul = c.mCumul;

  // Housing benefit in kind, into cell 32. Its rule takes the item as a 16-bit number: an item
  // whose key is not one gets no line rather than stopping the pass.
  const std::optional<double> logement = NombreCle(c.mRubAvantage);
  if (!logement && !EstSansRubrique(c.mRubAvantage)) {
    EcritLog(0, "Avantage en nature logement : la rubrique " + TexteCle(c.mRubAvantage) +
                    " n'est pas un numéro, pas de ligne");
  } else if (logement && *logement > 0) {
    c.mNoRubrique = c.mRubAvantage;
    Currency base = c.mTotalMontantOuv - cumul[32];
    c.AvantagesLogement(CInt(Variant(*logement)), c.mMtTravailHautCharges1, base);
    c.mRubZO = 32;
    c.EcritLignePatronale();
  }

  // An amount entered on the employee's item 10 is paid as item 8806 before the gross when the
  // item's fourth value is 1, so that it counts in it.
  if (c.mValRub10 > zero) {
    Lit(8806);
    if (c.mRubT4 == Entier(1)) {
      c.mRubLibelle += " " + c.mMethodeZTexte1;
      c.mMethodeZTexte1.clear();
      c.mMontant = c.mValRub10;
      if (c.mStatut == 1) {
        PoseDrapeau(c.mRubBCOT, 3, "0");
        PoseDrapeau(c.mRubBCOT, 8, "0");
      }
      c.EcritLigne();
      c.mValRub10 = zero;
    }
  }

  // The gross salary: the total of the amounts written so far, into cell 10.
  c.mMontant = c.mTotalMontantOuv;
  cumul[3] = cumul[3] + c.mMontant - cumul[32];
  c.mBase = c.mBasePat = c.mTauxPat = zero;
  c.mTaux = 0;
  c.mDtDebut = c.mDtFin = 0;
  c.mLigneTexte1.clear();
  c.mLigneTexte2.clear();
  c.mLigneDivers = 0;
  Lit(99);
  // The item's fourth value is the variation limit against the previous month's gross.
  if (c.mRubT4 > Entier(1)) c.Commentaire(Entier(99), "Salaire Brut", 10);
  c.mRubZO = 10;
  c.EcritLignePatronale();
  c.mTotalMontantOuv = c.mTotalMontantPat = zero;
  c.mModeProrata = 0;

  // Otherwise the item-10 amount is a base line after the gross: no cell, its flags decide the
  // working totals it counts in.
  if (c.mValRub10 > zero) {
    const Currency v = c.mValRub10;
    Lit(8806);
    c.mRubLibelle += " " + c.mMethodeZTexte1;
    c.mMethodeZTexte1.clear();
    c.mRubZO = c.mRubZP = 0;
    c.mBase = c.mBasePat = v;
    if (c.mStatut < 2) {
      PoseDrapeau(c.mRubBCOT, 3, "0");
      PoseDrapeau(c.mRubBCOT, 8, "0");
    } else {
      c.mTotauxTravail[1] += v;
    }
    c.mTotauxTravail[4] += v;
    PoseDrapeau(c.mRubBCOT, 4, "0");
    c.LigneEcrit(2);
    for (size_t k = 3; k <= 12; ++k) {
      const std::string d = Drapeau(c.mRubBCOT, k);
      if (d == "1") c.mTotauxTravail[static_cast<int>(k)] += v;
      if (d == "2") c.mTotauxTravail[static_cast<int>(k)] -= v;
    }
    // LigneEcrit leaves the line as it is; the next group must not price on this base.
    c.RazLigne();
    c.mValRub10 = zero;
  }

  // The amounts of the "2908" lines go to the base of the entered "115A" variable.
  c.CumuleTableauxLignes("115A", c.getSommeLigneCalcByRubrique("2908", ""), zero, zero);
}

}  // namespace remuvax
