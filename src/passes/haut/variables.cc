// Upper pass: the entered variables of the period. The step walks the entered-variable table,
// keeps for this pass the variables whose item is paid here (position "B"), works out each one's
// family key and hands it to its family rule or to the standard line of its input type. The first
// run takes only the hours families 20 and 21; the second takes the rest and writes the closing
// family-supplement and residence-allowance lines. A variable turned into a line is consumed (its
// item set to 0) so that neither the second run nor a later pass takes it again.
#include <cmath>
#include <cstdint>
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

namespace {
// The key of an item given as a 16-bit number.
Variant Cle(int16_t n) { return Variant(static_cast<int32_t>(n)); }

// The family key: the first two digits of an item beginning with 2, 3, 7 or 8 (2201 gives 22),
// 980 for the items beginning with "980", else the item number; -1 for a key that is no number.
int32_t FamilleDe(const Variant& rubrique) {
  const std::string texte = TexteCle(rubrique);
  const double premier = Val(CharLeft(texte, 1));
  if (premier == 2 || premier == 3 || premier == 7 || premier == 8) {
    return static_cast<int32_t>(D(StrToCur(CharMid(texte, 1, 2))));
  }
  if (CleCommencePar(rubrique, "980")) return 980;
  const std::optional<double> numero = NombreCle(rubrique);
  // A key that is no whole 32-bit number ("9999999999") is a key no family rule has.
  if (!numero || *numero != std::trunc(*numero) || std::fabs(*numero) > INT32_MAX) return -1;
  return static_cast<int32_t>(*numero);
}

}  // namespace

void PasseHaut::EtapeS() {
  Calc& c = c_;
  etape_ = "S";
  for (int16_t i = 1; i <= c.mNbVariables; ++i) {
    t_.variable = i;
    t_.lueS = false;
    t_.lieeS = false;
    Essaie([&] {
      c.mNoRubrique = c.mVar[i].rub;
      t_.premierCaractere = CharLeft(TexteCle(c.mNoRubrique), 1);
    });
    Essaie([&] { SelectionS(); });
    // A kept variable is processed although its position is not "B".
    if (c.mGardeVariable == 1) {
      t_.sauteS = false;
      t_.nonTraiteeS = false;
    }
    if (t_.sauteS) {
      t_.sauteS = false;
      t_.nonTraiteeS = true;
    } else {
      FamilleApresErreurS();
    }
    // A linked item takes the entry's place with the same base and amount, and is processed in
    // turn. Only the link of the item this variable read counts (not one left by an earlier item).
    if (t_.lueS && c.mRubRUBLIE > 0) {
      Essaie([&] {
        const int16_t liee = c.mRubRUBLIE;
        c.mVar[i].rub = Cle(liee);
        c.mVar[i].taux = Currency();
        c.mVar[i].libelle = "";
        t_.lieeS = true;
        c.mNoRubrique = c.mVar[i].rub;
        t_.premierCaractere = CharLeft(TexteCle(c.mNoRubrique), 1);
        c.mRubRUBLIE = 0;
      });
      Essaie([&] { SelectionS(); });
      if (t_.sauteS) {
        t_.sauteS = false;
        t_.nonTraiteeS = true;
      } else {
        FamilleApresErreurS();
      }
      c.mRubRUBLIE = 0;
    }
    // Consumption: an item beginning with "980" stays for the sickness allowances; a kept variable
    // stays for the lower pass.
    if (!CleCommencePar(c.mNoRubrique, "980") && !t_.nonTraiteeS) {
      if (c.mGardeVariable == 0) {
        c.mVar[i].rub = Variant(int32_t{0});
      } else {
        c.mGardeVariable = 0;
      }
    }
    t_.nonTraiteeS = false;
  }
  // No label of a variable may reach an item read after the walk.
  c.mRubLibVar = "";
  if (t_.premierPassageS == 1) return;
  // Status 5 pays its NBI and the entered back pay here, after its entered variables (the index
  // path's status block leaves it out).
  if (c.mStatut == 5) EtapeK();
  LignesFinS();
}

// A variable whose line failed leaves nothing of it to the next line.
void PasseHaut::FamilleApresErreurS() {
  if (!c_.ReprendSurErreur(etape_, [&] { FamilleS(); })) c_.RazLigne();
}

void PasseHaut::SelectionS() {
  Calc& c = c_;
  const int16_t i = t_.variable;
  if (EstSansRubrique(c.mNoRubrique)) {
    t_.sauteS = true;
    return;
  }
  if (CleEgale(c.mNoRubrique, 195)) {
    c.mCumul[14] = c.mVar[i].base;
    t_.sauteS = true;
    return;
  }
  t_.famille = FamilleDe(c.mNoRubrique);
  if (t_.premierPassageS == 1 && t_.famille != 20 && t_.famille != 21) {
    t_.sauteS = true;
    return;
  }
  c.mRubLibVar = c.mVar[i].libelle;
  Lit(c.mNoRubrique);
  t_.lueS = true;
  if (t_.lieeS) {
    t_.lieeS = false;
    c.mRubTypeSaisie = "1";
    c.mRubLibVar = "";
  }
  c.mGardeVariable = 0;
  if (c.mRubPOSRUB == "W" && CleCommencePar(c.mNoRubrique, "15") && c.mRubT4 > Currency() &&
      CharLeft(c.mRubBCOT, 1) == "0") {
    c.mGardeVariable = 1;
  }
  if (c.mRubPOSRUB != "B" || CleCommencePar(c.mNoRubrique, "149")) {
    t_.nonTraiteeS = true;
    c.mRubLibVar = "";
    return;
  }
  // The thirtieths keyword is not applied in this pass.
  if (Contient(c.mRubMETHODE, "/30")) c.mRubMETHODE = "";
  if (c.mMethodeRub10 != "NON" && !c.mRubMETHODE.empty()) {
    int16_t variable = i;
    int16_t ecrite = 0;
    c.MethodePlus(variable, ecrite);
    if (ecrite == 1) t_.sauteS = true;
  }
}

void PasseHaut::FamilleS() {
  Calc& c = c_;
  const int16_t i = t_.variable;
  if (t_.nonTraiteeS) return;
  c.mDtDebut = c.mVar[i].debut;
  c.mDtFin = c.mVar[i].fin;
  c.mLigneDivers = 0;
  if (!c.mVar[i].fonction.empty() || !c.mVar[i].ccout.empty()) {
    c.mLigneDivers = c.mVar[i].idVar;
  }
  // Days of the time-savings account: the entered days at the entered daily value, over value 1.
  if (Contient(c.mRubMETHODE, "CETJOUR")) {
    c.mBase = Currency();
    c.mTaux = 0;
    if (c.mRubTOUV != Currency()) {
      c.mMontant = Cur(Arrondi((c.mVar[i].base * c.mVar[i].taux) / c.mRubTOUV, 2));
      c.mRubLibelle = c.mRubLibelle + " (" + Variant(c.mVar[i].base).ToText() + " jour(s) à " +
                      Variant(c.mVar[i].taux).ToText() + "€)";
      c.mRubZO = 187;
      c.EcritLigne();
    }
    return;
  }
  if (!RegleFamilleS(t_.famille)) LigneStandardS();
}

// The standard line: a formula when neither base nor amount was entered, else the input type.
void PasseHaut::LigneStandardS() {
  Calc& c = c_;
  const int16_t i = t_.variable;
  if (c.mVar[i].montant + c.mVar[i].base == Currency()) {
    c.Methode_R(c.mVar[i].base, c.mVar[i].taux, c.mVar[i].montant);
    if (c.mPosRecherche > 0) {
      c.mPosRecherche = 0;
      c.EcritLigne();
      return;
    }
  }
  const std::string& type = c.mRubTypeSaisie;
  const bool formule = Contient(c.mRubCodes, "=");
  if (type == "4") {
    c.mMontant = c.mVar[i].montant;
    c.EcritLigne();
  } else if (type == "1") {
    if (c.mTaux == 0) c.mTaux = 1;
    if (formule) {
      LigneFormuleS();
      return;
    }
    if (c.mGardeVariable == 1) c.mRubTOUV = c.mRubTOUV - c.mRubT4;
    LigneTauxS();
  } else if (type == "5") {
    if (c.mTaux == 0) c.mTaux = 1;
    if (formule) {
      LigneFormuleS();
      return;
    }
    LigneTauxS();
  } else if (type == "2") {
    if (formule) {
      LigneFormuleS();
      return;
    }
    c.mDiviseurTaux = 1;
    LigneCommuneS();
  } else if (type == "3") {
    if (c.mVar[i].montant > Currency()) {
      c.mBase = c.mVar[i].base;
      c.mTaux = D(c.mVar[i].taux);
      c.mMontant = c.mVar[i].montant;
      // Item 7911 with value 4 = 1 is paid at the working-time share.
      if (CleEgale(c.mNoRubrique, 7911) && c.mRubT4 == Currency::FromInt(1)) {
        c.mMontant = Cur(Arrondi(D(c.mTabAgent[23]) * D(c.mMontant) / 100, 2));
      }
      c.EcritLigne();
    } else if (!c.mRubMETHODE.empty()) {
      // The method keywords shape the line from the entered values.
      c.mBase = c.mVar[i].base;
      c.mTaux = D(c.mVar[i].taux);
      c.mMontant = c.mVar[i].montant;
      c.EcritLigne();
    } else {
      LigneCommuneS();
    }
  } else {
    LigneIndiciaireS();
  }
}

void PasseHaut::LigneFormuleS() {
  Calc& c = c_;
  const int16_t i = t_.variable;
  c.mValeurMO = c.mVar[i].base;
  c.mIndiceCourant = c.mVar[i].taux > Currency() ? c.mVar[i].taux : c.mTabAgent[6];
  c.Methode_R(c.mVar[i].base, c.mVar[i].taux, c.mVar[i].montant);
  c.EcritLigne();
}

// The family-supplement and residence-allowance amounts that the status-5 hours lines gathered.
void PasseHaut::LignesFinS() {
  Calc& c = c_;
  etape_ = "S";
  if (c.mMontantSFT != Currency()) {
    Essaie([&] {
      c.mNoRubrique = Cle(17);
      c.mBase = c.mTabAgent[8];
      c.mMontant = c.mMontantSFT;
      c.LireRUBTab(c.mNoRubrique);
      c.mRangArticleTaxe = c.mParRub17;
      c.mRubMETHODE = "";
      c.mRubZO = 19;
      c.EcritLigne();
    });
  }
  if (c.mRub110Mt2 != Currency()) {
    Essaie([&] {
      c.mNoRubrique = Cle(c.mNoRubCalc110);
      c.mMontant = c.mRub110Mt2;
      c.LireRUBTab(c.mNoRubrique);
      c.mRangArticleTaxe = c.mParRub17;
      if (!c.mRub110Texte8.empty()) c.mRubLibelle = c.mRub110Texte8;
      c.mRubZO = 19;
      c.EcritLigne();
    });
  }
  bool residenceLue = false;
  if (c.mBaseResidence != Currency()) {
    Essaie([&] {
      Lit(Cle(16));
      residenceLue = true;
      // Below the floor index the base is brought up to it (an employee without index has no
      // floor to reach).
      if (c.mIndiceAgent > Currency() && c.mIndiceAgent < c.mParResidence) {
        c.mBaseResidence =
            Cur(Arrondi(D(c.mBaseResidence) * D(c.mParResidence) / D(c.mIndiceAgent), 2));
      }
      c.mRubZO = 18;
      c.mRangArticleTaxe = c.mParRub16f;
      c.mMontant = Cur(Arrondi(D(c.mBaseResidence) * D(c.mTauxResidence) / 100, 2));
      if (c.mBaseResidence > Currency()) {
        c.mBase = c.mBaseResidence;
        c.mTaux = D(c.mTauxResidence);
      }
      c.EcritLigne();
    });
  }
  if (c.mRappelResidence != Currency()) {
    Essaie([&] {
      // The back pay is the residence allowance's, also when no residence line was written.
      if (!residenceLue) Lit(Cle(16));
      c.mRubLibelle = "Rappel " + c.mRubLibelle;
      c.mRubZO = 18;
      c.mRangArticleTaxe = c.mParRub16f;
      c.mRubTTYPE = CharLeft(c.mRubTTYPE, 1) + "A" + CharMid(c.mRubTTYPE, 3);
      c.mMontant = c.mRappelResidence;
      c.EcritLigne();
    });
  }
}

}  // namespace remuvax
