// Upper pass, step J: the family-supplement line with its deduction and previous-period lines, then
// the residence-allowance line with its previous-period and back-pay lines.
#include <string>

#include "kernel/outils_lignes.h"
#include "passes/haut/passe_haut.h"
#include "runtime/text.h"
#include "runtime/utils_number.h"
#include "runtime/variant.h"

namespace remuvax {

using lignes::D;
using lignes::Entier;

namespace {
// Separator placed before each heading added to the calculation detail text.
constexpr const char* kCrlf = "\r\n";
// Cell numbers written to mRubZO: every family-supplement line goes to 19 and every
// residence-allowance line to 18, whichever item was last read.
constexpr int16_t kCelluleSFT = 19;
constexpr int16_t kCelluleIR = 18;
// Written to mTopPeriode on the deduction, previous-period and back-pay lines.
constexpr int16_t kVrai = -1;

// The amount type's first character replaced (the direction stays); an empty type becomes it.
void PoseType(std::string& ttype, const char* premier) {
  // CharMid from position 2 keeps the rest of the type, so "NA" with "D" gives "DA", and "" with
  // "A" gives "A".
  ttype = ttype.empty() ? std::string(premier) : premier + CharMid(ttype, 2);
}

// Membership test over a short literal list of option codes; an empty list gives false.
bool Famille(int16_t code, std::initializer_list<int16_t> codes) {
  for (int16_t c : codes) {
    if (code == c) return true;
  }
  return false;
}

}  // namespace

// Points a line built from another item (110 calculation, 1708) at the supplement's cell and at
// the tax rank RubriqueSFT saved in mParRub17.
void PasseHaut::MemeCelluleSFT() {
  c_.mRubZO = kCelluleSFT;
  c_.mRangArticleTaxe = c_.mParRub17;
}

void PasseHaut::MemeCelluleIR() {
  c_.mRubZO = kCelluleIR;
  c_.mRangArticleTaxe = c_.mParRub16f;
}

// Reads item 1701 for a "T" category of status 2, else 1700 plus the status (status 3 gives 1703).
// It falls back to item 17 when that item has no label, TPAT under 440 or TOUV under 700. The tax
// rank of the item kept is saved for MemeCelluleSFT.
Variant PasseHaut::RubriqueSFT() {
  Calc& c = c_;
  const bool titulaireT = CharLeft(c.mCateg, 1) == "T" && c.mStatut == 2;
  Variant rubrique(static_cast<int32_t>(titulaireT ? 1701 : 1700 + c.mStatut));
  Lit(rubrique);
  c.mRubZO = kCelluleSFT;
  c.mParRub17 = c.mRangArticleTaxe;
  if (c.mRubLibelle.empty() || c.mRubTPAT < Entier(440) || c.mRubTOUV < Entier(700)) {
    rubrique = Variant(int32_t{17});
    Lit(rubrique);
    c.mRubZO = kCelluleSFT;
    c.mParRub17 = c.mRangArticleTaxe;
  }
  return rubrique;
}

void PasseHaut::EtapeJ() {
  etape_ = "J";
  // Marked done even when the supplement step stops the residence allowance.
  t_.etapeJFaite = true;
  if (!LignesSFT()) return;
  LignesResidence();
}

// Returns false when the family option or the fixed-line option must stop step J before the
// residence allowance.
bool PasseHaut::LignesSFT() {
  Calc& c = c_;
  const int16_t famille = c.mCodesTable2[20];

  // Children: the whole part of T(8) is their number, its first decimal the count the line's rate
  // shows (halved when it equals the number).
  Essaie([&] {
    // T(8) = 2.1 gives 2 children and r = 1; 2.2 gives r = 2, equal to the number, so 1; 3 gives r
    // = 0, so the line shows 3.
    c.mValeurENF = TronqueCur(c.mTabAgent[8]);
    Currency r = (c.mTabAgent[8] - c.mValeurENF) * Entier(10);
    if (r == c.mValeurENF) r = DiviseEnDouble(c.mValeurENF, 2);
    if (r == Currency()) {
      c.mSFTIRMt1 = c.mValeurENF;
    } else {
      c.mSFTIRMt1 = r;
      c.mTaux = D(r);
    }
  });

  Variant rubriqueSFT;
  if (c.mValeurENF > Currency()) {
    if (famille == 8) c.mTaux = 0;
    Essaie([&] { rubriqueSFT = RubriqueSFT(); });
    // One child takes the fixed amount mParSFT1; more children are computed between the index
    // bounds set just before.
    if (c.mValeurENF == Entier(1)) {
      c.mBase = Entier(1);
      c.mMtSFT2 = c.mMontant = c.mParSFT1;
    } else {
      c.mBorneBasseSFT = c.mIndiceSFT;
      c.mBorneHauteSFT = c.mParRub17c;
      Essaie([&] {
        Currency s;
        c.SupplemenFamilial(c.mTabAgent[8], c.mValRub10b, c.mValeurIndice100, s);
        c.mMtSFT2 = c.mMontant = s;
      });
    }
  }

  // Days of the month at a previous index.
  if (c.mArgJoursIndice2 != Currency()) {
    Essaie([&] {
      Currency p;
      // The month is shared at the previous index. With 100 now, 90 before and j = 10 days, (20 ×
      // 100 + 10 × 90) / 30 ≈ 96.67.
      c.SupplemenFamilial(c.mTabAgent[8], c.mArgJoursIndice2 + c.mTabAgent[37], c.mValeurIndice100,
                          p);
      if (p != c.mMtSFT2) {
        const Currency j = c.mArgJoursIndice1;
        c.mMtSFT2 = DiviseEnDouble((Entier(30) - j) * c.mMtSFT2 + j * p, 30);
      }
    });
  }

  // The deduction for the days of absence, an entered amount, an item-1708 back pay.
  Essaie([&] { c.CalcSupplemenFamilialDiff(); });
  Essaie([&] {
    // A month without absence keeps the deduction the regularisations left.
    if (c.mAbsence != Currency()) {
      // One child loses nothing for absence. Otherwise 90 with 3 days gives 90 × 3 / 30 = 9.00.
      const Currency d = c.mValeurENF == Entier(1) ? Currency() : c.mAbsence;
      c.mSFTDiffMt1 = ArrondiCur(D(c.mMtSFT2 * d) / 30, 2);
    }
    c.mMethodePlusMt1 += c.mSFTDiffMt1;
  });
  // An entered -1000 removes both the deduction line and the entered amount.
  if (c.mMtSFT1 == Entier(-1000)) {
    c.mSFTDiffMt1 = Currency();
    c.mMtSFT1 = Currency();
  }
  if (c.mRub110Mt12 > Currency()) {
    const Variant garde = c.mNoRubrique;
    Essaie([&] {
      // Item 1708 is read for the back-pay computation; the saved item and the supplement's cell
      // are then restored so that the later lines carry the supplement item's data.
      Lit(Variant(int32_t{1708}));
      c.CalculRappelSFT(c.mRub110Mt12, c.mArgRappelSFT, c.mRubMETHODE);
    });
    Essaie([&] {
      Lit(garde);
      MemeCelluleSFT();
    });
  }
  // An entered amount replaces the computed deduction.
  if (c.mMtSFT1 != Currency()) {
    c.mSFTDiffMt1 = c.mMtSFT1;
    c.mCodeSFTNet = 1;
  }

  // Options 6 and 16: the supplement is paid net of the CSG, the CRDS (and a contract agent's
  // social security); option 16 also takes the additional-pension share off.
  if (famille == 6 || famille == 16) {
    Currency q;
    Essaie([&] {
      c.mTauxCSG400 =
          c.getRUB_VAL(Variant(int32_t{400}), 1) + c.getRUB_VAL(Variant(int32_t{401}), 1);
      if (c.mStatut > 1) {
        c.mSFTIRMt2 =
            c.getRUB_VAL(Variant(int32_t{104}), 1) + c.getRUB_VAL(Variant(int32_t{105}), 1);
      }
      // Option 16's share: the supplement times item 1215's first value, divided by 100.
      q = DiviseEnDouble(c.mMtSFT2 * c.getRUB_VAL(Variant(int32_t{1215}), 1), 100);
    });
    Essaie([&] {
      if (!rubriqueSFT.IsEmpty()) {
        // The supplement item is read back after the item-value lookups, with its method and codes
        // emptied, before the lines are written.
        Lit(rubriqueSFT);
        MemeCelluleSFT();
      }
      c.mRubMETHODE.clear();
      c.mRubCodes.clear();
    });
    Essaie([&] {
      // The CSG rate is weighted by 0.9825 and the contract agent's contributions are added. The
      // percentage total is then taken off the supplement as a factor of 1 minus that share.
      const double retenues = (0.9825 * D(c.mTauxCSG400) + D(c.mSFTIRMt2)) / 100;
      c.mMtSFT2 = MultiplieEnDouble(c.mMtSFT2, 1 - retenues);
      if (famille == 16) c.mMtSFT2 -= q;
    });
  }

  // The lines: the supplement, its deduction, the previous period's days.
  if (c.mStatut < 5) {
    c.mMontant = c.mMtSFT2;
    // A recovery month scales the amount by (30 + absence) / 30, for example 90 with 3 days gives
    // 99.00. It also drops the deduction line and records the computation in the detail messages.
    if (c.mTopHaut == 1) {
      Essaie([&] {
        c.mDetail += std::string(kCrlf) + " Reprise du supplément familial" + kCrlf +
                     StrOf(c.mMontant) + " x " + StrOf(-(Entier(30) + c.mAbsence)) + " / 30 = ";
        c.mMontant = ArrondiCur(D(c.mMontant) * (1 + D(c.mAbsence) / 30), 2);
        c.mDetail += StrOf(c.mMontant);
        c.AjouteMessage(c.mDetail, 1, 1);
      });
      c.mSFTDiffMt1 = Currency();
    }
    if (c.mSFTDiffMt1 == Currency() && !c.mRub110Texte8.empty() && Famille(famille, {5, 6, 16})) {
      c.mRubLibelle = c.mRub110Texte8;
    }
    if (c.mMontant != Currency()) {
      // The line's base is the number of children.
      c.mBase = c.mValeurENF;
      Essaie([&] { c.EcritLigne(); });
    }
    if (c.mSFTDiffMt1 != Currency()) {
      Essaie([&] {
        Lit(Variant(int32_t{c.mNoRubCalc110}));
        c.mRubMETHODE.clear();
        if (!c.mRub110Texte8.empty()) c.mRubLibelle = c.mRub110Texte8;
        MemeCelluleSFT();
        // The deduction line's amount type starts with "A"; the previous-days line below uses "D".
        PoseType(c.mRubTTYPE, "A");
        c.mMontant = c.mSFTDiffMt1;
        c.mTopPeriode = kVrai;
        c.EcritLigne();
      });
    }
    if (c.mQtePrec + c.mJoursPrec > Currency() && c.mModeHoraire == 0) {
      Essaie([&] {
        // FromRaw(5000) is 0.5, so half the previous quantity is added to the previous days:
        // quantity 2 and 3 days give 4, priced as cumul 19 × 4 / 30.
        const Currency jours = c.mQtePrec * Currency::FromRaw(5000) + c.mJoursPrec;
        c.mTaux = D(jours);
        c.mMontant = ArrondiCur(D(c.mCumul[19] * jours) / 30, 2);
        Lit(Variant(int32_t{c.mNoRubCalc110}));
        MemeCelluleSFT();
        PoseType(c.mRubTTYPE, "D");
        if (!c.mRub110Texte8.empty()) c.mRubLibelle = c.mRub110Texte8;
        c.mTopPeriode = kVrai;
        c.EcritLigne();
      });
    }
  }

  // Options that exclude the residence allowance.
  if (Famille(famille, {5, 6, 16})) {
    // These options set codes 4, 5, 6, 10 and 17 to 1 and cumul 14 to 0.001, then return false
    // with 9 so that no residence line follows.
    for (int k : {4, 5, 6, 10, 17}) c.mCodesTable2[k] = 1;
    c.mCumul[14] = Currency::FromRaw(10);  // 0.001
  }
  if (Famille(famille, {9, 5, 6, 16})) return false;

  // Code 8 = 3 writes one line at rate 1 of a hundredth of the base and ends the step.
  if (c.mCodesTable2[8] == 3) {
    c.mTaux = 1;
    Essaie([&] {
      c.mMontant = ArrondiCur(D(c.mBase) / 100, 2);
      c.EcritLigne();
    });
    return false;
  }
  return true;
}

void PasseHaut::LignesResidence() {
  Calc& c = c_;
  // No line without a residence rate or an index in T(6), and none for status 3 or above 5.
  if (c.mTauxResidence == Currency() || c.mTabAgent[6] == Currency() || c.mStatut == 3 ||
      c.mStatut > 5) {
    return;
  }
  // A previous index for part of the month.
  Currency indicePrecedent;
  const bool avecPrecedent = c.mArgJoursIndice2 != Currency();
  if (avecPrecedent) {
    indicePrecedent = c.mArgJoursIndice2;
    // The previous index is taken out of the shared argument so that it is used once, here.
    c.mArgJoursIndice2 = Currency();
  }

  Essaie([&] {
    const bool autre = (CharLeft(c.mCateg, 1) == "T" && c.mStatut == 2) || c.mStatut == 9;
    // Item 1601 is used for a "T" category of status 2 or for status 9, else 1600 plus the status.
    // Item 16 is the fallback when the label is empty, TPAT is under 289 or TOUV is over 4. Its
    // tax rank and label are kept for later lines.
    Lit(Variant(static_cast<int32_t>(autre ? 1601 : 1600 + c.mStatut)));
    c.mRubZO = kCelluleIR;
    if (c.mRubLibelle.empty() || c.mRubTPAT < Entier(289) || c.mRubTOUV > Entier(4)) {
      Lit(Variant(int32_t{16}));
      c.mRubZO = kCelluleIR;
    }
    c.mParRub16f = c.mRangArticleTaxe;
    c.mLibelleIR = c.mRubLibelle;
  });

  c.mParResidence = c.mParRub16g;
  Essaie([&] {
    // Ind_Residence leaves the allowance's base in mResultResidence.
    c.mMontantIR = c.Ind_Residence(c.mIndiceAgent, c.mValeurPoint);
    c.mBase = c.mResultResidence;
  });
  if (avecPrecedent) {
    Essaie([&] {
      const Currency j = c.mArgJoursIndice1;
      const Currency reste = Entier(30) - j;
      // 60 now, 54 at the previous index and j = 10 give 40 + 18 = 58.00; the base is blended the
      // same way.
      c.mIRAncienMt = DiviseEnDouble(reste * c.mMontantIR, 30);
      c.mBase = DiviseEnDouble(reste * c.mBase, 30);
      const Currency precedent = c.Ind_Residence(indicePrecedent + c.mTabAgent[37], c.mValeurPoint);
      c.mMontantIR = ArrondiCur(D(c.mIRAncienMt) + D(precedent * j) / 30, 2);
      c.mBase = Currency::FromDouble(D(c.mBase) + D(c.mResultResidence * j) / 30);
      c.mArgJoursIndice1 = Currency();
    });
  }
  // Option 8 without a previous-index split pays the whole allowance through the back-pay line
  // below.
  if (c.mCodesTable2[6] == 8 && c.mIRAncienMt == Currency()) {
    c.mMtTravailHautCharges2 = c.mMontantIR;
  }

  // Days of absence: a recovery month takes the days of presence only; otherwise the absence's
  // share of the base is kept for the back-pay line, its allowance for the regularisations.
  if (c.mAbsence != Currency()) {
    Essaie([&] {
      if (c.mTopHaut == 1) {
        c.mDetail += std::string(kCrlf) + " Reprise de l'indemnité de résidence " + kCrlf +
                     "Base IR :" + StrOf(c.mBase) + " x " + StrOf(-(Entier(30) + c.mAbsence)) +
                     " / 30 = ";
        const double facteur = 1 + D(c.mAbsence) / 30;
        c.mMontantIR = ArrondiCur(D(c.mMontantIR) * facteur, 2);
        c.mBase = ArrondiCur(D(c.mBase) * facteur, 2);
        c.mDetail += StrOf(c.mBase);
        c.AjouteMessage(c.mDetail, 1, 1);
      } else {
        // The absence's share of the base (3 days of 2000 gives 200.00) is kept for a back-pay
        // line. Its allowance (whole part of 200 × 3, divided by 100, gives 6) is added to the
        // regularisations.
        c.mRub110Mt14 = ArrondiCur(D(c.mAbsence * c.mResultResidence) / 30, 2);
        c.mMethodePlusMt1 += DiviseEnDouble(TronqueCur(c.mRub110Mt14 * c.mTauxResidence), 100);
      }
    });
  }
  // An entered -1000: no allowance this month.
  if (c.mRub110Mt11 == Entier(-1000)) {
    c.mMtTravailHautCharges2 = Currency();
    c.mRub110Mt11 = Currency();
    return;
  }
  // Status 5 computes the amounts but writes no allowance line.
  if (c.mStatut == 5) return;

  // The allowance's line; with T3 = 1 it is priced on the base with the absence and the back pay.
  c.mTaux = D(c.mTauxResidence);
  c.mMontant = c.mMontantIR;
  Essaie([&] {
    if (c.mRubT3 == Entier(1)) {
      c.mBase = c.mBase + c.mRub110Mt14 + t_.totalBaseRappel;
      c.mRub110Mt14 = Currency();
      t_.totalBaseRappel = Currency();
      // The base × rate is truncated to a whole number before dividing by 100, so 2000.5 at 3
      // gives 60.01. Both back-pay sources consumed here write no line of their own.
      c.mMontant = DiviseEnDouble(TronqueCur(c.mBase * c.mTauxResidence), 100);
    }
    c.EcritLigne();
  });

  // The previous period's days.
  Essaie([&] {
    const Currency jours = c.mQtePrec * Currency::FromRaw(5000) + c.mJoursPrec;
    // With hourly mode, the line is written only when the second mode is 1.
    if (jours == Currency() || (c.mModeHoraire != 0 && c.mModeHoraireBis != 1)) return;
    c.mTaux = D(jours);
    c.mMontant = ArrondiCur(D(c.mMontantIR * jours) / 30, 2);
    c.mRubLibelle = "Rappel " + c.mLibelleIR;
    MemeCelluleIR();
    PoseType(c.mRubTTYPE, "D");
    c.mTopPeriode = kVrai;
    c.EcritLigne();
  });

  if (c.mRub110Mt11 != Currency()) {
    // An entered back pay replaces the one option 8 set.
    c.mMtTravailHautCharges2 = c.mRub110Mt11;
    c.mRub110Mt11 = Currency();
  }
  if (c.mNoRubAuxiliaire == 1609) c.mNoRubrique = Variant(int32_t{1609});

  // Back pay: an entered amount, the absence's base, the back-pay records' bases.
  auto prepare = [&] {
    c.mRubLibelle = c.mRub110Texte6.empty() ? "Rappel " + c.mLibelleIR : c.mRub110Texte6;
    MemeCelluleIR();
    // Each back-pay line gets the type "NA", the residence cell and either its own label or
    // "Rappel" plus the allowance label.
    c.mRubTTYPE = "NA";
    c.mTopPeriode = kVrai;
  };
  if (c.mMtTravailHautCharges2 != Currency()) {
    Essaie([&] {
      prepare();
      c.mMontant = c.mMtTravailHautCharges2;
      c.EcritLigne();
    });
  }
  if (c.mRub110Mt14 != Currency()) {
    Essaie([&] {
      prepare();
      c.mBase = c.mRub110Mt14;
      c.mTaux = D(c.mTauxResidence);
      c.mMontant = DiviseEnDouble(TronqueCur(c.mBase * c.mTauxResidence), 100);
      // This line's amount replaces the earlier back pay in mMtTravailHautCharges2; the records'
      // line below adds to it.
      c.mMtTravailHautCharges2 = c.mMontant;
      c.EcritLigne();
    });
  }
  c.mRub110Texte6.clear();
  if (t_.totalBaseRappel != Currency()) {
    Essaie([&] {
      prepare();
      c.mBase = t_.totalBaseRappel;
      c.mMontant = ArrondiCur(D(c.mTauxResidence * t_.totalBaseRappel) / 100, 2);
      c.mMtTravailHautCharges2 += c.mMontant;
      c.EcritLigne();
    });
  }
  c.mRub110Mt14 = Currency();
}

}  // namespace remuvax
