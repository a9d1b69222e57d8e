// Lower pass: the lines that explain the taxable base and the tax figures after the net pay, and
// the pass's closing lines.
#include <cstdint>
#include <string>

#include "kernel/outils_lignes.h"
#include "passes/bas/passe_bas.h"
#include "reference/bulletin.h"
#include "runtime/log.h"
#include "runtime/utils_number.h"

namespace remuvax {

using lignes::Entier;

namespace {

const Currency kZero;

std::string Texte(Currency valeur) { return Variant(valeur).ToText(); }

}  // namespace

void PasseBas::LignesApresNet() {
  Calc& c = c_;
  Tab<Currency, kDerniereCellule>& cumul = c.mCumul;
  auto lit = [&c](int32_t rubrique) {
    c.mNoRubrique = Variant(rubrique);
    c.LireRUBTab(c.mNoRubrique);
  };

  // Item 981 carries only what its own methods give it; the overtime-by-day amount then becomes
  // its share at the item's employee rate (titulars) or employer rate (the others).
  if (c.mHSJourMt3 != kZero) {
    lit(981);
    const Currency taux = c.mStatut == 1 ? c.mRubTOUV : c.mRubTPAT;
    c.EcritLigneCotisation();
    c.mHSJourMt3 = ArrondiCur((c.mHSJourMt3 * taux).ToDouble() / 100, 2);
  }

  // The net-pay group left the taxable base in cell 204. Employee option 7 at 1 or 3 forms none,
  // and then none of the lines that explain it are written.
  const int16_t code7 = c.mCodesTable2[7];
  if (code7 != 1 && code7 != 3) {
    lit(193);
    if (cumul[204] != kZero) {
      c.mMontant = cumul[204];
      c.mRubZO = 0;
      c.EcritLigneCotisation();
    }

    // Elected officials: the employment expenses taken off, the entered base and the whole of the
    // allowances, as bases of lines without amount.
    if (c.mStatut == 3) {
      if (c.mValRub1898 != kZero) {
        lit(1898);
        if (!c.mRubLibelle.empty() && c.mValRub1898 > kZero) {
          c.mRubLibelle = "Dont Frais d'emploi déduits";
          c.mTopPlafonne = 1;
          c.mBase = -c.mValRub1898;
          c.EcritLigneCotisation();
        }
      }
      if (c.mBaseRub1896 != kZero) {
        lit(1896);
        if (!c.mRubLibelle.empty()) {
          c.mTopPlafonne = 1;
          c.mBase = c.mBaseRub1896;
          c.EcritLigneCotisation();
        }
      }
      if (c.mValRub1896 != kZero) {
        lit(1896);
        if (!c.mRubLibelle.empty()) {
          c.mRubLibelle = "Montant total des indemnités";
          c.mTopPlafonne = 1;
          c.mBase = c.mValRub1896;
          c.EcritLigneCotisation();
        }
      }
    }

    // The CSG on the tax-exempt overtime: a negative first value of item 1934 shows no line; a
    // positive one shows it wholly non-deductible at item 400's deductible rate, 0 at the rate the
    // net-pay group put in cell 148.
    if (c.mImpotCsgHS != kZero) {
      lit(1934);
      const Currency choix = c.getRUB_VAL(Variant(int32_t{1934}), 1);
      if (choix >= kZero) {
        Currency taux;
        if (choix > kZero) {
          c.mRubLibelle = "CSG sur HS intégralement non déductible";
          taux = c.getRUB_VAL(Variant(int32_t{400}), 3);
        } else {
          const Currency part = Entier(100) * c.getRUB_VAL(Variant(int32_t{400}), 2);
          c.mRubLibelle = "CSG Non imposable sur HS x " + Texte(part) + "%";
          taux = cumul[148];
        }
        c.mBase = c.mHSExonere;
        c.mTaux = taux.ToDouble();
        c.mMontant = -c.mImpotCsgHS;
        c.mRubZO = 0;
        c.EcritLigneCotisation();
      }
    }

    // The overtime beyond the annual tax-exempt ceiling, at item 19351's rate.
    if (c.mHSHorsPlafond > kZero) {
      lit(19351);
      c.mBase = c.mHSHorsPlafond;
      c.mTaux = c.mRubTOUV.ToDouble();
      c.mMontant = ArrondiCur(c.mBase.ToDouble() * c.mTaux / 100, 2);
      c.mRubZO = 0;
      c.EcritLigneCotisation();
    }
  }

  // The tax credit, shown as hours of minimum wage. A zero hourly minimum wage (item 1 without a
  // first value) would divide by zero and stop the payslip: the hours stay 0 and no message
  // quotes them; the log says why.
  if (c.mRub110Mt16 > kZero && cumul[204] > kZero) {
    lit(3099);
    const Currency smic = c.mCoefOption;
    if (smic != kZero) {
      c.mBase = ArrondiCur(c.mRub110Mt16 / smic, 2);
    } else {
      EcritLog(1, "Rubrique 3099 : crédit d'impôt de " + Texte(c.mRub110Mt16) +
                      " sans SMIC horaire (valeur 1 de la rubrique 1), heures non calculées");
    }
    c.mTaux = smic.ToDouble();
    if (c.mRubTPAT == kZero && smic != kZero) {
      const std::string crlf = "\r\n";
      c.AjouteMessage(c.mDetail + crlf + "= " + Texte(c.mBase) + " Heures de SMIC à " +
                          Texte(smic) + crlf + " Soit " + Texte(c.mRub110Mt16) +
                          " € de crédit d'impôt",
                      1, 0);
    }
    if (!c.mRubLibelle.empty() && c.mRubTOUV > kZero) {
      c.mMontant = c.mRub110Mt16;
      c.EcritLigneCotisation();
    }
  }
  c.mMtTravailHautChargesBas1 = kZero;
  c.mRub110Mt16 = kZero;

  // The year-to-date taxable base: the stored year to date, this month's base and the base of the
  // last line of item 1933.
  lit(194);
  c.mMontant = c.CumulAnnee(204) + cumul[204] + c.getBaseOuvLigneCalcByRubrique("1933");
  c.EcritLigneCotisation();
}

void PasseBas::LignesCloture() {
  Calc& c = c_;
  Tab<Currency, kDerniereCellule>& cumul = c.mCumul;
  // Each line starts from a cleared working line; its base is set before its item is read.
  auto ecrit = [&c](int32_t rubrique, Currency base) {
    c.RazLigne();
    c.mBase = base;
    c.mNoRubrique = Variant(rubrique);
    c.LireRUBTab(c.mNoRubrique);
    c.EcritLigneType5();
  };

  // These lines end the employer summary step, which writes none of its lines when item 1921 has
  // no label.
  c.RazLigne();
  c.mNoRubrique = Variant(int32_t{1921});
  c.LireRUBTab(c.mNoRubrique);
  if (c.mRubLibelle.empty()) return;

  if (!c.getLignesCalcByRubrique("2905", "").empty()) {
    ecrit(19227,
          c.getSommeLigneCalcByRubrique("2908", "") + c.getSommeLigneCalcByRubrique("2905", ""));
  }
  if (c.mValRub2905 > kZero) {
    ecrit(19228, cumul[10]);
    ecrit(19257, cumul[10]);
  }

  // The employer figures of the last line of item "115A", in the line's worker columns.
  const auto lignes = c.getLignesCalcByRubrique("115A", "");
  if (lignes.empty()) return;
  const clsLigneBulletin& ligne = *lignes.back();
  c.RazLigne();
  c.mBase = ligne.mBASEPAT;
  c.mTaux = ligne.mTauxPat.ToDouble();
  c.mMontant = ligne.mMONTPAT;
  c.mNoRubrique = Variant(int32_t{19237});
  c.LireRUBTab(c.mNoRubrique);
  c.EcritLigneType5();
}

}  // namespace remuvax
