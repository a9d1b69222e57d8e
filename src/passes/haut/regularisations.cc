// Upper pass, regularisations: the lines of the days paid at another index (step G), the NBI and
// base-salary regularisations of an absence, an index-point increase or a change of the value of
// index 100 within the month (step H with its point-increase and period-difference routines), and
// the option-dependent index-salary lines (step I).
#include <string>

#include "kernel/outils_lignes.h"
#include "passes/haut/passe_haut.h"
#include "runtime/cle_rubrique.h"
#include "runtime/log.h"
#include "runtime/text.h"
#include "runtime/utils_number.h"

namespace remuvax {

using lignes::D;
using lignes::Entier;

namespace {
constexpr Currency kSansPresence = Currency::FromRaw(10);  // 0.001: no hours of presence left

// An item slot is filled when its key is above 0 as the language compares it: a number above 0,
// or a text key ("110A", which the pre-calculation puts in a quantity slot like 1104).
bool Rempli(const Variant& rubrique) { return CleAuDessusDe(rubrique, 0); }

}  // namespace

// The slots the pre-calculation filled from the entered variables (it took the entries out of the
// table) when step G did not run on this payslip's path: no line pays them, so each is reported.
// Slot 2 is also paid by the previous-index days line of the fixed-salary path.
void PasseHaut::SlotsNonValorises() {
  Calc& c = c_;
  if (t_.etapeGFaite) return;
  auto signale = [&c](const Variant& rubrique, Currency base, Currency montant) {
    c.SignaleSaisieNonValorisee(rubrique, base, montant);
  };
  if (CleEgale(c.mPrecRub1, 8)) signale(c.mPrecRub1, c.mReduction60, c.mPrecVal1);
  // Sixtieths or days that step K scaled a back pay with were used, though no line of theirs is
  // written; an amount entered beside the sixtieths is still unpaid.
  const bool sixtiemesUtilises = t_.sixtiemesRappel && c.mPrecVal2 == Currency();
  if (!t_.joursIndicePrecedentPayes && !sixtiemesUtilises &&
      (CleEgale(c.mRubPrec, 11) || CleEgale(c.mRubPrec, 1108))) {
    signale(c.mRubPrec, c.mUnitesICCSG, c.mPrecVal2);
  }
  if (Rempli(c.mPrecRub3)) signale(c.mPrecRub3, c.mPrecQte3, c.mPrecVal3);
  if (Rempli(c.mPrecRub4)) signale(c.mPrecRub4, c.mPrecQte4, c.mPrecVal4);
  if (Rempli(c.mPrecRub5) && !t_.joursRappel) signale(c.mPrecRub5, c.mJoursICCSG1, Currency());
  if (Rempli(c.mPrecRub6)) signale(c.mPrecRub6, c.mJoursICCSG2, Currency());
  if (Rempli(c.mPrecRub7)) signale(c.mPrecRub7, c.mPrecJours7, Currency());
}

// The parts of the month paid at another index, slot by slot, in a fixed order.
void PasseHaut::EtapeG() {
  Calc& c = c_;
  etape_ = "G";
  t_.etapeGFaite = true;

  // Slots priced by CalcIndiciairePrec from a value, a quantity and a label. A failure there (a
  // divisor of 0) leaves the slot's line out instead of writing the fields of the line before.
  auto quantite = [&](const Variant& rubrique, Currency& valeur, Currency& qte,
                      std::string& libelle) {
    Essaie([&] {
      c.mNoRubrique = rubrique;
      std::string code = TexteCle(rubrique);
      c.CalcIndiciairePrec(valeur, qte, libelle, code);
      c.EcritLigne();
    });
  };
  if (CleEgale(c.mPrecRub1, 8)) quantite(c.mPrecRub1, c.mPrecVal1, c.mReduction60, c.mPrecLib1);
  if (CleEgale(c.mRubPrec, 11) || CleEgale(c.mRubPrec, 1108)) {
    c.mModeHoraire = 1;
    quantite(c.mRubPrec, c.mPrecVal2, c.mUnitesICCSG, c.mRub110Texte5);
  }
  if (Rempli(c.mPrecRub3)) {
    c.mModeHoraire = 1;
    quantite(c.mPrecRub3, c.mPrecVal3, c.mPrecQte3, c.mPrecLib3);
  }
  if (Rempli(c.mPrecRub4)) {
    c.mModeHoraire = 1;
    quantite(c.mPrecRub4, c.mPrecVal4, c.mPrecQte4, c.mPrecLib4);
  }

  // Days priced at a monthly salary s: the amount, the days of absence, the hours of those days and
  // the prorating pair of the later lines.
  auto jours = [&](Currency d, Currency s) {
    Essaie([&] { c.mMontant = ArrondiCur(D(d * s) / 30, 2); });
    c.mBase = d;
    Essaie([&] { c.mCumul[5] += d; });
    Essaie([&] { c.mIndPrecMt1 += Currency::FromDouble(D(d * c.mHeuresMensuelles) / 30); });
    c.mProrataTotal = c.mRubTPAT;
    if (c.mProrataTotal != Currency()) Essaie([&] { c.mProrataDeduit += d; });
    if (c.mRubT4 == Entier(1)) c.mModeHoraire = 1;
  };
  // A slot's own label replaces the item's, once.
  auto libelle = [&](std::string& texte) {
    if (texte.empty()) return;
    c.mRubLibelle = texte;
    texte.clear();
  };

  // Days at the previous index, priced at the current monthly salary.
  if (Rempli(c.mPrecRub5)) {
    const Currency d = c.mJoursICCSG1;
    c.mJoursPrec = d;
    Essaie([&] { Lit(c.mPrecRub5); });
    jours(d, c.mValeurSM);
    libelle(c.mPrecLib5);
    // The hours of presence lose those days; none left is the no-presence marker, never 0.
    Essaie([&] {
      c.mCumul[14] = c.mCumul[14] - ArrondiCur(D(d * c.mTabAgent[2]) / 30, 2);
      if (c.mCumul[14] == Currency()) c.mCumul[14] = kSansPresence;
    });
    c.mTopPeriode = -1;
    Essaie([&] { c.EcritLigne(); });
  }

  // Days priced at the previous month's salary (index, NBI, value of index 100 and part-time rate
  // of that month) when the item says "PREC" and that month's value is known; else at the current
  // index.
  if (Rempli(c.mPrecRub6)) {
    Essaie([&] { Lit(c.mPrecRub6); });
    Currency s;
    Essaie([&] {
      const Currency valeurPrec = c.CumulMoisPrec(94);
      const bool prec = c.mRubMETHODE == "PREC" || c.mRubMETHODE2 == "PREC";
      if (prec && valeurPrec > Entier(4200) && c.mTopRub10 == 0) {
        s = ArrondiCur(
            D(c.CumulMoisPrec(93) * c.SalaireIndiciaire(c.mAncInd + c.mAncNBI, valeurPrec)) / 100,
            2);
      } else {
        s = ArrondiCur(
            D(c.mTabAgent[23] * c.SalaireIndiciaire(c.mIndiceAgent, c.mValeurPoint)) / 100, 2);
      }
    });
    if (s == Currency()) s = c.mValeurSM;
    const Currency d = c.mJoursICCSG2;
    Essaie([&] { c.mJoursPrec += d; });
    jours(d, s);
    if (CleEgale(c.mPrecRub6, 1205)) {
      if (c.mRubPREV == Entier(2)) c.mModeHoraire = 2;
      c.mNumTravailNoyauBas2 = 1;
    }
    libelle(c.mPrecLib6);
    Essaie([&] { c.EcritLigne(); });
  }

  // Days at an explicit index.
  if (Rempli(c.mPrecRub7)) {
    Essaie([&] { Lit(c.mPrecRub7); });
    Currency s;
    Essaie([&] {
      s = ArrondiCur(D(c.mTabAgent[23] * c.SalaireIndiciaire(c.mPrecIndice7, c.mValeurPoint)) / 100,
                     2);
    });
    if (s == Currency()) s = c.mValeurSM;
    const Currency d = c.mPrecJours7;
    Essaie([&] { c.mJoursPrec += d; });
    jours(d, s);
    if (CleEgale(c.mPrecRub7, 12059)) {
      if (c.mRubPREV == Entier(2)) c.mModeHoraire = 2;
      c.mNumTravailNoyauBas2 = 1;
    }
    libelle(c.mPrecLib7);
    c.mRubLibelle += " indice: " + Variant(c.mPrecIndice7).ToText();
    Essaie([&] { c.EcritLigne(); });
  }
}

// Which regularisation the month needs, and its lines on item 2 (or 9009, 10, 3617).
void PasseHaut::EtapeH() {
  Calc& c = c_;
  etape_ = "H";
  // A month written as a recovery has no regularisation.
  if (c.mTopHaut == 1) return;
  const Currency dV = t_.correctionPoint;
  bool rien = false;
  Essaie([&] { rien = dV + c.mParRub10 == Currency() && c.mModeRub110 == 0; });
  if (rien) return;
  // For status 5 the regularisation is priced by the hours lines of the entered variables.
  if (c.mStatut == 5) {
    c.mRegulStatut5 = Entier(1);
    return;
  }
  Essaie([&] { Lit(Variant(int32_t{2})); });
  c.mLibNBITexte1 = c.mRubLibelle;
  if (!c.mRub110Texte1.empty()) c.mRubLibelle = c.mRub110Texte1;
  // Statuses 3 and above get the amounts and the cells, not the lines.
  const bool ecrit = c.mStatut < 3;

  // The last sub-period's weight, on which step D spread the change of the value of index 100.
  Currency dernierPoids;
  Essaie([&] {
    if (t_.poidsC > Currency()) {
      dernierPoids = t_.poidsC;
    } else if (t_.poidsB > Currency()) {
      dernierPoids = t_.poidsB;
    } else {
      dernierPoids = t_.poidsA + t_.poidsB + t_.poidsC;
    }
  });
  bool sansPoids = false;
  Essaie([&] { sansPoids = dernierPoids + c.mParRub10 == Currency() && c.mModeRub110 == 0; });
  if (sansPoids) {
    c.mMontant = dV;
    Essaie([&] { c.mCumul[11] += c.mMontant; });
    if (ecrit) Essaie([&] { c.EcritLigne(); });
    return;
  }
  if (c.mModeRub110 == 0) {
    EtapeH1();
    if (ecrit) Essaie([&] { c.EcritLigne(); });
    return;
  }
  if (c.mAbsence != Currency()) {
    RegulAbsence();
  } else if (c.mRub110Mt5 != Currency()) {
    // A regularisation entered as an amount.
    c.mMontant = c.mMtTravailHautBas1 = c.mRub110Mt5;
    Essaie([&] { c.mCumul[11] += c.mMontant; });
    c.mRubZO = 0;
    if (ecrit) {
      c.mTopPeriode = -1;
      Essaie([&] { c.EcritLigne(); });
    }
  } else if (c.mRub110Mt3 == Currency()) {
    // Index points raised for mRub110Mt4 days.
    t_.joursRegul = c.mRub110Mt4;
    EtapeH1();
    if (ecrit) {
      c.mTopPeriode = -1;
      Essaie([&] { c.EcritLigne(); });
    }
  } else {
    RepartitionSousPeriodes();
  }
}

// The absence days: the NBI's share on its own line, then the base salary's share.
void PasseHaut::RegulAbsence() {
  Calc& c = c_;
  c.mSalaireRegul = c.mValeurSM;
  const bool valeurAncienne = c.mPlafondHSMt2 != Currency() &&
                              c.mPlafondHSMt2 != c.mValeurPointRef && c.mParRub6c > Currency() &&
                              c.mAbsence > Currency() && c.mValeurPoint != c.mParRub6c;
  if (valeurAncienne) {
    Essaie([&] {
      c.mSalaireRegul = ArrondiCur(
          D(c.SalaireIndiciaire(c.mIndiceAgent, c.mParRub6c) * c.mTabAgent[23]) / 100, 2);
    });
  }
  if (c.mCumul[82] != Currency() && c.mSalaireRegul == c.mValeurSM) {
    Essaie([&] {
      const Currency a = ArrondiCur(D(c.mCumul[82] * c.mAbsence) / 30, 2);
      c.mMontant = c.mRegulNBIMt = a;
      c.mMethodePlusMt1 += a;
      c.mCumul[11] += a;
      c.mCumul[82] += a;
      c.mCumulRegul += a;
    });
    Essaie([&] { Lit(Variant(int32_t{9009})); });
    if (c.mRubLibelle.empty() && c.mNoRubNBI > 0) c.mNoRubrique = Variant(c.mNoRubNBI);
    c.mRubLibelle = "Régul. NBI (" + StrOf(c.mAbsence) + " Jours)";
    c.mRubZO = 0;
    c.mTopPeriode = -1;
    // Written for every status.
    Essaie([&] { c.EcritLigne(); });
    c.mNoRubrique = Variant(int32_t{10});
    c.mRubLibelle = "Régul. Traitement de Base";
  }
  // Step F already wrote the base salary's share.
  if (t_.ligneAbsenceEcrite != 0) {
    t_.ligneAbsenceEcrite = 0;
    return;
  }
  c.mBase = c.mAbsence;
  Essaie([&] { c.mMontant = ArrondiCur(D(c.mSalaireRegul * c.mAbsence) / 30, 2) - c.mRegulNBIMt; });
  c.mMtTravailHautBas1 = c.mMontant;
  Essaie([&] { c.mCumul[11] += c.mMontant; });
  c.mRubZO = 0;
  if (!c.mRub110Texte7.empty()) {
    c.mNoRubrique = Variant(int32_t{3617});
    c.mRubLibelle = c.mRub110Texte7;
  }
  if (c.mStatut < 3) {
    c.mTopPeriode = -1;
    Essaie([&] { c.EcritLigne(); });
  }
}

// Days of an index change placed on the latest sub-periods first, and the whole amount of the
// change of the value of index 100 over them. The line of this path is written with what the
// current-line fields hold, which after the last writer is no amount: the writer leaves it out.
void PasseHaut::RepartitionSousPeriodes() {
  Calc& c = c_;
  c.mRegulPointsEntier = 0;
  t_.joursRegul = c.mRub110Mt4;
  Currency& w1 = t_.poidsA;
  Currency& w2 = t_.poidsB;
  Currency& w3 = t_.poidsC;
  Currency& d = t_.joursRegul;
  Essaie([&] {
    if (w3 > Currency() && w3 >= d) {
      w3 = d;
      w2 = w1 = Currency();
      d = Currency();
    } else if (w3 > Currency()) {
      d -= w3;
    }
    if (w2 > Currency() && w2 >= d) {
      w2 = d;
      w1 = Currency();
      d = Currency();
    } else if (w2 > Currency()) {
      d -= w2;
    }
    w1 = d;
  });
  Essaie([&] {
    const Tab<Currency, 3>& p = t_.valeursPoint;
    const Currency ecart =
        (c.mValeurPointRef - p[1]) * w1 + (p[1] - p[2]) * w2 + (p[2] - p[3]) * w3;
    c.mRegulPointsEntier =
        CInt(Variant(-c.SalaireIndiciaire(c.mIndiceAgent - c.mRub110Mt3, ecart)));
  });
  if (c.mStatut < 3) {
    EcritLog(1, "Régularisation par sous-périodes: " + std::to_string(c.mRegulPointsEntier) +
                    " non porté sur le bulletin");
    c.mTopPeriode = -1;
    Essaie([&] { c.EcritLigne(); });
  }
}

// An increase of mParRub10 index points: the change of the value of index 100 on the index before
// the increase, plus the increase itself over the days of its two tranches.
void PasseHaut::EtapeH1() {
  Calc& c = c_;
  c.mTopRegulPoints = 0;
  Essaie([&] {
    c.mIndiceCourant = c.mIndiceAgent - c.mParRub10;
    c.mParResidence = c.mParRub16g - c.mParRub10;
    c.mBorneBasseSFT = c.mIndiceSFT - c.mParRub10;
    c.mBorneHauteSFT = c.mParRub17c - c.mParRub10;
  });
  EtapeH2();
  c.mTempCy1 = c.mEcartIndiciaire;
  c.mTopRegulPoints = 1;
  c.mBorneBasseSFT = c.mIndiceSFT;
  c.mBorneHauteSFT = c.mParRub17c;
  c.mIndiceCourant = c.mIndiceAgent;
  c.mParResidence = c.mParRub16g;
  EtapeH2();
  Essaie([&] { c.mTempCy1 += c.mEcartIndiciaire; });
  c.mTopRegulPoints = 0;
  Essaie([&] {
    c.mMontant =
        ArrondiCur(D(c.mTabAgent[23] * (Entier(c.mRegulPointsEntier) + c.mTempCy1)) / 100, 2);
  });
  c.mMtTravailHautBas1 = c.mMontant;
  c.mValeurPoint = c.mValeurPointRef;
  c.mRubZO = 11;
  if (c.mStatut == 3) c.mMtTravailHautCharges2 = Currency();
  if (c.mStatut == 9) Essaie([&] { c.mCumul[20] += c.mMtTravailHautBas1; });
}

// Index salary, family supplement and residence allowance between two situations, sub-period by
// sub-period, weighted by day counts: the value of index 100 of the sub-period against the one
// before it (mTopRegulPoints 0), or the index against the index less the increase (1). A rise gives
// positive amounts.
void PasseHaut::EtapeH2() {
  Calc& c = c_;
  c.mEcartIndiciaire = Currency();
  c.mIndiceSauve = c.mIndiceCourant;
  const Currency basseSauvee = c.mBorneBasseSFT;
  const Currency hauteSauvee = c.mBorneHauteSFT;
  const Currency residenceSauvee = c.mParResidence;

  // The days of each sub-period (column 1) and of each tranche of the increase (column 2), less
  // the regularisation's days taken from the latest sub-periods.
  Currency a[4][3] = {};
  a[1][1] = t_.poidsA;
  a[2][1] = t_.poidsB;
  a[3][1] = t_.poidsC;
  a[1][2] = c.mParRub10b;
  a[2][2] = c.mParRub10c;
  Currency reste[3] = {Currency(), t_.joursRegul, t_.joursRegul};
  Essaie([&] {
    for (int r = 3; r >= 1; --r) {
      for (int k = 1; k <= 2; ++k) {
        if (reste[k] <= Currency()) continue;
        if (a[r][k] >= reste[k]) {
          a[r][k] -= reste[k];
          reste[k] = Currency();
        } else {
          reste[k] -= a[r][k];
          a[r][k] = Currency();
        }
      }
    }
  });

  for (int k = t_.nbValeursPoint; k >= 1; --k) {
    Essaie([&] {
      const Currency v = k == 1 ? c.mValeurPointRef : t_.valeursPoint[k - 1];
      c.mValeurPoint = v;
      const Currency s0 = c.SalaireIndiciaire(c.mIndiceCourant, v);
      Currency f0;
      c.SupplemenFamilial(c.mTabAgent[8], c.mIndiceCourant, v, f0);
      c.mIRSauve1 = c.Ind_Residence(c.mIndiceCourant, v);
      c.mIRSauve2 = c.mResultResidence;
      Currency poids;
      if (c.mTopRegulPoints == 0) {
        for (int j = 1; j <= k; ++j) poids += a[j][1];
        c.mValeurPoint = t_.valeursPoint[k];
      } else {
        poids = a[k][2];
        c.mIndiceCourant -= c.mParRub10;
        c.mBorneHauteSFT = c.mParRub17c - c.mParRub10;
        c.mBorneBasseSFT = c.mIndiceSFT - c.mParRub10;
        c.mParResidence = c.mParRub16g - c.mParRub10;
      }
      const Currency s1 = c.SalaireIndiciaire(c.mIndiceCourant, c.mValeurPoint);
      Currency f1;
      c.SupplemenFamilial(c.mTabAgent[8], c.mIndiceCourant, c.mValeurPoint, f1);
      c.Ind_Residence(c.mIndiceCourant, c.mValeurPoint);
      c.mSFTDiffMt1 += (f0 - f1) * poids;
      c.mRub110Mt14 += (c.mIRSauve2 - c.mResultResidence) * poids;
      c.mEcartIndiciaire += (s0 - s1) * poids;
    });
    c.mIndiceCourant = c.mIndiceSauve;
    c.mBorneBasseSFT = basseSauvee;
    c.mBorneHauteSFT = hauteSauvee;
    c.mParResidence = residenceSauvee;
  }
}

// The grade item of a status-3 employee by option 11: 13, 14, 1400 to 1409 for the values 3 to 12,
// or the value itself above 12. Above 16 the option also sets option 9 and counts from 17.
Variant PasseHaut::RubriqueGrade() {
  Calc& c = c_;
  const int16_t code = c.mCodesTable2[11];
  int32_t g = code;
  if (code > 16) {
    c.mCodesTable2[9] = 1;
    g = code - 17;
  }
  int32_t rubrique = 0;
  if (g == 1) {
    rubrique = 13;
  } else if (g < 3) {
    rubrique = 14;
  } else {
    // "14" followed by g - 3 on two digits.
    rubrique = 1400 + (g - 3);
  }
  if (code > 12) rubrique = code;
  return Variant(rubrique);
}

// The item-13 index line of options 2 and 13, or the grade line of a status-3 employee with its
// absence back pay or its share of the base regularisation.
void PasseHaut::EtapeI() {
  Calc& c = c_;
  etape_ = "I";
  const int16_t option = c.mCodesTable2[11];
  if (option == 2 || option == 13) {
    // Item 13 holds its own index (TOUV) and rate (TPAT).
    Essaie([&] { Lit(Variant(int32_t{13})); });
    Essaie([&] {
      c.mBase = c.SalaireIndiciaire(c.mRubTOUV, c.mValeurPoint);
      c.mTaux = D(c.mRubTPAT);
      c.mMontant = ArrondiCur(c.mRubTPAT * c.mBase * Entier(100), 2);
    });
    c.mModeProrata = 2;
    if (c.mRubZO == 0) c.mRubZO = 161;
    Essaie([&] { c.EcritLigne(); });
    return;
  }
  if (c.mStatut != 3) return;

  c.mBase = Currency();
  c.mTaux = 0;
  const Variant rubrique = RubriqueGrade();
  Essaie([&] { Lit(rubrique); });
  if (c.mRubZO == 0) c.mRubZO = 161;
  const int16_t cellule = c.mRubZO;
  // An entered item 1401 is the grade's rate.
  if (c.mValRub1401 > Currency()) {
    c.mRubTOUV = c.mValRub1401;
    c.mRubTPAT = Entier(1);
  }
  if (c.mRubTPAT == Currency()) c.mRubTPAT = Entier(1);
  Essaie([&] {
    c.mBase = c.SalaireIndiciaire(c.mIndiceAgent, c.mValeurPoint);
    c.mTaux = D(c.mRubTOUV * c.mRubTPAT);
    c.mValeurSM = c.mMontant = ArrondiCur(D(c.mBase) * c.mTaux / 100, 2);
  });
  if (c.mCodesTable2[7] == 3) c.mRubT3 = Currency();
  if (c.mTopRub1898 == 0) {
    Essaie([&] {
      c.mValRub1898 =
          ArrondiCur(D(c.SalaireIndiciaire(c.mRubT4, c.mValeurPoint) * c.mRubT3) / 100, 2);
    });
  }
  if (c.mRubT3 > Currency()) c.mRubZO = 0;
  const Currency touv = c.mRubTOUV;
  const Currency tpat = c.mRubTPAT;
  c.mNoRubriqueSauve = c.mNoRubrique;
  Essaie([&] { c.EcritLigne(); });

  if (c.mAbsence != Currency()) {
    // The absence days at the month's total so far, to the ten-thousandth.
    Essaie([&] { c.mMontant = Currency::FromDouble(D(c.mAbsence * c.mTotalMontantOuv) / 30); });
    Essaie([&] { Lit(c.mNoRubriqueSauve); });
    c.mRubLibelle = "Rappel " + c.mRubLibelle;
    c.mRappelMt1 = c.mAbsence;
    c.mAbsence = Currency();
    c.mTopPeriode = -1;
    Essaie([&] { c.EcritLigne(); });
  } else if (c.mMtTravailHautBas1 > Currency()) {
    // The grade's share of the base regularisation, on item 2 in the grade's cell.
    Essaie([&] { c.mMontant = ArrondiCur(D(touv * tpat * c.mMtTravailHautBas1) / 100, 2); });
    Essaie([&] { Lit(Variant(int32_t{2})); });
    c.mRubZO = cellule;
    c.mTopPeriode = -1;
    Essaie([&] { c.EcritLigne(); });
  }
}

}  // namespace remuvax
