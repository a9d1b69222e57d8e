// The contribution items' cells (every row of the table), and the totals of the end of the payslip.
#include <gtest/gtest.h>

#include <string>

#include "driver/calc.h"
#include "runtime/vb_error.h"
#include "testing/test_env.h"

namespace remuvax {
namespace {

using testing::Cur;

constexpr int16_t kZoCatalogue = 5;
constexpr int16_t kZpCatalogue = 6;
constexpr int16_t kZbCatalogue = 30;

class StockeT4ChargesTest : public ::testing::Test, public Calc {
 protected:
  void SetUp() override { InitVariablesGlobalesCalc(); }

  // The item as LireRUBTab would leave it, entered with input type `saisie`, and a line carrying
  // an employer amount so that its rates are reported.
  void Current(const Variant& cle, const std::string& saisie = "1") {
    mNoRubrique = cle;
    mRubZO = kZoCatalogue;
    mRubZP = kZpCatalogue;
    mRubZB = kZbCatalogue;
    mRubTypeSaisie = saisie;
    mRubMETHODE = "";
    mRubTOUV = Cur("0.4");
    mRubTPAT = Cur("8.5");
    mMontant = Currency();
    mMontantPat = Cur("5");
  }
};

// Every row of the table: the cells the item takes, the input type it gets when entered without
// amount, the report of its rates, and the base cells an entered amount of type "1" goes into.
TEST_F(StockeT4ChargesTest, EveryRowOfTheTable) {
  const int16_t kGarde = -1;
  struct {
    Variant cle;
    int16_t zo;  // kGarde: the catalogue's cell stays
    int16_t zp;
    const char* saisie;  // input type after an entry of 0 with type "1"
    int report;          // 8, 18 or 0
    int16_t base1;       // cells receiving an entered amount of type "1"; 0: none
    int16_t base2;
  } cases[] = {
      {int32_t{1030}, kGarde, kGarde, "6", 0, 20, 0},  // status 1: cell 20
      {int32_t{1040}, 44, 61, "9", 8, 0, 0},
      {int32_t{1050}, 45, 62, "8", 18, 0, 0},
      {int32_t{1060}, 44, 61, "9", 8, 0, 0},
      {int32_t{107}, 55, kGarde, "1", 0, 0, 0},
      {int32_t{1080}, kGarde, 64, "9", 8, 0, 0},
      {int32_t{1090}, kGarde, 53, "9", 8, 0, 0},
      {int32_t{1110}, kGarde, 61, "1", 0, 0, 0},
      {int32_t{1120}, kGarde, 65, "8", 18, 0, 0},
      {int32_t{1127}, kGarde, 109, "8", 0, 0, 0},
      {int32_t{1130}, kGarde, 65, "8", 18, 0, 0},
      {int32_t{1140}, kGarde, 63, "9", 8, 0, 0},
      {int32_t{1150}, kGarde, 63, "9", 8, 0, 0},
      {"115A", kGarde, 63, "9", 8, 0, 0},
      {int32_t{1160}, 44, 61, "9", 8, 0, 0},
      {int32_t{1170}, 45, 62, "8", 18, 0, 0},
      {int32_t{1190}, kGarde, 63, "9", 8, 0, 0},
      {"12079", 178, 179, "177", 0, 177, 20},
      {int32_t{1208}, 60, 0, "6", 0, 20, 0},
      {int32_t{1201}, 46, 67, "6", 0, 20, 0},
      {int32_t{1210}, kGarde, 68, "1", 0, 0, 0},
      {int32_t{12151}, 57, 58, "1", 0, 56, 0},
      {int32_t{1240}, 23, 25, "1", 0, 0, 0},
      {int32_t{1250}, 47, 69, "6", 0, 21, 0},
      {int32_t{1260}, 48, 70, "1", 0, 22, 0},
      {int32_t{1270}, 47, 69, "6", 0, kZbCatalogue, 0},
      {int32_t{1280}, 46, 67, "6", 0, kZbCatalogue, 0},
      {int32_t{1290}, kGarde, 71, "6", 0, 0, 0},
      {int32_t{1310}, kGarde, 71, "6", 0, 0, 0},
      {int32_t{1300}, kGarde, 66, "9", 0, 0, 0},
      {int32_t{1320}, kGarde, 66, "9", 0, 0, 0},
      // No row.
      {int32_t{1070}, kGarde, kGarde, "1", 0, 0, 0},
      {int32_t{1180}, kGarde, kGarde, "1", 0, 0, 0},
      {int32_t{146}, kGarde, kGarde, "1", 0, 0, 0},
      {int32_t{1330}, kGarde, kGarde, "1", 0, 0, 0},
      {"ICCSG", kGarde, kGarde, "1", 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cle.ToText());
    InitVariablesGlobalesCalc();
    mNomProcedure = "Appelant";
    mStatut = 1;
    Current(c.cle);
    Stocke_T4Charges(Currency());
    EXPECT_EQ(mRubZO, c.zo == kGarde ? kZoCatalogue : c.zo);
    EXPECT_EQ(mRubZP, c.zp == kGarde ? kZpCatalogue : c.zp);
    EXPECT_EQ(mRubTypeSaisie, c.saisie);
    EXPECT_EQ(mReportCharges8, c.report == 8 ? Cur("8.9") : Currency());
    EXPECT_EQ(mReportCharges18, c.report == 18 ? Cur("8.9") : Currency());
    EXPECT_EQ(mNomProcedure, "Appelant");  // the caller's name is back

    // An entered amount goes into the base cells and leaves the input type alone.
    InitVariablesGlobalesCalc();
    mStatut = 1;
    Current(c.cle);
    Stocke_T4Charges(Cur("300"));
    EXPECT_EQ(mRubTypeSaisie, "1");
    for (int16_t k = 0; k <= kDerniereCellule; ++k) {
      const bool base = (c.base1 != 0 && k == c.base1) || (c.base2 != 0 && k == c.base2);
      EXPECT_EQ(mCumul[k], base ? Cur("300") : Currency()) << "cell " << k;
    }
  }
}

TEST_F(StockeT4ChargesTest, EntryTypesStatusesAndEmployerAmounts) {
  // Item 1208 entered with type "1" and 300: worker cell 60, no employer cell, cell 20 + 300.
  Current(int32_t{1208});
  mCumul[20] = Cur("1000");
  Stocke_T4Charges(Cur("300"));
  EXPECT_EQ(mRubZO, 60);
  EXPECT_EQ(mRubZP, 0);
  EXPECT_EQ(mCumul[20], Cur("1300"));

  // Another input type adds nothing, except for the RAFP items, which always add.
  for (const char* saisie : {"5", "2", ""}) {
    SCOPED_TRACE(saisie);
    InitVariablesGlobalesCalc();
    Current(int32_t{1208}, saisie);
    Stocke_T4Charges(Cur("300"));
    EXPECT_EQ(mCumul[20], Currency());
    EXPECT_EQ(mRubTypeSaisie, saisie);
    Current(int32_t{12151}, saisie);
    Stocke_T4Charges(Cur("300"));
    EXPECT_EQ(mCumul[56], Cur("300"));
  }

  // Item 103: cell 20 for statuses 1 and 9, cell 21 for the others.
  for (int16_t statut : {int16_t{1}, int16_t{9}, int16_t{2}, int16_t{3}}) {
    SCOPED_TRACE(statut);
    InitVariablesGlobalesCalc();
    mStatut = statut;
    Current(int32_t{1031});
    Stocke_T4Charges(Cur("50"));
    EXPECT_EQ(mCumul[statut == 1 || statut == 9 ? 20 : 21], Cur("50"));
  }

  // Item 111 takes its row only with an employer amount, and then keeps its employer rate.
  InitVariablesGlobalesCalc();
  Current(int32_t{111});
  Stocke_T4Charges(Currency());
  EXPECT_EQ(mRubZP, 61);
  EXPECT_EQ(mTauxPatT4, Cur("8.5"));
  InitVariablesGlobalesCalc();
  Current(int32_t{111});
  mMontantPat = Currency();
  Stocke_T4Charges(Currency());
  EXPECT_EQ(mRubZP, kZpCatalogue);
  EXPECT_EQ(mTauxPatT4, Currency());
}

TEST_F(StockeT4ChargesTest, InputTypeAndRateReport) {
  struct {
    const char* methode;
    const char* saisie;
    Currency montant;
    const char* expected;
  } cases[] = {
      {"", "1", Currency(), "9"},        {"", "1", Cur("-1"), "9"},  {"", "1", Cur("2"), "1"},
      {"BASE=SB", "1", Currency(), "1"}, {"", "2", Currency(), "2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.methode) + "/" + c.saisie + "/" + c.montant.ToString());
    InitVariablesGlobalesCalc();
    Current(int32_t{1040}, c.saisie);
    mRubMETHODE = c.methode;
    Stocke_T4Charges(c.montant);
    EXPECT_EQ(mRubTypeSaisie, c.expected);
  }

  // The rates are reported only for a line with an amount, on either side; the reports add up.
  InitVariablesGlobalesCalc();
  Current(int32_t{1040});
  mMontantPat = Currency();
  Stocke_T4Charges(Currency());
  EXPECT_EQ(mReportCharges8, Currency());
  Current(int32_t{1040});
  mMontant = Cur("-12");
  mMontantPat = Currency();
  Stocke_T4Charges(Currency());
  Current(int32_t{1060});
  Stocke_T4Charges(Currency());
  EXPECT_EQ(mReportCharges8, Cur("17.8"));
  EXPECT_EQ(mReportCharges18, Currency());
}

TEST_F(StockeT4ChargesTest, Item1461TakesTheCnraclCells) {
  Current(int32_t{1461});
  Stocke_T4Charges(Cur("10"));
  EXPECT_EQ(mRubZO, 46);
  EXPECT_EQ(mRubZP, 67);
  EXPECT_EQ(mTopRub1461, 1);
  Current(int32_t{146});
  mTopRub1461 = 0;
  Stocke_T4Charges(Cur("10"));
  EXPECT_EQ(mRubZO, kZoCatalogue);
  EXPECT_EQ(mRubZP, kZpCatalogue);
  EXPECT_EQ(mTopRub1461, 0);
}

TEST_F(StockeT4ChargesTest, ABaseCellOutsideTheArrayIsRefusedBeforeAnyChange) {
  Current(int32_t{1270});
  mRubZB = 251;
  EXPECT_EQ(testing::ErrorOf([&] { Stocke_T4Charges(Cur("10")); }), kErrSubscript);
  EXPECT_EQ(mRubZO, kZoCatalogue);
  EXPECT_EQ(mRubZP, kZpCatalogue);
  // Not entered with type "1": the base cell is not used, so nothing to refuse.
  Current(int32_t{1270}, "2");
  mRubZB = 251;
  Stocke_T4Charges(Cur("10"));
  EXPECT_EQ(mRubZO, 47);
}

class CalculTotauxT4Test : public ::testing::Test, public Calc {
 protected:
  void SetUp() override {
    InitVariablesGlobalesCalc();
    // This month's cells and the year to date before it, each value distinct.
    const struct {
      int16_t cellule;
      const char* mois;
      const char* annee;
    } cellules[] = {
        {10, "2000", "20000"},    {11, "1500", "15000"}, {12, "1000", "9000"},  {13, "800", "7000"},
        {14, "151.67", "1516.7"}, {15, "900", "8000"},   {16, "700", "6000"},   {27, "40", "400"},
        {28, "30", "300"},        {32, "20", "200"},     {84, "2900", "29000"}, {100, "5", "50"},
        {204, "12", "120"},       {20, "1234", "0"},     {46, "-130", "0"},     {67, "-250", "0"},
    };
    for (const auto& c : cellules) {
      mCumul[c.cellule] = Cur(c.mois);
      mTcc4[c.cellule] = Cur(c.annee);
    }
    mTabAgent[23] = Cur("80");
    mValeurIndice100 = Cur("5907.34");
    mMontantGreve = Cur("1450");
  }
};

TEST_F(CalculTotauxT4Test, DerivedCellsAndYearToDateTotals) {
  CalculTotauxT4();
  EXPECT_EQ(mCumul[93], Cur("80"));
  EXPECT_EQ(mCumul[94], Cur("5907.34"));
  EXPECT_EQ(mCumul[27], Cur("45"));    // + cell 100
  EXPECT_EQ(mCumul[153], Cur("-50"));  // strike total - cell 11
  const char* expected[] = {
      nullptr, "151.67", "1668.37", "1800", "17800", "1600", "15600",
      "2000",  "22000",  "12",      "132",  "20",    "220",
      "890",   // 2900 - (2000 + 30 - 20)
      "9790",  // 890 + 29000 - (20000 + 300 - 200)
  };
  for (int k = 1; k <= 14; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(mCumulsAnnee[k], Cur(expected[k]));
  }
  // Without a PCME base the CNRACL cells stay.
  EXPECT_EQ(mCumul[20], Cur("1234"));
  EXPECT_EQ(mCumul[46], Cur("-130"));
  EXPECT_EQ(mCumul[67], Cur("-250"));
}

TEST_F(CalculTotauxT4Test, APcmeBaseClearsTheCnraclCells) {
  mCumul[110] = Cur("300");
  CalculTotauxT4();
  EXPECT_EQ(mCumul[20], Currency());
  EXPECT_EQ(mCumul[46], Currency());
  EXPECT_EQ(mCumul[67], Currency());
  EXPECT_EQ(mCumul[110], Cur("300"));
}

// The labels the cells are shown with keep their trailing blanks and their two kinds of apostrophe.
TEST(LibellesT4Test, LabelsKeepTheirBlanksAndApostrophes) {
  struct Access : Calc {
    const std::string& Libelle(int16_t k) {
      InitLibellesT4();
      return mLibT4[k];
    }
  } calc;
  const struct {
    int16_t cellule;
    const char* libelle;
  } cases[] = {
      {6, "Cumul Jours d’absence"},
      {39, "Nombre d’heures Supplémentaires"},
      {87, "Réduction SS <1.2xSMIC)"},
      {92, "Taux AT "},
      {94, "Valeur de l'indice 100"},
      {117, "RC heures acquises"},
      {119, "RC Solde"},
      {120, "DIF acquis "},
      {121, "DIF Droits"},
      {122, "DIF consommés"},
      {126, "RTT acquis du mois (Heures)"},
      {127, "Droits RTT (Heures)"},
      {132, "Nombre d'heures Sarkozy"},
      {153, "Assiette GREVE"},
      {181, "FNAL Sup déplafonné "},
      {198, "ICCSG Taux"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cellule);
    EXPECT_EQ(calc.Libelle(c.cellule), c.libelle);
  }
}

}  // namespace
}  // namespace remuvax
