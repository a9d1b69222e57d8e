// The lower pass's overtime exemption deductions, items 1209 and 1210, on a small catalogue held in
// memory: their employer lines, labels, cells 113 to 116, the warning and the ceiling of item 1209.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "driver/calc.h"
#include "employee/agent.h"
#include "passes/bas/passe_bas.h"
#include "passes/catalogue_memoire.h"
#include "reference/bulletin.h"
#include "reference/rubriques_col.h"
#include "runtime/engine_context.h"
#include "runtime/log.h"
#include "testing/test_env.h"

namespace remuvax {

class PasseBasExonerationsTestAccess {
 public:
  static void Exonerations(Calc& c) { PasseBas(c).ExonerationsHeuresSup(); }
};

namespace {

using testing::Cur;
using testing::L;
using Vue = testing::Vue3;

const char kAttention[] =
    "ATTENTION: rubrique 1209, le montant de l'exonération est plafonné à la base de cotisation "
    "SS.";

class BasExonerationsTest : public ::testing::Test, public testing::CatalogueMemoire {
 public:
  void SetUp() override {
    Prepare("basexo", "basexo.log");
    mAgent = std::make_shared<Agent>();
    mBulletin.reset();
    mCleMois = "202606";
    Ajoute({.cle = "1209", .libelle = "Exonération HS"});
    Ajoute({.cle = "1210", .libelle = "Déduction HC"});
  }
};

// The hourly minimum wage is 12.50 and cells 113 to 116 start at 7, so that a cell left alone
// shows.
TEST_F(BasExonerationsTest, DeductionLines) {
  struct Case {
    const char* nom;
    int16_t statut;
    const char* refHebdo;
    const char *c10, *c12, *c13, *c17;
    const char *heures1209, *hebdo1209, *deduction1209;
    const char *heures1210, *hebdo1210, *deduction1210;
    std::vector<Vue> lignes;
    const char *c113, *c114, *c115, *c116;
    const char* deduction1209Apres;  // mMtTravailChargesBas5 afterwards
    bool attention;
  };
  // Cases kept as written: clang-format would give every field its own line.
  // clang-format off
  const Case cases[] = {
      // Titular: 2400 / 150 = 16.000 an hour; 16 x 20 = 320 is not above the deduction 320, so no
      // warning. Limit 0 + 2400 - 0 = 2400: no cut. The weekly hours stay as entered.
      {"titular, weekly hours", 1, "150", "3000", "0", "2400", "0", "20", "4.5", "320", "0", "0",
       "0", {L("1209", "Exonération HS -  4.5Hrs/Sem.)", "20", "16", "320")}, "320", "4.5", "7",
       "7", "320", false},
      // Other status: 3000 / 151.67 = 19.77978... rounds to 19.780; 19.78 x 26 = 514.28 > 300:
      // warning. 26 hours a month are 26 x 12 / 52 = 6 a week.
      {"other status, monthly hours, warning", 2, "151.67", "3000", "3000", "0", "0", "26", "0",
       "300", "0", "0", "0", {L("1209", "Exonération HS -  26Hrs/Mois", "26", "19.78", "300")},
       "300", "6", "7", "7", "300", true},
      // 3000 / 150 = 20 an hour, 20 x 10 = 200: no warning. 300 + 100 > 200 + 150 - 0 = 350, so
      // 1209 becomes 200 + 150 - 100 - 0 = 250; 1210 keeps 100. 8 hours a month are
      // 8 x 12 / 52 = 1.846153... a week, 1.8462.
      {"both above the social-security base: 1209 cut", 2, "150", "3000", "200", "150", "0", "10",
       "2.5", "300", "8", "0", "100",
       {L("1209", "Exonération HS -  2.5Hrs/Sem.)", "10", "20", "250"),
        L("1210", "Déduction HC -  8Hrs/Mois", "8", "12.5", "100")},
       "250", "2.5", "100", "1.8462", "250", false},
      // Limit 200 + 200 - 50 = 350 and 250 + 100 = 350 is not above it.
      {"sum equal to the limit after absences: no cut", 2, "150", "3000", "200", "200", "50", "10",
       "2.5", "250", "8", "2", "100",
       {L("1209", "Exonération HS -  2.5Hrs/Sem.)", "10", "20", "250"),
        L("1210", "Déduction HC -  2Hrs/Sem.", "8", "12.5", "100")},
       "250", "2.5", "100", "2", "250", false},
      // Same limit 350; 300 + 100 > 350: 200 + 200 - 100 - 50 = 250.
      {"absences lower the cut", 2, "150", "3000", "200", "200", "50", "10", "2.5", "300", "8",
       "2", "100",
       {L("1209", "Exonération HS -  2.5Hrs/Sem.)", "10", "20", "250"),
        L("1210", "Déduction HC -  2Hrs/Sem.", "8", "12.5", "100")},
       "250", "2.5", "100", "2", "250", false},
      // 1210 is never cut: with 150 above the base of 100, 1209 takes 100 - 150 = -50, so that
      // the two still add up to the base.
      {"1210 alone above the base", 2, "150", "3000", "100", "0", "0", "1", "1", "50", "8", "2",
       "150",
       {L("1209", "Exonération HS -  1Hrs/Sem.)", "1", "20", "-50"),
        L("1210", "Déduction HC -  2Hrs/Sem.", "8", "12.5", "150")},
       "-50", "1", "150", "2", "-50", false},
      {"no hours of 1209: only 1210, cells 113 and 114 left", 2, "150", "3000", "200", "200", "0",
       "0", "0", "300", "8", "0", "100", {L("1210", "Déduction HC -  8Hrs/Mois", "8", "12.5", "100")},
       "7", "7", "100", "1.8462", "300", false},
      // No reference hours: hourly value 0 (0 x 10 = 0, no warning) instead of a stopped payslip.
      // 10 hours a month are 10 x 12 / 52 = 2.307692... a week, 2.3077.
      {"no reference hours", 2, "0", "3000", "3000", "0", "0", "10", "0", "300", "0", "0", "0",
       {L("1209", "Exonération HS -  10Hrs/Mois", "10", "0", "300")}, "300", "2.3077", "7", "7",
       "300", false},
  };
  // clang-format on
  for (const Case& k : cases) {
    SCOPED_TRACE(k.nom);
    SetUp();
    mStatut = k.statut;
    mRefHebdo = Cur(k.refHebdo);
    mCoefOption = Cur("12.5");
    mCumul[10] = Cur(k.c10);
    mCumul[12] = Cur(k.c12);
    mCumul[13] = Cur(k.c13);
    mCumul[17] = Cur(k.c17);
    for (int i = 113; i <= 116; ++i) mCumul[i] = Cur("7");
    mValRub1209 = Cur(k.heures1209);
    mHebdo1209 = Cur(k.hebdo1209);
    mMtTravailChargesBas5 = Cur(k.deduction1209);
    mValRub1210 = Cur(k.heures1210);
    mHebdo1210 = Cur(k.hebdo1210);
    mHeures1210Quotite = Cur(k.deduction1210);
    PasseBasExonerationsTestAccess::Exonerations(*this);
    EXPECT_EQ(LignesPat(), k.lignes);
    EXPECT_EQ(mCumul[113], Cur(k.c113));
    EXPECT_EQ(mCumul[114], Cur(k.c114));
    EXPECT_EQ(mCumul[115], Cur(k.c115));
    EXPECT_EQ(mCumul[116], Cur(k.c116));
    EXPECT_EQ(mMtTravailChargesBas5, Cur(k.deduction1209Apres));
    EXPECT_EQ(mDetail, k.attention ? kAttention : "");
    EXPECT_EQ(mBulletin != nullptr, k.attention);
  }
}

// The warning is added to the comment text already there and becomes the payslip's comment.
TEST_F(BasExonerationsTest, WarningExtendsTheComment) {
  mStatut = 2;
  mRefHebdo = Cur("150");
  mCumul[10] = Cur("3000");
  mCumul[12] = Cur("3000");
  mValRub1209 = Cur("26");
  mMtTravailChargesBas5 = Cur("300");  // 20 x 26 = 520 > 300
  mDetail = "Capital soldé. ";
  PasseBasExonerationsTestAccess::Exonerations(*this);
  const std::string attendu = std::string("Capital soldé. ") + kAttention;
  EXPECT_EQ(mDetail, attendu);
  ASSERT_NE(mBulletin, nullptr);
  EXPECT_EQ(mBulletin->mCommentaire, attendu);
}

}  // namespace
}  // namespace remuvax
