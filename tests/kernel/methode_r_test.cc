// Formula methods of a pay item and the script variables a formula names.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "driver/calc.h"
#include "employee/agent.h"
#include "reference/bulletin.h"
#include "reference/periode.h"
#include "reference/rubrique.h"
#include "reference/rubriques_col.h"
#include "runtime/log.h"
#include "runtime/script/ms_script.h"
#include "runtime/script/script_engine.h"
#include "runtime/vb_date.h"
#include "testing/test_env.h"

namespace remuvax {
namespace {

Currency C(double v) { return Currency::FromDouble(v); }

class MethodeRTest : public ::testing::Test, public Calc {
 protected:
  void SetUp() override {
    dir_ = testing::MakeTempDir("methoder");
    InitLog(dir_ + "/methode.log");
    InitVariablesGlobalesCalc();
    mCleMois = "202603";
    mPeriode = std::make_shared<Periode>();
    mPeriode->AA = 2026;
    mPeriode->MM = 3;
    mPeriode->IdPeriode = 2603;
    mPeriode->IdPeriodePrec = 2602;
    mCumul[10] = C(2000);  // SB
  }
  // Makes a text the current item's method text, as the catalogue reader leaves it.
  void Item(const std::string& methode, Variant rubrique = Variant(int32_t{1234})) {
    mNoRubrique = std::move(rubrique);
    mRubMETHODE = methode;
    mRubMETHODE2.clear();
    mRubCodes = methode;
  }
  // The amount a "MONTANT=" formula gives.
  Currency Montant(const std::string& formule) {
    Item("MONTANT=" + formule);
    mMontant = C(-999);
    Methode_R(Currency(), Currency(), Currency());
    return mMontant;
  }
  std::string Log() const { return testing::ReadFile(dir_ + "/methode.log"); }
  std::string dir_;
};

TEST_F(MethodeRTest, TargetsSetTheirFieldsOfTheLine) {
  struct Cas {
    const char* texte;
    std::function<void()> prepare;
    int16_t pos;
    double base, taux, montant, basePat, tauxPat, montantPat;
  };
  const Cas cas[] = {
      {"MONTANT=SB*0.01", nullptr, 4, 0, 0, 20, 0, 0, 0},
      // "MONTANT" clears base, rates and the employer side even for a positive amount.
      {"MONTANT=100",
       [this] {
         mBase = C(5);
         mTaux = 3;
         mBasePat = C(7);
         mTauxPat = C(0.5);
         mMontantPat = C(9);
       },
       4, 0, 0, 100, 0, 0, 9},
      // The marker inside IIF(SB>0, ...) is cut out too: IIF(SB, ...) is true for any SB but 0.
      {"MONTANT=IIF(SB>0,SB*0.01,0)", nullptr, 4, 0, 0, 20, 0, 0, 0},
      {"MONTANT=IIF(SB>0,SB*0.01,0)", [this] { mCumul[10] = C(-500); }, 4, 0, 0, 0, 0, 0, 0},
      {"MONTANT=SB*0.01>0", [this] { mCumul[10] = C(-500); }, 4, 0, 0, 0, 0, 0, 0},
      {"MONTANT=SB*0.01", [this] { mCumul[10] = C(-500); }, 4, 0, 0, -5, 0, 0, 0},
      // Worker side only: rate value 1, amount base x value 1 / 100.
      {"BASE=SB", [this] { mRubTOUV = C(5); }, 1, 2000, 5, 100, 0, 0, 0},
      // Position "C": both sides on the base, the worker rate shown is value 1.
      {"BASE=SB/3",
       [this] {
         mRubTOUV = C(5);
         mRubTPAT = C(10);
         mRubPOSRUB = "C";
       },
       1, 666.67, 5, 33.33, 666.67, 0.1, 66.67},
      // The employer product is rounded once, from the double: 1000.76 x 0.0855 = 85.56498 -> 85.56
      // (rounded to four decimals first, 85.5650, it would give 85.57). Worker side: 1000.76 x 0.05
      // = 50.038 -> 50.04.
      {"BASE=1000.76",
       [this] {
         mRubTOUV = C(5);
         mRubTPAT = C(8.55);
         mRubPOSRUB = "C";
       },
       1, 1000.76, 5, 50.04, 1000.76, 0.0855, 85.56},
      {"BASE=SB-2100>0", [this] { mRubTOUV = C(5); }, 1, 0, 5, 0, 0, 0, 0},
      {"TAUX=V1/100",
       [this] {
         mRubTOUV = C(5);
         mValeurMO = C(1000);
       },
       2, 1000, 0.05, 50, 0, 0, 0},
      {"TO=1/3", [this] { mValeurMO = C(1000); }, 2, 1000, 0.333, 333, 0, 0, 0},
      {"TP=MO/10000", [this] { mValeurMO = C(1234.56); }, 3, 0, 0, 0, 1234.56, 0.123, 151.85},
      {"MONTANT=BASE_VAR*TAUX_VAR+MONTANT_VAR", nullptr, 4, 0, 0, 21, 0, 0, 0},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.texte);
    InitVariablesGlobalesCalc();
    mCleMois = "202603";
    mCumul[10] = C(2000);
    if (c.prepare) c.prepare();
    Item(c.texte);
    Methode_R(C(10), C(2), C(1));
    EXPECT_EQ(mPosRecherche, c.pos);
    EXPECT_EQ(mBase, C(c.base));
    EXPECT_NEAR(mTaux, c.taux, 1e-9);
    EXPECT_EQ(mMontant, C(c.montant));
    EXPECT_EQ(mBasePat, C(c.basePat));
    EXPECT_EQ(mTauxPat, C(c.tauxPat));
    EXPECT_EQ(mMontantPat, C(c.montantPat));
    EXPECT_EQ(mTopPositif, 0);
    EXPECT_EQ(mValeurMO, Currency());
    // No keyword method or later method sees the text that was applied.
    EXPECT_EQ(mRubCodes, "");
    EXPECT_EQ(mRubMETHODE, "");
  }
}

TEST_F(MethodeRTest, TextsThatSetNoFieldOfTheLine) {
  // Empty text: MO is cleared and the engine is left as it was.
  InitScript();
  ScriptAffecte("RESTE", C(5));
  Item("");
  mValeurMO = C(50);
  Methode_R(Currency(), Currency(), Currency());
  EXPECT_EQ(mValeurMO, Currency());
  EXPECT_EQ(MoteurScript().GetVariable("RESTE").ToDouble(), 5);

  // A one-character formula is not evaluated and keeps MO.
  Item("TAUX=5");
  mValeurMO = C(50);
  mTaux = 7;
  Methode_R(Currency(), Currency(), Currency());
  EXPECT_EQ(mTaux, 7);
  EXPECT_EQ(mValeurMO, C(50));
  EXPECT_EQ(mPosRecherche, 5);

  // A text without "=" hands its value back; an unknown target changes nothing.
  Item("SB/4");
  Methode_R(Currency(), Currency(), Currency());
  EXPECT_EQ(mValMethodeR, C(500));
  EXPECT_EQ(mPosRecherche, 0);
  EXPECT_EQ(mRubCodes, "SB/4");
  Item("FOO=SB");
  mMontant = C(3);
  Methode_R(Currency(), Currency(), Currency());
  EXPECT_EQ(mMontant, C(3));
  EXPECT_EQ(mPosRecherche, 4);
  EXPECT_EQ(mRubCodes, "FOO=SB");

  // Every evaluation starts from a fresh engine: a name an earlier formula or binding defined is
  // empty in the next one.
  ScriptAffecte("RESTE", C(5));
  EXPECT_EQ(Montant("RESTE+1"), C(1));
}

TEST_F(MethodeRTest, ItemTenNonSwitchesEveryFormulaOff) {
  mMethodeRub10 = "NON";
  for (const char* texte : {"MONTANT=100", "BASE=SB", "MOIS=01", "SB"}) {
    SCOPED_TRACE(texte);
    Item(texte);
    mMontant = C(7);
    mBase = C(8);
    mValeurMO = C(9);
    Methode_R(Currency(), Currency(), Currency());
    EXPECT_EQ(mMontant, C(7));
    EXPECT_EQ(mBase, C(8));
    EXPECT_EQ(mValeurMO, C(9));
    EXPECT_EQ(mRubCodes, texte);
  }
}

TEST_F(MethodeRTest, MonthFilter) {
  struct Cas {
    const char* cleMois;
    double montant;
    int16_t pos;
  } const cas[] = {{"202606", 100, 0}, {"202612", 100, 0}, {"202605", 0, 5}};
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.cleMois);
    mCleMois = c.cleMois;
    Item("MOIS=06 12");
    mMontant = C(100);
    Methode_R(Currency(), Currency(), Currency());
    EXPECT_EQ(mMontant, C(c.montant));
    EXPECT_EQ(mPosRecherche, c.pos);
    EXPECT_EQ(mRubCodes, "MOIS=06 12");  // the line writer consumes the text later
  }
}

// A month list that names no month is reported by the formula method and by the line writer that
// both read it, once per item and payslip: in the log once, in the messages once per run of the
// passes.
TEST_F(MethodeRTest, MonthListNamingNoMonthIsReportedOncePerItem) {
  mIdSitu = 101;
  mBulletin = std::make_shared<clsBulletin>();
  const std::string rapport =
      "Situation 101 : rubrique 4510 : la liste de mois \"MOIS=13\" ne contient aucun mois de 01 à "
      "12, la rubrique vaut 0";
  auto compte = [](const std::string& texte, const std::string& motif) {
    int n = 0;
    for (size_t p = texte.find(motif); p != std::string::npos; p = texte.find(motif, p + 1)) ++n;
    return n;
  };
  for (int fois = 0; fois < 2; ++fois) {
    Item("MOIS=13", Variant(std::string("4510")));
    mMontant = C(600);
    Methode_R(Currency(), Currency(), Currency());
    EXPECT_EQ(mMontant, Currency());
    EXPECT_EQ(mPosRecherche, 5);
    mMontant = C(600);
    EcritLigne();
    EXPECT_EQ(mNbLignes, 0);
  }
  EXPECT_EQ(compte(mBulletin->mCommentaire, rapport), 1) << mBulletin->mCommentaire;
  EXPECT_EQ(compte(Log(), "++ERREUR++ " + rapport), 1) << Log();

  // A rerun of a target-net-pay search says it again in its own record, without logging it again.
  InitVariablesRecalculeCalc();
  mBulletin = std::make_shared<clsBulletin>();
  Item("MOIS=13", Variant(std::string("4510")));
  Methode_R(Currency(), Currency(), Currency());
  EXPECT_EQ(mBulletin->mSignalements, std::vector<std::string>{rapport});
  EXPECT_EQ(compte(Log(), rapport), 1);
}

TEST_F(MethodeRTest, VariablesOfTheCalculationAndOfTheFormulaText) {
  mTcc4[5] = C(7);
  mTcc4[10] = C(300);
  mTMoisPrec[10] = C(250);
  mCumul[82] = C(40);
  mTHist[10] = C(99);
  mEcartMontantOuv = C(150);
  mCumulMotCleIND = C(12.5);
  mTabAgent[6] = C(366);
  mRubTOUV = C(5);
  mNbLignes = 3;
  const struct {
    int32_t rubrique;
    double base, montant, patronal;
  } lignes[] = {{1210, 1000, 100, 40}, {1211, 5, 5, 5}, {1210, 1500, 50, 10}};
  for (int16_t n = 1; n <= 3; ++n) {
    const auto& l = lignes[n - 1];
    mLigRub[n] = Variant(l.rubrique);
    mLigBaseOuv[n] = C(l.base);
    mLigMontOuv[n] = C(l.montant);
    mLigMontPat[n] = C(l.patronal);
  }
  struct Cas {
    const char* formule;
    double attendu;
  } const cas[] = {
      {"SB+NBI+IMN+V1", 2411},
      {"SP", 1850},
      {"IND", 12.5},
      {"MOIS", 3},
      {"T4_AN05", 7},
      {"T4_AN5+1", 8},  // the taken name ends with the blank the scan put before "+"
      {"T410+T482", 2040},
      {"C_EC_410", 2000},
      {"C_EC_010", 2000},
      {"C_EC_651+1", 1},  // cell 251 does not exist: the name stays empty
      {"C_AN_410+C_PR_410", 550},
      {"HIST_410+1", 1},  // history names never define anything
      {"R_EC_1210", 150},
      {"R_EC_01210", 150},
      {"(R_EC_1210)*2", 300},
      {"B_EC_1210", 1500},  // the last line's base
      {"P_EC_1210+P_EC_1211", 55},
      {"R_EC_9999+1", 1},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.formule);
    EXPECT_EQ(Montant(c.formule), C(c.attendu));
  }
  EXPECT_TRUE(MoteurScript().GetVariable("C_EC_651").IsEmpty());
}

TEST_F(MethodeRTest, LongFormulasEvaluateAndARefusedOneIsLoggedWithItsItem) {
  std::string somme = "SB";
  for (int i = 1; i < 300; ++i) somme += "+SB";
  EXPECT_EQ(Montant(somme), C(600000));
  EXPECT_EQ(Montant(std::string(200, '(') + "SB+1" + std::string(200, ')')), C(2001));
  EXPECT_EQ(Log().find("formule refusée"), std::string::npos);

  Item("MONTANT=" + std::string(3000, '(') + "SB" + std::string(3000, ')'), Variant("115A"));
  mMontant = C(5);
  Methode_R(Currency(), Currency(), Currency());
  EXPECT_EQ(mMontant, Currency());
  const std::string log = Log();
  EXPECT_NE(log.find("++ERREUR++ Situation 0 : rubrique 115A : la formule \"MONTANT=((((("),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("(((...\" ne peut pas être évaluée (erreur 28 : "), std::string::npos) << log;
}

// A target's formula that cannot be evaluated counts 0 and is named with the situation, the item,
// its text and the cause: in the log once per item and payslip, in the messages once per run of
// the passes (each run builds its payslip record anew). A keyword text without "=" is no formula.
TEST_F(MethodeRTest, FormulaThatCannotBeEvaluatedIsNamedOncePerItem) {
  mIdSitu = 108;
  mBulletin = std::make_shared<clsBulletin>();
  auto compte = [](const std::string& texte, const std::string& motif) {
    int n = 0;
    for (size_t p = texte.find(motif); p != std::string::npos; p = texte.find(motif, p + 1)) ++n;
    return n;
  };
  struct Cas {
    const char* texte;
    const char* rubrique;
    std::function<double()> valeur;
    const char* cause;
  };
  const Cas cas[] = {
      {"BASE=SB/0", "4531", [this] { return mBase.ToDouble(); }, "erreur 11 : Division par zéro"},
      {"TAUX=SB*(", "4532", [this] { return mTaux; }, "erreur 1002 : "},
      {"TP=NIMPORTE(SB)", "4533", [this] { return mTauxPat.ToDouble(); }, "erreur 13 : "},
      {"MONTANT=1/(SB-SB)", "4534", [this] { return mMontant.ToDouble(); }, "erreur 11 : "},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.texte);
    const std::string nom = std::string("Situation 108 : rubrique ") + c.rubrique +
                            " : la formule \"" + c.texte + "\" ne peut pas être évaluée (";
    for (int fois = 0; fois < 2; ++fois) {
      Item(c.texte, Variant(std::string(c.rubrique)));
      mBase = C(7);
      mTaux = 7;
      mTauxPat = C(7);
      mMontant = C(7);
      Methode_R(Currency(), Currency(), Currency());
      EXPECT_EQ(c.valeur(), 0);
    }
    EXPECT_EQ(compte(Log(), "++ERREUR++ " + nom + c.cause), 1) << Log();
    EXPECT_EQ(compte(mBulletin->mCommentaire, nom + c.cause), 1) << mBulletin->mCommentaire;
  }
  // A keyword text is evaluated as a whole and fails unsaid.
  Item("CUMULE 4500 4510", Variant(std::string("4900")));
  Methode_R(Currency(), Currency(), Currency());
  EXPECT_EQ(Log().find("rubrique 4900"), std::string::npos);

  // The next run of a target-net-pay search says it again in its own payslip record, without
  // logging it again; the next payslip logs it again.
  const std::string nom = "Situation 108 : rubrique 4531 : la formule";
  InitVariablesRecalculeCalc();
  mBulletin = std::make_shared<clsBulletin>();
  Item("BASE=SB/0", Variant(std::string("4531")));
  Methode_R(Currency(), Currency(), Currency());
  EXPECT_EQ(compte(mBulletin->mCommentaire, nom), 1);
  EXPECT_EQ(compte(Log(), nom), 1);
  InitVariablesGlobalesCalc();
  mIdSitu = 108;
  Item("BASE=SB/0", Variant(std::string("4531")));
  Methode_R(Currency(), Currency(), Currency());
  EXPECT_EQ(compte(Log(), nom), 2);
}

// An entry that is not two numbers joined by "-" is skipped and the scale goes on with the others;
// such entries, or a scale without a usable one, are reported once per item and payslip, whether
// the employee reaches the scale or not.
TEST_F(MethodeRTest, SeniorityScale) {
  auto agent = std::make_shared<Agent>();
  mAgent = agent;
  mIdSitu = 101;
  const std::string incorrecte = "entrée incorrecte de l'échelle d'ancienneté ignorée : ";
  struct Cas {
    const char* texte;
    double entree;        // date of entry with the employer
    double taux;          // rate left in mTaux (1.5 before)
    std::string rapport;  // after "Situation 101 : rubrique 1234 : "
  } const cas[] = {
      {"PRIMEANCIENNETE(36-3;60-5;120-10)", DateSerial(2020, 5, 15), 0.05, ""},  // 70 months
      {"PRIMEANCIENNETE(36-3;60-5;120-10)", DateSerial(2024, 7, 1), 1.5, ""},    // 20 months
      {"PRIMEANCIENNETE(36-3;60-5;120-10)", DateSerial(2016, 3, 31), 0.10, ""},  // 120 months
      {"PRIMEANCIENNETE(36-3;60-5;120-10)", 0, 1.5, ""},                         // no date of entry
      {"IMP PRIMEANCIENNETE(36-3;X-5;120-1O;60)", DateSerial(2020, 5, 15), 0.03,
       incorrecte + "X-5 ; 120-1O ; 60"},
      {"PRIMEANCIENNETE(36-3;X-5)", 0, 1.5, incorrecte + "X-5"},
      {"PRIMEANCIENNETE()", DateSerial(2020, 5, 15), 1.5,
       "l'échelle d'ancienneté \"PRIMEANCIENNETE()\" n'a aucune entrée utilisable, le taux reste "
       "inchangé"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.texte);
    InitVariablesGlobalesCalc();
    mBulletin = std::make_shared<clsBulletin>();
    agent->mDTENTREECOLL = c.entree;
    for (int fois = 0; fois < 2; ++fois) {
      Item(c.texte);
      mTaux = 1.5;
      mValeurMO = C(10);
      Methode_R(Currency(), Currency(), Currency());
      EXPECT_NEAR(mTaux, c.taux, 1e-12);
      EXPECT_EQ(mValeurMO, Currency());
    }
    const std::string rapport = "Situation 101 : rubrique 1234 : " + c.rapport;
    EXPECT_EQ(mBulletin->mSignalements,
              c.rapport.empty() ? std::vector<std::string>{} : std::vector<std::string>{rapport});
    if (!c.rapport.empty()) {
      EXPECT_NE(Log().find("++ERREUR++ " + rapport), std::string::npos);
    }
  }
}

// The ceiling test is an option of METHODE: a "BASE" target consumes the text first, so it acts
// only with texts that keep it (no "=", "MOIS=", another target).
TEST_F(MethodeRTest, CeilingOptionClearsABaseBelowItemFour) {
  mRubriques = std::make_shared<RubriquesCol>();
  auto plafond = std::make_shared<Rubrique>();
  plafond->CLERUB = "4";
  plafond->TOUV = Currency::FromInt(400000);  // 4000 once divided by 100
  mRubriques->AjouteRubrique(plafond);
  struct Cas {
    const char* texte;
    double base;
  } const cas[] = {
      {"SI_SUP_PLAFOND_SS", 0},
      {"MOIS=03 SI_SUP_PLAFOND_SS", 0},
      {"BASE=SB+0*SI_SUP_PLAFOND_SS", 2000},  // the word is an empty name of the formula
      {"MOIS=03", 3000}};
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.texte);
    Item(c.texte);
    mBase = C(3000);
    Methode_R(Currency(), Currency(), Currency());
    EXPECT_EQ(mBase, C(c.base));
  }
  Item("SI_SUP_PLAFOND_SS");
  mBase = C(4500);
  Methode_R(Currency(), Currency(), Currency());
  EXPECT_EQ(mBase, C(4500));
}

TEST_F(MethodeRTest, Item1409OfStatus3CountsItsDays) {
  mStatut = 3;
  mValeurSM = C(1500);
  mCumul[9] = C(3000);
  mRubLibelle = "Rappel";
  Item("MONTANT=250", Variant("1409"));
  Methode_R(Currency(), Currency(), Currency());
  EXPECT_EQ(mRappelMt1, C(5));
  EXPECT_EQ(mRubLibelle, "Rappel (5 jours)");
  EXPECT_EQ(mCumul[9], C(3500));
}

}  // namespace
}  // namespace remuvax
