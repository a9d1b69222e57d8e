// Closing lines of the upper pass: the part-time supplement (item 40), the gross difference and the
// allowance named by the employee's column 9 (item 88 or a bracketed 88xx item).
#include <string>

#include "driver/calc.h"
#include "kernel/outils_lignes.h"
#include "runtime/log.h"
#include "runtime/utils_number.h"

namespace remuvax {

using lignes::Entier;

namespace {

// Longest walk over the brackets linked to an 88xx item: a chain that long is a catalogue fault.
constexpr int kMaxTranches = 100;

}  // namespace

void Calc::LibelleNBI_IR() {
  const Currency zero;
  auto& t = mTabAgent;
  // Option digit 5 at 8: no supplement at all.
  if (mCodesTable2[6] == 8) {
    mLibNBIMt1 = zero;
    return;
  }
  // Option digit 5 at 7 for a half-time employee: paid at 65 % of the index with the NBI.
  if (mCodesTable2[6] == 7 && t[23] == Entier(50) && t[7] == zero) {
    t[7] = Currency::FromDouble((t[6] + t[37]).ToDouble() * 1.3);
  }
  if (t[10] != zero || t[7] == zero) return;
  if (mCodesTable2[24] == 1 || mCodesTable2[24] == 17) return;

  mNoRubrique = Variant(int32_t{40});
  LireRUBTab(mNoRubrique);
  mLibNBITexte1 = mRubLibelle;

  // The coded paid shares of the 80 % and 90 % working times.
  if (t[7] == *Currency::Parse("600.7") || t[7] == *Currency::Parse("6.7")) {
    t[7] = *Currency::Parse("85.714");
  } else if (t[7] == *Currency::Parse("32.35")) {
    t[7] = *Currency::Parse("91.4286");
  }

  // The share paid above the working time, as a fraction of it: T(7) below the index with the NBI
  // is a paid share in percent, else it is the index paid.
  const Currency indice = t[6] + t[37];
  double x = 0;
  if (t[7] < indice) {
    x = DiviseDouble((t[7] - t[23]).ToDouble(), t[23].ToDouble());
  } else {
    x = DiviseDouble((t[7] - indice).ToDouble() * 100, (t[23] * indice).ToDouble());
  }
  Currency part = Currency::FromDouble(x);
  part = Currency::FromDouble(part.ToDouble() * (30 - mCumul[5].ToDouble()) / 30);
  if (mStatut == 5) {
    part = Currency::FromDouble(
        DiviseDouble(part.ToDouble() * mCumul[14].ToDouble(), t[2].ToDouble()));
  }
  const double taux = (part * Entier(100)).ToDouble();

  // One line of item 40 on `base`; returns its amount. The item is read again for each line so that
  // every line goes to the item's own cells (the writer clears them once used).
  auto ligne = [&](const std::string& libelle, Currency base) {
    mNoRubrique = Variant(int32_t{40});
    LireRUBTab(mNoRubrique);
    mRubLibelle = libelle;
    mBase = base;
    mTaux = taux;
    const Currency montant = ArrondiCur(base.ToDouble() * taux / 100, 2);
    mMontant = montant;
    EcritLigne();
    return montant;
  };
  const bool ligneResidence = mCumul[18] > zero && mRubTPAT != Entier(1);
  mLibNBIMt1 += ligne(mLibNBITexte1, mCumul[11] - mCumul[82]);
  mLibNBIMt1 += ligne(mLibNBITexte1 + " NBI", mCumul[82]);
  if (ligneResidence) {
    const Currency m = ligne(mLibNBITexte1 + " I.R", mCumul[18]);
    mLibNBIMt2 += m;
    mLibNBIMt1 += m;
  }
  const Currency m = ligne(mLibNBITexte1 + " Ind.", mMontantGreveBrut);
  mLibNBIMt2 += m;
  mLibNBIMt1 += m;
}

void Calc::CalcEcartBrut() {
  if (mCodesTable2[10] == 1) return;
  if (mCodesTable2[10] == 9 || mStatut > 4) {
    mEcartBrut = mTotalMontantOuv - mCumul[37] + mTotauxTravail[2];
  }
}

void Calc::EcritLignesRub() {
  const Currency zero;
  const Currency valeur = mTabAgent[9];
  if (valeur == zero) return;
  // Item 88 carries the amount itself.
  auto ligne88 = [&] {
    mNoRubrique = Variant(int32_t{88});
    LireRUBTab(mNoRubrique);
    mMontant = valeur;
    EcritLigne();
  };
  const double code = valeur.ToDouble() * 1000;
  if (!(code > 8800 && code < 8900)) {
    ligne88();
    return;
  }
  // 8.812 names item 8812.
  const Variant rubrique(static_cast<int32_t>(Arrondi(code, 0)));
  mNoRubrique = rubrique;
  LireRUBTab(mNoRubrique);
  if (mRubTOUV == zero) {
    ligne88();
    return;
  }
  if (mRubTOUV > zero && mRubRUBLIE > 0) {
    // The bracket: the item itself, then its linked items one after the other, up to the first
    // whose second value covers the pay written so far (housing benefit excepted). A chain that
    // ends (an item the catalogue lacks) before one covers it keeps the last bracket read.
    const Currency g = mTotalMontantOuv - mCumul[32];
    mLogementValeur1 = rubrique;
    mLogementMt1 = mRubT3;
    mLogementMt2 = mRubT4;
    int32_t suivant = mRubRUBLIE;
    for (int n = 0; mRubTPAT < g; ++n, ++suivant) {
      if (n == kMaxTranches || !RubriqueDe(Variant(suivant))) {
        EcritLog(0, "EcritLignesRub : aucune tranche de la rubrique " + TexteCle(rubrique) +
                        " ne couvre " + Variant(g).ToText() + ", dernière tranche lue " +
                        TexteCle(mLogementValeur1));
        break;
      }
      mLogementValeur1 = Variant(suivant);
      mNoRubrique = mLogementValeur1;
      LireRUBTab(mNoRubrique);
      mLogementMt1 = mRubT3;
      mLogementMt2 = mRubT4;
    }
    mNoRubrique = rubrique;
    LireRUBTab(mNoRubrique);
    // One unit pays value 3; n units pay n times value 4.
    const Currency unites = mRubTOUV;
    if (unites > Entier(1)) mLogementMt1 = mLogementMt2;
    mMontant = mLogementMt1 + mLogementMt2 * (unites - Entier(1));
    mRubRUBLIE = 0;
    EcritLigne();
    return;
  }
  mMontant = mRubTOUV;
  EcritLigne();
}

}  // namespace remuvax
