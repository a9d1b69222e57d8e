// Lower pass: employer base, work-accident and summary lines. The contributions pass left the
// work-accident bases, rates and amounts in its carried values; these lines show them under their
// summary items, then gather the employer figures of families of contribution lines (by patterns
// on their item numbers) into one line each.
#include <memory>
#include <string>
#include <vector>

#include "kernel/outils_lignes.h"
#include "passes/bas/passe_bas.h"
#include "reference/bulletin.h"
#include "runtime/log.h"
#include "runtime/text.h"
#include "runtime/utils_number.h"

namespace remuvax {

using lignes::D;
using lignes::Entier;
using lignes::Pourcent;

namespace {

using Lignes = std::vector<std::shared_ptr<clsLigneBulletin>>;

const Currency kZero;

bool Motif(const clsLigneBulletin& ligne, const char* motif) {
  return Like(TrimSpaces(ligne.mNRUBRIQUE), motif);
}

// The employer rate of a line is one of the rates an item lists in its values 2 to 5 (the current
// item's, as LireRUBTab left them). The comparison is exact, on four decimals.
struct TauxListes {
  Currency v2, v3, v4, v5;
  bool Contient(Currency taux) const {
    return taux == v2 || taux == v3 || taux == v4 || taux == v5;
  }
};

// How a summary item that copies figures of its lines takes them: all three summed, the employer
// rate of the last line with the base and amount summed, or all three from the last line.
enum class Forme { Sommes, TauxDernier, Dernier };

struct Recap {
  Currency base;
  Currency taux;
  Currency montant;
};

Recap RecapPatronal(const Lignes& lignes, Forme forme) {
  Recap r;
  for (const auto& l : lignes) {
    if (forme == Forme::Dernier) {
      r = {l->mBASEPAT, l->mTauxPat, l->mMONTPAT};
      continue;
    }
    r.base += l->mBASEPAT;
    r.montant += l->mMONTPAT;
    r.taux = forme == Forme::Sommes ? r.taux + l->mTauxPat : l->mTauxPat;
  }
  return r;
}

// One summary item of that kind: its item, the pattern of its lines, how it takes their figures
// and the label it shows when the catalogue gives none ("": the catalogue's).
struct RecapSimple {
  int32_t rubrique;
  const char* motif;
  Forme forme;
  const char* libelle;
};

const RecapSimple kRecap19284 = {19284, "1476*", Forme::Sommes,
                                 "Contribution organisation syndicale"};

const RecapSimple kRecapsSimples[] = {
    {19281, "130*", Forme::Dernier, ""},      {19282, "1475*", Forme::TauxDernier, ""},
    {19285, "1477*", Forme::TauxDernier, ""}, {19286, "1478*", Forme::TauxDernier, ""},
    {19287, "1479*", Forme::TauxDernier, ""},
};

}  // namespace

void PasseBas::LitRubriqueRecap(int32_t rubrique, const std::string& libelle) {
  LitRubrique(rubrique);
  if (c_.mRubLibelle.empty()) c_.mRubLibelle = libelle;
}

void PasseBas::LitRubriqueRappel(int32_t rubrique, int32_t principale) {
  LitRubrique(rubrique);
  if (!c_.mRubLibelle.empty()) return;
  LitRubrique(principale);
  const std::string libelleRappelAT = "Rappel " + c_.mRubLibelle;
  LitRubriqueRecap(rubrique, libelleRappelAT);
}

void PasseBas::EcritLigneRecap(Currency base, double taux, Currency montant,
                               CellulesRecap cellules) {
  Calc& c = c_;
  c.mBase = base;
  c.mTaux = taux;
  c.mMontant = montant;
  // The cells hold this line's figures whatever they held before.
  if (cellules.base != 0) c.mCumul[cellules.base] = base;
  if (cellules.taux != 0) c.mCumul[cellules.taux] = Currency::FromDouble(taux);
  if (cellules.montant != 0) c.mCumul[cellules.montant] = montant;
  c.EcritLigneCotisation();
}

void PasseBas::EcritRappelRecap(Currency base, double taux, Currency montant, Currency& repli,
                                CellulesRecap cellules) {
  // The first social-security base of the entered back pay stands for the base of one line only.
  if (base == kZero) {
    base = repli;
    repli = kZero;
  }
  if (taux == 0 && base != kZero) taux = DiviseDouble(D(montant) * 100, D(base));
  EcritLigneRecap(base, taux, montant, cellules);
}

void PasseBas::EcritBaseSeule(int32_t rubrique, Currency base) {
  Calc& c = c_;
  const Lignes lignes2905 = c.getLignesCalcByRubrique("2905", "");
  if (!lignes2905.empty()) base = lignes2905.back()->mMONTOUV;
  LitRubrique(rubrique);
  c.mBase = base;
  c.mTaux = 0;
  c.mMontant = kZero;
  c.EcritLigneType5();
}

void PasseBas::LignesPatronalesRecap() {
  Calc& c = c_;
  c.RazLigne();
  Currency tauxPatLignes104;
  for (const auto& l : c.getLignesCalcByRubrique("104*|116*", "")) tauxPatLignes104 += l->mTauxPat;
  // Without any rate for them, the uncapped contributions are shown with those of item 1923.
  if (c.mReportCharges2 + c.mReportCharges8 + c.mReportCharges5 + c.mReportCharges18 == kZero &&
      c.mReportCharges3 != kZero) {
    c.mReportCharges9 += c.mReportCharges3;
    c.mReportCharges3 = kZero;
  }
  LitRubrique(1921);
  if (c.mRubLibelle.empty()) {
    EcritLog(1,
             "Rubrique 1921 sans libellé : les lignes patronales récapitulatives ne sont pas "
             "calculées");
    return;
  }
  LignesAccidentTravail(tauxPatLignes104);
  RecapAllocationsEtSyndicat();
  LignesAccidentTravailParticulier();
  RecapCotisations();
}

void PasseBas::LignesAccidentTravail(Currency tauxPatLignes104) {
  Calc& c = c_;
  // Item 1921 is current. Its amount is computed again on the total employer rate, and what the
  // contributions pass found beyond it goes to item 1923.
  Currency montantRub1921;
  if (c.mReportCharges3 != kZero) {
    const Currency taux = c.mReportCharges2 + tauxPatLignes104;
    montantRub1921 = Pourcent(c.mReportCharges1, taux);
    EcritLigneRecap(c.mReportCharges1, D(taux), montantRub1921, {136, 137, 138});
  } else {
    EcritBaseSeule(1921, c.mReportCharges1);
  }

  if (c.mReportCharges15 != kZero) {
    LitRubriqueRappel(19211, 1921);
    EcritRappelRecap(c.mReportCharges13, D(c.mReportCharges14 - c.mValRub114), c.mReportCharges15,
                     c.mReportCharges20, {168, 169, 170});
  }

  if (c.mReportCharges1 != kZero) {
    LitRubriqueRecap(19215, "AT sur Régime Général");
    const Currency montant = Pourcent(c.mReportCharges1, c.mValRub114);
    const int16_t cellule = montant != kZero ? int16_t{175} : int16_t{0};
    EcritLigneRecap(c.mReportCharges1, D(c.mValRub114), montant, {0, 0, cellule});
  }

  // The work-accident back pay of the entered variables has no base or rate of its own: it starts
  // from the working line the last writer cleared.
  if (c.mReportCharges16 != kZero) {
    LitRubriqueRecap(19213, "Rappel AT");
    EcritRappelRecap(c.mBase, c.mTaux, c.mReportCharges16, c.mReportCharges20, {165, 166, 167});
  }

  if (c.mReportCharges6 != kZero) {
    LitRubrique(1922);
    EcritLigneRecap(c.mReportCharges4, D(c.mReportCharges5), c.mReportCharges6, {139, 140, 141});
  } else {
    EcritBaseSeule(1922, c.mReportCharges4);
  }

  if (c.mReportCharges12 != kZero) {
    LitRubriqueRappel(19221, 1922);
    EcritRappelRecap(c.mReportCharges10, D(c.mReportCharges11), c.mReportCharges12,
                     c.mReportCharges21, {171, 172, 173});
  }

  if (c.mReportCharges9 != kZero) {
    c.mReportCharges9 = c.mReportCharges9 + c.mReportCharges3 - montantRub1921;
    LitRubrique(1923);
    EcritLigneRecap(c.mReportCharges7, D(c.mReportCharges8), c.mReportCharges9, {142, 143, 144});
  }
}

void PasseBas::LignesAccidentTravailParticulier() {
  Calc& c = c_;
  if (c.mReportCharges7 != kZero) {
    LitRubriqueRecap(19235, "AT sur régime particulier");
    EcritLigneRecap(c.mReportCharges7, D(c.mValRub114), Pourcent(c.mReportCharges7, c.mValRub114),
                    {0, 0, 176});
  }
  if (c.mReportCharges19 != kZero) {
    LitRubrique(1924);
    EcritLigneRecap(c.mReportCharges17, D(c.mReportCharges18), c.mReportCharges19, {145, 146, 147});
  }
}

void PasseBas::RecapAllocationsEtSyndicat() {
  Calc& c = c_;
  constexpr CellulesRecap kSansCellule{0, 0, 0};

  // The family allowances of the lines priced at one of the rates item 19283 lists, at the
  // difference between the full and the reduced family rate.
  LitRubrique(19283);
  const TauxListes taux19283{c.mRubTPAT, c.mRubT3, c.mRubT4, c.mRubPREV};
  Currency base;
  for (const auto& l : c.getLignesCalcByRubrique("109*", "")) {
    if (taux19283.Contient(l->mTauxPat)) base += l->mBASEPAT;
  }
  if (base != kZero) {
    const Currency taux = Currency::FromRaw(18'000);  // 1.8
    // Item 19283 is still the current one: only its label may need the default.
    if (c.mRubLibelle.empty()) c.mRubLibelle = "Complement cotisation Allocation Familiales";
    EcritLigneRecap(base, D(taux), Pourcent(base, taux), kSansCellule);
  }

  const Lignes lignes = c.getLignesCalcByRubrique(kRecap19284.motif, "");
  if (lignes.empty()) return;
  const Recap r = RecapPatronal(lignes, kRecap19284.forme);
  LitRubriqueRecap(kRecap19284.rubrique, kRecap19284.libelle);
  EcritLigneRecap(r.base, D(r.taux), r.montant, kSansCellule);
}

void PasseBas::RecapCotisations() {
  Calc& c = c_;
  constexpr CellulesRecap kSansCellule{0, 0, 0};

  // Unemployment insurance: the worker and employer amounts over the employer base. Without any
  // line the item is still shown, empty.
  const Lignes chomage = c.getLignesCalcByRubrique("143*|144*", "1436 & 1437 & 1438");
  if (chomage.empty()) {
    LitRubrique(1925);
    c.mBase = kZero;
    c.mTaux = 0;
    c.mMontant = kZero;
    c.EcritLigneType5();
  } else {
    Currency base;
    Currency montant;
    for (const auto& l : chomage) {
      base += l->mBASEPAT;
      montant += l->mMONTOUV + l->mMONTPAT;
    }
    const double taux =
        base != kZero ? Arrondi(DiviseDouble(D(montant * Entier(100)), D(base)), 2) : 0;
    LitRubrique(1925);
    EcritLigneRecap(base, taux, montant, kSansCellule);
  }

  // FNAL and the related items: a line of an item beginning 1128 has its employer base counted a
  // second time, its rate and amount once.
  const Lignes fnal = c.getLignesCalcByRubrique("113*|112*", "");
  if (!fnal.empty()) {
    Recap r;
    for (const auto& l : fnal) {
      for (const char* motif : {"113*", "112*"}) {
        if (!Motif(*l, motif)) continue;
        r.base += l->mBASEPAT;
        r.taux += l->mTauxPat;
        r.montant += l->mMONTPAT;
      }
      if (Motif(*l, "1128*")) r.base += l->mBASEPAT;
    }
    LitRubrique(1926);
    EcritLigneRecap(r.base, D(r.taux), r.montant, kSansCellule);
  }

  // CSG and CRDS: the worker base of the last CRDS line, the worker rates and amounts summed.
  const Lignes csg = c.getLignesCalcByRubrique("400*|401*", "");
  if (!csg.empty()) {
    Recap r;
    for (const auto& l : csg) {
      if (Motif(*l, "401*")) r.base = l->mBASEOUV;
      r.taux += l->mTauxOuv;
      r.montant += l->mMONTOUV;
    }
    LitRubrique(1927);
    EcritLigneRecap(r.base, D(r.taux), r.montant, kSansCellule);
  }

  for (const RecapSimple& recap : kRecapsSimples) {
    const Lignes selection = c.getLignesCalcByRubrique(recap.motif, "");
    if (selection.empty()) continue;
    const Recap r = RecapPatronal(selection, recap.forme);
    LitRubriqueRecap(recap.rubrique, recap.libelle);
    EcritLigneRecap(r.base, D(r.taux), r.montant, kSansCellule);
  }

  // The uncapped employer base at item 19288's own rate, once, when a social-security line is
  // priced at one of the rates the item lists.
  LitRubrique(19288);
  const TauxListes taux19288{c.mRubTPAT, c.mRubT3, c.mRubT4, c.mRubPREV};
  for (const auto& l : c.getLignesCalcByRubrique("104*", "")) {
    if (!taux19288.Contient(l->mTauxPat)) continue;
    EcritLigneRecap(c.mReportCharges1, D(c.mRubTOUV), Pourcent(c.mReportCharges1, c.mRubTOUV),
                    kSansCellule);
    break;
  }
}

}  // namespace remuvax
