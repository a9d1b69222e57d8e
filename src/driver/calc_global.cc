// The global preload: the reference data every payslip of one period shares, loaded once before a
// series of payslips. The one-payslip driver then finds it loaded and does not load it again.
#include <memory>
#include <string>
#include <utility>
#include <vector>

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
#include "runtime/db/vie_connexion.h"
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

int16_t Calc::OuvreConnexion() {
  if (!mBaseDonnees) mBaseDonnees = std::make_shared<BaseDonnees>();
  BaseDonnees& base = *mBaseDonnees;
  if (base.Connected()) return 0;
  if (const int16_t code = Connecte(); code != 0) return code;
  // A session an earlier call lost, and no reconnection ended since.
  return base.Vie().SessionPrecedente();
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
  if (LireVersionScript(base)) return 0;
  if (base.Vie().Perdue()) return base.Vie().PerdueALOuverture();
  const std::string texte = "Erreur à la récupération de la version de la base " + base.NomBase();
  // A server that does not answer in time or is shutting down, an SQLite file another program
  // kept locked past the wait: the database is out of reach for now, as when the opening itself
  // meets it.
  const EchecConnexion cause = ClasseEchecConnexion(
      base.dbpbrand(), base.mCnx() != nullptr ? base.mCnx()->errors() : std::vector<OdbcError>{});
  if (EchecPassager(cause)) {
    Context().last_error =
        base.AvecErreurBase(texte + (cause == EchecConnexion::kFichierVerrouille
                                         ? " : fichier verrouillé par un autre programme"
                                         : " : le serveur ne répond pas à temps ou s'arrête"));
    base.AbandonneEssai(cause);
    return kCodeErreurConnexion;
  }
  // Read as 0, the version would skip the sickness allowances: the connection is closed, so
  // that the next call opens it again and reads the version anew.
  Context().last_error = base.AvecErreurBase(texte);
  TrapVbError("Calc Connecte", [&] { base.Disconnect(); });
  return kCodeErreurInitConnexion;
}

int16_t Calc::VerifieSession(bool bMiseAJour) {
  if (!mBaseDonnees || !mBaseDonnees->Connected()) return 0;  // the payslip opens it
  BaseDonnees& base = *mBaseDonnees;
  // SQLite, the file found to have left its name now, before a payslip to be stored: it fails,
  // and says so (a preview goes on reading the file the connection has open). Found by an earlier
  // call (its payslip failed): the connection is closed without writing, and the file now at the
  // name opened by this payslip, its reference data read there anew.
  // A look at the name that fails otherwise fails the payslip with that cause, nothing written.
  const FichierNom fichier = bMiseAJour && base.FichierQuitte().empty()
                                 ? base.FichierAuNom("avant le bulletin")
                                 : FichierNom::kAuNom;
  if (fichier != FichierNom::kAuNom) {
    mSessionVerifiee = false;
    Context().last_error = std::string(kTexteRienEcrit) + "\r\nVerrou situation " +
                           std::to_string(mIdSitu) +
                           " : la demande du verrou a échoué : pas de verrou sur la base " +
                           base.NomBase() + " : " + base.TexteFichierNom(fichier);
    return kCodeMajAgentErreurEtat;
  }
  if (!base.FichierQuitte().empty()) {
    const std::string quitte = base.FichierQuitte();
    TrapVbError("Calc Deconnexion", [&] { base.Disconnect(); });
    OublieReferencesChargees();
    EcritLog(0, "Base " + base.NomBase() + " : " + quitte +
                    " ; la connexion est fermée sans écrire, le fichier maintenant à ce nom est "
                    "ouvert");
    return 0;
  }
  const int16_t code =
      base.Vie().Assure(Ouverture(), std::exchange(mSessionVerifiee, false), {}, bMiseAJour);
  // Refused at the look just before the writes (or at a reconnection's): the file left its name,
  // or its name could not be looked at. Not a lost connection: nothing written, as above.
  if (code != 0 && (!base.FichierQuitte().empty() || !base.FichierIncertain().empty())) {
    Context().last_error = std::string(kTexteRienEcrit) + "\r\n" + Context().last_error;
    return kCodeMajAgentErreurEtat;
  }
  return code;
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
