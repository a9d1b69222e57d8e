/*
 * Loads one situation's daily sickness allowance lines for a pay month. Each column is read on its
 * own, so a bad value leaves that field's default, and the withholding duration is taken from the
 * withholding pay item in the catalogue. getIJSS_PAS then folds the lines, in load order, into
 * groups per withholding pay item, and also per reference date when a duration applies,
 * recomputing a group's withheld part after each line joins it. calcIJPAS withholds all of the
 * base, none of it or a day-proportional part, depending on where the covered days fall against
 * the duration counted from the reference date.
 */
#include "reference/ijss.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <string>

#include "runtime/db/sql.h"
#include "runtime/error_path.h"
#include "runtime/log.h"
#include "runtime/variant.h"

namespace remuvax {
namespace {

// Whole calendar days from `from` to `to`.
int64_t Days(double from, double to) {
  // Fractions of a day are dropped before subtracting, so a time of day never changes the count.
  return static_cast<int64_t>(std::floor(to)) - static_cast<int64_t>(std::floor(from));
}

// The allowance lines of a situation paid in a month ("?": situation, pay year, pay month stored
// as MM - 1). Run for every payslip: prepared once per session.
const char kIjssSql[] =
    "select reference, IDIJTYPE, VERSEMENTDEB, VERSEMENTFIN, montant, typ.LIBELLE, typ.CLERUBPUBLIC, "
    "typ.CLERUBPRIVE, typ.CLERUBPAS from QIRGPIJ ij    join QIRGPIJDETAIL det on det.IDIJ = ij.ID "
    "   join QIRGPIJTYPE typ ON typ.ID = det.IDIJTYPE  where ij.IDSITU = ? and ij.ANNEEPAIE = ?"
    " and ij.MOISPAIE = ? order by reference,  IDIJTYPE";

void ReadLine(const RowSet& rs, const RubriquesCol& rubriques, clsIJSS& ij) {
  SkipOnError([&] { ij.dtReference = getRsColV(rs, "reference", Variant::Date(0)).ToDate(); });
  SkipOnError([&] { ij.cleRubPas = getRsColV(rs, "CLERUBPAS", "").ToText(); });
  SkipOnError([&] { ij.cleRubPublic = getRsColV(rs, "CLERUBPUBLIC", "").ToText(); });
  SkipOnError([&] { ij.cleRubPrive = getRsColV(rs, "CLERUBPRIVE", "").ToText(); });
  SkipOnError([&] { ij.libelle = getRsColV(rs, "LIBELLE", "").ToText(); });
  SkipOnError([&] { ij.montant = getRsColV(rs, "montant", Currency()).ToCurrency(); });
  SkipOnError(
      [&] { ij.dtDebutPeriode = getRsColV(rs, "VERSEMENTDEB", Variant::Date(0)).ToDate(); });
  SkipOnError([&] { ij.dtFinPeriode = getRsColV(rs, "VERSEMENTFIN", Variant::Date(0)).ToDate(); });
  SkipOnError([&] {
    std::shared_ptr<Rubrique> rub = rubriques.RubriqueGet(ij.cleRubPas);
    if (!rub) return;
    // The withholding item holds the duration in hundredths of a day in its employer-rate field.
    ij.dureePas = Variant(rub->TPAT.ToDouble() / 100).ToInteger();
    ij.libelleRub = rub->libelle;
  });
}

}  // namespace

void clsIJSS_PAS::calcIJPAS() {
  mtPAs = Currency();
  messageProrata.clear();
  // The period starts beyond the duration, so nothing is withheld.
  if (Days(dtReference, dtDebutPeriode) > dureePas) {
    nbJoursProrata = 0;
    return;
  }
  // The whole period lies within the duration, so the whole base is withheld.
  if (Days(dtReference, dtFinPeriode) <= dureePas) {
    mtPAs = base;
    nbJoursProrata = 0;
    return;
  }
  // Otherwise the k days past the duration are removed pro rata. With the reference on day 0, a
  // duration of 30 and a period from day 20 to day 39, total is 20, reach is 40 and k is 10, so a
  // base of 1000 keeps 500.
  const int64_t total = Days(dtDebutPeriode, dtFinPeriode) + 1;
  const int64_t reach = Days(dtReference, dtFinPeriode) + 1;
  const int64_t k = reach - dureePas;
  mtPAs = base - Currency::FromDouble(base.ToDouble() / static_cast<double>(total) *
                                      static_cast<double>(k));
  nbJoursProrata = static_cast<int16_t>(std::clamp<int64_t>(k, INT16_MIN, INT16_MAX));
  messageProrata = "(" + std::to_string(k) + " jours déduits)";
}

Currency clsIJSSCol::getMontantTotal() const {
  Currency total;
  for (const auto& ij : mCol) total += ij->montant;
  return total;
}

std::string clsIJSSCol::getRubIJSS(std::string_view mDSU_CODEPOP) const {
  // An empty code counts as private; the first line's key is returned even when it is empty.
  const bool is_public = !mDSU_CODEPOP.empty() && mDSU_CODEPOP.front() == '4';
  if (!mCol.empty()) return is_public ? mCol.front()->cleRubPublic : mCol.front()->cleRubPrive;
  return is_public ? "980PU" : "980PP";
}

std::shared_ptr<clsIJSS_PAS> clsIJSSCol::ChercheIJSS_PAS(const clsIJSS& ij) const {
  for (const auto& g : mColPas) {
    if (g->cleRubPas != ij.cleRubPas) continue;
    // With no duration, lines of one withholding item share a group whatever their reference date.
    if (ij.dureePas < 1 || g->dtReference == ij.dtReference) return g;
  }
  return nullptr;
}

const std::vector<std::shared_ptr<clsIJSS_PAS>>& clsIJSSCol::getIJSS_PAS() {
  mColPas.clear();
  for (const auto& ij : mCol) {
    std::shared_ptr<clsIJSS_PAS> g = ChercheIJSS_PAS(*ij);
    if (g) {
      g->base += ij->montant;
    } else {
      g = std::make_shared<clsIJSS_PAS>();
      g->libelle = ij->libelle;
      g->libelleRub = ij->libelleRub;
      g->cleRubPas = ij->cleRubPas;
      g->dtReference = ij->dtReference;
      g->dtDebutPeriode = ij->dtDebutPeriode;
      g->dtFinPeriode = ij->dtFinPeriode;
      g->dureePas = ij->dureePas;
      g->base = ij->montant;
      mColPas.push_back(g);
    }
    g->calcIJPAS();
  }
  return mColPas;
}

bool clsIJSSCol::LoadIJSS(BaseDonnees& pDatabase, int16_t /*pIdEntreprise*/, int32_t pIdSitu,
                          const Periode& pPeriode, const RubriquesCol& pRubriques) {
  mCol.clear();
  RowSet rs;
  if (!TrapVbError("LoadIJSS", [&] {
        rs = PreparedQuery(pDatabase, kIjssSql, {pIdSitu, pPeriode.AA, pPeriode.MM - 1},
                           "LoadIJSS :", kLongQueryTimeout);
      })) {
    return false;
  }
  for (; !rs.AtEnd(); rs.Next()) {
    auto ij = std::make_shared<clsIJSS>();
    ReadLine(rs, pRubriques, *ij);
    mCol.push_back(ij);
  }
  return true;
}

}  // namespace remuvax
