// The script variables of a pay item's formula. Before each evaluation the script engine is reset
// and given the values a formula may name: a fixed list taken from the calculation state, then the
// variables whose names the formula text itself holds (cumulative cells, lines already computed on
// this payslip, stored lines of the year's earlier payslips).
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "driver/calc.h"
#include "kernel/nom_procedure.h"
#include "reference/periode.h"
#include "runtime/db/base_donnees.h"
#include "runtime/db/odbc.h"
#include "runtime/db/sql.h"
#include "runtime/log.h"
#include "runtime/script/ms_script.h"
#include "runtime/text.h"
#include "runtime/utils_number.h"
#include "runtime/utils_string.h"
#include "runtime/variant.h"
#include "runtime/vb_error.h"

namespace remuvax {
namespace {

// One statement of the binding: a definition that fails leaves its variable undefined (a formula
// naming it reads it as empty, 0) and the binding goes on with the next one.
template <typename Statement>
void Reprend(Statement&& statement) {
  try {
    statement();
  } catch (const VbError&) {
  }
}

// The whole number the last `chiffres` characters of a taken name spell, as the language's Val
// reads them ("05", "5 " and " 5" all give 5; "_A" gives 0), rounded as an index is.
int32_t NumeroFinal(std::string_view nom, size_t chiffres) {
  double v = Val(CharRight(nom, chiffres));
  if (!(v > -100000 && v < 100000)) return 0;
  return static_cast<int32_t>(std::nearbyint(v));
}

// `n` characters of the text from byte offset `debut` (fewer at its end).
std::string Prend(const std::string& texte, size_t debut, size_t n) {
  return CharLeft(std::string_view(texte).substr(debut), n);
}

// The key text of a computed line, as the line queries compare it: a number without decimals, a
// text key unchanged, trimmed.
std::string TexteLigne(const Variant& cle) {
  if (cle.IsEmpty() || cle.IsNull()) return "";
  if (cle.IsString()) return TrimSpaces(cle.string_value());
  return TrimSpaces(FormatPoint(cle, "0"));
}

// The item of a name taken from the formula: its text converted to a number when it reads as one
// (the text 0115 is item 115), else the text itself.
Variant RubriqueDuTexte(const std::string& texte) {
  if (EstNumerique(texte)) {
    if (std::optional<double> n = ParseNumber(texte)) return Variant(*n);
  }
  return Variant(texte);
}

// The item's key as the stored lines hold it: a number without leading zeros, a text unchanged.
std::string CleStockee(const Variant& rubrique) { return rubrique.ToInvariantText(); }

constexpr const char* kSqlHistorique =
    "select  MONTOUV,MONTPAT,BASEOUV,BASEPAT,IDPERIODE  from QIRGPLIGNES, QIRGPERIOD "
    " WHERE QIRGPLIGNES.IDSITU = ? AND QIRGPLIGNES.IDPERIODE = QIRGPERIOD.ID "
    " AND QIRGPERIOD.AA = ? AND QIRGPLIGNES.NRUBRIQUE = ? "
    " order by QIRGPERIOD.MM desc, QIRGPLIGNES.ID";

// Lines of this payslip whose key is the item. A name taken from a formula is an identifier, so it
// never holds a pattern character ("*", "?", "#", "[", "|"): the patterns of the line queries come
// down to comparing the trimmed keys.
Currency SommeLignesCalculees(const Tab<Variant, kDerniereLigne>& cles,
                              const Tab<Currency, kDerniereLigne>& valeurs, int16_t nbLignes,
                              const Variant& rubrique, bool derniere) {
  const std::string cle =
      TrimSpaces(rubrique.IsString() ? rubrique.string_value() : rubrique.ToText());
  Currency somme;
  for (int16_t n = 1; n <= nbLignes; ++n) {
    if (TexteLigne(cles[n]) != cle) continue;
    somme = derniere ? valeurs[n] : somme + valeurs[n];
  }
  return somme;
}

// The stored lines of the item in this year's earlier payslips, read once per payslip: every
// formula of the payslip that names the item afterwards takes the same sums.
const HistoriqueRubrique& HistoriqueDe(std::map<std::string, HistoriqueRubrique>& cache,
                                       BaseDonnees* db, const Periode* periode, int32_t idSitu,
                                       const Variant& rubrique, const char* procedure) {
  const std::string cle = CleStockee(rubrique);
  auto trouve = cache.find(cle);
  if (trouve != cache.end()) return trouve->second;
  HistoriqueRubrique h;
  try {
    if (db == nullptr || periode == nullptr) throw VbError(kErrObjectNotSet);
    std::vector<Param> params;
    params.push_back(Param{"IDSITU", ParamKind::kInteger, Variant(idSitu)});
    params.push_back(Param{"AA", ParamKind::kInteger, Variant(periode->AA)});
    params.push_back(Param{"NRUBRIQUE", ParamKind::kText, Variant(cle)});
    RowSet rs =
        LoaderQuery(*db, kSqlHistorique, params, std::string(procedure) + " :", kShortQueryTimeout);
    for (; !rs.AtEnd(); rs.Next()) {
      const Currency montOuv = getRsColMontant(rs, "MONTOUV");
      const Currency montPat = getRsColMontant(rs, "MONTPAT");
      const Currency baseOuv = getRsColMontant(rs, "BASEOUV");
      const Currency base = baseOuv != Currency() ? baseOuv : getRsColMontant(rs, "BASEPAT");
      const int64_t idPeriode = getRsColMontant(rs, "IDPERIODE").raw() / Currency::kScale;
      // The payslip being calculated may have been stored before: its own lines are not history.
      if (idPeriode == periode->IdPeriode) continue;
      h.montantOuvAnnee += montOuv;
      h.baseAnnee += base;
      h.montantPatAnnee += montPat;
      if (idPeriode == periode->IdPeriodePrec) {
        h.montantOuvPrec = montOuv;
        h.basePrec = base;
        h.montantPatPrec = montPat;
      }
    }
    h.lu = true;
  } catch (const VbError& e) {
    EcritLog(0, std::string("P") + procedure + " : " + e.description());
  }
  return cache.emplace(cle, h).first->second;
}

}  // namespace

void Calc::CalcScriptInit() {
  const NomProcedure nomProcedure(mNomProcedure, "CalcScriptInit");
  // The marker ">0" anywhere in the text (the first one) asks for a result of at least 0; it is cut
  // out before the text is evaluated, also where it was written as a comparison (IIF(SB>0, ...)).
  size_t marqueur = mRubCodes.find(">0");
  if (marqueur != std::string::npos) {
    const char suivant = marqueur + 2 < mRubCodes.size() ? mRubCodes[marqueur + 2] : ' ';
    if ((suivant >= '0' && suivant <= '9') || suivant == '.' || suivant == ',') {
      EcritLog(2, "CalcScriptInit : rubrique " + mNoRubrique.ToInvariantText() +
                      " : le marqueur >0 est retiré d'une comparaison : " + mRubCodes);
    }
    mRubCodes.erase(marqueur, 2);
    mTopPositif = 1;
  } else {
    mTopPositif = 0;
  }
  mFormule = mRubCodes;
  if (mFormule.empty()) return;

  // A fresh engine for every formula: nothing an earlier formula defined can leak into this one.
  Reprend([] { InitScript(); });

  const Currency moisCourant = Currency::FromInt(NumeroFinal(mCleMois, 2));
  const struct {
    const char* nom;
    Currency valeur;
  } fixes[] = {
      {"INDICE100", mValeurIndice100},
      {"HMENS", mTabAgent[2]},
      {"SI", mCumul[11]},
      {"NBI", mCumul[82]},
      {"IMN", mTabAgent[6]},
      {"IMNP", mAncInd},
      {"TP", mCumul[93]},
      {"GREVE", mMontantGreve},
      {"NB", mCumul[82]},
      {"RE", mCumul[21] + mCumul[20]},
      {"SB", mCumul[10]},
      {"SP", mCumul[10] - mEcartMontantOuv},
      {"SM", mValeurSM},
      {"IND", mCumulMotCleIND},
      {"SS", mCumul[16] + mCumul[15]},
      {"MO", mValeurMO},
      {"IR", mCumul[18]},
      {"SF", mCumul[19]},
      {"GR", mCumul[100]},
      {"HS", mCumul[35] + mCumul[34] + mCumul[33]},
      {"HN", mCumul[34]},
      {"HD", mCumul[35]},
      {"TH", mValeurTH},
      {"V1", mRubTOUV},
      {"V2", mRubTPAT},
      {"V3", mRubT3},
      {"V4", mRubT4},
      {"V5", mRubPREV},
      {"ENF", mValeurENF},
      {"MOIS", moisCourant},
      {"SI_AN", CumulAnnee(11)},
      {"NBI_AN", CumulAnnee(82)},
      {"NB_AN", CumulAnnee(82)},
      {"IND_AN", CumulAnnee(27)},
      {"RE_AN", CumulAnnee(21) + CumulAnnee(20)},
      {"SB_AN", CumulAnnee(10)},
      {"SS_AN", CumulAnnee(16) + CumulAnnee(15)},
      {"IR_AN", CumulAnnee(18)},
      {"SF_AN", CumulAnnee(19)},
      {"GR_AN", CumulAnnee(100)},
      {"HS_AN", CumulAnnee(35) + CumulAnnee(34) + CumulAnnee(33)},
  };
  for (const auto& f : fixes) Reprend([&] { ScriptAffecte(f.nom, f.valeur); });

  // Every operand is delimited by blanks in the scanned copy, so a name ends at the first blank.
  for (const char* op : {"+", "-", "/", "*", ")", "("}) {
    mFormule = ReplaceAll(mFormule, op, std::string(" ") + op + " ");
  }

  auto pour_chaque = [this](std::string_view prefixe, auto&& traite) {
    size_t p = mFormule.find(prefixe);
    while (p != std::string::npos) {
      size_t suite = traite(p);
      p = mFormule.find(prefixe, suite);
    }
  };

  // T4_ANnn: year-to-date cell nn; T4nn: this month's cell nn (a T4_AN name meets the T4 scan too,
  // where "_A" is no number).
  pour_chaque("T4_AN", [&](size_t p) {
    const std::string nom = Prend(mFormule, p, 7);
    const int32_t nn = NumeroFinal(nom, 2);
    if (nn > 0 && nn < 100) Reprend([&] { ScriptAffecte(nom, CumulAnnee(nn)); });
    return p + nom.size();
  });
  pour_chaque("T4", [&](size_t p) {
    const std::string nom = Prend(mFormule, p, 4);
    const int32_t nn = NumeroFinal(nom, 2);
    if (nn > 0 && nn < 100) Reprend([&] { ScriptAffecte(nom, mCumul[nn]); });
    return p + nom.size();
  });

  // R_, B_, P_ families: the item is the text after the prefix (at most 5 characters).
  auto famille = [&](std::string_view prefixe, auto&& defini) {
    pour_chaque(prefixe, [&](size_t p) {
      std::string jeton = Prend(mFormule, p, prefixe.size() + 5);
      const size_t taille = jeton.size();
      if (size_t blanc = jeton.find(' '); blanc != std::string::npos) jeton.resize(blanc);
      const std::string texte =
          TrimSpaces(std::string_view(jeton).substr(std::min(prefixe.size(), jeton.size())));
      Reprend([&] { defini(jeton, RubriqueDuTexte(texte), texte); });
      return p + taille;
    });
  };
  famille("R_EC_", [&](const std::string& jeton, const Variant& rub, const std::string&) {
    ScriptAffecte(jeton, SommeLignesCalculees(mLigRub, mLigMontOuv, mNbLignes, rub, false));
  });
  famille("R_AN_", [&](const std::string&, const Variant& rub, const std::string& texte) {
    LoadPALIGNE_RUB(rub, texte);
  });
  famille("R_PR_", [&](const std::string&, const Variant& rub, const std::string& texte) {
    LoadPALIGNE_RUB(rub, texte);
  });
  famille("B_EC_", [&](const std::string& jeton, const Variant& rub, const std::string&) {
    ScriptAffecte(jeton, SommeLignesCalculees(mLigRub, mLigBaseOuv, mNbLignes, rub, true));
  });
  famille("B_AN_", [&](const std::string&, const Variant& rub, const std::string& texte) {
    LoadPALIGNE_BAS(rub, texte);
  });
  famille("B_PR_", [&](const std::string&, const Variant& rub, const std::string& texte) {
    LoadPALIGNE_BAS(rub, texte);
  });
  famille("P_EC_", [&](const std::string& jeton, const Variant& rub, const std::string&) {
    ScriptAffecte(jeton, SommeLignesCalculees(mLigRub, mLigMontPat, mNbLignes, rub, false));
  });
  famille("P_AN_", [&](const std::string&, const Variant& rub, const std::string& texte) {
    LoadPALIGNE_PAT(rub, texte);
  });
  famille("P_PR_", [&](const std::string&, const Variant& rub, const std::string& texte) {
    LoadPALIGNE_PAT(rub, texte);
  });

  // C_EC_nnn, C_AN_nnn, C_PR_nnn: cell n of this month, of the year to date, of the previous month,
  // named by its column 400 + n (C_EC_410) or by n itself (C_EC_010).
  auto cellule = [&](std::string_view prefixe, auto&& cellules) {
    pour_chaque(prefixe, [&](size_t p) {
      const std::string nom = Prend(mFormule, p, 8);
      int32_t n = NumeroFinal(nom, 3);
      if (n >= 400) n -= 400;
      if (n > 0 && n <= kDerniereCellule) Reprend([&] { ScriptAffecte(nom, cellules(n)); });
      return p + nom.size();
    });
  };
  cellule("C_EC_", [this](int32_t n) { return mCumul[n]; });
  cellule("C_AN_", [this](int32_t n) { return CumulAnnee(n); });
  cellule("C_PR_", [this](int32_t n) { return CumulMoisPrec(n); });
  // Hist_nnn: history cell nnn - 400. The prefix is searched as written, in a text that is upper
  // case, so stored formulas never meet it and their HIST_ names read as empty.
  pour_chaque("Hist_", [&](size_t p) {
    const std::string nom = Prend(mFormule, p, 8);
    const int32_t n = NumeroFinal(nom, 3) - 400;
    if (n > 0 && n < 200) Reprend([&] { ScriptAffecte(nom, mTHist[n]); });
    return p + nom.size();
  });
}

bool Calc::LoadPALIGNE_RUB(const Variant& rubrique, const std::string& texte) {
  const NomProcedure nomProcedure(mNomProcedure, "LoadPALIGNE_RUB");
  const HistoriqueRubrique& h = HistoriqueDe(mHistoriqueFormules, mBaseDonnees.get(),
                                             mPeriode.get(), mIdSitu, rubrique, "LoadPALIGNE_RUB");
  if (!h.lu) return false;
  Reprend([&] { ScriptAffecte("R_AN_" + texte, h.montantOuvAnnee); });
  Reprend([&] { ScriptAffecte("R_PR_" + texte, h.montantOuvPrec); });
  return true;
}

bool Calc::LoadPALIGNE_BAS(const Variant& rubrique, const std::string& texte) {
  const NomProcedure nomProcedure(mNomProcedure, "LoadPALIGNE_BAS");
  const HistoriqueRubrique& h = HistoriqueDe(mHistoriqueFormules, mBaseDonnees.get(),
                                             mPeriode.get(), mIdSitu, rubrique, "LoadPALIGNE_BAS");
  if (!h.lu) return false;
  Reprend([&] { ScriptAffecte("B_AN_" + texte, h.baseAnnee); });
  Reprend([&] { ScriptAffecte("B_PR_" + texte, h.basePrec); });
  return true;
}

bool Calc::LoadPALIGNE_PAT(const Variant& rubrique, const std::string& texte) {
  const NomProcedure nomProcedure(mNomProcedure, "LoadPALIGNE_PAT");
  const HistoriqueRubrique& h = HistoriqueDe(mHistoriqueFormules, mBaseDonnees.get(),
                                             mPeriode.get(), mIdSitu, rubrique, "LoadPALIGNE_PAT");
  if (!h.lu) return false;
  Reprend([&] { ScriptAffecte("P_AN_" + texte, h.montantPatAnnee); });
  Reprend([&] { ScriptAffecte("P_PR_" + texte, h.montantPatPrec); });
  return true;
}

}  // namespace remuvax
