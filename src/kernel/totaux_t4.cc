// Derived totals of the cumulative cells: the employer part of an item in the CSG and CRD bases,
// the cells of the contribution items (Stocke_T4Charges), and the totals of the end of the payslip.
#include <string>

#include "driver/calc.h"
#include "kernel/nom_procedure.h"
#include "kernel/outils_lignes.h"
#include "runtime/cle_rubrique.h"
#include "runtime/text.h"
#include "runtime/vb_error.h"

namespace remuvax {

using lignes::Entier;

void Calc::CalculT4Complements() {
  Currency f;
  const std::string drapeau = lignes::Drapeau(mRubBCOT, 4);
  if (drapeau == "1") f = Entier(1);
  if (drapeau == "2") f = Entier(-1);
  bool plafonne = false;
  if (mRubT4 > Entier(100)) {
    mRubT4 = Entier(100);
    plafonne = true;
  }
  if (f != Currency()) f = Currency::FromDouble((f * mRubT4).ToDouble() / 100);
  // The employer part is added here; the employer-cell rule of cell 76 must not add it again.
  if (mRubZP == 76) mRubZP = 0;
  const Currency x = mMontantPat * f;
  mCumul[4] += x;
  mCumul[76] += x;
  if (mRubT4 != Entier(97) && !plafonne) mCumul[95] += x;
  lignes::PoseDrapeau(mRubBCOT, 4, "0");
}

namespace {

// The contribution items' cells, one row per item family, tested in this order on the first three
// characters of the key; the first row whose further test holds is the item's.
enum class Test {
  kAucun,
  kRubriqueEgale,       // the item is `rubrique` (as a number)
  kRubriqueDifferente,  // the item is not `rubrique`
  kCleTexte,            // the key's text is `cle`
  kDebutCle,            // the key's text begins with `cle`
  kMontantPatronal,     // the line being built carries an employer amount
};

// What the entered amount is added into.
enum class Base {
  kAucune,
  kStatut,           // cell 20 for statuses 1 and 9, else cell 21 (input type 1 only)
  kCellule,          // cell `cellule` (input type 1 only)
  kCelluleNbi,       // cells 177 and 20 (input type 1 only)
  kCelluleToujours,  // cell `cellule`, whatever the input type
  kCelluleBase,      // the item's own base cell mRubZB (input type 1 only)
};

enum class Report { kAucun, k8, k18 };

constexpr int16_t kGarde = -1;  // the cell stays as the catalogue gave it

struct LigneT4Charges {
  const char* prefixe;
  Test test = Test::kAucun;
  int32_t rubrique = 0;
  const char* cle = "";
  int16_t code = 0;  // input type given to an item entered without amount
  int16_t zo = kGarde;
  int16_t zp = kGarde;
  Report report = Report::kAucun;
  Base base = Base::kAucune;
  int16_t cellule = 0;
  bool tauxPatT4 = false;  // mTauxPatT4 := the employer rate
};

// One row per line, as the table reads.
// clang-format off
constexpr LigneT4Charges kT4Charges[] = {
    {.prefixe = "103", .code = 6, .base = Base::kStatut},
    {.prefixe = "104", .code = 9, .zo = 44, .zp = 61, .report = Report::k8},
    {.prefixe = "105", .code = 8, .zo = 45, .zp = 62, .report = Report::k18},
    {.prefixe = "106", .code = 9, .zo = 44, .zp = 61, .report = Report::k8},
    {.prefixe = "107", .test = Test::kRubriqueEgale, .rubrique = 107, .zo = 55},
    {.prefixe = "108", .code = 9, .zp = 64, .report = Report::k8},
    {.prefixe = "109", .code = 9, .zp = 53, .report = Report::k8},
    {.prefixe = "111", .test = Test::kMontantPatronal, .zp = 61, .tauxPatT4 = true},
    {.prefixe = "112", .test = Test::kRubriqueDifferente, .rubrique = 1127, .code = 8, .zp = 65,
     .report = Report::k18},
    {.prefixe = "112", .test = Test::kRubriqueEgale, .rubrique = 1127, .code = 8, .zp = 109},
    {.prefixe = "113", .code = 8, .zp = 65, .report = Report::k18},
    {.prefixe = "114", .code = 9, .zp = 63, .report = Report::k8},
    {.prefixe = "115", .code = 9, .zp = 63, .report = Report::k8},
    {.prefixe = "116", .code = 9, .zo = 44, .zp = 61, .report = Report::k8},
    {.prefixe = "117", .code = 8, .zo = 45, .zp = 62, .report = Report::k18},
    {.prefixe = "119", .code = 9, .zp = 63, .report = Report::k8},
    {.prefixe = "120", .test = Test::kCleTexte, .cle = "12079", .code = 177, .zo = 178, .zp = 179,
     .base = Base::kCelluleNbi},
    {.prefixe = "120", .test = Test::kRubriqueEgale, .rubrique = 1208, .code = 6, .zo = 60, .zp = 0,
     .base = Base::kCellule, .cellule = 20},
    {.prefixe = "120", .code = 6, .zo = 46, .zp = 67, .base = Base::kCellule, .cellule = 20},
    // The RAFP items (1215x) before the plain 121 row, which would take them all.
    {.prefixe = "121", .test = Test::kDebutCle, .cle = "1215", .zo = 57, .zp = 58,
     .base = Base::kCelluleToujours, .cellule = 56},
    {.prefixe = "121", .zp = 68},
    {.prefixe = "124", .zo = 23, .zp = 25},
    {.prefixe = "125", .code = 6, .zo = 47, .zp = 69, .base = Base::kCellule, .cellule = 21},
    {.prefixe = "126", .zo = 48, .zp = 70, .base = Base::kCellule, .cellule = 22},
    {.prefixe = "127", .code = 6, .zo = 47, .zp = 69, .base = Base::kCelluleBase},
    {.prefixe = "128", .code = 6, .zo = 46, .zp = 67, .base = Base::kCelluleBase},
    {.prefixe = "129", .code = 6, .zp = 71},
    {.prefixe = "131", .code = 6, .zp = 71},
    {.prefixe = "130", .code = 9, .zp = 66},
    {.prefixe = "132", .code = 9, .zp = 66},
};
// clang-format on

}  // namespace

void Calc::Stocke_T4Charges(Currency montant) {
  const NomProcedure nomProcedure(mNomProcedure, "Stocke_T4Charges");
  const std::string cle = TexteCle(mNoRubrique);
  const std::string prefixe = CharLeft(cle, 3);
  const bool saisieType1 = mRubTypeSaisie == "1";

  const LigneT4Charges* ligne = nullptr;
  for (const LigneT4Charges& l : kT4Charges) {
    if (prefixe != l.prefixe) continue;
    bool retenue = true;
    switch (l.test) {
      case Test::kAucun:
        break;
      case Test::kRubriqueEgale:
        retenue = CleEgale(mNoRubrique, l.rubrique);
        break;
      case Test::kRubriqueDifferente:
        retenue = !CleEgale(mNoRubrique, l.rubrique);
        break;
      case Test::kCleTexte:
        retenue = cle == l.cle;
        break;
      case Test::kDebutCle:
        retenue = CleCommencePar(mNoRubrique, l.cle);
        break;
      case Test::kMontantPatronal:
        retenue = mMontantPat != Currency();
        break;
    }
    if (retenue) {
      ligne = &l;
      break;
    }
  }

  int16_t code = 0;
  if (ligne != nullptr) {
    // A base cell outside the table is refused before any cell of the item changes.
    if (ligne->base == Base::kCelluleBase && saisieType1 &&
        !Tab<Currency, kDerniereCellule>::Contains(mRubZB)) {
      throw VbError(kErrSubscript, "Stocke_T4Charges : cellule de base " + std::to_string(mRubZB) +
                                       " hors du cumul (rubrique " + cle + ")");
    }
    code = ligne->code;
    if (ligne->zo != kGarde) mRubZO = ligne->zo;
    if (ligne->zp != kGarde) mRubZP = ligne->zp;
    if (ligne->tauxPatT4) mTauxPatT4 = mRubTPAT;
    switch (ligne->base) {
      case Base::kAucune:
        break;
      case Base::kStatut:
        if (saisieType1) mCumul[mStatut == 1 || mStatut == 9 ? 20 : 21] += montant;
        break;
      case Base::kCellule:
        if (saisieType1) mCumul[ligne->cellule] += montant;
        break;
      case Base::kCelluleNbi:
        if (saisieType1) {
          mCumul[177] += montant;
          mCumul[20] += montant;
        }
        break;
      case Base::kCelluleToujours:
        mCumul[ligne->cellule] += montant;
        break;
      case Base::kCelluleBase:
        if (saisieType1) mCumul[mRubZB] += montant;
        break;
    }
  }

  // An item entered without amount (0, or -1) and without method takes the input type of its row.
  if (mRubMETHODE.empty() && saisieType1 && (montant == Currency() || montant == Entier(-1)) &&
      code > 0) {
    mRubTypeSaisie = std::to_string(code);
  }
  if (ligne != nullptr && (mMontant != Currency() || mMontantPat != Currency())) {
    if (ligne->report == Report::k8) mReportCharges8 += mRubTOUV + mRubTPAT;
    if (ligne->report == Report::k18) mReportCharges18 += mRubTOUV + mRubTPAT;
  }
  if (CleEgale(mNoRubrique, 1461)) {
    mRubZO = 46;
    mRubZP = 67;
    mTopRub1461 = 1;
  }
}

void Calc::CalculTotauxT4() {
  mCumul[93] = mTabAgent[23];
  mCumul[94] = mValeurIndice100;
  mCumul[27] += mCumul[100];
  mCumul[153] = mMontantGreve - mCumul[11];

  // Year-to-date totals: this month's value, then with the year before this payslip.
  auto& t = mCumulsAnnee;
  t[1] = mCumul[14];
  t[2] = t[1] + CumulAnnee(14);
  t[3] = mCumul[12] + mCumul[13];
  t[4] = t[3] + CumulAnnee(12) + CumulAnnee(13);
  t[5] = mCumul[15] + mCumul[16];
  t[6] = t[5] + CumulAnnee(15) + CumulAnnee(16);
  t[7] = mCumul[10];
  t[8] = mCumul[10] + CumulAnnee(10);
  t[9] = mCumul[204];
  t[10] = t[9] + CumulAnnee(204);
  t[11] = mCumul[32];
  t[12] = t[11] + CumulAnnee(32);
  // Employer charges: cell 84 (gross plus employer charges) less the gross side of the payslip.
  t[13] = mCumul[84] - (mCumul[10] + mCumul[28] - mCumul[32]);
  t[14] = t[13] + CumulAnnee(84) - (CumulAnnee(10) + CumulAnnee(28) - CumulAnnee(32));

  // An employee with a PCME base has no CNRACL base nor CNRACL contributions.
  if (mCumul[110] != Currency()) {
    mCumul[20] = Currency();
    mCumul[46] = Currency();
    mCumul[67] = Currency();
  }
}

}  // namespace remuvax
