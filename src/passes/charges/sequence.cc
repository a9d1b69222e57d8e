// The contributions pass's frame: its opening, the chain of groups in their order, the line reset
// between groups and the closing; the first run-time error stops the chain.
#include "kernel/outils_lignes.h"
#include "passes/charges/passe_charges.h"
#include "runtime/utils_number.h"

namespace remuvax {

using lignes::Entier;

int16_t Calc::Calcule_Charges() { return PasseCharges(*this).Execute(); }

int16_t PasseCharges::Execute() {
  return c_.ArreteSurErreur("Calcule_Charges", kCodeErreurPasseCharges, [this] {
    Ouverture();
    Chaine();
    Cloture();
  });
}

void PasseCharges::Lit(int32_t rubrique) {
  c_.mNoRubrique = Variant(rubrique);
  c_.LireRUBTab(c_.mNoRubrique);
}

void PasseCharges::SignaleSiAbsente(int32_t rubrique, const std::string& effet) {
  if (!c_.RubriqueDe(Variant(rubrique))) {
    c_.SignaleAuBulletin("Rubrique " + std::to_string(rubrique) +
                         " absente du catalogue : " + effet);
  }
}

void PasseCharges::Ouverture() {
  Calc& c = c_;
  if (c.mMtTravailHautChargesBas3 < Currency()) c.mMtTravailHautChargesBas3 = Currency();
  // 39 hours a week for 52 weeks, a month being a twelfth of them: the product in fixed point,
  // the twelfth in double.
  smicMensuel_ = ArrondiCur((Entier(39) * c.mCoefOption * Entier(52)).ToDouble() / 12, 2);
  // The catalogue's monthly minimum wage, when item 1 gives one, replaces the computed one.
  Lit(1);
  if (c.mRubT4 > Currency()) {
    c.mParRubArrondib = c.mRubT4;
    smicMensuel_ = c.mRubT4;
  }
  c.mIndice100Charges = c.mValeurIndice100;
  existeVariable149_ = c.ExisteVariable149();
}

void PasseCharges::Chaine() {
  Calc& c = c_;
  DeductionsAbsences149();
  if (existeVariable149_) EcartBrut();
  Rubrique985();
  IndemniteCompensatriceCSG();
  Rubrique79();
  SalaireBrut();
  RoutageSaisies();
  BaseCSG();
  RazLigneCharges();
  if (c.mStatut == 4) {
    RAFPNonPlafonnee();
  } else {
    ElementsEtMontantsSaisis();
  }
  if (c.mStatut != 4) BasesSecuriteSociale();
  ElementsDansBases();
  LignesPatronalesFonctionnaires();
  RegimeGeneral();
  FondsLogement();
  TransportAdditionnel();
  Ligne1129Cumulee();
  TransportEtAccidentsTravail();
  c.mPassageVar = 3;
  VariablesPositionC();
  ElementsPositionC();
  ReportsVersBas();
  CompacteVariables();
}

void PasseCharges::RazLigneCharges() {
  Calc& c = c_;
  c.mTauxPat = c.mBase = c.mMontant = c.mMontantPat = Currency();
  c.mTaux = 0;
  c.mDtDebut = c.mDtFin = 0;
  c.mLigneTexte1.clear();
  c.mLigneTexte2.clear();
  c.mLigneDivers = 0;
}

void PasseCharges::Ligne1129Cumulee() {
  if (cumul1129_ == Currency()) return;
  Calc& c = c_;
  c.mBase = cumul1129_;
  Lit(1129);
  c.mRubZP = 109;
  c.mTopRub1129 = 1;
  CompleteLigneCotisation();
  cumul1129_ = Currency();
}

void PasseCharges::Cloture() {
  Calc& c = c_;
  c.mEtapeFin = 1;
  // An employee with item 1461 has the CNRACL base and contributions counted as PCME as well.
  if (c.mTopRub1461 == 1) {
    c.mCumul[110] += c.mCumul[20];
    c.mCumul[111] += c.mCumul[46];
    c.mCumul[112] += c.mCumul[67];
  }
  c.mMtTravailHautChargesBas3 = c.mCoefCharges1 = c.mCumulPrec = Currency();
}

}  // namespace remuvax
