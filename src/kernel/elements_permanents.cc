// The employee's standing elements before the lines are written: the walk that hands each element
// to the interpreter of its method, the addition of an element during that walk, the packing of the
// entered variables and the "PARAM=" clauses that set option digits and employee columns.
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "driver/calc.h"
#include "kernel/nom_procedure.h"
#include "runtime/cle_rubrique.h"
#include "runtime/text.h"
#include "runtime/utils_number.h"
#include "runtime/variant.h"
#include "runtime/vb_error.h"

namespace remuvax {

namespace {

// An element code read through its decimal text: character 1 the pass, characters 2-3 the method.
int16_t PassageDe(int16_t code) {
  return static_cast<int16_t>(Val(CharLeft(std::to_string(code), 1)));
}
int16_t MethodeDe(int16_t code) {
  return static_cast<int16_t>(Val(CharMid(std::to_string(code), 2, 2)));
}

// One clause of a "PARAM=" list, read before any of them is applied.
struct Clause {
  int cible = 0;
  int indice = 0;
  double valeur = 0;
};

}  // namespace

void Calc::TABLE2_METHODE() {
  TABLE2_METHODE([](const std::function<void()>& element) { element(); });
}

void Calc::TABLE2_METHODE(const std::function<void(const std::function<void()>&)>& garde) {
  const NomProcedure nomProcedure(mNomProcedure, "TABLE2_METHODE");
  for (int16_t i = 1; i <= kDernierElement; ++i) {
    garde([this, i] {
      if (IsExceptionTaux(mElemCode[i]).ToBool()) return;
      mValeurSaisie = mElemMontant[i];
      mNoRubrique = mElemRub[i];
      mSousCode = MethodeDe(mElemCode[i]);
      mPassageRub = PassageDe(mElemCode[i]);
      if (mPassageRub < 3 && !EstSansRubrique(mNoRubrique) &&
          NombreCle(mNoRubrique).value_or(1) > 0) {
        LireRUBTab(mNoRubrique);
        if (mRubPOSRUB == "C" && CharLength(TexteCle(mNoRubrique)) == 4) {
          // The contributions pass handles the element, with the same method.
          mElemCode[i] = static_cast<int16_t>(Val("3" + std::to_string(mSousCode)));
        }
      }
      if (mSousCode == 42) {
        MethodeZ();
      } else {
        MethodeAutre(i);
      }
      // The item as the interpreter mapped it: 1150 to 1159 are item 115.
      if (CleEgale(mNoRubrique, 115) && mElemCode[i] == 322) mElemCode[i] = 30;
      if (mTopElementPris == 1) {
        mElemCode[i] = 0;
        mElemRub[i] = Variant(int32_t{0});
        mElemMontant[i] = Currency();
      }
    });
  }
}

void Calc::AjouteRubTable2(const std::string& rubrique, Currency montant,
                           const std::string& methode, int16_t sansDoublon, const Variant& cle) {
  const Variant item(rubrique);
  if (sansDoublon != 0) {
    for (int k = 1; k <= kDernierElement; ++k) {
      if (ClesEgalesTexte(mElemRub[k], item)) return;
    }
  }
  int depart = 1;
  if (!(cle.IsString() && cle.string_value().empty()) && !cle.IsEmpty()) {
    for (int k = 1; k <= kDernierElement; ++k) {
      if (ClesEgales(mElemRub[k], cle)) {
        depart = k;
        break;
      }
    }
  }
  int cible = depart;
  while (cible < kDernierElement && !EmplacementLibre(mElemRub[cible])) ++cible;
  // A 41st element is refused with an error, so that its amount is not lost unseen.
  if (cible == kDernierElement && !EmplacementLibre(mElemRub[cible]) && !rubrique.empty()) {
    throw VbError(kErrSubscript, "Plus de " + std::to_string(kDernierElement) +
                                     " éléments permanents (rubrique " + rubrique + ")");
  }
  if (rubrique.empty()) return;
  // Slot 40 is never filled here: an element that would take it is left out, but said, with its
  // amount, as the 41st is.
  if (cible >= kDernierElement) {
    SignaleAuBulletin("Rubrique " + rubrique + " (montant " + Variant(montant).ToText() +
                      ") non ajoutée : plus de " + std::to_string(kDernierElement - 1) +
                      " éléments permanents");
    return;
  }
  mElemMontant[cible] = montant;
  mElemRub[cible] = item;
  const int m = EstNumerique(methode) ? CInt(Val(methode)) : CharCode(methode) - 48;
  mElemCode[cible] = CInt(m >= 10 ? mPassageRub * 100 + m : mPassageRub * 10 + m);
}

void Calc::CompacteVariables() {
  // The entries in use move up to 1..mNbVariables in their order; every other slot is emptied.
  mNbVariables = 0;
  for (int k = 1; k <= kDerniereVariable; ++k) {
    if (EmplacementLibre(mVar[k].rub)) {
      mVar[k] = {};
      continue;
    }
    const int n = ++mNbVariables;
    if (n < k) {
      mVar[n] = std::move(mVar[k]);
      mVar[k] = {};
    }
  }
}

void Calc::Type_URSSAF(const Variant& rubrique) {
  LireRUBTab(rubrique);
  if (CharLeft(mRubCodes, 6) != "PARAM=") return;
  const NomProcedure nomProcedure(mNomProcedure, "Type_URSSAF");
  std::string liste = CharMid(mRubMETHODE, 7) + ";";
  // Every clause is read first: one without value refuses the whole list, so that such a method
  // text changes nothing. One that can set nothing (an index outside the tables, a target other
  // than 2 or 3, a tail too short to be a clause) is left out, and said.
  const std::string cle = TexteCle(rubrique);
  auto ignoree = [&](const std::string& motif, const std::string& clause) {
    SignaleUneFois(
        "param " + cle + ";" + clause,
        "Paramètre " + motif + " ignoré dans la méthode de la rubrique " + cle + " : " + clause);
  };
  std::vector<Clause> clauses;
  while (CharLength(liste) >= 4) {
    const size_t fin = CharFind(liste, ";");
    mTempCy1 = Currency::FromInt(static_cast<int64_t>(fin));
    const std::string clause = CharLeft(liste, fin - 1);
    liste = CharMid(liste, fin + 1);
    Clause c;
    c.cible = static_cast<int>(Val(CharLeft(clause, 1)));
    c.indice = static_cast<int>(Val(CharMid(clause, 2, 2)));
    const std::string valeur = CharMid(clause, 5);
    if (EstNumerique(valeur)) {
      c.valeur = Val(valeur);
    } else if (const std::optional<double> infini = NombreTropGrand(valeur)) {
      // A number beyond a double ("1E400") is no letter: its clause overflows when it applies,
      // as one beyond the amount type ("1E308") does.
      c.valeur = *infini;
    } else if (valeur.empty()) {
      throw VbError(kErrInvalidArgument, "Paramètre sans valeur dans la méthode de la rubrique " +
                                             TexteCle(rubrique) + " : " + clause);
    } else {
      c.valeur = CharCode(valeur) - 48;
    }
    if (c.cible != 2 && c.cible != 3) {
      ignoree("de cible autre que 2 ou 3", clause);
      continue;
    }
    if (c.indice < 0 || c.indice > kDernierElement) {
      ignoree("hors limites (0 à " + std::to_string(kDernierElement) + ")", clause);
      continue;
    }
    clauses.push_back(c);
  }
  const std::string reste = TrimSpaces(ReplaceAll(liste, ";", ""));
  if (!reste.empty()) ignoree("incomplet", reste);
  for (const Clause& c : clauses) {
    if (c.cible == 2) {
      mCodesTable2[c.indice] = Variant(c.valeur).ToInteger();
    } else if (c.cible == 3) {
      mTabAgent[c.indice] = Currency::FromDouble(c.valeur);
      if (c.indice == 23 && mTabAgent[23] < Currency()) {
        // Priced as it stands, as a negative working time of the situation is, and said alike.
        SignaleAuBulletin(
            "Situation " + std::to_string(mIdSitu) +
            " : temps rémunéré négatif (PARAM=323=" + Variant(mTabAgent[23]).ToText() +
            " de la rubrique " + TexteCle(rubrique) + "), le traitement est calculé sur ce temps");
      }
    }
  }
}

}  // namespace remuvax
