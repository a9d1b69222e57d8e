// The pre-calculation of the entered variables, row by row of its routing table: one entered slot
// in, the fields it sets out, and whether the slot leaves the table. Then the recoding of the
// first-pass standing elements and, on both databases, the stored overtime totals that an overtime
// back pay entered without figures takes. The employee's value of index 100 is 5907.34 (previous
// value 5850.00); the amounts are worked out in the comments.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "driver/calc.h"
#include "employee/agent.h"
#include "fixtures/employer.h"
#include "fixtures/fixture.h"
#include "reference/bulletin.h"
#include "reference/rappel.h"
#include "reference/rubriques_col.h"
#include "runtime/cle_rubrique.h"
#include "runtime/engine_context.h"
#include "runtime/log.h"
#include "runtime/vb_date.h"
#include "testing/db_support.h"
#include "testing/test_env.h"

namespace remuvax {
namespace {

using testing::Cur;

// A catalogue value as stored (the reader divides it by 100).
Currency V(const char* texte) { return Cur(texte) * Currency::FromInt(100); }

class PrecalculTest : public ::testing::Test, public Calc {
 protected:
  void SetUp() override {
    dir_ = testing::MakeTempDir("precalcul");
    InitLog(dir_ + "/precalcul.log");
    Init();
  }

  // A fresh employee and catalogue, for the cases of a table.
  void Init() {
    InitVariablesGlobalesCalc();
    Context().last_error.clear();
    mRubriques = std::make_shared<RubriquesCol>();
    mAgent = std::make_shared<Agent>();
    mAgent->mNBI = Cur("10");
    mStatut = 1;
    mCCAL = "1";
    mTabAgent[23] = Cur("100");
    mValeurIndice100 = mValeurPoint = mValeurPointRef = Cur("5907.34");
    mParRub6c = Cur("5850");
    mCoefOption = Cur("12.02");
    mHeuresHebdo = Cur("35");
    for (const char* cle :
         {"2",    "4",    "5",    "6",    "7",     "9",     "9008",  "9009", "10",   "16",
          "19",   "154",  "1024", "1109", "1109R", "11091", "11092", "1208", "1246", "1609",
          "1708", "1709", "1959", "3099", "3613",  "3619",  "8025",  "2500"}) {
      Rub(cle);
    }
  }

  Rubrique& Rub(const std::string& cle) {
    if (auto r = mRubriques->RubriqueGet(cle)) return *r;
    auto rub = std::make_shared<Rubrique>();
    rub->CLERUB = cle;
    rub->libelle = "Rubrique " + cle;
    rub->TTYPE = "N";
    mRubriques->AjouteRubrique(rub);
    return *mRubriques->RubriqueGet(cle);
  }

  // Enters slot n: an item number, or an item given as text ("1109R").
  void Saisit(int n, const Variant& rubrique, const char* base, const char* taux,
              const char* montant) {
    mVar[n].rub = rubrique;
    mVar[n].libelle = "Saisie " + TexteCle(rubrique);
    mVar[n].base = Cur(base);
    mVar[n].taux = Cur(taux);
    mVar[n].montant = Cur(montant);
    if (n > mNbVariables) mNbVariables = static_cast<int16_t>(n);
  }

  std::string dir_;
};

// Each row of the routing table: the entered slot, the fields it sets, and whether the slot stays
// for the later steps.
TEST_F(PrecalculTest, RoutingRows) {
  struct Cas {
    const char* nom;
    std::function<void()> prepare;  // catalogue and employee beyond Init
    Variant rubrique;
    const char* base;
    const char* taux;
    const char* montant;
    bool reste;
    std::function<void()> verifie;
  };
  const Variant r1109R("1109R");
  const Cas cas[] = {
      // Item 2 entered as days without a rate: the days of the line from status 5 on, else the
      // month's absence.
      {"2 type 2 without rate, status 5",
       [this] {
         Rub("2").SAISIE = "2";
         mStatut = 5;
       },
       Variant(2), "4", "0", "0", false,
       [this] {
         EXPECT_EQ(mNbJoursLigne2, Cur("4"));
         EXPECT_EQ(mJoursICCSG1, Cur("4"));
         EXPECT_EQ(mAbsence, Currency());
         EXPECT_EQ(mModeRub110, 1);
       }},
      {"2 type 2 without rate, titular", [this] { Rub("2").SAISIE = "2"; }, Variant(2), "-4", "0",
       "0", false,
       [this] {
         EXPECT_EQ(mAbsence, Cur("-4"));
         EXPECT_EQ(mNbJoursLigne2, Currency());
         EXPECT_EQ(mJoursICCSG1, Currency());
       }},
      {"10 without amount: the no-amount marker", [] {}, Variant(10), "0", "0", "0", false,
       [this] { EXPECT_EQ(mRub110Mt1, Cur("-9999")); }},
      {"10 with an amount", [] {}, Variant(10), "0", "0", "1650.25", false,
       [this] { EXPECT_EQ(mRub110Mt1, Cur("1650.25")); }},
      // Weekly hours at last month's part-time rate: 35 x 80 / 100 = 28.
      {"3613", [this] { mTMoisPrec[93] = Cur("80"); }, Variant(3613), "12", "0", "0", false,
       [this] {
         EXPECT_EQ(mRub110Mt6, Cur("28"));
         EXPECT_EQ(mRub110Mt7, Cur("12"));
         EXPECT_EQ(mRub110Mt8, Cur("80"));
       }},
      {"4", [] {}, Variant(4), "0", "0", "1900", false,
       [this] { EXPECT_EQ(mRub110Mt13, Cur("1900")); }},
      {"5 also sets option 19", [] {}, Variant(5), "0", "0", "1800", false,
       [this] {
         EXPECT_EQ(mRub110Mt13, Cur("1800"));
         EXPECT_EQ(mCodesTable2[19], 1);
       }},
      {"6: the value of index 100", [] {}, Variant(6), "5950", "0", "0", false,
       [this] {
         EXPECT_EQ(mValeurIndice100, Cur("5950"));
         EXPECT_EQ(mValeurPoint, Cur("5950"));
         EXPECT_EQ(mValeurPointRef, Cur("5950"));
       }},
      {"7 rate 80: a percentage", [] {}, Variant(7), "10", "80", "0", false,
       [this] {
         EXPECT_EQ(mRub110Mt8, Cur("80"));
         EXPECT_EQ(mRub110Mt7, Cur("10"));
         EXPECT_EQ(mRub110Mt9, Currency());
         EXPECT_EQ(mRub110Mt10, Currency());
       }},
      {"7 rate 150: an index", [] {}, Variant(7), "10", "150", "0", false,
       [this] {
         EXPECT_EQ(mRub110Mt9, Cur("10"));
         EXPECT_EQ(mRub110Mt10, Cur("150"));
         EXPECT_EQ(mRub110Mt8, Currency());
       }},
      // 20 points at 5907.34: 5907.34 x 20 / 100 = 1181.468 -> 1181.47 a year, / 12 = 98.4558
      // cut to 98.45; the NBI points grow by 20 (10 + 20).
      {"9 without amount", [] {}, Variant(9), "20", "0", "0", false,
       [this] {
         EXPECT_EQ(mRub110Mt17, Cur("98.45"));
         EXPECT_EQ(mRub110Mt31, Cur("20"));
         EXPECT_EQ(mRub110Texte2, "Saisie 9");
         EXPECT_EQ(mAgent->mNBI, Cur("30"));
       }},
      {"9 with an amount", [] {}, Variant(9), "20", "0", "45.50", false,
       [this] {
         EXPECT_EQ(mRub110Mt17, Cur("45.50"));
         EXPECT_EQ(mRub110Mt31, Currency());
         EXPECT_EQ(mAgent->mNBI, Cur("10"));
       }},
      // 350 points at 5907.34: 5907.34 x 3.5 = 20675.69 a year, / 12 = 1722.9741 -> 1722.97.
      {"9009 base 350 rate 0", [] {}, Variant(9009), "350", "0", "0", false,
       [this] {
         EXPECT_EQ(mRub110Mt18, Cur("1722.97"));
         EXPECT_EQ(mIndiceRub110, Cur("350"));
         EXPECT_EQ(mIndiceCourant, Cur("350"));
         EXPECT_EQ(mValeurPoint, Cur("5907.34"));
         EXPECT_EQ(mAgent->mNBI, Cur("360"));
         EXPECT_EQ(mRub110Texte3, "Saisie 9009");
       }},
      // A base above 4000 is the value of index 100 and the rate the index: 5800 x 3.5 = 20300 a
      // year, / 12 = 1691.6666 -> 1691.66. A rate: the NBI points do not move.
      {"9009 base 5800 rate 350", [] {}, Variant(9009), "5800", "350", "0", false,
       [this] {
         EXPECT_EQ(mRub110Mt18, Cur("1691.66"));
         EXPECT_EQ(mIndiceRub110, Cur("350"));
         EXPECT_EQ(mAgent->mNBI, Cur("10"));
       }},
      // A rate above 4000 is the value of index 100: 6000 x 3.5 = 21000 a year, / 12 = 1750.
      {"9009 rate 6000", [] {}, Variant(9009), "350", "6000", "0", false,
       [this] { EXPECT_EQ(mRub110Mt18, Cur("1750")); }},
      {"1205: days at last month's salary", [this] { Rub("1205"); }, Variant(1205), "3", "0", "0",
       false,
       [this] {
         EXPECT_EQ(TexteCle(mPrecRub6), "1205");
         EXPECT_EQ(mPrecLib6, "Saisie 1205");
         EXPECT_EQ(mJoursICCSG2, Cur("3"));
         EXPECT_EQ(mAbsence, Currency());
       }},
      // An item of the 15 family keeps its value, label and method; a third value of 1 makes the
      // value the second absence, never the first.
      {"1503 with a third value of 1",
       [this] {
         Rubrique& r = Rub("1503");
         r.T3 = V("1");
         r.METHODE = "prec";
       },
       Variant(1503), "-2", "0", "0", false,
       [this] {
         EXPECT_EQ(mSousRubMontant, Cur("-2"));
         EXPECT_EQ(mSousRubLibelle, "Saisie 1503");
         EXPECT_EQ(mSousRubMethode, "PREC");
         EXPECT_EQ(mAbsence2, Cur("-2"));
         EXPECT_EQ(mAbsence, Currency());
       }},
      {"16 type 1 without base", [this] { Rub("16").SAISIE = "1"; }, Variant(16), "0", "0", "0",
       false,
       [this] {
         EXPECT_EQ(mRub110Mt14, Currency());
         EXPECT_EQ(mRub110Mt11, Cur("-1000"));
         EXPECT_EQ(mRub110Texte6, "Saisie 16");
       }},
      {"16 type 4", [this] { Rub("16").SAISIE = "4"; }, Variant(16), "0", "0", "30", false,
       [this] { EXPECT_EQ(mRub110Mt11, Cur("30")); }},
      // An amount makes the type-1 item 1609 an amount entry.
      {"1609 with an amount", [this] { Rub("1609").SAISIE = "1"; }, Variant(1609), "0", "0", "25",
       false,
       [this] {
         EXPECT_EQ(mRub110Mt11, Cur("25"));
         EXPECT_EQ(mNoRubAuxiliaire, 1609);
         EXPECT_EQ(mRub110Texte6, "Saisie 1609");
       }},
      {"1709 without amount", [] {}, Variant(1709), "0", "0", "0", false,
       [this] {
         EXPECT_EQ(mMtSFT1, Cur("-1000"));
         EXPECT_EQ(mNoRubCalc110, 1709);
         EXPECT_EQ(mRub110Mt2, Currency());
       }},
      {"1709 for status 5", [this] { mStatut = 5; }, Variant(1709), "0", "0", "80", false,
       [this] {
         EXPECT_EQ(mMtSFT1, Cur("80"));
         EXPECT_EQ(mRub110Mt2, Cur("80"));
       }},
      {"1708 base and rate", [] {}, Variant(1708), "3", "2.5", "0", false,
       [this] {
         EXPECT_EQ(mRub110Mt12, Cur("3"));
         EXPECT_EQ(mArgRappelSFT, Cur("2.5"));
         EXPECT_EQ(mNoRubCalc110, 1708);
         EXPECT_EQ(mRub110Texte8, "Saisie 1708");
       }},
      {"1708 without rate", [] {}, Variant(1708), "3", "0", "0", false,
       [this] { EXPECT_EQ(mRub110Mt12, Currency()); }},
      {"19", [] {}, Variant(19), "0", "0", "70", false,
       [this] {
         EXPECT_EQ(mMtSFT1, Cur("70"));
         EXPECT_EQ(mNoRubCalc110, 19);
       }},
      {"1024", [] {}, Variant(1024), "123", "0", "0", false,
       [this] { EXPECT_EQ(mTabAgent[16], Cur("123")); }},
      // Hours 10, rate 150 (not below the base): kept; no amount, so item 1109's TOUV.
      {"1109 rate above the base", [this] { Rub("1109").TOUV = V("1.25"); }, Variant(1109), "10",
       "150", "0", false,
       [this] {
         EXPECT_EQ(mRub110Mt22, Cur("10"));
         EXPECT_EQ(mRub110Mt21, Cur("150"));
         EXPECT_EQ(mRub110Mt23, Cur("1.25"));
         EXPECT_EQ(mRub110Texte10, "Saisie 1109");
       }},
      {"1109 rate below the base: exchanged", [] {}, Variant(1109), "200", "8", "1.5", false,
       [this] {
         EXPECT_EQ(mRub110Mt22, Cur("8"));
         EXPECT_EQ(mRub110Mt21, Cur("200"));
         EXPECT_EQ(mRub110Mt23, Cur("1.5"));
       }},
      {"11091 falls back on its TPAT", [this] { Rub("11091").TPAT = V("2.5"); }, Variant(11091),
       "5", "0", "0", false,
       [this] {
         EXPECT_EQ(mRub110Mt22, Cur("5"));
         EXPECT_EQ(mRub110Mt23, Cur("2.5"));
         EXPECT_EQ(mRub110Texte11, "Saisie 11091");
       }},
      // With its own figures the back pay reads nothing stored.
      {"1109R with figures",
       [this] {
         mVar[1].debut = DateSerial(2026, 1, 1);
         mVar[1].fin = DateSerial(2026, 2, 28);
       },
       r1109R, "6", "150", "125", false,
       [this] {
         EXPECT_EQ(mRub110Mt25, Cur("6"));
         EXPECT_EQ(mRub110Mt24, Cur("150"));
         EXPECT_EQ(mRub110Mt26, Cur("125"));
         EXPECT_EQ(mDtDebut1109R, DateSerial(2026, 1, 1));
         EXPECT_EQ(mDtFin1109R, DateSerial(2026, 2, 28));
         EXPECT_EQ(mRub110Texte12, "Saisie 1109R");
       }},
      // Without dates nothing is read either (no database here).
      {"1109R without dates", [] {}, r1109R, "0", "0", "0", false,
       [this] {
         EXPECT_EQ(mRub110Mt25, Currency());
         EXPECT_EQ(mRub110Mt24, Currency());
       }},
      {"11092", [] {}, Variant(11092), "100", "0", "0", false,
       [this] {
         EXPECT_EQ(mRub110Mt27, Cur("100"));
         EXPECT_EQ(mRub110Texte13, "Saisie 11092");
       }},
      // An item based on 11092 adds its base to 11092's and stays for its own line.
      {"based on 11092", [this] { Rub("2500").BASEREF = "11092"; }, Variant(2500), "20", "0", "0",
       true, [this] { EXPECT_EQ(mRub110Mt27, Cur("20")); }},
      {"1246", [] {}, Variant(1246), "7", "0", "0", false,
       [this] { EXPECT_EQ(mValRub1246, Cur("7")); }},
      {"1959", [] {}, Variant(1959), "60", "0", "0", false,
       [this] { EXPECT_EQ(mValRub9000, Cur("60")); }},
      {"1208", [] {}, Variant(1208), "10", "0", "20", false,
       [this] {
         EXPECT_EQ(mRub110Mt19, Cur("10"));
         EXPECT_EQ(mRub110Mt20, Cur("20"));
       }},
      {"3099 amount", [this] { Rub("3099").SAISIE = "4"; }, Variant(3099), "0", "0", "40", false,
       [this] {
         EXPECT_EQ(mRub110Mt16, Cur("40"));
         EXPECT_EQ(mTop3099, 1);
       }},
      // 10 hours at the hourly minimum wage: 10 x 12.02 = 120.20.
      {"3099 hours", [this] { Rub("3099").SAISIE = "1"; }, Variant(3099), "10", "0", "0", false,
       [this] { EXPECT_EQ(mRub110Mt16, Cur("120.20")); }},
      {"3617: the absence of the month and its label",
       [this] {
         Rub("3617");
         mVar[1].debut = DateSerial(2026, 1, 5);
         mVar[1].fin = DateSerial(2026, 1, 9);
       },
       Variant(3617), "-5", "0", "0", false,
       [this] {
         EXPECT_EQ(mAbsence, Cur("-5"));
         EXPECT_EQ(mRub110Texte7, "Saisie 3617");
         EXPECT_EQ(mDtDebutRegul, DateSerial(2026, 1, 5));
         EXPECT_EQ(mDtFinRegul, DateSerial(2026, 1, 9));
       }},
      {"3619 days", [this] { Rub("3619").METHODE = "/30"; }, Variant(3619), "4", "0", "0", false,
       [this] {
         EXPECT_EQ(mNbJoursLigne, Cur("4"));
         EXPECT_EQ(mNbHeuresLigne, Currency());
         EXPECT_EQ(mRubMETHODE, "");
       }},
      {"3619 hours", [this] { Rub("3619").METHODE = "/151.67"; }, Variant(3619), "7", "0", "0",
       false, [this] { EXPECT_EQ(mNbHeuresLigne, Cur("7")); }},
      {"3619 other method", [this] { Rub("3619").METHODE = "/60"; }, Variant(3619), "7", "0", "0",
       true, [this] { EXPECT_EQ(mNbJoursLigne, Currency()); }},
      // 200 x 0.15 x 12.02 = 360.60.
      {"154 with a third value", [this] { Rub("154").T3 = V("0.15"); }, Variant(154), "200", "0",
       "0", false,
       [this] {
         EXPECT_EQ(mRub110Mt28, Cur("200"));
         EXPECT_EQ(mRub110Mt15, Cur("360.60"));
       }},
      {"154 without", [] {}, Variant(154), "200", "0", "0", true,
       [this] { EXPECT_EQ(mRub110Mt28, Currency()); }},
      // A "34" item linked to a housing item "88": that item's rate and the entered rooms; the
      // entry stays for its own line.
      {"34 linked to 88",
       [this] {
         Rub("3402").RUBLIE = 8801;
         Rub("8801").TOUV = V("45.5");
       },
       Variant(3402), "3", "0", "0", true,
       [this] {
         EXPECT_EQ(mRub110Mt29, Cur("45.5"));
         EXPECT_EQ(mRub110Mt30, Cur("3"));
       }},
      {"8025 of a contract agent", [this] { mStatut = 2; }, Variant(8025), "1", "0", "0", true,
       [this] { EXPECT_EQ(mTopRub110, 1); }},
      {"8025 of a titular", [] {}, Variant(8025), "1", "0", "0", true,
       [this] { EXPECT_EQ(mTopRub110, 0); }},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    Init();
    c.prepare();
    Saisit(1, c.rubrique, c.base, c.taux, c.montant);
    EXPECT_EQ(CalcRub110(), 0);
    EXPECT_EQ(EstSansRubrique(mVar[1].rub), !c.reste);
    c.verifie();
    EXPECT_EQ(mRub4853Num1, 0);
  }
}

// Each 9008 entry becomes one back-pay record, in order: an amount as it stands, an index at the
// previous value of index 100. 366 points at 5850: 5850 x 3.66 = 21411 a year, / 12 = 1784.25.
TEST_F(PrecalculTest, BackPayRecords) {
  mVar[1].debut = DateSerial(2026, 1, 1);
  mVar[1].fin = DateSerial(2026, 1, 31);
  Saisit(1, Variant(9008), "0", "0", "75");
  Saisit(2, Variant(9008), "366", "0", "0");
  EXPECT_EQ(CalcRub110(), 0);
  ASSERT_EQ(mObjetTravail.size(), 2u);
  const clsRappel& a = *mObjetTravail[0];
  EXPECT_EQ(a.Montant_Ouv, Cur("75"));
  EXPECT_EQ(a.Base_Ouv, Currency());
  EXPECT_EQ(a.libelle, "Saisie 9008");
  EXPECT_EQ(a.Rappel_Per_Debut, DateSerial(2026, 1, 1));
  EXPECT_EQ(a.Rappel_Per_Fin, DateSerial(2026, 1, 31));
  const clsRappel& b = *mObjetTravail[1];
  EXPECT_EQ(b.Montant_Ouv, Cur("1784.25"));
  EXPECT_EQ(b.Base_Ouv, Cur("366"));
  EXPECT_EQ(mIndiceCourant, Cur("366"));
  EXPECT_EQ(mValeurPoint, Cur("5907.34"));  // back to the month's value
  EXPECT_EQ(mAgent->mNBI, Cur("376"));      // 10 + 366
  EXPECT_TRUE(EstSansRubrique(mVar[1].rub));
  EXPECT_TRUE(EstSansRubrique(mVar[2].rub));
}

// The same item entered twice is routed twice, the second overwriting; an item no row names stays.
TEST_F(PrecalculTest, EveryEntryIsRouted) {
  Saisit(1, Variant(4), "0", "0", "100");
  Saisit(2, Variant(2500), "1", "0", "10");
  Saisit(3, Variant(4), "0", "0", "200");
  CalcRub110();
  EXPECT_EQ(mRub110Mt13, Cur("200"));
  EXPECT_TRUE(EstSansRubrique(mVar[1].rub));
  EXPECT_EQ(TexteCle(mVar[2].rub), "2500");
  EXPECT_TRUE(EstSansRubrique(mVar[3].rub));
}

// A rerun of the payslip (target net pay) routes the entries again: the NBI points grow once.
TEST_F(PrecalculTest, RerunRaisesTheNBIOnce) {
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    InitVariablesRecalculeCalc();
    Saisit(1, Variant(9009), "350", "0", "0");
    CalcRub110();
    EXPECT_EQ(mAgent->mNBI, Cur("360"));  // 10 + 350
  }
}

// Items "110x" take the two quantity slots in turn; a third replaces slot 4, and the entry it
// replaces is reported as unpaid instead of vanishing. A text key ("110A") takes a slot like a
// number.
TEST_F(PrecalculTest, QuantitySlotsOfThe110Items) {
  Rub("1104");
  Rub("1105");
  Rub("110A");
  Saisit(1, Variant(int32_t{1104}), "3", "0", "0");
  Saisit(2, Variant(int32_t{1105}), "2", "0", "0");
  Saisit(3, Variant("110A"), "1", "0", "0");
  CalcRub110();
  EXPECT_EQ(TexteCle(mPrecRub3), "1104");
  EXPECT_EQ(mPrecQte3, Cur("3"));
  EXPECT_EQ(TexteCle(mPrecRub4), "110A");
  EXPECT_EQ(mPrecQte4, Cur("1"));
  for (int i = 1; i <= 3; ++i) EXPECT_TRUE(EstSansRubrique(mVar[i].rub)) << i;
  ASSERT_TRUE(mBulletin);
  EXPECT_EQ(mBulletin->mCommentaire,
            "Rubrique 1105 : la saisie (base 2, montant 0) n'a pas été valorisée");
}

// First-pass codes move to the second pass: 1xx becomes 20 + xx below 10, else 200 + xx; the rate
// exceptions (36, 37) and the other passes' codes stay.
TEST_F(PrecalculTest, DecodeCodeNum) {
  struct {
    int16_t code;
    int16_t attendu;
  } const cas[] = {{105, 25},  {112, 212}, {100, 20},  {142, 242}, {136, 136},
                   {137, 137}, {236, 236}, {205, 205}, {0, 0}};
  int i = 1;
  for (const auto& c : cas) mElemCode[i++] = c.code;
  Currency resultat = Cur("5");
  DecodeCodeNum(resultat);
  EXPECT_EQ(resultat, Currency());
  i = 1;
  for (const auto& c : cas) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(mElemCode[i++], c.attendu);
  }
}

// ---- The stored overtime totals of a span of dates (SQLite and MariaDB) ---------------------

namespace emp = fixtures::employer;

class CumulsHeuresSupTest : public testing::DbTest, public Calc {
 protected:
  static constexpr int32_t kSitu = 7701;
  void SetUp() override {
    DbTest::SetUp();
    fixtures::Fixture f = fixtures::Fixture::Employer();
    // Hours (c439, c440, c441, c529) and amounts (c433, c434, c435, c530) of three months of the
    // situation, and its month-0 row, which the sums leave out.
    struct {
      int periode;
      const char* heures[4];
      const char* montants[4];
    } const mois[] = {
        {emp::PeriodOfMonth(1), {"1", "2", "3", "4"}, {"10", "20", "30", "40"}},
        {emp::PeriodOfMonth(2), {"0.5", "0", "0", "1"}, {"5", "0", "0", "12.25"}},
        {emp::PeriodOfMonth(3), {"100", "0", "0", "0"}, {"999", "0", "0", "0"}},
        {emp::kMonth0Period, {"50", "0", "0", "0"}, {"500", "0", "0", "0"}},
    };
    int id = 9900;
    for (const auto& m : mois) {
      f.Add("QIRGPCUMUL", {{"IDPERIODE", m.periode},
                           {"ID", ++id},
                           {"IDSITU", kSitu},
                           {"C439", Cur(m.heures[0])},
                           {"C440", Cur(m.heures[1])},
                           {"C441", Cur(m.heures[2])},
                           {"C529", Cur(m.heures[3])},
                           {"C433", Cur(m.montants[0])},
                           {"C434", Cur(m.montants[1])},
                           {"C435", Cur(m.montants[2])},
                           {"C530", Cur(m.montants[3])}});
    }
    LoadFixture(f);
    mBaseDonnees = std::shared_ptr<BaseDonnees>(&db(), [](BaseDonnees*) {});
    InitVariablesGlobalesCalc();
    mIdSitu = kSitu;
    mRubriques = std::make_shared<RubriquesCol>();
    auto rub = std::make_shared<Rubrique>();
    rub->CLERUB = "1109R";
    rub->libelle = "Rappel heures supplémentaires";
    mRubriques->AjouteRubrique(rub);
  }
  void TearDown() override {
    mBaseDonnees.reset();
    DbTest::TearDown();
  }
};

// An overtime back pay entered without figures over January and February takes the stored
// hours 1 + 2 + 3 + 4 + 0.5 + 1 = 11.5 and amounts 10 + 20 + 30 + 40 + 5 + 12.25 = 117.25; March
// lies outside, month 0 is not a month.
TEST_P(CumulsHeuresSupTest, OvertimeBackPayTakesTheStoredSums) {
  const double debut = DateSerial(emp::kYear, 1, 1);
  const double fin = DateSerial(emp::kYear, 2, 28);
  mVar[1].rub = Variant("1109R");
  mVar[1].debut = debut;
  mVar[1].fin = fin;
  mNbVariables = 1;
  EXPECT_EQ(CalcRub110(), 0);
  EXPECT_EQ(mRub110Mt25, Cur("11.5"));
  EXPECT_EQ(mRub110Mt24, Cur("117.25"));
  EXPECT_TRUE(EstSansRubrique(mVar[1].rub));
}

REMUVAX_DB_TEST_SUITE(CumulsHeuresSupTest);

}  // namespace
}  // namespace remuvax
