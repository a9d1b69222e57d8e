// The upper pass's main sequence: its three phases, the choice between the fixed-salary and the
// index-salary paths, the two walks over the standing elements around the hours and the entered
// variables, the grouped-code and previous-index days lines and the final steps. Every statement
// group runs under the pass's error mode, so a failing statement leaves its message and the pass
// goes on with the next one; the result is always 0.
#include <cmath>

#include "passes/haut/passe_haut.h"
#include "runtime/cle_rubrique.h"
#include "runtime/utils_number.h"

namespace remuvax {

namespace {

// The key of a pay item given as a number: a whole number stays a whole number.
Variant CleDeNombre(double n) {
  if (n == std::trunc(n) && std::fabs(n) < 2147483647.0) return Variant(static_cast<int32_t>(n));
  return Variant(n);
}

}  // namespace

int16_t Calc::Calcule_Haut() { return PasseHaut(*this).Execute(); }

void PasseHaut::Essaie(const char* etape, const std::function<void()>& groupe) {
  c_.ReprendSurErreur(etape, groupe);
}

void PasseHaut::Lit(const Variant& rubrique) {
  c_.mNoRubrique = rubrique;
  c_.LireRUBTab(c_.mNoRubrique);
}

void PasseHaut::TauxHoraire() {
  const double cellule11 = c_.mCumul[11].ToDouble();
  const double residence = 1 + c_.mTauxResidence.ToDouble() / 100;
  c_.mValeurTH = Currency::FromDouble(DiviseDouble(
      cellule11 * residence * 100, c_.mTabAgent[23].ToDouble() * c_.mHeuresMensuelles.ToDouble()));
}

// An element whose interpretation fails is reported like any failing statement, and the walk goes
// on with the next element.
void PasseHaut::Table2Methode() {
  c_.TABLE2_METHODE([this](const std::function<void()>& element) { Essaie(element); });
}

void PasseHaut::CompacteVariables() { c_.CompacteVariables(); }

void PasseHaut::CalcRub110() { c_.CalcRub110(); }
void PasseHaut::DecodeCodeNum() {
  Currency resultat;
  c_.DecodeCodeNum(resultat);
}
// The previous-index days line runs its item's own formula with no entered figures.
void PasseHaut::MethodeR() { c_.Methode_R(Currency(), Currency(), Currency()); }

int16_t PasseHaut::Execute() {
  Calc& c = c_;
  t_ = Travail{};
  c.mArgJoursIndice0 = Currency();
  c.mTopHaut = 0;

  etape_ = "TABLE2_METHODE";
  c.mNomProcedure = "TABLE2_METHODE";
  Essaie([&] { c.LireOptionsRubriques(); });
  Essaie([&] { Table2Methode(); });
  Essaie([&] { c.ConvHoraireMensuel(); });

  etape_ = "PRECALCUL";
  c.mNomProcedure = "PRECALCUL";
  Essaie([&] { CalcRub110(); });
  Essaie([&] { c.GroupeLigneVar(); });
  Essaie([&] { CompacteVariables(); });
  EtapeA();

  c.mNomProcedure = "SALAIRE_BASE";
  EtapeB();
  EtapeC();

  // The fixed-salary path (a fixed amount, or neither index nor entered item 10), else the index
  // path.
  etape_ = "SALAIRE_BASE";
  if (c.mTabAgent[3] != Currency() ||
      (c.mIndiceAgent == Currency() && c.mValRub10b == Currency())) {
    EtapeN();
  } else {
    EtapeD();
    EtapeE();
    etape_ = "SALAIRE_BASE";
    if (c.mCodesTable2[8] == 3) {
      EtapeF();
      EtapeG();
    } else {
      if (c.mStatut == 9) c.mTotauxTravail[3] = c.mValeurSM;
      if (c.mStatut < 3) {
        c.mCumul[11] = c.mValeurSM;
        const int16_t famille = c.mCodesTable2[20];
        if (famille == 5 || famille == 6 || famille == 16) {
          EtapeG();
        } else {
          EtapeF();
          EtapeK();
          etape_ = "SALAIRE_BASE";
          if (c.mHeuresMensuelles == Currency()) c.mHeuresMensuelles = Currency::FromRaw(1516700);
          Essaie([&] { TauxHoraire(); });
          EtapeG();
        }
      } else if (c.mStatut == 4 && (c.mIndiceAgent > Currency() || c.mTopRub1461 == 1)) {
        c.mCumul[11] = c.mValeurSM;
        EtapeF();
      }
    }
    EtapeH();
    if (c.mStatut < 3) EtapeM();
    EtapeI();
    EtapeJ();
  }
  // The fixed-salary path gets its working-time share here; the index path a second time when the
  // first run left cell 93 at 0.
  if (c.mCumul[93] == Currency()) EtapeE();

  etape_ = "SALAIRE_BASE";
  c.mValeurPoint = c.mValeurPointRef;
  if (c.mStatut == 5) c.mMtTravailHautBas1 = Currency();
  Essaie([&] { CompacteVariables(); });
  if (c.mValeurTH == Currency()) Essaie([&] { TauxHoraire(); });
  // The employee record's own hourly rate wins.
  if (c.mTabAgent[4] > Currency()) c.mValeurTH = c.mTabAgent[4];
  if (c.mTotalMontantOuv == Currency()) Essaie([&] { DecodeCodeNum(); });

  // First walk over the standing elements.
  c.mPassageVar = 1;
  Essaie([&] { c.RazLigne(); });
  EtapeT();

  etape_ = "SALAIRE_BASE";
  if (c.mIndiceCourant == Currency()) c.mIndiceCourant = c.mIndiceAgent;
  c.mEcartMontantOuv = c.mTotalMontantOuv;
  EtapeP();
  t_.premierPassageS = 1;
  EtapeS();
  etape_ = "SALAIRE_BASE";
  if (c.mValeurSM == Currency()) c.mValeurSM = c.mTotalMontantOuv;
  EtapeQ();
  t_.premierPassageS = 0;
  EtapeS();
  etape_ = "SALAIRE_BASE";
  // What steps P, S, Q and S wrote, for step O.
  Essaie([&] { c.mEcartMontantOuv = c.mTotalMontantOuv - c.mEcartMontantOuv; });
  EtapeO();

  // Second walk over the standing elements.
  c.mPassageVar = 2;
  EtapeT();

  etape_ = "SALAIRE_BASE";
  LigneGroupee();
  LigneJoursIndicePrecedent();
  Essaie([&] { CompacteVariables(); });
  c.mEtapeFin = 1;
  EtapesFinales();
  c.mCumul[199] = c.mAbsence;
  // What the pre-calculation took from the entered variables for a step this payslip's path did
  // not run is never dropped silently.
  Essaie([&] { SlotsNonValorises(); });
  Essaie([&] { RappelsNonValorises(); });
  Essaie([&] { MontantsNonValorises(); });
  return 0;
}

// An entered amount of item 10 replaces the index-salary line's amount, and the family-supplement
// and residence-allowance amounts join their lines: on a path without those lines (the fixed
// salary, a status without index-salary block) nothing pays them. The "nothing entered" markers
// pay nothing and are not reported; status 5 pays its family-supplement amount in the closing
// lines of the entered variables.
void PasseHaut::MontantsNonValorises() {
  Calc& c = c_;
  const Currency sansMontant = Currency::FromInt(-1000);
  auto signale = [&c](int32_t rubrique, Currency montant) {
    c.SignaleSaisieNonValorisee(Variant(rubrique), Currency(), montant);
  };
  if (!t_.etapeFFaite && c.mRub110Mt1 != Currency() && c.mRub110Mt1 != Currency::FromInt(-9999)) {
    signale(10, c.mRub110Mt1);
  }
  if (t_.etapeJFaite) return;
  if (c.mStatut != 5 && c.mMtSFT1 != Currency() && c.mMtSFT1 != sansMontant) {
    signale(c.mNoRubCalc110, c.mMtSFT1);
  }
  if (c.mRub110Mt11 != Currency() && c.mRub110Mt11 != sansMontant) {
    signale(c.mNoRubAuxiliaire == 1609 ? 1609 : 16, c.mRub110Mt11);
  }
}

// The grouping item's line carries the amounts of the items it groups (kept by EcritLigne).
void PasseHaut::LigneGroupee() {
  Calc& c = c_;
  if (c.mCodesGroupe[1].empty()) return;
  Essaie([&] { Lit(CleDeNombre(Val(c.mCodesGroupe[1]))); });
  c.mMontant = c.mCumulEcritLigne2;
  Essaie([&] { c.mTotalMontantOuv = c.mTotalMontantOuv - c.mMontant; });
  c.mTopLigne = 1;
  Essaie([&] { c.EcritLigne(); });
  c.mTopLigne = 0;
}

// The days paid at the previous index, in sixtieths of the month's pay.
void PasseHaut::LigneJoursIndicePrecedent() {
  Calc& c = c_;
  bool jours = false;
  Essaie([&] { jours = c.mTabAgent[3] * c.mUnitesICCSG != Currency(); });
  if (!jours) return;
  Essaie([&] { Lit(c.mRubPrec); });
  c.mBase = c.mUnitesICCSG;
  c.mRubLibelle = c.mRub110Texte5;
  c.mTaux = c.mTotalMontantOuv.ToDouble();
  if (c.mEcartMontantOuv < c.mTotalMontantOuv) {
    Essaie([&] { c.mTaux = (c.mTotalMontantOuv - c.mEcartMontantOuv).ToDouble(); });
  }
  Essaie([&] { c.mMontant = Currency::FromDouble(c.mUnitesICCSG.ToDouble() * c.mTaux / 60); });
  c.mCumul[5] = c.mUnitesICCSG;
  c.mUnitesICCSG = Currency();
  Essaie([&] { MethodeR(); });
  Essaie([&] { c.EcritLigne(); });
  t_.joursIndicePrecedentPayes = true;
}

}  // namespace remuvax
