// Catalogue readers, rate overrides, position codes, article groups, labels of the cumulative
// cells, the line table writer and the extra amounts of the payslip.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "driver/calc.h"
#include "fixtures/fixture.h"
#include "reference/rubriques_col.h"
#include "runtime/vb_error.h"
#include "testing/db_support.h"

namespace remuvax {
namespace {

// Only the key is set; each test fills the fields it needs and leaves the rest at Rubrique's
// defaults.
std::shared_ptr<Rubrique> Item(const std::string& cle) {
  auto rub = std::make_shared<Rubrique>();
  rub->CLERUB = cle;
  return rub;
}

class KernelTest : public ::testing::Test, public Calc {
 protected:
  // Every test starts from reset calculation globals and a fresh catalogue of two items: 1931,
  // which carries rates, values, position W, type GD and the DSN flag, and 1500, whose two method
  // texts are in lower and mixed case.
  void SetUp() override {
    InitVariablesGlobalesCalc();
    mRubriques = std::make_shared<RubriquesCol>();
    auto pas = Item("1931");
    pas->PREV = Currency::FromInt(250);
    pas->VAL6 = Currency::FromInt(1234);
    pas->TOUV = Currency::FromRaw(7);  // 0.0007 %: a quotient of 0 falls back to the default
    pas->TPAT = Currency::FromInt(450);
    pas->POSRUB = "W";
    pas->TTYPE = "GD";
    pas->VERSEXCEPTDSN = true;
    mRubriques->AjouteRubrique(pas);
    auto pos = Item("1500");
    pos->METHODE = "position_charges";
    pos->METHODE2 = "Position_Bas";
    mRubriques->AjouteRubrique(pos);
  }
};

TEST_F(KernelTest, IsExceptionTauxReadsCharactersTwoAndThree) {
  struct {
    int16_t code;
    int expected;
  } cases[] = {{136, -1}, {237, -1}, {1360, -1}, {36, 0}, {138, 0}, {5, 0}, {0, 0}, {-136, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    // The result is a Currency Variant: -1 when characters two and three of the code's text are 36
    // or 37, else 0. For example, 1360 reads 36 and gives -1, 36 has no third character and gives
    // 0, and -136 reads 13 and gives 0.
    Variant v = IsExceptionTaux(c.code);
    EXPECT_EQ(v.kind(), VarKind::kCurrency);
    EXPECT_EQ(v.currency_value(), Currency::FromInt(c.expected));
  }
}

// Slot 1 is TOUV, 2 TPAT, 5 PREV and 6 VAL6, each divided by 100, so PREV 250 becomes 2.5; a zero
// quotient, an unknown key or an empty or zero key gives the default instead.
TEST_F(KernelTest, GetRubValDividesByHundredAndFallsBackOnTheDefault) {
  const Currency defaut = Currency::FromInt(7);
  struct {
    Variant cle;
    int16_t n;
    Currency expected;
  } cases[] = {
      {Variant("1931"), 5, Currency::FromRaw(25000)},          // PREV 250 -> 2.5
      {Variant(int32_t{1931}), 6, Currency::FromRaw(123400)},  // VAL6 is divided too
      {Variant("1931"), 2, Currency::FromRaw(45000)},
      {Variant("1931"), 1, defaut},  // 0.0007 / 100 reads as 0
      {Variant("1931"), 3, defaut},  // T3 0
      {Variant("9999"), 5, defaut},  // missing item
      {Variant(int32_t{0}), 5, defaut},
      {Variant(""), 5, defaut},
      {Variant("1931"), 11, Currency::FromRaw(700)},  // outside 1..10: default / 100
  };
  // The call sets its own procedure name and must restore the caller's, which is checked after the
  // loop.
  mNomProcedure = "Appelant";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cle.ToText() + " " + std::to_string(c.n));
    EXPECT_EQ(getRUB_VAL(c.cle, c.n, defaut), c.expected);
  }
  EXPECT_EQ(mNomProcedure, "Appelant");  // the caller's name is back
  // Outside slots 1 to 10 the default is divided by 100, so 7 gives 0.07; a default of 0.0001
  // would divide to 0, so the default itself comes back.
  EXPECT_EQ(getRUB_VAL(Variant("1931"), 11, Currency::FromRaw(1)), Currency::FromRaw(1));
}

// A standing item in the mElem arrays replaces one rate: code 137 replaces slot 1 only, so slot 2
// still reads 4.5, and code 236 replaces slot 2.
TEST_F(KernelTest, StandingItemOverridesTheRateOfItsKind) {
  mElemRub[4] = Variant("1931");
  mElemCode[4] = 137;  // employee rate
  mElemMontant[4] = Currency::FromRaw(125000);
  EXPECT_EQ(getRUB_VAL(Variant("1931"), 1), Currency::FromRaw(125000));
  EXPECT_EQ(getRUB_VAL(Variant("1931"), 2), Currency::FromRaw(45000));
  // Even an item the catalogue lacks takes the override.
  mElemRub[5] = Variant(int32_t{4242});
  mElemCode[5] = 236;
  mElemMontant[5] = Currency::FromInt(3);
  // The integer key 4242 in mElemRub matches the text key "4242".
  EXPECT_EQ(getRUB_VAL(Variant("4242"), 2), Currency::FromInt(3));
}

TEST_F(KernelTest, PositionCodeFromPassDigitAndSubCode) {
  // The result reads as the pass digit followed by the second character's code less 48: A is 65,
  // 65 - 48 = 17, and 2 then 17 gives 217.
  EXPECT_EQ(getPositionRub("2A", "1010"), 217);
  EXPECT_EQ(getPositionRub("15", "1010"), 15);
  // Method keywords choose the pass; the last one found in the fixed order wins.
  EXPECT_EQ(getPositionRub("2A", "1500"), 417);
  // Empty text gives 0, and a lone digit gives itself, as for 3.
  EXPECT_EQ(getPositionRub("", "1010"), 0);
  EXPECT_EQ(getPositionRub("3", "1010"), 3);
  // The character's code, not the first byte of its encoding: "é" is 233.
  EXPECT_EQ(getPositionRub("2\xC3\xA9", "1010"), 2185);
}

TEST_F(KernelTest, CellLabels) {
  // Slots 1 and 204 stay empty, and exactly 202 slots of the whole array get a label, accents and
  // trailing blanks kept.
  InitLibellesT4();
  EXPECT_EQ(mLibT4[1], "");
  EXPECT_EQ(mLibT4[2], "Droits Congés (Jours)");
  EXPECT_EQ(mLibT4[4], "Base CSG ");
  EXPECT_EQ(mLibT4[5], "Nombre de Jours d’absence");
  EXPECT_EQ(mLibT4[20], "Base CNRACL");
  EXPECT_EQ(mLibT4[31], "Salaire Imposable");
  EXPECT_EQ(mLibT4[177], "Base CNRACL sur NBI");
  EXPECT_EQ(mLibT4[203], "Taux de réduction appliqué aux heures supp défiscaliées");
  EXPECT_EQ(mLibT4[204], "");
  int labelled = 0;
  for (const std::string& l : mLibT4) labelled += l.empty() ? 0 : 1;
  EXPECT_EQ(labelled, 202);
}

TEST_F(KernelTest, LineWriterStoresTheLineBeingBuilt) {
  mNoRubrique = Variant("1931");
  mRubLibelle = "Prélèvement";
  mArticleLigne = "  6411  ";
  mFonction = "02";
  mBasePat = Currency::FromInt(900);
  mLigneDivers = 17;
  mDtDebut = 45352;
  mDtFin = 45382;
  // Row 1 is written from the current-line globals plus the five amounts, taken in the order base,
  // worker rate, worker amount, employer amount, employer rate.
  FonctionWrite_5(1, "", Currency::FromInt(100), Currency::FromInt(2), Currency::FromInt(-3),
                  Currency::FromInt(4), Currency::FromInt(5));
  EXPECT_EQ(mLigRub[1].ToText(), "1931");
  EXPECT_EQ(mLigLibelle[1], "Prélèvement");
  EXPECT_EQ(mLigBaseOuv[1], Currency::FromInt(100));
  EXPECT_EQ(mLigTauxOuv[1], Currency::FromInt(2));
  EXPECT_EQ(mLigMontOuv[1], Currency::FromInt(-3));
  EXPECT_EQ(mLigMontPat[1], Currency::FromInt(4));
  EXPECT_EQ(mLigTauxPat[1], Currency::FromInt(5));
  EXPECT_EQ(mLigBasePat[1], Currency::FromInt(900));
  // The article is trimmed, the function padded to six characters, the position and the first
  // letter of type GD come from the catalogue item, and the true DSN flag is stored as -1.
  EXPECT_EQ(mLigArticle[1], "6411");
  EXPECT_EQ(mLigFonction[1], "02    ");
  EXPECT_EQ(mLigDivers[1], 17);
  EXPECT_EQ(mLigDtDebut[1], 45352);
  EXPECT_EQ(mLigDtFin[1], 45382);
  EXPECT_EQ(mLigPosRub[1], "W");
  EXPECT_EQ(mLigTypeMontant[1], "G");
  EXPECT_EQ(mLigVersExceptDSN[1], -1);

  // No article: no function; a negative id: 0; the second date pair only with mTopPeriode.
  mArticleLigne = "";
  mLigneDivers = -4;
  mDtDebut = 0;
  mDtDebutRegul = 45000;
  mDtFinRegul = 45010;
  // With an empty article the function is left empty, and the negative id -4 is stored as 0.
  FonctionWrite_5(2, "", {}, {}, {}, {}, {});
  EXPECT_EQ(mLigFonction[2], "");
  EXPECT_EQ(mLigDivers[2], 0);
  EXPECT_EQ(mLigDtDebut[2], 0);
  mTopPeriode = 1;
  // Only with mTopPeriode set are the regularisation dates 45000 and 45010 written in place of the
  // 0 start date.
  FonctionWrite_5(3, "", {}, {}, {}, {}, {});
  EXPECT_EQ(mLigDtDebut[3], 45000);
  EXPECT_EQ(mLigDtFin[3], 45010);

  mNoRubrique = Variant("8888");  // not in the catalogue
  // An item missing from the catalogue still writes row 100, with an empty position and flag 0;
  // row 101 raises VbError.
  FonctionWrite_5(100, "", {}, {}, {}, {}, {});
  EXPECT_EQ(mLigPosRub[100], "");
  EXPECT_EQ(mLigVersExceptDSN[100], 0);
  EXPECT_THROW(FonctionWrite_5(101, "", {}, {}, {}, {}, {}), VbError);
}

TEST_F(KernelTest, ExtraAmountsForTheHost) {
  mNomProcedure = "Appelant";
  EXPECT_EQ(PAgents2Fabrique(), "");
  EXPECT_EQ(mNomProcedure, "Appelant");  // the caller's name is back
  mTabAgent[23] = Currency::FromInt(100);
  mTabAgent[20] = Currency::FromRaw(15000500);  // 1500.05
  mMtTravailNoyauBas1 = Currency::FromInt(200);
  mTabAgent[15] = Currency::FromRaw(123456);
  mTabAgent[13] = Currency::FromInt(50);
  mCumul[23] = Currency::FromInt(80);
  mTabAgent[14] = Currency::FromInt(90);
  mCumul[25] = Currency::FromRaw(-5);
  // Each amount is written with two decimals and followed by byte 0x01; with every input at zero
  // the result is empty text.
  EXPECT_EQ(PAgents2Fabrique(),
            "1300.05\x01"
            "12.35\x01"
            "0.00\x01"
            "90.00\x01");
  // Raising mMtTravailNoyauBas1 from 200 to 2000 takes the first three amounts to 0.00 while the
  // fourth stays 90.00.
  mMtTravailNoyauBas1 = Currency::FromInt(2000);
  EXPECT_EQ(PAgents2Fabrique(),
            "0.00\x01"
            "0.00\x01"
            "0.00\x01"
            "90.00\x01");
}

// Article groups come from the catalogue's database table.
class KernelGroupeTest : public testing::DbTest, public Calc {};

TEST_P(KernelGroupeTest, ArticleGroupReplacesTheEmployeeArticle) {
  LoadFixture(fixtures::Fixture::Employer());
  // The group rows must exist before LoadRubriques, which reads them into the catalogue.
  Exec(
      "INSERT INTO QIRGPRUBART (GROUPE, IDNOMEN, ART_A1, ART_A2, ART_R1, ART_R2, ART_R3) "
      "VALUES ('GT1', 'M14', '6411', '6413', '64111', '64131', '6458')");
  Exec(
      "INSERT INTO QIRGPRUBART (GROUPE, IDNOMEN, ART_A1, ART_A2, ART_R1, ART_R2, ART_R3) "
      "VALUES ('GT2', 'M14', '', '6413', '64111', '', '')");
  mRubriques = std::make_shared<RubriquesCol>();
  ASSERT_TRUE(mRubriques->LoadRubriques(db(), 1));
  struct {
    const char* groupe;
    const char* article;
    const char* expected;
  } cases[] = {
      {"GT1", "6411", "64111"}, {"GT1", "6413", "64131"}, {"GT1", "6451", "6458"},
      {"GT2", "", ""},          // A1 empty matches the empty article but gives nothing
      {"GT2", "6413", ""},      // R2 empty
      {"GT2", "6451", "6451"},  // R3 empty: the article itself
      {"GXX", "6411", ""},      // no group
  };
  mNomProcedure = "Appelant";
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.groupe) + "/" + c.article);
    // An article equal to A1 or A2 gives R1 or R2; any other article gives R3, or the article
    // itself when R3 is empty; an unknown group gives empty text.
    EXPECT_EQ(getgroupeArt(c.groupe, "M14", c.article), c.expected);
  }
  EXPECT_EQ(mNomProcedure, "Appelant");  // the caller's name is back
}

REMUVAX_DB_TEST_SUITE(KernelGroupeTest);

}  // namespace
}  // namespace remuvax
