// The global preload: the reference data every payslip of one period shares, loaded once before a
// series of payslips. The one-payslip driver then finds it loaded and does not load it again.
#include <memory>
#include <string>
#include <utility>

#include "driver/calc.h"
#include "employee/agent.h"
#include "reference/bordereau_rub.h"
#include "reference/bulletin.h"
#include "reference/etablissement.h"
#include "reference/ijss.h"
#include "reference/parametres.h"
#include "reference/periode.h"
#include "reference/rubriques_col.h"
#include "reference/variables_col.h"
#include "runtime/db/attentes.h"
#include "runtime/db/base_donnees.h"
#include "runtime/db/sql.h"
#include "runtime/engine_context.h"
#include "runtime/error_path.h"
#include "runtime/log.h"
#include "runtime/timer.h"

namespace remuvax {

void Calc::CreeObjets() {
  if (!mBaseDonnees) mBaseDonnees = std::make_shared<BaseDonnees>();
  if (!mPeriode) mPeriode = std::make_shared<Periode>();
  if (!mEtablissement) mEtablissement = std::make_shared<Etablissement>();
  if (!mRubriques) {
    mRubriques = std::make_shared<RubriquesCol>();
    // A new catalogue holds nothing: marked as not loaded, so that enterprise 0 loads it too.
    mRubriques->IDENTREPRISE = -1;
  }
  if (!mParametres) mParametres = std::make_shared<ParametresCol>();
  if (!mBordereaux) mBordereaux = std::make_shared<BordereauRubCol>();
  if (!mAgent) mAgent = std::make_shared<Agent>();
  if (!mVariables) mVariables = std::make_shared<Variablescol>();
  if (!mIJSS) mIJSS = std::make_shared<clsIJSSCol>();
}

namespace {

// SQLite's busy or locked (5, 6) answered the last statement: another connection kept the file
// past the driver's wait.
bool FichierOccupe(const BaseDonnees& base) {
  if (base.dbpbrand() != kBrandSqlite || base.mCnx() == nullptr) return false;
  for (const OdbcError& e : base.mCnx()->errors()) {
    if ((e.native & 0xFF) == 5 || (e.native & 0xFF) == 6) return true;
  }
  return false;
}

}  // namespace

int16_t Calc::OuvreConnexion() {
  if (!mBaseDonnees) mBaseDonnees = std::make_shared<BaseDonnees>();
  BaseDonnees& base = *mBaseDonnees;
  if (base.Connected()) return 0;
  return Connecte();
}

int16_t Calc::Connecte() {
  BaseDonnees& base = *mBaseDonnees;
  if (!base.Connect()) {
    Context().last_error = base.AvecErreurBase("Erreur de connexion à la base " + base.NomBase());
    return kCodeErreurConnexion;
  }
  // The period, establishment, catalogue and the rest were read on the database these settings
  // name: another database (SetBaseDonnes) may hold other rows under the same ids, so they are
  // read again there. A connection opened again on the same settings, in place of a lost one,
  // keeps them: a batch does not reload its preload at every reconnection.
  if (base.ReglagesActuels() != mReglagesReferences) {
    OublieReferencesChargees();
    mReglagesReferences = base.ReglagesActuels();
  }
  // A SQLite file that is not the engine's database is refused before anything reads or writes
  // it: the connection set nothing on it, and closing it leaves it as it was.
  if (!base.FichierEtranger().empty()) {
    Context().last_error =
        "Erreur de connexion à la base " + base.NomBase() + "\r\n" + base.FichierEtranger();
    base.Disconnect();
    return kCodeErreurConnexion;
  }
  if (!InitSessionOracle(base)) {
    Context().last_error = base.AvecErreurBase(
        "Erreur à l'initialisation de la connexion à la base " + base.NomBase());
    return kCodeErreurInitConnexion;
  }
  if (!LireVersionScript(base)) {
    if (base.ConnexionPerdue()) return EssaiPerdu();
    if (FichierOccupe(base)) {
      // Another program kept the SQLite file locked past the wait: out of reach for now.
      Context().last_error =
          base.AvecErreurBase("Erreur à la récupération de la version de la base " +
                              base.NomBase() + " : fichier verrouillé par un autre programme");
      base.AbandonneEssai(EchecConnexion::kFichierVerrouille);
      return kCodeErreurConnexion;
    }
    // Read as 0, the version would skip the sickness allowances: the connection is closed, so
    // that the next call opens it again and reads the version anew.
    Context().last_error =
        base.AvecErreurBase("Erreur à la récupération de la version de la base " + base.NomBase());
    TrapVbError("Calc Connecte", [&] { base.Disconnect(); });
    return kCodeErreurInitConnexion;
  }
  // In place of a lost connection: before anything waits for a lock the old session may still hold.
  base.TermineSessionPrecedente();
  // Lost again while it asked about the old session: this connection serves nothing.
  if (base.ConnexionPerdue()) return EssaiPerdu();
  return 0;
}

int16_t Calc::EssaiPerdu() {
  BaseDonnees& base = *mBaseDonnees;
  Context().last_error = base.AvecErreurBase("Connexion à la base " + base.NomBase() +
                                             " perdue pendant son ouverture");
  base.AbandonneEssai();
  return kCodeErreurConnexion;
}

int16_t Calc::VerifieSession() {
  if (!mBaseDonnees || !mBaseDonnees->Connected()) return 0;  // the payslip opens it
  BaseDonnees& base = *mBaseDonnees;
  if (base.Vie().SessionIntacte(std::exchange(mSessionVerifiee, false))) return 0;
  return Reconnecte(base.ErreurBase());
}

int16_t Calc::Reconnecte(const std::string& cause, const std::vector<VieConnexion::Etape>& etapes) {
  BaseDonnees& base = *mBaseDonnees;
  EcritLog(0, "Connexion à la base " + base.NomBase() + " perdue" +
                  (cause.empty() ? std::string() : " : " + cause) + " ; nouvelle connexion");
  int essais = 0;
  int64_t secondes = 0;
  const int16_t code =
      base.Vie().Reconnecte([this] { return Connecte(); }, etapes, essais, secondes);
  if (code == 0) {
    EcritLog(0, "Connexion à la base " + base.NomBase() + " rétablie (essai " +
                    std::to_string(essais) + ")");
    return 0;
  }
  // A step that refused to go on said why.
  if (base.Connected()) return code;
  // The last refusal (in the last error text), then why the old connection was given up.
  Context().last_error = "Connexion à la base " + base.NomBase() + " perdue, non rétablie après " +
                         std::to_string(essais) + " essais en " + std::to_string(secondes) +
                         " s\r\n" + Context().last_error +
                         (cause.empty() ? std::string() : "\r\n" + cause);
  EcritLog(0, Context().last_error);
  // Whatever step the budget ran out at: the database is out of reach for now.
  return kCodeErreurConnexion;
}

bool Calc::EchecChargeGlobal(const std::string& texte) {
  if (!texte.empty()) Context().last_error = mBaseDonnees->AvecErreurBase(texte);
  EcritLog(0, "ChargeGlobal ");
  return false;
}

bool Calc::ChargeGlobal(int16_t pIdPeriode) {
  Context().last_error.clear();
  clsTimer chrono;
  chrono.Debut();
  if (OuvreConnexion() != 0) return EchecChargeGlobal("");
  CreeObjets();
  BaseDonnees& base = *mBaseDonnees;
  base.OublieEchecs();
  base.EffaceErreurBase();
  if (!mPeriode->LoadPeriod(base, pIdPeriode)) {
    return EchecChargeGlobal("Erreur au chargement des périodes " +
                             (mPeriode->Inexistante
                                  ? "\r\n" + std::to_string(pIdPeriode) + ", période inexistante"
                                  : std::string()));
  }
  base.EffaceErreurBase();
  if (!mEtablissement->LoadEtablissement(base, mPeriode->IdEtablissement)) {
    return EchecChargeGlobal("Erreur au chargement de l'établissement ");
  }
  const int16_t entreprise = mEtablissement->IDENTREPRISE;
  mPeriode->IDENTREPRISE = entreprise;
  mPeriode->Etablissement = mEtablissement;
  base.EffaceErreurBase();
  if (!mRubriques->LoadRubriques(base, entreprise)) {
    return EchecChargeGlobal("Erreur au chargement des rubriques ");
  }
  mRubriques->IDENTREPRISE = entreprise;
  mIdEntrepriseBordereaux = -1;
  base.EffaceErreurBase();
  if (!mBordereaux->LoadBordereauRub(base, entreprise)) {
    return EchecChargeGlobal("Erreur au chargement des rubriques de bordereaux ");
  }
  mIdEntrepriseBordereaux = entreprise;
  mIdEntrepriseElus = -1;
  base.EffaceErreurBase();
  if (!LoadElu()) return EchecChargeGlobal("Erreur au chargement des élus");
  mIdEntrepriseElus = entreprise;
  // A read that failed while its loader went on: nothing of the preload is kept.
  if (const std::string cause = base.EchecInstruction(); !cause.empty()) {
    OublieReferencesChargees();
    return EchecChargeGlobal(BaseDonnees::TexteEchecInstruction(cause));
  }
  chrono.Fin();
  EcritLog(1, "Fin ChargeGlobal " + chrono.ResultatStr());
  return true;
}

}  // namespace remuvax
