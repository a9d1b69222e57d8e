#include "reference/rubriques_col.h"

#include <array>
#include <exception>
#include <string>
#include <unordered_map>
#include <utility>

#include "runtime/db/schema.h"
#include "runtime/db/sql.h"
#include "runtime/error_path.h"
#include "runtime/log.h"
#include "runtime/text.h"
#include "runtime/vb_error.h"

namespace remuvax {
namespace {

const char kSeparateurGroupe[] = "\u00A3";  // "£"

std::string CleGroupe(std::string_view groupe, std::string_view nomen) {
  std::string key(groupe);
  key += kSeparateurGroupe;
  key += nomen;
  return key;
}

// The method texts of one enterprise's items: [0] order 1, [1] order 2. The first row of a key and
// order is the one kept, as a lookup reading only the first row would.
struct Methodes {
  std::array<std::string, 2> texte;
  std::array<bool, 2> lu{false, false};
};

// Method texts by key, matched as the databases compare the key in "CLERUB = '...'": without regard
// to letter case, and on MySQL without regard to trailing blanks either.
class MethodesParCle {
 public:
  explicit MethodesParCle(bool sans_blancs_finaux) : sans_blancs_finaux_(sans_blancs_finaux) {}
  Methodes& operator[](const std::string& cle) { return par_cle_[Normalise(cle)]; }
  const Methodes* Find(const std::string& cle) const {
    auto it = par_cle_.find(Normalise(cle));
    return it == par_cle_.end() ? nullptr : &it->second;
  }

 private:
  std::string Normalise(const std::string& cle) const {
    std::string_view v(cle);
    while (sans_blancs_finaux_ && !v.empty() && v.back() == ' ') v.remove_suffix(1);
    return UpperCase(v);
  }
  bool sans_blancs_finaux_;
  std::unordered_map<std::string, Methodes> par_cle_;
};

std::string SqlMethodes(int16_t ent) {
  return "SELECT CLERUB, NORDRE, METHODE FROM QIRGPRUBMETH WHERE IDENTREPRISE = " +
         std::to_string(ent) + " AND NORDRE IN (1, 2)";
}

// One query for every method text of the enterprise into `out`. A failure is logged and returns
// false: a catalogue without its methods would price its items without them.
bool LitMethodes(BaseDonnees& db, int16_t ent, MethodesParCle& out) {
  RowSet rs;
  if (!TrapVbError("PARUB GetMethode", [&] {
        rs = LoaderQuery(db, SqlMethodes(ent), "GetMethode :", kShortQueryTimeout);
      })) {
    return false;
  }
  for (; !rs.AtEnd(); rs.Next()) {
    SkipOnError([&] {
      const std::string cle = rs.Get("CLERUB").ToText();
      const int16_t ordre = rs.Get("NORDRE").ToInteger();
      if (ordre < 1 || ordre > 2) return;
      Methodes& m = out[cle];
      const size_t i = static_cast<size_t>(ordre - 1);
      if (m.lu[i]) return;
      m.lu[i] = true;
      const Variant& v = rs.Get("METHODE");
      m.texte[i] = v.IsNull() ? std::string() : v.ToText();
    });
  }
  return true;
}

std::string SqlRubriques(int16_t ent) {
  return std::string("SELECT ") + "  CLERUB,IDENTREPRISE,LIBELLE,GROUPE,ARTICLE " +
         ", TOUV_E,TPAT_E,T3_E,T4_E,PREV_E " + ", VAL6,VAL7,VAL8,VAL9,VAL10,ZO,ZP,ZB " +
         ", RUBLIE,POSRUB,ORDRE,XEMELIOS,MOT_DSU " + ", URSSAF,NUMEDIT,BCOT " +
         ", MOTIF_DSU,IDSENS,IDSAISIE,IDIMP,IDTYPMONTANT " + ", OBS2, VERSEXCEPTDSN  " +
         " FROM QIRGPRUB " + " WHERE IDENTREPRISE = " + std::to_string(ent);
}

// Each reader below is one statement of the row loop: a column that cannot be read or converted
// leaves its field as it was.
void LitTexte(const RowSet& rs, const char* col, std::string& field) {
  SkipOnError([&] {
    const Variant& v = rs.Get(col);
    if (!v.IsNull()) field = v.ToText();
  });
}

void LitMontant(const RowSet& rs, const char* col, Currency& field) {
  SkipOnError([&] {
    const Variant& v = rs.Get(col);
    if (!v.IsNull()) field = v.ToCurrency();
  });
}

// Catalogue cells C401 to C650 are stored as 401 to 650; anything outside 1 to 250 means no cell.
void NormaliseCellule(Currency& cell) {
  SkipOnError([&] {
    if (cell >= Currency::FromInt(400)) cell = cell - Currency::FromInt(400);
    if (cell < Currency::FromInt(1) || cell > Currency::FromInt(250)) cell = Currency();
  });
}

std::string CodeOuBlanc(const RowSet& rs, const char* col) {
  const Variant& v = rs.Get(col);
  return v.IsNull() ? std::string(" ") : v.ToText();
}

std::string TexteMethode(const MethodesParCle& methodes, const std::string& cle, size_t i) {
  const Methodes* m = methodes.Find(cle);
  return m ? m->texte[i] : std::string();
}

// A key longer than the payslip line's item column, stored by an older database whose catalogue
// key was wider: the item is loaded, but no payslip carrying it can be stored (the writer refuses
// it by name).
void SignaleCleTropLongue(const std::string& cle, int16_t entreprise) {
  const size_t largeur = ColumnWidth("QIRGPLIGNES", "NRUBRIQUE", 5);
  if (CharLength(cle) <= largeur) return;
  EcritLog(0, "PARUB LoadRubriques : la clé de la rubrique " + cle + " (entreprise " +
                  std::to_string(entreprise) + ") dépasse " + std::to_string(largeur) +
                  " caractères : aucun bulletin qui la porte ne peut être enregistré");
}

// Fills a new item; fields with no column (TRIERUB, MOTCLE, BASEREF, FOUR...) keep their defaults.
void RemplitRubrique(const RowSet& rs, const MethodesParCle& methodes, Rubrique& r) {
  SkipOnError([&] { r.CLERUB = rs.Get("CLERUB").ToText(); });
  LitTexte(rs, "LIBELLE", r.libelle);
  LitMontant(rs, "TOUV_E", r.TOUV);
  LitMontant(rs, "TPAT_E", r.TPAT);
  LitTexte(rs, "ARTICLE", r.ARTICLE);
  LitMontant(rs, "ZO", r.ZO);
  LitMontant(rs, "ZP", r.ZP);
  LitMontant(rs, "ZB", r.ZB);
  NormaliseCellule(r.ZO);
  NormaliseCellule(r.ZP);
  NormaliseCellule(r.ZB);
  LitTexte(rs, "BCOT", r.BCOT);
  LitMontant(rs, "T3_E", r.T3);
  LitMontant(rs, "T4_E", r.T4);
  LitTexte(rs, "URSSAF", r.URSSAF);
  LitMontant(rs, "PREV_E", r.PREV);
  SkipOnError([&] {
    const Variant& v = rs.Get("RUBLIE");
    if (v.IsNull() || (v.IsString() && v.string_value().empty()) || !v.IsNumeric()) return;
    r.RUBLIE = v.ToInteger();
  });
  LitMontant(rs, "VAL6", r.VAL6);
  LitMontant(rs, "VAL7", r.VAL7);
  LitMontant(rs, "VAL8", r.VAL8);
  LitMontant(rs, "VAL9", r.VAL9);
  LitMontant(rs, "VAL10", r.VAL10);
  LitTexte(rs, "POSRUB", r.POSRUB);
  LitTexte(rs, "ORDRE", r.ORDRE);
  SkipOnError([&] {
    const Variant& v = rs.Get("NUMEDIT");
    if (!v.IsNull()) r.NUMEDIT = v.ToInteger();
  });
  LitTexte(rs, "GROUPE", r.GROUPE);
  SkipOnError([&] { r.TTYPE = CodeOuBlanc(rs, "IDTYPMONTANT") + CodeOuBlanc(rs, "IDSENS"); });
  SkipOnError([&] { r.SAISIE = CodeOuBlanc(rs, "IDSAISIE") + CodeOuBlanc(rs, "IDIMP"); });
  r.METHODE = TexteMethode(methodes, r.CLERUB, 0);
  r.METHODE2 = TexteMethode(methodes, r.CLERUB, 1);
  SkipOnError([&] { r.OBS2 = CodeOuBlanc(rs, "OBS2"); });
  SkipOnError([&] {
    const Variant& v = rs.Get("VERSEXCEPTDSN");
    r.VERSEXCEPTDSN = v.IsNull() ? false : v.ToBool();
  });
}

}  // namespace

std::shared_ptr<Rubrique> RubriquesCol::RubriqueGet(const Variant& Index) const {
  if (Index.IsString()) return mCol.Get(Index.string_value());
  if (!Index.IsNumberKind()) return nullptr;
  try {
    return mCol.At(Index.ToLong());
  } catch (const VbError&) {
    return nullptr;
  }
}

std::shared_ptr<GroupeArticle> RubriquesCol::GroupeArticleGet(std::string_view sGroupe,
                                                              std::string_view sNomen) const {
  if (sGroupe.empty() || sNomen.empty()) return nullptr;
  return mColGroupes.Get(CleGroupe(sGroupe, sNomen));
}

bool RubriquesCol::LoadRubriques(BaseDonnees& pDatabase, int16_t pIdEntreprise) {
  IDENTREPRISE = pIdEntreprise;
  mCol.Clear();
  bool charge = false;
  if (TrapVbError("PARUB LoadRubriques", [&] {
        charge = LoadRubriquesEntreprise(pDatabase, pIdEntreprise) &&
                 LoadRubriquesEntreprise(pDatabase, 0);
        if (charge) {
          mColGroupes.Clear();
          LoadParubArt(pDatabase);
        }
      })) {
    if (charge) return true;
    // A part that failed has logged its own error; the catalogue as a whole failed too.
    EcritLog(0, "PARUB LoadRubriques : ");
  }
  // Leave no enterprise recorded, so the next payslip loads the catalogue again instead of
  // computing on a partial one.
  IDENTREPRISE = -1;
  return false;
}

void RubriquesCol::LoadParubArt(BaseDonnees& pDatabase) {
  const std::string sql = std::string("SELECT ") + " GROUPE, IDNOMEN " + ", ART_A1, ART_A2 " +
                          ", ART_R1, ART_R2, ART_R3" + " FROM QIRGPRUBART";
  RowSet rs = LoaderQuery(pDatabase, sql, "LoadParubARt :", kLongQueryTimeout);
  for (; !rs.AtEnd(); rs.Next()) {
    auto g = std::make_shared<GroupeArticle>();
    LitTexte(rs, "GROUPE", g->GROUPE);
    LitTexte(rs, "IDNOMEN", g->NOMEN);
    LitTexte(rs, "ART_A1", g->ART_A1);
    LitTexte(rs, "ART_A2", g->ART_A2);
    LitTexte(rs, "ART_R1", g->ART_R1);
    LitTexte(rs, "ART_R2", g->ART_R2);
    LitTexte(rs, "ART_R3", g->ART_R3);
    mColGroupes.Add(g, CleGroupe(g->GROUPE, g->NOMEN));
  }
}

bool RubriquesCol::LoadRubriquesEntreprise(BaseDonnees& pDatabase, int16_t pIdEntreprise) {
  RowSet rs;
  if (!TrapVbError("PARUB LoadRubriquesEntreprise", [&] {
        rs = LoaderQuery(pDatabase, SqlRubriques(pIdEntreprise),
                         "LoadRubriquesEntreprise :", kLongQueryTimeout);
      })) {
    return false;
  }
  MethodesParCle methodes(pDatabase.dbpbrand() == kBrandMySql);
  if (!LitMethodes(pDatabase, pIdEntreprise, methodes)) return false;
  for (; !rs.AtEnd(); rs.Next()) {
    // A row whose key cannot be read could never be looked up: it is left out.
    bool a_charger = false;
    SkipOnError([&] { a_charger = !RubriqueExiste(rs.Get("CLERUB").ToText()); });
    if (!a_charger) continue;
    auto r = std::make_shared<Rubrique>();
    RemplitRubrique(rs, methodes, *r);
    SignaleCleTropLongue(r->CLERUB, pIdEntreprise);
    AjouteRubrique(r);
  }
  return true;
}

std::string RubriquesCol::GetMethode(BaseDonnees& pDatabase, int16_t pIdEntreprise,
                                     const std::string& sCleRub, int16_t nOrdre) {
  return TrapVbErrorOr("PARUB GetMethode", std::string(), [&]() -> std::string {
    const std::string sql = std::string("SELECT METHODE") + " FROM QIRGPRUBMETH" +
                            " WHERE CLERUB = " + SqlChaine(sCleRub) +
                            " AND IDENTREPRISE = " + std::to_string(pIdEntreprise) +
                            " AND NORDRE = " + std::to_string(nOrdre);
    RowSet rs = LoaderQuery(pDatabase, sql, "GetMethode :", kShortQueryTimeout);
    if (rs.AtEnd()) return "";
    const Variant& v = rs.Get("METHODE");
    return v.IsNull() ? std::string() : v.ToText();
  });
}

}  // namespace remuvax
