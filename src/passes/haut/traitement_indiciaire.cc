// Upper pass, index salary: the working-time share (step E) and the index-salary line with its
// label, its absence regularisation, the two parts of a month split between two shares and the days
// withheld at the index (step F).
#include <string>

#include "kernel/outils_lignes.h"
#include "passes/haut/passe_haut.h"
#include "runtime/log.h"
#include "runtime/text.h"
#include "runtime/utils_number.h"
#include "runtime/utils_string.h"

namespace remuvax {

using lignes::D;
using lignes::Entier;

namespace {
constexpr Currency kSansPresence = Currency::FromRaw(10);  // 0.001: no hours of presence
constexpr const char* kCrlf = "\r\n";

}  // namespace

// T(23) becomes the working-time percentage; the share applies to the month's index salary.
void PasseHaut::EtapeE() {
  Calc& c = c_;
  etape_ = "E";
  Currency& t23 = c.mTabAgent[23];
  if (t23 > kSansPresence) {
    c.mBase = c.mValeurSM;
    c.mTaux = D(t23);
  }
  // The index-salary line shows the salary before the share as its base, also when the working
  // time is not given (0, paid at 100 % below); only the no-presence marker has none.
  if (t23 > kSansPresence || t23 == Currency()) t_.salaireAvantQuotite = c.mValeurSM;
  const bool heures =
      t23 == Entier(1) && c.mTabAgent[2] != c.mHeuresMensuelles && c.mHeuresMensuelles > Currency();
  if (heures) {
    // Hours given in T(2).
    Essaie([&] {
      t23 = Currency::FromDouble(DiviseDouble(D(c.mTabAgent[2]) * 100, D(c.mHeuresMensuelles)));
    });
    c.mCumul[14] = c.mTabAgent[2];
    c.mTaux = D(c.mTabAgent[2]);
  } else {
    const int16_t mode = c.mCodesTable2[23];
    const bool dejaConverti = mode != 0 && mode != 4 && c.mQuotitePct == 1;
    if (!dejaConverti && t23 >= Entier(10000)) {
      // Beyond the coded forms' four digits: taken as a percentage (capped below).
      EcritLog(1, "Temps de travail " + StrOf(t23) + " lu comme un pourcentage");
    } else if (!dejaConverti) {
      // Coded forms: hh.fff (hh hours out of fff / 10 a week) or hhhh.fff (hundredths of hours).
      Essaie([&] {
        const std::string s = FormatRegional(t23, "0000.000");
        const Currency f = StrToCur(CharMid(s, 6, 3));
        const Currency h = StrToCur(CharMid(s, 1, 4));
        t_.texteTempsTravail.clear();
        const bool hebdo = f == Entier(300) || f == Entier(390) || f == Entier(350);
        if (hebdo && D(h) < D(f) / 10) {
          t23 = Currency::FromDouble(DiviseDouble(D(h) * 1000, D(f)));
          t_.texteTempsTravail = "(" + StrOf(h) + "/" + StrOf(D(f) / 10) + ")";
        }
        if (h > Entier(200) && f > Currency()) {
          t23 = Currency::FromDouble(DiviseDouble(D(h) * 10, D(f)));
          c.mTaux = D(t23);
          t_.texteTempsTravail = "(" + StrOf(D(h) / 100) + "/" + StrOf(D(f) / 10) + ")";
        }
      });
    }
    if (t23 == Currency() && mode == 1 && c.mHeuresHebdo > Currency()) {
      Essaie([&] {
        t23 = Currency::FromDouble(DiviseDouble(D(c.mTabAgent[2]) * 100, D(c.mHeuresHebdo)));
        c.mTaux = D(t23);
      });
    }
    if (t23 > Entier(100)) t23 = Entier(100);
    if (t23 == Currency()) {
      t23 = Entier(100);
      c.mTaux = 100;
    }
    if (c.mTabAgent[6] > Currency() && c.mStatut < 3) {
      Essaie([&] {
        const double absence = 1 + D(c.mAbsence) / 30;
        c.mCumul[14] = ArrondiCur(D(t23) * D(c.mHeuresMensuelles) * absence / 100, 2);
        if (c.mAbsence != Currency()) {
          c.mHeuresMensuelles = ArrondiCur(D(c.mHeuresMensuelles) * absence, 2);
        }
      });
    }
    if (c.mCumul[14] == Currency() && c.mStatut < 3) c.mCumul[14] = c.mHeuresMensuelles;
  }

  c.mQuotiteMois = t23;
  Essaie([&] {
    c.mHeuresHebdoTravail = Currency::FromDouble(D(c.mQuotiteMois) * D(c.mHeuresHebdo) / 100);
  });
  if (c.mRub110Mt8 != Currency()) {
    // A second share for d days of the month.
    const double d = D(c.mRub110Mt7);
    const double q2 = D(c.mRub110Mt8);
    if (t23 == kSansPresence) {
      c.mQuotiteMois = Currency();
      c.mCumul[14] = kSansPresence;
    } else {
      c.mQuotiteMois = t23;
    }
    Essaie([&] {
      const double sm = D(c.mValeurSM);
      c.mPartQuotite1 = ArrondiCur(D(c.mQuotiteMois) * sm * (30 - d) / 3000, 2);
      c.mPartQuotite2 = ArrondiCur(q2 * sm * d / 3000, 2);
    });
    Essaie([&] { t23 = ArrondiCur((q2 * d + D(t23) * (30 - d)) / 30, 2); });
    Essaie([&] { c.mCumul[14] = ArrondiCur(D(t23) * D(c.mHeuresMensuelles) / 100, 2); });
    c.mValeurSM = c.mPartQuotite1 + c.mPartQuotite2;
  } else {
    if (t23 == kSansPresence) {
      c.mQuotiteMois = Currency();
      c.mCumul[14] = kSansPresence;
    } else {
      c.mQuotiteMois = t23;
    }
    c.mCumul[75] = c.mCumul[14];
    if (c.mValRub9000 > Currency()) {
      Essaie([&] {
        c.mCumul[75] =
            Currency::FromDouble(DiviseDouble(D(c.mValRub9000) * D(c.mCumul[75]), D(t23)));
      });
    }
    Essaie([&] { c.mValeurSM = ArrondiCur(D(c.mQuotiteMois) * D(c.mValeurSM) / 100, 2); });
    Essaie([&] { c.mPartIndiceAgent = ArrondiCur(D(t23) * D(c.mPartIndiceAgent) / 100, 2); });
    Essaie([&] { c.mArgJoursIndice0 = ArrondiCur(D(t23) * D(c.mArgJoursIndice0) / 100, 2); });
  }
  c.mCumul[93] = t23;
  if (t23 == Currency()) c.mCumul[93] = Entier(100);
}

// The index-salary line (item 10, or item 1000 for the options 20 to 22) and its companions.
void PasseHaut::EtapeF() {
  Calc& c = c_;
  etape_ = "F";
  t_.etapeFFaite = true;
  Variant rubrique(int32_t{10});
  const int16_t option = c.mCodesTable2[4];
  if (option == 20 || option == 21 || option == 22) {
    const Currency residence = c.mTauxResidence;
    c.mTauxResidence = Currency();
    rubrique = Variant(int32_t{1000});
    Essaie([&] { Lit(rubrique); });
    if (c.mRubLibelle.empty()) {
      rubrique = Variant(int32_t{10});
      Essaie([&] { Lit(rubrique); });
    }
    if (c.mRubPREV == Entier(1)) c.mTauxResidence = residence;
  }
  c.mRubZHeures = 0;
  Essaie([&] { Lit(rubrique); });
  c.mRubZHeures = 0;

  // The label: the index (" IM:366", or " ind.dérog:" for an entered item 10) and the working time.
  if (c.mRubT3 == Entier(1) && c.mIndiceAgent > Currency()) {
    c.mRubLibelle += (c.mTopRub10 != 0 ? " ind.dérog:" : " IM:") + Variant(c.mIndiceAgent).ToText();
  }
  c.mRubLibelle += " " + t_.texteTempsTravail;
  if (!c.mRub110Texte4.empty()) c.mRubLibelle = c.mRub110Texte4;

  c.mBase = t_.salaireAvantQuotite;
  c.mTaux = D(c.mTabAgent[23]);
  c.mMontant = c.mValeurSM;
  c.mModeProrata = 2;

  // The monthly minimum wage, when item 1 does not give it: the hours of presence at the hourly
  // minimum wage, less the absence days.
  if (c.mParRubArrondib == Currency()) {
    Essaie([&] {
      c.mParRubArrondib = ArrondiCur(c.mCumul[14] * c.mCoefOption, 2);
      c.mTopBaseHoraire = 1;
      if (c.mAbsence != Currency()) {
        c.mParRubArrondib = ArrondiCur(D(c.mParRubArrondib) * (30 + D(c.mAbsence)) / 30, 0);
      }
    });
  }
  if (c.mJoursRetenus != Currency()) {
    Essaie([&] {
      c.mMontantJoursRetenus = ArrondiCur((c.mJoursRetenus * c.mMontant).ToDouble() / 30, 2);
      c.mMontant = c.mMontant - c.mMontantJoursRetenus;
      if (c.mModeJoursRetenus != "INDICE") {
        c.mRubLibelle += StrOf(Entier(30) - c.mJoursRetenus) + " jours";
      }
    });
  }
  if (t_.texteTempsTravail.empty() && c.mTabAgent[23] < Entier(100)) {
    Essaie([&] { c.mRubLibelle += " (" + StrOf(ArrondiPair(c.mTabAgent[23], 2, false)) + "%)"; });
  }
  if (c.mRubMETHODE2 == "MSG") {
    Essaie([&] { c.AjouteMessage("Valeur de l'indice 100 = " + StrOf(c.mValeurIndice100), 1, 1); });
  }
  c.mRubZO = 0;
  t_.texteTempsTravail.clear();

  // A month written as a recovery: only the days of presence, and the detail as the comment.
  if (c.mTopHaut == 1) {
    Essaie([&] {
      const Currency n = -(Entier(30) + c.mAbsence);
      c.mDetail = " Reprise de" + StrOf(n) + " jours " + kCrlf + StrOf(c.mMontant) + " x " +
                  StrOf(n) + " / 30 = ";
      c.mMontant = ArrondiCur(D(c.mMontant) * (1 + D(c.mAbsence) / 30), 2);
      c.mDetail += StrOf(c.mMontant);
      c.AjouteMessage(c.mDetail, 1, 0);
    });
    c.mCumul[11] = c.mMontant;
    c.mTopPeriode = -1;
    Essaie([&] { c.EcritLigne(); });
    return;
  }
  if (c.mRub110Mt1 != Currency()) {
    c.mMontant = c.mRub110Mt1 == Entier(-9999) ? Currency() : c.mRub110Mt1;
  }

  const bool deuxQuotites = c.mJoursRetenus == Currency() && c.mRub110Mt7 != Currency();
  if (!deuxQuotites) {
    Essaie([&] { c.EcritLigne(); });
    if (c.mAbsence != Currency()) {
      // The regularisation of the absence days, on the label and item left by the line just
      // written.
      c.mRubLibelle = "Régul. " + c.mRubLibelle + "(" + Variant(c.mAbsence).ToText() + " Jours)";
      Essaie([&] { c.mMontant = ArrondiCur((c.mAbsence * c.mValeurSM).ToDouble() / 30, 2); });
      c.mRubZO = 11;
      c.mMtTravailHautBas1 = c.mMontant;
      t_.ligneAbsenceEcrite = 1;
      if (!c.mRub110Texte7.empty()) {
        c.mNoRubrique = Variant(int32_t{3617});
        c.mRubLibelle = c.mRub110Texte7;
      }
      c.mTopPeriode = -1;
      Essaie([&] { c.EcritLigne(); });
    }
  } else {
    Essaie([&] {
      c.mRubLibelle += " (" + StrOf(Entier(30) - c.mRub110Mt7) + " Jours)";
      c.mMontant = c.mPartQuotite1;
      c.EcritLigne();
    });
    Essaie([&] {
      if (c.mRub110Mt6 == Currency()) {
        c.mRubLibelle = StrOf(c.mRub110Mt7) + " Jours à " + StrOf(c.mRub110Mt8) + " %";
      } else {
        c.mRubLibelle =
            StrOf(c.mRub110Mt7) + " Jours (Base" + StrOf(c.mRub110Mt6) + " heures par semaine)";
      }
      c.mMontant = c.mPartQuotite2;
      c.EcritLigne();
    });
  }

  // The days withheld at the index, on item 15.
  if (c.mJoursRetenus == Currency()) return;
  c.mCodesTable2[27] = 1;
  c.mBase = c.mJoursRetenus;
  c.mProrataDeduit = c.mBase;
  c.mCumul[5] = c.mCumul[5] + c.mBase;
  Essaie([&] { Lit(Variant(int32_t{15})); });
  Essaie([&] {
    c.mIndPrecMt1 =
        c.mIndPrecMt1 + ArrondiCur((c.mJoursRetenus * c.mHeuresMensuelles).ToDouble() / 30, 2);
  });
  if (c.mLibelleJoursRetenus == c.mRubLibelle) {
    c.mRubLibelle = StrOf(c.mJoursRetenus) + " " + c.mRubLibelle;
  } else if (!c.mLibelleJoursRetenus.empty()) {
    c.mRubLibelle = c.mLibelleJoursRetenus;
    c.mLibelleJoursRetenus.clear();
  }
  c.mMontant = c.mMontantJoursRetenus;
  c.mModeProrata = 2;
  c.mProrataTotal = c.mRubTPAT;
  c.mRubZHeures = 0;
  Essaie([&] { c.EcritLigne(); });
}

}  // namespace remuvax
