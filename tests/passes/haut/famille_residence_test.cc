// Step J of the upper pass: the family-supplement and residence-allowance lines, on a catalogue
// held in memory. A titular at index 500 (index salary 2461.39 at 5907.34), full time, two
// children, residence allowance at 3 % on at least index 366, family supplement between indexes 454
// and 722 with the fixed parts 2.29 (one child), 1.53 and 4.57 a child: the supplement is 1.53 + 3
// % of 2461.39 cut to the cent (73.84) + 9.14 = 84.51, the allowance Int(2461.39 x 3) / 100
// = 73.84.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "driver/calc.h"
#include "passes/catalogue_memoire.h"
#include "passes/haut/passe_haut_acces.h"
#include "reference/rubriques_col.h"
#include "runtime/engine_context.h"
#include "runtime/log.h"
#include "testing/test_env.h"

namespace remuvax {
namespace {

using testing::Cur;
using testing::L;
using testing::V;
using Ligne = testing::Vue3;

const char* const kSft = "Supplément familial de traitement";
const char* const kIr = "Indemnité de résidence";
const char* const kFixes = "Supplément familial : parts fixes";

class FamilleResidenceTest : public ::testing::Test, public testing::CatalogueMemoire {
 protected:
  void SetUp() override {
    Prepare("famille", "haut.log");
    ttypeDefaut_ = "N ";
    posrubDefaut_ = "B";
    TitulaireJuin(500);
    mArticleTaxe = "6411    6412    ";
    Rubrique& r16 = Rub("16", kIr);
    r16.TOUV = V("3");
    r16.TPAT = V("366");
    Rubrique& r17 = Rub("17", kSft);
    r17.TOUV = V("722");
    r17.TPAT = V("454");
    Rub("1709", kFixes);
    Rub("400", "CSG").TOUV = V("9.20");
    Rub("401", "CRDS").TOUV = V("0.50");
    Rub("1215", "RAFP").TOUV = V("5");
    mTabAgent[8] = Cur(2);
    mValRub10b = Cur(500);
    mHeuresHebdo = Cur(35);
    // What the options of the fixed pay items leave.
    mTauxResidence = Cur(3);
    mParRub16g = Cur(366);
    mParRub17c = Cur(722);
    mIndiceSFT = Cur(454);
    mParSFT1 = Cur("2.29");
    mParSFT2 = Cur("1.53");
    mParSFT3 = Cur("4.57");
    mNoRubCalc110 = 1709;
  }

  std::vector<Ligne> J() {
    PasseHautTestAccess p(*this);
    p.TotalBaseRappel() = totalBaseRappel_;
    p.J();
    return LignesOuv();
  }

  Currency totalBaseRappel_;
};

TEST_F(FamilleResidenceTest, TitularWithTwoChildren) {
  EXPECT_EQ(J(), (std::vector<Ligne>{L("17", kSft, "2", "0", "84.51"),
                                     L("16", kIr, "2461.39", "3", "73.84")}));
  EXPECT_EQ(mCumul[19], Cur("84.51"));
  EXPECT_EQ(mCumul[18], Cur("73.84"));
  EXPECT_EQ(mValeurENF, Cur(2));
  EXPECT_EQ(mSFTIRMt1, Cur(2));
  EXPECT_EQ(mMtSFT2, Cur("84.51"));
  EXPECT_EQ(mMontantIR, Cur("73.84"));
  EXPECT_EQ(mLibelleIR, kIr);
  EXPECT_EQ(mParResidence, Cur(366));
  EXPECT_EQ(mBorneBasseSFT, Cur(454));
  EXPECT_EQ(mBorneHauteSFT, Cur(722));
  EXPECT_EQ(Context().last_error, "");
}

TEST_F(FamilleResidenceTest, ChildrenCountAndLineRate) {
  struct Cas {
    const char* enfants;
    const char* compte;  // mSFTIRMt1
    const char* taux;    // rate of the line
    const char* montant;
  };
  const Cas cas[] = {
      {"2.1", "1", "1", "42.26"},  // one of two children
      {"2.2", "1", "1", "42.26"},  // the count equals the number: halved
      {"3", "3", "0", "212.15"},   // 1.53 + 8 % of 2461.39 (196.91) + 13.71; the rate stays
      {"3.3", "1.5", "1.5", "141.43"}, {"1", "1", "0", "2.29"},  // one child: the fixed amount
      {"1.1", "0.5", "0.5", "2.29"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.enfants);
    SetUp();
    mTabAgent[8] = Cur(c.enfants);
    const std::vector<Ligne> lignes = J();
    ASSERT_EQ(lignes.size(), 2u);
    EXPECT_EQ(lignes[0], L("17", kSft,
                           c.enfants[0] == '1'   ? "1"
                           : c.enfants[0] == '2' ? "2"
                                                 : "3",
                           c.taux, c.montant));
    EXPECT_EQ(mSFTIRMt1, Cur(c.compte));
  }
  // No children: no family-supplement line, the residence allowance still.
  SetUp();
  mTabAgent[8] = Currency();
  EXPECT_EQ(J(), (std::vector<Ligne>{L("16", kIr, "2461.39", "3", "73.84")}));
}

TEST_F(FamilleResidenceTest, ItemOfTheStatusOrTheGeneralItem) {
  struct Cas {
    const char* nom;
    int16_t statut;
    const char* categ;
    const char* sftTpat;  // item 1702 (or 1701), "" when the catalogue lacks it
    const char* irTouv;   // item 1602 (or 1601)
    const char* sft;
    const char* ir;
  };
  const Cas cas[] = {
      {"1702 with TPAT 430 falls back on 17", 2, "", "430", "", "17", "16"},
      {"items of the status", 2, "", "454", "3", "1702", "1602"},
      {"category T", 2, "T", "454", "3", "1701", "1601"},
      {"a status rate above 4 falls back on 16", 2, "", "", "5", "17", "16"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    SetUp();
    mStatut = c.statut;
    mCateg = c.categ;
    const std::string suffixe = std::string(c.categ) == "T" ? "1" : "2";
    if (*c.sftTpat) {
      Rubrique& r = Rub("170" + suffixe, "SFT du statut");
      r.TOUV = V("722");
      r.TPAT = V(c.sftTpat);
    }
    if (*c.irTouv) {
      Rubrique& r = Rub("160" + suffixe, "IR du statut");
      r.TOUV = V(c.irTouv);
      r.TPAT = V("366");
    }
    const std::vector<Ligne> lignes = J();
    ASSERT_EQ(lignes.size(), 2u);
    EXPECT_EQ(lignes[0].cle, c.sft);
    EXPECT_EQ(lignes[0].montant, Cur("84.51"));
    EXPECT_EQ(lignes[1].cle, c.ir);
    EXPECT_EQ(lignes[1].montant, Cur("73.84"));
    EXPECT_EQ(mCumul[19], Cur("84.51"));
    EXPECT_EQ(mCumul[18], Cur("73.84"));
  }
}

TEST_F(FamilleResidenceTest, AbsenceDeductionAndResidenceBackPay) {
  // 3 days of absence: the supplement loses Arrondi(84.51 x -3 / 30) = -8.45 on item 1709; the
  // allowance keeps the month and its back-pay line takes the absence's base,
  // Arrondi(-3 x 2461.39 / 30) = -246.14, at 3 %: Trunc(-738.42) / 100 = -7.38.
  mAbsence = Cur(-3);
  EXPECT_EQ(J(), (std::vector<Ligne>{
                     L("17", kSft, "2", "0", "84.51"), L("1709", kFixes, "0", "0", "-8.45"),
                     L("16", kIr, "2461.39", "3", "73.84"),
                     L("16", "Rappel Indemnité de résidence", "-246.14", "3", "-7.38")}));
  EXPECT_EQ(mCumul[19], Cur("76.06"));
  EXPECT_EQ(mCumul[18], Cur("66.46"));
  EXPECT_EQ(mMtTravailHautCharges2, Cur("-7.38"));
  EXPECT_EQ(mRub110Mt14, Currency());
  // The deduction and the allowance's share of the absence: -8.45 - 7.38.
  EXPECT_EQ(mMethodePlusMt1, Cur("-15.83"));

  // An entered -1000 clears the deduction; an entered label names the deduction line.
  SetUp();
  mAbsence = Cur(-3);
  mMtSFT1 = Cur(-1000);
  std::vector<Ligne> lignes = J();
  ASSERT_EQ(lignes.size(), 3u);
  EXPECT_EQ(lignes[1].cle, "16");
  EXPECT_EQ(mMtSFT1, Currency());
  EXPECT_EQ(mSFTDiffMt1, Currency());
  EXPECT_EQ(mCumul[19], Cur("84.51"));

  // A month without absence keeps the deduction the regularisations left.
  SetUp();
  mSFTDiffMt1 = Cur(-5);
  mRub110Texte8 = "Retenue SFT";
  lignes = J();
  ASSERT_EQ(lignes.size(), 3u);
  EXPECT_EQ(lignes[1], L("1709", "Retenue SFT", "0", "0", "-5"));

  // One child: no deduction for the absence.
  SetUp();
  mAbsence = Cur(-3);
  mTabAgent[8] = Cur(1);
  lignes = J();
  ASSERT_EQ(lignes.size(), 3u);
  EXPECT_EQ(lignes[0], L("17", kSft, "1", "0", "2.29"));
  EXPECT_EQ(lignes[1].cle, "16");
}

TEST_F(FamilleResidenceTest, StatusAndOptionExits) {
  struct Cas {
    const char* nom;
    int16_t statut;
    int16_t code20;
    std::vector<Ligne> lignes;
  };
  // Net of CSG and CRDS: 84.51 x (1 - 0.9825 x 9.70 / 100) = 76.4560; option 16 also takes 5 % of
  // 84.51 (4.2255) off: 72.2305.
  const Cas cas[] = {
      {"option 20 = 9: no residence allowance", 1, 9, {L("17", kSft, "2", "0", "84.51")}},
      {"option 20 = 5", 1, 5, {L("17", kSft, "2", "0", "84.51")}},
      {"option 20 = 6: net supplement", 1, 6, {L("17", kSft, "2", "0", "76.46")}},
      {"option 20 = 16", 1, 16, {L("17", kSft, "2", "0", "72.23")}},
      {"status 3: no residence allowance", 3, 0, {L("17", kSft, "2", "0", "84.51")}},
      {"status 5: no line", 5, 0, {}},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    SetUp();
    mStatut = c.statut;
    mCodesTable2[20] = c.code20;
    EXPECT_EQ(J(), c.lignes);
    const bool exclue = c.code20 == 5 || c.code20 == 6 || c.code20 == 16;
    EXPECT_EQ(mCodesTable2[4] == 1 && mCodesTable2[17] == 1, exclue);
    EXPECT_EQ(mCumul[14] == Currency::FromRaw(10), exclue);
  }
  // Status 5 computes the amounts all the same.
  EXPECT_EQ(mMtSFT2, Cur("84.51"));
  EXPECT_EQ(mMontantIR, Cur("73.84"));

  // Option 20 = 5 with an entered label and no deduction: the label replaces the item's.
  SetUp();
  mCodesTable2[20] = 5;
  mRub110Texte8 = "SFT net";
  EXPECT_EQ(J(), (std::vector<Ligne>{L("17", "SFT net", "2", "0", "84.51")}));
}

TEST_F(FamilleResidenceTest, PreviousIndexForPartOfTheMonth) {
  // Index 454 for 10 days: the supplement (20 x 84.51 + 10 x 77.71) / 30 = 82.2433; the
  // allowance 20 x 73.84 / 30 = 49.2267 plus 10 x 67.04 / 30 = 22.3467: 71.57, on the base
  // 20 x 2461.39 / 30 + 10 x 2234.94 / 30 = 1640.9267 + 744.98.
  mArgJoursIndice2 = Cur(454);
  mArgJoursIndice1 = Cur(10);
  EXPECT_EQ(J(), (std::vector<Ligne>{L("17", kSft, "2", "0", "82.24"),
                                     L("16", kIr, "2385.9067", "3", "71.57")}));
  EXPECT_EQ(mIRAncienMt, Cur("49.2267"));
  EXPECT_EQ(mArgJoursIndice1, Currency());
  EXPECT_EQ(mArgJoursIndice2, Currency());
}

TEST_F(FamilleResidenceTest, PreviousPeriodAndBackPayLines) {
  // Two days of the previous period: Arrondi(84.51 x 2 / 30) = 5.63 and
  // Arrondi(73.84 x 2 / 30) = 4.92.
  mJoursPrec = Cur(2);
  EXPECT_EQ(J(), (std::vector<Ligne>{L("17", kSft, "2", "0", "84.51"),
                                     L("1709", kFixes, "0", "2", "5.63"),
                                     L("16", kIr, "2461.39", "3", "73.84"),
                                     L("16", "Rappel Indemnité de résidence", "0", "2", "4.92")}));

  // An entered back pay on item 1609, the absence's base and the back-pay records' bases
  // (3 % of 200 = 6.00); the entered label names the first two lines only.
  SetUp();
  mAbsence = Cur(-3);
  mRub110Mt11 = Cur("12.50");
  mRub110Texte6 = "Rappel IR 2025";
  mNoRubAuxiliaire = 1609;
  totalBaseRappel_ = Cur(200);
  const std::vector<Ligne> lignes = J();
  ASSERT_EQ(lignes.size(), 6u);
  EXPECT_EQ(lignes[3], L("1609", "Rappel IR 2025", "0", "0", "12.50"));
  EXPECT_EQ(lignes[4], L("1609", "Rappel IR 2025", "-246.14", "3", "-7.38"));
  EXPECT_EQ(lignes[5], L("1609", "Rappel Indemnité de résidence", "200", "0", "6.00"));
  EXPECT_EQ(mMtTravailHautCharges2, Cur("-1.38"));
  EXPECT_EQ(mRub110Texte6, "");

  // T3 = 1: the absence's base and the back-pay bases go into the allowance's own line:
  // 2461.39 - 246.14 + 200 = 2415.25, Trunc(7245.75) / 100 = 72.45.
  SetUp();
  mRubriques->RubriqueGet("16")->T3 = V("1");
  mAbsence = Cur(-3);
  totalBaseRappel_ = Cur(200);
  EXPECT_EQ(J().back(), L("16", kIr, "2415.25", "3", "72.45"));

  // An entered -1000: no allowance this month.
  SetUp();
  mRub110Mt11 = Cur(-1000);
  mCodesTable2[6] = 8;
  EXPECT_EQ(J().size(), 1u);
  EXPECT_EQ(mMtTravailHautCharges2, Currency());
  EXPECT_EQ(mRub110Mt11, Currency());
}

}  // namespace
}  // namespace remuvax
