// The one-payslip driver, the global preload and the loaders behind them, on the small employer's
// database (SQLite and MariaDB), with the passes as they are (empty) or stood in for by the test.
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "gtest/gtest.h"

#include "driver/calc.h"
#include "employee/agent.h"
#include "fixtures/employer.h"
#include "fixtures/fixture.h"
#include "reference/bordereau_rub.h"
#include "reference/bulletin.h"
#include "reference/etablissement.h"
#include "reference/periode.h"
#include "reference/rubriques_col.h"
#include "runtime/db/base_donnees.h"
#include "runtime/engine_context.h"
#include "runtime/log.h"
#include "runtime/text.h"
#include "runtime/utils_string.h"
#include "runtime/vb_error.h"
#include "testing/db_support.h"
#include "testing/test_env.h"

namespace remuvax {
namespace {

using testing::Cur;

namespace employer = fixtures::employer;
using fixtures::Fixture;
using fixtures::FixtureRow;

constexpr int kSitu = employer::kFullTimeCivilServant;
constexpr int kPeriode = employer::kOpenPeriod;

// Adds an entered element on pay item `item` for situation 101 in June.
void AjouteVariable(Fixture& f, int id, const std::string& item, const char* montant = "10") {
  f.Add("QIRGPVARIABLES", {{"ID", id},
                           {"IDSITU", kSitu},
                           {"IDENTREPRISE", employer::kEnterprise},
                           {"NRUBRIQUE", item},
                           {"NORDRE", 1},
                           {"PDEBUT", "2026-06-01"},
                           {"PFIN", "2026-06-30"},
                           {"MONT_E", montant},
                           {"ADDDATE", "2026-06-10 09:15:00"},
                           {"ADDUSER", "test"}});
}

// The small employer with a target net pay entered for situation 101 in June (item 19999).
Fixture AvecNetCible(const char* cible) {
  Fixture f = Fixture::Employer();
  f.Add("QIRGPRUB", {{"IDENTREPRISE", employer::kEnterprise},
                     {"CLERUB", "19999"},
                     {"LIBELLE", "Net cible"},
                     {"VERSEXCEPTDSN", 0}});
  AjouteVariable(f, 100, "19999", cible);
  return f;
}

void AjouteRubrique(Fixture& f, const std::string& key) {
  f.Add("QIRGPRUB", {{"IDENTREPRISE", employer::kEnterprise},
                     {"CLERUB", key},
                     {"LIBELLE", key},
                     {"IDTYPMONTANT", "N"},
                     {"VERSEXCEPTDSN", 0}});
}

// The test is a Calc: it drives the real members and reads the state by its own names. The passes
// run as the engine has them unless a test gives one a stand-in.
class CalcDriverTest : public testing::DbTest, public Calc {
 protected:
  void Prepare(const Fixture& f = Fixture::Employer()) {
    LoadFixture(f);
    mBaseDonnees = std::make_shared<BaseDonnees>();
    database().Configure(*mBaseDonnees);
    SetPeriod(kPeriode);
    SetSitu(kSitu);
  }

  // The stored pay state of the situation in the period; -1 when there is none.
  int EtatPaie(int situ, int periode = kPeriode) {
    RowSet rs = Query("select ETAT from QIRXETATPAIE where IDSITU = " + std::to_string(situ) +
                      " and IDPERIODE = " + std::to_string(periode));
    return rs.empty() ? -1 : rs.At(0, 0).ToLong();
  }

  int16_t Calcule_Haut() override { return haut_ ? haut_() : Calc::Calcule_Haut(); }
  int16_t Calcule_Charges() override { return charges_ ? charges_() : Calc::Calcule_Charges(); }
  int16_t Calcule_Bas() override { return bas_ ? bas_() : Calc::Calcule_Bas(); }

  std::function<int16_t()> haut_;
  std::function<int16_t()> charges_;
  std::function<int16_t()> bas_;
};

// Each code of the driver's table that the empty passes let a payslip reach, with update.
TEST_P(CalcDriverTest, ReturnCodesTextsAndPayStates) {
  struct Case {
    const char* name;
    std::function<void(Fixture&)> donnees;
    std::function<void(CalcDriverTest&)> reglages;
    int16_t code;
    std::string texte;
    int etat;  // stored pay state of the situation afterwards; -1: none
  };
  const std::string crlf = "\r\n";
  const Case cases[] = {
      {"payslip computed and stored", nullptr, nullptr, 0, "", 2},
      {"unknown period", nullptr, [](CalcDriverTest& t) { t.SetPeriod(2699); }, -20,
       "Erreur au chargement de la période!", -1},
      {"closed period",
       [](Fixture& f) {
         f.Remove("QIRXETATPAIE", {{"IDSITU", kSitu}, {"IDPERIODE", 2605}});
       },
       [](CalcDriverTest& t) { t.SetPeriod(2605); }, -21,
       "La période de paie à calculer est fermée!" + crlf, 3},
      {"closed and paid period", nullptr, [](CalcDriverTest& t) { t.SetPeriod(2605); }, -21,
       "La période de paie à calculer est fermée!" + crlf, 6},
      {"unknown establishment",
       [](Fixture& f) {
         f.Row("QIRGPERIOD", {{"ID", kPeriode}}).Set("IDETABLISSEMENT", 99);
       },
       nullptr, -30, "Erreur au chargement de l'établissement ", -1},
      {"unknown situation", nullptr, [](CalcDriverTest& t) { t.SetSitu(999); }, -100, "", -1},
      {"archived situation refused by the test", nullptr,
       [](CalcDriverTest& t) { t.SetSitu(employer::kArchivedSituation); }, -60,
       "Agent non calculable : archivé" + crlf, -1},
      {"situation forbidden from pay",
       [](Fixture& f) {
         f.Row("QIRGPSITU", {{"ID", kSitu}}).Set("CALCULPAIEINTERDIT", "1");
       },
       nullptr, -60, "Agent non calculable : interdit de calcul" + crlf, -1},
      {"paid payslip",
       [](Fixture& f) {
         f.Add("QIRXETATPAIE", {{"IDSITU", kSitu}, {"IDPERIODE", kPeriode}, {"ETAT", 6}});
       },
       nullptr, -60, "Agent non calculable : déjà mandaté" + crlf, 6},
      {"refusal ignored without the test flag", nullptr,
       [](CalcDriverTest& t) {
         t.SetSitu(employer::kArchivedSituation);
         t.SetTestAgent(false);
       },
       0, "", 2},
      {"more than 25 entered elements",
       [](Fixture& f) {
         for (int i = 0; i < 25; ++i) AjouteVariable(f, 100 + i, "4530");
       },
       nullptr, -3, "Plus de 25 variables saisies" + crlf, 3},
      {"TPP item of another category",
       [](Fixture& f) {
         AjouteRubrique(f, "TPPB");
         AjouteVariable(f, 100, "TPPB");
       },
       nullptr, -3, "Incohérence rubrique TPP et catégorie" + crlf, 3},
      {"standing RTPP item of another category",
       [](Fixture& f) {
         AjouteRubrique(f, "RTPPC");
         f.Add("QIRGPRUBAGENT",
               {{"IDSITU", kSitu}, {"RUB", "RTPPC"}, {"VALEUR", "1"}, {"METH", "0"}});
       },
       nullptr, -3, "Incohérence rubrique TPP et catégorie" + crlf, 3},
      {"TPP item of the employee's category",
       [](Fixture& f) {
         AjouteRubrique(f, "TPPA");
         AjouteVariable(f, 100, "TPPA");
       },
       nullptr, 0, "", 2},
      {"no withholding rate",
       [](Fixture& f) {
         f.Remove("QIRGPPASPERS", {{"IDPERS", employer::PersonOf(kSitu)}});
       },
       nullptr, -7,
       "Agent non calculable : aucun taux renseigné pour le prélèvement à la source" + crlf, 3},
      {"status 5 with nothing to pay",
       [](Fixture& f) {
         f.Row("QIRGPSITU", {{"ID", kSitu}}).Set("IDCCAL", "5");
         f.Remove("QIRGPVARIABLES", {{"IDSITU", kSitu}});
       },
       nullptr, -7, "Pas d'élément de rémunération, calcul non effectué !" + crlf, 3},
      {"status 5 with an entered element",
       [](Fixture& f) {
         f.Row("QIRGPSITU", {{"ID", kSitu}}).Set("IDCCAL", "5");
       },
       nullptr, 0, "", 2},
      {"target net pay never reached",
       [](Fixture& f) {
         // Without index the search moves the amount; the net pay line is left out of this
         // establishment's payslips (its item excludes unit 3), so the net never moves.
         f.Row("QIRGPSITU", {{"ID", kSitu}}).Set("IDBRUT", nullptr);
         AjouteVariable(f, 100, "19999", "2000");
         f.Add("QIRGPRUBMETH", {{"IDENTREPRISE", employer::kCommonEnterprise},
                                {"CLERUB", "190"},
                                {"NORDRE", 1},
                                {"METHODE", "-UC3"}});
       },
       nullptr, kCodeNetCibleNonAtteint, std::string(kTexteNetCibleNonAtteint) + crlf, 3},
      {"status code that is not a number",
       [](Fixture& f) {
         f.Row("QIRGPSITU", {{"ID", kSitu}}).Set("IDCCAL", "X");
       },
       nullptr, -99, crlf + "Incompatibilité de type", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f = Fixture::Employer();
    f.Add("QIRGPRUB", {{"IDENTREPRISE", employer::kEnterprise},
                       {"CLERUB", "19999"},
                       {"LIBELLE", "Net cible"},
                       {"VERSEXCEPTDSN", 0}});
    if (c.donnees) c.donnees(f);
    TearDown();
    SetUp();
    Calc::mPeriode.reset();
    Calc::mEtablissement.reset();
    Calc::mRubriques.reset();
    mIdEntrepriseElus = mIdEntrepriseBordereaux = -1;
    Prepare(f);
    if (c.reglages) c.reglages(*this);
    EXPECT_EQ(Calcul(true), c.code);
    if (c.code != -100) {
      EXPECT_EQ(GetMessageErreur(), c.texte);
    }
    EXPECT_EQ(EtatPaie(mIdSitu, mIdPeriode), c.etat);
  }
}

// What the loads of the employee and of the entered elements left out or took as it stands
// reaches the payslip's messages first, on every run of the passes; the passes' reports follow, and
// a comment of kind 1 replaces only the comment of kind 1 before it.
TEST_P(CalcDriverTest, LoadAnomaliesReachThePayslipMessages) {
  Fixture f = Fixture::Employer();
  f.Row("QIRGPSITU", {{"ID", kSitu}}).Set("TEMPS_REM", "-50");
  AjouteVariable(f, 100, "4700", "999999999999999");
  Prepare(f);
  const std::string chargement =
      "Situation " + std::to_string(kSitu) +
      " : temps rémunéré négatif (TEMPS_REM = -50), le traitement est calculé sur ce temps\r\n"
      "Élément saisi 4700 non chargé : montant 999999999999999 hors des limites d'un montant";
  haut_ = [this] {
    AjouteMessage("premier commentaire", 1, 1);
    AjouteAuxMessages("du calcul");
    AjouteMessage("dernier commentaire", 1, 1);
    return int16_t{0};
  };
  charges_ = [] { return int16_t{0}; };
  bas_ = [] { return int16_t{0}; };
  Calcul(false);
  ASSERT_TRUE(mBulletin);
  EXPECT_EQ(mBulletin->mCommentaire, chargement + "\r\ndu calcul\r\ndernier commentaire");

  // With the passes as they are, the negative working time makes a negative net pay, which the
  // lower pass sets to zero with a comment of kind 1: the load's reports stay in front of it.
  haut_ = nullptr;
  charges_ = nullptr;
  bas_ = nullptr;
  ASSERT_EQ(Calcul(false), 0) << GetMessageErreur();
  const std::string commentaire = mBulletin->mCommentaire;
  EXPECT_EQ(commentaire.rfind(chargement + "\r\n", 0), 0u) << commentaire;
  EXPECT_NE(commentaire.find("mis à zéro"), std::string::npos) << commentaire;
}

// Pay keyed in on an item the catalogue lacks cannot be priced, but it never vanishes unseen: the
// payslip computes, and the log (level 0) and the messages name the item, the amount and the
// situation; for an entered element, also its base and rate when they were given.
TEST_P(CalcDriverTest, KeyedInPayOfAnItemTheCatalogueLacksIsNamed) {
  constexpr int kSituation = employer::kContractAgent;
  Fixture f = Fixture::Employer();
  f.Add("QIRGPVARIABLES", {{"ID", 100},
                           {"IDSITU", kSituation},
                           {"NRUBRIQUE", "9"},
                           {"PDEBUT", "2026-06-01"},
                           {"PFIN", "2026-06-30"},
                           {"MONT_E", "30"}});
  f.Add("QIRGPVARIABLES", {{"ID", 101},
                           {"IDSITU", kSituation},
                           {"NRUBRIQUE", "9"},
                           {"PDEBUT", "2026-06-01"},
                           {"PFIN", "2026-06-30"},
                           {"BASE_E", "8"},
                           {"TAUX_E", "2.5"},
                           {"MONT_E", "20"}});
  f.Add("QIRGPRUBAGENT",
        {{"IDSITU", kSituation}, {"RUB", "9003"}, {"VALEUR", "12.5"}, {"METH", "0"}});
  Prepare(f);
  SetSitu(kSituation);
  const std::string situation = "Situation " + std::to_string(kSituation);
  const std::string textes[] = {
      situation +
          " : élément permanent de la rubrique 9003 absente du catalogue, non chargé "
          "(montant 12,50)",
      situation +
          " : élément saisi de la rubrique 9 absente du catalogue, non chargé (montant 30,00)",
      situation +
          " : élément saisi de la rubrique 9 absente du catalogue, non chargé (base 8,00, "
          "taux 2,50, montant 20,00)"};
  ASSERT_EQ(Calcul(false), 0) << GetMessageErreur();
  ASSERT_TRUE(mBulletin);
  const std::string log = ReadLog();
  for (const std::string& texte : textes) {
    EXPECT_NE(mBulletin->mCommentaire.find(texte), std::string::npos) << mBulletin->mCommentaire;
    const size_t at = log.find(texte);
    ASSERT_NE(at, std::string::npos) << texte << "\n" << log;
    const size_t debut = log.rfind('\n', at) + 1;
    EXPECT_NE(log.substr(debut, at - debut).find("++ERREUR++ "), std::string::npos)
        << log.substr(debut, at - debut);
  }
}

TEST_P(CalcDriverTest, ConnectionFailureIsReportedWithTheDatabaseName) {
  Prepare();
  mBaseDonnees = std::make_shared<BaseDonnees>();
  mBaseDonnees->DriverBase("sqlite");
  mBaseDonnees->NomBase("/nonexistent-folder/paie.db");
  // The message says why, in the database's words: here the file does not exist.
  const std::string message =
      "Erreur de connexion à la base /nonexistent-folder/paie.db\r\n"
      "Le fichier de la base SQLite n'existe pas : /nonexistent-folder/paie.db";
  EXPECT_EQ(Calcul(true), -1000);
  EXPECT_EQ(GetMessageErreur(), message);
  EXPECT_FALSE(ChargeGlobal(kPeriode));
  EXPECT_EQ(GetMessageErreur(), message);
}

TEST_P(CalcDriverTest, RefusedSituationLogsTheTestsReason) {
  Prepare();
  SetSitu(employer::kArchivedSituation);
  EXPECT_EQ(Calcul(false), -60);
  EXPECT_NE(ReadLog().find("Calc idsitu=100 idperiode=2606 erreur=-60 : "
                           "Agent non calculable : archivé\r\n\r\n"),
            std::string::npos);
}

// Period, establishment and catalogue are loaded once and kept while their ids stay the same.
TEST_P(CalcDriverTest, ReloadsOnlyWhatChanged) {
  Prepare();
  ASSERT_EQ(Calcul(false), 0);
  const size_t rubriques = mRubriques->Count();
  ASSERT_GT(rubriques, 0u);
  Exec("DELETE FROM QIRGPRUB");
  Exec("UPDATE QIRGPETAB SET TAXE_SAL = 1");
  SetSitu(employer::kPartTimeCivilServant);
  EXPECT_EQ(Calcul(false), 0) << GetMessageErreur();
  EXPECT_EQ(mRubriques->Count(), rubriques);
  EXPECT_EQ(mTaxeSal, 0);
  // Another period of the same establishment: the period alone is loaded again.
  SetPeriod(employer::PeriodOfMonth(7));
  EXPECT_EQ(Calcul(false), 0) << GetMessageErreur();
  EXPECT_EQ(mPeriode->MM, 7);
  EXPECT_EQ(mRubriques->Count(), rubriques);
}

// A period closed after it was loaded: a preview still computes, an update is refused.
TEST_P(CalcDriverTest, ClosedPeriodIsReadAgainBeforeAnUpdate) {
  Prepare();
  ASSERT_EQ(Calcul(false), 0);
  Exec("UPDATE QIRGPERIOD SET FERME = '1' WHERE ID = " + std::to_string(kPeriode));
  EXPECT_EQ(Calcul(false), 0);
  EXPECT_EQ(Calcul(true), -21);
  EXPECT_EQ(GetMessageErreur(), "La période de paie à calculer est fermée!\r\n");
  EXPECT_EQ(EtatPaie(kSitu), 3);
  // Also after the preload, which does not test the flag.
  EXPECT_TRUE(ChargeGlobal(kPeriode));
  EXPECT_EQ(Calcul(true), -21);
}

// A failed load leaves nothing marked as loaded: the next call loads again.
TEST_P(CalcDriverTest, FailedReloadsAreRetried) {
  Prepare();
  Exec("ALTER TABLE QIRGPRUB RENAME TO QIRGPRUB_X");
  EXPECT_EQ(Calcul(false), -40);
  // The code and the step's text stay; the database's own text follows on a new line.
  EXPECT_TRUE(GetMessageErreur().starts_with("Erreur au chargement des rubriques \r\n"));
  EXPECT_NE(LowerCase(GetMessageErreur()).find("qirgprub"), std::string::npos)
      << GetMessageErreur();
  EXPECT_EQ(mRubriques->IDENTREPRISE, -1);
  Exec("ALTER TABLE QIRGPRUB_X RENAME TO QIRGPRUB");
  EXPECT_EQ(Calcul(false), 0) << GetMessageErreur();
  EXPECT_GT(mRubriques->Count(), 0u);

  SetPeriod(employer::PeriodOfMonth(8));
  Exec("ALTER TABLE QIRGPERIOD RENAME TO QIRGPERIOD_X");
  EXPECT_EQ(Calcul(false), -20);
  EXPECT_EQ(mPeriode->IdPeriode, -1);
  Exec("ALTER TABLE QIRGPERIOD_X RENAME TO QIRGPERIOD");
  EXPECT_EQ(Calcul(false), 0) << GetMessageErreur();
  EXPECT_EQ(mPeriode->IdPeriode, employer::PeriodOfMonth(8));
}

TEST_P(CalcDriverTest, PassReturningACodeEndsThePayslip) {
  Prepare();
  int bas = 0;
  charges_ = [] {
    Context().last_error = "Erreur des cotisations";
    return int16_t{-4000};
  };
  bas_ = [&bas] {
    ++bas;
    return int16_t{0};
  };
  EXPECT_EQ(Calcul(true), -4000);
  EXPECT_EQ(GetMessageErreur(), "Erreur des cotisations\r\n");
  EXPECT_EQ(bas, 0);
  EXPECT_EQ(EtatPaie(kSitu), 3);
}

// A payslip that fails in the passes, after one that was computed: the line readers and
// GetBulletin hand over nothing of either (lines the failed run wrote included), the failure's
// text stays; the messages are what the failed payslip reported, never the earlier payslip's.
TEST_P(CalcDriverTest, AFailedPayslipHandsOverNoLinesButItsOwnMessages) {
  Prepare();
  ASSERT_EQ(Calcul(false), 0) << GetMessageErreur();
  int16_t n = 0;
  GetNbLignesBulletin(n);
  ASSERT_GT(n, 0);
  charges_ = [this] {
    AjouteAuxMessages("Rubrique 99 : formule en erreur");
    mNbLignes = 2;
    Context().last_error = "Erreur des cotisations";
    return int16_t{-4000};
  };
  EXPECT_EQ(Calcul(false), -4000);
  const std::string erreur = GetMessageErreur();
  GetNbLignesBulletin(n);
  EXPECT_EQ(n, 0);
  int16_t rubrique = -1;
  std::string libelle = "?", article = "?", fonction = "?";
  double base = -1, taux = -1, ouvrier = -1, patron = -1, base_pat = -1, taux_pat = -1;
  GetLigneBulletin(1, rubrique, libelle, base, taux, ouvrier, patron, base_pat, taux_pat, article,
                   fonction);
  EXPECT_EQ(rubrique, 0);
  EXPECT_EQ(libelle + article + fonction, "");
  EXPECT_EQ(base + taux + ouvrier + patron + base_pat + taux_pat, 0);
  EXPECT_THROW(GetLigneBulletin(101, rubrique, libelle, base, taux, ouvrier, patron, base_pat,
                                taux_pat, article, fonction),
               VbError);
  int32_t situ = 0;
  std::string lignes = "?", cumuls = "?", agents2 = "?";
  GetBulletin(situ, lignes, cumuls, agents2);
  EXPECT_EQ(situ, kSitu);
  EXPECT_EQ(lignes + cumuls + agents2, "");
  EXPECT_EQ(GetMessageErreur(), erreur);
  GetNbLignesMessage(n);
  EXPECT_EQ(n, 1);
  std::string message;
  GetLigneMessage(1, message);
  EXPECT_NE(message.find("Rubrique 99 : formule en erreur"), std::string::npos) << message;

  // Computed again: the payslip is readable again.
  charges_ = nullptr;
  EXPECT_EQ(Calcul(false), 0) << GetMessageErreur();
  GetNbLignesBulletin(n);
  EXPECT_GT(n, 0);
  GetBulletin(situ, lignes, cumuls, agents2);
  EXPECT_NE(lignes, "");
}

// A run-time failure inside the payslip never reads as success.
TEST_P(CalcDriverTest, RunTimeFailureReturnsMinus99AndRecordsThePayState) {
  Prepare();
  bas_ = []() -> int16_t { throw VbError(kErrDivisionByZero); };
  EXPECT_EQ(Calcul(true), -99);
  EXPECT_EQ(GetMessageErreur(), "\r\nDivision par zéro");
  EXPECT_EQ(EtatPaie(kSitu), 3);
  EXPECT_NE(ReadLog().find("erreur=-99 : \r\nDivision par zéro\r\nDivision par zéro"),
            std::string::npos);
}

// A cell number outside the cumulative table is a run-time error: the payslip fails and is not
// stored, and nothing beside the table was written.
TEST_P(CalcDriverTest, CellOutsideTheTableFailsThePayslipWithoutCorruptingIt) {
  Prepare();
  Currency avant;
  charges_ = [this, &avant] {
    mTotauxTravail[0] = Currency::FromInt(7);
    avant = mTotauxTravail[0];
    mNbLignes = 1;
    mCumul[251] = Currency::FromInt(50);
    return int16_t{0};
  };
  EXPECT_EQ(Calcul(true), -99);
  EXPECT_EQ(GetMessageErreur(), "\r\nL'indice n'appartient pas à la sélection");
  EXPECT_EQ(EtatPaie(kSitu), 3);
  EXPECT_EQ(mTotauxTravail[0], avant);
  EXPECT_EQ(mCumul[250], Currency());
  RowSet rs = Query("select count(*) from QIRGPLIGNES where IDSITU = " + std::to_string(kSitu) +
                    " and IDPERIODE = " + std::to_string(kPeriode));
  EXPECT_EQ(rs.At(0, 0).ToLong(), 0);
}

// Every rerun of a target-net-pay search computes with the values loaded with the employee.
TEST_P(CalcDriverTest, TargetSearchRerunsKeepTheLoadedValues) {
  Fixture f = AvecNetCible("2500");
  Prepare(f);
  int runs = 0;
  bool same = true;
  haut_ = [&] {
    ++runs;
    same = same && mStatut == 1 && mTauxPAS == Cur("7.5") && mTypeTauxPAS == "01" &&
           mCateg == mAgent->mCATEG && mNbVariables == 1 && mNetCible == Currency::FromInt(2500);
    // Net pay reaches the target on the third run.
    mCumul[24] = runs >= 3 ? Currency::FromInt(2501) : Currency::FromInt(1000 * runs);
    return int16_t{0};
  };
  EXPECT_EQ(Calcul(false), 0) << GetMessageErreur();
  EXPECT_EQ(runs, 3);
  EXPECT_TRUE(same);
}

// A rerun whose entered elements cannot be read again fails with the entered elements' code: it
// never computes without them. The same Calc then stores the clean payslip.
TEST_P(CalcDriverTest, TargetSearchRerunThatCannotReadTheEnteredElementsFails) {
  Fixture f = AvecNetCible("2500");
  Prepare(f);
  int runs = 0;
  bool casse = true;
  haut_ = [&] {
    ++runs;
    // Between the first run and the rerun's reload, the entered elements become unreadable.
    if (casse && runs == 1) Exec("ALTER TABLE QIRGPVARIABLES RENAME TO QIRGPVARIABLES_X");
    return int16_t{0};
  };
  charges_ = [] { return int16_t{0}; };
  bas_ = [&] {
    // Net pay reaches the target on the second run.
    mCumul[24] = runs >= 2 ? Cur("2501") : Cur("1000");
    return int16_t{0};
  };
  EXPECT_EQ(Calcul(true), kCodeErreurVariables);
  EXPECT_EQ(runs, 1);
  const std::string texte = GetMessageErreur();
  EXPECT_EQ(texte.rfind("Erreur au chargement des variables\r\n", 0), 0u) << texte;
  EXPECT_NE(UpperCase(texte).find("QIRGPVARIABLES"), std::string::npos) << texte;
  EXPECT_NE(ReadLog().find("++ERREUR++ VARIABLESCOL LoadVariables(101) : "), std::string::npos);
  RowSet rs = Query("select count(*) from QIRGPLIGNES where IDSITU = " + std::to_string(kSitu) +
                    " and IDPERIODE = " + std::to_string(kPeriode));
  EXPECT_EQ(rs.At(0, 0).ToLong(), 0);
  EXPECT_EQ(EtatPaie(kSitu), 3);

  casse = false;
  runs = 0;
  Exec("ALTER TABLE QIRGPVARIABLES_X RENAME TO QIRGPVARIABLES");
  EXPECT_EQ(Calcul(true), 0) << GetMessageErreur();
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(EtatPaie(kSitu), 2);
}

TEST_P(CalcDriverTest, TargetSearchStopsAtTheCap) {
  Fixture f = AvecNetCible("2000");
  f.Row("QIRGPSITU", {{"ID", kSitu}}).Set("IDBRUT", nullptr);
  Prepare(f);
  int runs = 0;
  haut_ = [&runs] {
    ++runs;
    return int16_t{0};
  };
  EXPECT_EQ(Calcul(false), kCodeNetCibleNonAtteint);
  EXPECT_EQ(runs, kMaxCalculsCible);
  EXPECT_EQ(GetMessageErreur(), "Net cible non atteint\r\n");
}

// Each rerun of a search starts from the employee as the first run did: what a run consumes or
// rewrites (an element taken, a code, a column) is back, and only the index the search moved stays
// moved.
TEST_P(CalcDriverTest, TargetSearchRerunsStartFromTheStandingElementsCodesAndColumns) {
  Fixture f = AvecNetCible("2500");
  Prepare(f);
  struct Vu {
    std::vector<std::string> rubriques;
    std::vector<Currency> montants;
    std::vector<int16_t> codes;
    std::vector<int16_t> options;
    std::vector<Currency> colonnes;
  };
  std::vector<Vu> vus;
  haut_ = [&] {
    Vu v;
    for (int i = 1; i <= kDernierElement; ++i) {
      v.rubriques.push_back(mElemRub[i].ToText());
      v.montants.push_back(mElemMontant[i]);
      v.codes.push_back(mElemCode[i]);
      v.options.push_back(mCodesTable2[i]);
      v.colonnes.push_back(mTabAgent[i]);
    }
    vus.push_back(v);
    // What the passes do to them: an element taken and deleted, a code recoded, an option and the
    // working-time and hours columns rewritten.
    mElemRub[1] = Variant(int32_t{0});
    mElemMontant[1] = Currency();
    mElemCode[2] = 25;
    mCodesTable2[27] = 1;
    mTabAgent[23] = Cur("80");
    mTabAgent[2] = Cur("121.34");
    return int16_t{0};
  };
  charges_ = [] { return int16_t{0}; };
  bas_ = [&] {
    // Net pay reaches the target on the third run.
    mCumul[24] = vus.size() >= 3 ? Cur("2501") : Cur("1000");
    return int16_t{0};
  };
  ASSERT_EQ(Calcul(false), 0) << GetMessageErreur();
  ASSERT_EQ(vus.size(), 3u);
  EXPECT_EQ(vus[0].rubriques[0], "4500");
  EXPECT_EQ(vus[0].montants[0], Cur("450"));
  // Run 1 at index 582 gives 1000: the index moves by (2500 - 1000) x 582 / 1000 = 873, to 1455,
  // beyond the limit of 1100, where it stays for run 3.
  const char* const indices[] = {"582", "1455", "1455"};
  for (size_t r = 0; r < vus.size(); ++r) {
    SCOPED_TRACE("run " + std::to_string(r + 1));
    EXPECT_EQ(vus[r].rubriques, vus[0].rubriques);
    EXPECT_EQ(vus[r].montants, vus[0].montants);
    EXPECT_EQ(vus[r].codes, vus[0].codes);
    EXPECT_EQ(vus[r].options, vus[0].options);
    EXPECT_EQ(vus[r].colonnes[5], Cur(indices[r]));
    vus[r].colonnes[5] = vus[0].colonnes[5];
    EXPECT_EQ(vus[r].colonnes, vus[0].colonnes);
  }
}

// The demo's situation 101 with a standing RAFP element of 500 (method 1) and a target equal to
// its own net, 2,650.59: run 1 is on the target, so the search moves the index one point down and
// stops at the first net below it. The second run prices the element again and pays what the
// payslip at index 581 without a target pays.
// Net at index 582 (the lines of the titular's payslip, withholding at 7.50 %): gross 3,593.71;
// RAFP base 0.2 x (14,325.30 + 2,865.06) = 3,438.072 -> 3,438.07, below the extra pay 16,575.30 +
// 3,593.71 - 17,190.36 + 500 = 3,478.65, less 2,250.00: 1,188.07, 5 % = 59.4035 -> 59.40;
// deductions 318.02 + 59.40 + 84.74 + 240.10 + 17.65 = 719.91; net before tax 2,873.80; tax on
// 2,873.80 + 84.74 + 17.65 = 2,976.19 at 7.50 % = 223.21425 -> 223.21; net 2,650.59.
TEST_P(CalcDriverTest, TargetSearchOnItsOwnNetStopsOnePointBelowWithTheSameElements) {
  Fixture f = Fixture::DemoEmployer();
  f.Add("QIRGPRUB", {{"IDENTREPRISE", employer::kEnterprise},
                     {"CLERUB", "19999"},
                     {"LIBELLE", "Net cible"},
                     {"VERSEXCEPTDSN", 0}});
  f.Add("QIRGPRUBAGENT", {{"IDSITU", kSitu}, {"RUB", "1215"}, {"VALEUR", "500"}, {"METH", "1"}});
  f.Add("QIRGPBRUTMAJ", {{"ID", 700}, {"MAJORE", 581}});
  AjouteVariable(f, 100, "19999", "2650.59");
  Prepare(f);
  int runs = 0;
  haut_ = [&] {
    ++runs;
    return Calc::Calcule_Haut();
  };
  ASSERT_EQ(Calcul(false), 0) << GetMessageErreur();
  EXPECT_EQ(runs, 2);
  struct Ligne {
    std::string rubrique;
    Currency base, taux, montant, montantPat;
  };
  auto lignes = [this] {
    std::vector<Ligne> l;
    for (int16_t n = 1; n <= mNbLignes; ++n) {
      l.push_back(
          {mLigRub[n].ToText(), mLigBaseOuv[n], mLigTauxOuv[n], mLigMontOuv[n], mLigMontPat[n]});
    }
    return l;
  };
  auto ligne = [](const std::vector<Ligne>& l, const std::string& rubrique) {
    for (const Ligne& x : l) {
      if (x.rubrique == rubrique) return x;
    }
    return Ligne{};
  };
  const std::vector<Ligne> cible = lignes();
  // Index 581: 5907.34 x 581 / 100 = 34321.6454 -> 34321.65 a year, / 12 = 2860.1375, cut to the
  // cent: 2860.13.
  EXPECT_EQ(ligne(cible, "10").montant, Cur("2860.13"));
  // The RAFP base is the ceiling, 20 % of the year's index salary (January to May 14,325.30 and
  // June 2,860.13): 0.2 x 17185.43 = 3437.086 -> 3437.09, below the year's extra pay with the
  // element (16,575.30 + 3,588.73 gross - 17,185.43 + 500 = 3,478.60), less the 2,250.00 declared
  // January to May: 1,187.09. Without the element the base would be the year's extra pay alone,
  // 2,978.60 - 2,250.00 = 728.60.
  EXPECT_EQ(ligne(cible, "1215").base, Cur("1187.09"));
  // Gross 2,860.13 + 28.60 (1 % of 2,860.13, cut) + 450.00 + 250.00 = 3,588.73. Pension 11.10 %
  // of 2,860.13 = 317.4744 -> 317.47; RAFP 5 % of 1,187.09 = 59.3545 -> 59.35; CSG base 3,588.73
  // x 0.9825 = 3,525.9272 -> 3,525.93: 2.40 % = 84.6223 -> 84.62, 6.80 % = 239.7632 -> 239.76,
  // CRDS 0.50 % = 17.6297 -> 17.63. Deductions 317.47 + 59.35 + 84.62 + 239.76 + 17.63 =
  // 718.83; net before tax 3,588.73 - 718.83 = 2,869.90; tax on 2,869.90 + 84.62 + 17.63 =
  // 2,972.15 at 7.50 % = 222.91125 -> 222.91; net 2,869.90 - 222.91 = 2,646.99.
  EXPECT_EQ(mCumul[24], Cur("2646.99"));

  // The same payslip without a target, at index 581 from the start.
  Exec("DELETE FROM QIRGPVARIABLES WHERE NRUBRIQUE = '19999'");
  Exec("UPDATE QIRGPSITU SET IDBRUT = 700 WHERE ID = " + std::to_string(kSitu));
  runs = 0;
  ASSERT_EQ(Calcul(false), 0) << GetMessageErreur();
  EXPECT_EQ(runs, 1);
  const std::vector<Ligne> sans = lignes();
  ASSERT_EQ(sans.size(), cible.size());
  for (size_t n = 0; n < sans.size(); ++n) {
    SCOPED_TRACE("line " + std::to_string(n + 1));
    EXPECT_EQ(cible[n].rubrique, sans[n].rubrique);
    EXPECT_EQ(cible[n].base, sans[n].base);
    EXPECT_EQ(cible[n].taux, sans[n].taux);
    EXPECT_EQ(cible[n].montant, sans[n].montant);
    EXPECT_EQ(cible[n].montantPat, sans[n].montantPat);
  }
}

// The same search with update: the payslip is stored with the index its lines were paid at, 581,
// not the 582 loaded with the employee (after the last run the search had already moved the index
// again), and the host's cumulative string gives the same index.
TEST_P(CalcDriverTest, TargetSearchStoresTheIndexItPaidAt) {
  Fixture f = Fixture::DemoEmployer();
  f.Add("QIRGPRUB", {{"IDENTREPRISE", employer::kEnterprise},
                     {"CLERUB", "19999"},
                     {"LIBELLE", "Net cible"},
                     {"VERSEXCEPTDSN", 0}});
  f.Add("QIRGPRUBAGENT", {{"IDSITU", kSitu}, {"RUB", "1215"}, {"VALEUR", "500"}, {"METH", "1"}});
  AjouteVariable(f, 100, "19999", "2650.59");
  Prepare(f);
  ASSERT_EQ(Calcul(true), 0) << GetMessageErreur();
  EXPECT_EQ(mCumul[24], Cur("2646.99"));
  EXPECT_EQ(mAgent->mINDM, Cur("582"));
  RowSet rs = Query("select INDM from QIRGPCUMUL where IDSITU = " + std::to_string(kSitu) +
                    " and IDPERIODE = " + std::to_string(kPeriode));
  ASSERT_EQ(rs.row_count(), 1u);
  EXPECT_EQ(rs.At(0, 0).ToCurrency(), Cur("581"));
  int32_t situ = kSitu;
  std::string lignes, cumuls, agents2;
  GetBulletin(situ, lignes, cumuls, agents2);
  // Establishment, year, month, then the index.
  const std::string debut =
      std::to_string(employer::kEstablishment) + "\x01" + "2026\x01" + "06\x01" + "581.00\x01";
  EXPECT_EQ(cumuls.rfind(debut, 0), 0u) << cumuls;
}

// A target the index cannot reach (200,000 for situation 101): the step is held to 32,767 points,
// the index then stands beyond its limit, and the search runs to the cap and reports the target as
// missed instead of failing with an overflow.
TEST_P(CalcDriverTest, UnreachableTargetRunsToTheCap) {
  Fixture f = AvecNetCible("200000");
  Prepare(f);
  int runs = 0;
  haut_ = [&] {
    ++runs;
    return Calc::Calcule_Haut();
  };
  EXPECT_EQ(Calcul(false), kCodeNetCibleNonAtteint);
  EXPECT_EQ(runs, kMaxCalculsCible);
  EXPECT_EQ(GetMessageErreur(), "Net cible non atteint\r\n");
  // Run 1's net, about 2,700, asks for (200,000 - 2,700) x 582 / 2,700 = about 42,500 points,
  // held to 32,767: 582 + 32,767.
  EXPECT_EQ(mTabAgent[6], Cur("33349"));
}

// The preload loads the period's shared data; the driver then keeps it.
TEST_P(CalcDriverTest, ChargeGlobalPreloadsAndCalcKeepsWhatItLoaded) {
  Prepare();
  EXPECT_TRUE(ChargeGlobal(employer::kLastPaidPeriod));  // a closed period loads without complaint
  EXPECT_TRUE(ChargeGlobal(kPeriode));
  EXPECT_EQ(GetMessageErreur(), "");
  EXPECT_EQ(mPeriode->IdPeriode, kPeriode);
  EXPECT_EQ(mEtablissement->IdEtab, employer::kEstablishment);
  EXPECT_EQ(mRubriques->IDENTREPRISE, employer::kEnterprise);
  EXPECT_GT(mBordereaux->Count(), 0);
  EXPECT_EQ(mElus[2][1], Cur("1500.01"));
  EXPECT_EQ(mElus[3][3], Cur("0.20"));
  EXPECT_EQ(mElus[3][4], Currency::FromInt(150));
  EXPECT_EQ(mElus[4][2], Currency());
  // Brackets changed after the preload are not read again by the driver.
  Exec("DELETE FROM QIRGPELU");
  EXPECT_EQ(Calcul(false), 0) << GetMessageErreur();
  EXPECT_EQ(mElus[3][4], Currency::FromInt(150));
  // A second preload reads everything again.
  EXPECT_TRUE(ChargeGlobal(kPeriode));
  EXPECT_EQ(mElus[3][4], Currency());

  EXPECT_FALSE(ChargeGlobal(2699));
  EXPECT_EQ(GetMessageErreur(), "Erreur au chargement des périodes \r\n2699, période inexistante");
  EXPECT_EQ(mEtablissement->IdEtab, employer::kEstablishment);
}

// Without a preload the driver loads brackets and statement items itself.
TEST_P(CalcDriverTest, CalcAloneLoadsBracketsAndStatementItems) {
  Prepare();
  ASSERT_EQ(Calcul(false), 0) << GetMessageErreur();
  EXPECT_EQ(mElus[3][4], Currency::FromInt(150));
  EXPECT_GT(mBordereaux->Count(), 0);
}

TEST_P(CalcDriverTest, BracketsKeepFifteenRowsAndReadNullsAsZero) {
  Fixture f = Fixture::Employer();
  for (int id = 4; id <= 20; ++id) {
    f.Add("QIRGPELU", {{"ID", id},
                       {"PLANCHER_E", id},
                       {"PLAFOND_E", id + 1},
                       {"TAUX", "1"},
                       {"CONSTANTE_E", nullptr}});
  }
  Prepare(f);
  ASSERT_EQ(Calcul(false), 0);
  EXPECT_EQ(mElus[15][1], Currency::FromInt(15));
  EXPECT_EQ(mElus[15][4], Currency());
  Exec("DELETE FROM QIRGPELU");
  EXPECT_TRUE(LoadElu());
  for (int r = 1; r <= kDerniereLigneElus; ++r) EXPECT_EQ(mElus[r][1], Currency()) << r;
  Exec("DROP TABLE QIRGPELU");
  mElus[1][1] = Currency::FromInt(7);
  EXPECT_FALSE(LoadElu());
  EXPECT_EQ(mElus[1][1], Currency::FromInt(7));
}

// The employee, the entered elements and the withholding rate as the passes will read them.
TEST_P(CalcDriverTest, LoadsTheEmployeeAndThePeriodData) {
  Fixture f = AvecNetCible("50");
  AjouteVariable(f, 101, "ICCSG");
  // The bonus is left to the end of the lower pass, which pays it from its entry and consumes only
  // its key, so that the rest of its loaded entry can be read after the calculation.
  f.Row("QIRGPRUB", {{"CLERUB", "4600"}}).Set("POSRUB", "W");
  Prepare(f);
  ASSERT_EQ(Calcul(false), 0) << GetMessageErreur();
  EXPECT_EQ(mStatut, 1);
  EXPECT_EQ(mCodesTable2[1], 1);
  EXPECT_EQ(mTabAgent[6], Currency::FromInt(582));
  EXPECT_EQ(mCleMois, "202606");
  EXPECT_EQ(mUC, "3");
  // The upper pass reads items 16 and 17, whose article takes the next slot; the contributions
  // pass's pension items take the one after, and the lower pass's employer items 200 and 201 the
  // last.
  EXPECT_EQ(mArticleTaxe, "6451    64111   64112   6453    6454    ");
  EXPECT_EQ(mArticleAgent, "64111");
  EXPECT_EQ(mNbVariables, 1);
  EXPECT_EQ(mVar[1].rub.ToText(), "0");
  int16_t ligne = 0;
  for (int16_t n = 1; n <= mNbLignes; ++n) {
    if (mLigRub[n].ToText() == "4600") ligne = n;
  }
  ASSERT_NE(ligne, 0);
  EXPECT_EQ(mLigMontOuv[ligne], Currency::FromInt(250));
  EXPECT_EQ(mLigDivers[ligne], 1);  // the entry's id, as it has a function
  EXPECT_EQ(mVar[1].montant, Currency::FromInt(250));
  EXPECT_EQ(mVar[1].fonction, "020");
  EXPECT_EQ(mVar[1].idVar, 1);
  EXPECT_EQ(SommeVariable(Variant("ICCSG")), Currency());
  // A target below 100 is dropped: the passes run once.
  EXPECT_EQ(mNetCible, Currency());
  EXPECT_EQ(mTauxPAS, Cur("7.5"));
  EXPECT_EQ(mTypeTauxPAS, "01");
  EXPECT_EQ(mElemRub[1].ToText(), "4500");
  EXPECT_EQ(mElemMontant[1], Currency::FromInt(450));
}

// The target net pay and the CSG marker take no entry: 25 ordinary elements still fit.
TEST_P(CalcDriverTest, SpecialKeysTakeNoEntryAmongTwentyFiveElements) {
  Fixture f = Fixture::Employer();
  AjouteRubrique(f, "19999");
  AjouteRubrique(f, "19950");
  AjouteRubrique(f, "ICCSG");
  for (int i = 0; i < 24; ++i) AjouteVariable(f, 100 + i, "4530");
  // Left to the lower pass, with the June bonus, so that the 25 loaded entries can be counted
  // after the calculation.
  f.Row("QIRGPRUB", {{"CLERUB", "4530"}}).Set("POSRUB", "W");
  f.Row("QIRGPRUB", {{"CLERUB", "4600"}}).Set("POSRUB", "W");
  AjouteVariable(f, 200, "19999", "50");
  AjouteVariable(f, 201, "19950");
  AjouteVariable(f, 202, "ICCSG");
  Prepare(f);
  ASSERT_EQ(Calcul(false), 0) << GetMessageErreur();
  EXPECT_EQ(mNbVariables, 25);
  EXPECT_EQ(mCodeCible, 19950);
  for (int i = 1; i <= kDerniereVariable; ++i) {
    const std::string cle = mVar[i].rub.ToText();
    EXPECT_FALSE(CharLeft(cle, 3) == "199" || cle == "ICCSG") << i;
  }
}

// Status 7 with standing item 195 of code Z: computed without index even with nothing else to pay.
TEST_P(CalcDriverTest, Status7WithItem195OfCodeZComputesWithoutIndex) {
  Fixture f = Fixture::Employer();
  f.Row("QIRGPSITU", {{"ID", kSitu}}).Set("IDCCAL", "7");
  f.Remove("QIRGPVARIABLES", {{"IDSITU", kSitu}});
  AjouteRubrique(f, "195");
  f.Add("QIRGPRUBAGENT", {{"IDSITU", kSitu}, {"RUB", "195"}, {"VALEUR", "0"}, {"METH", "Z"}});
  Prepare(f);
  EXPECT_EQ(Calcul(false), 0) << GetMessageErreur();
  EXPECT_EQ(mTabAgent[6], Currency());
}

// Two rates cover the period: the latest entered one wins when item 1931 says so, else the one
// that starts last.
TEST_P(CalcDriverTest, WithholdingRateChoiceAndNullRate) {
  Fixture f = Fixture::Employer();
  f.Add("QIRGPPASPERS", {{"IDPERS", employer::PersonOf(kSitu)},
                         {"DATEDEB", "2026-06-01"},
                         {"DATEFIN", "2026-12-31"},
                         {"TYPETAUX", "01"},
                         {"TAUX", "9.9"},
                         {"ADDDATE", "2025-01-01 00:00:00"}});
  Prepare(f);
  ASSERT_EQ(Calcul(false), 0) << GetMessageErreur();
  EXPECT_EQ(mTauxPAS, Cur("7.5"));  // item 1931's value 5 is 1
  Exec("UPDATE QIRGPRUB SET PREV_E = 0 WHERE CLERUB = '1931'");
  mRubriques->IDENTREPRISE = -1;
  ASSERT_EQ(Calcul(false), 0) << GetMessageErreur();
  EXPECT_EQ(mTauxPAS, Cur("9.9"));
  SetSitu(employer::kContractAgent);
  ASSERT_EQ(Calcul(false), 0) << GetMessageErreur();
  EXPECT_EQ(mTauxPAS, Currency());
  EXPECT_EQ(mTypeTauxPAS, "13");
}

// A payslip stored with update is read back from the database.
TEST_P(CalcDriverTest, PayslipWrittenWithUpdateIsReadBack) {
  Prepare();
  bas_ = [this] {
    mNoRubrique = Variant("10");
    mRubLibelle = "Traitement de base";
    mNbLignes = 1;
    FonctionWrite_5(1, "", Cur("2865.06"), Currency::FromInt(100), Cur("2865.06"), Currency(),
                    Currency());
    return int16_t{0};
  };
  ASSERT_EQ(Calcul(true), 0) << GetMessageErreur();
  EXPECT_EQ(GetMessageErreur(), "");
  EXPECT_EQ(EtatPaie(kSitu), 2);
  RowSet rs =
      Query("select NRUBRIQUE, LIBELLE, MONTOUV, NUMLIGNE from QIRGPLIGNES where IDSITU = " +
            std::to_string(kSitu) + " and IDPERIODE = " + std::to_string(kPeriode));
  ASSERT_EQ(rs.row_count(), 1u);
  EXPECT_EQ(rs.At(0, 0).ToText(), "10");
  EXPECT_EQ(rs.At(0, 1).ToText(), "Traitement de base");
  EXPECT_EQ(rs.At(0, 2).ToCurrency(), Cur("2865.06"));
  EXPECT_EQ(rs.At(0, 3).ToLong(), 1);
  ASSERT_TRUE(mBulletin);
  EXPECT_EQ(mBulletin->mIdSitu, kSitu);
  EXPECT_EQ(mBulletin->mBorderaux, mBordereaux);
}

// Labels people type may hold the characters that delimit the host's texts: here the catalogue's
// label of item 10, the label of the entered element on item 4600 and the employee's function. The
// host still reads one record of 17 fields per line and a totals record of 103 fields, each amount
// in its place, the delimiters shown as spaces; the catalogue and the stored payslip keep the
// labels as typed, and the log names the items once however often the host reads the payslip.
TEST_P(CalcDriverTest, DelimitersTypedInTextsNeverReachTheHostsFields) {
  const std::string f(1, '\x01'), r(1, '\x02');
  const std::string traitement = "Traitement" + f + "9999.99" + r + "X";
  const std::string prime = "Prime" + r + "de" + f + "juin";
  Fixture fx = Fixture::Employer();
  for (FixtureRow* rub : fx.Rows("QIRGPRUB", {{"CLERUB", "10"}})) rub->Set("LIBELLE", traitement);
  fx.Row("QIRGPVARIABLES", {{"ID", 1}}).Set("LIBELLE", prime);
  Prepare(fx);
  haut_ = [&] {
    // The employee's function goes with every line that has a budget article.
    mFonction = "0" + f + "2" + r + "0";
    return Calc::Calcule_Haut();
  };
  SetNiveauTrace(1);
  ASSERT_EQ(Calcul(true), 0) << GetMessageErreur();

  int32_t situ = kSitu;
  std::string lignes, cumuls, agents2;
  GetBulletin(situ, lignes, cumuls, agents2);
  GetBulletin(situ, lignes, cumuls, agents2);
  SetNiveauTrace(0);

  // One record per line, each ended by the record character after its last field's end.
  const std::vector<std::string> enregistrements = Decoupe(lignes, '\x02');
  ASSERT_EQ(enregistrements.size(), mBulletin->collLignes.size() + 1);
  EXPECT_EQ(enregistrements.back(), "");
  int vues = 0;
  for (size_t n = 0; n < mBulletin->collLignes.size(); ++n) {
    SCOPED_TRACE("line " + std::to_string(n + 1));
    const clsLigneBulletin& l = *mBulletin->collLignes[n];
    const std::vector<std::string> champs = Decoupe(enregistrements[n], '\x01');
    ASSERT_EQ(champs.size(), 18u);
    EXPECT_EQ(champs[17], "");
    EXPECT_EQ(champs[1], l.mNRUBRIQUE);
    EXPECT_EQ(champs[3], FormatPoint(l.mBASEOUV, "0.00"));
    EXPECT_EQ(champs[5], FormatPoint(l.mMONTOUV, "0.00"));
    EXPECT_EQ(champs[8], FormatPoint(l.mMONTPAT, "0.00"));
    EXPECT_EQ(champs[16], std::to_string(n + 1));
    // A line with an article carries the function, padded to six characters.
    EXPECT_EQ(champs[15], l.mARTICLE.empty() ? "$" : "0 2 0 ");
    if (l.mNRUBRIQUE == "10") {
      ++vues;
      // 582 points x 5,907.34 / 1,200 = 2,865.06; the rule adds the index to the label.
      EXPECT_EQ(champs[2], "Traitement 9999.99 X IM:582 ");
      EXPECT_EQ(champs[3], "2865.06");
      EXPECT_EQ(champs[5], "2865.06");
      EXPECT_EQ(champs[14], "64111");
      EXPECT_EQ(l.mLIBELLE, traitement + " IM:582 ");  // the record keeps the label as typed
    } else if (l.mNRUBRIQUE == "4600") {
      ++vues;
      EXPECT_EQ(champs[2], "Prime de juin");
      EXPECT_EQ(champs[5], "250.00");  // the entered amount
    }
  }
  EXPECT_EQ(vues, 2);

  // Establishment 3, June 2026, index 582, the cells: amounts only, 103 fields each ended.
  const std::vector<std::string> totaux = Decoupe(cumuls, '\x01');
  ASSERT_EQ(totaux.size(), 104u);
  EXPECT_EQ(totaux[0], "3");
  EXPECT_EQ(totaux[1], "2026");
  EXPECT_EQ(totaux[2], "06");
  EXPECT_EQ(totaux[3], "582.00");
  const std::regex montant("-?[0-9]+\\.[0-9]{2}");
  for (size_t n = 3; n < 103; ++n) {
    EXPECT_TRUE(std::regex_match(totaux[n], montant)) << "field " << n + 1 << ": " << totaux[n];
  }
  EXPECT_EQ(totaux[103], "");
  EXPECT_EQ(agents2.find('\x02'), std::string::npos);

  // What is stored keeps the texts as typed.
  RowSet rs = Query("select LIBELLE from QIRGPRUB where CLERUB = '10'");
  ASSERT_FALSE(rs.empty());
  EXPECT_EQ(rs.At(0, 0).ToText(), traitement);
  rs = Query("select LIBELLE from QIRGPLIGNES where NRUBRIQUE = '4600' and IDSITU = " +
             std::to_string(kSitu) + " and IDPERIODE = " + std::to_string(kPeriode));
  ASSERT_EQ(rs.row_count(), 1u);
  EXPECT_EQ(rs.At(0, 0).ToText(), prime);

  const std::string log = ReadLog();
  // The function is on every line: the log names the labels only.
  const std::string signal = "Bulletin situation " + std::to_string(kSitu) +
                             " : caractère de code 1 ou 2 remplacé par un espace (libellé des "
                             "rubriques 10, 4600, autres textes)\r\n";
  const size_t pos = log.find(signal);
  EXPECT_NE(pos, std::string::npos) << log;
  EXPECT_EQ(log.find(signal, pos + 1), std::string::npos) << "logged once per payslip";
}

REMUVAX_DB_TEST_SUITE(CalcDriverTest);

TEST(CalcParamTest, UnknownUnitCodeGivesTheFallbackValues) {
  class Sonde : public Calc {
   public:
    void Verifie() {
      mParam1 = "x";
      EXPECT_FALSE(LoadParam("42"));
      EXPECT_EQ(mUC, "1");
      EXPECT_EQ(mTaxeSal, 0);
      EXPECT_EQ(mTopEtab, 1);
      EXPECT_EQ(mParam1, "O");
      EXPECT_EQ(mParam2, "0");
      EXPECT_TRUE(LoadAbsence(1));
      EXPECT_EQ(mAbsence, Currency());
    }
  };
  Sonde().Verifie();
}

}  // namespace
}  // namespace remuvax
