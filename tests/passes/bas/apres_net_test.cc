// The lines after the net pay (taxable base, elected officials' figures, CSG on overtime, tax
// credit, year-to-date taxable base) and the lines that close the lower pass, on a small catalogue
// held in memory.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "driver/calc.h"
#include "passes/bas/passe_bas.h"
#include "passes/catalogue_memoire.h"
#include "reference/bulletin.h"
#include "reference/rubriques_col.h"
#include "runtime/engine_context.h"
#include "runtime/log.h"
#include "testing/test_env.h"

namespace remuvax {

// Runs the two groups alone.
class PasseApresNetTestAccess {
 public:
  static void LignesApresNet(Calc& c) { PasseBas(c).LignesApresNet(); }
  static void LignesCloture(Calc& c) { PasseBas(c).LignesCloture(); }
};

namespace {

using testing::Cur;
using Acces = PasseApresNetTestAccess;
using testing::L;
using Vue = testing::Vue3;

class ApresNetTest : public ::testing::Test, public testing::CatalogueMemoire {
 public:
  void SetUp() override {
    Prepare("apresnet", "apresnet.log");
    mBulletin = nullptr;
    mCleMois = "202606";
    mStatut = 2;
    // Items 193, 1934 and 19351 name cell 31 in the catalogue: their lines must add nothing
    // there.
    Ajoute({.cle = "981", .libelle = "Heures supplémentaires jour", .touv = "40", .tpat = "25"});
    Ajoute({.cle = "193", .libelle = "Net imposable", .zo = 31});
    Ajoute({.cle = "194", .libelle = "Cumul net imposable"});
    Ajoute({.cle = "1898", .libelle = "Frais d'emploi"});
    Ajoute({.cle = "1896", .libelle = "Indemnités d'élu"});
    Ajoute({.cle = "1934", .libelle = "CSG sur HS", .touv = "1", .zo = 31});
    Ajoute({.cle = "400", .libelle = "CSG", .touv = "9.20", .tpat = "0.9825", .t3 = "6.80"});
    Ajoute({.cle = "19351", .libelle = "HS hors plafond", .touv = "17", .zo = 31});
    Ajoute({.cle = "3099", .libelle = "Crédit d'impôt", .touv = "1"});
    Ajoute({.cle = "1921", .libelle = "Accident du travail"});
    Ajoute({.cle = "19227", .libelle = "Assiette 2905 et 2908"});
    Ajoute({.cle = "19228", .libelle = "Brut 19228"});
    Ajoute({.cle = "19257", .libelle = "Brut 19257"});
    Ajoute({.cle = "19237", .libelle = "Part employeur 115A"});
  }

  // A line an earlier group wrote.
  void AjouteLigne(const Variant& cle, const char* base, const char* montant,
                   const char* basePat = "0", const char* tauxPat = "0",
                   const char* montantPat = "0") {
    const int16_t n = ++mNbLignes;
    mLigRub[n] = cle;
    mLigLibelle[n] = "ligne " + cle.ToText();
    mLigBaseOuv[n] = Cur(base);
    mLigTauxOuv[n] = Currency();
    mLigMontOuv[n] = Cur(montant);
    mLigBasePat[n] = Cur(basePat);
    mLigTauxPat[n] = Cur(tauxPat);
    mLigMontPat[n] = Cur(montantPat);
  }

  // The lines from slot `depuis` on.
  std::string Commentaire() const { return mBulletin ? mBulletin->mCommentaire : ""; }
};

// The lines after the net pay, one row per road, on a taxable base of 2,150.40 in cell 204 and a
// stored year to date of 10,000.00 (item 194: 10,000.00 + 2,150.40 = 12,150.40 unless a row
// changes them).
TEST_F(ApresNetTest, LinesAfterNetPay) {
  struct Case {
    const char* nom;
    std::function<void()> pose;
    std::vector<Vue> lignes;
  };
  const Vue net = L("193", "Net imposable", "0", "0", "2150.40");
  const Vue cumul = L("194", "Cumul net imposable", "0", "0", "12150.40");
  const Vue cumulSansBase = L("194", "Cumul net imposable", "0", "0", "10000");
  auto elu = [this] {
    mStatut = 3;
    mValRub1898 = Cur("300");
    mBaseRub1896 = Cur("1200");
    mValRub1896 = Cur("1500");
  };
  auto heuresSup = [this] {
    mImpotCsgHS = Cur("12.34");
    mHSExonere = Cur("150");
    mHSHorsPlafond = Cur("123.45");
  };
  const Case cases[] = {
      {"a taxable base: item 193, then the year to date", nullptr, {net, cumul}},
      {"no taxable base: no item 193", [this] { mCumul[204] = Currency(); }, {cumulSansBase}},
      // Code 7 = 1 leaves no taxable base: nothing explains it, whatever the other values say.
      {"code 7 = 1: only the year to date",
       [&] {
         mCodesTable2[7] = 1;
         mCumul[204] = Currency();
         elu();
         heuresSup();
       },
       {cumulSansBase}},
      // The tax credit and the year to date are not under the code-7 test: a base left in cell 204
      // still counts there. 100 / 11.88 = 8.4175 hours.
      {"code 7 = 3: no explaining lines, the tax credit and the year to date stand",
       [&] {
         mCodesTable2[7] = 3;
         elu();
         heuresSup();
         mRub110Mt16 = Cur("100");
         mCoefOption = Cur("11.88");
       },
       {L("3099", "Crédit d'impôt", "8.42", "11.88", "100"), cumul}},
      // The net-pay group gives status 3 no taxable base.
      {"elected officials: expenses, entered base and total as bases",
       [&] {
         elu();
         mCumul[204] = Currency();
       },
       {L("1898", "Dont Frais d'emploi déduits", "-300", "0", "0"),
        L("1896", "Indemnités d'élu", "1200", "0", "0"),
        L("1896", "Montant total des indemnités", "1500", "0", "0"), cumulSansBase}},
      {"elected officials: negative expenses and an unlabelled item 1896 show nothing",
       [&] {
         elu();
         mValRub1898 = Cur("-300");
         mCumul[204] = Currency();
         Ajoute({.cle = "1896", .libelle = ""});
       },
       {cumulSansBase}},
      {"elected officials' figures of another status: none",
       [&] {
         elu();
         mStatut = 2;
       },
       {net, cumul}},
      {"CSG on overtime, item 1934's first value positive: item 400's deductible rate",
       [this] {
         mImpotCsgHS = Cur("12.34");
         mHSExonere = Cur("150");
       },
       {net, L("1934", "CSG sur HS intégralement non déductible", "150", "6.8", "-12.34"), cumul}},
      // 100 x 0.9825 written with the decimal comma; the rate is the one in cell 148.
      {"CSG on overtime, first value 0: the rate of cell 148",
       [this] {
         mImpotCsgHS = Cur("12.34");
         mHSExonere = Cur("150");
         mCumul[148] = Cur("2.9");
         Ajoute({.cle = "1934", .libelle = "CSG sur HS", .touv = "0", .zo = 31});
       },
       {net, L("1934", "CSG Non imposable sur HS x 98,25%", "150", "2.9", "-12.34"), cumul}},
      {"CSG on overtime, first value negative: no line",
       [this] {
         mImpotCsgHS = Cur("12.34");
         mHSExonere = Cur("150");
         Ajoute({.cle = "1934", .libelle = "CSG sur HS", .touv = "-1", .zo = 31});
       },
       {net, cumul}},
      // R(123.45 x 17 / 100) = R(20.9865) = 20.99.
      {"overtime beyond the ceiling: item 19351",
       [this] { mHSHorsPlafond = Cur("123.45"); },
       {net, L("19351", "HS hors plafond", "123.45", "17", "20.99"), cumul}},
      // 10,000.00 + 2,150.40 + 40.00: the base of the last 1933 line, not the sum of both.
      {"year to date with two lines of item 1933: the last one's base",
       [this] {
         AjouteLigne(Variant(int32_t{1933}), "100", "7");
         AjouteLigne(Variant(int32_t{1933}), "40", "3");
       },
       {L("1933", "ligne 1933", "100", "0", "7"), L("1933", "ligne 1933", "40", "0", "3"), net,
        L("194", "Cumul net imposable", "0", "0", "12190.40")}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.nom);
    SetUp();
    mCumul[204] = Cur("2150.40");
    mTcc4[204] = Cur("10000");
    mMtTravailHautChargesBas1 = Cur("5");
    if (k.pose) k.pose();
    Acces::LignesApresNet(*this);
    EXPECT_EQ(LignesOuv(), k.lignes);
    EXPECT_EQ(mCumul[31], Currency());
    EXPECT_EQ(mRub110Mt16, Currency());
    EXPECT_EQ(mMtTravailHautChargesBas1, Currency());
  }
}

// Item 981 writes no line of its own; the overtime-by-day amount becomes its share at the item's
// first value for titulars and its second for the others.
TEST_F(ApresNetTest, OvertimeByDayRescaledByItem981) {
  struct Case {
    int16_t statut;
    const char* attendu;
  };
  const Case cases[] = {
      {1, "49.38"},  // R(123.45 x 40 / 100) = R(49.38)
      {2, "30.86"},  // R(123.45 x 25 / 100) = R(30.8625)
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.statut);
    SetUp();
    mStatut = k.statut;
    mHSJourMt3 = Cur("123.45");
    Acces::LignesApresNet(*this);
    EXPECT_EQ(mHSJourMt3, Cur(k.attendu));
    EXPECT_EQ(LignesOuv(), std::vector<Vue>{});  // no base, no 193, no year to date
  }
}

// The tax credit as hours of minimum wage: 100.00 / 11.88 = 8.4175 hours, rate 11.88. The message
// (the current detail text first) replaces the payslip's comment.
TEST_F(ApresNetTest, TaxCreditLineAndMessage) {
  struct Case {
    const char* nom;
    std::function<void()> pose;
    std::vector<Vue> lignes;
    std::string message;
  };
  const Vue ligne = L("3099", "Crédit d'impôt", "8.42", "11.88", "100");
  const std::string message =
      "Matricule 42\r\n= 8,42 Heures de SMIC à 11,88\r\n Soit 100 € de crédit d'impôt";
  const Case cases[] = {
      {"second value 0: the message and the line", nullptr, {ligne}, message},
      {"second value set: the line alone",
       [this] { Ajoute({.cle = "3099", .libelle = "Crédit d'impôt", .touv = "1", .tpat = "1"}); },
       {ligne},
       ""},
      {"no label: the message alone",
       [this] { Ajoute({.cle = "3099", .libelle = "", .touv = "1"}); },
       {},
       message},
      {"first value 0: the message alone",
       [this] { Ajoute({.cle = "3099", .libelle = "Crédit d'impôt", .touv = "0"}); },
       {},
       message},
      {"no taxable base: neither", [this] { mCumul[204] = Currency(); }, {}, ""},
      {"no credit: neither", [this] { mRub110Mt16 = Currency(); }, {}, ""},
      // Item 1 without its first value: no hours to count, so no message quotes them, and the
      // payslip goes on.
      {"no hourly minimum wage: the line without hours, no message",
       [this] { mCoefOption = Currency(); },
       {L("3099", "Crédit d'impôt", "0", "0", "100")},
       ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.nom);
    SetUp();
    Ajoute({.cle = "194", .libelle = ""});  // the year-to-date line stays out of the way
    mCumul[204] = Cur("2150.40");
    mRub110Mt16 = Cur("100");
    mCoefOption = Cur("11.88");
    mDetail = "Matricule 42";
    if (k.pose) k.pose();
    Acces::LignesApresNet(*this);
    std::vector<Vue> lignes = LignesOuv();
    std::erase_if(lignes, [](const Vue& v) { return v.cle != "3099"; });
    EXPECT_EQ(lignes, k.lignes);
    EXPECT_EQ(Commentaire(), k.message);
    EXPECT_EQ(mRub110Mt16, Currency());
  }
}

// The closing lines, on a gross of 2,500.00 in cell 10.
TEST_F(ApresNetTest, ClosingLines) {
  struct Case {
    const char* nom;
    std::function<void()> pose;
    std::vector<Vue> lignes;
  };
  auto sept = [this] {
    AjouteLigne(Variant(int32_t{2905}), "0", "300");
    AjouteLigne(Variant(int32_t{2908}), "0", "120");
    AjouteLigne(Variant(int32_t{2905}), "0", "50");
  };
  auto cent15A = [this] {
    AjouteLigne(Variant("115A"), "0", "0", "1000", "4.5", "45");
    AjouteLigne(Variant("115A"), "0", "0", "800", "4.2", "33.6");
  };
  const Case cases[] = {
      {"no 2905 line, no 2905 value, no 115A line: nothing", nullptr, {}},
      // 300 + 50 + 120.
      {"2905 and 2908 lines: item 19227 on the sum of their amounts",
       sept,
       {L("19227", "Assiette 2905 et 2908", "470", "0", "0")}},
      {"a 2908 line without 2905 line: nothing",
       [this] { AjouteLigne(Variant(int32_t{2908}), "0", "120"); },
       {}},
      {"a 2905 value: items 19228 and 19257 on the gross",
       [this] { mValRub2905 = Cur("10"); },
       {L("19228", "Brut 19228", "2500", "0", "0"), L("19257", "Brut 19257", "2500", "0", "0")}},
      {"two 115A lines: item 19237 with the last one's employer figures",
       cent15A,
       {L("19237", "Part employeur 115A", "800", "4.2", "33.6")}},
      {"item 1921 unlabelled ends the step: none of them",
       [&] {
         sept();
         cent15A();
         mValRub2905 = Cur("10");
         Ajoute({.cle = "1921", .libelle = ""});
       },
       {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.nom);
    SetUp();
    mCumul[10] = Cur("2500");
    if (k.pose) k.pose();
    const int16_t avant = mNbLignes;
    Acces::LignesCloture(*this);
    EXPECT_EQ(LignesOuv(static_cast<int16_t>(avant + 1)), k.lignes);
  }
}

}  // namespace
}  // namespace remuvax
