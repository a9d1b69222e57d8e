// Queries over the lines already computed for this payslip: copies of the lines selected by a
// pattern list on their item keys, sums of their amounts, and the small tests on entered variables
// of the "149" family; and the stored withholding-tax line of an earlier month.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "driver/calc.h"
#include "reference/bulletin.h"
#include "runtime/cle_rubrique.h"
#include "runtime/db/base_donnees.h"
#include "runtime/db/odbc.h"
#include "runtime/db/sql.h"
#include "runtime/error_path.h"
#include "runtime/log.h"
#include "runtime/text.h"
#include "runtime/utils_string.h"
#include "runtime/vb_date.h"
#include "runtime/vb_error.h"

namespace remuvax {

namespace {

using Lignes = std::vector<std::shared_ptr<clsLigneBulletin>>;

// The pieces of a list between its separators, each trimmed. An empty list has no piece.
std::vector<std::string> Morceaux(std::string_view liste, char separateur) {
  std::vector<std::string> morceaux;
  if (liste.empty()) return morceaux;
  size_t debut = 0;
  while (true) {
    const size_t fin = liste.find(separateur, debut);
    morceaux.push_back(TrimSpaces(
        liste.substr(debut, fin == std::string_view::npos ? std::string_view::npos : fin - debut)));
    if (fin == std::string_view::npos) break;
    debut = fin + 1;
  }
  return morceaux;
}

// A pattern list and its exclusions, split once per query.
class Selection {
 public:
  Selection(std::string_view inclusions, std::string_view exclusions)
      : exclusions_(Morceaux(exclusions, '&')) {
    // Parsed once: the query tests every line of the payslip against them.
    for (const std::string& motif : Morceaux(inclusions, '|')) inclusions_.emplace_back(motif);
  }

  bool Retient(const std::string& cle) const {
    bool incluse = false;
    for (const LikePattern& motif : inclusions_) {
      if (motif.Matches(cle)) {
        incluse = true;
        break;
      }
    }
    if (!incluse) return false;
    for (const std::string& exclue : exclusions_) {
      if (exclue == cle) return false;
    }
    return true;
  }

 private:
  std::vector<LikePattern> inclusions_;
  std::vector<std::string> exclusions_;
};

// The sum of one field over the lines, in their order. A run-time error (an amount out of range)
// is logged as "<query>: <description>" and the sum so far is returned.
template <typename Champ>
Currency Somme(const char* requete, const Lignes& lignes, Champ champ) {
  Currency somme;
  try {
    for (const auto& ligne : lignes) somme += champ(*ligne);
  } catch (const VbError& e) {
    EcritLog(0, std::string(requete) + ": " + e.description());
  }
  return somme;
}

// The stored item 1931 lines of one situation in the periods of one year and month. A month may
// hold several periods (a supplementary payslip): the earliest one, and its first line, is read,
// so that a rerun reads the same row.
constexpr const char* kSqlLignes1931 =
    " from QIRGPLIGNES a join QIRGPERIOD b on a.IDPERIODE = b.ID "
    " where a.idsitu = ? and a.NRUBRIQUE = '1931' "
    " and b.AA = ? and b.MM = ? order by a.IDPERIODE, a.ID";

// One column of the first such line for the month of `date`; 0 when there is none.
Currency Ligne1931(BaseDonnees* db, int32_t idSitu, double date, const std::string& colonne,
                   const std::string& procedure) {
  if (db == nullptr) throw VbError(kErrObjectNotSet);
  const Ymd jour = YmdOf(date);
  RowSet rs = PreparedQuery(*db, "select a." + colonne + kSqlLignes1931,
                            {idSitu, jour.year, jour.month}, procedure + " :", kShortQueryTimeout);
  return rs.AtEnd() ? Currency() : getRsColMontant(rs, colonne);
}

}  // namespace

Currency Calc::get_BaseOuv_1931() {
  return Ligne1931(mBaseDonnees.get(), mIdSitu, mDtDebut, "BASEOUV", "get_BaseOuv_1931");
}

Currency Calc::get_TauxOuv_1931() {
  return Ligne1931(mBaseDonnees.get(), mIdSitu, mDtDebut, "TAUXOUV", "get_TauxOuv_1931");
}

std::shared_ptr<clsLigneBulletin> Calc::CopieLigneCalc(int16_t n) const {
  auto copie = std::make_shared<clsLigneBulletin>();
  const Variant& cle = mLigRub[n];
  copie->mNRUBRIQUE = cle.IsString() ? cle.string_value() : FormatPoint(cle, "0");
  copie->mLIBELLE = mLigLibelle[n];
  copie->mBASEOUV = mLigBaseOuv[n];
  copie->mTauxOuv = mLigTauxOuv[n];
  copie->mMONTOUV = mLigMontOuv[n];
  copie->mBASEPAT = mLigBasePat[n];
  copie->mTauxPat = mLigTauxPat[n];
  copie->mMONTPAT = mLigMontPat[n];
  copie->mDtPerDebut = mLigDtDebut[n];
  copie->mDtPerFin = mLigDtFin[n];
  copie->mPosRub = mLigPosRub[n];
  copie->mTypeMontant = mLigTypeMontant[n];
  copie->mVersExceptDSN = mLigVersExceptDSN[n] != 0;
  copie->mIdVariable = mLigDivers[n];
  return copie;
}

Lignes Calc::getLignesCalcByRubrique(const std::string& inclusions, const std::string& exclusions) {
  const Selection selection(inclusions, exclusions);
  Lignes lignes;
  for (int16_t n = 1; n <= mNbLignes; ++n) {
    // A line that cannot be read is left out and the scan goes on.
    TrapVbError("getLignesCalcByRubrique", [&] {
      if (selection.Retient(TrimSpaces(TexteCle(mLigRub[n])))) lignes.push_back(CopieLigneCalc(n));
    });
  }
  return lignes;
}

Currency Calc::getSommeLigneCalcByRubrique(const std::string& inclusions,
                                           const std::string& exclusions) {
  return Somme("getSommeLigneCalcByRubrique", getLignesCalcByRubrique(inclusions, exclusions),
               [](const clsLigneBulletin& l) { return l.mMONTOUV; });
}

Currency Calc::getMtOuvLigneCalcByRubrique(const std::string& inclusions) {
  return Somme("getMtOuvLigneCalcByRubrique", getLignesCalcByRubrique(inclusions, ""),
               [](const clsLigneBulletin& l) { return l.mMONTOUV; });
}

Currency Calc::getMtPatLigneCalcByRubrique(const std::string& inclusions) {
  return Somme("getMtPatLigneCalcByRubrique", getLignesCalcByRubrique(inclusions, ""),
               [](const clsLigneBulletin& l) { return l.mMONTPAT; });
}

Currency Calc::getTauxOuvLigneCalcByRubrique(const std::string& inclusions) {
  return Somme("getTauxOuvLigneCalcByRubrique", getLignesCalcByRubrique(inclusions, ""),
               [](const clsLigneBulletin& l) { return l.mTauxOuv; });
}

Currency Calc::getBaseOuvLigneCalcByRubrique(const std::string& inclusions) {
  const Lignes lignes = getLignesCalcByRubrique(inclusions, "");
  return lignes.empty() ? Currency() : lignes.back()->mBASEOUV;
}

Lignes Calc::getLignesCalcByMethode(const std::string& methode) {
  Lignes lignes;
  for (int16_t n = 1; n <= mNbLignes; ++n) {
    TrapVbError("getLignesCalcByMethode", [&] {
      if (CharFind(GetMethodeRUB(mLigRub[n]), methode) != 0) lignes.push_back(CopieLigneCalc(n));
    });
  }
  return lignes;
}

Currency Calc::getMtOuvLigneCalcByMethode(const std::string& methode) {
  return Somme("getMtOuvLigneCalcByMethode", getLignesCalcByMethode(methode),
               [](const clsLigneBulletin& l) { return l.mMONTOUV; });
}

bool Calc::ExisteVariable149() const {
  for (int16_t k = 1; k <= kDerniereVariable; ++k) {
    if (CleCommencePar(mVar[k].rub, "149")) return true;
  }
  return false;
}

Currency Calc::getMontantVariables149() {
  for (int16_t k = 1; k <= kDerniereVariable; ++k) {
    if (CleCommencePar(mVar[k].rub, "149")) return getRUB_VAL(mVar[k].rub, 5, Currency());
  }
  return Currency();
}

}  // namespace remuvax
