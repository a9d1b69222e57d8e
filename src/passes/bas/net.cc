// Lower pass: taxable split, net pay, withholding tax at source and the information lines.
#include <cmath>
#include <memory>
#include <string>

#include "employee/agent.h"
#include "kernel/outils_lignes.h"
#include "passes/bas/passe_bas.h"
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

// Splits the pay between taxable (cell 27) and non-taxable (cell 28) allowances when part of it is
// exempt, runs the elected officials' levy for status 3 and takes back the month's net sickness
// allowances (item 9809).
void PasseBas::RepartitionImposable() {
  Calc& c = c_;
  Tab<Currency, kDerniereCellule>& cumul = c.mCumul;
  const Currency zero;

  // The exempt part: k, the fourth value of item 193 (or of item 190), tells whether the taxable
  // base is cell 27 whatever the gross (1) or the gross less the exempt part.
  if (c.mRub110Mt15 != zero) c.mRub110Mt16 = c.mRub110Mt15;
  if (c.mRub110Mt16 != zero) {
    LitRubrique(193);
    int16_t k = CInt(Variant(c.mRubT4));
    if (k == 0) {
      LitRubrique(190);
      k = CInt(Variant(c.mRubT4));
    }
    if (c.mMtEluTransfert == zero) {
      c.mMtEluTransfert = c.mMtEluBase1;
      c.mMtEluBase1 = zero;
    }
    cumul[27] = ArrondiCur(cumul[10] - c.mRub110Mt16 + c.mMtEluTransfert, 2);
    cumul[28] = ArrondiCur(cumul[28] - c.mMtEluTransfert + c.mRub110Mt16, 2);
    cumul[103] = c.mRub110Mt16;
    if (k != 1) {
      // Deductions larger than the taxable allowances: everything is non-taxable.
      if (c.mTotauxTravail[6] + cumul[27] + cumul[49] < zero) {
        cumul[28] += cumul[27];
        cumul[27] = zero;
        c.mMtEluBase1 = cumul[28];
        c.mMtEluBase4 = -cumul[49] - cumul[10] - c.mTotauxTravail[6];
      }
    } else {
      // The net-pay group then finds cell 10 + mMtEluBase4 + mMtEluBase1 - cell 28 = cell 27.
      c.mMtEluBase4 = cumul[27] - cumul[10];
      c.mMtEluBase1 = cumul[28];
    }
  }

  if (c.mStatut == 3) {
    int16_t n = c.mCodesTable2[11];
    if (n > 16) n = static_cast<int16_t>(n - 17);
    // The rate item of the official's position: "0014", "0114" ... read as numbers; the key that
    // n = 2 makes ("-0114") is kept as it reads. The item becomes the current one; nothing of it is
    // used here.
    int32_t rubriqueTaux = 14 - n;
    if (n >= 2) {
      const int d = n - 3;
      const int a = d < 0 ? -d : d;
      const std::string cle = std::string(d < 0 ? "-" : "") + static_cast<char>('0' + a / 10 % 10) +
                              static_cast<char>('0' + a % 10) + "14";
      rubriqueTaux = static_cast<int32_t>(StrToCur(cle).ToDouble());
    }
    LitRubrique(rubriqueTaux);
    if (c.mCodesTable2[7] == 2 && c.mEtatCalculElu == 0) {
      LitRubrique(1890);
      CalculElus();
    }
    if (c.mMtRub1890 != zero) {
      // An entered levy: its line and the levy out of the taxable base, as the computed one. The
      // writer adds the line to the non-taxable allowances (cell 28, as for every item 150 to
      // 189 without a cell of its own); the taxable allowances give up the same amount, so the
      // two cells still share the pay as the loan group left them.
      LitRubrique(1890);
      c.mMontant = c.mMtRub1890;
      c.mMtEluBase3 = DiviseEnDouble(c.mMtRub1890 * c.mRubTPAT, 100);
      const Currency nonImposable = cumul[28];
      c.EcritLigneCotisation();
      cumul[27] -= cumul[28] - nonImposable;
    }
  }

  // The month's net sickness allowances taken back under item 9809 with the allowance item's own
  // catalogue fields, without contributions; grossed up by the item's third value for the "BRUT"
  // items of employees of status 2 and above.
  if (c.mCumulIJSS != zero) {
    c.mNoRubrique = Variant(c.mRubIJSS);
    const Currency montant = -c.mCumulIJSS;
    c.LireRUBTab(c.mNoRubrique);
    const Currency t3 = c.mRubT3;
    const std::string methode = c.mRubMETHODE;
    c.mNoRubrique = Variant(int32_t{9809});
    c.mRubLibelle = "Reprise " + c.mRubLibelle;
    const std::string drapeau = CharMid(c.mRubBCOT, 6, 1);
    c.mTopIJSSBrut = CInt(Variant(StrToCur(drapeau)));
    c.mRubBCOT = "000000000000000";
    if (c.mStatut > 1 && methode == "BRUT") {
      // A rate of 100 % or more leaves nothing to gross up by: the line keeps no base.
      const double part = 1 - t3.ToDouble() / 100;
      c.mBase = part > 0 ? Currency::FromDouble(-montant.ToDouble() / part) : zero;
    }
    c.mMontant = montant;
    c.EcritLigneCotisation();
  }
}

// The elected officials' levy: the taxable amount, the employment expenses (line 1898) and the
// bracket's deduction (line 1899), then the levy line 1890 on the scale's rate. r, the days of the
// upper pass's back pay, prorates the month.
void PasseBas::CalculElus() {
  Calc& c = c_;
  Tab<Currency, kDerniereCellule>& cumul = c.mCumul;
  const Currency zero;
  if (c.mCodesTable2[7] == 3) return;
  if (cumul[10] == zero) {
    c.mBaseRub1896 = zero;
    return;
  }
  const double r = c.mRappelMt1.ToDouble();
  const double prorata = 1 + r / 30;

  if (c.mValRub1896 > zero) {
    // Allowances entered as item 1896: only the expenses are settled here, the lines come later.
    if (c.mTopRub1898 == 0) {
      c.mValRub1898 =
          ArrondiCur((c.mValRub1898 * (cumul[161] + c.mValeurSM)) / c.mValRub1896 * 1.5, 0);
    }
    c.mValRub1898 = MultiplieEnDouble(c.mValRub1898, prorata);
    return;
  }

  bool ligne1896 = false;
  if (c.mBaseRub1896 != zero) {
    LitRubrique(1896);
    ligne1896 = !c.mRubLibelle.empty();
  }
  LitRubrique(1890);
  c.mBaseImposableElu = c.mBaseRub1896 + cumul[10] + cumul[49] + c.mMtEluBase4 + c.mMtEluBase1 -
                        cumul[28] + c.mTotauxTravail[6];
  if (!(c.mRubTOUV > zero && c.mCodesTable2[7] == 2)) {
    c.mEtatCalculElu = 2;
    return;
  }
  c.mEtatCalculElu = 1;
  if (c.mValRub1898 >= c.mBaseImposableElu) c.mCodesTable2[7] = 1;

  // A back pay of -30 days leaves no month to prorate by: the monthly amount is 0.
  c.mBaseMensuelleElu =
      r == -30 ? zero
               : PlancherCur(Currency::FromDouble((c.mBaseImposableElu - c.mValRub1898).ToDouble() *
                                                  30 / (30 + r)));
  c.mValRub1898 = MultiplieEnDouble(c.mValRub1898, prorata);

  bool baremeVide = true;
  for (int16_t i = 1; i <= kDerniereLigneElus; ++i) {
    if (c.mElus[i][2] != zero || c.mElus[i][3] != zero) baremeVide = false;
  }
  if (baremeVide) {
    const std::string texte = "Barème des élus non chargé : la retenue de l'élu est nulle";
    c.SignaleAuBulletin(texte);
  }
  std::string plancher, plafond, taux, constante;
  // The scale is looked up with a whole number of euros of at most 32,767 (the scale's 16-bit
  // argument): a monthly amount above it takes the bracket of 32,767, and the log says so.
  Currency argumentBareme = c.mBaseMensuelleElu;
  if (argumentBareme > Entier(32767)) {
    EcritLog(0, "Retenue de l'élu : montant mensuel " + Variant(argumentBareme).ToText() +
                    " au-delà de 32767, tranche du barème lue à 32767");
    argumentBareme = Entier(32767);
  }
  c.LireElu(argumentBareme, plancher, plafond, taux, constante);

  auto ligne = [&c](Currency base) {
    c.mBase = base;
    c.mTopPlafonne = 1;
    c.EcritLigneCotisation();
  };
  LitRubrique(1897);
  if (!c.mRubLibelle.empty()) {
    if (ligne1896) {
      ligne(c.mBaseImposableElu - c.mBaseRub1896);
      LitRubrique(1896);
      ligne(c.mBaseRub1896);
    } else {
      ligne(c.mBaseImposableElu);
    }
  }
  // The expenses and the bracket's deduction are kept once computed, so a second run of the
  // computation in the same payslip shows the same figures.
  LitRubrique(1898);
  Currency base;
  if (c.mBaseRub1898 != zero) {
    base = -c.mBaseRub1898;
  } else {
    base = -c.mValRub1898;
    c.mBaseRub1898 = c.mValRub1898;
  }
  ligne(base);
  LitRubrique(1899);
  base = MultiplieEnDouble(-StrToCur(constante), prorata);
  if (c.mBaseRub1899 != zero) {
    base = -c.mBaseRub1899;
  } else {
    c.mBaseRub1899 = -base;
  }
  ligne(base);

  LitRubrique(1890);
  base = DiviseEnDouble((c.mBaseImposableElu - c.mBaseRub1898) * c.mRubTOUV, 100);
  const Currency tauxElu = StrToCur(taux) * Entier(100);
  Currency montant = ArrondiCur((base * tauxElu).ToDouble() / 100, 2) - c.mBaseRub1899;
  c.mValRub1898 = zero;
  // The levy is rounded up to the whole euro unless the item's fourth value is 1.
  if (c.mRubT4 != Entier(1) && ModuloCur(montant, Entier(1)) > zero) {
    montant = TronqueCur(montant) + Entier(1);
  }
  c.mMtEluBase3 = DiviseEnDouble(montant * c.mRubTPAT, 100);
  if (c.mRubT3 == Entier(1) || montant == zero) {
    if (c.mRubT3 == Entier(1)) c.mMtEluBase3 = zero;
    c.RazLigne();
    return;
  }
  c.mTaux = tauxElu.ToDouble();
  c.mMontant = montant;
  ligne(base);
}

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
void PasseBas::SignalePrelevement(const std::string& texte) { c_.SignaleAuBulletin(texte); }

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

}  // namespace remuvax
