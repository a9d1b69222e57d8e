// The current pay item (LireRUBTab) and the readers of single properties of catalogue pay items,
// the employee's rate overrides, article groups and position codes. A key the catalogue lacks reads
// as an empty item; keys 0 and "" mean no item.
#include <array>
#include <charconv>
#include <optional>
#include <string>

#include "driver/calc.h"
#include "employee/agent.h"
#include "kernel/nom_procedure.h"
#include "reference/rubriques_col.h"
#include "runtime/cle_rubrique.h"
#include "runtime/error_path.h"
#include "runtime/log.h"
#include "runtime/text.h"
#include "runtime/utils_number.h"
#include "runtime/utils_string.h"
#include "runtime/variant.h"
#include "runtime/vb_error.h"

namespace remuvax {

namespace {

constexpr const char* kBcotSansCumul = "000000000000000";

// Items whose link names a base of its own: the link is dropped and the item's base reference
// becomes that item.
constexpr std::array<int16_t, 5> kRubriquesBaseLiee = {1210, 2201, 2251, 2281, 11092};

// The number formed by characters 2 and 3 of the decimal text of a code (0 when there are none).
int32_t SousCodeDe(int32_t code) {
  // Read for every standing item at every item read: the digits are taken where they are, without
  // building texts. The 2nd and 3rd characters of the decimal text (a sign counts as one) are
  // always digits; a one-character text has none (0).
  char texte[16];
  const auto fin = std::to_chars(texte, texte + sizeof texte, code).ptr;
  const auto longueur = fin - texte;
  if (longueur <= 1) return 0;
  if (longueur == 2) return texte[1] - '0';
  return (texte[1] - '0') * 10 + (texte[2] - '0');
}

// Character `position` (1-based) of the text replaced by `par`; an empty replacement or a position
// past the end changes nothing, as the language's Mid statement.
std::string RemplaceCaractere(const std::string& texte, size_t position, const std::string& par) {
  if (par.empty() || position < 1 || position > CharLength(texte)) return texte;
  return CharLeft(texte, position - 1) + CharLeft(par, 1) + CharMid(texte, position + 1);
}

// The item's article resolved against the salary-tax article (characters 9 to 16 of the article
// slots): "?" in position 3 or 4 takes the tax article's character when the characters before it
// agree, else the whole tax article; "#" in position 4 keeps only articles of the 6411 family.
std::string ResoutJokers(std::string article, const std::string& articleTaxe) {
  // Most articles carry no wildcard: nothing to resolve.
  if (article.find_first_of("?#") == std::string::npos) return article;
  const std::string taxe = CharMid(articleTaxe, 9, 8);
  if (CharMid(article, 3, 1) == "?") {
    if (CharLeft(article, 2) == CharMid(articleTaxe, 9, 2)) {
      article = RemplaceCaractere(article, 3, CharMid(articleTaxe, 11, 1));
    } else {
      article = taxe;
    }
  }
  if (CharMid(article, 4, 1) == "#") {
    article = RemplaceCaractere(article, 4, "?");
    if (CharMid(articleTaxe, 9, 4) != "6411") article = "";
  }
  if (CharMid(article, 4, 1) == "?") {
    if (CharLeft(article, 3) == CharMid(articleTaxe, 9, 3)) {
      article = RemplaceCaractere(article, 4, CharMid(articleTaxe, 12, 1));
    } else {
      article = taxe;
    }
  }
  return article;
}

// An article whose wildcards, read as 0, leave no number (or the number 0) is no article.
bool ArticleValide(const std::string& article) {
  if (article.find_first_of("?#") == std::string::npos) {
    std::optional<double> valeur = ParseNumber(article);
    return valeur && *valeur != 0;
  }
  std::string copie = article;
  if (CharMid(copie, 3, 1) == "?") copie = RemplaceCaractere(copie, 3, "0");
  if (CharMid(copie, 4, 1) == "#") copie = RemplaceCaractere(copie, 4, "0");
  if (CharMid(copie, 4, 1) == "?") copie = RemplaceCaractere(copie, 4, "0");
  std::optional<double> valeur = ParseNumber(copie);
  return valeur && *valeur != 0;
}

// The empty record an item the catalogue lacks reads as (built once: it holds some forty texts).
const Rubrique& RubriqueVide() {
  static const Rubrique vide;
  return vide;
}

}  // namespace

std::shared_ptr<const Rubrique> Calc::RubriqueDe(const Variant& rubrique) {
  if (EstSansRubrique(rubrique)) return nullptr;
  if (!mRubriques) mRubriques = std::make_shared<RubriquesCol>();
  return mRubriques->RubriqueGet(TexteCle(rubrique));
}

void Calc::LireRUBTab(const Variant& rubrique) {
  const NomProcedure nomProcedure(mNomProcedure, "LireRUBTab");
  if (EstSansRubrique(rubrique)) return;
  std::shared_ptr<const Rubrique> rub = RubriqueDe(rubrique);
  mRubORDRE = "";
  // An item the catalogue lacks is read as the empty record: callers recognise it by its empty
  // label.
  if (!rub) EcritLog(2, "LireRUBTab : rubrique " + TexteCle(rubrique) + " absente du catalogue");
  const Rubrique& r = rub ? *rub : RubriqueVide();

  mRubLibelle = r.libelle;
  mRubTOUV = getTauxFromRubPerm(rubrique, r.TOUV, "U");
  mRubTPAT = getTauxFromRubPerm(rubrique, r.TPAT, "T");
  mRubSAISIE = r.SAISIE;
  mRubTTYPE = r.TTYPE;
  mRubArticle = r.ARTICLE;
  mRubZO = CInt(r.ZO);
  mRubZP = CInt(r.ZP);
  mRubZB = CInt(r.ZB);
  mRubFOUR = r.FOUR;
  mRubBCOT = CompleteDroite(r.BCOT, 15);
  mRubT3 = r.T3;
  mRubT4 = r.T4;
  mRubURSSAF = r.URSSAF;
  mRubPREV = r.PREV;
  mRubVAL6 = r.VAL6;
  mRubVAL7 = r.VAL7;
  mRubVAL8 = r.VAL8;
  mRubVAL9 = r.VAL9;
  mRubVAL10 = r.VAL10;
  mRubRUBLIE = r.RUBLIE;
  mRubBASEREF = r.BASEREF;
  mRubBASEREFNEG = r.BASEREFNEG;
  mRubMETHODE = r.METHODE;
  mRubMETHODE2 = r.METHODE2;
  mRubPOSRUB = r.POSRUB;
  mRubORDRE = r.ORDRE;
  mRubMOTCLE = r.MOTCLE;
  mRubTRIERUB = r.TRIERUB;
  mRubNUMEDIT = r.NUMEDIT;
  mRubOBS2 = r.OBS2;
  if (!mRubLibVar.empty()) mRubLibelle = mRubLibVar;

  // Links: an item linked to itself has no link; a link to an item that carries a base of its own
  // makes that item the base reference instead.
  if (CleEgale(rubrique, mRubRUBLIE)) mRubRUBLIE = 0;
  for (int16_t liee : kRubriquesBaseLiee) {
    if (mRubRUBLIE == liee) {
      mRubRUBLIE = 0;
      mRubBASEREF = std::to_string(liee);
    }
  }

  // The catalogue holds rates multiplied by 100.
  mRubTOUV = DiviseEnDouble(mRubTOUV, 100);
  mRubTPAT = DiviseEnDouble(mRubTPAT, 100);
  mRubT3 = DiviseEnDouble(mRubT3, 100);
  mRubT4 = DiviseEnDouble(mRubT4, 100);
  mRubPREV = DiviseEnDouble(mRubPREV, 100);

  // Methods 5 to 8 are input types, not method texts.
  mRubTypeSaisie = CharLeft(mRubSAISIE, 1);
  if (r.METHODE == "5" || r.METHODE == "6" || r.METHODE == "7" || r.METHODE == "8") {
    mRubTypeSaisie = r.METHODE;
    mRubMETHODE = "";
  }
  mRubCodes = UpperCase(TrimSpaces(mRubMETHODE + " " + mRubMETHODE2));
  mRubMETHODE = UpperCase(TrimSpaces(mRubMETHODE));
  mRubMETHODE2 = UpperCase(TrimSpaces(mRubMETHODE2));

  // "+TIT" items feed the running totals for titular staff only, "-TIT" items for the others only.
  const bool titulaire = mStatut == 1;
  if ((CharFind(mRubCodes, "+TIT") != 0 && !titulaire) ||
      (CharFind(mRubCodes, "-TIT") != 0 && titulaire)) {
    mRubBCOT = kBcotSansCumul;
  }
  if (TrimSpaces(mRubBCOT).empty()) mRubBCOT = kBcotSansCumul;

  // Article: the employee's group may replace it; wildcards resolve against the salary-tax article;
  // its 8-character slot in mArticleTaxe (added when new) gives the line's article rank.
  const std::string groupe =
      getgroupeArt(r.GROUPE, mNomen, mAgent ? mAgent->mARTICLE : std::string());
  if (!groupe.empty()) mRubArticle = groupe;
  if (!ArticleValide(mRubArticle)) mRubArticle = "";
  mRubArticle = TrimSpaces(CharLeft(mRubArticle, 8));
  mRubArticle = ResoutJokers(mRubArticle, mArticleTaxe);
  if (CharLength(mRubArticle) >= 3) {
    const std::string slot = CompleteDroite(mRubArticle, 8);
    size_t position = CharFind(mArticleTaxe, slot);
    if (position == 0) {
      mArticleTaxe += CompleteDroite(CharLeft(mRubArticle, 8), 8);
      position = CharFind(mArticleTaxe, slot);
    }
    mRangArticleTaxe = CInt(static_cast<double>(position + 7) / 8);
  } else {
    mRangArticleTaxe = 2;
  }

  // Hours items count as plain amounts and add their base to the hours cell.
  if (CharLeft(mRubTTYPE, 1) == "H") {
    mRubTTYPE = "N" + CharMid(mRubTTYPE, 2);
    mRubZHeures = 14;
  } else {
    mRubZHeures = 0;
  }
  // A label ending in "###" to "########" carries the item's rounding mask (a label whose last
  // character is no "#" has none).
  const size_t dernier = mRubLibelle.find_last_not_of(' ');
  const bool masque_possible = dernier != std::string::npos && mRubLibelle[dernier] == '#';
  for (size_t n = 8; masque_possible && n >= 3; --n) {
    const std::string masque(n, '#');
    if (CharRight(TrimSpaces(mRubLibelle), n) == masque) {
      mRubORDRE = masque;
      const size_t longueur = CharLength(mRubLibelle);
      mRubLibelle = TrimSpaces(CharLeft(mRubLibelle, longueur > n ? longueur - n : 0));
    }
  }
}

Currency Calc::getTauxFromRubPerm(const Variant& rubrique, Currency valeur,
                                  const std::string& type) {
  return TrapVbErrorOr([&] { return "getTauxFromRubPerm: " + TexteCle(rubrique); }, valeur,
                       [&] {
                         if (rubrique.IsNumberKind() && rubrique.ToDouble() == 0) return valeur;
                         // Only sub-code 36 sets the employer's rate, 37 the employee's: any other
                         // type reads none.
                         const int32_t voulu = type == "T" ? 36 : type == "U" ? 37 : -1;
                         if (voulu < 0) return valeur;
                         // Run twice at every item read, for the 40 standing items: the cheap
                         // sub-code first, the key's text only for the items that carry a rate (the
                         // first such item of the key wins, as before).
                         std::optional<std::string> cle;
                         for (int i = 1; i <= kDernierElement; ++i) {
                           if (SousCodeDe(mElemCode[i]) != voulu) continue;
                           if (!cle) cle = TexteCle(rubrique);
                           if (TexteCle(mElemRub[i]) == *cle)
                             return mElemMontant[i] * Currency::FromInt(100);
                         }
                         return valeur;
                       });
}

Currency Calc::getRUB_VAL(const Variant& rubrique, int16_t n, Currency defaut) {
  const NomProcedure nomProcedure(mNomProcedure, "getRUB_VAL");
  if (EstSansRubrique(rubrique)) return defaut;
  std::shared_ptr<const Rubrique> rub = RubriqueDe(rubrique);
  const Rubrique& r = rub ? *rub : RubriqueVide();
  Currency valeur;
  switch (n) {
    case 1:
      valeur = getTauxFromRubPerm(rubrique, r.TOUV, "U");
      break;
    case 2:
      valeur = getTauxFromRubPerm(rubrique, r.TPAT, "T");
      break;
    case 3:
      valeur = r.T3;
      break;
    case 4:
      valeur = r.T4;
      break;
    case 5:
      valeur = r.PREV;
      break;
    case 6:
      valeur = r.VAL6;
      break;
    case 7:
      valeur = r.VAL7;
      break;
    case 8:
      valeur = r.VAL8;
      break;
    case 9:
      valeur = r.VAL9;
      break;
    case 10:
      valeur = r.VAL10;
      break;
    default:
      valeur = defaut;
      break;
  }
  Currency quotient = DiviseEnDouble(valeur, 100);
  return quotient == Currency() ? defaut : quotient;
}

std::string Calc::GetMethodeRUB(const Variant& rubrique) {
  return TrapVbErrorOr([&] { return "GetMethodeRUB: " + TexteCle(rubrique); }, std::string(),
                       [&]() -> std::string {
                         std::shared_ptr<const Rubrique> rub = RubriqueDe(rubrique);
                         if (!rub) return "";
                         return UpperCase(TrimSpaces(rub->METHODE + " " + rub->METHODE2));
                       });
}

std::string Calc::getRUBTypeMontant(const Variant& rubrique) {
  const NomProcedure nomProcedure(mNomProcedure, "getRUBTypeMontant");
  std::shared_ptr<const Rubrique> rub = RubriqueDe(rubrique);
  return rub ? CharLeft(rub->TTYPE, 1) : "";
}

std::string Calc::getRUBLibelle(const Variant& rubrique) {
  const NomProcedure nomProcedure(mNomProcedure, "getRUBLibelle");
  std::shared_ptr<const Rubrique> rub = RubriqueDe(rubrique);
  return rub ? rub->libelle : "";
}

std::string Calc::getRUBPosRub(const Variant& rubrique) {
  const NomProcedure nomProcedure(mNomProcedure, "getRUBTypeMontant");
  std::shared_ptr<const Rubrique> rub = RubriqueDe(rubrique);
  return rub ? rub->POSRUB : "";
}

int16_t Calc::getRUBVersExceptDSN(const Variant& rubrique) {
  const NomProcedure nomProcedure(mNomProcedure, "getRUBTypeMontant");
  std::shared_ptr<const Rubrique> rub = RubriqueDe(rubrique);
  return rub && rub->VERSEXCEPTDSN ? -1 : 0;
}

std::string Calc::getgroupeArt(const std::string& groupe, const std::string& nomen,
                               const std::string& article) {
  const NomProcedure nomProcedure(mNomProcedure, "getgroupeArt");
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
