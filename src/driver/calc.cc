// Calc: construction, host settings, small queries and the two resets of the payslip state.
#include "driver/calc.h"

#include "driver/texte_connexion.h"
#include "reference/hs_var.h"
#include "reference/ijss.h"
#include "reference/rappel.h"
#include "reference/variables_col.h"
#include "remuvax_version.h"
#include "runtime/config.h"
#include "runtime/db/base_donnees.h"
#include "runtime/engine_context.h"
#include "runtime/log.h"
#include "runtime/text.h"
#include "runtime/vb_error.h"

namespace remuvax {

namespace {

// The connection text with its password field shown as "****".
std::string TexteMasque(std::vector<std::string> champs) {
  if (champs.size() >= 3) champs[2] = "****";
  return AssembleConnexion(champs);
}

}  // namespace

std::string ComposeVersion(int major, int minor, int revision, const std::string& comment) {
  std::string version =
      std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(revision);
  if (!comment.empty()) version += " " + comment;
  return CharLeft(version, 63);
}

Calc::Calc() {
  InitLog("");
  LireConfig();
}

Calc::~Calc() = default;

void Calc::SetBaseDonnes(const std::string& sNomBase) {
  mNomProcedure = "SetBaseDonnes";
  std::vector<std::string> champs = DecoupeConnexion(sNomBase);
  EcritLog(2, "SetBaseDonnes: " + TexteMasque(champs));
  if (champs.empty()) throw VbError(kErrSubscript);
  if (!mBaseDonnees) mBaseDonnees = std::make_shared<BaseDonnees>();
  BaseDonnees& base = *mBaseDonnees;
  if (champs.size() >= 3) {
    base.UserBase(champs[1]);
    base.MotPasseBase(champs[2]);
  }
  if (champs.size() >= 4) base.DriverBase(champs[3]);
  if (LowerCase(base.DriverBase()) == "mysql") {
    if (champs.size() >= 5) base.HostBase(champs[4]);
    if (champs.size() >= 6) base.PortBase(champs[5]);
  }
  base.NomBase(champs[0]);
  // The password never reaches the log.
  EcritLog(2, "SetBaseDonnes: " + base.DriverBase() + " @ " + base.NomBase() + " - " +
                  base.HostBase() + ":" + base.PortBase() + " (" + base.UserBase() + "/" + "****" +
                  ")");
}

void Calc::SetSitu(int32_t IdSitu) {
  mIdSitu = IdSitu;
  mTestAgent = true;
}

void Calc::SetPeriod(int16_t IdPeriod) { mIdPeriode = IdPeriod; }

void Calc::SetNiveauTrace(int16_t nNiveauTrace) {
  remuvax::SetNiveauTrace(nNiveauTrace);
  EcritLog(1, "Changement de niveau trace : " + std::to_string(nNiveauTrace), true);
}

std::string Calc::GetNomFichierLog() const { return NomFichierLog(); }

std::string Calc::GetVersion() const {
  return ComposeVersion(REMUVAX_VERSION_MAJOR, REMUVAX_VERSION_MINOR, REMUVAX_VERSION_REVISION,
                        REMUVAX_VERSION_COMMENT);
}

std::string Calc::GetMessageErreur() const { return Context().last_error; }

void Calc::LireRUBTabPC(int16_t /*nPC*/, int16_t /*NoRubrique*/) {}

Variant Calc::SetTestAgent(bool bTest) {
  mTestAgent = bTest;
  return Variant();
}

// Reference data is preloaded with ChargeGlobal; these three only keep their place in the
// interface.
bool Calc::ChargeRubriques() { return false; }
bool Calc::ChargeElus() { return false; }
bool Calc::ChargeParametres() { return false; }

void Calc::RazEtatCalcul() {
  static_cast<ValeursChargees&>(*this) = ValeursChargees();
  static_cast<EtatVariablesSaisies&>(*this) = EtatVariablesSaisies();
  static_cast<RubriqueCourante&>(*this) = RubriqueCourante();
  static_cast<LigneEnCours&>(*this) = LigneEnCours();
  static_cast<TravailPasses&>(*this) = TravailPasses();
  mHsVarColl = std::make_shared<clsHsVarColl>();
  mObjetTravail.clear();
  mRubHeures = {Variant(int32_t{2201}), Variant(int32_t{2251}), Variant(int32_t{2281})};
  mRubBCOT = "000000000000000";
  mPassageVar = 1;
  mTopHaut1 = 1;
}

void Calc::InitVariablesGlobalesCalc() {
  mNomProcedure = "InitVariablesGlobalesCalc";
  static_cast<EtatConserveRecalcul&>(*this) = EtatConserveRecalcul();
  RazEtatCalcul();
  // A new employee never inherits the back-pay carry line or the absence share of item 148 of the
  // payslip computed before on the same object.
  static_cast<TravailRecalculSeul&>(*this) = TravailRecalculSeul();
  // A new payslip never gets back the loaded values of the previous one.
  mValeursChargeesMemo = ValeursChargees();
  mAgentAvantPassesMemo.reset();
  mNbCalculsCible = 0;
  mNetCibleNonAtteint = false;
  mNoBox = 1;
  VideChargementsBulletin();
}

void Calc::VideChargementsBulletin() {
  // The sickness allowances: loaded only from script version 130 on.
  mIJSS = std::make_shared<clsIJSSCol>();
  // The entered elements: the payslip's record reads the load's anomalies.
  mVariables = std::make_shared<Variablescol>();
  // The withholding rate (not loaded for a cross-border worker or an establishment without
  // withholding) and the other values of ValeursChargees are cleared by RazEtatCalcul above.
}

void Calc::InitVariablesRecalculeCalc() {
  mNomProcedure = "InitVariablesRecalculeCalc";
  RazEtatCalcul();
  static_cast<TravailRecalculSeul&>(*this) = TravailRecalculSeul();
  // Nothing loads these again before a rerun: without them the rerun would compute the payslip of
  // an employee without status, previous index or withholding rate.
  static_cast<ValeursChargees&>(*this) = mValeursChargeesMemo;
  // The run starts from the employee as the first run did: the elements a pass consumed, the codes
  // and columns it rewrote come back; only the index and the amount the search moves stay moved.
  if (mAgentAvantPassesMemo) {
    const Currency montant = mTabAgent[3];
    const Currency indice = mTabAgent[6];
    mTabAgent = mAgentAvantPassesMemo->mTabAgent;
    mCodesTable2 = mAgentAvantPassesMemo->mCodesTable2;
    mElemRub = mAgentAvantPassesMemo->mElemRub;
    mElemMontant = mAgentAvantPassesMemo->mElemMontant;
    mElemCode = mAgentAvantPassesMemo->mElemCode;
    mTabAgent[3] = montant;
    mTabAgent[6] = indice;
  }
}

void Calc::MemoriseValeursChargees() {
  mValeursChargeesMemo = static_cast<const ValeursChargees&>(*this);
}

void Calc::MemoriseAgentAvantPasses() {
  mAgentAvantPassesMemo =
      AgentAvantPasses{mTabAgent, mCodesTable2, mElemRub, mElemMontant, mElemCode};
}

}  // namespace remuvax
