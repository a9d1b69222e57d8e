// Reading single properties of catalogue pay items, the employee's rate overrides, article groups
// and position codes. A key the catalogue lacks reads as an empty item; keys 0 and "" mean no item.
#include <string>

#include "driver/calc.h"
#include "reference/rubriques_col.h"
#include "runtime/error_path.h"
#include "runtime/log.h"
#include "runtime/text.h"
#include "runtime/utils_number.h"
#include "runtime/variant.h"
#include "runtime/vb_error.h"

namespace remuvax {

namespace {

bool EstSansRubrique(const Variant& rubrique) {
  if (rubrique.IsEmpty() || rubrique.IsNull()) return true;
  if (rubrique.IsString()) return rubrique.string_value().empty();
  return rubrique.IsNumberKind() && rubrique.ToDouble() == 0;
}

std::string CleTexte(const Variant& rubrique) { return rubrique.ToInvariantText(); }

// Exact division by 100, rounded half to even at the fourth decimal.
Currency DivisePar100(Currency valeur) {
  int64_t raw = valeur.raw();
  int64_t quotient = raw / 100;
  int64_t reste = raw % 100;
  int64_t absReste = reste < 0 ? -reste : reste;
  if (absReste > 50 || (absReste == 50 && (quotient % 2 != 0))) quotient += raw < 0 ? -1 : 1;
  return Currency::FromRaw(quotient);
}

// The number formed by characters 2 and 3 of the decimal text of a code (0 when there are none).
int32_t SousCodeDe(int32_t code) {
  std::string texte = std::to_string(code);
  std::string milieu = CharMid(texte, 2, 2);
  std::optional<Currency> valeur = Currency::Parse(milieu);
  return valeur ? static_cast<int32_t>(valeur->raw() / Currency::kScale) : 0;
}

}  // namespace

std::shared_ptr<const Rubrique> Calc::RubriqueDe(const Variant& rubrique) {
  if (EstSansRubrique(rubrique)) return nullptr;
  if (!mRubriques) mRubriques = std::make_shared<RubriquesCol>();
  return mRubriques->RubriqueGet(CleTexte(rubrique));
}

Currency Calc::getTauxFromRubPerm(const Variant& rubrique, Currency valeur,
                                  const std::string& type) {
  return TrapVbErrorOr([&] { return "getTauxFromRubPerm: " + CleTexte(rubrique); }, valeur, [&] {
    if (rubrique.IsNumberKind() && rubrique.ToDouble() == 0) return valeur;
    const std::string cle = CleTexte(rubrique);
    for (int i = 1; i <= kDernierElement; ++i) {
      if (CleTexte(mElemRub[i]) != cle) continue;
      int32_t sousCode = SousCodeDe(mElemCode[i]);
      if ((type == "T" && sousCode == 36) || (type == "U" && sousCode == 37)) {
        return mElemMontant[i] * Currency::FromInt(100);
      }
    }
    return valeur;
  });
}

Currency Calc::getRUB_VAL(const Variant& rubrique, int16_t n, Currency defaut) {
  mNomProcedure = "getRUB_VAL";
  if (EstSansRubrique(rubrique)) return defaut;
  std::shared_ptr<const Rubrique> rub = RubriqueDe(rubrique);
  const Rubrique vide;
  const Rubrique& r = rub ? *rub : vide;
  Currency valeur;
  switch (n) {
    case 1: valeur = getTauxFromRubPerm(rubrique, r.TOUV, "U"); break;
    case 2: valeur = getTauxFromRubPerm(rubrique, r.TPAT, "T"); break;
    case 3: valeur = r.T3; break;
    case 4: valeur = r.T4; break;
    case 5: valeur = r.PREV; break;
    case 6: valeur = r.VAL6; break;
    case 7: valeur = r.VAL7; break;
    case 8: valeur = r.VAL8; break;
    case 9: valeur = r.VAL9; break;
    case 10: valeur = r.VAL10; break;
    default: valeur = defaut; break;
  }
  Currency quotient = DivisePar100(valeur);
  return quotient == Currency() ? defaut : quotient;
}

std::string Calc::GetMethodeRUB(const Variant& rubrique) {
  return TrapVbErrorOr([&] { return "GetMethodeRUB: " + CleTexte(rubrique); }, std::string(),
                       [&]() -> std::string {
    std::shared_ptr<const Rubrique> rub = RubriqueDe(rubrique);
    if (!rub) return "";
    return UpperCase(TrimSpaces(rub->METHODE + " " + rub->METHODE2));
  });
}

std::string Calc::getRUBTypeMontant(const Variant& rubrique) {
  mNomProcedure = "getRUBTypeMontant";
  std::shared_ptr<const Rubrique> rub = RubriqueDe(rubrique);
  return rub ? CharLeft(rub->TTYPE, 1) : "";
}

std::string Calc::getRUBPosRub(const Variant& rubrique) {
  mNomProcedure = "getRUBTypeMontant";
  std::shared_ptr<const Rubrique> rub = RubriqueDe(rubrique);
  return rub ? rub->POSRUB : "";
}

int16_t Calc::getRUBVersExceptDSN(const Variant& rubrique) {
  mNomProcedure = "getRUBTypeMontant";
  std::shared_ptr<const Rubrique> rub = RubriqueDe(rubrique);
  return rub && rub->VERSEXCEPTDSN ? -1 : 0;
}

std::string Calc::getgroupeArt(const std::string& groupe, const std::string& nomen,
                               const std::string& article) {
  mNomProcedure = "getgroupeArt";
  std::string resultat;
  try {
    if (!mRubriques) mRubriques = std::make_shared<RubriquesCol>();
    std::shared_ptr<GroupeArticle> g = mRubriques->GroupeArticleGet(groupe, nomen);
    if (!g || g->GROUPE.empty()) return resultat;
    if (g->ART_A1 == article) {
      if (!g->ART_A1.empty()) resultat = g->ART_R1;
    } else if (g->ART_A2 == article) {
      if (!g->ART_A2.empty()) resultat = g->ART_R2;
    } else {
      resultat = g->ART_R3.empty() ? article : g->ART_R3;
    }
  } catch (const VbError& e) {
    EcritLog(0, "getgroupeArt: " + e.description());
  }
  return resultat;
}

int16_t Calc::getPositionRub(const std::string& code, const std::string& rubrique) {
  std::string p = CharLeft(code, 1);
  std::string methode = GetMethodeRUB(Variant(rubrique));
  if (methode.find("POSITION_") != std::string::npos) {
    if (methode.find("POSITION_AVANT_VARIABLES") != std::string::npos) p = "1";
    if (methode.find("POSITION_APRES_VARIABLES") != std::string::npos) p = "2";
    if (methode.find("POSITION_CHARGES") != std::string::npos) p = "3";
    if (methode.find("POSITION_BAS") != std::string::npos) p = "4";
  }
  // The second character's code minus 48: "2A" gives 2 then 17. A code without second character
  // (a free slot) keeps the pass digit alone instead of failing the employee's load.
  std::string second = CharMid(code, 2, 1);
  std::string texte = p;
  if (!second.empty()) texte += std::to_string(CharCode(second) - 48);
  // Val reads the number the text starts with: "2-16" gives 2, "A1" gives 0.
  return Variant(Val(texte)).ToInteger();
}

Variant Calc::IsExceptionTaux(int16_t exception) const {
  int32_t sousCode = SousCodeDe(exception);
  return Variant(Currency::FromInt(sousCode == 36 || sousCode == 37 ? -1 : 0));
}

}  // namespace remuvax
