// Upper pass, base salary: hours and absences, the month's ceiling and index-100 values, the
// fixed-salary line and the monthly index salary (steps A to D).
#include <string>

#include "kernel/outils_lignes.h"
#include "passes/haut/passe_haut.h"
#include "runtime/utils_number.h"
#include "runtime/utils_string.h"
#include "runtime/vb_error.h"

namespace remuvax {

using lignes::Entier;

namespace {
bool OptionEchelle(int16_t option) { return option >= 1 && option <= 3; }

}  // namespace

// Absence flag, standing monthly hours and the housing values.
void PasseHaut::EtapeA() {
  Calc& c = c_;
  etape_ = "A";
  if (c.mAbsence != Currency()) c.mModeRub110 = 1;
  if (c.mTabAgent[6] > Currency()) {
    c.mHeuresForfaitIndice = c.mTabAgent[26];
  } else {
    c.mHeuresForfaitHoraire = c.mTabAgent[26];
    c.mT26NonIndicie = c.mTabAgent[26];
  }
  // T(9) is a number of rooms, or a coded housing item: 8.801 names item 8801.
  c.mLogementPieces = c.mTabAgent[9];
  Essaie([&] {
    const Currency code = c.mTabAgent[9] * Entier(1000);
    if (code <= Entier(8800) || code >= Entier(8900)) return;
    Lit(Variant(static_cast<int32_t>(Arrondi(code, 0))));
    if (c.mRubTOUV > Currency()) c.mLogementPieces = c.mRubTOUV;
    c.mLogementBande = c.mRubRUBLIE > 0 ? Entier(c.mRubRUBLIE) : Currency();
  });
  Essaie([&] {
    const Currency parPiece = c.mRub110Mt29 == Currency() ? c.mParRubArrondid : c.mRub110Mt29;
    c.mLogementPieces = c.mLogementPieces + c.mRub110Mt30 * parPiece;
  });
}

// The month's social-security ceiling, the values of index 100 and a working time given in hours.
void PasseHaut::EtapeB() {
  Calc& c = c_;
  etape_ = "B";
  c.mRubZHeures = 0;
  c.mCumul[2] = c.CumulAnnee(2);
  c.mIndiceCourant = c.mIndiceAgent;

  Currency somme;
  Essaie([&] {
    Lit(Variant(int32_t{2}));
    t_.poidsA = c.mRubTOUV;
    t_.poidsB = c.mRubTPAT;
    t_.poidsC = c.mRubT3;
    somme = c.mRubTOUV + c.mRubTPAT + c.mRubT3;
  });
  Essaie([&] {
    Lit(Variant(int32_t{c.mCodesTable2[19] == 1 ? 5 : 4}));
    if (somme != Currency()) {
      c.mCumul[9] = c.mRubTOUV;
    } else {
      // Without item 2, the ceiling is reduced by the absence days, in whole currency units.
      c.mCumul[9] = ArrondiCur(c.mRubTOUV.ToDouble() * (1 + c.mAbsence.ToDouble() / 30), 0);
    }
  });
  if (c.mRub110Mt13 != Currency()) {
    c.mCumul[9] = c.mRub110Mt13;
    if (c.mCodesTable2[19] == 0) c.mCodesTable2[19] = 2;
  }
  if (OptionEchelle(c.mCodesTable2[8])) {
    Essaie([&] {
      Lit(Variant(int32_t{3}));
      c.mValeurPointRef = c.mValeurIndice100 = c.mValeurPoint = c.mRubTOUV;
      c.mParRub6c = c.mRubTPAT;
      c.mParRub6b = c.mRubT3;
      c.mParRub6 = c.mRubT4;
    });
  }
  // The previous month's value of index 100, for the computations at the previous value.
  const Currency precedente = c.CumulMoisPrec(94);
  if (precedente > Entier(4000) && precedente < Entier(8000)) c.mParRub6c = precedente;

  Essaie([&] { Lit(Variant(int32_t{7})); });
  if (OptionEchelle(c.mCodesTable2[8])) {
    // Its result is not used: under the scale options it only leaves its name as the procedure.
    Essaie([&] { c.SalaireIndiciaire(c.mIndiceCourant, c.mValeurPoint); });
    c.mValeurPointRef = c.mValeurPoint;
  }

  // A working time given in hours (T(23) = 1, the hours in T(2)).
  if (c.mTabAgent[23] == Entier(1) && c.mHeuresMensuelles > Currency() && c.mTopRub114 == 0) {
    c.mQuotitePct = 0;
    if (c.mStatut == 5 || c.mStatut == 7) {
      // The hours become an entered item 21 in front of the table; the entry in slot 1 moves to the
      // end, whole. A full table refuses the conversion before anything moves: the hours stay as
      // given. Item 21 is the engine's entry: it takes none of the moved entry's texts or row id,
      // so no two lines of the payslip name one entered row.
      Essaie([&] {
        if (c.mNbVariables >= kDerniereVariable) {
          throw VbError(kErrSubscript, "Plus de 25 variables saisies");
        }
        const int n = ++c.mNbVariables;
        c.mVar[n] = c.mVar[1];
        c.mVar[1] = {};
        c.mVar[1].rub = Variant(int32_t{21});
        c.mVar[1].base = c.mTabAgent[2];
        c.mTabAgent[23] = Entier(100);
        c.mTabAgent[2] = c.mHeuresMensuelles;
      });
    } else {
      Essaie([&] {
        c.mTabAgent[23] = Currency::FromDouble(
            DiviseDouble(c.mTabAgent[2].ToDouble() * 100, c.mHeuresMensuelles.ToDouble()));
      });
      c.mCumul[14] = c.mTabAgent[2];
      c.mQuotitePct = 1;
    }
  }
  c.mRubZHeures = 0;
}

// The fixed monthly amount T(3) and its absence line.
void PasseHaut::EtapeC() {
  Calc& c = c_;
  etape_ = "C";
  if (c.mTabAgent[3] == Currency()) return;
  Variant rubrique(int32_t{10});
  if (c.mStatut == 3) {
    // Elected officials: the item of their allowance by option digit 10.
    const int16_t d = c.mCodesTable2[11];
    if (d < 2) {
      rubrique = Variant(int32_t{14 - d});
    } else if (d == 2) {
      // "14" followed by -1 on two digits would name no item: the allowance goes to item 14.
      rubrique = Variant(int32_t{14});
    } else if (d > 12) {
      rubrique = Variant(int32_t{d});
    } else {
      const Currency n = StrToCur("14" + FormatRegional(Entier(d - 3), "00"));
      rubrique = Variant(static_cast<int32_t>(n.raw() / Currency::kScale));
    }
  }
  Essaie([&] { Lit(rubrique); });
  c.mMontant = c.mTabAgent[3];
  c.mCumul[14] = c.mTabAgent[2];
  c.mValeurSM = c.mMontant;
  c.mSalaireFixe = c.mValeurSM;
  Essaie([&] { c.EcritLigne(); });

  if (c.mAbsence == Currency()) return;
  c.mRubLibelle = "Rappel " + c.mRubLibelle;
  c.mBase = c.mAbsence;
  Essaie([&] { c.mMontant = ArrondiCur((c.mAbsence * c.mSalaireFixe).ToDouble() / 30, 2); });
  // The hours of the month become the hours of the absence (the cell is replaced, not reduced).
  Essaie([&] { c.mCumul[14] = ArrondiCur((c.mAbsence * c.mCumul[14]).ToDouble() / 30, 2); });
  c.mTopPeriode = -1;
  Essaie([&] { c.EcritLigne(); });
}

// The monthly index salary, with a second index for part of the month, and the index-100 values in
// force during the month with the correction due to their change.
void PasseHaut::EtapeD() {
  Calc& c = c_;
  etape_ = "D";
  const Currency a = t_.poidsA;
  const Currency b = t_.poidsB;
  const Currency cc = t_.poidsC;
  const Currency p = c.mValeurPoint;
  const Currency v1 = c.mParRub6c;
  const Currency v2 = c.mParRub6b;
  const Currency v3 = c.mParRub6;
  Currency poids;
  Currency correction;
  Essaie([&] {
    poids = a + b + cc;
    correction = (p - v1) * a;
    t_.valeursPoint[1] = t_.valeursPoint[2] = t_.valeursPoint[3] = v1;
    t_.nbValeursPoint = 1;
  });
  Essaie([&] { correction = correction + (v1 - v2) * b + (v2 - v3) * cc; });
  if (b > Currency()) {
    poids = b;
    t_.valeursPoint[2] = t_.valeursPoint[3] = v2;
    t_.nbValeursPoint = 2;
  }
  if (cc > Currency()) {
    poids = cc;
    t_.valeursPoint[3] = v3;
    t_.nbValeursPoint = 3;
  }
  t_.correctionPoint = Currency();
  if (poids > Currency())
    Essaie([&] { t_.correctionPoint = Currency::FromDouble(correction / poids); });

  if (c.mTabAgent[10] > Currency()) {
    c.mArgJoursIndice1 = c.mTabAgent[10];
    c.mArgJoursIndice2 = c.mTabAgent[7];
  } else if (c.mRub110Mt9 != Currency()) {
    c.mArgJoursIndice1 = c.mRub110Mt9;
    c.mArgJoursIndice2 = c.mRub110Mt10;
  }
  auto si = [&c](Currency points) { return c.SalaireIndiciaire(points, c.mValeurPoint); };
  if (c.mArgJoursIndice2 != Currency()) {
    Essaie([&] {
      c.mPartIndiceAgent =
          ArrondiCur((si(c.mIndiceAgent) * (Entier(30) - c.mArgJoursIndice1)).ToDouble() / 30, 2);
    });
    Essaie([&] {
      c.mArgJoursIndice0 =
          ArrondiCur((si(c.mArgJoursIndice2) * c.mArgJoursIndice1).ToDouble() / 30, 2);
    });
    c.mValeurSM = c.mPartIndiceAgent + c.mArgJoursIndice0;
    c.mTaux = (Entier(30) - c.mArgJoursIndice1).ToDouble();
  } else {
    Essaie([&] { c.mValeurSM = si(c.mIndiceAgent); });
  }
  // Zero monthly hours raise here; the main sequence computes the rate again later.
  if (c.mValeurTH == Currency()) {
    Essaie([&] { c.mValeurTH = Currency::FromDouble(c.mValeurSM / c.mHeuresMensuelles); });
  }
}

}  // namespace remuvax
