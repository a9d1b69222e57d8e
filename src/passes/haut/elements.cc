// Upper pass: the employee's standing pay elements, in two walks (before and after the hours and
// the entered variables). Each element of the walk's pass becomes a base, a rate and an amount by
// its method, takes the working-time share and the absence reductions, and is written with, when
// its absence days are priced apart, a regularisation line.
#include <algorithm>
#include <string>

#include "kernel/outils_lignes.h"
#include "passes/haut/passe_haut.h"
#include "runtime/cle_rubrique.h"
#include "runtime/text.h"
#include "runtime/utils_number.h"
#include "runtime/variant.h"

namespace remuvax {

using lignes::Contient;
using lignes::Cur;
using lignes::D;
using lignes::Drapeau;

// What step T1 keeps for one element.
struct PasseHaut::ElementT1 {
  // Days of absence (mAbsence + mAbsence2); methods 0 (without "B"), 1 and 2 clear them.
  Currency absence;
  // The base after the day and sixtieth reductions and the formula addition, before the
  // working-time share: read by the "INTEGRATION_HC" base.
  Currency baseSauvee;
};

// One row per method number; methods without a row keep the base and rate left by earlier lines.
const PasseHaut::LigneMethode PasseHaut::kMethodesElements[] = {
    {0,
     [](PasseHaut& p, ElementT1& el) {
       Calc& c = p.c_;
       const Currency e = c.mValeurSaisie;
       c.mMontant = e;
       if (e == Currency()) {
         c.mMontant = c.mRubTOUV;
         if (c.mRubTPAT > Currency()) c.mMontant = Cur(D(c.mRubTOUV) / D(c.mRubTPAT));
       }
       if (CharLeft(c.mRubBCOT, 1) == "B") {
         c.mMontant = Cur(Arrondi(D(c.mMontant) * (30 + D(el.absence)) / 30, 2));
       } else {
         c.mRubT4 = Currency::FromInt(1);
         el.absence = Currency();
       }
       c.mValeurMO = c.mMontant;
       c.mModeProrata = 0;
     }},
    {1,
     [](PasseHaut& p, ElementT1& el) {
       Calc& c = p.c_;
       c.mBase = c.mCumul[11] != Currency() ? c.mCumul[11] : c.mTotalMontantOuv;
       if (c.mRubT4 == Currency::FromInt(2)) c.mBase = c.mBase - c.mCumul[82];
       if (c.mBaseCumulee > Currency()) c.mBase = c.mBaseCumulee;
       c.mTaux = D(c.mValeurSaisie) / 100;
       el.absence = Currency();
       p.t_.rubriqueRappel = TexteCle(c.mNoRubrique);
       p.t_.tauxRappel = Cur(c.mTaux);
     }},
    {2,
     [](PasseHaut& p, ElementT1& el) {
       Calc& c = p.c_;
       c.mBase = c.mTotalMontantOuv;
       c.mTaux = D(c.mValeurSaisie) / 100;
       c.mRubT4 = Currency::FromInt(1);
       el.absence = Currency();
     }},
    {3,
     [](PasseHaut& p, ElementT1&) {
       Calc& c = p.c_;
       if (c.mValeurSaisie == Currency()) c.mValeurSaisie = Currency::FromInt(1);
       c.mBase = c.mValeurSaisie;
       const double touv = D(c.mRubTOUV);
       const double tpat = D(c.mRubTPAT);
       c.mTaux = touv / 100;
       if (tpat == 1) c.mTaux = touv;
       if (tpat == 12) c.mTaux = touv / tpat;
       if (tpat > 0 && D(c.mRubT3) == 1) c.mTaux = touv / tpat;
     }},
    {4,
     [](PasseHaut& p, ElementT1&) {
       Calc& c = p.c_;
       c.mBase = c.mValeurSaisie;
       c.mTaux = D(c.mRubTPAT) / 100;
     }},
    {5,
     [](PasseHaut& p, ElementT1&) {
       Calc& c = p.c_;
       c.mIndiceCourant = c.mValeurSaisie > Currency() ? c.mValeurSaisie : c.mTabAgent[6];
       c.mBase = c.SalaireIndiciaire(c.mIndiceCourant, c.mValeurPoint);
       c.mTaux = D(c.mRubTOUV) / 100;
     }},
    {6,
     [](PasseHaut& p, ElementT1&) {
       Calc& c = p.c_;
       c.mIndiceCourant = c.mValeurSaisie > Currency() ? c.mValeurSaisie : c.mTabAgent[6];
       c.mBase = c.SalaireIndiciaire(c.mIndiceCourant, c.mValeurPoint);
       c.mTaux = D(c.mRubTPAT) / 100;
     }},
    {7,
     [](PasseHaut& p, ElementT1&) {
       Calc& c = p.c_;
       c.mBase = c.mRubTOUV;
       if (c.mRubTPAT > Currency()) c.mBase = Cur(D(c.mRubTOUV) / D(c.mRubTPAT));
       if (c.mRubT3 > Currency()) c.mBase = Cur(D(c.mBase) * D(c.mRubT3));
       c.mTaux = D(c.mValeurSaisie) / 100;
     }},
    {8,
     [](PasseHaut& p, ElementT1&) {
       Calc& c = p.c_;
       c.mBase = Cur(Arrondi(D(c.SalaireIndiciaire(c.mRubTOUV, c.mValeurPoint)) / 1000, 2));
       if (c.mRubTPAT > Currency()) c.mBase = Cur(Arrondi(D(c.mBase) * D(c.mRubTPAT), 2));
       // The entered value is the rate itself.
       c.mTaux = D(c.mValeurSaisie);
     }},
    {9, [](PasseHaut& p, ElementT1&) { p.c_.mCumul[p.c_.mRubZB] = p.c_.mValeurSaisie; }},
    {17,
     [](PasseHaut& p, ElementT1&) {
       Calc& c = p.c_;
       if (c.mValeurSaisie == Currency()) c.mValeurSaisie = c.mRubTPAT;
       c.mBase = c.SalaireIndiciaire(c.mRubTOUV, c.mValeurPoint);
       c.mTaux = D(c.mValeurSaisie) / 100;
     }},
    {18,
     [](PasseHaut& p, ElementT1&) {
       Calc& c = p.c_;
       if (c.mValeurSaisie == Currency()) {
         c.mBase = c.SalaireIndiciaire(c.mTabAgent[6], c.mValeurPoint);
         c.mTaux = D(c.mRubTPAT) / 100;
       } else {
         c.mBase = c.SalaireIndiciaire(c.mRubTPAT, c.mValeurPoint);
         c.mTaux = D(c.mValeurSaisie) / 100;
       }
     }},
    {19, [](PasseHaut& p, ElementT1&) { p.MethodeIndiceResidence(p.c_.mRubTOUV); }},
    {20, [](PasseHaut& p, ElementT1&) { p.MethodeIndiceResidence(p.c_.mRubTPAT); }},
    {21,
     [](PasseHaut& p, ElementT1&) {
       Calc& c = p.c_;
       c.mBase = c.SalaireIndiciaire(c.mTabAgent[6], c.mValeurPoint);
       c.mTaux = D(c.mValeurSaisie) / 100;
       // What this count consumes of the flags stands for the element's own line, even once the
       // absence proration has read the item again and given the flags back.
       const std::string drapeaux = c.mRubBCOT;
       c.IndemniteFeu(Cur(D(c.mBase) * c.mTaux));
       c.mFeuElement.total3 = Drapeau(drapeaux, 3) == "1" && Drapeau(c.mRubBCOT, 3) != "1";
       c.mFeuElement.total1 = Drapeau(drapeaux, 1) == "1" && Drapeau(c.mRubBCOT, 1) != "1";
     }},
    {22,
     [](PasseHaut& p, ElementT1&) {
       Calc& c = p.c_;
       if (c.mRubT3 == Currency()) c.mRubT3 = Currency::FromInt(1);
       c.mTaux = Arrondi(D(c.mValeurSaisie) / 100, 4);
       // A negative third value multiplies the rate and divides nothing.
       if (c.mRubT3 < Currency()) {
         c.mTaux = c.mTaux * -D(c.mRubT3);
         c.mRubT3 = Currency::FromInt(1);
       }
       c.mBase = c.SalaireIndiciaire(c.mRubTPAT, c.mValeurPoint) +
                 c.SalaireIndiciaire(c.mRubTOUV, c.mValeurPoint);
       c.mBase = Cur(Arrondi(D(c.mBase) / (D(c.mRubT3) * 2), 2));
     }},
    {25,
     [](PasseHaut& p, ElementT1&) {
       Calc& c = p.c_;
       if (c.mRubPREV > Currency::FromInt(4000) && c.mRubT4 > Currency()) {
         c.mRubTOUV = Cur(D(c.mValeurIndice100) * D(c.mRubT4) / D(c.mRubPREV));
       }
       c.mBase = c.mRubTOUV;
       if (c.mRubTPAT > Currency()) c.mBase = Cur(D(c.mRubTOUV) / D(c.mRubTPAT));
       if (c.mRubT3 > Currency()) c.mBase = Cur(D(c.mBase) * D(c.mRubT3));
       c.mTaux = D(c.mValeurSaisie) / 100;
     }},
    {35,
     [](PasseHaut& p, ElementT1& el) {
       Calc& c = p.c_;
       c.mBase = c.mParRubArrondib;
       if (c.mRubT4 > Currency::FromInt(1000)) c.mBase = c.mRubT4;
       c.mTaux = D(c.mValeurSaisie) / 100;
       if (c.mValeurSaisie == Currency()) c.mTaux = D(c.mRubTOUV) / 100;
       if (c.mRubT3 > Currency::FromInt(5)) c.mRubT3 = Cur(D(c.mRubT3) / 100);
       if (c.mCumulEcritLigne1 != Currency()) {
         c.mBaseCas35 = Cur(DiviseDouble(D(c.mCumulEcritLigne1), c.mTaux));
       }
       c.mBaseCas35 = c.mBaseCas35 + c.mBase;
       if (c.mRubPREV > Currency::FromInt(1000)) {
         c.mBaseCas35 = Cur(DiviseDouble(D(c.mCumulEcritLigne1), c.mTaux) + D(c.mRubPREV));
       }
       if (c.mRubPREV == Currency()) c.mBaseCas35 = Cur(D(c.mBaseCas35) * 39 / 35);
       if (c.mTabAgent[16] == Currency() && c.mRubT3 > Currency()) {
         c.mTabAgent[16] =
             Cur(Arrondi(D(c.mRubT3) * D(c.mBaseCas35) * (1 + D(el.absence) / 30), 2));
       }
       if (c.mRubTPAT > Currency()) c.mRubTOUV = Cur(D(c.mRubTOUV) / D(c.mRubTPAT));
       c.mTempCy1 = Currency();
     }},
};

// Methods 19 and 20: the index salary at the element's index (or at the item's own index value
// above 200) with its residence allowance, and its rate.
void PasseHaut::MethodeIndiceResidence(Currency indiceRubrique) {
  Calc& c = c_;
  if (c.mValeurSaisie == Currency()) {
    c.mBase = c.SalaireIndiciaire(c.mTabAgent[6] + c.mTabAgent[37], c.mValeurPoint);
    c.mTaux = D(indiceRubrique) / 100;
  } else {
    c.mIndiceCourant =
        indiceRubrique > Currency::FromInt(200) ? indiceRubrique : c.mTabAgent[6] + c.mTabAgent[37];
    c.mBase = c.SalaireIndiciaire(c.mIndiceCourant, c.mValeurPoint);
    c.mTaux = D(c.mValeurSaisie) / 100;
  }
  // With its residence allowance at full time (the index in use, which an element without amount
  // leaves as it was).
  c.mBase = c.mBase + c.Ind_Residence100(c.mIndiceCourant, c.mValeurIndice100);
}

void PasseHaut::EtapeT() {
  Calc& c = c_;
  etape_ = "SALAIRE_BASE";
  for (int i = 1; i <= kDernierElement; ++i) {
    c.mFeuElement = {};
    if (c.IsExceptionTaux(c.mElemCode[i]).ToBool()) continue;
    ElementT1 el;
    el.absence = c.mAbsence + c.mAbsence2;
    Essaie([&] {
      const Currency moitie = Cur(D(c.mCumulQtePrec) / 2);
      c.mJoursDeduits = c.mJoursPrec + moitie;
      if (c.mModeHoraire == 2) c.mJoursDeduits = c.mJoursDeduits - moitie;
    });
    const std::string code = std::to_string(c.mElemCode[i]);
    c.mSousCode = static_cast<int16_t>(Val(CharMid(code, 2, 2)));
    c.mPassageRub = static_cast<int16_t>(Val(CharLeft(code, 1)));
    c.mNoRubrique = c.mElemRub[i];
    c.mValeurSaisie = c.mElemMontant[i];
    Essaie([&] { c.LireRUBTab(c.mNoRubrique); });

    if (CleEgale(c.mNoRubrique, 985) && c.mValeurSaisie == Currency()) {
      c.mNumTravailHautCharges1 = 1;
      c.mElemRub[i] = Variant(int32_t{0});
      c.mElemCode[i] = 0;
      continue;
    }
    if (CleEgale(c.mNoRubrique, 1011)) c.mElemMt1 = c.mValeurSaisie;
    if (CleEgale(c.mNoRubrique, 6)) {
      c.mValeurIndice100 = c.mValeurSaisie;
      c.mValeurPointRef = c.mValeurSaisie;
      c.mValeurPoint = c.mValeurSaisie;
      continue;
    }
    // An element of method 1 goes to the second walk for good, unless its item asks to be priced
    // before the entered variables.
    if (!Contient(c.mRubMETHODE, "POSITION_AVANT_VARIABLES") && c.mSousCode == 1 &&
        c.mPassageRub == 1) {
      c.mPassageRub = 2;
      c.mElemCode[i] = CInt(Val("2" + CharMid(code, 2)));
    }
    if (c.mElemCode[i] > 0 && c.mPassageRub == c.mPassageVar) EtapeT1(el);
  }
  c.mFeuElement = {};
}

void PasseHaut::EtapeT1(ElementT1& el) {
  Calc& c = c_;
  c.mRubLibelle.clear();
  // The grouping item is written once, at the end of the pass.
  if (!c.mCodesGroupe[1].empty() && CleEgale(c.mNoRubrique, Val(c.mCodesGroupe[1]))) return;
  Essaie([&] { c.LireRUBTab(c.mNoRubrique); });
  // A benefit in kind goes to its linked item in the contributions pass.
  if (CleCommencePar(c.mNoRubrique, "88") && c.mRubRUBLIE > 0) {
    c.mRubAvantage = c.mNoRubrique;
    c.mMtTravailHautCharges1 = c.mValeurSaisie;
    c.RazLigne();
    return;
  }
  if (c.mRubLibelle.empty()) return;
  c.mPosRecherche = static_cast<int16_t>(CharFind(c.mRubCodes, "="));
  Essaie([&] { c.mValeurSaisie = c.ArrondiSelonMasque(c.mValeurSaisie); });
  c.mModeProrata = CharLeft(c.mRubBCOT, 1) == "A" ? 0 : 2;
  Essaie([&] {
    if (c.getMontantVariables149() == Currency::FromInt(2)) c.mModeProrata = 0;
  });

  for (const LigneMethode& m : kMethodesElements) {
    if (m.methode != c.mSousCode) continue;
    Essaie([&] { m.calcul(*this, el); });
    break;
  }

  if (c.mValeurMO == Currency()) c.mValeurMO = c.mBase;
  // The item's formula, if any, may set the base, the rate and the amount.
  Essaie([&] { c.Methode_R(Currency(), Currency(), Currency()); });
  Essaie([&] {
    if (c.mRubT4 == Currency() && c.mValMethodeR != Currency()) {
      c.mValMethodeR = Cur(DiviseDouble(D(c.mValMethodeR) * 100, D(c.mTabAgent[23])));
    }
  });
  if (c.mPosRecherche > 0) {
    c.mPosRecherche = 0;
    Essaie([&] { c.EcritLigne(); });
    return;
  }
  bool jours = true;
  bool soixantiemes = true;
  if (c.mRubT4 != Currency::FromInt(1)) {
    jours = Contient(c.mRubMETHODE, "PROMAL");
    soixantiemes = Contient(c.mRubMETHODE, "PROABS");
  }
  if (c.mSousCode == 9) return;
  if (CleEgale(c.mNoRubrique, 4)) {
    c.mCumul[9] = c.mValeurSaisie;
    c.mCodesTable2[19] = 2;
    c.mMontant = Currency();
    return;
  }
  const int decimales = c.mValeurArrondie + 2;
  if (c.mMontant == Currency() && jours && c.mJoursDeduits != Currency() && c.mModeHoraire < 2) {
    c.mBase = Cur(Arrondi(D(c.mBase) * (30 - D(c.mJoursDeduits)) / 30, decimales));
  }
  if (c.mMontant == Currency() && c.mReduction60 != Currency() && soixantiemes) {
    c.mBase = Cur(Arrondi(D(c.mBase) * (60 - D(c.mReduction60)) / 60, decimales));
  }
  Currency quotite = c.mTabAgent[23];
  if (c.mRubT4 == Currency::FromInt(1) || c.mSousCode == 1) {
    quotite = Currency::FromInt(100);
  } else if (c.mStatut == 5) {
    Essaie([&] {
      const Currency heures = MinCur(c.mTotalHeuresHaut, c.mHeuresMensuelles);
      quotite = Cur(Arrondi(DiviseDouble(D(heures) * 100, D(c.mTabAgent[2])), 2));
    });
  }
  if (c.mBase > Currency()) c.mBase = c.mBase + c.mValMethodeR;
  el.baseSauvee = c.mBase;
  c.mMethodePlusMt2 = Currency();
  c.mTauxRegul = Currency();

  if (c.mMontant == Currency() && D(c.mBase) * c.mTaux != 0) {
    const bool quotiteAppliquee = c.mCodesTable2[23] != 4;
    if (c.mModeProrata == 2) {
      if (quotiteAppliquee) {
        c.mBase = Cur(Arrondi(D(c.mBase) * D(quotite) / 100, decimales));
      }
      c.mMethodePlusMt2 = Cur(Arrondi(D(c.mBase) * D(el.absence) / 30, decimales));
      c.mTauxRegul = Cur(c.mTaux);
      // Item 15 says whether the absence days are deducted or added back.
      const Variant element = c.mNoRubrique;
      const Currency base = c.mBase;
      const double taux = c.mTaux;
      Essaie([&] { Lit(Variant(int32_t{15})); });
      if (c.mRubT4 == Currency::FromInt(1)) c.mMethodePlusMt2 = -c.mMethodePlusMt2;
      Essaie([&] { Lit(element); });
      c.mBase = base;
      c.mTaux = taux;
      if (c.mNbJoursLigne2 != Currency() && c.mStatut >= 5) {
        c.mMontantRef = Currency::FromInt(30);
      }
    } else if (quotiteAppliquee) {
      c.mBase = Cur(Arrondi(D(c.mBase) * D(quotite) / 100, decimales));
    }
    c.mMontant = Cur(Arrondi(D(c.mBase) * c.mTaux, 2));
  }
  if (Contient(c.mRubMETHODE, "INTEGRATION_HC")) {
    Essaie([&] {
      c.mBase = Cur(Arrondi(D(c.mTabAgent[23]) * D(el.baseSauvee) / 100, decimales));
      double heures = 151.67;
      if (c.mCodesTable2[23] == 1 && c.mTabAgent[2] > Currency()) {
        heures = D(c.mTabAgent[2]) * 52 / 12;
      }
      c.mBase = c.mBase + Cur(D(c.mCumul[129]) * D(el.baseSauvee) / heures);
      c.mMontant = Cur(Arrondi(D(c.mBase) * c.mTaux, 2));
    });
  }
  if (CharLeft(c.mRubBCOT, 1) == "B") c.mModeProrata = 0;
  if (CleEgale(c.mNoRubrique, 97)) {
    c.mMtTravailHautBas2 = c.mMontant;
    return;
  }
  const std::string premier = CharLeft(TexteCle(c.mNoRubrique), 1);
  if (c.mRubZO == 0 && (premier == "2" || premier == "3" || premier == "7")) c.mRubZO = 161;
  if (c.mTopHaut == 1) {
    c.mBase = c.mBase + c.mMethodePlusMt2;
    c.mMontant = Cur(Arrondi(D(c.mBase) * c.mTaux, 2));
    c.mMethodePlusMt2 = Currency();
  }
  const std::string libelle = c.mRubLibelle;
  if (c.mMontant != Currency()) Essaie([&] { c.EcritLigne(); });
  if (c.mMethodePlusMt2 != Currency()) {
    Essaie([&] {
      c.mBase = c.mMethodePlusMt2;
      c.mTaux = D(c.mTauxRegul);
      c.mMontant = Cur(Arrondi(D(c.mBase) * c.mTaux, 2));
      c.mMethodePlusMt1 = c.mMethodePlusMt1 + c.mMontant;
      c.mRubLibelle = "Régul. " + libelle;
      c.mTopPeriode = 1;
      // The proration of a fire allowance counted by its method counts its own (negative) share.
      if (c.mFeuElement.total3) {
        c.mFeuElement = {};
        c.IndemniteFeu(c.mMontant);
      }
      c.EcritLigne();
    });
  }
  c.mTopCodeBase = 0;
  c.mFeuElement = {};
  c.mBase = Currency();
  c.mTaux = 0;
  c.mMontant = Currency();
  c.mMethodePlusMt2 = Currency();
  c.mTauxRegul = Currency();
}

}  // namespace remuvax
