// Upper pass, hours: standing monthly hours, hours entries, overtime and their contribution line.
//
// Step P turns the standing monthly hours into entered items; step Q gathers the entered hours
// into hours records (plain entries of one item merged), fills the complementary-hours allowance of
// part-time staff, writes the complementary-hours lines and the two overtime bands (Q1), prices the
// records still holding hours (Q2) through the common overtime writer (Q4), at the hourly rates of
// Q3. Step O then writes the contribution line (item 8029) on what those steps and the entered
// variables added.
#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include "kernel/outils_lignes.h"
#include "passes/haut/passe_haut.h"
#include "reference/hs_var.h"
#include "runtime/cle_rubrique.h"
#include "runtime/text.h"
#include "runtime/utils_number.h"
#include "runtime/variant.h"
#include "runtime/vb_error.h"

namespace remuvax {

using lignes::Entier;

namespace {
Variant Cle(int32_t n) { return Variant(n); }

// A key built as text ("2301") stays a number when it reads as one, as the catalogue's keys do.
Variant CleDeTexte(const std::string& texte) {
  if (const auto n = NombreCle(Variant(texte)); n && *n == std::trunc(*n) && std::fabs(*n) < 2e9) {
    return Variant(static_cast<int32_t>(*n));
  }
  return Variant(texte);
}

// Arrondi(a x b, 2) of a quantity and a rate, in double precision as the line's rate is a double.
Currency Produit(Currency base, double taux) { return ArrondiCur(base.ToDouble() * taux, 2); }

constexpr int16_t kVrai = -1;
constexpr int16_t kCelluleHeuresComp = 129;
constexpr int16_t kCelluleHeuresComp2 = 130;
constexpr int16_t kCelluleHeuresSup = 39;
constexpr int16_t kCelluleHeuresSup2 = 33;
// The amount that marks the entry of an hourly employee's standing hours: the entered-variable
// step adds the computed amount of its line elsewhere instead of taking it as an amount.
constexpr int64_t kMarqueHeuresHoraires = 98765400;  // 9876.54 in ten-thousandths

// The three hours groups: base item, complementary item, second-band item.
struct GroupeHeures {
  int32_t base;
  int32_t complementaire;
  int32_t secondeTranche;
};
constexpr GroupeHeures kGroupes[] = {
    {22, 2201, 23},
    {2250, 2251, 2350},
    {2280, 2281, 2380},
};

// The group of a complementary item (2201, 2251, 2281); null for another item.
const GroupeHeures* GroupeDuComplementaire(const Variant& rubrique) {
  for (const GroupeHeures& g : kGroupes) {
    if (CleEgale(rubrique, g.complementaire)) return &g;
  }
  return nullptr;
}

// The group of a base item (22, 2250, 2280); null for another item.
const GroupeHeures* GroupeDeBase(const Variant& rubrique) {
  for (const GroupeHeures& g : kGroupes) {
    if (CleEgale(rubrique, g.base)) return &g;
  }
  return nullptr;
}

// The group an overtime record belongs to: its base or complementary item, or the complementary
// item its base reference names; group 22 for any other item.
const GroupeHeures& GroupeDe(const Variant& rubrique, const std::string& baseRef) {
  for (const GroupeHeures& g : kGroupes) {
    if (CleEgale(rubrique, g.base) || CleEgale(rubrique, g.complementaire) ||
        baseRef == std::to_string(g.complementaire)) {
      return g;
    }
  }
  return kGroupes[0];
}

bool EstComplementaire(const Variant& rubrique) {
  return GroupeDuComplementaire(rubrique) != nullptr;
}

}  // namespace

// ------------------------------------------------------------------------------------------------
// Step O: the contribution line on the variable and hours pay.

void PasseHaut::EtapeO() {
  Calc& c = c_;
  etape_ = "O";
  if (c.mTopRub110 != 1) return;

  // The worker rates, kept aside until the line is known to be due: without it nothing changes.
  Currency taux400;
  Currency taux104;
  bool due = false;
  Essaie([&] {
    Lit(Cle(400));
    taux400 = c.mRubTOUV;
    Lit(Cle(401));
    taux400 += c.mRubTOUV;
    Lit(Cle(104));
    taux104 = c.mRubTOUV;
    const int16_t code = c.mCodesTable2[4];
    if (code > 19) {
      Lit(Cle(1021 + code));
      if (c.mRubTOUV > Currency()) taux104 = c.mRubTOUV;
    }
    Lit(Cle(105));
    taux104 += c.mRubTOUV;
    Lit(Cle(8029));
    due = c.mRubTPAT > Currency();
  });
  if (!due) return;
  c.mTauxRetenues400 = taux400;
  c.mTauxRetenues104 = taux104;
  c.mTauxRetenuesHS = taux400 + taux104;

  // The ceiling: a percentage of the social-security ceiling (cell 9), or an amount.
  Currency plafond;
  bool pret = false;
  Essaie([&] {
    if (c.mRubTPAT < Entier(100)) {
      plafond = ArrondiCur(DiviseDouble((c.mCumul[9] * c.mRubTPAT).ToDouble(), 100), 0);
    } else {
      plafond = c.mRubTPAT;
    }
    pret = true;
  });
  if (!pret) return;
  const Currency ecart = c.mEcartMontantOuv;
  const bool plafonne = ecart > plafond;
  if (plafonne) {
    c.mTabAgent[16] = plafond;
  } else {
    plafond = ecart;
  }
  c.mCodesTable2[26] = 6;
  c.mTauxRub125 = Currency();
  Essaie([&] {
    if (CharMid(c.mRubBCOT, 3, 1) == "1") {
      Lit(Cle(125));
      c.mTauxRub125 = c.mRubTOUV;
      Lit(Cle(8029));
      c.mRubBCOT = CharLeft(c.mRubBCOT, 2) + "0" + CharMid(c.mRubBCOT, 4);
    }
  });

  // Rates summing to 100 would divide by zero: the error is reported and no line is written.
  const Currency z = c.mTauxRetenuesHS;
  const Currency v = c.mTauxRub125;
  Essaie([&] {
    if (plafonne) {
      Currency m = ArrondiCur(DiviseDouble((z * plafond).ToDouble(), 100), 2);
      m += ArrondiCur(
          DiviseDouble((v * (c.mTotalMontantOuv + m)).ToDouble(), (Entier(100) - v).ToDouble()), 2);
      c.mMontant = m;
    } else {
      c.mMontant = ArrondiCur(
          DiviseDouble(((z + v) * plafond).ToDouble(), (Entier(100) - z - v).ToDouble()), 2);
    }
    c.EcritLigne();
  });
}

// ------------------------------------------------------------------------------------------------
// Step P: the standing monthly hours as entered items.

void PasseHaut::EtapeP() {
  Calc& c = c_;
  etape_ = "P";
  t_.libelle2609 = 0;
  t_.libelle2608.clear();
  if (c.mHeuresForfaitIndice > Currency()) {
    Essaie([&] {
      Lit(Cle(2609));
      if (!c.mRubLibelle.empty()) t_.libelle2609 = 1;
    });
    c.mHeuresForfaitLigne = c.mHeuresForfaitIndice;
  }
  if (c.mMontant600 > Currency()) {
    Essaie([&] {
      Lit(Cle(600));
      t_.multiplicateur600 = c.mRubT4 == Entier(1) ? 0 : 12;
    });
  }

  // Into an existing overtime entry when the ceiling's option says so: the first one only.
  for (int16_t i = 1; i <= c.mNbVariables; ++i) {
    if (CleCommencePar(c.mVar[i].rub, "22") && c.mPlafondHSMt1 == Entier(1) &&
        t_.libelle2609 == 0) {
      c.mVar[i].base += c.mHeuresForfaitIndice;
      if (c.mHeuresForfaitIndice > Currency()) {
        c.mHeuresForfaitLigne = c.mHeuresForfaitIndice;
        c.mHeuresForfaitIndice = Currency();
      }
    }
  }
  if (c.mHeuresForfaitLigne > Currency()) {
    Essaie([&] {
      Lit(Cle(2608));
      if (c.mRubLibelle.empty()) {
        c.mHeuresForfaitLigne = Currency();
      } else {
        t_.libelle2608 = c.mRubLibelle;
      }
    });
  }

  if (c.mHeuresForfaitIndice + c.mHeuresForfaitHoraire != Currency()) {
    // A full table refuses the entry before anything changes.
    auto ajoute = [&](int32_t rubrique, Currency base, Currency montant, const std::string& lib) {
      if (c.mNbVariables >= kDerniereVariable) {
        throw VbError(kErrSubscript, "Plus de 25 variables saisies");
      }
      const int16_t n = ++c.mNbVariables;
      c.mVar[n] = {};
      c.mVar[n].rub = Cle(rubrique);
      c.mVar[n].base = base;
      c.mVar[n].montant = montant;
      c.mVar[n].libelle = lib;
    };
    if (c.mHeuresForfaitIndice > Currency()) {
      Essaie([&] { ajoute(22, c.mHeuresForfaitIndice, Entier(t_.libelle2609), t_.libelle2608); });
      c.mHeuresForfaitIndice = Currency();
      t_.libelle2609 = 0;
    }
    if (c.mHeuresForfaitHoraire > Currency()) {
      Essaie([&] {
        ajoute(21, c.mHeuresForfaitHoraire, Currency::FromRaw(kMarqueHeuresHoraires), "");
      });
    }

    // One backward pass by the first three characters of the item: it carries the smallest key to
    // the front and each appended entry down past larger keys; it is not a full sort.
    auto cle = [&](int16_t i) { return StrToCur(CharLeft(TexteCle(c.mVar[i].rub), 3)); };
    for (int16_t i = c.mNbVariables; i >= 2; --i) {
      if (cle(i) < cle(static_cast<int16_t>(i - 1))) {
        const int16_t j = static_cast<int16_t>(i - 1);
        std::swap(c.mVar[i], c.mVar[j]);
      }
    }
  }

  Essaie([&] {
    Lit(Cle(10));
    c.mMethodeRub10 = c.mRubMETHODE;
  });
}

// ------------------------------------------------------------------------------------------------
// Step Q: hours entries, complementary hours and overtime lines.

void PasseHaut::EtapeQ() {
  Calc& c = c_;
  etape_ = "Q";
  c.mTotalHSBase1 = c.mTotalHSMontant1 = Currency();
  c.mTotalHSBase2 = c.mTotalHSMontant2 = Currency();
  t_.nbEntreesHeures = 0;
  t_.indiceForce = Currency();
  t_.tauxForces = false;

  // The hours entries become hours records; plain entries of one item merge into one record.
  for (int16_t i = 1; i <= c.mNbVariables; ++i) {
    const Variant rubrique = c.mVar[i].rub;
    const std::string debut = CharLeft(TexteCle(rubrique), 2);
    if (debut != "22" && debut != "23" && debut != "HC") continue;
    Essaie([&] {
      Lit(rubrique);
      if ((c.mRubTypeSaisie != "1" && c.mRubTypeSaisie != "2") || c.mRubTOUV != Entier(1820)) {
        return;
      }
      ++t_.nbEntreesHeures;
      const bool sansTexte = c.mVar[i].fonction.empty() && c.mVar[i].ccout.empty();
      std::shared_ptr<clsHsVar> hs;
      if (c.mVar[i].debut <= 0 && sansTexte) {
        if (debut != "HC") hs = c.mHsVarColl->getHsVar(rubrique, true);
        if (!hs) {
          hs = std::make_shared<clsHsVar>();
          hs->regroupe = debut != "HC";
          c.mHsVarColl->mCollIHsVar.push_back(hs);
        }
      } else {
        hs = std::make_shared<clsHsVar>();
        c.mHsVarColl->mCollIHsVar.push_back(hs);
      }
      hs->Rubrique = rubrique;
      hs->base += c.mVar[i].base;
      hs->taux = c.mVar[i].taux;
      hs->perDeb = c.mVar[i].debut;
      hs->perFin = c.mVar[i].fin;
      if (sansTexte) hs->IDVar = c.mVar[i].idVar;
      if (hs->regroupe && !hs->libelle.empty() && hs->libelle != c.mVar[i].libelle) {
        hs->libelle = c.getRUBLibelle(rubrique);
      } else {
        hs->libelle = c.mVar[i].libelle;
      }
      hs->numVar = i;
      // The entry lives on in its hours record: its slot is free.
      c.mVar[i] = {};
    });
  }

  // The rates of an index that changed this month are those of the previous index, unless an
  // entered item 10 gave the index.
  if ((c.mTabAgent[6] - c.mAncInd) != Currency() && c.mTopRub10 == 0) {
    t_.indiceHeures = c.mAncInd;
    t_.nbiHeures = c.mAncNBI;
  } else {
    t_.indiceHeures = c.mTabAgent[6];
    t_.nbiHeures = c.mTabAgent[37];
  }

  EtapeQ1();
  EtapeQ2();
  etape_ = "Q";
  c.mRubZHeures = 0;
}

void PasseHaut::EtapeQ1() {
  Calc& c = c_;
  etape_ = "Q1";
  t_.limiteTranche = Entier(14);

  // The allowance of complementary hours: the hours a part-time employee does not work.
  Essaie([&] {
    const Currency franchise = ArrondiCur(
        c.mHeuresMensuelles.ToDouble() * (1 - DiviseDouble(c.mTabAgent[23].ToDouble(), 100)), 2);
    c.mTabHaut2[0] = c.mTabHaut2[1] = c.mTabHaut2[51] = c.mTabHaut2[81] = franchise;
  });

  Essaie([&] { Lit(Cle(22)); });
  t_.indiceForce = Currency();
  EtapeQ3();
  etape_ = "Q1";
  t_.tauxAgent = {t_.tauxSimple, t_.taux125, t_.taux127, t_.taux110, t_.indicePrecedent};
  t_.tauxForces = false;
  Currency t4Rub22;
  std::string methodeRub22;
  Essaie([&] {
    t4Rub22 = c.mRubT4;
    methodeRub22 = c.mRubMETHODE;
  });

  // A third value of 1 takes the allowance away; 2, or no allowance, counts every hour of the
  // group as complementary.
  Essaie([&] {
    const Currency un = Entier(1);
    const Currency t3Rub22 = c.getRUB_VAL(Cle(22), 3);
    const Currency t3Rub2250 = c.getRUB_VAL(Cle(2250), 3);
    const Currency t3Rub2280 = c.getRUB_VAL(Cle(2280), 3);
    if (t3Rub22 == un) c.mTabHaut2[0] = c.mTabHaut2[1] = Currency();
    if (t3Rub2250 == un) c.mTabHaut2[51] = Currency();
    if (t3Rub2280 == un) c.mTabHaut2[81] = Currency();
    auto sansFranchise = [&](Currency t3, int k) {
      return static_cast<int16_t>(t3 == Entier(2) || c.mTabHaut2[k] == Currency() ? kVrai : 0);
    };
    c.mTabHautInt[0] = sansFranchise(t3Rub22, 0);
    c.mTabHautInt[1] = sansFranchise(t3Rub22, 1);
    c.mTabHautInt[51] = sansFranchise(t3Rub2250, 51);
    c.mTabHautInt[81] = sansFranchise(t3Rub2280, 81);
  });
  // Hours above the band are then not paid: the month's overtime goes up to 160 hours at the first
  // band (rest hours, "REPOS", keep the 14-hour band).
  if (t4Rub22 == Entier(1) && methodeRub22 != "REPOS") t_.limiteTranche = Entier(160);

  HeuresComplementairesFusionnees();
  HeuresComplementairesLignes();
  HeuresComplementairesConservees();
  HeuresSupplementairesTranches();
}

// Pass 1: merged records of a complementary item fill the allowance; what is left over is
// overtime of the group's base item.
void PasseHaut::HeuresComplementairesFusionnees() {
  Calc& c = c_;
  for (const auto& hs : c.mHsVarColl->mCollIHsVar) {
    if (!hs || !hs->regroupe || hs->base == Currency()) continue;
    const GroupeHeures* g = GroupeDuComplementaire(hs->Rubrique);
    if (g == nullptr) continue;
    Essaie([&] {
      const int k = g->complementaire - 2200;
      c.mTabHaut1[0] += hs->base;
      if (c.mTabHautInt[0] == kVrai) {
        c.mTabHaut3[k] += hs->base;
        hs->base = Currency();
        if (c.mTabHaut3[k] >= c.mTabHaut2[k]) c.mTabHaut2[k] = c.mTabHaut3[k];
      } else if (c.mTabHaut1[0] <= ArrondiCur(c.mTabHaut2[0], 2)) {
        c.mTabHaut3[k] += hs->base;
        hs->base = Currency();
      } else {
        const Currency place =
            c.mTabHaut3[k] + c.mTabHaut2[0] - (c.mTabHaut3[1] + c.mTabHaut3[51] + c.mTabHaut3[81]);
        c.mTabHaut3[k] += place;
        hs->base -= place;
        const auto autre = c.mHsVarColl->getHsVar(Cle(g->base), true);
        if (!autre) {
          hs->Rubrique = Cle(g->base);
        } else if (autre->numVar != hs->numVar) {
          autre->base += hs->base;
          hs->base = Currency();
        }
      }
    });
  }
}

// Pass 2: merged base-item records that count as complementary hours (base reference naming the
// complementary item), and one line per unmerged complementary record.
void PasseHaut::HeuresComplementairesLignes() {
  Calc& c = c_;
  for (const auto& hs : c.mHsVarColl->mCollIHsVar) {
    if (!hs) continue;
    Essaie([&] {
      Lit(hs->Rubrique);
      if (hs->taux > Entier(200)) {
        t_.indiceForce = hs->taux;
        EtapeQ3();
        t_.tauxForces = true;
      } else {
        t_.indiceForce = Currency();
        // A record without an entered index is priced at the employee's own rates, even after
        // one that had its own index.
        if (t_.tauxForces) {
          t_.tauxSimple = t_.tauxAgent.simple;
          t_.taux125 = t_.tauxAgent.t125;
          t_.taux127 = t_.tauxAgent.t127;
          t_.taux110 = t_.tauxAgent.t110;
          t_.indicePrecedent = t_.tauxAgent.precedent;
          t_.tauxForces = false;
        }
      }
    });
    etape_ = "Q1";
    const GroupeHeures* base = GroupeDeBase(hs->Rubrique);
    if (hs->regroupe && hs->base != Currency() && base != nullptr &&
        c.mRubBASEREF == std::to_string(base->complementaire)) {
      Essaie([&] {
        const int k = base->complementaire - 2200;
        const Currency franchise = ArrondiCur(c.mTabHaut2[0], 2);
        const Currency gardees = c.mTabHaut3[1] + c.mTabHaut3[51] + c.mTabHaut3[81];
        if (c.mTabHaut1[0] + hs->base <= franchise) {
          c.mTabHaut3[k] += hs->base;
          c.mTabHaut1[0] += hs->base;
          hs->base = Currency();
        } else if (gardees < franchise) {
          const Currency place = c.mTabHaut3[k] + c.mTabHaut2[0] - gardees;
          c.mTabHaut3[k] += place;
          hs->base -= place;
        }
        c.mTabHaut1[0] += hs->base;
      });
    } else if (!hs->regroupe &&
               (EstComplementaire(hs->Rubrique) || CleCommencePar(hs->Rubrique, "HC"))) {
      Essaie([&] {
        // Read again: the rates of an entered index may have cleared the item's method texts.
        Lit(hs->Rubrique);
        c.mBase = hs->base;
        Currency taux = t_.tauxSimple;
        c.mRubZHeures = 14;
        if (c.mRubT3 == Entier(1)) taux = t_.taux125;
        if (CleCommencePar(hs->Rubrique, "HC10")) taux = t_.taux110;
        if (CleCommencePar(hs->Rubrique, "HC25")) taux = t_.taux125;
        c.mTaux = taux.ToDouble();
        c.mMontant = Produit(c.mBase, c.mTaux);
        c.mCumul[kCelluleHeuresComp] += c.mBase;
        c.mRubZO = kCelluleHeuresComp2;
        c.mRubBASEREF.clear();
        c.mRubLibelle = hs->libelle;
        c.mLigneDivers = hs->IDVar;
        c.mDtDebut = hs->perDeb;
        c.mDtFin = hs->perFin;
        c.EcritLigne();
        c.mRubZHeures = 0;
        hs->base = Currency();
      });
    }
  }
}

// Pass 3: one line per complementary item for the complementary hours it kept.
void PasseHaut::HeuresComplementairesConservees() {
  Calc& c = c_;
  for (const Variant& rubrique : c.mRubHeures) {
    const GroupeHeures* g = GroupeDuComplementaire(rubrique);
    if (g == nullptr) continue;
    const int k = g->complementaire - 2200;
    if (c.mTabHaut3[k] <= Currency()) continue;
    Essaie([&] {
      Lit(rubrique);
      c.mBase = c.mTabHaut3[k];
      c.mTaux = (c.mRubT3 == Entier(1) ? t_.taux125 : t_.tauxSimple).ToDouble();
      c.mRubZHeures = 14;
      c.mMontant = Produit(c.mBase, c.mTaux);
      c.mCumul[kCelluleHeuresComp] += c.mBase;
      c.mRubZO = kCelluleHeuresComp2;
      c.mRubBASEREF.clear();
      c.mRubLibelle = c.ChercheGroupeArticle(TexteCle(rubrique));
      c.EcritLigne();
      c.mRubZHeures = 0;
    });
  }
}

// Pass 4: the merged overtime up to the band limit at the first band, the rest at the second band
// (item 23, 2350 or 2380), unless the group's base item says the hours above the band are not paid.
void PasseHaut::HeuresSupplementairesTranches() {
  Calc& c = c_;
  for (const auto& hs : c.mHsVarColl->mCollIHsVar) {
    if (!hs || !hs->regroupe || hs->base == Currency() || CleCommencePar(hs->Rubrique, "23")) {
      continue;
    }
    Essaie([&] {
      c.mCumulHeuresSupp += hs->base;
      if (c.mCumulHeuresSupp <= t_.limiteTranche) {
        c.mBase = hs->base;
        hs->base = Currency();
      } else {
        const Currency part = t_.limiteTranche - (c.mCumulHeuresSupp - hs->base);
        if (part > Currency()) {
          c.mBase = part;
          hs->base -= part;
        }
      }
    });
    const GroupeHeures* g = &kGroupes[0];
    Essaie([&] {
      Lit(hs->Rubrique);
      g = &GroupeDe(hs->Rubrique, c.mRubBASEREF);
      if (!hs->libelle.empty()) c.mRubLibelle = hs->libelle;
      c.mTaux = t_.taux125.ToDouble();
      EtapeQ4();
    });
    etape_ = "Q1";
    // The group's base item (or item 2609 for standing index hours): a comment line when its
    // method asks for one.
    Essaie([&] {
      c.mRubLibVar = hs->libelle;
      Lit(Cle(c.mHeuresForfaitIndice > Currency() ? 2609 : g->base));
      c.EcritLigne();
    });
    Essaie([&] {
      if (c.mRubT4 == Entier(1) && c.mRubMETHODE != "REPOS") hs->base = Currency();
    });
    if (hs->base > Currency()) {
      Essaie([&] {
        Lit(hs->Rubrique);
        Lit(Cle(g->secondeTranche));
        c.mBase = hs->base;
        c.mTaux = t_.taux127.ToDouble();
        c.mMontant = Produit(c.mBase, c.mTaux);
        EtapeQ4();
        c.EcritLigne();
        hs->base = Currency();
      });
      etape_ = "Q1";
    }
  }
}

// The records still holding hours, each at its own rates: hours of an item beginning with 22 above
// the band limit go to the matching item beginning with 23.
void PasseHaut::EtapeQ2() {
  Calc& c = c_;
  for (const auto& hs : c.mHsVarColl->mCollIHsVar) {
    if (!hs || hs->base == Currency()) continue;
    etape_ = "Q2";
    t_.indiceForce = hs->taux > Entier(200) ? hs->taux : Currency();
    Essaie([&] { Lit(hs->Rubrique); });
    EtapeQ3();
    etape_ = "Q2";
    Essaie([&] {
      c.mDtDebut = hs->perDeb;
      c.mDtFin = hs->perFin;
      c.mRubLibelle = hs->libelle;
      c.mBase = hs->base;
      const bool simple = CleEgale(hs->Rubrique, 2201) || CleEgale(hs->Rubrique, 2251) ||
                          CleEgale(hs->Rubrique, 2281) || CleEgale(hs->Rubrique, 2291);
      c.mTaux = (simple ? t_.tauxSimple : t_.taux125).ToDouble();
      if (CleCommencePar(hs->Rubrique, "22") && hs->IDVar == 0 && hs->base > t_.limiteTranche) {
        c.mBase = t_.limiteTranche;
        hs->base -= t_.limiteTranche;
        EtapeQ4();
        c.mBase = hs->base;
        c.mTaux = t_.taux127.ToDouble();
        c.mDtDebut = hs->perDeb;
        c.mDtFin = hs->perFin;
        Lit(CleDeTexte("23" + CharMid(TexteCle(hs->Rubrique), 3)));
      }
      if (CleCommencePar(hs->Rubrique, "23")) c.mTaux = t_.taux127.ToDouble();
      c.mLigneDivers = hs->IDVar;
      EtapeQ4();
      hs->base = Currency();
    });
  }
}

void PasseHaut::EtapeQ4() {
  Calc& c = c_;
  c.mMontant = Produit(c.mBase, c.mTaux);
  if (t_.indicePrecedent == 0) {
    c.mTotalHSBase1 += c.mBase;
    c.mTotalHSMontant1 += c.mMontant;
  } else {
    c.mTotalHSBase2 += c.mBase;
    c.mTotalHSMontant2 += c.mMontant;
  }
  c.mRubZHeures = 0;
  c.mCumul[kCelluleHeuresSup] += c.mBase;
  c.mRubZO = kCelluleHeuresSup2;
  c.EcritLigne();
}

// ------------------------------------------------------------------------------------------------
// Step Q3 and the index hourly-rate step: the hourly rates of the hours pay.

void PasseHaut::EtapeQ3() {
  Calc& c = c_;
  etape_ = "Q3";
  c.mValeurPoint = c.mValeurIndice100;
  Currency x = c.mTabAgent[6] + c.mTabAgent[37];
  t_.indicePrecedent = 0;
  if (c.mRubMETHODE2 == "PREC") {
    x = t_.indiceHeures + t_.nbiHeures;
    t_.indicePrecedent = 1;
    if (c.mRubPREV == Entier(1) && c.mAncInd100 > Entier(4000)) c.mValeurPoint = c.mAncInd100;
    if (c.mRubPREV > Entier(4000)) c.mValeurPoint = c.mRubPREV;
    c.mRubMETHODE.clear();
    c.mRubMETHODE2.clear();
  }
  if (c.mRubPREV == Entier(1) && c.mAncInd100 > Entier(4000)) {
    c.mValeurPoint = c.mAncInd100;
    x = t_.indiceHeures + t_.nbiHeures;
    t_.indicePrecedent = 1;
  }
  if (c.mRubT3 > Entier(4000)) c.mValeurPoint = c.mRubT3;
  c.mIndiceCourant = c.mRubT4Indice == Entier(2) ? x - c.mTabAgent[37] : x;

  // The plain rate: the month's index salary and residence allowance at full time, per reference
  // hour; at least the hourly minimum wage when item 600 tops the salary up.
  Essaie([&] {
    const double salaire = c.SalaireIndiciaire(c.mIndiceCourant, c.mValeurPoint).ToDouble();
    const Currency residence = c.Ind_Residence(c.mIndiceCourant, c.mValeurPoint);
    const double pleinTemps = (residence * Entier(100)) / c.mTabAgent[23];
    t_.tauxSimple = ArrondiCur(DiviseDouble(salaire + pleinTemps, c.mHeuresMoisRef.ToDouble()), 2);
    if (c.mMontant600 > Currency() && t_.tauxSimple < c.mCoefOption) t_.tauxSimple = c.mCoefOption;
  });
  etape_ = "Q3";

  // The overtime rates: the annual salary (index capped at the overtime ceiling, an entered index
  // winning) with its residence part and the item-600 amount, per 1820 hours.
  if (c.mIndiceCourant > c.mParRub17b) c.mIndiceCourant = c.mParRub17b;
  if (t_.indiceForce > Currency()) c.mIndiceCourant = t_.indiceForce;
  Essaie([&] {
    Currency annuel = c.SalaireAnnuel(c.mIndiceCourant, c.mValeurPoint);
    if (c.mIndiceCourant < c.mParResidence) c.mIndiceCourant = c.mParResidence;
    const Currency residence =
        DiviseEnDouble(c.SalaireAnnuel(c.mIndiceCourant, c.mValeurPoint) * c.mTauxResidence, 100);
    annuel += residence + c.mMontant600 * Entier(t_.multiplicateur600);
    c.mValeurPoint = c.mValeurPointRef;
    c.mTaux = Arrondi(DiviseDouble((annuel * Entier(100)).ToDouble(), 1820), 2);
  });
  etape_ = "Q3";
  c.mValeurPoint = c.mValeurPointRef;

  if (c.mParRub16 == Currency()) c.mParRub16 = Currency::FromRaw(12500);
  if (c.mParRub16b == Currency()) c.mParRub16b = Currency::FromRaw(12700);
  if (c.mParRub16e == Currency()) c.mParRub16e = Currency::FromRaw(11000);
  Essaie([&] {
    auto centimes = [&](Currency m) {
      return DiviseEnDouble(ArrondiCur(m.ToDouble() * c.mTaux, 0), 100);
    };
    t_.taux125 = centimes(c.mParRub16);
    t_.taux127 = centimes(c.mParRub16b);
    t_.taux110 = centimes(c.mParRub16e);
  });
  c.mTaux = 0;
}

void PasseHaut::TauxHoraireIndice(int16_t i) {
  Calc& c = c_;
  etape_ = "Q3";
  t_.indiceHoraireHS = c.mIndiceAgent;
  const bool precedent =
      c.mRubPREV == Entier(1) ||
      (c.mRubPREV > Entier(4000) && c.mRubPREV < Entier(8000) && c.mRubMETHODE2 == "PREC");
  Currency ecart = c.mTabAgent[6] - c.mAncInd;
  if (ecart < Currency()) ecart = -ecart;
  if (precedent && ecart > Currency() && ecart < Entier(40)) {
    t_.indiceHoraireHS = c.mAncInd + c.mTabAgent[37];
  }
  TauxHoraireIndiceSuite(i);
}

void PasseHaut::TauxHoraireIndiceSuite(int16_t i) {
  Calc& c = c_;
  etape_ = "Q3";
  // The index: the overtime ceiling, else an entered index (a rate that is not merely the entry's
  // own position), else the one the full entry chose.
  const Currency tauxSaisi = c.mVar[i].taux;
  if (c.mTabAgent[6] > c.mParRub17b) {
    c.mIndiceCourant = c.mParRub17b;
  } else if (tauxSaisi != Currency() && (tauxSaisi != Entier(i) || t_.nbEntreesHeures == 0)) {
    c.mIndiceCourant = tauxSaisi;
  } else {
    c.mIndiceCourant =
        c.mRubT4Indice == Entier(2) ? t_.indiceHoraireHS - c.mTabAgent[37] : t_.indiceHoraireHS;
  }
  c.mRubZHeures = 0;
  if (c.mPlafondHSMt2 > Entier(1000) && c.mRubPREV == Entier(5)) c.mValeurPoint = c.mPlafondHSMt2;

  Currency annuel;
  Essaie([&] {
    annuel = c.SalaireAnnuel(c.mIndiceCourant, c.mValeurPoint);
    if (c.mIndiceCourant < c.mParResidence) c.mIndiceCourant = c.mParResidence;
    const Currency residence =
        DiviseEnDouble(c.SalaireAnnuel(c.mIndiceCourant, c.mValeurPoint) * c.mTauxResidence, 100);
    annuel += residence + c.mMontant600 * Entier(t_.multiplicateur600);
  });
  etape_ = "Q3";
  c.mValeurPoint = c.mValeurPointRef;
  if (c.mRubTOUV == Currency()) c.mRubTOUV = Entier(1);

  Essaie([&] {
    if (c.mRubTOUV == Entier(1820)) {
      c.mTauxHoraireHS = ArrondiCur(DiviseDouble((annuel * Entier(100)).ToDouble(), 1820), 2);
      if (c.mParRub16 == Currency()) c.mParRub16 = Currency::FromRaw(12500);
      if (c.mParRub16b == Currency()) c.mParRub16b = Currency::FromRaw(12700);
      const std::string famille = CharLeft(TexteCle(c.mNoRubrique), 2);
      Currency m = c.mParRub16;
      Currency f = Entier(1);
      if (famille == "23") {
        m = c.mParRub16b;
      } else if (famille == "24") {
        if (c.mParRub16c != Currency()) {
          m = c.mParRub16c;
        } else {
          f = Currency::FromRaw(16667);  // 5/3 to four decimals
        }
      } else if (famille == "25") {
        if (c.mParRub16d != Currency()) {
          m = c.mParRub16d;
        } else {
          f = Entier(2);
        }
      }
      // Families 24 and 25: the hours above 14 are left for a line of their own.
      if (famille == "24" || famille == "25") {
        Currency& auDela = famille == "24" ? c.mHeuresAuDela24 : c.mHeuresAuDela25;
        if (c.mRubT3 == Entier(14)) {
          auDela = c.mVar[i].base;
          c.mVar[i].base = Currency();
        } else if (c.mVar[i].base > Entier(14)) {
          auDela = c.mVar[i].base - Entier(14);
          c.mVar[i].base = Entier(14);
        }
      }
      const Currency centimes = ArrondiCur(c.mTauxHoraireHS * m, 0);
      c.mTaux = ArrondiCur(centimes * f, 0).ToDouble() / 100;
    } else {
      // Another divisor: the annual amount per that many hours, in currency units.
      c.mTaux = Arrondi(DiviseDouble(annuel.ToDouble(), c.mRubTOUV.ToDouble()), 2);
    }
    c.mBase = c.mVar[i].base;
    c.mMontant = Produit(c.mBase, c.mTaux);
  });
}

}  // namespace remuvax
