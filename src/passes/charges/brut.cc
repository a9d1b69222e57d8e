// Contributions pass: entered absence deductions, gross difference, items 985 and 79 and the gross
// salary line.
#include <string>

#include "kernel/outils_lignes.h"
#include "passes/charges/passe_charges.h"
#include "reference/rubriques_col.h"
#include "runtime/cle_rubrique.h"
#include "runtime/log.h"
#include "runtime/utils_number.h"

namespace remuvax {

using lignes::Drapeau;
using lignes::Entier;
using lignes::PoseDrapeau;

namespace {

// a x b / d of a deduction, in double precision, rounded to the cent.
Currency Prorata(Currency a, double b, Currency d) {
  return ArrondiCur(DiviseDouble(a.ToDouble() * b, d.ToDouble()), 2);
}

}  // namespace

void PasseCharges::DeductionsAbsences149() {
  for (int16_t i = 1; i <= kDerniereVariable; ++i) {
    if (CleCommencePar(c_.mVar[i].rub, "149")) DeductionAbsence(i);
  }
}

void PasseCharges::DeductionAbsence(int16_t i) {
  Calc& c = c_;
  auto& cumul = c.mCumul;
  auto& totaux = c.mTotauxTravail;
  c.mNoRubrique = c.mVar[i].rub;
  c.mRubLibVar = c.mVar[i].libelle;
  c.LireRUBTab(c.mNoRubrique);
  c.mBaseRetenue149 = c.mMontantGreve + cumul[18] - c.mMtTravailHautCharges2;
  // An item without a fourth value makes no deduction; the entry stays for the lower pass.
  if (c.mRubT4 == Currency()) {
    if (!c.mRubriques || !c.mRubriques->RubriqueGet(c.mNoRubrique)) {
      EcritLog(1, "Retenue d'absence : la rubrique saisie " + TexteCle(c.mNoRubrique) +
                      " est absente du catalogue, pas de retenue");
    }
    c.mRubLibVar = "";
    return;
  }
  // The divisor: the days of a month unless the item gives one.
  if (c.mRubTPAT == Currency()) c.mRubTPAT = Entier(30);
  const Currency diviseur = c.mRubTPAT;
  const Currency tauxSaisi = c.mVar[i].taux;
  if (tauxSaisi <= Currency()) {
    // The entered base is the number of days, priced on the deduction base.
    c.mTaux = c.mVar[i].base.ToDouble();
    c.mBase = c.mBaseRetenue149;
    if (c.mRubT3 == Entier(1)) {
      // The deduction base brought back to full time. Without a working-time share (hourly staff)
      // there is nothing to bring back: the base stays as it is.
      const Currency quotite = c.mTabAgent[23];
      if (quotite > Currency()) {
        c.mBase = DiviseEnDouble(Entier(100) * c.mBaseRetenue149, quotite.ToDouble());
      } else {
        EcritLog(1, "Retenue d'absence " + TexteCle(c.mNoRubrique) +
                        " : quotité de travail nulle, base non ramenée au temps plein");
      }
    }
  } else {
    // Base and quantity entered: the larger of the two is the base.
    c.mTaux = tauxSaisi.ToDouble();
    c.mBase = c.mVar[i].base;
    if (c.mBase.ToDouble() < c.mTaux) {
      c.mTempCy1 = c.mBase;
      c.mBase = Currency::FromDouble(c.mTaux);
      c.mTaux = c.mTempCy1.ToDouble();
    }
  }
  c.mMontant = Prorata(c.mBase, c.mTaux, diviseur);

  // A titular's deduction also lowers the index salary counted in working total 1 and the index
  // bonus share of the pension base.
  if (c.mStatut == 1) {
    if (tauxSaisi != Currency()) {
      totaux[1] -= Prorata(cumul[11], c.mTaux, diviseur);
      c.mRetenue149Mt = Prorata(c.mNBIRetenue, c.mTaux, diviseur);
    } else if (c.mRubMETHODE != "PREC") {
      const Currency indiciaire = cumul[11] - c.mRappelPointsMt1 -
                                  (c.mRub110Mt17 + c.mRub110Mt18 + c.mMtTravailHautChargesBas2);
      totaux[1] -= Prorata(indiciaire, c.mTaux, diviseur);
      c.mRetenue149Mt = Prorata(c.mNBIRetenue, c.mTaux, diviseur);
    } else {
      // Deduction at last month's pay: the base rescaled to the index value of the item's sixth
      // option (kept as it is without an index-100 value).
      if (c.mValeurIndice100 != Currency()) {
        c.mBase = ArrondiCur(
            DiviseDouble((c.mBase * c.mParRub6c).ToDouble(), c.mValeurIndice100.ToDouble()), 2);
        c.mMontant = Prorata(c.mBase, c.mTaux, diviseur);
      }
      totaux[1] -= Prorata(c.CumulMoisPrec(10), c.mTaux, diviseur);
      c.mRetenue149Mt = Prorata(c.CumulMoisPrec(81), c.mTaux, diviseur);
    }
    if (CharLeft(c.mRubBCOT, 3) == "002") c.mNBIRetenue -= c.mRetenue149Mt;
  }
  if (CharLeft(c.mRubBCOT, 3) == "002") {
    totaux[3] += totaux[1];
    PoseDrapeau(c.mRubBCOT, 3, "0");
  }
  PoseDrapeau(c.mRubBCOT, 12, "1");
  PoseDrapeau(c.mRubBCOT, 6, "0");
  c.mVar[i].rub = Variant(int32_t{0});
  c.mVar[i].base = Currency();
  c.mVar[i].taux = Currency();

  // The deducted hours (days for a divisor above 100) and days of absence.
  if (diviseur <= Entier(100)) {
    c.mMtTravailChargesBas4 = Prorata(c.mHeuresMensuelles, c.mTaux, diviseur);
    c.mJoursICCSG3 = CInt(Variant(c.mTaux));
  } else {
    c.mMtTravailChargesBas4 = Currency::FromDouble(c.mTaux);
  }
  cumul[5] += Prorata(Entier(30), c.mTaux, diviseur);
  cumul[100] += c.mMontant;
  c.mIndPrecMt1 += c.mMtTravailChargesBas4;
  if (c.mRubZHeures == 14) {
    cumul[14] -= c.mMtTravailChargesBas4;
    c.mRubZHeures = 0;
  }
  c.EcritLignePatronale();
}

void PasseCharges::EcartBrut() {
  Calc& c = c_;
  if (c.mCodesTable2[10] == 1) return;
  if (c.mCodesTable2[10] == 9 || c.mStatut > 4) {
    c.mEcartBrut = c.mTotalMontantOuv - c.mCumul[37] + c.mTotauxTravail[2];
  }
}

void PasseCharges::Rubrique985() {
  Calc& c = c_;
  if (c.mNumTravailHautCharges1 != 1 || c.mStatut < 2) return;
  c.mNumTravailHautCharges1 = 0;
  const auto& cumul = c.mCumul;
  // Rates as fractions: the items' first values divided by 100 once more.
  auto taux = [this, &c](int32_t rubrique) {
    Lit(rubrique);
    return DiviseEnDouble(c.mRubTOUV, 100);
  };
  const Currency r1215 = taux(1215);
  const Currency r120 = taux(120);
  const Currency r134 = taux(134);
  // CSG rate on the CSG share of the pay.
  const Currency k = Currency::FromRaw(9825) * Currency::FromRaw(800);
  const Currency brut = c.mTotalMontantOuv;
  // The additional-pension base: the pay above the index salary, at most a fifth of it.
  const Currency plafond = Currency::FromRaw(2000) * (cumul[11] - cumul[82] + cumul[17]);
  const Currency excedent = brut - cumul[11] - cumul[17];
  const Currency baseRAFP = MinCur(excedent, plafond);
  const Currency r =
      ArrondiCur(baseRAFP * r1215, 2) + ArrondiCur((cumul[17] + cumul[11]) * r120, 2);
  Lit(133);
  c.mMtTravailChargesBas1 = c.SalaireIndiciaire(c.mRubTOUV, c.mIndice100Charges);
  const Currency m133 = c.mMtTravailChargesBas1;
  Currency z1;
  if (cumul[11] + cumul[17] + cumul[18] - r > m133) z1 = ArrondiCur((brut - r) * r134, 2);
  const Currency r104 = taux(104);
  const Currency r105 = taux(105);
  const Currency r125 = taux(125);
  const Currency numerateur = brut * (r104 + r105 + r125) - (cumul[11] + cumul[17]) * r120 -
                              cumul[19] * r125 - baseRAFP * r1215;
  const Currency denominateur = Entier(1) - r104 - r105 - r125 - k;
  if (denominateur == Currency()) {
    // Rates that leave nothing of the pay cannot be grossed up.
    EcritLog(0,
             "Rubrique 985 : les taux des rubriques 104, 105 et 125 ne laissent rien du brut, "
             "pas de complément");
    c.mMontant = Currency();
    return;
  }
  c.mMontant = Currency::FromDouble(numerateur / denominateur);
  const Currency w = (brut + c.mMontant) * (r104 + r105) + (brut + c.mMontant - cumul[19]) * r125;
  Currency z2;
  if (cumul[18] + cumul[17] + cumul[11] - w > m133) {
    z2 = ArrondiCur((brut + c.mMontant - w) * r134, 2);
  }
  if (z1 > Currency()) c.mMontant = c.mMontant - z1 + z2;
  c.mMontant = ArrondiCur(c.mMontant, 2);
  Lit(985);
  c.EcritLignePatronale();
}

void PasseCharges::Rubrique79() {
  Calc& c = c_;
  if (c.mCodesTable2[10] == 1) return;
  if (c.mCodesTable2[10] != 9 && c.mStatut <= 4) return;
  Lit(79);
  c.mBase = c.mEcartBrut + c.mCumul[193];
  // Without rates in the catalogue the item is priced at 10 %; an entered rate wins once.
  if (c.mRubTOUV == Currency() && c.mRubTPAT == Currency()) c.mRubTOUV = Entier(10);
  c.mTaux = c.mRubTOUV.ToDouble();
  if (c.mValRub79 > Currency()) {
    c.mTaux = c.mValRub79.ToDouble();
    c.mValRub79 = Currency();
  }
  c.mMontant = Prorata(c.mBase, c.mTaux, Entier(100));
  const int16_t avant = c.mNbLignes;
  c.EcritLigne();
  if (c.mNbLignes > avant) SignaleSiAbsente(79, "ligne de congés payés sans libellé");
}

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
    // The rule leaves the amounts alone for an item without rooms or bands: what an earlier step
    // left there must not become a housing line.
    c.mMontant = c.mMontantPat = zero;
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
