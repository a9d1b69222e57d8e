// The one-payslip driver: connect, reload the reference data that changed, load the employee and
// the period's data, check them, run the passes (again while a target net pay is searched), build
// the payslip record and, when asked, store it. Every failure has its code and text; with update,
// a failure after the employee load also records the situation's pay state.
#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "driver/calc.h"
#include "employee/agent.h"
#include "reference/bordereau_rub.h"
#include "reference/bulletin.h"
#include "reference/etablissement.h"
#include "reference/ijss.h"
#include "reference/periode.h"
#include "reference/rubriques_col.h"
#include "runtime/db/attentes.h"
#include "runtime/db/base_donnees.h"
#include "runtime/db/blocs_ids.h"
#include "runtime/db/sql.h"
#include "runtime/db/unite_travail.h"
#include "runtime/db/verrou.h"
#include "runtime/db/vie_connexion.h"
#include "runtime/engine_context.h"
#include "runtime/error_path.h"
#include "runtime/log.h"
#include "runtime/text.h"
#include "runtime/timer.h"
#include "runtime/utils_string.h"
#include "runtime/variant.h"
#include "runtime/vb_error.h"

namespace remuvax {

namespace {

constexpr const char* kCrLf = "\r\n";
// Sickness allowances are stored from this version of the database scripts on.
constexpr int32_t kVersionScriptIJSS = 130;

// The last error text, when it is still empty.
void TexteSiVide(const std::string& texte) {
  if (Context().last_error.empty()) Context().last_error = texte;
}

// What the database answered to the failed step, on a new line of the last error text: the
// host and the command line show the cause, not only the step.
void AjouteErreurBase(const BaseDonnees* base) {
  if (base != nullptr) Context().last_error = base->AvecErreurBase(Context().last_error);
}

// The last `n` characters of the number, left-padded with zeros.
std::string Chiffres(int n, size_t largeur) {
  std::string s = std::string(largeur, '0') + std::to_string(n);
  return s.substr(s.size() - largeur);
}

// True when a pay-item key of the TPP family names another category than the employee's.
bool IncoherenceTPP(const Variant& cle, const std::string& categorie) {
  const std::string s = cle.ToText();
  if (CharLeft(s, 3) == "TPP" && CharMid(s, 4, 1) != categorie) return true;
  return CharLeft(s, 4) == "RTPP" && CharMid(s, 5, 1) != categorie;
}

// The payslip whose COMMIT lost its answer, as its texts name it.
std::string NomCalcul(const Agent::CommitSansReponse& commit) {
  return "situation " + std::to_string(commit.situ) + ", période " + std::to_string(commit.periode);
}

}  // namespace

struct Calc::EtatCalcul {
  EtatCalcul(bool maj, bool peut_reessayer) : bMiseAJour(maj), reessai(peut_reessayer) {}
  bool bMiseAJour;
  // Another try follows when this one loses a lock conflict with another engine: its failure
  // state is then not written.
  bool reessai;
  int16_t code = kCodeSucces;
  int16_t etat = kEtatErreur;  // pay state written on failure with update
  // The lock conflict that rolled this try back for another (ConflitAReprendre), 0 when none.
  int32_t conflit = 0;
  // The situation's later month holding a stored payslip, read under its lock.
  MoisUlterieur ulterieur;
  clsTimer total;
  clsTimer miseAJour;
};

namespace {

// Tries of a payslip that keep losing a lock conflict with another engine, before it fails.
constexpr int kEssaisConflit = 4;

// The conflict a try lost, as the log names it.
std::string TexteConflit(int32_t conflit) {
  switch (conflit) {
    case kConflitAttenteSituation:
      return "verrou de la situation non obtenu après " +
             std::to_string(Attente(kAttenteVerrouSituation)) + " s";
    case kConflitLecturesChangees:
      return "lignes d'une autre situation changées entre le calcul et l'enregistrement";
    default:
      return "erreur " + std::to_string(conflit);
  }
}

// A short pause before another try, longer at each try and drawn at random, so that two engines
// that collided do not collide again in step.
int PauseAvantEssai(int essai) {
  thread_local std::mt19937 hasard{std::random_device{}()};
  std::uniform_int_distribution<int> ms(kPauseConflitMinMs, kPauseConflitMaxMs * essai);
  return ms(hasard);
}

}  // namespace

// A payslip that loses a lock conflict with another engine (chosen as a deadlock's victim, or a
// row lock waited for too long) was rolled back whole: it is computed again from the load, a few
// times, before it fails.
//
// A connection lost before the payslip, or while it runs (the server rolls the payslip back), is
// opened again, and the payslip computed again once on the new one; a stored payslip is replaced
// by its own rerun, so a rerun is always safe.
//
// A COMMIT whose answer was lost with the connection may have been committed: a new connection
// asks (Agent::CommitEnregistre) before anything else is done for the payslip.
int16_t Calc::Calcul(bool bMiseAJour) {
  // Nothing of the payslip computed before is handed over after this one: its record goes now, and
  // the readers give no payslip until this one is computed.
  mBulletin.reset();
  mCalculEchoue = true;
  mNbReessais = 0;
  mEnregistrementInconnu = false;
  mEchecAttente = false;
  Context().last_error.clear();
  int16_t code = VerifieSession(bMiseAJour);
  if (code != 0) return code;
  ReponsePerdue perte;
  int32_t conflit = 0;  // the lock conflict the last try lost
  UniteTravail unite;
  unite.essais_conflit = bMiseAJour ? kEssaisConflit : 1;
  // The rerun on a new connection is made once: a second loss fails the payslip, whatever the try
  // computed from the reads it lost.
  unite.reprises = 1;
  unite.ecrit = [&](int /*essai*/, bool reessai) {
    if (mBaseDonnees && mBaseDonnees->mCnx()) mBaseDonnees->mCnx()->OublieConflit();
    conflit = 0;
    code = CalculUnEssai(bMiseAJour, reessai, conflit);
    perte.commit.reset();
    if (mAgent) perte.commit = std::exchange(mAgent->mCommitSansReponse, std::nullopt);
    // A try that could not open a connection lost none: its failure is the opening's.
    if (!mBaseDonnees || !mBaseDonnees->Connected()) {
      perte.commit.reset();
    } else if (mBaseDonnees->Vie().Perdue()) {
      // A COMMIT sent and lost is asked about when the writer kept what to ask; else nothing it
      // did is left that a rerun would not replace.
      return perte.commit ? UniteTravail::Essai::kSansReponse : UniteTravail::Essai::kPerdue;
    }
    if (code >= 0) return UniteTravail::Essai::kValidee;
    return conflit != 0 ? UniteTravail::Essai::kConflit : UniteTravail::Essai::kRefusee;
  };
  unite.reconnecte = [&] {
    perte.echec = Context().last_error;
    perte.enregistre.reset();
    std::vector<VieConnexion::Etape> etapes;
    if (perte.commit) {
      // The lost COMMIT's question is part of the reconnection's try, within its budget: a
      // question lost again is a failed try, asked again on the next one.
      etapes.emplace_back([&](std::chrono::steady_clock::time_point) -> int16_t {
        BaseDonnees& base = *mBaseDonnees;
        const int enregistre = Agent::CommitEnregistre(base, *perte.commit);
        if (enregistre < 0 && base.Vie().Perdue()) {
          Context().last_error =
              base.AvecErreurBase("Enregistrement du bulletin (" + NomCalcul(*perte.commit) +
                                  ") non vérifié sur la nouvelle connexion");
          return VieConnexion::kEssaiEchoue;
        }
        perte.enregistre = enregistre;
        return 0;
      });
    }
    perte.reconnexion =
        mBaseDonnees->Vie().Reconnecte(Ouverture(), ReplaceAll(perte.echec, "\r\n", " / "), etapes);
    perte.texte_reconnexion = Context().last_error;
    return perte.reconnexion == 0;
  };
  unite.constate = [&](bool /*rouverte*/) { return ConstateCommit(perte); };
  unite.avant_reessai = [&](int essai) {
    const int pause = PauseAvantEssai(essai - 1);
    EcritLog(0, "Calcul Situation=" + std::to_string(mIdSitu) +
                    ", Période=" + std::to_string(mIdPeriode) +
                    " : conflit avec un autre traitement (" + TexteConflit(conflit) +
                    "), rien n'est enregistré ; nouvel essai " + std::to_string(essai) + " sur " +
                    std::to_string(kEssaisConflit) + " dans " + std::to_string(pause) + " ms");
    ++mNbReessais;
    // The other engine may have stored a month meanwhile: the next try reads the period's previous
    // month again with the period.
    if (mPeriode) mPeriode->IdPeriode = -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(pause));
  };
  const UniteTravail::Resultat r = unite.Execute();
  switch (r.issue) {
    case UniteTravail::Issue::kValidee:
      if (r.dernier == UniteTravail::Essai::kSansReponse) code = CommitRetrouve(*perte.commit);
      break;
    case UniteTravail::Issue::kEchec:
      break;
    case UniteTravail::Issue::kNonValidee:
      if (r.reconnexion_echouee) {
        code = perte.reconnexion;
        Context().last_error = perte.texte_reconnexion;
      } else {
        code = PerteSansNouvelEssai(bMiseAJour);
      }
      break;
    case UniteTravail::Issue::kInconnue:
      code = CommitInconnu(perte);
      break;
  }
  // A batch keeps the lock until the next situation's request releases it.
  if (!mGardeVerrouSituation && mBaseDonnees && mBaseDonnees->Connected()) {
    VerrouSituation::Libere(*mBaseDonnees);
  }
  mCalculEchoue = code < 0;
  return code;
}

UniteTravail::Constat Calc::ConstateCommit(const ReponsePerdue& perte) {
  BaseDonnees& base = *mBaseDonnees;
  // Asked on a new connection even when what follows a reconnection refused to go on (a batch
  // taken by another runner meanwhile).
  const int enregistre = perte.enregistre   ? *perte.enregistre
                         : base.Connected() ? Agent::CommitEnregistre(base, *perte.commit)
                                            : -1;
  if (enregistre == 1) return UniteTravail::Constat::kEnregistree;
  if (enregistre != 0) return UniteTravail::Constat::kInconnue;
  if (perte.reconnexion != 0) return UniteTravail::Constat::kAbsente;
  // The COMMIT never reached the server: the payslip stored before this try, if any, is still
  // the stored one.
  const std::string avant = mAgent && mAgent->ExisteCumulMois()
                                ? " : le bulletin enregistré auparavant pour la période reste " +
                                      std::string("tel qu'il était")
                                : std::string();
  EcritLog(0, "Calcul " + NomCalcul(*perte.commit) +
                  " : la réponse du COMMIT a été perdue avec la connexion ; " +
                  "rien n'a été enregistré" + avant);
  Context().last_error =
      perte.echec + "\r\nRien n'a été enregistré (vérifié après la reconnexion)" + avant;
  return UniteTravail::Constat::kAbsente;
}

int16_t Calc::CommitRetrouve(const Agent::CommitSansReponse& commit) {
  EcritLog(0, "Calcul " + NomCalcul(commit) +
                  " : la réponse du COMMIT a été perdue avec la connexion ; " +
                  "le bulletin est enregistré");
  Context().last_error.clear();
  return commit.resultat;
}

int16_t Calc::CommitInconnu(const ReponsePerdue& perte) {
  // Nobody can tell yet: nothing is written for this payslip, and its text says how to find out,
  // and whether a new connection could be opened at all or only the question on it failed.
  BaseDonnees& base = *mBaseDonnees;
  const Agent::CommitSansReponse& commit = *perte.commit;
  mEnregistrementInconnu = true;
  const bool rouverte = base.Connected();
  const std::string cause = perte.reconnexion == 0 ? base.ErreurBase() : perte.texte_reconnexion;
  Context().last_error =
      "Connexion à la base " + base.NomBase() + " perdue pendant la validation (COMMIT) du " +
      "bulletin (" + NomCalcul(commit) + ") : issue inconnue, " +
      (rouverte ? "connexion rétablie mais la lecture de son enregistrement a échoué"
                : "connexion non rétablie") +
      " ; le bulletin est peut-être enregistré. " +
      "Il l'est si QIRGPCUMUL a la ligne IDPERIODE = " + std::to_string(commit.periode) +
      ", ID = " + std::to_string(commit.id_cumul) + " (IDSITU = " + std::to_string(commit.situ) +
      ") ; sinon rien n'en est enregistré. Le calculer à nouveau est sans risque." + kCrLf +
      perte.echec + (cause.empty() ? std::string() : kCrLf + cause);
  EcritLog(0, Context().last_error);
  return kCodeErreurConnexion;
}

int16_t Calc::PerteSansNouvelEssai(bool bMiseAJour) {
  const std::string texte = Context().last_error;
  Context().last_error =
      "Connexion à la base " + mBaseDonnees->NomBase() + " perdue à nouveau pendant le calcul " +
      "du bulletin (situation " + std::to_string(mIdSitu) + ", période " +
      std::to_string(mIdPeriode) + "), déjà repris une fois sur une nouvelle connexion : " +
      (bMiseAJour ? "rien n'en a été enregistré" : "le bulletin n'est pas calculé") +
      (texte.empty() ? std::string() : kCrLf + texte);
  EcritLog(0, Context().last_error);
  return kCodeErreurConnexion;
}

int16_t Calc::CalculUnEssai(bool bMiseAJour, bool reessai, int32_t& conflit) {
  EtatCalcul e(bMiseAJour, reessai);
  mEchecAttente = false;
  Context().last_error.clear();
  // What failed before this try (between payslips, or a try rolled back) is not this try's, nor
  // is a counters' connection an earlier payslip lost.
  if (mBaseDonnees) {
    mBaseDonnees->OublieEchecs();
    BlocsIds::OublieConnexionPerdue(*mBaseDonnees);
  }
  e.total.Debut();
  EcritLog(1,
           "Calcul unitaire Situation=" + std::to_string(mIdSitu) +
               ", Période=" + std::to_string(mIdPeriode),
           true);
  Suite suite = Suite::kFin;
  bool erreurExecution = false;
  std::string description;
  try {
    suite = ChargeReference(e);
    if (suite == Suite::kContinue) suite = PrendVerrouSituation(e);
    if (suite == Suite::kContinue) suite = LitMoisStockes(e.bMiseAJour, e.code, e.ulterieur);
    if (suite == Suite::kContinue) suite = ChargeEtTesteAgent(e);
    if (suite == Suite::kContinue) suite = RefuseApresMoisUlterieur(e.ulterieur, e.code);
    if (suite == Suite::kContinue) suite = ChargeDonneesPeriode(e);
    if (suite == Suite::kContinue) suite = Controles(e);
    if (suite == Suite::kContinue) suite = Passes(e);
    if (suite == Suite::kContinue) suite = Termine(e);
  } catch (const VbError& err) {
    description = err.description();
    erreurExecution = true;
  } catch (const std::exception& err) {
    description = err.what();
    erreurExecution = true;
  }
  if (erreurExecution) {
    suite = Suite::kErreur;
    if (e.code == 0) e.code = kCodeErreurExecution;
  }
  if (mBaseDonnees && !mBaseDonnees->EchecInstruction().empty()) OublieReferencesChargees();
  if (suite == Suite::kTermine) return e.code;
  if (suite == Suite::kErreur) EtiquetteErreur(e, description);
  EtiquetteFin(e, description);
  conflit = e.conflit;
  return e.code;
}

Calc::Suite Calc::ChargeReference(EtatCalcul& e) {
  // A SQLite file this user may not write is told before the connection, or the situation's lock,
  // makes anything beside it: made read-only for their owner too, those files would keep the
  // database from being written once the file itself is given to that user.
  if (e.bMiseAJour && mBaseDonnees) {
    if (std::string refus = mBaseDonnees->RefusEcritureFichier(); !refus.empty()) {
      e.code = kCodeErreurConnexion;
      Context().last_error = std::move(refus);
      return Suite::kFin;
    }
  }
  if (!mBaseDonnees || !mBaseDonnees->Connected()) {
    e.code = OuvreConnexion();
    if (e.code != 0) return Suite::kFin;
  }
  CreeObjets();
  InitVariablesGlobalesCalc();
  InitLibellesT4();
  BaseDonnees& base = *mBaseDonnees;
  if (mPeriode->IdPeriode != mIdPeriode) {
    base.EffaceErreurBase();
    if (!mPeriode->LoadPeriod(base, mIdPeriode)) {
      e.code = kCodeErreurPeriode;
      Context().last_error = base.AvecErreurBase("Erreur au chargement de la période!");
      return Suite::kFin;
    }
    if (mPeriode->FERME == "1") {
      e.code = kCodePeriodeFermee;
      Context().last_error = "La période de paie à calculer est fermée!";
      return Suite::kErreur;
    }
  } else if (e.bMiseAJour) {
    Suite suite = RelitPeriodeFermee(e);
    if (suite != Suite::kContinue) return suite;
  }
  base.EffaceErreurBase();
  if (mPeriode->IdEtablissement != mEtablissement->IdEtab &&
      !mEtablissement->LoadEtablissement(base, mPeriode->IdEtablissement)) {
    e.code = kCodeErreurEtablissement;
    Context().last_error = base.AvecErreurBase("Erreur au chargement de l'établissement ");
    return Suite::kFin;
  }
  return ChargeReferenceEntreprise(e);
}

// A period loaded by an earlier call may have been closed since: a payslip is never written into a
// closed period, so the flag is read again before an update.
Calc::Suite Calc::RelitPeriodeFermee(EtatCalcul& e) {
  std::vector<Variant> ligne;
  mBaseDonnees->EffaceErreurBase();
  int32_t n = 0;
  if (std::optional<std::string> lu = std::exchange(mFermeLuParLeLot, std::nullopt)) {
    ligne = {Variant(*lu)};
    n = 1;
  } else {
    n = SelectLigneV(*mBaseDonnees,
                     "select FERME from QIRGPERIOD where ID = " + std::to_string(mIdPeriode), ligne,
                     "Calc FERME :");
  }
  if (n < 1) {
    mPeriode->IdPeriode = -1;  // reloaded by the next call
    e.code = kCodeErreurPeriode;
    Context().last_error = mBaseDonnees->AvecErreurBase("Erreur au chargement de la période!");
    return Suite::kFin;
  }
  mPeriode->FERME = ligne[0].ToText();
  if (mPeriode->FERME != "1") return Suite::kContinue;
  e.code = kCodePeriodeFermee;
  Context().last_error = "La période de paie à calculer est fermée!";
  return Suite::kErreur;
}

Calc::Suite Calc::ChargeReferenceEntreprise(EtatCalcul& e) {
  BaseDonnees& base = *mBaseDonnees;
  const int16_t entreprise = mEtablissement->IDENTREPRISE;
  base.EffaceErreurBase();
  if (mRubriques->IDENTREPRISE != entreprise && !mRubriques->LoadRubriques(base, entreprise)) {
    e.code = kCodeErreurRubriques;
    Context().last_error = base.AvecErreurBase("Erreur au chargement des rubriques ");
    return Suite::kFin;
  }
  mRubriques->IDENTREPRISE = entreprise;
  mPeriode->IDENTREPRISE = entreprise;
  mPeriode->Etablissement = mEtablissement;
  // Statement items and brackets: loaded here when no preload did it for this enterprise.
  if (mIdEntrepriseBordereaux != entreprise) {
    base.EffaceErreurBase();
    if (!mBordereaux->LoadBordereauRub(base, entreprise)) {
      e.code = kCodeErreurRubriques;
      Context().last_error =
          base.AvecErreurBase("Erreur au chargement des rubriques de bordereaux ");
      return Suite::kFin;
    }
    mIdEntrepriseBordereaux = entreprise;
  }
  if (mIdEntrepriseElus != entreprise) {
    base.EffaceErreurBase();
    if (!LoadElu()) {
      e.code = kCodeErreurRubriques;
      Context().last_error = base.AvecErreurBase("Erreur au chargement des élus");
      return Suite::kFin;
    }
    mIdEntrepriseElus = entreprise;
  }
  return Suite::kContinue;
}

// Before anything of the situation is read, when the payslip is to be stored: engines computing
// the same situation go one after the other, each computing from what the one before committed
// (its totals, year to date, entered elements, back pay, allowances) and replacing it. The
// situation's lock (the server's, or on SQLite the file's) is held until the payslip is committed
// or rolled back.
Calc::Suite Calc::PrendVerrouSituation(EtatCalcul& e) {
  mAgent->mReessaiPossible = e.reessai;
  if (!e.bMiseAJour) return Suite::kContinue;
  mBaseDonnees->EffaceErreurBase();
  std::string erreur;
  if (VerrouSituation::Prend(*mBaseDonnees, mIdSitu, kAttenteVerrouSituation, &erreur)) {
    return Suite::kContinue;
  }
  // Another engine kept the situation past the wait, maybe storing this very payslip, or the
  // request failed (its answer is given): nothing is written, not even a failure state. A wait
  // that ran out is a conflict with that engine: the payslip is tried again while tries remain.
  if (erreur.empty() && e.reessai) e.conflit = kConflitAttenteSituation;
  mEchecAttente = erreur.empty() || AttenteDepassee(*mBaseDonnees);
  e.code = kCodeMajAgentErreurEtat;
  erreur = erreur.empty()
               ? "non obtenu après " + std::to_string(Attente(kAttenteVerrouSituation)) + " s"
               : "la demande du verrou a échoué : " + erreur;
  Context().last_error =
      mBaseDonnees->AvecErreurBase(std::string(kTexteRienEcrit) + "\r\nVerrou situation " +
                                   std::to_string(mIdSitu) + " : " + erreur);
  return Suite::kFin;
}

Calc::Suite Calc::ChargeEtTesteAgent(EtatCalcul& e) {
  mBaseDonnees->EffaceErreurBase();
  if (!LoadAgent()) {
    e.code = kCodeErreurAgent;
    TexteSiVide("Erreur au chargement de l'agent");
    AjouteErreurBase(mBaseDonnees.get());
    return Suite::kFin;
  }
  e.etat = kEtatRefuse;
  bool accepte = false;
  const std::string texteAvant = Context().last_error;
  mAgent->TestAgent(*mBaseDonnees, mIdSitu, accepte);
  if (!accepte) {
    if (mTestAgent) {
      // A refused employee is not an error of the payslip (the batch counts it apart), but the
      // host is told why: the test's own text ("Agent non calculable : archivé", ...).
      e.code = kCodeRefusTestAgent;
      e.bMiseAJour = false;
      return Suite::kErreur;
    }
    // The refusal is ignored: its text is not this payslip's error.
    Context().last_error = texteAvant;
  }
  e.etat = kEtatErreur;
  ValeursEtablissement();
  return Suite::kContinue;
}

void Calc::ValeursEtablissement() {
  mUC = std::to_string(mEtablissement->IdEtab);
  mTaxeSal = mEtablissement->TAXE_SAL;
  mTopEtab = 1;
  mParam1 = "0";
  mParam2 = "0";
  std::string article(8, ' ');
  if (std::shared_ptr<Rubrique> rub = mRubriques->RubriqueGet("148")) {
    std::string groupe = getgroupeArt(rub->GROUPE, mNomen, mAgent->mARTICLE);
    article = CompleteDroite(CharLeft(groupe.empty() ? rub->ARTICLE : groupe, 8), 8);
  }
  if (article == std::string(8, ' ')) article = CompleteDroite("6451", 8);
  mArticleTaxe = article + CompleteDroite(CharLeft(mAgent->mARTICLE, 8), 8);
  mArticleAgent = mAgent->mARTICLE;
}

Calc::Suite Calc::ChargeDonneesPeriode(EtatCalcul& e) {
  const int16_t entreprise = mEtablissement->IDENTREPRISE;
  mBaseDonnees->EffaceErreurBase();
  if (!LoadVariables(entreprise, mIdSitu, *mPeriode)) {
    return EchecVariables(e, "Erreur au chargement des variables");
  }
  mBaseDonnees->EffaceErreurBase();
  if (mBaseDonnees->VersionScripts() >= kVersionScriptIJSS &&
      !mIJSS->LoadIJSS(*mBaseDonnees, entreprise, mIdSitu, *mPeriode, *mRubriques)) {
    return EchecVariables(e, "Erreur au chargement des IJSS");
  }
  mBaseDonnees->EffaceErreurBase();
  if (!LoadAbsence(mIdSitu)) {
    e.code = kCodeErreurAbsences;
    TexteSiVide("Erreur au chargement des absences");
    AjouteErreurBase(mBaseDonnees.get());
    return Suite::kErreur;
  }
  mBaseDonnees->EffaceErreurBase();
  if (mFrontalier.empty() && mEtablissement->Pas > 0 && !LoadPAS(mIdSitu, *mPeriode)) {
    e.code = kCodeAgentNonCalculable;
    // "No rate" is a fact of the data only when the rate's read ran: a read that failed (the
    // database answered it) is told as such.
    if (mBaseDonnees->ErreurBase().empty()) {
      TexteSiVide("Agent non calculable : aucun taux renseigné pour le prélèvement à la source");
    } else {
      Context().last_error = "Erreur au chargement du taux de prélèvement à la source";
    }
    AjouteErreurBase(mBaseDonnees.get());
    return Suite::kErreur;
  }
  // A target-net-pay rerun gets these back instead of the cleared values.
  MemoriseValeursChargees();
  return Suite::kContinue;
}

// The failure of a load of the entered elements (-3): its text, unless the load left its own, and
// what the database answered.
Calc::Suite Calc::EchecVariables(EtatCalcul& e, const std::string& texte) {
  e.code = kCodeErreurVariables;
  TexteSiVide(texte);
  AjouteErreurBase(mBaseDonnees.get());
  return Suite::kErreur;
}

Calc::Suite Calc::Controles(EtatCalcul& e) {
  const std::string categorie = TrimSpaces(mAgent->mCategorieCadre);
  bool incoherent = false;
  for (int i = 1; i <= kDerniereVariable; ++i) incoherent |= IncoherenceTPP(mVar[i].rub, categorie);
  for (int i = 1; i <= kDernierElement; ++i) incoherent |= IncoherenceTPP(mElemRub[i], categorie);
  if (incoherent) {
    e.code = kCodeErreurVariables;
    Context().last_error = "Incohérence rubrique TPP et catégorie";
    return Suite::kErreur;
  }
  const int16_t statut = mCodesTable2[1];
  if (statut == 7 || statut == 5) {
    if (statut == 7 && ExisteRubCodeAgent("195", "Z")) {
      mTabAgent[6] = Currency();
    } else if (mTabAgent[26] == Currency() && mNbVariables == 0 &&
               mTabAgent[23] != Currency::FromInt(1)) {
      e.code = kCodeAgentNonCalculable;
      Context().last_error = "Pas d'élément de rémunération, calcul non effectué !";
      return Suite::kErreur;
    }
  }
  PrepareNetCible();
  return Suite::kContinue;
}

void Calc::PrepareNetCible() {
  mIndiceCalcule = Currency();
  if (mNetCible == Currency()) return;
  mNbPassages = {};
  mNetPrecedent = Currency();
  mIndicePrecedent = Currency();
  mMontantPrecedent = Currency();
  if (mTabAgent[6] == Currency()) mTabAgent[3] = Currency::FromDouble(mNetCible.ToDouble() / 0.8);
  if (mNetCible < Currency::FromInt(100)) mNetCible = Currency();
  mIndiceDepart = mTabAgent[6];
}

Calc::Suite Calc::Passes(EtatCalcul& e) {
  mNbLignes = 0;
  mCleMois = Chiffres(mPeriode->AA, 4) + Chiffres(mPeriode->MM, 2);
  // After the load and the driver's own settings (the search's start amount among them): what
  // every run of a target-net-pay search starts from.
  MemoriseAgentAvantPasses();
  for (;;) {
    InitBulletin();
    e.code = Calcule_Haut();
    if (e.code == 0) e.code = Calcule_Charges();
    if (e.code == 0) e.code = Calcule_Bas();
    if (e.code != 0) return Suite::kErreur;
    if (TestRecalcul(mNetCible) != Currency::FromInt(1)) break;
    // The rerun computes from the entered elements read again: read as none, they would vanish.
    mBaseDonnees->EffaceErreurBase();
    const std::string texteAvant = std::exchange(Context().last_error, std::string());
    if (!LoadVariables(mEtablissement->IDENTREPRISE, mIdSitu, *mPeriode)) {
      return EchecVariables(e, "Erreur au chargement des variables");
    }
    Context().last_error = texteAvant;
  }
  if (mNetCibleNonAtteint) {
    e.code = kCodeNetCibleNonAtteint;
    Context().last_error = kTexteNetCibleNonAtteint;
    return Suite::kErreur;
  }
  return Suite::kContinue;
}

Calc::Suite Calc::VerifieInstructions(EtatCalcul& e) {
  if (!mBaseDonnees) return Suite::kContinue;
  const std::string cause = mBaseDonnees->EchecInstruction();
  // A try that lost its connection ends here: what it computed after the loss stands on reads
  // that never ran, and nothing of it may be stored, not even on a session a driver reopened on
  // its own. Calcul computes the payslip again on a new connection, or fails it.
  if (mBaseDonnees->Vie().Perdue()) {
    e.code = kCodeErreurConnexion;
    Context().last_error =
        BaseDonnees::TexteEchecInstruction(cause.empty() ? mBaseDonnees->ErreurBase() : cause);
    return Suite::kFin;
  }
  if (cause.empty()) return Suite::kContinue;
  e.code = kCodeErreurExecution;
  Context().last_error = BaseDonnees::TexteEchecInstruction(cause);
  return Suite::kErreur;
}

void Calc::OublieReferencesChargees() {
  if (mPeriode) mPeriode->IdPeriode = -1;
  if (mEtablissement) mEtablissement->IdEtab = -1;
  if (mRubriques) mRubriques->IDENTREPRISE = -1;
  mIdEntrepriseBordereaux = -1;
  mIdEntrepriseElus = -1;
  if (mAgent) mAgent->OublieReferences();
}

Calc::Suite Calc::Termine(EtatCalcul& e) {
  if (Suite suite = VerifieInstructions(e); suite != Suite::kContinue) return suite;
  RemplitBulletin();
  mBulletin->MajNUMORDRE();
  mBulletin->mBorderaux = mBordereaux;
  mBulletin->mTestAgent = mTestAgent;
  if (e.bMiseAJour) {
    e.miseAJour.Debut();
    // The writer tests the employee again: a refusal the host chose to ignore is not its error.
    const std::string texteAvant = Context().last_error;
    e.code = kCodeErreurAgent;
    mBaseDonnees->EffaceErreurBase();
    e.code = mAgent->MajAgent(*mBaseDonnees, *mBulletin);
    if (e.code < 0) {
      // The writer goes on to roll back: the statement that stopped it failed first.
      mEchecAttente = AttenteDepassee(*mBaseDonnees) || PremiereAttenteDepassee(*mBaseDonnees);
      e.conflit = mAgent->mConflitAReprendre;
      TexteSiVide("Erreur à la mise à jour de l'agent");
      AjouteErreurBase(mBaseDonnees.get());
      return Suite::kFin;
    }
    if (e.code == 0) Context().last_error = texteAvant;
    e.miseAJour.Fin();
  }
  e.total.Fin();
  EcritLog(1,
           "Fin calcul Agent : " + std::to_string(mIdSitu) + " (Matr.=" + mAgent->mMATRICULE +
               "), période " + std::to_string(mIdPeriode) + " (" + std::to_string(mPeriode->AA) +
               "/" + std::to_string(mPeriode->MM) + ")" + " Mise à jour -> " +
               e.miseAJour.ResultatStr() + ", Total -> " + e.total.ResultatStr(),
           true);
  return Suite::kTermine;
}

void Calc::EtiquetteErreur(EtatCalcul& e, const std::string& description) {
  Context().last_error += kCrLf + description;
  if (!e.bMiseAJour || !mAgent || !mBaseDonnees) return;
  // A try that lost a lock conflict is followed by another: nothing of it is stored.
  e.conflit = ConflitAReprendre(*mBaseDonnees, e.reessai);
  if (e.conflit != 0) return;
  // Nor is the failure of a try whose connection was lost: the state could only be written on
  // another session (a driver that reconnected on its own), and would stand for the lost
  // connection's consequence, not its cause; the payslip is computed again on a new connection.
  if (mBaseDonnees->Vie().Perdue()) return;
  // The pay state is written in a transaction of its own; a failure there only reaches the log.
  TrapVbError("Calc MajEtatAgent", [&] {
    (void)mAgent->MajEtatEchec(*mBaseDonnees, mIdSitu, mIdPeriode, e.etat, "Calc EtatPaie :");
  });
}

void Calc::EtiquetteFin(const EtatCalcul& e, const std::string& description) {
  EcritLog(0, "Calc idsitu=" + std::to_string(mIdSitu) +
                  " idperiode=" + std::to_string(mIdPeriode) + " erreur=" + std::to_string(e.code) +
                  " : " + Context().last_error + kCrLf + description);
}

}  // namespace remuvax
