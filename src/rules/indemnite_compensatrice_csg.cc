// The CSG compensation allowance (item "ICCSG") and its back pay (item "ICCSR"). The allowance is
// worked out once, from the employee's 2017 income or else from a month of 2018 onwards, kept as
// the month's "ICCSG" entered variable and paid from that variable in every later month, prorated
// by the part-time rate and the unpaid days. In 2020 it rises with the 2019 income against 2018,
// with back pay for January and February 2020.
#include <string>

#include "driver/calc.h"
#include "employee/agent.h"
#include "kernel/outils_lignes.h"
#include "reference/periode.h"
#include "runtime/db/base_donnees.h"
#include "runtime/log.h"
#include "runtime/utils_number.h"
#include "runtime/variant.h"

namespace remuvax {

using lignes::Cur;
using lignes::D;
using lignes::Entier;

namespace {

// The rate the 2018 method pays, in percent of the monthly income; stored as the variable's rate it
// marks a variable of that method.
const Currency kTaux2018 = Currency::FromRaw(7600);  // 0.76
// Percent of the 2017 gross income, and the uplift of the 2017 method.
constexpr double kTaux2017 = 1.6702;
constexpr double kMajoration2017 = 1.1053;
// Half-days of a month, the unit of the unpaid time.
constexpr int kDemiJoursMois = 60;

}  // namespace

Currency Calc::RatioRevenus2019() {
  const Currency r18 = get_Revenus_annee(2018);
  if (r18 <= Currency()) return Currency();
  return Cur(get_Revenus_annee(2019) / r18);
}

int16_t Calc::CalculICCSG() {
  // Everything the allowance pays from is stored: a calculation without a database (a pass run on
  // its own) has none of it.
  if (!mBaseDonnees || mBaseDonnees->mCnx() == nullptr || !mPeriode) {
    EcritLog(2, "CalculICCSG : pas de base de données ouverte, pas d'indemnité compensatrice");
    return 0;
  }
  const std::string population = mAgent ? mAgent->mDSU_CODEPOP : std::string();
  if (population == "43" && !get_continuite_ICCSG()) return 0;
  RappelICCSG2020();
  VariableICCSG v = get_Variable_ICCSG();
  if (v.trouve) {
    LigneICCSGVariable(v);
  } else {
    PremierCalculICCSG();
  }
  return 0;
}

void Calc::RappelICCSG2020() {
  const MoisICCSG paie = MoisPaieICCSG();
  if (paie.aa != 2020 || (paie.mm != 2 && paie.mm != 3)) return;
  if (ExisteVariableRub("ICCSG", 2020, 2, "courante") &&
      ExisteVariableRub("ICCSG", 2020, 3, "courante")) {
    return;
  }
  const VariableICCSG d = get_Variable_ICCSG_Periode(2019, 12, "courante");
  VariableICCSG l = get_Variable_ICCSG_Periode(2019, 12, "liee");
  const VariableICCSG j = get_Variable_ICCSG_Periode(2020, 1, "courante");
  const VariableICCSG f = get_Variable_ICCSG_Periode(2020, 2, "courante");
  // Only an allowance carried over from the situation this one was made from is raised here.
  if (!j.trouve || d.trouve || !l.trouve) return;
  const Currency r = RatioRevenus2019();
  if (r > Entier(1)) {
    l.base = ArrondiCur(l.base * r, 2);
    l.montant = ArrondiCur(l.montant * r, 2);
  }
  if (ExisteVariableRub("ICCSR", 2020, 3, "courante")) return;
  auto rappel = [&](const VariableICCSG& paye, const char* libelle) {
    mNoRubrique = Variant("ICCSR");
    LireRUBTab(mNoRubrique);
    mMontant = ArrondiCur(l.montant - paye.montant, 2);
    if (mMontant <= Currency()) return;
    mBase = l.montant;
    mTaux = mMontant / mBase;
    mRubLibelle = libelle;
    ins_Variable_ICCSG("ICCSR", mRubLibelle, mBase, Cur(mTaux), mMontant);
    EcritLigne();
  };
  if (l.montant > j.montant) rappel(j, "Rappel ICCSG janvier 2020");
  if (paie.mm == 3 && l.montant > f.montant) {
    rappel(f, "Rappel ICCSG février 2020");
    // March pays the raised allowance.
    ins_Variable_ICCSG("ICCSG", l.libelle, l.base, l.taux, l.montant);
  }
}

void Calc::LigneICCSGVariable(VariableICCSG& v) {
  const MoisICCSG paie = MoisPaieICCSG();
  mNoRubrique = Variant("ICCSG");
  LireRUBTab(mNoRubrique);
  mBase = Currency();
  mTaux = 0;
  mMontant = v.montant;
  mRubLibelle = v.libelle;
  if (paie.aa == 2020 && paie.mm == 1 && v.source == "PREC") {
    const Currency r = RatioRevenus2019();
    if (r > Entier(1)) {
      v.base = v.base * r;
      v.montant = v.montant * r;
      mMontant = v.montant;
      upd_Variable_ICCSG("ICCSG", v.libelle, v.base, v.taux, v.montant);
    }
  }
  // Part time against the reference part-time rate.
  Currency q = Entier(1);
  const Currency quotite = mCumul[93];
  if (quotite != Currency() && v.c493 != Currency() && quotite != v.c493) {
    mBase = v.montant;
    mTaux = quotite / v.c493;
    q = Cur(mTaux);
    mMontant = ArrondiCur(D(mBase) * mTaux, 2);
  }
  // Unpaid time in half-days: the previous-index units are already sixtieths, days count twice, and
  // the absence count is negative for days off.
  int n = 0;
  auto ajoute = [&n](Currency x) { n = CInt(Variant(Entier(n) + x)); };
  if (mUnitesICCSG > Currency()) ajoute(mUnitesICCSG);
  if (mJoursICCSG1 > Currency()) ajoute(Entier(2) * mJoursICCSG1);
  if (mJoursICCSG2 > Currency()) ajoute(Entier(2) * mJoursICCSG2);
  if (mAbsence != Currency()) ajoute(-(Entier(2) * mAbsence));
  if (mJoursICCSG3 > 0) ajoute(Entier(2 * mJoursICCSG3));
  const Currency f = Cur(D(Entier(kDemiJoursMois - n) * q) / kDemiJoursMois);
  if (f != Entier(1)) {
    mBase = v.montant;
    mTaux = D(f);
    mMontant = ArrondiCur(mBase * f, 2);
  }
  mCumul[193] = mMontant;
  mCumul[195] = mBase > Currency() ? mBase : v.base;
  mCumul[196] = v.base;
  if (v.taux != kTaux2018) {
    mCumul[197] = v.taux;
    mCumul[198] = Cur(mTaux);
  } else {
    mCumul[198] = v.taux;
  }
  EcritLigne();
}

void Calc::PremierCalculICCSG() {
  if (!get_C410_C493_2017()) return;
  const RevenusICCSG r2017 = get_Revenus_2017();
  Currency revenu = r2017.revenu;
  Currency taux;
  Currency a;
  if (r2017.mois > 0) {
    // 1.6702 % of the 2017 gross less the 2017 charges, raised by the uplift, a twelfth a month.
    taux = r2017.charges;
    a = Cur(D(Cur(D(revenu) * kTaux2017 / 100) - r2017.charges) * (kMajoration2017 / 12));
  } else {
    const RevenusICCSG r2018 = get_Revenus_2018();
    const bool moisCourant = r2018.mois == 0 && mAbsence >= Currency();
    revenu = r2018.revenu;
    // Without an earlier month, this payslip's gross so far less its benefits in kind.
    if (moisCourant) revenu = mTotalMontantOuv - mCumul[32];
    taux = kTaux2018;
    a = Cur(D(revenu) * D(kTaux2018) / 100);
    if (moisCourant) calc_rappel_Revenus_2018(a);
  }
  if (a <= Currency()) return;
  mNoRubrique = Variant("ICCSG");
  LireRUBTab(mNoRubrique);
  if (MoisPaieICCSG().aa >= 2020) {
    const Currency r = RatioRevenus2019();
    if (r > Entier(1)) {
      revenu = revenu * r;
      a = a * r;
    }
  }
  mMontant = a;
  mCumul[193] = a;
  mCumul[195] = revenu;
  mCumul[196] = revenu;
  if (taux != kTaux2018) {
    mCumul[197] = taux;
  } else {
    mCumul[198] = kTaux2018;
  }
  EcritLigne();
  // The empty label stores the item's own.
  ins_Variable_ICCSG("ICCSG", "", revenu, taux, a);
}

}  // namespace remuvax
