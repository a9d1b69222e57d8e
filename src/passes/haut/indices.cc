// Upper pass, index lines: the NBI line and its back-pay records (step K), the differential index
// line (step M) and the item-600 top-up with the housing bands (step N).
#include <string>

#include "kernel/outils_lignes.h"
#include "passes/haut/passe_haut.h"
#include "reference/rappel.h"
#include "runtime/log.h"
#include "runtime/text.h"
#include "runtime/utils_number.h"
#include "runtime/utils_string.h"

namespace remuvax {

using lignes::D;
using lignes::Entier;

namespace {
constexpr int16_t kCelluleIndiciaire = 11;
constexpr int16_t kCelluleNBI = 82;
constexpr int16_t kVrai = -1;
// Band items looked at past the first before the housing chain counts as unclosed (the catalogue
// is meant to end it with a band that covers every amount; a missing item reads as an empty one).
constexpr int kMaxTranchesLogement = 100;

}  // namespace

// A back-pay amount of the month: at the working-time share, then for the sixtieths and the days
// of the month it covers when there are any; each step kept as an amount.
Currency PasseHaut::ProratiseRappel(Currency montant) {
  const Calc& c = c_;
  montant = DiviseEnDouble(montant * c.mTabAgent[23], 100);
  if (c.mUnitesICCSG > Currency()) {
    montant = DiviseEnDouble(montant * c.mUnitesICCSG, 60);
    t_.sixtiemesRappel = true;
  }
  if (c.mJoursICCSG1 > Currency()) {
    montant = DiviseEnDouble(montant * c.mJoursICCSG1, 30);
    t_.joursRappel = true;
  }
  return montant;
}

// The back pay the pre-calculation took from the entered variables (items 9, 9009 and 9008) when
// step K did not run on this payslip's path: no line pays it, so each amount is reported.
void PasseHaut::RappelsNonValorises() {
  Calc& c = c_;
  if (t_.etapeKFaite) return;
  auto signale = [&c](int32_t rubrique, Currency base, Currency montant) {
    c.SignaleSaisieNonValorisee(Variant(rubrique), base, montant);
  };
  if (c.mRub110Mt17 != Currency()) signale(9, c.mRub110Mt31, c.mRub110Mt17);
  if (c.mRub110Mt18 != Currency()) signale(9009, c.mIndiceRub110, c.mRub110Mt18);
  for (const auto& r : c.mObjetTravail) {
    if (r) signale(9008, r->Base_Ouv, r->Montant_Ouv);
  }
}

void PasseHaut::EtapeK() {
  Calc& c = c_;
  etape_ = "K";
  t_.etapeKFaite = true;

  // The NBI points: what they add to the index salary, both sides prorated and rounded first, so
  // that the line and the index-salary line add up to the salary at the raised index.
  // Item 9, or 9000 + option 38: the NBI line's item, and its back pay's.
  const int32_t rubriqueNBI = c.mCodesTable2[38] > 0 ? 9000 + c.mCodesTable2[38] : 9;
  if (c.mTabAgent[37] != Currency()) {
    const int32_t rubrique = rubriqueNBI;
    Essaie([&] { Lit(Variant(rubrique)); });
    c.mNoRubNBI = rubrique;
    c.mRubT4Indice = c.mRubT4;
    c.mBase = c.mTabAgent[37];
    Essaie([&] {
      const Currency t23 = c.mTabAgent[23];
      const Currency avec = c.SalaireIndiciaire(c.mTabAgent[37] + c.mTabAgent[6], c.mValeurPoint);
      const Currency sans = c.SalaireIndiciaire(c.mTabAgent[6], c.mValeurPoint);
      c.mMontant = ArrondiCur(D(avec * t23) / 100, 2) - ArrondiCur(D(sans * t23) / 100, 2);
    });
    c.mCumulRegul = c.mMontant;
    c.mCumul[kCelluleNBI] = c.mMontant;
    c.mIndiceAgent += c.mTabAgent[37];
    c.mValeurSM += c.mMontant;
    c.mModeProrata = 2;
    if (c.mRubZO == 0) c.mRubZO = kCelluleIndiciaire;
    // Shown as points at the value of index 100.
    if (c.mRubMETHODE == "INDICE100" || TrimSpaces(c.mRubURSSAF) == "1") {
      c.mTaux = D(c.mBase);
      c.mBase = c.mValeurIndice100;
    }
    c.mRubZHeures = 0;
    Essaie([&] { c.EcritLigne(); });
  }

  // The NBI back pay, on the NBI item (or on the item current when no NBI line was written).
  if (c.mRub110Mt17 != Currency()) {
    // Without an NBI line the back pay is still paid on the NBI item, read here, never on whichever
    // item an earlier step (the index salary, the last entered variable) left current.
    if (c.mNoRubNBI == 0) Essaie([&] { Lit(Variant(rubriqueNBI)); });
    c.mBase = c.mRub110Mt31;
    if (c.mRub110Mt31 != Currency()) {
      Essaie([&] { c.mRub110Mt17 = ProratiseRappel(c.mRub110Mt17); });
    }
    Essaie([&] { c.mRub110Mt17 = ArrondiCur(c.mRub110Mt17, 2); });
    c.mMontant = c.mRub110Mt17;
    c.mRubZO = kCelluleIndiciaire;
    if (!c.mRub110Texte2.empty()) {
      c.mRubLibelle = c.mRub110Texte2;
      c.mRub110Texte2.clear();
    } else {
      c.mRubLibelle = "Rappel " + c.mRubLibelle;
    }
    c.mNoRubrique = Variant(c.mNoRubNBI > 0 ? c.mNoRubNBI : rubriqueNBI);
    c.mTopPeriode = kVrai;
    Essaie([&] { c.EcritLigne(); });
    c.mCumul[kCelluleNBI] += c.mRub110Mt17;
    c.mCumulRegul += c.mRub110Mt17;
  }

  // The 9009 regularisation.
  if (c.mRub110Mt18 != Currency()) {
    c.mBase = c.mIndiceRub110;
    Essaie([&] { Lit(Variant(int32_t{9009})); });
    if (c.mIndiceRub110 != Currency()) {
      Essaie([&] { c.mRub110Mt18 = ProratiseRappel(c.mRub110Mt18); });
    }
    Essaie([&] { c.mRub110Mt18 = ArrondiCur(c.mRub110Mt18, 2); });
    c.mMontant = c.mRub110Mt18;
    c.mRubZO = kCelluleIndiciaire;
    if (!c.mRub110Texte3.empty()) {
      c.mRubLibelle = c.mRub110Texte3;
      c.mRub110Texte3.clear();
    }
    c.mTopPeriode = kVrai;
    Essaie([&] { c.EcritLigne(); });
    c.mCumul[kCelluleNBI] += c.mRub110Mt18;
    c.mCumulRegul += c.mRub110Mt18;
    t_.totalBaseRappel += c.mRub110Mt18;
  }

  // One 9008 line per back-pay record, with the record's period. The record itself is left as it
  // was made: the step may run again on the same records without scaling them twice.
  for (const auto& r : c.mObjetTravail) {
    if (!r) continue;
    c.mDtDebutRegul = r->Rappel_Per_Debut;
    c.mDtFinRegul = r->Rappel_Per_Fin;
    Essaie([&] { Lit(Variant(int32_t{9008})); });
    c.mBase = r->Base_Ouv;
    Currency montant = r->Montant_Ouv;
    if (r->Base_Ouv != Currency()) {
      Essaie([&] { montant = ProratiseRappel(montant); });
    }
    Essaie([&] { montant = ArrondiCur(montant, 2); });
    c.mMontant = montant;
    c.mRubZO = kCelluleIndiciaire;
    if (!r->libelle.empty()) {
      c.mRubLibelle = r->libelle;
      c.mTexteRappel.clear();
    }
    c.mNoRubrique = Variant(int32_t{9008});
    c.mTopPeriode = kVrai;
    Essaie([&] { c.EcritLigne(); });
    c.mMtTravailHautChargesBas2 += montant;
    c.mCumul[kCelluleNBI] += montant;
    c.mCumulRegul += montant;
    t_.totalBaseRappel += montant;
  }
}

// Item 40: what a second index T(7) pays beyond the employee's index, for option 6 = 8.
void PasseHaut::EtapeM() {
  Calc& c = c_;
  etape_ = "M";
  if (c.mTopHaut == 1) return;
  const int16_t option24 = c.mCodesTable2[24];
  if (c.mCodesTable2[6] != 8 || c.mTabAgent[7] == Currency() || option24 == 1 || option24 == 17) {
    EtapeN();
    return;
  }
  Essaie([&] { Lit(Variant(int32_t{40})); });
  Essaie([&] {
    c.mMontant = c.SalaireIndiciaire(c.mTabAgent[7], c.mValeurPoint) -
                 c.SalaireIndiciaire(c.mTabAgent[6], c.mValeurPoint);
  });
  c.mBase = c.mTabAgent[6];
  if (c.mRubZO == 0) c.mRubZO = kCelluleIndiciaire;
  c.mModeProrata = 2;
  if (PlancherCur(c.mTabAgent[8]) > Entier(1)) c.mArgJoursIndice2 = c.mTabAgent[7];
  c.mRubZHeures = 0;
  Essaie([&] { c.EcritLigne(); });
  EtapeN();
}

// Item 600: the index amount of item 600's T3 at the working-time share, less the month's index
// salary without its NBI, paid only when positive. Also ends the housing-band walk of step A.
void PasseHaut::EtapeN() {
  Calc& c = c_;
  etape_ = "N";
  if (c.mCumul[kCelluleIndiciaire] == Currency() || c.mCodesTable2[27] == 1) return;
  Currency d = c.mCumul[kCelluleIndiciaire] - c.mCumul[kCelluleNBI];

  const Variant rubrique600(int32_t{600});
  Essaie([&] { Lit(rubrique600); });
  Essaie([&] {
    if (c.mRubT3 > Currency()) c.mParRubArrondib = c.SalaireIndiciaire(c.mRubT3, c.mValeurPoint);
    c.mBase600 = c.mTopSansQuotite == 1 ? c.mParRubArrondib
                                        : DiviseEnDouble(c.mParRubArrondib * c.mTabAgent[23], 100);
  });

  if (c.mLogementBande > Currency()) Essaie([&] { BandeLogement(); });

  Essaie([&] { Lit(rubrique600); });
  if (c.mRubLibelle.empty()) return;
  Essaie([&] {
    if (c.mRubT3 == Currency()) {
      c.mMontant600 = c.mBase600;
    } else {
      const Currency si = c.SalaireIndiciaire(c.mRubT3, c.mValeurPoint);
      c.mMontant600 = ArrondiCur(D(si * c.mTabAgent[23]) / 100, 2);
    }
  });
  // Days of absence and days paid elsewhere, in sixtieths of the month.
  if (c.mAbsence != Currency() || c.mJoursICCSG2 != Currency() || c.mJoursICCSG1 != Currency() ||
      c.mUnitesICCSG != Currency()) {
    Essaie([&] {
      const double soixantiemes =
          2 * D(c.mAbsence) - 2 * D(c.mJoursICCSG2) - 2 * D(c.mJoursICCSG1) - D(c.mUnitesICCSG);
      c.mMontant600 = MultiplieEnDouble(c.mMontant600, 1 + soixantiemes / 60);
    });
    d += c.mCumul[17];
  }
  c.mMontant600 -= d;
  if (c.mMontant600 <= Currency()) {
    c.mMontant600 = Currency();
    return;
  }
  Essaie([&] { c.mMontant600 = ArrondiCur(c.mMontant600, 2); });
  c.mValeurSM += c.mMontant600;
  c.mMontant = c.mMontant600;
  Essaie([&] { c.EcritLigne(); });
}

// The band of the housing chain that covers the pay written so far (less the benefits in kind):
// its one-room value, or its per-room value times the rooms, becomes the housing value. Item 600
// is current on entry and again on return; its TPAT makes the first test.
void PasseHaut::BandeLogement() {
  Calc& c = c_;
  c.mNoRubriqueSauve = c.mNoRubrique;
  int32_t k = static_cast<int32_t>(Arrondi(c.mLogementBande, 0)) - 1;
  c.mLogementValeur1 = Variant(k);
  const Currency base = c.mTotalMontantOuv - c.mCumul[32];
  int lues = 0;
  bool couverte = true;
  while (base > c.mRubTPAT) {
    if (++lues > kMaxTranchesLogement) {
      EcritLog(0, "Logement : aucune tranche après la rubrique " + std::to_string(k) +
                      " ne couvre" + StrOf(base) + "; pas d'avantage en nature");
      couverte = false;
      break;
    }
    ++k;
    c.mLogementValeur1 = Variant(k);
    Lit(c.mLogementValeur1);
  }
  c.mLogementMt1 = couverte ? c.mRubT3 : Currency();
  c.mLogementMt2 = couverte ? c.mRubT4 : Currency();
  Lit(c.mNoRubriqueSauve);
  c.mLogementPieces =
      c.mLogementPieces == Entier(1) ? c.mLogementMt1 : c.mLogementPieces * c.mLogementMt2;
  c.mLogementBande = Currency();
}

}  // namespace remuvax
