// Daily sickness allowances paid by social security for one situation and pay month, their total,
// the pay item the payslip shows them under, and their grouping by withholding pay item with the
// part of each group subject to withholding (limited to a number of days from the reference date).
#ifndef REMUVAX_REFERENCE_IJSS_H_
#define REMUVAX_REFERENCE_IJSS_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "reference/periode.h"
#include "reference/rubriques_col.h"
#include "runtime/currency.h"
#include "runtime/db/base_donnees.h"

namespace remuvax {

struct clsIJSS {
  double dtReference = 0;    // start of the duration count
  std::string libelle;       // label of the allowance type
  std::string libelleRub;    // label of the withholding pay item, "" when not in the catalogue
  std::string cleRubPublic;  // pay item for public-sector staff
  std::string cleRubPrive;   // pay item for private-law staff
  std::string cleRubPas;     // withholding pay item
  Currency montant;
  int16_t dureePas = 0;       // days from dtReference subject to withholding
  double dtDebutPeriode = 0;  // first and last day covered
  double dtFinPeriode = 0;
};

struct clsIJSS_PAS {
  double dtReference = 0;
  std::string libelle;
  std::string libelleRub;
  std::string cleRubPas;
  Currency base;               // sum of the group's amounts
  Currency mtPAs;              // part of base subject to withholding
  int16_t nbJoursProrata = 0;  // days deducted by the proration
  std::string messageProrata;  // "(k jours déduits)" or ""
  double dtDebutPeriode = 0;
  double dtFinPeriode = 0;
  int16_t dureePas = 0;

  // Computes mtPAs, nbJoursProrata and messageProrata from the other fields.
  void calcIJPAS();
};

class clsIJSSCol {
 public:
  // Sum of the loaded amounts.
  Currency getMontantTotal() const;
  // The pay item the allowances appear under, for an employee of population code `mDSU_CODEPOP`
  // (public when it begins with "4"): the first line's public or private key, else "980PU" or
  // "980PP".
  std::string getRubIJSS(std::string_view mDSU_CODEPOP) const;
  // The lines grouped by withholding pay item (and by reference date when the duration is 1 day or
  // more), each group computed; rebuilt at every call.
  const std::vector<std::shared_ptr<clsIJSS_PAS>>& getIJSS_PAS();

  // Replaces the lines with those of situation `pIdSitu` paid in the month of `pPeriode` (stored
  // as year AA and month MM - 1). `pIdEntreprise` is not used. On failure logs "LoadIJSS :
  // <description>" at level 0 and returns false with no line.
  [[nodiscard]] bool LoadIJSS(BaseDonnees& pDatabase, int16_t pIdEntreprise, int32_t pIdSitu,
                              const Periode& pPeriode, const RubriquesCol& pRubriques);

  const std::vector<std::shared_ptr<clsIJSS>>& Lignes() const { return mCol; }
  // Adds one allowance line after the loaded ones (a caller that has its lines from elsewhere).
  void AjouteLigne(std::shared_ptr<clsIJSS> ligne) { mCol.push_back(std::move(ligne)); }

 private:
  std::shared_ptr<clsIJSS_PAS> ChercheIJSS_PAS(const clsIJSS& ij) const;

  std::vector<std::shared_ptr<clsIJSS>> mCol;
  std::vector<std::shared_ptr<clsIJSS_PAS>> mColPas;
};

}  // namespace remuvax

#endif  // REMUVAX_REFERENCE_IJSS_H_
