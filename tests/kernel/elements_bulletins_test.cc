// The standing elements' walk on whole payslips of the small employer's database (SQLite and
// MariaDB), as the loader fills the table: the full-time civil servant at index 582 (line 10 is
// 582 x 5907.34 / 1200 = 2865.06 without elements) holds 4500 and 4510, and the test adds its own.
#include <memory>
#include <string>

#include "gtest/gtest.h"

#include "driver/calc.h"
#include "fixtures/employer.h"
#include "fixtures/fixture.h"
#include "reference/bulletin.h"
#include "runtime/cle_rubrique.h"
#include "runtime/db/base_donnees.h"
#include "testing/db_support.h"
#include "testing/rubriques_fixture.h"

namespace remuvax {
namespace {

namespace employer = fixtures::employer;
using fixtures::FieldValue;
using fixtures::Fixture;
using testing::Cur;

constexpr int kSitu = employer::kFullTimeCivilServant;

class ElementsBulletinsTest : public testing::DbTest, public Calc {
 protected:
  // What the upper pass leaves, read before the later passes consume it.
  struct ApresHaut {
    int16_t codeTable2_4 = 0;
    Currency colonne22, valRub2905, valRub2906;
  };
  int16_t Calcule_Haut() override {
    const int16_t code = Calc::Calcule_Haut();
    haut_.codeTable2_4 = mCodesTable2[4];
    haut_.colonne22 = mTabAgent[22];
    haut_.valRub2905 = mValRub2905;
    haut_.valRub2906 = mValRub2906;
    return code;
  }
  ApresHaut haut_;

  static void Item(Fixture& f, const char* cle, const char* libelle, FieldValue t4 = nullptr,
                   FieldValue prev = nullptr) {
    testing::Rubrique(f, cle, libelle, {{"T4_E", t4}, {"PREV_E", prev}});
  }
  static void Methode(Fixture& f, const char* cle, const char* texte) {
    f.Add("QIRGPRUBMETH", {{"IDENTREPRISE", employer::kEnterprise},
                           {"CLERUB", cle},
                           {"NORDRE", 1},
                           {"METHODE", texte}});
  }
  static void Element(Fixture& f, const char* cle, const char* valeur, const char* methode) {
    f.Add("QIRGPRUBAGENT",
          {{"IDSITU", kSitu}, {"RUB", cle}, {"VALEUR", valeur}, {"METH", methode}});
  }

  void Charge(const Fixture& f) {
    LoadFixture(f);
    mBaseDonnees = std::make_shared<BaseDonnees>();
    database().Configure(*mBaseDonnees);
    SetPeriod(static_cast<int16_t>(employer::kOpenPeriod));
    SetSitu(kSitu);
  }

  Currency MontantLigne(const std::string& rubrique) {
    for (int n = 1; n <= mNbLignes; ++n) {
      if (mLigRub[n].ToText() == rubrique) return mLigMontOuv[n];
    }
    ADD_FAILURE() << "no line " << rubrique;
    return Currency();
  }
  bool ALigne(const std::string& rubrique) {
    for (int n = 1; n <= mNbLignes; ++n) {
      if (mLigRub[n].ToText() == rubrique) return true;
    }
    return false;
  }
  std::string Commentaire() const { return mBulletin ? mBulletin->mCommentaire : ""; }
};

// Item 2905 above its ceiling on an employee with three elements: the loader's unused slots hold
// the text "0", which is a free slot, so the excess finds one. Ceiling (value 4) 100: 2905 keeps
// 100.00, a 2906 element of 150 - 100 = 50.00 is queued and paid, option digit 4 becomes 26.
TEST_P(ElementsBulletinsTest, CappedItemFindsAFreeLoadedSlot) {
  Fixture f = Fixture::Employer();
  Item(f, "2905", "Prime plafonnée", Currency::FromInt(10000), Currency::FromInt(5000));
  Item(f, "2906", "Prime au-delà du plafond");
  Item(f, "115A", "Part 115A");
  Element(f, "2905", "150", "0");
  Charge(f);

  ASSERT_EQ(Calcul(false), 0) << GetMessageErreur();
  EXPECT_EQ(Commentaire().find("éléments permanents"), std::string::npos) << Commentaire();
  EXPECT_EQ(haut_.valRub2905, Cur("100"));
  EXPECT_EQ(haut_.valRub2906, Cur("50"));
  EXPECT_EQ(haut_.codeTable2_4, 26);
  EXPECT_EQ(MontantLigne("2905"), Cur("100"));
  EXPECT_EQ(MontantLigne("2906"), Cur("50"));
}

// A "PARAM=" clause whose index lies outside 0..40 (3, 99: T(99)) is ignored, logged with its item
// and clause and added to the payslip's messages, and the clause beside it applies (T(22) := 7); an
// element whose clause has no value fails alone, said in the messages. The walk goes on to the
// later element 6 = 6000 (method 42: the value of index 100). Line 10: 582 x 6000 / 1200 = 2910.00,
// where stopping at the first clause left 582 x 5907.34 / 1200 = 2865.06.
TEST_P(ElementsBulletinsTest, OutOfRangeParamClauseIsIgnoredAndTheWalkGoesOn) {
  Fixture f = Fixture::Employer();
  Item(f, "1983", "Profil de cotisation");
  Methode(f, "1983", "PARAM=399=5;322=7");
  Item(f, "1984", "Profil incomplet");
  Methode(f, "1984", "PARAM=210=");
  // Under method 42, 1985 and 1986 name item 198 followed by their value: 1983 and 1984.
  Item(f, "1985", "Profil 1983");
  Item(f, "1986", "Profil 1984");
  Element(f, "1985", "3", "Z");
  Element(f, "1986", "4", "Z");
  Element(f, "6", "6000", "Z");
  Charge(f);

  ASSERT_EQ(Calcul(false), 0) << GetMessageErreur();
  EXPECT_EQ(MontantLigne("10"), Cur("2910.00"));
  EXPECT_EQ(haut_.colonne22, Cur("7"));
  const std::string commentaire = Commentaire();
  const std::string ignoree = "ignoré dans la méthode de la rubrique 1983 : 399=5";
  EXPECT_NE(commentaire.find(ignoree), std::string::npos) << commentaire;
  EXPECT_NE(ReadLog().find(ignoree), std::string::npos);
  EXPECT_NE(commentaire.find("Paramètre sans valeur dans la méthode de la rubrique 1984 : 210="),
            std::string::npos)
      << commentaire;
}

// A "PARAM=" clause that makes the working time T(23) negative is applied as the method says, and
// said as a negative working time of the situation is: at level 0 and in the payslip's messages.
TEST_P(ElementsBulletinsTest, NegativeWorkingTimeFromAParamClauseIsSaid) {
  Fixture f = Fixture::Employer();
  Item(f, "1983", "Profil de cotisation");
  Methode(f, "1983", "PARAM=323=-10");
  Item(f, "1985", "Profil 1983");
  Element(f, "1985", "3", "Z");
  Charge(f);

  ASSERT_EQ(Calcul(false), 0) << GetMessageErreur();
  EXPECT_LT(MontantLigne("10"), Currency());
  const std::string texte = "Situation " + std::to_string(mIdSitu) +
                            " : temps rémunéré négatif (PARAM=323=-10 de la rubrique 1983), le "
                            "traitement est calculé sur ce temps";
  EXPECT_NE(Commentaire().find(texte), std::string::npos) << Commentaire();
  EXPECT_NE(ReadLog().find("++ERREUR++ " + texte), std::string::npos) << ReadLog();
}

REMUVAX_DB_TEST_SUITE(ElementsBulletinsTest);

}  // namespace
}  // namespace remuvax
