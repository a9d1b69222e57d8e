// A database statement that fails while a payslip runs never becomes "no row" in a result: the
// payslip fails (its step's code, or -99 and the statement's cause when only the driver's final
// check finds it), a preview too; a script version that cannot be read fails the connection; and
// reference data whose load failed is loaded again by the next payslip on the same handle, which
// then stores what a fresh handle stores.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "gtest/gtest.h"

#include "driver/bulletins_stockes.h"
#include "driver/calc.h"
#include "driver/codes_calc.h"
#include "fixtures/employer.h"
#include "fixtures/fixture.h"
#include "runtime/db/odbc_test_seam.h"
#include "runtime/db/vie_connexion.h"
#include "testing/calc_sur_base.h"
#include "testing/db_support.h"

#ifdef REMUVAX_TEST_SEAMS

namespace remuvax {
namespace {

namespace employer = fixtures::employer;
namespace seam = odbc_test_seam;

class EchecInstructionTest : public testing::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    LoadFixture(fixtures::Fixture::DemoEmployer());
  }

  std::unique_ptr<testing::CalcSurBase> Moteur(int situ) {
    auto calc = std::make_unique<testing::CalcSurBase>(database());
    calc->SetSitu(situ);
    calc->SetPeriod(static_cast<int16_t>(employer::kOpenPeriod));
    return calc;
  }

  // Calcul with the first call on a statement holding `fragment` failing (of kind `appel` when
  // given).
  static int16_t CalculEchouant(Calc& calc, bool maj, const std::string& fragment,
                                std::optional<seam::Appel> appel = std::nullopt) {
    seam::EchoueRequete(fragment, appel);
    const int16_t code = calc.Calcul(maj);
    const bool declenche = seam::Declenche();
    seam::Arrete();
    EXPECT_TRUE(declenche) << fragment;
    return code;
  }

  size_t LignesDeJuin(int situ) {
    return Query("SELECT ID FROM QIRGPLIGNES WHERE IDSITU = " + std::to_string(situ) +
                 " AND IDPERIODE = " + std::to_string(employer::kOpenPeriod))
        .row_count();
  }

  // What a fresh handle stores for the situation, after what is stored now was read.
  std::string StockeParUnMoteurNeuf(int situ) {
    auto neuf = Moteur(situ);
    EXPECT_EQ(neuf->Calcul(true), kCodeSucces) << neuf->GetMessageErreur();
    return testing::Bulletin(*db().mCnx(), situ);
  }
};

// The sickness allowance is stored from a script version on: a version read that fails is not
// version 0, which would store situation 103's payslip without it.
TEST_P(EchecInstructionTest, AScriptVersionThatCannotBeReadFailsTheConnection) {
  auto calc = Moteur(employer::kContractAgent);
  EXPECT_EQ(CalculEchouant(*calc, true, "FROM QIRSCRIPTVERSION"), kCodeErreurInitConnexion);
  const std::string texte = calc->GetMessageErreur();
  EXPECT_NE(texte.find("Erreur à la récupération de la version de la base"), std::string::npos)
      << texte;
  EXPECT_NE(texte.find("Échec injecté"), std::string::npos) << texte;
  EXPECT_EQ(LignesDeJuin(employer::kContractAgent), 0u);
  // The next call opens a new connection and reads the version.
  ASSERT_EQ(calc->Calcul(true), kCodeSucces) << calc->GetMessageErreur();
  const std::string stocke = testing::Bulletin(*db().mCnx(), employer::kContractAgent);
  EXPECT_EQ(testing::Ecarts(stocke, StockeParUnMoteurNeuf(employer::kContractAgent)), "");
}

// The catalogue's methods (situation 101's November-only bonus) and the enterprise's
// establishment: a load that fails, in a payslip or in the preload, is never kept.
TEST_P(EchecInstructionTest, AFailedReferenceLoadIsLoadedAgainByTheNextPayslip) {
  const int situ = employer::kFullTimeCivilServant;
  for (const char* fragment : {"FROM QIRGPRUBMETH", "FROM QIRGPPASTAUXNEUTRE"}) {
    SCOPED_TRACE(fragment);
    auto calc = Moteur(situ);
    EXPECT_LT(CalculEchouant(*calc, true, fragment, seam::Appel::kFetch), 0);
    EXPECT_NE(calc->GetMessageErreur().find("Échec injecté"), std::string::npos)
        << calc->GetMessageErreur();
    ASSERT_EQ(calc->Calcul(true), kCodeSucces) << calc->GetMessageErreur();
    const std::string stocke = testing::Bulletin(*db().mCnx(), situ);
    EXPECT_EQ(testing::Ecarts(stocke, StockeParUnMoteurNeuf(situ)), "");

    auto lot = Moteur(situ);
    seam::EchoueRequete(fragment, seam::Appel::kFetch);
    const bool charge = lot->ChargeGlobal(static_cast<int16_t>(employer::kOpenPeriod));
    seam::Arrete();
    EXPECT_FALSE(charge);
    ASSERT_EQ(lot->Calcul(true), kCodeSucces) << lot->GetMessageErreur();
    EXPECT_EQ(testing::Ecarts(testing::Bulletin(*db().mCnx(), situ), stocke), "");
  }
}

// A read the employee's loader goes on from (the majored index of 106): a preview fails too,
// with the statement's cause, and a payslip with update stores nothing.
TEST_P(EchecInstructionTest, AFailedReadFailsAPreviewAndStoresNothing) {
  const int situ = employer::kFamilyCivilServant;
  for (bool maj : {false, true}) {
    SCOPED_TRACE(maj);
    auto calc = Moteur(situ);
    EXPECT_LT(CalculEchouant(*calc, maj, "FROM QIRGPBRUTMAJ", seam::Appel::kFetch), 0);
    const std::string texte = calc->GetMessageErreur();
    EXPECT_NE(texte.find("Échec injecté"), std::string::npos) << texte;
    EXPECT_NE(texte.find("QIRGPBRUTMAJ"), std::string::npos) << texte;
    EXPECT_EQ(LignesDeJuin(situ), 0u);
  }
}

// The reads of the situation's stored months, made under its lock before anything of it is loaded:
// the query for a later month (a preview too) and the period's previous month read again after a
// month of the situation was stored since the period loaded. A failure is never "no later month"
// nor the previous month kept: the payslip fails with the step's code and stores nothing, and the
// next call stores what a fresh handle stores.
TEST_P(EchecInstructionTest, AFailedReadOfTheStoredMonthsFailsThePayslip) {
  const int situ = employer::kFullTimeCivilServant;
  const int juillet = employer::PeriodOfMonth(7);
  auto lignes = [&](int periode) {
    return Query("SELECT ID FROM QIRGPLIGNES WHERE IDSITU = " + std::to_string(situ) +
                 " AND IDPERIODE = " + std::to_string(periode))
        .row_count();
  };
  for (const bool maj : {false, true}) {
    SCOPED_TRACE(maj ? "update" : "preview");
    auto calc = Moteur(situ);
    EXPECT_EQ(CalculEchouant(*calc, maj, "FROM QIRGPCUMUL C JOIN QIRGPERIOD P"), kCodeErreurAgent);
    const std::string texte = calc->GetMessageErreur();
    EXPECT_NE(texte.find("Erreur à la lecture des paies de la situation " + std::to_string(situ)),
              std::string::npos)
        << texte;
    EXPECT_NE(texte.find("Échec injecté"), std::string::npos) << texte;
    EXPECT_EQ(lignes(employer::kOpenPeriod), 0u);
  }

  // July's period loaded (May its previous month) before June is stored by another handle.
  auto calc = Moteur(situ);
  calc->SetPeriod(static_cast<int16_t>(juillet));
  ASSERT_EQ(calc->Calcul(false), kCodeSucces) << calc->GetMessageErreur();
  StockeParUnMoteurNeuf(situ);
  EXPECT_EQ(CalculEchouant(*calc, true, "WHERE C.IDPERIODE = P.ID"), kCodeErreurPeriode);
  const std::string texte = calc->GetMessageErreur();
  EXPECT_NE(texte.find("Erreur au chargement de la période!"), std::string::npos) << texte;
  EXPECT_NE(texte.find("Échec injecté"), std::string::npos) << texte;
  EXPECT_EQ(lignes(juillet), 0u);
  // July's lines and its totals, of the month and of the year.
  auto juillet_stocke = [&] {
    const std::string s = "IDSITU = " + std::to_string(situ);
    return testing::Lignes(*db().mCnx(), "QIRGPLIGNES",
                           s + " AND IDPERIODE = " + std::to_string(juillet), {"ID"}) +
           testing::Lignes(*db().mCnx(), "QIRGPCUMUL",
                           s + " AND IDPERIODE IN (" + std::to_string(juillet) + ", " +
                               std::to_string(employer::kMonth0Period) + ")",
                           {"ID"}, {"IDPERIODE", "IDSITU"}, true);
  };
  ASSERT_EQ(calc->Calcul(true), kCodeSucces) << calc->GetMessageErreur();
  const std::string stocke = juillet_stocke();
  auto neuf = Moteur(situ);
  neuf->SetPeriod(static_cast<int16_t>(juillet));
  ASSERT_EQ(neuf->Calcul(true), kCodeSucces) << neuf->GetMessageErreur();
  EXPECT_EQ(testing::Ecarts(stocke, juillet_stocke()), "");
}

// The reads of the rows of the situations made from this one (102 made from 101, both paid the CSG
// compensation allowance) are made again when the payslip is stored: one that fails there fails
// the payslip, which stores nothing.
TEST_P(EchecInstructionTest, AFailedReadAgainOfTheRowsOfASituationMadeFromThisOneStoresNothing) {
  const int situ = employer::kFullTimeCivilServant;
  const std::string faite_de = std::to_string(employer::kPartTimeCivilServant);
  Exec("UPDATE QIRGPSITU SET DSU_CODEPOP = '10' WHERE ID IN (" + std::to_string(situ) + ", " +
       faite_de + ")");
  Exec("UPDATE QIRGPSITU SET IDSITUINIT = " + std::to_string(situ) + " WHERE ID = " + faite_de);
  auto calc = Moteur(situ);
  EXPECT_EQ(CalculEchouant(*calc, true,
                           "S.IDSITUINIT = " + std::to_string(situ) + " AND P.IDETABLISSEMENT"),
            kCodeMajAgentErreurInsertionLignes);
  const std::string texte = calc->GetMessageErreur();
  EXPECT_NE(texte.find("Erreur à la relecture des variables de l'indemnité compensatrice CSG des "
                       "situations liées"),
            std::string::npos)
      << texte;
  EXPECT_NE(texte.find("Échec injecté"), std::string::npos) << texte;
  EXPECT_EQ(LignesDeJuin(situ), 0u);
}

// A handle whose every new connection in place of a lost one arms the same loss again: the rerun
// on the new connection loses it where the first try did.
class PerdChaqueEssai : public testing::CalcSurBase {
 public:
  PerdChaqueEssai(const testing::TestDatabase& database, int situ, const std::string& fragment,
                  std::optional<seam::Appel> appel, int fois = 1)
      : CalcSurBase(database),
        etape_(Base().Vie().Ajoute(
            [this, fragment, appel, fois](std::chrono::steady_clock::time_point) {
              ++reconnexions;
              seam::PerdConnexion(fragment, appel, fois);
              return int16_t{0};
            })) {
    SetSitu(situ);
    SetPeriod(static_cast<int16_t>(employer::kOpenPeriod));
  }
  int reconnexions = 0;

 private:
  const VieConnexion::Inscription etape_;
};

// A payslip whose rerun on a new connection loses its connection too fails -1000 with the lost
// statement's cause, a preview as an update, and stores nothing: never a code >= 0 from reads
// that never ran (106's majored index is a read its loader goes on from), and never the data's
// own "no rate" for a withholding rate that could not be read.
TEST_P(EchecInstructionTest, AConnectionLostOnBothTriesFailsThePayslip) {
  struct Cas {
    const char* fragment;
    std::optional<seam::Appel> appel;
    int situ;
    const char* etape;  // the failed step's text, before the lost statement's cause
  };
  const Cas cas[] = {
      {"from QIRGPLIGNES, QIRGPERIOD", std::nullopt, employer::kNbiCivilServant,
       "Échec d'une instruction de la base de données pendant le calcul"},
      {"from QIRGPPASPERS", std::nullopt, employer::kFullTimeCivilServant,
       "Erreur au chargement du taux de prélèvement à la source"},
  };
  // 108's standing item 4530 priced by a formula that reads the item's stored lines of the year:
  // a read the upper pass traps and goes on from, which only the driver's final check finds.
  Exec("INSERT INTO QIRGPRUBAGENT (IDSITU, RUB, VALEUR, METH) VALUES (" +
       std::to_string(employer::kNbiCivilServant) + ", '4530', 0, '0')");
  Exec("UPDATE QIRGPRUBMETH SET METHODE = 'MONTANT=R_AN_4530+SM*15/100' WHERE CLERUB = '4530'");
  for (const Cas& c : cas) {
    const std::string stocke = StockeParUnMoteurNeuf(c.situ);
    for (const bool maj : {false, true}) {
      SCOPED_TRACE(std::string(c.fragment) + (maj ? ", update" : ", preview"));
      PerdChaqueEssai calc(database(), c.situ, c.fragment, c.appel);
      seam::PerdConnexion(c.fragment, c.appel);
      EXPECT_EQ(calc.Calcul(maj), kCodeErreurConnexion);
      seam::Arrete();
      EXPECT_EQ(calc.reconnexions, 1);
      const std::string texte = calc.GetMessageErreur();
      EXPECT_EQ(texte.rfind("Connexion à la base " + calc.Base().NomBase() +
                                " perdue à nouveau pendant le calcul du bulletin (situation " +
                                std::to_string(c.situ) + ", période " +
                                std::to_string(employer::kOpenPeriod) + ")",
                            0),
                0u)
          << texte;
      EXPECT_NE(texte.find(std::string("\r\n") + c.etape), std::string::npos) << texte;
      EXPECT_NE(texte.find("[08S01] Lost connection"), std::string::npos) << texte;
      EXPECT_EQ(texte.find("aucun taux renseigné"), std::string::npos) << texte;
      int16_t lignes = -1;
      calc.GetNbLignesBulletin(lignes);
      EXPECT_EQ(lignes, 0);
      EXPECT_EQ(testing::Ecarts(testing::Bulletin(*db().mCnx(), c.situ), stocke), "");
    }
  }
}

// The id counters' connection lost on both tries of a payslip (its block asked for twice each
// time) fails that payslip, while the main connection stays sound. The next payslip on the same
// engine starts from a clean slate: nothing of the lost counters' connection makes it open a new
// connection, nor take a payslip it computed for a lost one.
TEST_P(EchecInstructionTest, TheCountersLostOnAFailedPayslipAreNotTheNextPayslipsLoss) {
  if (IsSqlite()) GTEST_SKIP() << "no id counters on SQLite";
  const std::string demande = "SET PROCHAIN = LAST_INSERT_ID";
  const int situ = employer::kFullTimeCivilServant;
  PerdChaqueEssai calc(database(), situ, demande, std::nullopt, 2);
  seam::PerdConnexion(demande, std::nullopt, 2);
  EXPECT_EQ(calc.Calcul(true), kCodeErreurConnexion) << calc.GetMessageErreur();
  seam::Arrete();
  ASSERT_EQ(calc.reconnexions, 1);
  ASSERT_TRUE(calc.Base().Connected());
  EXPECT_EQ(calc.Calcul(false), kCodeSucces) << calc.GetMessageErreur();
  EXPECT_EQ(calc.Calcul(true), kCodeSucces) << calc.GetMessageErreur();
  EXPECT_EQ(calc.reconnexions, 1);
  seam::Arrete();
  EXPECT_EQ(testing::Ecarts(testing::Bulletin(*db().mCnx(), situ), StockeParUnMoteurNeuf(situ)),
            "");
}

// The id counters' own connection (MariaDB) losing its connection, or failing, on its first
// statement (its session's settings): it is opened again and its block asked for once more, so
// that the payslip, and a batch, store what they store when nothing fails.
TEST_P(EchecInstructionTest, TheCountersConnectionFailingAtItsStartIsOpenedAgain) {
  if (IsSqlite()) GTEST_SKIP() << "no id counters on SQLite";
  const std::string premiere = "SET SESSION tx_isolation";
  const int situ = employer::kFullTimeCivilServant;
  for (const bool perdue : {true, false}) {
    SCOPED_TRACE(perdue ? "connection lost" : "statement failed");
    auto arme = [&] {
      if (perdue) {
        seam::PerdConnexion(premiere);
      } else {
        seam::EchoueRequete(premiere);
      }
    };
    auto calc = Moteur(situ);
    arme();
    EXPECT_EQ(calc->Calcul(true), kCodeSucces) << calc->GetMessageErreur();
    EXPECT_TRUE(seam::Declenche());
    seam::Arrete();
    const std::string stocke = testing::Bulletin(*db().mCnx(), situ);
    EXPECT_EQ(testing::Ecarts(stocke, StockeParUnMoteurNeuf(situ)), "");

    Exec("UPDATE QIRGPBATCH SET STATUT = 0 WHERE ID = " + std::to_string(employer::kDemoBatch));
    auto lot = Moteur(situ);
    arme();
    const int16_t code = lot->CalcIdBatch(employer::kDemoBatch);
    EXPECT_TRUE(seam::Declenche());
    seam::Arrete();
    EXPECT_EQ(code, kCodeBatchTermine) << lot->GetMessageErreur();
    EXPECT_EQ(Query("SELECT IDSITU, STATUT, MESSAGE FROM QIRGPBATCHAGENT WHERE IDBATCH = " +
                    std::to_string(employer::kDemoBatch) +
                    " AND NOT (STATUT = 0 AND MESSAGE = 'Calculé')")
                  .row_count(),
              0u);
  }
}

// A store that fails because a wait ran out (another program writing the database, a row or a
// statement's limit) is told apart from a plain failure: nothing is stored either way, but only the
// first is worth trying again later. The next payslip starts with nothing of it.
TEST_P(EchecInstructionTest, AStoreThatWaitedInVainIsToldWorthTryingLater) {
  const std::string lignes = "INTO QIRGPLIGNES";
  struct Cas {
    const char* nom;
    std::function<void()> arme;
    bool attente;
  };
  const Cas cas[] = {
      {"a wait that ran out", [&] { seam::DepasseAttente(lignes); }, true},
      {"a plain failure", [&] { seam::EchoueRequete(lignes); }, false},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    auto calc = Moteur(employer::kFullTimeCivilServant);
    c.arme();
    EXPECT_EQ(calc->Calcul(true), kCodeMajAgentErreurInsertionLignes) << calc->GetMessageErreur();
    EXPECT_TRUE(seam::Declenche());
    seam::Arrete();
    EXPECT_EQ(calc->EchecAttente(), c.attente) << calc->GetMessageErreur();
    EXPECT_EQ(LignesDeJuin(employer::kFullTimeCivilServant), 0u);
    EXPECT_EQ(calc->Calcul(true), kCodeSucces) << calc->GetMessageErreur();
    EXPECT_FALSE(calc->EchecAttente());
    Exec("DELETE FROM QIRGPLIGNES");
    Exec("DELETE FROM QIRGPCUMUL");
  }
}

REMUVAX_DB_TEST_SUITE(EchecInstructionTest);

}  // namespace
}  // namespace remuvax

#endif  // REMUVAX_TEST_SEAMS
