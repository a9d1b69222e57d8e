// The contributions and lower passes on a small catalogue held in memory: their frames (opening,
// closing, error mode, the lower pass's kernel calls), the gross salary line and the
// social-security bases, and the two resets over every field of the passes.
#include "passes/passe_charges.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "driver/calc.h"
#include "reference/rubriques_col.h"
#include "runtime/engine_context.h"
#include "runtime/log.h"
#include "testing/test_env.h"

namespace remuvax {

inline void PrintTo(const Currency& c, std::ostream* os) {
  *os << c.ToString();
}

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
};

namespace {

using testing::Cur;
using Acces = PasseChargesTestAccess;

Currency Entier(int64_t n) {
  return Currency::FromInt(n);
}

// One catalogue item; values as the calculation reads them (LireRUBTab divides the stored ones by
// 100).
struct Item {
  std::string cle;
  std::string libelle;
  Currency t3{};
  Currency t4{};
  int zo = 0;
  std::string bcot = "000000000000000";
  std::string ttype = "N";
  Currency tpat{};
  int16_t rublie = 0;
};

class PassesTest : public ::testing::Test, public Calc {
 public:
  void SetUp() override {
    dir_ = testing::MakeTempDir("passes");
    InitLog(dir_ + "/passes.log");
    Context().last_error.clear();
    InitVariablesGlobalesCalc();
    mRubriques = std::make_shared<RubriquesCol>();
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

  std::string Log() const { return testing::ReadFile(dir_ + "/passes.log"); }

  // Adds or replaces a catalogue item.
  void Ajoute(const Item& i) {
    auto rub = mRubriques->RubriqueGet(i.cle);
    if (!rub) {
      rub = std::make_shared<Rubrique>();
      rub->CLERUB = i.cle;
      mRubriques->AjouteRubrique(rub);
    }
    rub->libelle = i.libelle;
    rub->T3 = i.t3 * Entier(100);
    rub->T4 = i.t4 * Entier(100);
    rub->TPAT = i.tpat * Entier(100);
    rub->ZO = Entier(i.zo);
    rub->BCOT = i.bcot;
    rub->TTYPE = i.ttype;
    rub->RUBLIE = i.rublie;
  }

  // Writes a pay line of `cle` as an earlier pass does.
  void Ligne(const char* cle, const char* montant) {
    mNoRubrique = Variant(std::string(cle));
    LireRUBTab(mNoRubrique);
    mMontant = Cur(montant);
    EcritLigne();
  }

  struct Vue {
    std::string cle;
    std::string libelle;
    Currency base;
    Currency montant;
    friend bool operator==(const Vue&, const Vue&) = default;
    friend std::ostream& operator<<(std::ostream& os, const Vue& v) {
      return os << v.cle << " \"" << v.libelle << "\" " << v.base.ToString() << " "
                << v.montant.ToString();
    }
  };
  std::vector<Vue> Lignes(int16_t depuis = 1) const {
    std::vector<Vue> v;
    for (int16_t n = depuis; n <= mNbLignes; ++n) {
      v.push_back({mLigRub[n].ToText(), mLigLibelle[n], mLigBaseOuv[n], mLigMontOuv[n]});
    }
    return v;
  }

  std::string dir_;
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

  EXPECT_EQ(Lignes(3), (std::vector<Vue>{{"99", "Salaire Brut", Currency(), Cur("2269.11")}}));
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
       "Erreur Calcule_Charges \r\nRubrique 99\r\n Fonction getgroupeArt\r\n", kDerniereLigne},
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
       "Erreur Calcule_Bas \r\nRubrique 1210\r\n Fonction FonctionWrite_5\r\n", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.passe);
    SetUp();
    c.prepare();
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

  EXPECT_EQ(mNbLignes, 1);
  EXPECT_EQ(mTabAgent6, Entier(400));
  EXPECT_EQ(mNumTravailNoyauBas2, 1);
  EXPECT_EQ(mTotalMontantOuv, Currency());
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
    EXPECT_EQ(Lignes(3), c.lignes);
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
          .t3 = Entier(80),
          .t4 = Entier(70),
          .tpat = Entier(99999)});
  Ligne("10", "1969.11");
  Ligne("2908", "40");
  Ligne("2908", "2.50");
  mRubAvantage = Variant(int32_t{8801});
  mMtTravailHautCharges1 = Entier(3);
  mVarRub[1] = Variant("115A");
  mVarBase[1] = Entier(10);

  Acces::SalaireBrut(*this);

  EXPECT_EQ(Lignes(4), (std::vector<Vue>{{"8801", "Avantage logement", Cur("2011.61"), Entier(210)},
                                         {"99", "Salaire Brut", Currency(), Cur("2221.61")}}));
  EXPECT_EQ(mCumul[32], Entier(210));
  // Cell 3 leaves the benefit out.
  EXPECT_EQ(mCumul[3], Cur("2011.61"));
  EXPECT_EQ(mVarBase[1], Cur("52.50"));

  // An item key that is not a number gets no line, and the pass goes on.
  SetUp();
  mRubAvantage = Variant("88A");
  Acces::SalaireBrut(*this);
  EXPECT_EQ(Lignes(), (std::vector<Vue>{{"99", "Salaire Brut", Currency(), Currency()}}));
  EXPECT_NE(Log().find("++ERREUR++ Avantage en nature logement : la rubrique 88A"),
            std::string::npos);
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
      // Carried to the lower pass.
      cur("mReportCharges8", mReportCharges8),
      cur("mReportCharges18", mReportCharges18),
      cur("mIndice100Charges", mIndice100Charges),
      cur("mMtTravailChargesBas3", mMtTravailChargesBas3),
      cur("mNBIRetenue", mNBIRetenue),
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

}  // namespace
}  // namespace remuvax
