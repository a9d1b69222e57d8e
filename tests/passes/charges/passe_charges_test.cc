// The contributions and lower passes on a small catalogue held in memory: their frames (opening,
// closing, error mode, the lower pass's kernel calls), the gross salary line and the
// social-security bases, and the two resets over every field of the passes.
#include "passes/charges/passe_charges.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "driver/calc.h"
#include "passes/catalogue_memoire.h"
#include "reference/bulletin.h"
#include "reference/rubriques_col.h"
#include "runtime/engine_context.h"
#include "runtime/log.h"
#include "runtime/utils_number.h"
#include "testing/test_env.h"

namespace remuvax {

// Runs single steps of the contributions pass.
class PasseChargesTestAccess {
 public:
  static Currency SmicMensuel(Calc& c) {
    PasseCharges p(c);
    p.Ouverture();
    return p.smicMensuel_;
  }
  static void SalaireBrut(Calc& c) { PasseCharges(c).SalaireBrut(); }
  static void Bases(Calc& c) { PasseCharges(c).BasesSecuriteSociale(); }
  static void Routage(Calc& c, Currency* cumul1129 = nullptr, Currency* cumul11210 = nullptr) {
    PasseCharges p(c);
    p.RoutageSaisies();
    if (cumul1129) *cumul1129 = p.cumul1129_;
    if (cumul11210) *cumul11210 = p.cumul11210_;
  }
  static bool Route(const Variant& rubrique) {
    return PasseCharges::RoutageDe(rubrique) != nullptr;
  }
  static void Scan(Calc& c) { PasseCharges(c).ElementsEtMontantsSaisis(); }
  static void ElementsDansBases(Calc& c) { PasseCharges(c).ElementsDansBases(); }
  static void ElementsC(Calc& c) { PasseCharges(c).ElementsPositionC(); }
  static void Fonctionnaires(Calc& c) { PasseCharges(c).LignesPatronalesFonctionnaires(); }
  static void Pension(Calc& c) { PasseCharges(c).PensionsFonctionnaires(); }
  // The writer on the line the test prepared; `variables`: as while the entered variables of
  // position "C" are priced.
  static void Ecrit(PasseCharges& p, bool variables) {
    p.mTopBoucleVariables = variables ? 1 : 0;
    p.CompleteLigneCotisation();
  }
  static Currency SommeZP61(const PasseCharges& p) { return p.sommes_.zp61; }
  static Currency SommeZO45(const PasseCharges& p) { return p.sommes_.zo45; }
};

namespace {

using testing::Cur;
using Acces = PasseChargesTestAccess;
using testing::Entier;

class PassesTest : public ::testing::Test, public testing::CatalogueMemoire {
 public:
  void SetUp() override {
    Prepare("passes", "passes.log");
    ttypeDefaut_ = "N";
    mArticleTaxe = "6411    6413    ";
    mCleMois = "202606";
    mStatut = 2;
    Ajoute({.cle = "1", .libelle = "SMIC"});
    Ajoute({.cle = "10", .libelle = "Traitement de base"});
    Ajoute({.cle = "4500", .libelle = "IFSE", .bcot = "100000000000000"});
    Ajoute({.cle = "99", .libelle = "Salaire Brut", .t4 = Entier(10), .zo = 10});
    Ajoute({.cle = "8806", .libelle = "Avantage", .t4 = Entier(1), .bcot = "001100010000000"});
    Ajoute({.cle = "2908", .libelle = "Retenue 2908"});
  }

  // Adds or replaces a catalogue item.
  // Writes a pay line of `cle` as an earlier pass does.
  void Ligne(const char* cle, const char* montant) {
    mNoRubrique = Variant(std::string(cle));
    LireRUBTab(mNoRubrique);
    mMontant = Cur(montant);
    EcritLigne();
  }

  using Vue = testing::VueBase;
};

TEST_F(PassesTest, MonthlyMinimumWageFromItemOneOrFromThirtyNineHours) {
  mCoefOption = Cur("12.02");
  mValeurIndice100 = Cur("5907.34");
  mMtTravailHautChargesBas3 = Entier(-5);
  // 39 h x 52 / 12 = 169 h: 169 x 12.02 = 2031.38.
  EXPECT_EQ(Acces::SmicMensuel(*this), Cur("2031.38"));
  EXPECT_EQ(mParRubArrondib, Currency());
  EXPECT_EQ(mIndice100Charges, Cur("5907.34"));
  EXPECT_EQ(mMtTravailHautChargesBas3, Currency());

  Ajoute({.cle = "1", .libelle = "SMIC", .t4 = Cur("1823.07")});
  EXPECT_EQ(Acces::SmicMensuel(*this), Cur("1823.07"));
  EXPECT_EQ(mParRubArrondib, Cur("1823.07"));
}

// The whole contributions pass on a payslip with two pay lines: the gross, the closing values and
// the result 0 although most groups write nothing.
TEST_F(PassesTest, ContributionsPassRunsToItsCloseAndReturnsZero) {
  Ligne("10", "1969.11");
  Ligne("4500", "300");
  mTopRub1461 = 1;
  mCumulPrec = Entier(7);
  mCoefCharges1 = Entier(2);
  mMtTravailHautChargesBas3 = Entier(3);
  mCumul[20] = Entier(1000);
  mCumul[46] = Entier(111);
  mCumul[67] = Entier(376);
  mCumul[110] = Entier(1);

  EXPECT_EQ(Calcule_Charges(), 0);

  EXPECT_EQ(LignesBase(3), (std::vector<Vue>{{"99", "Salaire Brut", Currency(), Cur("2269.11")}}));
  EXPECT_EQ(mCumul[10], Cur("2269.11"));
  EXPECT_EQ(mEtapeFin, 1);
  EXPECT_EQ(mPassageVar, 3);
  // PCME cells take the CNRACL base and contributions.
  EXPECT_EQ(mCumul[110], Entier(1001));
  EXPECT_EQ(mCumul[111], Entier(111));
  EXPECT_EQ(mCumul[112], Entier(376));
  EXPECT_EQ(mCumulPrec, Currency());
  EXPECT_EQ(mCoefCharges1, Currency());
  EXPECT_EQ(mMtTravailHautChargesBas3, Currency());
}

// A run-time error stops the pass with its code and text; what was written stays, and the log has
// the text at level 0.
TEST_F(PassesTest, ErrorsStopEachPassWithItsCodeTextAndTheLinesKept) {
  struct Case {
    const char* passe;
    std::function<void()> prepare;
    std::function<int16_t()> lance;
    int16_t code;
    std::string debut;  // the text up to the description of the error
    int16_t lignes;
  };
  const Case cases[] = {
      // A full line table: the gross line, item 99, is the one refused.
      {"Calcule_Charges",
       [this] {
         for (int i = 0; i < kDerniereLigne; ++i) Ligne("10", "10");
       },
       [this] { return Calcule_Charges(); }, kCodeErreurPasseCharges,
       "Erreur Calcule_Charges \r\nRubrique 99\r\n Fonction Calcule_Charges\r\n", kDerniereLigne},
      // Item 1210 current when the bracket base overflows.
      {"Calcule_Bas",
       [this] {
         Ligne("10", "1969.11");
         Ligne("4500", "300");
         mNoRubrique = Variant("1210");
         mCodesTable2[2] = 2;
         mCumul[36] = Currency::Max();
         mCumul[10] = Entier(1);
         mValeurIndice100 = Cur("5907.34");
       },
       [this] { return Calcule_Bas(); }, kCodeErreurPasseBas,
       "Erreur Calcule_Bas \r\nRubrique 1210\r\n Fonction Calcule_Bas\r\n", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.passe);
    SetUp();
    c.prepare();
    // What an earlier procedure left: the failing statements run in no named procedure, so the
    // text names the pass.
    mNomProcedure = "FonctionWrite_5";
    EXPECT_EQ(c.lance(), c.code);
    const std::string texte = GetMessageErreur();
    EXPECT_EQ(texte.rfind(c.debut, 0), 0u) << texte;
    EXPECT_NE(Log().find("++ERREUR++ " + texte), std::string::npos);
    EXPECT_EQ(mNbLignes, c.lignes);
    EXPECT_EQ(mLigRub[1].ToText(), "10");
  }
  // The lower pass stopped before its last step: the totals of the cumulative array were not made.
  EXPECT_EQ(mCumul[94], Currency());
}

TEST_F(PassesTest, LowerPassWithNothingToDoRunsItsKernelCallsAndReturnsZero) {
  Ligne("10", "1969.11");
  mTabAgent[6] = Entier(400);
  mTabAgent[23] = Entier(100);
  mValeurIndice100 = Cur("5907.34");
  mCodesTable2[7] = 4;
  mValRub1898 = Entier(9);
  mTotalMontantOuv = Entier(5);

  EXPECT_EQ(Calcule_Bas(), 0);

  // No group adds a line but those every payslip gets: the total deductions (the running total of
  // 5.00), the net pay and the lines after it.
  ASSERT_GE(mNbLignes, 3);
  EXPECT_EQ(mLigRub[2].ToText(), "148");
  EXPECT_EQ(mLigMontOuv[2], Entier(-5));
  EXPECT_EQ(mLigRub[3].ToText(), "190");
  EXPECT_EQ(mTabAgent6, Entier(400));
  // Set to 1 before the standing elements of the lower position, back to 0 after the loans.
  EXPECT_EQ(mNumTravailNoyauBas2, 0);
  EXPECT_EQ(mValRub1898, Currency());
  EXPECT_EQ(mPassageVar, 4);
  // CalculTotauxT4 ran.
  EXPECT_EQ(mCumul[93], Entier(100));
  EXPECT_EQ(mCumul[94], Cur("5907.34"));
}

TEST_F(PassesTest, GrossSalaryLine) {
  struct Case {
    const char* nom;
    std::function<void()> prepare;
    std::vector<Vue> lignes;  // the lines the group writes
    Currency cellule10;
    Currency total1;  // working total 1 after the group
    bool commentaire;
  };
  const Case cases[] = {
      {"the running total alone",
       [] {},
       {{"99", "Salaire Brut", Currency(), Cur("2269.11")}},
       Cur("2269.11"),
       Entier(300),
       true},
      {"item 8806 before the gross",
       [this] {
         mValRub10 = Entier(150);
         mMethodeZTexte1 = "logement juin";
       },
       {{"8806", "Avantage logement juin", Currency(), Entier(150)},
        {"99", "Salaire Brut", Currency(), Cur("2419.11")}},
       Cur("2419.11"),
       Entier(300),
       true},
      {"item 8806 as a base after the gross",
       [this] {
         Ajoute({.cle = "8806", .libelle = "Avantage", .bcot = "001100010000000"});
         mValRub10 = Entier(150);
         mMethodeZTexte1 = "juin";
       },
       {{"99", "Salaire Brut", Currency(), Cur("2269.11")},
        {"8806", "Avantage juin", Entier(150), Currency()}},
       Cur("2269.11"),
       Entier(450),
       true},
      {"no variation comment at a fourth value of 1",
       [this] { Ajoute({.cle = "99", .libelle = "Salaire Brut", .t4 = Entier(1), .zo = 10}); },
       {{"99", "Salaire Brut", Currency(), Cur("2269.11")}},
       Cur("2269.11"),
       Entier(300),
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nom);
    SetUp();
    Ligne("10", "1969.11");
    Ligne("4500", "300");
    // The previous month's gross of 1000 makes any gross of this month vary by more than 10 %.
    mTMoisPrec[10] = Entier(1000);
    c.prepare();
    Acces::SalaireBrut(*this);
    EXPECT_EQ(LignesBase(3), c.lignes);
    EXPECT_EQ(mCumul[10], c.cellule10);
    EXPECT_EQ(mCumul[3], c.cellule10);
    EXPECT_EQ(mTotauxTravail[1], c.total1);
    EXPECT_EQ(mTotalMontantOuv, Currency());
    EXPECT_EQ(mTotalMontantPat, Currency());
    EXPECT_EQ(mValRub10, Currency());
    EXPECT_EQ(mMethodeZTexte1, "");
    EXPECT_EQ(mDetail.find("Le Salaire Brut de") != std::string::npos, c.commentaire) << mDetail;
  }
}

TEST_F(PassesTest, HousingBenefitAndTheSumOf2908IntoTheEntered115A) {
  // Housing item 8801 with its band 8802 (up to 99999): 3 rooms at 70.00 a room.
  Ajoute({.cle = "8801", .libelle = "Avantage logement", .tpat = Entier(10), .rublie = 8802});
  Ajoute({.cle = "8802",
          .libelle = "Tranche",
          .tpat = Entier(99999),
          .t3 = Entier(80),
          .t4 = Entier(70)});
  Ligne("10", "1969.11");
  Ligne("2908", "40");
  Ligne("2908", "2.50");
  mRubAvantage = Variant(int32_t{8801});
  mMtTravailHautCharges1 = Entier(3);
  mVar[1].rub = Variant("115A");
  mVar[1].base = Entier(10);

  Acces::SalaireBrut(*this);

  EXPECT_EQ(LignesBase(4),
            (std::vector<Vue>{{"8801", "Avantage logement", Cur("2011.61"), Entier(210)},
                              {"99", "Salaire Brut", Currency(), Cur("2221.61")}}));
  EXPECT_EQ(mCumul[32], Entier(210));
  // Cell 3 leaves the benefit out.
  EXPECT_EQ(mCumul[3], Cur("2011.61"));
  EXPECT_EQ(mVar[1].base, Cur("52.50"));

  // An item key that is not a number gets no line, and the pass goes on.
  SetUp();
  mRubAvantage = Variant("88A");
  Acces::SalaireBrut(*this);
  EXPECT_EQ(LignesBase(), (std::vector<Vue>{{"99", "Salaire Brut", Currency(), Currency()}}));
  EXPECT_NE(Log().find("++ERREUR++ Avantage en nature logement : la rubrique 88A"),
            std::string::npos);
}

// A housing item without a room count or without a first band prices nothing: an amount an
// earlier step left on the line (55.00 here) becomes neither a housing line nor cell 32.
TEST_F(PassesTest, HousingItemWithoutRoomsOrBandsWritesNoLine) {
  struct Case {
    const char* nom;
    int64_t pieces;
    int16_t bande;
  };
  for (const Case& c : {Case{"no room count", 0, 8802}, Case{"no first band", 3, 0}}) {
    SCOPED_TRACE(c.nom);
    SetUp();
    Ajoute({.cle = "8801", .libelle = "Avantage logement", .tpat = Entier(10), .rublie = c.bande});
    Ligne("10", "1969.11");
    mRubAvantage = Variant(int32_t{8801});
    mMtTravailHautCharges1 = Entier(c.pieces);
    mMontant = Entier(55);
    mMontantPat = Entier(55);
    Acces::SalaireBrut(*this);
    EXPECT_EQ(LignesBase(2),
              (std::vector<Vue>{{"99", "Salaire Brut", Currency(), Cur("1969.11")}}));
    EXPECT_EQ(mCumul[32], Currency());
    EXPECT_EQ(mCumul[10], Cur("1969.11"));
  }
}

TEST_F(PassesTest, SocialSecurityBases) {
  struct Case {
    const char* nom;
    int16_t statut;
    std::function<void()> prepare;
    std::vector<std::pair<int, Currency>> cellules;
  };
  const Currency z;
  // A ceiling to date of 10,000 (1,000 this month, 9,000 before) with 9,500 of capped and of total
  // bases already counted: a month base of 1,000 has 500 under the ceiling.
  auto plafond = [this] {
    mCumul[9] = Entier(1000);
    mTcc4[9] = Entier(9000);
    mTcc4[15] = Entier(9500);
    mTcc4[12] = Entier(9500);
  };
  const Case cases[] = {
      {"titular under the ceiling to date",
       1,
       [&] {
         plafond();
         mCumul[11] = Entier(1000);
       },
       {{20, Entier(1000)}, {13, Entier(1000)}, {15, Entier(500)}, {12, z}, {16, z}}},
      {"contract agent under the ceiling to date",
       2,
       [&] {
         plafond();
         mCumul[10] = Entier(1000);
         mTcc4[21] = Entier(9500);
       },
       // IRCANTEC A: min(10,000, 1,000 + 9,500) - 9,500 = 500; the rest is bracket B.
       {{12, Entier(1000)},
        {16, Entier(500)},
        {21, Entier(500)},
        {22, Entier(500)},
        {13, z},
        {20, z}}},
      {"titular base below 0.10 becomes 0",
       1,
       [this] {
         mCumul[11] = Entier(100);
         mCumulPrec = Cur("99.95");
         mCumul[9] = Entier(4005);
       },
       {{20, Entier(100)}, {13, z}, {15, z}}},
      {"titular: sickness allowances off the social-security base, bonuses in it",
       9,
       [this] {
         mCumul[9] = Entier(4005);
         mCumul[11] = Entier(2000);
         mTotauxTravail[1] = Entier(300);
         mTotauxTravail[3] = Entier(100);
         mCumulIJSS = Entier(50);
         mMontantIJSS = Entier(-60);
       },
       // Cell 20 = 2,000 + total 3 (100 - 60); cell 13 = 2,000 + 300 - 60.
       {{20, Entier(2040)}, {13, Entier(2240)}, {15, Entier(2240)}}},
      {"titular at 80 % with code 6 = 18: pension base at full time",
       1,
       [this] {
         mCumul[9] = Entier(4005);
         mCumul[11] = Entier(1600);
         mTabAgent[23] = Entier(80);
         mCodesTable2[6] = 18;
       },
       {{20, Entier(2000)}, {13, Entier(2000)}, {15, Entier(2000)}}},
      {"hourly base above the gross becomes the fixed base",
       2,
       [this] {
         mCumul[9] = Entier(4005);
         mCumul[10] = Entier(1000);
         mCumul[14] = Cur("151.67");
         mTabAgent[17] = Entier(10);
         mMontant1025 = Entier(10);
       },
       // 10 x 151.67 = 1,516.70, less 10 %: 1,365.03.
       {{12, Cur("1365.03")}, {16, Cur("1365.03")}, {21, Entier(1000)}, {22, z}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nom);
    SetUp();
    mStatut = c.statut;
    c.prepare();
    Acces::Bases(*this);
    for (const auto& [k, v] : c.cellules) EXPECT_EQ(mCumul[k], v) << "cell " << k;
  }
  EXPECT_EQ(mTabAgent[16], Cur("1516.70"));
  EXPECT_EQ(mTabAgent[17], Currency());

  // Status 4 leaves every base as it was.
  SetUp();
  mStatut = 4;
  for (int k = 9; k <= 22; ++k) mCumul[k] = Entier(k);
  mTcc4[9] = Entier(5000);
  const auto avant = mCumul;
  Acces::Bases(*this);
  EXPECT_EQ(mCumul, avant);
  EXPECT_EQ(mMtTravailChargesBas3, Currency());
}

// Every working field of the two later passes, and those carried to and from them, is cleared by
// both resets.
TEST_F(PassesTest, BothResetsClearEveryFieldOfThePasses) {
  struct Champ {
    const char* nom;
    std::function<void()> pose;
    std::function<bool()> vide;
  };
  auto cur = [](const char* nom, Currency& f) {
    return Champ{nom, [&f] { f = Entier(7); }, [&f] { return f == Currency(); }};
  };
  auto ent = [](const char* nom, int16_t& f) {
    return Champ{nom, [&f] { f = 7; }, [&f] { return f == 0; }};
  };
  auto txt = [](const char* nom, std::string& f) {
    return Champ{nom, [&f] { f = "x"; }, [&f] { return f.empty(); }};
  };
  const std::vector<Champ> champs = {
      // Carried from the upper pass.
      cur("mHeuresMoisHS", mHeuresMoisHS),
      cur("mMtTravailHautChargesBas3", mMtTravailHautChargesBas3),
      {"mRubAvantage", [this] { mRubAvantage = Variant(int32_t{8801}); },
       [this] { return mRubAvantage.IsEmpty(); }},
      cur("mMtTravailHautCharges1", mMtTravailHautCharges1),
      cur("mValRub10", mValRub10),
      txt("mMethodeZTexte1", mMethodeZTexte1),
      cur("mValRub125", mValRub125),
      cur("mCumulPrec", mCumulPrec),
      ent("mIndPrecMt2", mIndPrecMt2),
      cur("mCumulIJSS", mCumulIJSS),
      cur("mMontantIJSS", mMontantIJSS),
      txt("mRubIJSS", mRubIJSS),
      cur("mMtTravailHautCharges3", mMtTravailHautCharges3),
      cur("mMtTravailHautChargesBas1", mMtTravailHautChargesBas1),
      // The contributions pass's own.
      cur("mMtTravailReglesCharges1", mMtTravailReglesCharges1),
      cur("mCumulAnnuel", mCumulAnnuel),
      cur("mMontant1025", mMontant1025),
      cur("mMontant1025b", mMontant1025b),
      cur("mCoefCharges1", mCoefCharges1),
      ent("mTopRub1129", mTopRub1129),
      ent("mEtapeFin", mEtapeFin),
      ent("mTopRub1461", mTopRub1461),
      cur("mBaseSaisie401", mBaseSaisie401),
      cur("mMontant1015", mMontant1015),
      cur("mRedressementRAFP", mRedressementRAFP),
      ent("mTopRub1215", mTopRub1215),
      txt("mRub110Texte1", mRub110Texte1),
      cur("mBaseRappel1461", mBaseRappel1461),
      cur("mRappelReductionBase", mRappelReductionBase),
      ent("mTopVar1127", mTopVar1127),
      ent("mTopVar11210", mTopVar11210),
      cur("mMontantVar1127", mMontantVar1127),
      cur("mMontantSaisi", mMontantSaisi),
      cur("mBaseElem104", mBaseElem104),
      cur("mBaseElem125", mBaseElem125),
      cur("mMontantElementsCSG", mMontantElementsCSG),
      ent("mTop111", mTop111),
      cur("mRAFPElem318", mRAFPElem318),
      cur("mCoefCharges2", mCoefCharges2),
      cur("mCoefCharges4", mCoefCharges4),
      ent("mTopRub1011", mTopRub1011),
      cur("mMontant1013", mMontant1013),
      cur("mValRub113", mValRub113),
      cur("mMontant1021", mMontant1021),
      ent("mTopRub1021", mTopRub1021),
      cur("mSmicReduction", mSmicReduction),
      cur("mCoefReduction", mCoefReduction),
      ent("mTopRub1209", mTopRub1209),
      cur("mValRub1127", mValRub1127),
      ent("mMultRub111", mMultRub111),
      cur("mCoefElem1011", mCoefElem1011),
      ent("mCodeElement", mCodeElement),
      cur("mBase103", mBase103),
      cur("mBaseComplement", mBaseComplement),
      ent("mSigneNBI", mSigneNBI),
      ent("mTopElementTraite", mTopElementTraite),
      ent("mTopBasePatronaleSS", mTopBasePatronaleSS),
      cur("mValRub114", mValRub114),
      cur("mTauxReductionMax", mTauxReductionMax),
      cur("mTauxRub118Pat", mTauxRub118Pat),
      cur("mBasePatronaleSS", mBasePatronaleSS),
      ent("mTopSequenceSS", mTopSequenceSS),
      ent("mTopCNRACL", mTopCNRACL),
      ent("mTopRub1127", mTopRub1127),
      ent("mTopReportPatronal", mTopReportPatronal),
      cur("mBaseRetenue149", mBaseRetenue149),
      cur("mRetenue149Mt", mRetenue149Mt),
      ent("mJoursICCSG3", mJoursICCSG3),
      cur("mEcartBrut", mEcartBrut),
      // Carried from the upper pass to the element groups.
      cur("mMethodeZMt1", mMethodeZMt1),
      cur("mHSJourMt1", mHSJourMt1),
      cur("mHSJourMt2", mHSJourMt2),
      cur("mMontantDeduitSP", mMontantDeduitSP),
      cur("mElemMt1", mElemMt1),
      cur("mJoursDeduits", mJoursDeduits),
      cur("mAbsenceTotal", mAbsenceTotal),
      // Carried to the lower pass.
      cur("mReportCharges8", mReportCharges8),
      cur("mReportCharges18", mReportCharges18),
      cur("mIndice100Charges", mIndice100Charges),
      cur("mMtTravailChargesBas3", mMtTravailChargesBas3),
      cur("mNBIRetenue", mNBIRetenue),
      cur("mReportCharges20", mReportCharges20),
      cur("mReportCharges21", mReportCharges21),
      cur("mMtTravailChargesBas2", mMtTravailChargesBas2),
      txt("mLibelleRub1475", mLibelleRub1475),
      cur("mReportCharges2", mReportCharges2),
      cur("mReportCharges5", mReportCharges5),
      cur("mReportCharges14", mReportCharges14),
      cur("mMtTravailChargesBas5", mMtTravailChargesBas5),
      cur("mMtTravailChargesBas4", mMtTravailChargesBas4),
      cur("mReportCharges1", mReportCharges1),
      cur("mReportCharges3", mReportCharges3),
      cur("mReportCharges4", mReportCharges4),
      cur("mReportCharges6", mReportCharges6),
      cur("mReportCharges7", mReportCharges7),
      cur("mReportCharges9", mReportCharges9),
      cur("mReportCharges12", mReportCharges12),
      cur("mReportCharges15", mReportCharges15),
      cur("mReportCharges16", mReportCharges16),
      cur("mReportCharges17", mReportCharges17),
      cur("mReportCharges19", mReportCharges19),
      // The lower pass's own.
      cur("mTabAgent6", mTabAgent6),
      cur("mTrancheBas0", mTrancheBas0),
      cur("mTrancheBas1", mTrancheBas1),
      cur("mTrancheBas2", mTrancheBas2),
      cur("mTrancheBas3", mTrancheBas3),
      cur("mMtTravailNoyauBas1", mMtTravailNoyauBas1),
      ent("mNumTravailNoyauBas2", mNumTravailNoyauBas2),
      ent("mNumTravailNoyauBas1", mNumTravailNoyauBas1),
      // Texts of the line being built that the passes clear.
      txt("mLigneTexte1", mLigneTexte1),
      txt("mLigneTexte2", mLigneTexte2),
  };
  const std::pair<const char*, std::function<void()>> resets[] = {
      {"payslip reset", [this] { InitVariablesGlobalesCalc(); }},
      {"rerun reset", [this] { InitVariablesRecalculeCalc(); }},
  };
  for (const auto& [nom, reset] : resets) {
    SCOPED_TRACE(nom);
    for (const Champ& c : champs) {
      c.pose();
      EXPECT_FALSE(c.vide()) << c.nom;
    }
    reset();
    for (const Champ& c : champs) EXPECT_TRUE(c.vide()) << c.nom;
    EXPECT_EQ(mPassageVar, 1);
  }
}

// The contribution-line writer: rates and amounts from the item's first two values, the clean-up of
// what has no amount and the line it writes.
TEST_F(PassesTest, ContributionLineWriterCompletesRatesAndAmounts) {
  struct Case {
    const char* nom;
    Currency v1, v2, base, basePat;
    int16_t top1129;
    Currency montant, montantPat, tauxPat, basePatLigne;
  };
  const Currency z;
  const Case cases[] = {
      {"base 1,000.00 at 2.5 and 4", Cur("2.5"), Entier(4), Entier(1000), z, 0, Entier(25),
       Entier(40), Entier(4), Entier(1000)},
      {"employer base only", z, Entier(5), z, Entier(2000), 0, z, Entier(100), Entier(5),
       Entier(2000)},
      // Kept as it always was: a second value above the base makes the base the employer rate.
      {"second value above the base", z, Entier(3000), Entier(1000), z, 0, z, Entier(30000),
       Entier(1000), Entier(1000)},
      {"a group that fixed the employer rate", z, Entier(3000), Entier(1000), z, 1, z,
       Entier(30000), Entier(3000), Entier(1000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nom);
    SetUp();
    Ajoute({.cle = "104", .libelle = "SS", .touv = c.v1, .tpat = c.v2, .zo = 44, .zp = 61});
    mNoRubrique = Variant(int32_t{104});
    LireRUBTab(mNoRubrique);
    mBase = c.base;
    mBasePat = c.basePat;
    mTopRub1129 = c.top1129;
    PasseCharges p(*this);
    Acces::Ecrit(p, false);
    ASSERT_EQ(mNbLignes, 1);
    EXPECT_EQ(mLigMontOuv[1], c.montant);
    EXPECT_EQ(mLigMontPat[1], c.montantPat);
    EXPECT_EQ(mLigTauxPat[1], c.tauxPat);
    EXPECT_EQ(mLigBasePat[1], c.basePatLigne);
    EXPECT_EQ(mBase, Currency());  // the line is cleared
  }

  // Item 124 with its validation cell: only cell 183 takes the base when only the employer pays.
  SetUp();
  Ajoute({.cle = "124", .libelle = "Validation", .tpat = Entier(5), .zb = 183});
  mNoRubrique = Variant(int32_t{124});
  LireRUBTab(mNoRubrique);
  mBase = Entier(240);
  PasseCharges p(*this);
  Acces::Ecrit(p, false);
  EXPECT_EQ(mLigMontPat[1], Entier(12));
  EXPECT_EQ(mCumul[183], Entier(240));
  EXPECT_EQ(mCumul[182], Currency());
}

// While the entered variables are priced, the writer keeps the sums by cell and the first uncapped
// and capped bases for the lower pass.
TEST_F(PassesTest, ContributionLineWriterSumsTheEnteredVariablesLines) {
  Ajoute({.cle = "104", .libelle = "SS", .tpat = Entier(10), .zp = 61});
  Ajoute({.cle = "105", .libelle = "Vieillesse", .touv = Entier(5), .zo = 45});
  PasseCharges p(*this);
  auto ligne = [&](int rubrique, Currency base, Currency basePat, bool variables) {
    mNoRubrique = Variant(int32_t{rubrique});
    LireRUBTab(mNoRubrique);
    mBase = base;
    mBasePat = basePat;
    Acces::Ecrit(p, variables);
  };
  ligne(104, Currency(), Entier(1000), false);  // outside the loop: no sum, no report
  ligne(104, Currency(), Entier(1500), true);
  ligne(104, Currency(), Entier(1800), true);
  ligne(105, Entier(900), Currency(), true);
  EXPECT_EQ(Acces::SommeZP61(p), Entier(330));
  EXPECT_EQ(Acces::SommeZO45(p), Entier(45));
  EXPECT_EQ(mReportCharges20, Entier(1500));
  EXPECT_EQ(mReportCharges21, Entier(900));
}

// The routing table, row by row: each entered item sets its working field and leaves the queue.
TEST_F(PassesTest, EnteredValuesRoutedToWorkingFields) {
  struct Case {
    int32_t rubrique;
    std::function<bool()> verifie;
  };
  const Currency b = Cur("123.45");
  const Case cases[] = {
      {1004, [&] { return mMtTravailChargesBas2 == b && mBaseSaisie401 == b; }},
      {1015, [&] { return mMontant1015 == b; }},
      {401, [&] { return mBaseSaisie401 == b && mMtTravailChargesBas2 == Currency(); }},
      {4009, [&] { return mMtTravailChargesBas2 == b && mBaseSaisie401 == Currency(); }},
      {4019, [&] { return mBaseSaisie401 == b; }},
      {1215, [&] { return mRedressementRAFP == b && mTopRub1215 == 1 && mRub110Texte1 == "lib"; }},
      {1461, [&] { return mBaseRappel1461 == b && mTopRub1461 == 1; }},
      {1026,
       [&] {
         return mRappelReductionBase == b && mRappelReductionTaux == Entier(2) &&
                mRappelReductionMontant == Entier(3);
       }},
      {1129, [&] { return mTopVar1127 == 3; }},
      {11210, [&] { return mTopVar11210 == 3; }},
      {1475, [&] { return mMtTravailChargesBas6 == b && mLibelleRub1475 == "lib"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rubrique);
    SetUp();
    EXPECT_TRUE(Acces::Route(Variant(c.rubrique)));
    mVar[3].rub = Variant(std::to_string(c.rubrique));
    mVar[3].libelle = "lib";
    mVar[3].base = b;
    mVar[3].taux = Entier(2);
    mVar[3].montant = Entier(3);
    Currency cumul1129, cumul11210;
    Acces::Routage(*this, &cumul1129, &cumul11210);
    EXPECT_TRUE(c.verifie());
    EXPECT_EQ(mVar[3].rub.ToText(), "0");
    EXPECT_EQ(cumul1129, c.rubrique == 1129 ? b : Currency());
    EXPECT_EQ(cumul11210, c.rubrique == 11210 ? b : Currency());
  }
  EXPECT_FALSE(Acces::Route(Variant(int32_t{1005})));

  // Items 1129 and 11210 without base take last month's capped base, 0 without a last month; two
  // CSG bases in one month: the later entry wins.
  SetUp();
  mTMoisPrec[12] = Entier(1000);
  mTMoisPrec[13] = Entier(200);
  mTMoisPrec[9] = Entier(1100);
  mVar[1].rub = Variant(int32_t{1129});
  mVar[2].rub = Variant(int32_t{401});
  mVar[2].base = Entier(10);
  mVar[4].rub = Variant(int32_t{4019});
  mVar[4].base = Entier(20);
  Currency cumul1129, cumul11210;
  Acces::Routage(*this, &cumul1129, &cumul11210);
  EXPECT_EQ(cumul1129, Entier(1100));
  EXPECT_EQ(mBaseSaisie401, Entier(20));
  SetUp();
  mTMoisPrec = decltype(mTMoisPrec){};
  mVar[1].rub = Variant(int32_t{11210});
  Acces::Routage(*this, &cumul1129, &cumul11210);
  EXPECT_EQ(cumul11210, Currency());
}

// Entered items of method "F": the item switch by the first three characters, row by row.
TEST_F(PassesTest, EnteredBasesOfMethodFByContributionItem) {
  struct Case {
    const char* cle;
    Currency* base;  // null: not routed, the entry stays
  };
  const Case cases[] = {
      {"1041", &mBaseElem104},
      {"1161", &mBaseElem104},
      {"1051", &mBaseElem105},
      {"1171", &mBaseElem105},
      {"1061", &mBaseElem106},
      {"1071", &mBaseElem107},
      {"1081", &mBaseElem108},
      {"1181", &mBaseElem108},
      {"1091", &mBaseElem109},
      {"1141", &mBaseElem114},
      {"1151", &mBaseElem114},
      {"1191", &mBaseElem114},
      {"1251", &mBaseElem125},
      {"1101", nullptr},
      {"1241", nullptr},
      // A text key counts as above 0: "115A" is routed by its "115".
      {"115A", &mBaseElem114},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cle);
    SetUp();
    Ajoute({.cle = c.cle, .libelle = "Base", .methode = "F"});
    Ajoute({.cle = "1042", .libelle = "Sans méthode"});
    mVar[1].rub = Variant(std::string(c.cle));
    mVar[1].base = Entier(77);
    mVar[2].rub = Variant("1042");
    mVar[2].base = Entier(5);
    Acces::Routage(*this);
    if (c.base) {
      EXPECT_EQ(*c.base, Entier(77));
      EXPECT_EQ(mVar[1].rub.ToText(), "0");
    } else {
      EXPECT_EQ(mVar[1].rub.ToText(), c.cle);
    }
    EXPECT_EQ(mVar[2].rub.ToText(), "1042");
    EXPECT_EQ(mMontantSaisi, Currency());
    EXPECT_EQ(mNoRubCalc, 0);
    EXPECT_EQ(mTopRoutage, 0);
  }
}

// The lower position's elements priced for the CSG base: each element starts from a clear line, so
// an amount element before a rate element does not stop the rate element's completion.
TEST_F(PassesTest, LowerPositionElementsCountInTheCSGBase) {
  Ajoute({.cle = "2500", .libelle = "Forfait", .touv = Entier(40), .bcot = "000100000000000"});
  Ajoute({.cle = "2510", .libelle = "Taux", .bcot = "000100000000000"});
  Ajoute({.cle = "2520", .libelle = "Hors CSG"});
  mCumul[10] = Entier(2000);
  mTabAgent[23] = Entier(80);
  mJoursDeduits = Entier(3);
  mElemRub[1] = Variant("2500");
  mElemCode[1] = 40;  // method 0: the entered amount, else the first value
  mElemRub[2] = Variant("2510");
  mElemCode[2] = 42;  // method 2: rate on the gross
  mElemMontant[2] = Entier(5);
  mElemRub[3] = Variant("2520");
  mElemCode[3] = 40;
  mElemMontant[3] = Entier(999);
  mElemRub[4] = Variant("25A");  // an item key that is not a number: left to the lower pass
  mElemCode[4] = 40;
  mElemRub[5] = Variant("1215");
  mElemCode[5] = 32;
  mElemMontant[5] = Entier(60);
  mElemRub[6] = Variant("1111");
  mElemCode[6] = 20;
  Acces::Routage(*this);
  // 40.00 flat, and 5 % of 2,000.00 (method 2 counts at full time, without the days deducted).
  EXPECT_EQ(mMontantElementsCSG, Entier(140));
  EXPECT_EQ(mRAFPElem32, Entier(60));
  EXPECT_EQ(mElemRub[5].ToText(), "0");
  EXPECT_EQ(mTop111, 1);
  EXPECT_EQ(mNbLignes, 0);
  EXPECT_NE(Log().find("++ERREUR++ Calcule_Charges : élément permanent 25A"), std::string::npos);

  // Method 5 on an element prorated by the days deducted and the working time: 1,000.00 x 27 / 30
  // x 80 % = 720.00 at 10 %.
  SetUp();
  Ajoute({.cle = "2530", .libelle = "Base", .touv = Entier(10), .bcot = "000100000000000"});
  mTabAgent[23] = Entier(80);
  mJoursDeduits = Entier(3);
  mElemRub[1] = Variant("2530");
  mElemCode[1] = 45;
  mElemMontant[1] = Entier(1000);
  Acces::Routage(*this);
  EXPECT_EQ(mMontantElementsCSG, Entier(72));
  EXPECT_EQ(mBase, Entier(720));
}

// The standing-element scan: which elements it takes, the reduction coefficient of item 1026, the
// employer-rate coefficients, the hours of presence and the month's ceiling.
TEST_F(PassesTest, StandingElementsAndEnteredAmountsScan) {
  struct Case {
    const char* nom;
    int16_t statut;
    std::function<void()> prepare;
    std::function<void()> verifie;
  };
  const Currency z;
  // Item 1026 of the low-pay reduction at 0.3194 / 0.6 / 1.6, a month of 2,000.00 gross.
  auto reduction = [this](const char* heures, const char* methode = "") {
    Ajoute({.cle = "1026",
            .libelle = "Réduction",
            .touv = Cur("0.3194"),
            .tpat = Cur("0.6"),
            .t3 = Cur("1.6"),
            .methode = methode});
    mCoefOption = Cur("12.02");
    mCumul[10] = Entier(2000);
    mCumul[14] = Cur(heures);
    mElemRub[1] = Variant("1026");
    mElemCode[1] = 30;
  };
  const Case cases[] = {
      {"codes 36 and 37 never taken, other positions left", 2,
       [this] {
         mElemRub[1] = Variant("1015");
         mElemCode[1] = 336;
         mElemMontant[1] = Entier(50);
         mElemRub[2] = Variant("1015");
         mElemCode[2] = 337;
         mElemMontant[2] = Entier(50);
         mElemRub[3] = Variant("1015");
         mElemCode[3] = 40;
         mElemMontant[3] = Entier(50);
       },
       [&, this] {
         EXPECT_EQ(mMontant1015, z);
         EXPECT_EQ(mElemCode[1], 336);
         EXPECT_EQ(mElemCode[2], 337);
         EXPECT_EQ(mElemCode[3], 40);
       }},
      {"an element of this position is taken and consumed", 2,
       [this] {
         mElemRub[1] = Variant("1015");
         mElemCode[1] = 30;
         mElemMontant[1] = Entier(50);
       },
       [&, this] {
         EXPECT_EQ(mMontant1015, Entier(50));
         EXPECT_EQ(mElemCode[1], 0);
       }},
      // 151.67 h x 12.02 = 1,823.07; (0.3194 / 0.6) x (1.6 x 1,823.07 / 2,000 - 1) = 0.24405.
      {"cell 14 above 151.67 caps the minimum wage", 2, [&] { reduction("170"); },
       [&, this] {
         EXPECT_EQ(mSmicReduction, Cur("1823.07"));
         EXPECT_EQ(mCoefReduction, Cur("0.2441"));
         EXPECT_EQ(mCumul[14], Entier(170));
       }},
      {"item 1026 under -UC and the unit", 2,
       [&, this] {
         reduction("151.67", "-UCMAIRIE");
         mUC = "MAIRIE";
       },
       [&, this] {
         EXPECT_EQ(mCoefReduction, z);
         EXPECT_EQ(mSmicReduction, z);
       }},
      {"titulars get no reduction", 1, [&] { reduction("151.67"); },
       [&, this] { EXPECT_EQ(mCoefReduction, z); }},
      {"a gross of 0 gives no coefficient", 2,
       [&, this] {
         reduction("151.67");
         mCumul[10] = z;
       },
       [&, this] {
         EXPECT_EQ(mCoefReduction, z);
         EXPECT_EQ(mElemCode[1], 0);
       }},
      {"status 4 gets nothing", 4,
       [&, this] {
         reduction("151.67");
         mCumul[9] = Entier(4005);
         mCumul[14] = z;
       },
       [&, this] {
         EXPECT_EQ(mCoefReduction, z);
         EXPECT_EQ(mCoefCharges2, z);
         EXPECT_EQ(mElemCode[1], 30);
         EXPECT_EQ(mCumul[14], z);
         EXPECT_EQ(mCumul[9], Entier(4005));
       }},
      {"no hours gives 151.67, the ceiling at the working time", 2,
       [this] {
         mCumul[9] = Entier(4005);
         mTabAgent[23] = Entier(80);
       },
       [&, this] {
         EXPECT_EQ(mCumul[14], Cur("151.67"));
         EXPECT_EQ(mCumul[9], Entier(3204));
         EXPECT_EQ(mCoefCharges1, Entier(1));
         EXPECT_EQ(mCoefCharges4, Entier(1));
       }},
      {"status 3 keeps no hours; an hourly ceiling times the hours", 3,
       [this] {
         mCumul[9] = Cur("26.41");
         mCodesTable2[19] = 1;
       },
       [&, this] {
         EXPECT_EQ(mCumul[14], z);
         EXPECT_EQ(mCumul[9], z);
       }},
      {"hours from the employee's column", 2,
       [this] {
         mTabAgent[2] = Entier(120);
         mCumul[9] = Cur("26.41");
         mCodesTable2[19] = 1;
       },
       [&, this] {
         EXPECT_EQ(mCumul[14], Entier(120));
         EXPECT_EQ(mCumul[9], Cur("3169.20"));
       }},
      {"coefficients from item 102 by code 4 = 3, and method 42", 2,
       [this] {
         Ajoute({.cle = "102", .libelle = "Coefficients", .tpat = Cur("0.5")});
         mCodesTable2[4] = 3;
         mMethodeZMt1 = Cur("0.8");
       },
       [&, this] {
         EXPECT_EQ(mCoefCharges1, Cur("0.5"));
         EXPECT_EQ(mCoefCharges2, Cur("0.8"));
         EXPECT_EQ(mCoefCharges3, Entier(1));
       }},
      {"code 4 = 18 takes the first two coefficients off", 2, [this] { mCodesTable2[4] = 18; },
       [&, this] {
         EXPECT_EQ(mCoefCharges1, z);
         EXPECT_EQ(mCoefCharges2, z);
         EXPECT_EQ(mCoefCharges3, Entier(1));
       }},
      {"element 1011 of sub-code 8: the gross less its amount", 2,
       [this] {
         mCumul[10] = Entier(2000);
         mElemRub[1] = Variant("1011");
         mElemCode[1] = 38;
         mElemMontant[1] = Entier(300);
       },
       [&, this] {
         EXPECT_EQ(mElemMt1, Entier(1700));
         EXPECT_EQ(mTopRub1011, 0);
       }},
      {"element 1011 that brings nothing", 2,
       [this] {
         mElemRub[1] = Variant("1011");
         mElemCode[1] = 38;
         mElemMontant[1] = Entier(10);
       },
       [&, this] {
         EXPECT_EQ(mElemMt1, z);
         EXPECT_EQ(mTopRub1011, 1);
         EXPECT_EQ(mCoefCharges2, z);
         EXPECT_EQ(mCoefCharges3, Entier(1));
         EXPECT_EQ(mMultRub111, 1);
         EXPECT_EQ(mCoefElem1011, Entier(1));
       }},
      {"entered amounts: 1025 split by its flags, 1209 and 1210 summed", 2,
       [this] {
         Ajoute({.cle = "1025", .libelle = "Abattement", .bcot = "200000000000000"});
         mVar[1].rub = Variant("1025");
         mVar[1].montant = Entier(10);
         mVar[2].rub = Variant("1209");
         mVar[2].base = Entier(4);
         mVar[2].taux = Entier(35);
         mVar[3].rub = Variant("1209");
         mVar[3].base = Entier(3);
         mVar[4].rub = Variant("1210");
         mVar[4].base = Entier(2);
         mVar[5].rub = Variant("1127");
         mVar[5].base = Entier(900);
       },
       [&, this] {
         EXPECT_EQ(mMontant1025, z);
         EXPECT_EQ(mMontant1025b, Entier(10));
         EXPECT_EQ(mMtTravailReglesCharges1, Entier(35));
         EXPECT_EQ(mValRub1127, Entier(900));
         EXPECT_EQ(mTopVar1127, 2);
         for (int16_t i = 1; i <= 5; ++i) EXPECT_EQ(mVar[i].rub.ToText(), "0") << i;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nom);
    SetUp();
    mStatut = c.statut;
    c.prepare();
    Acces::Scan(*this);
    c.verifie();
  }
}

// Entered bases and element amounts into the contribution bases.
TEST_F(PassesTest, ElementAmountsIntoContributionBases) {
  struct Case {
    const char* nom;
    int16_t statut;
    std::function<void()> prepare;
    std::vector<std::pair<int, Currency>> cellules;
  };
  const Case cases[] = {
      {"entered 100 of a titular in cell 13",
       1,
       [this] {
         mVar[1].rub = Variant("100");
         mVar[1].base = Entier(250);
       },
       {{13, Entier(1250)}, {12, Entier(1000)}}},
      {"entered 100 of a contract agent in cell 12",
       2,
       [this] {
         mVar[1].rub = Variant("100");
         mVar[1].base = Entier(250);
       },
       {{13, Entier(1000)}, {12, Entier(1250)}}},
      {"two entered CSG bases replacing the cells: the last one stays",
       2,
       [this] {
         mVar[1].rub = Variant("400");
         mVar[1].base = Entier(300);
         mVar[2].rub = Variant("400");
         mVar[2].base = Entier(400);
       },
       {{4, Entier(400)}, {76, Entier(400)}}},
      {"element amounts of items 103 and 120 into the pension base",
       1,
       [this] {
         mElemRub[1] = Variant("103");
         mElemCode[1] = 30;
         mElemMontant[1] = Entier(1500);
         mElemRub[2] = Variant("120");
         mElemCode[2] = 20;
         mElemMontant[2] = Entier(100);
       },
       {{20, Entier(1600)}}},
      // 2,000 x 28 / 35 and the NBI 50 x 28 / 35.
      {"weekly-hours proration of the pension base",
       1,
       [this] {
         mHeuresHebdo = Entier(28);
         mCumul[82] = Entier(50);
         mElemRub[1] = Variant("120");
         mElemCode[1] = 318;
         mElemMontant[1] = Entier(35);
       },
       {{20, Entier(1600)}}},
      {"a reference of 0 weekly hours takes the employee's: no change",
       1,
       [this] {
         mHeuresHebdo = Entier(28);
         mElemRub[1] = Variant("120");
         mElemCode[1] = 318;
       },
       {{20, Entier(2000)}}},
      {"code 6 = 1 clears the pension bases; working total 3 becomes the IRCANTEC base",
       2,
       [this] {
         mCodesTable2[6] = 1;
         mTotauxTravail[3] = Entier(75);
       },
       {{20, Currency()}, {21, Entier(75)}, {22, Currency()}}},
      {"no weekly hours at all: no change and no stop",
       1,
       [this] {
         mElemRub[1] = Variant("106");
         mElemCode[1] = 318;
       },
       {{13, Entier(1000)}, {15, Entier(900)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nom);
    SetUp();
    mStatut = c.statut;
    mCumul[12] = mCumul[13] = Entier(1000);
    mCumul[15] = Entier(900);
    mCumul[20] = Entier(2000);
    mCumul[21] = Entier(500);
    Ajoute({.cle = "100", .libelle = "Base SS"});
    Ajoute({.cle = "400", .libelle = "CSG", .t4 = Entier(1)});
    c.prepare();
    Acces::ElementsDansBases(*this);
    for (const auto& [k, v] : c.cellules) EXPECT_EQ(mCumul[k], v) << "cell " << k;
  }
  EXPECT_NE(Log().find("++ERREUR++ Calcule_Charges : élément 106 : prorata hebdomadaire"),
            std::string::npos);
  EXPECT_EQ(mElemRub[1].ToText(), "0");

  // The weekly-hours proration keeps the NBI share the pension lines take out.
  SetUp();
  mStatut = 1;
  mCumul[20] = Entier(2000);
  mCumul[82] = Entier(50);
  mHeuresHebdo = Entier(28);
  mElemRub[1] = Variant("120");
  mElemCode[1] = 318;
  mElemMontant[1] = Entier(35);
  Acces::ElementsDansBases(*this);
  EXPECT_EQ(mNBIRetenue, Entier(40));
  EXPECT_EQ(mTotauxTravail[12], Entier(400));

  // An entered base of item 100 gets its employer-only line on the item's rate.
  SetUp();
  Ajoute({.cle = "100", .libelle = "Base SS", .tpat = Entier(2)});
  mVar[1].rub = Variant("100");
  mVar[1].base = Entier(250);
  Acces::ElementsDansBases(*this);
  ASSERT_EQ(mNbLignes, 1);
  EXPECT_EQ(mLigMontPat[1], Entier(5));
  EXPECT_EQ(mCumul[12], Entier(250));

  // Code-322 elements carry the base of their contribution item; an item without one stays.
  SetUp();
  mElemRub[1] = Variant("104");
  mElemCode[1] = 322;
  mElemMontant[1] = Entier(640);
  mElemRub[2] = Variant("110");
  mElemCode[2] = 322;
  mElemMontant[2] = Entier(10);
  Acces::ElementsDansBases(*this);
  EXPECT_EQ(mBaseElem104, Entier(640));
  EXPECT_EQ(mElemRub[1].ToText(), "0");
  EXPECT_EQ(mElemRub[2].ToText(), "110");
  EXPECT_EQ(mElemCode[2], 322);
}

// The standing elements of this position become contribution lines: the base codes of items 135 to
// 137, the base by sub-code elsewhere, the floor and ceiling of "PLF" and the back pay of 1461.
TEST_F(PassesTest, StandingElementsOfThisPositionBecomeContributionLines) {
  struct Case {
    const char* nom;
    const char* cle;
    std::string methode;
    int16_t code;
    Currency montant;
    Currency base;  // the line's base, at 10 %
  };
  const Currency z;
  const Case cases[] = {
      {"+SB: the gross", "1350", "+SB", 30, z, Entier(2000)},
      {"+SB and +SS: the later code wins", "1350", "+SB +SS", 30, z, Entier(1500)},
      {"-MA: the absences off", "1350", "+SB -MA", 30, z, Entier(1900)},
      // + 50 - 100, then the NBI of cell 82 gives way to the pass's 30, once.
      {"+NB and -MA: the pass's NBI", "1350", "+SB +NB -MA", 30, z, Entier(1930)},
      {"+SI +HS", "1370", "+SI +HS", 30, z, Entier(1700)},
      {"outside items 135 to 137 the codes do nothing", "1340", "+SB", 30, Entier(500),
       Entier(500)},
      {"sub-code 1", "1380", "", 31, z, Entier(1700)},
      {"sub-code 3", "1380", "", 33, z, Entier(600)},
      {"sub-code 7", "1380", "", 37, z, Entier(2000)},
      {"sub-code 8 with -1: the base negated", "1380", "", 38, Entier(-1), Entier(-1400)},
      {"sub-code 35", "1380", "", 335, Entier(50), Cur("911.535")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nom);
    SetUp();
    mPassageVar = 3;
    mParRubArrondib = Cur("1823.07");
    mCumul[10] = Entier(2000);
    mCumul[11] = Entier(1500);
    mCumul[12] = Entier(1200);
    mCumul[13] = Entier(500);
    mCumul[15] = Entier(1000);
    mCumul[16] = Entier(500);
    mCumul[17] = Entier(100);
    mCumul[20] = Entier(400);
    mCumul[21] = Entier(200);
    mCumul[33] = Entier(200);
    mCumul[82] = Entier(50);
    mCumul[90] = Entier(100);
    mNBIRetenue = Entier(30);
    Ajoute({.cle = c.cle, .libelle = "Cotisation", .touv = Entier(10), .methode = c.methode});
    mElemRub[1] = Variant(c.cle);
    mElemCode[1] = c.code;
    mElemMontant[1] = c.montant;
    Acces::ElementsC(*this);
    ASSERT_EQ(mNbLignes, 1);
    EXPECT_EQ(mLigBaseOuv[1], c.base);
    EXPECT_EQ(mLigMontOuv[1], ArrondiCur(c.base.ToDouble() / 10, 2));
  }

  // Codes 36 and 37, other positions and items missing from the catalogue give no line.
  SetUp();
  mPassageVar = 3;
  Ajoute({.cle = "1350", .libelle = "Cotisation", .touv = Entier(10)});
  mElemRub[1] = Variant("1350");
  mElemCode[1] = 336;
  mElemMontant[1] = Entier(100);
  mElemRub[2] = Variant("1350");
  mElemCode[2] = 40;
  mElemMontant[2] = Entier(100);
  mElemRub[3] = Variant("1399");
  mElemCode[3] = 30;
  mElemMontant[3] = Entier(100);
  Acces::ElementsC(*this);
  EXPECT_EQ(mNbLignes, 0);

  // "PLF": a worker amount of 5.00 raised to the reference item's floor of 8.00, base and rate
  // cleared; an employer amount of 0 is never raised.
  SetUp();
  mPassageVar = 3;
  Ajoute({.cle = "1380",
          .libelle = "Plancher",
          .touv = Entier(10),
          .methode = "PL",
          .methode2 = "F",
          .baseref = "2601"});
  Ajoute({.cle = "2601", .libelle = "Bornes", .touv = Entier(8), .t3 = Entier(20)});
  mElemRub[1] = Variant("1380");
  mElemCode[1] = 322;
  mElemMontant[1] = Entier(50);
  Acces::ElementsC(*this);
  ASSERT_EQ(mNbLignes, 1);
  EXPECT_EQ(mLigMontOuv[1], Entier(8));
  EXPECT_EQ(mLigBaseOuv[1], z);
  EXPECT_EQ(mLigTauxOuv[1], z);
  EXPECT_EQ(mLigMontPat[1], z);

  // Item 1461 with an entered back-pay base of 300.00: its line on cell 20's base, then its
  // "Rappel " line on cells 46 and 67, whose base is added to cell 20.
  SetUp();
  mPassageVar = 3;
  Ajoute({.cle = "1461", .libelle = "PCME", .touv = Cur("11.10"), .tpat = Cur("30.65")});
  mElemRub[1] = Variant("1461");
  mElemCode[1] = 30;
  mElemMontant[1] = Entier(1000);
  mBaseRappel1461 = Entier(300);
  Acces::ElementsC(*this);
  EXPECT_EQ(LignesBase(), (std::vector<Vue>{{"1461", "PCME", Entier(1000), Entier(111)},
                                            {"1461", "Rappel PCME", Entier(300), Cur("33.30")}}));
  EXPECT_EQ(mLigMontPat[1], Cur("306.50"));
  EXPECT_EQ(mLigMontPat[2], Cur("91.95"));
  EXPECT_EQ(mCumul[20], Entier(1300));
  EXPECT_EQ(mTopRub1461, 1);
  EXPECT_EQ(mBaseRappel1461, z);
}

// The salary tax of item 147, by band of the year's amount (thresholds 7,491 and 2 x 7,491 - 22 =
// 14,960 when the item gives none; rates 4.25, 8.50 and 13.60 %); a standing element of item 147
// gets its line from it.
TEST_F(PassesTest, SalaryTaxByBandOfTheYearsAmount) {
  struct Case {
    const char* mensuel;
    Currency impot, taux, cellule163;
  };
  const Case cases[] = {
      // 6,000 x 4.25 / 1,200 = 21.25.
      {"500", Entier(21), Cur("4.25"), Entier(6000)},
      // (7,491 x 4.25 + 4,509 x 8.50) / 1,200 = 58.47; the effective rate 5.80 %.
      {"1000", Entier(58), Cur("5.8"), Entier(1000)},
      // (7,491 x 4.25 + 7,469 x 8.50 + 9,040 x 13.60) / 1,200 = 181.89.
      {"2000", Entier(182), Cur("9.1"), Entier(2000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mensuel);
    SetUp();
    Ajoute({.cle = "147",
            .libelle = "Taxe sur les salaires",
            .tpat = Cur("4.25"),
            .t3 = Cur("8.5"),
            .t4 = Cur("13.6"),
            .zo = 50});
    mNoRubrique = Variant(int32_t{147});
    LireRUBTab(mNoRubrique);
    EXPECT_EQ(CalcBaseAnnuelle(Cur(c.mensuel)), 0);
    EXPECT_EQ(mMontantPat, c.impot);
    EXPECT_EQ(mTauxPat, c.taux);
    EXPECT_EQ(mCumul[163], c.cellule163);
    EXPECT_EQ(mCumul[164], c.impot);
    EXPECT_EQ(mRubZO, 0);
  }

  SetUp();
  mPassageVar = 3;
  Ajoute({.cle = "147",
          .libelle = "Taxe sur les salaires",
          .tpat = Cur("4.25"),
          .t3 = Cur("8.5"),
          .t4 = Cur("13.6")});
  mElemRub[1] = Variant("147");
  mElemCode[1] = 30;
  mElemMontant[1] = Entier(1000);
  Acces::ElementsC(*this);
  ASSERT_EQ(mNbLignes, 1);
  EXPECT_EQ(mLigMontPat[1], Entier(58));
  EXPECT_EQ(mLigBasePat[1], Entier(1000));
}

// After its floor and ceiling an element's line takes the work-accident rate (cell 92) or, for an
// overtime element, the upper pass's overtime amount as its base.
TEST_F(PassesTest, StandingElementLineContinuation) {
  mPassageVar = 3;
  Ajoute({.cle = "1151", .libelle = "Accident du travail", .tpat = Cur("1.5"), .zp = 63});
  mElemRub[1] = Variant("1151");
  mElemCode[1] = 30;
  mElemMontant[1] = Entier(2000);
  Acces::ElementsC(*this);
  ASSERT_EQ(mNbLignes, 1);
  EXPECT_EQ(mLigMontPat[1], Entier(30));
  EXPECT_EQ(mLigMontOuv[1], Currency());
  EXPECT_EQ(mValRub114, Cur("1.5"));
  EXPECT_EQ(mCumul[92], Cur("1.5"));

  // Overtime element 1048: 400.00 of overtime at its third value of 25 %.
  SetUp();
  mPassageVar = 3;
  Ajoute({.cle = "1048", .libelle = "Heures supplémentaires", .t3 = Cur("0.25")});
  mHSJourMt1 = Entier(400);
  mElemRub[1] = Variant("1048");
  mElemCode[1] = 30;
  Acces::ElementsC(*this);
  ASSERT_EQ(mNbLignes, 1);
  EXPECT_EQ(mLigBaseOuv[1], Entier(400));
  EXPECT_EQ(mLigMontOuv[1], Entier(100));
}

}  // namespace
}  // namespace remuvax

namespace remuvax {
namespace {

// A titular's catalogue of contribution items at the 2026 rates, with coefficients 1 and an index
// salary of 1,969.11 (pension base, cell 20) plus a bonus of 300.00 (gross, cell 10;
// social-security base, cell 13).
class FonctionnairesTest : public PassesTest {
 public:
  void SetUp() override {
    PassesTest::SetUp();
    mStatut = 1;
    mCoefCharges1 = mCoefCharges2 = mCoefCharges4 = Entier(1);
    mEcartHebdoPct = Entier(100);
    mParRubArrondib = Cur("1823.07");
    Ajoute({.cle = "106", .libelle = "Maladie", .tpat = Cur("8.88"), .zp = 61});
    Ajoute({.cle = "109", .libelle = "Allocations familiales", .tpat = Cur("5.25"), .zp = 53});
    Ajoute({.cle = "120", .libelle = "Retenue CNRACL", .touv = Cur("11.10"), .tpat = Cur("37.65")});
    Ajoute(
        {.cle = "1207", .libelle = "CNRACL sur NBI", .touv = Cur("11.10"), .tpat = Cur("37.65")});
    Ajoute({.cle = "121", .libelle = "ATIACL", .tpat = Cur("0.40")});
    Ajoute({.cle = "131", .libelle = "FMFCL", .tpat = Cur("0.20")});
    Ajoute({.cle = "146", .libelle = "Retenue 146", .touv = Cur("2"), .tpat = Cur("1")});
    Ajoute({.cle = "1215", .libelle = "RAFP", .touv = Entier(5), .tpat = Entier(5)});
    Ajoute({.cle = "1216", .libelle = "RAFP CET", .touv = Entier(5), .tpat = Entier(5)});
    Ajoute({.cle = "124", .libelle = "Validation", .touv = Entier(5), .tpat = Entier(10)});
    mCumul[10] = Cur("2269.11");
    mCumul[11] = mCumul[20] = Cur("1969.11");
    mCumul[13] = Cur("2269.11");
  }

  // The line of `cle`, or null.
  int16_t NumeroLigne(const std::string& cle) const {
    for (int16_t n = 1; n <= mNbLignes; ++n) {
      if (mLigRub[n].ToText() == cle) return n;
    }
    return 0;
  }
};

TEST_F(FonctionnairesTest, StatusNineIsPricedAsATitularWithoutTheSocialSecurityLines) {
  struct Case {
    const char* nom;
    int16_t statut, code6;
    int16_t statutApres, code6Apres, sansPatronal;
    bool ligne106;
  };
  const Case cases[] = {
      {"titular", 1, 0, 1, 0, 0, true},
      {"status 9", 9, 0, 1, 6, 0, false},
      {"status 9 without employer pension share", 9, 2, 1, 6, 1, false},
      {"contract agent: no civil-servant line", 2, 0, 2, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nom);
    SetUp();
    mStatut = c.statut;
    mCodesTable2[6] = c.code6;
    // The pension lines are left out so that the flag they clear stays visible.
    mTopRub1461 = 1;
    Acces::Fonctionnaires(*this);
    EXPECT_EQ(mStatut, c.statutApres);
    EXPECT_EQ(mCodesTable2[6], c.code6Apres);
    EXPECT_EQ(mTopCNRACL, c.statut == 9 ? 1 : 0);
    EXPECT_EQ(mTopStatutConverti, c.statut == 9 ? 1 : 0);
    EXPECT_EQ(mTopSansPatronalCNRACL, c.sansPatronal);
    EXPECT_EQ(NumeroLigne("106") != 0, c.ligne106);
    EXPECT_EQ(NumeroLigne("109") != 0, c.ligne106);
  }
}

// Item 106 on cell 13 gives item 109 its employer base; without cell 13 neither is written.
TEST_F(FonctionnairesTest, FamilyAllowanceNeedsTheSocialSecurityEmployerBase) {
  Acces::Fonctionnaires(*this);
  // 2,269.11 x 8.88 % = 201.4969 -> 201.50; x 5.25 % = 119.1283 -> 119.13.
  const int16_t n106 = NumeroLigne("106");
  ASSERT_NE(n106, 0);
  EXPECT_EQ(mLigMontPat[n106], Cur("201.50"));
  EXPECT_EQ(mCumul[90], Cur("2269.11"));
  EXPECT_EQ(mCumul[61], -Cur("201.50"));
  const int16_t n109 = NumeroLigne("109");
  ASSERT_NE(n109, 0);
  EXPECT_EQ(mLigBasePat[n109], Cur("2269.11"));
  EXPECT_EQ(mLigMontPat[n109], Cur("119.13"));
  EXPECT_EQ(mCumul[53], -Cur("119.13"));
  EXPECT_EQ(mReportCharges2, Cur("14.13"));

  SetUp();
  mCumul[13] = Currency();
  Acces::Fonctionnaires(*this);
  EXPECT_EQ(NumeroLigne("106"), 0);
  EXPECT_EQ(NumeroLigne("109"), 0);
}

// Item 107 on the NBI is written when the index salary and the NBI exceed the month's minimum
// wage, or whatever the pay for code 4 = 5.
TEST_F(FonctionnairesTest, NBILineAboveTheMonthlyMinimumWage) {
  struct Case {
    const char* nom;
    const char* nbi;
    int16_t code4;
    bool ligne;
  };
  // Without item 1's value 4 the month's minimum wage is 39 x 11.88 x 52 / 12 = 2,007.72, kept to
  // the cent.
  const Case cases[] = {
      // 1,969.11 + 38.69 = 2,007.80 > 2,007.72 (not above 2,008, the wage rounded to the unit).
      {"just above the wage", "38.69", 0, true},
      // 1,969.11 + 38.61 = 2,007.72: not above.
      {"equal to the wage", "38.61", 0, false},
      {"equal to the wage, code 4 = 5", "38.61", 5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nom);
    SetUp();
    mParRubArrondib = Currency();
    mCoefOption = Cur("11.88");
    Ajoute({.cle = "107", .libelle = "Retenue CPA", .touv = Cur("3.20"), .zo = 55});
    mLibNBIMt1 = Cur(c.nbi);
    mCodesTable2[4] = c.code4;
    mTopRub1461 = 1;  // the pension lines are left out
    Acces::Fonctionnaires(*this);
    EXPECT_EQ(mCumul[85], Cur(c.nbi));
    const int16_t n = NumeroLigne("107");
    EXPECT_EQ(n != 0, c.ligne);
    if (n == 0) continue;
    // 38.69 x 3.20 % = 1.23808 -> 1.24; 38.61 x 3.20 % = 1.23552 -> 1.24.
    EXPECT_EQ(mLigMontOuv[n], Cur("1.24"));
    EXPECT_EQ(mCumul[55], Cur("1.24"));
  }
}

// A fractional coefficient 2 comes back unchanged after item 106 cleared it.
TEST_F(FonctionnairesTest, CoefficientTwoIsRestoredAsAnAmount) {
  mCoefCharges2 = Cur("0.5");
  mCodesTable2[4] = 6;  // with no element 1011 amount, item 106 is priced without coefficient 2
  Acces::Fonctionnaires(*this);
  EXPECT_EQ(NumeroLigne("106"), 0);
  EXPECT_EQ(mCoefCharges2, Cur("0.5"));
  // Item 109 is priced with it: 0 employer base from item 106, so no line either.
  EXPECT_EQ(NumeroLigne("109"), 0);
}

// Code 4 = 20 clears coefficients 1, 2 and 4 when the NBI line's turn comes, with or without an
// NBI, and they stay 0 for the rest of the pass: item 1061 (1041 + 20), written before, keeps its
// employer amount, 2,269.11 x 8.88 % = 201.4969 -> 201.50; item 1091 (1071 + 20), after, is priced
// at 5.25 x 0 x 0 = 0 and gives no line. Coefficient 3 is not touched.
TEST_F(FonctionnairesTest, Code4Of20ClearsCoefficients1And2And4ForTheRestOfThePass) {
  Ajoute({.cle = "1061", .libelle = "Maladie 20", .tpat = Cur("8.88"), .zp = 61});
  Ajoute({.cle = "1091", .libelle = "Allocations familiales 20", .tpat = Cur("5.25"), .zp = 53});
  mCoefCharges3 = Cur("0.5");
  mCodesTable2[4] = 20;
  mTopRub1461 = 1;  // the pension lines are left out
  Acces::Fonctionnaires(*this);
  const int16_t n1061 = NumeroLigne("1061");
  ASSERT_NE(n1061, 0);
  EXPECT_EQ(mLigMontPat[n1061], Cur("201.50"));
  EXPECT_EQ(NumeroLigne("1091"), 0);
  EXPECT_EQ(mCumul[53], Currency());
  EXPECT_EQ(mCoefCharges1, Currency());
  EXPECT_EQ(mCoefCharges2, Currency());
  EXPECT_EQ(mCoefCharges4, Currency());
  EXPECT_EQ(mCoefCharges3, Cur("0.5"));
}

TEST_F(FonctionnairesTest, AdditionalPensionBaseIsCappedAndNeverNegative) {
  struct Case {
    const char* nom;
    const char* primesAnnee;   // year-to-date gross above the index salary
    const char* declareAnnee;  // year-to-date cell 56
    const char* base;          // the month's base, cell 56
  };
  // Index salary to date: 1,969.11 + 5 x 1,969.11 = 11,814.66; cap 20 %: 2,362.932.
  const Case cases[] = {
      // Bonuses to date 300 + 1,500 = 1,800.00, of which 1,500.00 declared: 300.00.
      {"under the cap", "1500", "1500", "300"},
      // Bonuses to date 300 + 2,700 = 3,000.00 above the cap: 2,362.93 - 2,200.00 = 162.93.
      {"above the cap", "2700", "2200", "162.93"},
      // The cap already declared: 2,362.93 - 2,400.00 < 0 gives 0, and no line.
      {"cap already declared", "2700", "2400", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nom);
    SetUp();
    mTcc4[11] = Cur("1969.11") * Entier(5);
    mTcc4[10] = mTcc4[11] + Cur(c.primesAnnee);
    mTcc4[56] = Cur(c.declareAnnee);
    Acces::Fonctionnaires(*this);
    EXPECT_EQ(mCumul[56], Cur(c.base));
    EXPECT_LE(mBaseRAFPMois, mPlafondRAFP);
    EXPECT_EQ(mPlafondRAFP, Cur("2362.932"));
    const int16_t n = NumeroLigne("1215");
    if (Cur(c.base) == Currency()) {
      EXPECT_EQ(n, 0);
      continue;
    }
    ASSERT_NE(n, 0);
    const Currency cinqPourCent = ArrondiCur(Cur(c.base).ToDouble() * 0.05, 2);
    EXPECT_EQ(mLigMontOuv[n], cinqPourCent);
    EXPECT_EQ(mLigMontPat[n], cinqPourCent);
    EXPECT_EQ(mCumul[57], cinqPourCent);
    EXPECT_EQ(mCumul[58], -cinqPourCent);
  }
}

TEST_F(FonctionnairesTest, TimeSavingsBonusLineOnlyWithItsCell) {
  Acces::Fonctionnaires(*this);
  EXPECT_EQ(NumeroLigne("1216"), 0);
  SetUp();
  mCumul[187] = Entier(200);
  Acces::Fonctionnaires(*this);
  const int16_t n = NumeroLigne("1216");
  ASSERT_NE(n, 0);
  EXPECT_EQ(mLigMontOuv[n], Entier(10));
  EXPECT_EQ(mCumul[188], Entier(10));
  EXPECT_EQ(mCumul[189], -Entier(10));
}

TEST_F(FonctionnairesTest, ValidationCapital) {
  struct Case {
    const char* nom;
    const char* reste;
    Currency valRub124b;
    const char* base;
    const char* montant;
    const char* montantPat;
    const char* commentaire;
  };
  // Base 1,969.11 at 5 % and 10 %: 98.4555 -> 98.46 and 196.911 -> 196.91, 295.37 in all. The
  // amounts are written with the regional decimal comma, without trailing zeros.
  const Case cases[] = {
      {"more left than the month pays", "1000", Currency(), "1969.11", "98.46", "196.91",
       "Reste à valider 704,63  € sur 1500,5 €"},
      // 150.00 left: 150 x 5 / 15 = 50.00 and the rest, 100.00.
      {"the rest paid exactly in the proportion of the rates", "150", Currency(), "150", "50",
       "100", "Capital à valider de 1500,5 € soldé"},
      {"an odd rest split to the cent", "100.01", Currency(), "100.01", "33.34", "66.67",
       "Capital à valider de 1500,5 € soldé"},
      {"no employer share", "1000", Entier(-1), "1969.11", "98.46", "0",
       "Reste à valider 901,54  € sur 1500,5 €"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nom);
    SetUp();
    mCodesTable2[6] = 9;  // the employer lines on the pension base are left out
    mResteAValider = Cur(c.reste);
    mCapitalAValider = Cur("1500.50");
    mValRub124b = c.valRub124b;
    // Shares of 1 and 2: the employer rate is twice the worker rate, 10 %.
    mTabAgent[13] = Entier(1);
    mTabAgent[14] = Entier(2);
    mTopRub1461 = 1;
    mCumul[20] = Cur("1969.11");
    Acces::Fonctionnaires(*this);
    const int16_t n = NumeroLigne("124");
    ASSERT_NE(n, 0);
    EXPECT_EQ(mLigBaseOuv[n], Cur(c.base));
    EXPECT_EQ(mLigMontOuv[n], Cur(c.montant));
    EXPECT_EQ(mLigMontPat[n], Cur(c.montantPat));
    EXPECT_EQ(mCumul[23], Cur(c.montant));
    EXPECT_EQ(mCumul[25], Cur(c.montantPat));
    EXPECT_EQ(mCumul[124], Cur(c.montant) + Cur(c.montantPat));
    ASSERT_TRUE(mBulletin);
    EXPECT_EQ(mBulletin->mCommentaire, c.commentaire);
  }
}

// Code 6 = 5 clears the pension base at item 131: items 121 and 146 after it see 0.
TEST_F(FonctionnairesTest, EmployerLinesOnThePensionBase) {
  mCodesTable2[24] = 1;
  mTopRub1461 = 1;  // the pension lines are left out
  Acces::Fonctionnaires(*this);
  // 1,969.11 x 0.20 % = 3.94; x 0.40 % = 7.88; x 2 % = 39.38 and x 1 % = 19.69.
  EXPECT_EQ(mLigMontPat[NumeroLigne("131")], Cur("3.94"));
  EXPECT_EQ(mLigMontPat[NumeroLigne("121")], Cur("7.88"));
  EXPECT_EQ(mCumul[83], Cur("1969.11"));
  EXPECT_EQ(mLigMontOuv[NumeroLigne("146")], Cur("39.38"));
  EXPECT_EQ(mLigMontPat[NumeroLigne("146")], Cur("19.69"));

  SetUp();
  mCodesTable2[24] = 1;
  mCodesTable2[6] = 5;
  mTopRub1461 = 1;
  Acces::Fonctionnaires(*this);
  EXPECT_EQ(mCumul[20], Currency());
  EXPECT_EQ(NumeroLigne("131"), 0);
  EXPECT_EQ(NumeroLigne("121"), 0);
  EXPECT_EQ(NumeroLigne("146"), 0);
  EXPECT_EQ(mCumul[83], Currency());
}

TEST_F(FonctionnairesTest, PensionOnTheIndexSalaryAndTheNBI) {
  struct Case {
    const char* nom;
    const char* nbi;
    const char* heures;  // entered weekly hours against a reference of 35
    const char *base, *montant, *basePat, *montantPat;
  };
  const Case cases[] = {
      // 1,969.11 x 11.10 % = 218.5712 -> 218.57; x 37.65 % = 741.3699 -> 741.37.
      {"index salary", "0", "0", "1969.11", "218.57", "1969.11", "741.37"},
      // 46.15 of NBI out of the base: 1,922.96 x 11.10 % = 213.4486 -> 213.45, x 37.65 % =
      // 723.9944 -> 723.99.
      {"with NBI", "46.15", "0", "1922.96", "213.45", "1922.96", "723.99"},
      // 28 hours entered: (35 - 28) / 35 = 20 % of the base for the employer: 393.82 x 37.65 % =
      // 148.2732 -> 148.27.
      {"hours under the reference", "0", "28", "1969.11", "218.57", "393.82", "148.27"},
      // 40 hours: a negative percentage becomes 0, no employer share.
      {"hours above the reference", "0", "40", "1969.11", "218.57", "0", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nom);
    SetUp();
    Ajoute({.cle = "120",
            .libelle = "Retenue CNRACL",
            .touv = Cur("11.10"),
            .tpat = Cur("37.65"),
            .t4 = Entier(2)});
    mNBIRetenue = Cur(c.nbi);
    mRefHebdo = Entier(35);
    mValRub1209 = Cur(c.heures);
    Acces::Pension(*this);
    const int16_t n = NumeroLigne("120");
    ASSERT_NE(n, 0);
    EXPECT_EQ(mLigBaseOuv[n], Cur(c.base));
    EXPECT_EQ(mLigMontOuv[n], Cur(c.montant));
    EXPECT_EQ(mLigBasePat[n], Cur(c.basePat));
    EXPECT_EQ(mLigMontPat[n], Cur(c.montantPat));
    EXPECT_EQ(mCumul[46], Cur(c.montant));
    EXPECT_EQ(mCumul[67], -Cur(c.montantPat));
    EXPECT_EQ(mTauxCNRACL, Cur("11.10"));
    if (Cur(c.heures) > Entier(35)) {
      EXPECT_EQ(mEcartHebdoPct, Currency());
    }
    const int16_t nbi = NumeroLigne("1207");
    EXPECT_EQ(nbi != 0, Cur(c.nbi) != Currency());
    if (nbi == 0) continue;
    // 46.15 x 11.10 % = 5.1226 -> 5.12; x 37.65 % = 17.3754 -> 17.38.
    EXPECT_EQ(mCumul[177], Cur("46.15"));
    EXPECT_EQ(mCumul[178], Cur("5.12"));
    EXPECT_EQ(mCumul[179], -Cur("17.38"));
  }

  // Hours entered without reference hours: the employer share stays whole rather than dividing by
  // zero.
  SetUp();
  Ajoute({.cle = "120",
          .libelle = "Retenue CNRACL",
          .touv = Cur("11.10"),
          .tpat = Cur("37.65"),
          .t4 = Entier(2)});
  mValRub1209 = Entier(28);
  Acces::Pension(*this);
  EXPECT_EQ(mEcartHebdoPct, Entier(100));
  EXPECT_EQ(mLigMontPat[NumeroLigne("120")], Cur("741.37"));
}

// With code 24 = 1 the first standing element of sub-code 5 (characters 2 and 3 of its code) on
// item 120 joins the pension base and is consumed; the scan stops there. A second element of 50.00
// with code 35 shows where it stopped.
TEST_F(FonctionnairesTest, PensionBaseTakesTheFirstElementOfSubCode5) {
  struct Case {
    const char* nom;
    int16_t code;
    const char* base;     // cell 20 and the base of line 120
    const char* montant;  // line 120 at 11.10 %
    bool premierPris;
  };
  const Case cases[] = {
      // 1,969.11 + 100.00; 2,069.11 x 11.10 % = 229.6712 -> 229.67.
      {"two-digit code 35", 35, "2069.11", "229.67", true},
      {"three-digit code 305", 305, "2069.11", "229.67", true},
      // Sub-code 50, and a one-digit code has none: the second element is taken, 1,969.11 +
      // 50.00; 2,019.11 x 11.10 % = 224.1212 -> 224.12.
      {"code 350", 350, "2019.11", "224.12", false},
      {"one-digit code 5", 5, "2019.11", "224.12", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nom);
    SetUp();
    mCodesTable2[24] = 1;
    mElemRub[1] = Variant(int32_t{120});
    mElemCode[1] = c.code;
    mElemMontant[1] = Entier(100);
    mElemRub[2] = Variant(int32_t{120});
    mElemCode[2] = 35;
    mElemMontant[2] = Entier(50);
    Acces::Pension(*this);
    EXPECT_EQ(mCumul[20], Cur(c.base));
    EXPECT_EQ(mLigBaseOuv[NumeroLigne("120")], Cur(c.base));
    EXPECT_EQ(mLigMontOuv[NumeroLigne("120")], Cur(c.montant));
    EXPECT_EQ(mElemMontant[1], c.premierPris ? Currency() : Entier(100));
    EXPECT_EQ(mElemCode[1], c.premierPris ? 0 : c.code);
    EXPECT_EQ(mElemMontant[2], c.premierPris ? Entier(50) : Currency());
  }
}

TEST_F(FonctionnairesTest, Surcharge) {
  struct Case {
    const char* nom;
    Currency t4;
    const char* quotite;
    const char* montant;  // the surcharge line's amount; 0: no line
  };
  // Index 400 in employee entry 6: 1,969.11 at (value 4 x (100 - working time) / 100) %.
  const Case cases[] = {
      // 80 % time at value 4 of 16.85: 3.37 %, 1,969.11 x 3.37 % = 66.359 -> 66.36.
      {"80 % time", Cur("16.85"), "80", "66.36"},
      {"no value 4", Currency(), "80", "0"},
      {"full time", Cur("16.85"), "100", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nom);
    SetUp();
    Ajoute({.cle = "1208", .libelle = "Surcotisation", .t4 = c.t4});
    mTabAgent[6] = Entier(400);
    mTabAgent[23] = Cur(c.quotite);
    mIndice100Charges = Cur("5907.34");
    mValRub9000 = Cur(c.quotite);
    Acces::Pension(*this);
    const int16_t n = NumeroLigne("1208");
    EXPECT_EQ(n != 0, Cur(c.montant) != Currency());
    // Cell 46 holds items 120 and 1208, each once.
    EXPECT_EQ(mCumul[46], Cur("218.57") + Cur(c.montant));
    if (n == 0) continue;
    EXPECT_EQ(mLigMontOuv[n], Cur(c.montant));
    EXPECT_EQ(mCumul[59], Cur("1969.11"));
    EXPECT_EQ(mCumul[60], Cur(c.montant));
    // 3.37 + 11.10 x 1,969.11 / 1,969.11 = 14.47.
    EXPECT_EQ(mLigLibelle[n], "Surcotisation ( 14,47% )");
  }
}

}  // namespace
}  // namespace remuvax
