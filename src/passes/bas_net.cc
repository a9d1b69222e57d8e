// Lower pass: taxable split, net pay, withholding tax at source and the information lines.
#include <cmath>
#include <memory>
#include <string>

#include "employee/agent.h"
#include "kernel/outils_lignes.h"
#include "passes/passe_bas.h"
#include "reference/bulletin.h"
#include "reference/etablissement.h"
#include "reference/ijss.h"
#include "reference/pas_taux_neutre.h"
#include "reference/periode.h"
#include "runtime/log.h"
#include "runtime/text.h"
#include "runtime/utils_number.h"

namespace remuvax {

using lignes::Entier;

namespace {

constexpr const char* kCrlf = "\r\n";

}  // namespace

void PasseBas::RepartitionImposable() {}

// What the withholding group computed, for the lines that show it.
struct PasseBas::Prelevement {
  Currency base;
  Currency taux;
  Currency montant;
  std::string libelle;
};

// The net pay of the lines written so far: gross pay, the deductions (cell 49, negative), the
// lines written since the total-deductions line, less the mutual insurance and the supplementary
// pension, plus the amounts other groups add.
Currency PasseBas::NetDesLignes() const {
  const Calc& c = c_;
  const Tab<Currency, kDerniereCellule>& cumul = c.mCumul;
  return c.mTotalMontantOuv + cumul[10] + cumul[49] - cumul[29] - cumul[30] - cumul[38] +
         c.mMtNetComplement1 + c.mMtNetComplement2 + c.mMtNetComplement3;
}

// A negative net: marked in cell 14; set to 0, with a message that becomes the payslip's comment,
// when the net-pay item's first value is 1, else kept.
void PasseBas::NetNegatif(Currency& net, const char* libelle) {
  Calc& c = c_;
  if (net >= Currency()) return;
  c.mCumul[14] = Currency::FromRaw(10);  // 0.001: the mark of a negative net
  // Item 190 is the current item here.
  if (c.mRubTOUV != Entier(1)) return;
  c.AjouteMessage(c.mDetail + kCrlf + libelle + Variant(net).ToText() + " € mis à zéro", 1, 1);
  net = Currency();
}

// A withholding that cannot be computed is still shown (its line has a zero rate), but never
// silently: the log says so at level 0 and the payslip's comment keeps it for the host.
void PasseBas::SignalePrelevement(const std::string& texte) {
  Calc& c = c_;
  EcritLog(0, texte);
  c.AjouteMessage(texte, 0, 0);
  if (!c.mBulletin) c.mBulletin = std::make_shared<clsBulletin>();
  std::string& commentaire = c.mBulletin->mCommentaire;
  commentaire = commentaire.empty() ? texte : commentaire + kCrlf + texte;
}

// The taxable base of the withholding tax, into cell 204: the gross pay less the deductions
// (cell 49) and the non-taxable allowances (cell 28), plus the non-deductible CSG and CRDS
// (working total 6), the overtime of item 981, the elected officials' amounts and the item 19351
// share of the overtime beyond the yearly exempt ceiling, less the CSG on the exempt overtime.
// Option 7 at 1 or 3 forms no base: 0, cell 204 untouched.
Currency PasseBas::BaseImposable(Currency ajustement) {
  Calc& c = c_;
  Tab<Currency, kDerniereCellule>& cumul = c.mCumul;
  const Currency zero;
  if (c.mCodesTable2[7] == 1 || c.mCodesTable2[7] == 3) return zero;

  // Mutual insurance shares (item 193's first two values) join the non-taxable allowances.
  c.mNoRubrique = Variant(int32_t{193});
  c.LireRUBTab(c.mNoRubrique);
  if (c.mValRub1898 != zero) cumul[28] = c.mValRub1898;
  cumul[28] += ajustement + cumul[30] * c.mRubTPAT + cumul[29] * c.mRubTOUV;

  // Sickness allowances paid net: grossed up by the CSG share of their amount.
  if (c.mTopIJSSBrut == 1) {
    c.mCumulIJSS = -c.mCumulIJSS;
    c.mMontantIJSS = -c.mMontantIJSS;
  }
  if (c.mTopIJSSBrut > 0) {
    c.mHSJourMt3 = -c.mCumulIJSS;
    const double a = -c.mMontantIJSS.ToDouble() * 0.9825;
    // Without a CSG base (an employee exempt from the CSG) there is nothing to gross up.
    const double x = cumul[4] == zero ? 0.0
                                      : (c.mTotauxTravail[6] + c.mMontantIJSS).ToDouble() * a /
                                            cumul[4].ToDouble();
    c.mTotauxTravail[6] = ArrondiCur(x, 2) + c.mTotauxTravail[6] + c.mMontantIJSS;
  }

  cumul[204] = ArrondiCur(cumul[10] + c.mHSJourMt3 + cumul[49] + c.mMtEluBase4 + c.mMtEluBase1 -
                              cumul[28] + c.mTotauxTravail[6] + c.mBaseRub1896 - c.mMtEluBase3,
                          2);
  if (cumul[204] < zero && c.mValRub1898 + c.mMtTravailHautBas2 > zero) cumul[204] = zero;
  if (c.mStatut == 3 || c.mStatut == 4) cumul[204] = zero;

  // The CSG on the exempt overtime is not taxable: it leaves the base, as far as the base bears it.
  if (c.mImpotCsgHS != zero && cumul[204] > zero) {
    if (cumul[204] > c.mImpotCsgHS) {
      cumul[204] -= c.mImpotCsgHS;
    } else {
      c.mImpotCsgHS = cumul[204];
      cumul[204] = zero;
    }
    if (cumul[204] < Entier(1) && cumul[204] > Entier(-1)) {
      // Less than a euro left: the whole base goes to the CSG on overtime, at the rate it makes.
      cumul[204] += c.mImpotCsgHS;
      c.mImpotCsgHS = cumul[204];
      cumul[148] = ArrondiCur(DiviseDouble(100 * cumul[133].ToDouble(), cumul[204].ToDouble()), 3);
      c.mImpotCsgHS = -cumul[204];
      cumul[204] = zero;
    }
  }

  if (c.mHSHorsPlafond > zero) {
    const Currency v = c.getRUB_VAL(Variant("19351"), 1, Entier(100));
    cumul[204] += ArrondiCur((c.mHSHorsPlafond * v).ToDouble() / 100, 2);
  }
  return cumul[204];
}

// The withholding tax on the taxable base: the employee's personal rate (type "01") or the neutral
// scale of the payslip's year (types "13", "17", "71"); the labels say which ("PAS SIMULE " when
// the employer only simulates it).
PasseBas::Prelevement PasseBas::CalculePrelevement(Currency baseImposable) {
  Calc& c = c_;
  const Currency zero;
  Prelevement p;
  c.mNoRubrique = Variant(int32_t{1931});
  c.LireRUBTab(c.mNoRubrique);
  p.base = baseImposable;
  // Apprentices: only the part of the year's taxable pay above the allowance of item 1931's
  // second value is taxed.
  const std::string grade = c.mAgent ? c.mAgent->mIdGrade : std::string();
  if (grade == "YAP" || grade == "YAX") {
    const Currency e = p.base + c.CumulAnnee(31) - c.mRubTPAT;
    p.base = e >= zero ? MinCur(e, p.base) : zero;
  }
  const int16_t code20 = c.mCodesTable2[20];
  if (code20 == 5 || code20 == 6 || code20 == 16) p.base = zero;

  const std::string& type = c.mTypeTauxPAS;
  const int16_t annee = c.mPeriode ? c.mPeriode->AA : int16_t{0};
  if (type == "01") {
    p.taux = c.mTauxPAS;
    p.libelle = "PAS Taux Personnalisé";
  } else if (type == "13" || type == "17" || type == "71") {
    // Short contracts: the abatement of item 1931's first value comes off the base first.
    if (c.mContratCourt != 0) p.base = MaxCur(p.base - c.mRubTOUV, zero);
    const auto& bareme = c.mEtablissement ? c.mEtablissement->PasTauxNeutreCol : nullptr;
    p.taux = bareme ? bareme->PasTauxNeutreGet(annee, p.base) : Entier(-1);
    if (p.taux >= zero) {
      p.libelle = "PAS Taux Non Personnalisé";
    } else {
      p.libelle = "PAS Taux Barème " + std::to_string(annee) + ": Inconnu ";
      p.taux = zero;
      SignalePrelevement("Prélèvement à la source : pas de taux neutre pour l'année " +
                         std::to_string(annee) + " et la base " + Variant(p.base).ToText() +
                         ", impôt compté à 0");
    }
  } else {
    SignalePrelevement("Prélèvement à la source : type de taux inconnu \"" + type +
                       "\", impôt compté à 0");
  }
  p.montant = MaxCur(ArrondiCur((p.base * p.taux).ToDouble() / 100, 2), zero);
  if (c.mEtablissement && c.mEtablissement->Pas == 1) {
    p.libelle = ReplaceAll(p.libelle, "PAS ", "PAS SIMULE ");
  }
  return p;
}

// The withholding lines: item 1931 on the pay, one line per group of sickness allowances at the
// same rate; with real withholding (Pas 2) the tax into cell 190 and the allowances' withholding
// lines (items 193I...) off the net; with a simulated one (Pas 1) the net after tax as item 1901.
void PasseBas::LignesPrelevement(const Prelevement& p, Currency& netApres) {
  Calc& c = c_;
  const Currency zero;
  const int16_t pas = c.mEtablissement ? c.mEtablissement->Pas : int16_t{0};

  c.mNoRubrique = Variant(int32_t{1931});
  c.LireRUBTab(c.mNoRubrique);
  c.mBase = MaxCur(p.base, zero);
  c.mTaux = p.taux.ToDouble();
  c.mMontant = MaxCur(p.montant, zero);
  c.mRubLibelle = p.libelle;
  c.EcritLigneType5();

  if (c.mIJSS) {
    for (const std::shared_ptr<clsIJSS_PAS>& ij : c.mIJSS->getIJSS_PAS()) {
      c.mNoRubrique = Variant(ij->cleRubPas);
      c.LireRUBTab(c.mNoRubrique);
      c.mRubLibelle = ij->libelleRub;
      // The taxed share of the allowances, kept to the fourth decimal.
      c.mBase = DiviseEnDouble(ij->mtPAs * c.mRubTOUV, 100);
      if (ij->nbJoursProrata != 0) c.mRubLibelle = ij->libelleRub + " " + ij->messageProrata;
      c.mTaux = p.taux.ToDouble();
      c.mMontant = ArrondiCur((c.mBase * p.taux).ToDouble() / 100, 2);
      c.EcritLigneCotisation();
    }
  }

  if (pas == 2) {
    c.mCumul[190] = p.montant;
    const Currency s = c.getMtOuvLigneCalcByRubrique("1932|1933|1939");
    const Currency t = c.getMtOuvLigneCalcByRubrique("193I*");
    c.mCumul[190] += s + t;
    netApres -= t;
  } else if (pas == 1) {
    c.mNoRubrique = Variant(int32_t{1901});
    c.LireRUBTab(c.mNoRubrique);
    c.mMontant = netApres;
    c.EcritLigneCotisation();
  }
}

void PasseBas::NetEtPrelevement() {
  Calc& c = c_;
  const Currency zero;

  // Back pay carried from another month: its item (2 by default) with the carry's label and cell.
  if (c.mRub110Num1 == 1) {
    c.mNoRubrique = c.mNoRubReprise.ToDouble() > 0 ? c.mNoRubReprise : Variant(int32_t{2});
    c.LireRUBTab(c.mNoRubrique);
    c.mRubZO = 50;
    c.mMontant = c.mMtReprise;
    c.mRubLibelle = "Reprise " + c.mRub110Texte9;
    c.mRubTTYPE = "NA";
    c.EcritLigneCotisation();
    // Written once: a rerun of the passes carries it again only if it is set again.
    c.mRub110Num1 = 0;
  }

  // Advance 1718: the net of the lines so far, or in the month that closes the advance's period
  // (value 1 in months, 3 by default) the year's advances so far (cell 50).
  if (c.mValRub1718 > 0) {
    c.mNoRubrique = Variant(int32_t{1718});
    c.LireRUBTab(c.mNoRubrique);
    c.mRubZO = 50;
    const double periode = c.mRubTOUV == zero ? 3.0 : c.mRubTOUV.ToDouble();
    c.mMoisCourant = CharRight(c.mCleMois, 2);
    const double m = Val(c.mMoisCourant);
    const double q = DiviseDouble(m + periode, periode);
    const Currency f = Currency::FromDouble(q) - Currency::FromDouble(std::trunc(q));
    c.mMontant = f != zero ? NetDesLignes() : c.CumulAnnee(50);
    c.EcritLigneCotisation();
  }
  // The overtime of item 981 at that item's worker rate (titulars) or employer rate (others).
  const Currency tauxAjustement =
      c.getRUB_VAL(Variant(int32_t{981}), c.mStatut == 1 ? int16_t{1} : int16_t{2});
  const Currency ajustement = ArrondiCur((c.mHSJourMt3 * tauxAjustement).ToDouble() / 100, 2);

  // Cell 204 keeps it for the lines after the net pay.
  const Currency baseImposable = BaseImposable(ajustement);

  // The net pay.
  c.mNoRubrique = Variant(int32_t{190});
  c.LireRUBTab(c.mNoRubrique);
  Currency net = NetDesLignes();
  c.mTopPlafonne = 1;
  if (net < zero && c.mCodesTable2[2] == 9) net = zero;
  NetNegatif(net, "Net à payer de ");
  if (c.mRubT4 > Entier(1)) {
    c.mMontant = net;
    c.Commentaire(Entier(190), "Net à Payer", 24);
  }
  const Currency netAvant = net;
  Currency netApres = net;

  const int16_t pas = c.mEtablissement ? c.mEtablissement->Pas : int16_t{0};
  const bool prelevement = pas > 0 && c.mFrontalier.empty();
  if (prelevement) {
    const Prelevement p = CalculePrelevement(baseImposable);
    netApres = netAvant - p.montant;
    LignesPrelevement(p, netApres);
    c.mNoRubrique = Variant(int32_t{1902});
    c.LireRUBTab(c.mNoRubrique);
    c.mMontant = netAvant;
    c.EcritLigneType5();
  }

  // The net pay line: the net after the tax when it is really withheld, else the net before it.
  c.mNoRubrique = Variant(int32_t{190});
  c.LireRUBTab(c.mNoRubrique);
  c.mRubZO = 24;
  c.mMtNetComplement1 = c.mMtNetComplement2 = c.mMtNetComplement3 = zero;
  Currency montant = pas == 2 ? netApres : netAvant;
  NetNegatif(montant, "Net à payer PAS de ");
  c.mMontant = montant;
  c.mTopPlafonne = 1;
  c.EcritLigneCotisation();
}

void PasseBas::LignesInformation() {}

}  // namespace remuvax
