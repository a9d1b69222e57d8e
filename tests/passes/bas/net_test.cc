// The end of the lower pass on a small catalogue held in memory: the total-deductions line 148,
// item 149, the taxable base (cell 204), the net pay and the withholding tax at source with its
// lines. Each case states what the earlier passes left (gross pay, deductions, working totals).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "driver/calc.h"
#include "employee/agent.h"
#include "passes/bas/passe_bas.h"
#include "passes/catalogue_memoire.h"
#include "reference/bulletin.h"
#include "reference/etablissement.h"
#include "reference/periode.h"
#include "reference/rubriques_col.h"
#include "runtime/engine_context.h"
#include "runtime/log.h"
#include "testing/test_env.h"

namespace remuvax {

class PasseNetTestAccess {
 public:
  static void TotalRetenues(Calc& c) { PasseBas(c).TotalRetenues(); }
  static void Rubrique149(Calc& c) { PasseBas(c).Rubrique149(); }
  static void NetEtPrelevement(Calc& c) { PasseBas(c).NetEtPrelevement(); }
};

namespace {

using testing::Cur;
using Acces = PasseNetTestAccess;
using testing::Entier;
using testing::Vn;
using Vue = testing::VueNet;

class NetTest : public ::testing::Test, public testing::CatalogueMemoire {
 public:
  void SetUp() override {
    Prepare("net", "net.log");
    ttypeDefaut_ = "N ";
    mBulletin = std::make_shared<clsBulletin>();
    mEtablissement = std::make_shared<Etablissement>();
    mEtablissement->Pas = 2;
    mPeriode = std::make_shared<Periode>();
    mPeriode->AA = 2026;
    mAgent = std::make_shared<Agent>();
    mCleMois = "202606";
    mStatut = 1;
    mTypeTauxPAS = "01";
    mTauxPAS = Entier(5);
    Ajoute({.cle = "148", .libelle = "Total des retenues", .zo = 49, .ttype = "ND"});
    Ajoute({.cle = "190", .libelle = "Net à payer", .touv = "1", .zo = 24});
    Ajoute({.cle = "193", .libelle = "Net imposable"});
    Ajoute({.cle = "1931", .libelle = "Impôt prélevé à la source", .ttype = "ND"});
    Ajoute({.cle = "1901", .libelle = "Net après impôt simulé"});
    Ajoute({.cle = "1902", .libelle = "Net avant impôt"});
  }

  // What the earlier passes leave for the net-pay group: a gross of 2,500.00, deductions of
  // 550.00 (cell 49, negative) and 70.00 of non-deductible CSG and CRDS (working total 6); the
  // running total starts again at 0 before the standing elements of the lower position.
  void Paie() {
    mCumul[10] = Entier(2500);
    mCumul[49] = Entier(-550);
    mTotauxTravail[6] = Entier(70);
  }
};

// Item 148 from the running totals (worker -400.00, employer 900.00) and item 148's absence share
// for the month's absence days, with 5.00 and 2.00 that the upper pass subtracts from it.
TEST_F(NetTest, TotalDeductionsLine) {
  struct Case {
    const char* nom;
    const char* absence;
    const char* part;  // mMontantRub148Absence after the group (starts at 1.23)
  };
  const Case cases[] = {
      {"no absence: the share stays", "0", "1.23"},
      // 400 x (1 - 30 / 27) = -44.444 -> -44.44; -44.44 - 5 - 2.
      {"3 days of absence", "-3", "-51.44"},
      {"a whole month of absence: nothing divides, the share stays", "-30", "1.23"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.nom);
    SetUp();
    mCumul[10] = Entier(2000);
    mCumul[49] = Entier(-20);
    mCumul[29] = Entier(10);
    mCumul[30] = Entier(5);
    mCumul[38] = Cur("2.5");
    mTotalMontantOuv = Entier(-400);
    mTotalMontantPat = Entier(900);
    mAbsence = Cur(k.absence);
    mMtTravailHautBas1 = Entier(5);
    mMethodePlusMt1 = Entier(2);
    mMontantRub148Absence = Cur("1.23");
    Acces::TotalRetenues(*this);
    // The deduction item turns the worker amount negative; its employer amount is the whole
    // employer total, which starts again from 0 for the lines after it.
    EXPECT_EQ(LignesNet(),
              std::vector<Vue>{Vn("148", "Total des retenues", "0", "0", "-400", "900")});
    EXPECT_EQ(mTotalMontantPat, Currency());
    EXPECT_EQ(mCumul[84], Entier(2900));
    // -20 - 400 + the mutual insurance 10 + 5 and the supplementary pension 2.50.
    EXPECT_EQ(mCumul[49], Cur("-402.5"));
    EXPECT_EQ(mMontantRub148Absence, Cur(k.part));
  }
  // No amount at all still makes the line: it carries the payslip's totals.
  SetUp();
  Acces::TotalRetenues(*this);
  EXPECT_EQ(LignesNet(), std::vector<Vue>{Vn("148", "Total des retenues", "0", "0", "0")});
}

// Item 149 with a threshold of 1,000.00 (value 1) and a rate of 1.50 % (value 2); its values 3 and
// 4 are divided once more, so 50 is a share of 0.50 and 0 the default 0.72 (value 4: 1).
TEST_F(NetTest, Item149ByOption) {
  struct Case {
    const char* nom;
    int16_t statut;
    int16_t option;
    const char* t3;
    const char* brut;
    std::vector<Vue> lignes;
  };
  const Case cases[] = {
      // (3,000 - 600 + 100) x 0.72 = 1,800; 800 above the threshold at 1.5 % = 12.00.
      {"option 2 above the threshold",
       1,
       2,
       "0",
       "3000",
       {Vn("149", "Cotisation 149", "800", "1.5", "12")}},
      // (1,600 - 600 + 100) x 0.72 = 792 <= 1,000.
      {"option 2 below the threshold: no line", 1, 2, "0", "1600", {}},
      // (2,500 - 600 + 100) x 0.50 = 1,000: not above it.
      {"option 2 at the threshold: no line", 1, 2, "50", "2500", {}},
      // 3,000 x 1 x (1 - 0.72) = 840 at 1.5 %: 12.60 on the employer side (an employer-only
      // line shows its base and rate on that side).
      {"option 5: employer line on the gross less the share",
       1,
       5,
       "0",
       "3000",
       {Vn("149", "Cotisation 149", "0", "0", "0", "12.6")}},
      {"elected official: no line", 3, 2, "0", "3000", {}},
      {"another option: no line", 1, 4, "0", "3000", {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.nom);
    SetUp();
    Ajoute({.cle = "149",
            .libelle = "Cotisation 149",
            .touv = "1000",
            .tpat = "1.5",
            .t3 = k.t3,
            .ttype = "PD"});
    mStatut = k.statut;
    mCodesTable2[7] = k.option;
    mCumul[10] = Cur(k.brut);
    mCumul[49] = Entier(-600);
    mTotauxTravail[6] = Entier(100);
    Acces::Rubrique149(*this);
    EXPECT_EQ(LignesNet(), k.lignes);
    if (k.option == 5 && !k.lignes.empty()) {
      EXPECT_EQ(mLigBasePat[1], Entier(840));
      EXPECT_EQ(mLigTauxPat[1], Cur("1.5"));
    }
  }
}

// Net pay and withholding by the employer's mode, the rate type and the employee's codes, on the
// pay of Paie(): taxable base 2,500 - 550 + 70 = 2,020.00; net 2,500 - 550 = 1,950.00; the
// personal rate of 5 % gives 2,020 x 5 / 100 = 101.00.
TEST_F(NetTest, NetPayAndWithholdingLines) {
  struct Case {
    const char* nom;
    std::function<void()> pose;
    std::vector<Vue> lignes;
    const char* cellule24;
    const char* cellule190;
    const char* cellule204 = "2020";
    const char* cellule14 = "0";
    std::string commentaire = "";
  };
  const Case cases[] = {
      {"personal rate, withheld", nullptr,
       {Vn("1931", "PAS Taux Personnalisé", "2020", "5", "101"),
        Vn("1902", "Net avant impôt", "0", "0", "1950"), Vn("190", "Net à payer", "0", "0", "1849")},
       "1849", "101"},
      // 1901 shows the net less the simulated tax; the net paid keeps the whole net.
      {"personal rate, simulated", [this] { mEtablissement->Pas = 1; },
       {Vn("1931", "PAS SIMULE Taux Personnalisé", "2020", "5", "101"),
        Vn("1901", "Net après impôt simulé", "0", "0", "1849"),
        Vn("1902", "Net avant impôt", "0", "0", "1950"), Vn("190", "Net à payer", "0", "0", "1950")},
       "1950", "0"},
      {"no withholding at source", [this] { mEtablissement->Pas = 0; },
       {Vn("190", "Net à payer", "0", "0", "1950")}, "1950", "0"},
      {"cross-border employee", [this] { mFrontalier = "CH"; },
       {Vn("190", "Net à payer", "0", "0", "1950")}, "1950", "0"},
      {"unknown rate type: a zero line without label, and a message",
       [this] { mTypeTauxPAS = "99"; },
       {Vn("1931", "", "2020", "0", "0"), Vn("1902", "Net avant impôt", "0", "0", "1950"),
        Vn("190", "Net à payer", "0", "0", "1950")},
       "1950", "0", "2020", "0",
       "Prélèvement à la source : type de taux inconnu \"99\", impôt compté à 0"},
      {"unknown rate type, simulated",
       [this] {
         mTypeTauxPAS = "99";
         mEtablissement->Pas = 1;
       },
       {Vn("1931", "", "2020", "0", "0"), Vn("1901", "Net après impôt simulé", "0", "0", "1950"),
        Vn("1902", "Net avant impôt", "0", "0", "1950"), Vn("190", "Net à payer", "0", "0", "1950")},
       "1950", "0", "2020", "0",
       "Prélèvement à la source : type de taux inconnu \"99\", impôt compté à 0"},
      // Option 7 at 1 forms no taxable base: cell 204 is left as it was.
      {"option 7 = 1: no taxable base", [this] { mCodesTable2[7] = 1; },
       {Vn("1931", "PAS Taux Personnalisé", "0", "5", "0"),
        Vn("1902", "Net avant impôt", "0", "0", "1950"), Vn("190", "Net à payer", "0", "0", "1950")},
       "1950", "0", "0"},
      {"elected official: taxable base 0", [this] { mStatut = 3; },
       {Vn("1931", "PAS Taux Personnalisé", "0", "5", "0"),
        Vn("1902", "Net avant impôt", "0", "0", "1950"), Vn("190", "Net à payer", "0", "0", "1950")},
       "1950", "0", "0"},
      {"code 20 = 5: nothing withheld on a base kept in cell 204",
       [this] { mCodesTable2[20] = 5; },
       {Vn("1931", "PAS Taux Personnalisé", "0", "5", "0"),
        Vn("1902", "Net avant impôt", "0", "0", "1950"), Vn("190", "Net à payer", "0", "0", "1950")},
       "1950", "0"},
      // Apprentice: e = 2,020 + 1,000 of the year - the allowance 4,000 = -980 < 0: base 0.
      {"apprentice below the allowance",
       [this] {
         mAgent->mIdGrade = "YAP";
         mTcc4[31] = Entier(1000);
         Ajoute({.cle = "1931", .libelle = "Impôt", .tpat = "4000"});
       },
       {Vn("1931", "PAS Taux Personnalisé", "0", "5", "0"),
        Vn("1902", "Net avant impôt", "0", "0", "1950"), Vn("190", "Net à payer", "0", "0", "1950")},
       "1950", "0"},
      // e = 2,020 + 1,000 - 2,500 = 520, below the base: 520 x 5 % = 26.00.
      {"apprentice above the allowance",
       [this] {
         mAgent->mIdGrade = "YAX";
         mTcc4[31] = Entier(1000);
         Ajoute({.cle = "1931", .libelle = "Impôt", .tpat = "2500"});
       },
       {Vn("1931", "PAS Taux Personnalisé", "520", "5", "26"),
        Vn("1902", "Net avant impôt", "0", "0", "1950"), Vn("190", "Net à payer", "0", "0", "1924")},
       "1924", "26"},
      // Deductions 2,600: net -100 set to 0 with the message, cell 14 marked; taxable base
      // 2,500 - 2,600 + 70 = -30: the line shows base 0 and no tax.
      {"negative net, item 190 at 1: set to 0 with a message",
       [this] { mCumul[49] = Entier(-2600); },
       {Vn("1931", "PAS Taux Personnalisé", "0", "5", "0"),
        Vn("1902", "Net avant impôt", "0", "0", "0"), Vn("190", "Net à payer", "0", "0", "0")},
       "0", "0", "-30", "0.001", "\r\nNet à payer de -100 € mis à zéro"},
      {"negative net, item 190 at 2: kept, cell 14 marked",
       [this] {
         mCumul[49] = Entier(-2600);
         Ajoute({.cle = "190", .libelle = "Net à payer", .touv = "2", .zo = 24});
       },
       {Vn("1931", "PAS Taux Personnalisé", "0", "5", "0"),
        Vn("1902", "Net avant impôt", "0", "0", "-100"), Vn("190", "Net à payer", "0", "0", "-100")},
       "-100", "0", "-30", "0.001"},
      {"negative net with code 2 = 9: 0, no mark",
       [this] {
         mCumul[49] = Entier(-2600);
         mCodesTable2[2] = 9;
       },
       {Vn("1931", "PAS Taux Personnalisé", "0", "5", "0"),
        Vn("1902", "Net avant impôt", "0", "0", "0"), Vn("190", "Net à payer", "0", "0", "0")},
       "0", "0", "-30", "0"},
      // Net 50 (deductions 2,450), taxable base 120 at 50 %: 60 withheld leaves -10.
      {"the tax makes the net negative",
       [this] {
         mCumul[49] = Entier(-2450);
         mTauxPAS = Entier(50);
         mDetail = "Matricule 7";
       },
       {Vn("1931", "PAS Taux Personnalisé", "120", "50", "60"),
        Vn("1902", "Net avant impôt", "0", "0", "50"), Vn("190", "Net à payer", "0", "0", "0")},
       "0", "60", "120", "0.001", "Matricule 7\r\nNet à payer PAS de -10 € mis à zéro"},
      // Lines of the allowances' withholding (193I...) already on the payslip leave the net;
      // the lines 1932, 1933 and 1939 only join cell 190.
      {"other withholding lines already written",
       [this] {
         Ajoute({.cle = "193IJ", .libelle = "Impôt sur indemnités"});
         Ajoute({.cle = "1932", .libelle = "Régularisation d'impôt"});
         for (const char* cle : {"193IJ", "1932"}) {
           mNoRubrique = Variant(cle);
           LireRUBTab(mNoRubrique);
           mMontant = Entier(std::string(cle) == "1932" ? 7 : 12);
           EcritLigneCotisation();
         }
         mTotalMontantOuv = Currency();
       },
       {Vn("193IJ", "Impôt sur indemnités", "0", "0", "12"),
        Vn("1932", "Régularisation d'impôt", "0", "0", "7"),
        Vn("1931", "PAS Taux Personnalisé", "2020", "5", "101"),
        Vn("1902", "Net avant impôt", "0", "0", "1950"), Vn("190", "Net à payer", "0", "0", "1837")},
       "1837", "120"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.nom);
    SetUp();
    Paie();
    if (k.pose) k.pose();
    Acces::NetEtPrelevement(*this);
    EXPECT_EQ(LignesNet(), k.lignes);
    EXPECT_EQ(mCumul[24], Cur(k.cellule24));
    EXPECT_EQ(mCumul[190], Cur(k.cellule190));
    EXPECT_EQ(mCumul[204], Cur(k.cellule204));
    EXPECT_EQ(mCumul[14], Cur(k.cellule14));
    EXPECT_EQ(mBulletin->mCommentaire, k.commentaire);
  }
}

// The terms of the taxable base (cell 204) one by one, with Pas 0 so that only cells move; the pay
// of Paie() gives 2,020.00 without them.
TEST_F(NetTest, TaxableBaseTerms) {
  struct Case {
    const char* nom;
    std::function<void()> pose;
    const char* cellule204;
    const char* cellule28 = "0";
    std::function<void()> verifie = nullptr;
  };
  const Case cases[] = {
      // Item 193's first value takes 0.5 of the first mutual insurance (40 -> 20), its second
      // the whole second one (30): 50 more non-taxable allowances.
      {"mutual insurance shares",
       [this] {
         Ajoute({.cle = "193", .libelle = "Net imposable", .touv = "0.5", .tpat = "1"});
         mCumul[29] = Entier(40);
         mCumul[30] = Entier(30);
       },
       "1970", "50",
       // The net loses both: 1,950 - 40 - 30.
       [this] { EXPECT_EQ(mCumul[24], Entier(1880)); }},
      {"entered item 1898 replaces the non-taxable allowances",
       [this] {
         mCumul[28] = Entier(100);
         mValRub1898 = Entier(300);
       },
       "1720", "300"},
      {"a negative base with an upper-pass item-97 amount becomes 0",
       [this] {
         mCumul[49] = Entier(-2600);
         mMtTravailHautBas2 = Entier(1);
       },
       "0"},
      {"elected officials' amounts",
       [this] {
         mMtEluBase4 = Entier(100);
         mMtEluBase1 = Entier(50);
         mMtEluBase3 = Entier(30);
         mBaseRub1896 = Entier(20);
       },
       "2160"},
      // Overtime by day of 100.00: into the base, and item 981's 10 % (worker value for a titular)
      // into the non-taxable allowances.
      {"overtime of item 981",
       [this] {
         Ajoute({.cle = "981", .libelle = "Heures", .touv = "10", .tpat = "20"});
         mHSJourMt3 = Entier(100);
       },
       "2110", "10"},
      {"overtime of item 981, not a titular: its employer value",
       [this] {
         Ajoute({.cle = "981", .libelle = "Heures", .touv = "10", .tpat = "20"});
         mHSJourMt3 = Entier(100);
         mStatut = 2;
       },
       "2100", "20"},
      // Allowances grossed up: a = -250 x 0.9825 = -245.625; x = (70 + 250) x a / 2,456.25 = -32;
      // working total 6 = -32 + 70 + 250 = 288; the base adds -200 (the allowances' net, into
      // mHSJourMt3) and 288 - 70: 2,038.
      {"sickness allowances grossed up",
       [this] {
         mTopIJSSBrut = 2;
         mCumulIJSS = Entier(200);
         mMontantIJSS = Entier(250);
         mCumul[4] = Cur("2456.25");
       },
       "2038", "0",
       [this] {
         EXPECT_EQ(mHSJourMt3, Entier(-200));
         EXPECT_EQ(mTotauxTravail[6], Entier(288));
       }},
      // Flag 1 turns both signs first: a = 245.625, x = (70 - 250) x a / 2,456.25 = -18; working
      // total 6 = -18 + 70 - 250 = -198; the base adds 200 and -198 - 70: 1,952.
      {"sickness allowances with flag 1: signs turned",
       [this] {
         mTopIJSSBrut = 1;
         mCumulIJSS = Entier(200);
         mMontantIJSS = Entier(250);
         mCumul[4] = Cur("2456.25");
       },
       "1952"},
      // Without a CSG base nothing is grossed up (x = 0): 70 + 250 = 320; 2,020 - 200 + 250.
      {"sickness allowances without a CSG base",
       [this] {
         mTopIJSSBrut = 2;
         mCumulIJSS = Entier(200);
         mMontantIJSS = Entier(250);
       },
       "2070"},
      {"CSG on exempt overtime leaves the base", [this] { mImpotCsgHS = Entier(20); }, "2000", "0",
       [this] { EXPECT_EQ(mImpotCsgHS, Entier(20)); }},
      // 2,020 - 2,019.50 leaves 0.50, less than a euro: the whole base goes to the CSG on
      // overtime; cell 148 := 100 x 101 / 2,020 = 5.000.
      {"CSG on exempt overtime takes a base below one euro",
       [this] {
         mImpotCsgHS = Cur("2019.5");
         mCumul[133] = Entier(101);
       },
       "0", "0",
       [this] {
         EXPECT_EQ(mImpotCsgHS, Entier(-2020));
         EXPECT_EQ(mCumul[148], Entier(5));
       }},
      // The CSG takes the whole base (2,020): nothing is left, and the same rule as below one euro
      // applies.
      {"CSG on exempt overtime above the base", [this] { mImpotCsgHS = Entier(2500); }, "0", "0",
       [this] { EXPECT_EQ(mImpotCsgHS, Entier(-2020)); }},
      // Item 19351 without a value: the whole 300.00 beyond the ceiling; at 50 %: 150.00.
      {"overtime beyond the ceiling, item 19351 without value",
       [this] { mHSHorsPlafond = Entier(300); }, "2320"},
      {"overtime beyond the ceiling at item 19351's 50 %",
       [this] {
         Ajoute({.cle = "19351", .libelle = "HS imposables", .touv = "50"});
         mHSHorsPlafond = Entier(300);
       },
       "2170"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.nom);
    SetUp();
    Paie();
    mEtablissement->Pas = 0;
    k.pose();
    Acces::NetEtPrelevement(*this);
    EXPECT_EQ(mCumul[204], Cur(k.cellule204));
    EXPECT_EQ(mCumul[28], Cur(k.cellule28));
    if (k.verifie) k.verifie();
  }
}

// The lines written before the taxable base: the advance 1718 and the back-pay carry line, with the
// net they change (Pas 0).
TEST_F(NetTest, AdvanceAndBackPayCarryLines) {
  // Item 1718 at its default period of 3 months, a deduction: June closes the quarter, so the
  // advance is the year's advances so far (cell 50 of the year, 300.00); in May it is the net of
  // the lines (1,950.00), which then leaves nothing to pay.
  Ajoute({.cle = "1718", .libelle = "Acompte", .ttype = "ND"});
  struct Case {
    const char* mois;
    const char* acompte;
    const char* net;
  };
  for (const Case& k : {Case{"202606", "300", "1650"}, Case{"202605", "1950", "0"}}) {
    SCOPED_TRACE(k.mois);
    Paie();
    mEtablissement->Pas = 0;
    mCleMois = k.mois;
    mValRub1718 = 1;
    mTcc4[50] = Entier(300);
    Acces::NetEtPrelevement(*this);
    EXPECT_EQ(LignesNet(), (std::vector<Vue>{Vn("1718", "Acompte", "0", "0",
                                                std::string("-").append(k.acompte).c_str()),
                                             Vn("190", "Net à payer", "0", "0", k.net)}));
    EXPECT_EQ(mCumul[50], -Cur(k.acompte));
    SetUp();
    Ajoute({.cle = "1718", .libelle = "Acompte", .ttype = "ND"});
  }

  // The back-pay carry line: item 2 (no item given) read from the catalogue, with the carry's
  // label, cell 50 and an amount type that adds it to the net.
  Ajoute({.cle = "2", .libelle = "Rappel", .zo = 60, .ttype = "PD"});
  Paie();
  mEtablissement->Pas = 0;
  mRub110Num1 = 1;
  mRub110Texte9 = "de mai";
  mMtReprise = Entier(80);
  Acces::NetEtPrelevement(*this);
  EXPECT_EQ(LignesNet(), (std::vector<Vue>{Vn("2", "Reprise de mai", "0", "0", "80"),
                                           Vn("190", "Net à payer", "0", "0", "2030")}));
  EXPECT_EQ(mCumul[50], Entier(80));
  EXPECT_EQ(mCumul[60], Currency());
  // Carried once: the flag is spent.
  EXPECT_EQ(mRub110Num1, 0);
}

// Item 190's fourth value above 1 checks the net against the previous month's net paid (cell 24):
// 1,950.00 against 1,000.00 differs by more than 10 %.
TEST_F(NetTest, NetPayVariationWarning) {
  Ajoute({.cle = "190", .libelle = "Net à payer", .touv = "1", .t4 = "10", .zo = 24});
  Paie();
  mEtablissement->Pas = 0;
  mTMoisPrec[24] = Entier(1000);
  Acces::NetEtPrelevement(*this);
  EXPECT_NE(mDetail.find("Le Net à Payer de 1950 Euros"), std::string::npos) << mDetail;
  EXPECT_NE(mDetail.find("Diffère de plus de  10%"), std::string::npos) << mDetail;
  EXPECT_EQ(LignesNet(), std::vector<Vue>{Vn("190", "Net à payer", "0", "0", "1950")});
}

}  // namespace
}  // namespace remuvax
