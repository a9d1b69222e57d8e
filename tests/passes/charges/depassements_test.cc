// Item keys and amounts too large for the integer fields they reach, through the whole driver on
// the small employer's database (SQLite and MariaDB): a conversion that overflows stops with error
// 6 ("Dépassement de capacité") where the pass's error rule says so, never with a key wrapped onto
// another item or a conversion the sanitizers of the test build would reject.
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"

#include "driver/calc.h"
#include "fixtures/employer.h"
#include "fixtures/fixture.h"
#include "runtime/db/base_donnees.h"
#include "runtime/engine_context.h"
#include "testing/db_support.h"

namespace remuvax {
namespace {

namespace employer = fixtures::employer;
using fixtures::Fixture;

constexpr int kAilleurs = 999;  // a situation that does not exist: rows parked there are not read

class DepassementsTest : public testing::DbTest, public Calc {
 protected:
  // A pay item of the commune at `position`, without rates.
  static void Item(Fixture& f, const std::string& cle, const char* position) {
    f.Add("QIRGPRUB", {{"IDENTREPRISE", employer::kEnterprise},
                       {"CLERUB", cle},
                       {"LIBELLE", "Rubrique " + cle},
                       {"POSRUB", position},
                       {"IDTYPMONTANT", "N"},
                       {"VERSEXCEPTDSN", 0}});
  }

  void Prepare(const Fixture& f, int situ) {
    LoadFixture(f);
    mBaseDonnees = std::make_shared<BaseDonnees>();
    database().Configure(*mBaseDonnees);
    SetPeriod(static_cast<int16_t>(employer::kOpenPeriod));
    SetSitu(situ);
  }

  int64_t LignesStockees(int situ) {
    RowSet rs = Query("SELECT COUNT(*) FROM QIRGPLIGNES WHERE IDSITU = " + std::to_string(situ));
    return rs.Get(0).IsNull() ? 0 : static_cast<int64_t>(rs.Get(0).ToDouble());
  }

  // The pass's error text names error 6 after the item and the procedure.
  static bool Depassement(const std::string& texte) {
    return texte.find("\r\nDépassement de capacité") != std::string::npos;
  }
};

// A code-322 element (method "F" of position C) takes its item as a 16-bit number: item 65640 would
// wrap onto item 104 (65,640 - 65,536) and its 777.00 replace item 104's base. The number
// overflows instead, the contributions pass stops with its code and text, no lower pass runs and a
// payslip with update stores nothing.
TEST_P(DepassementsTest, ElementKeyAbove16BitsStopsTheContributionsPass) {
  Fixture f = Fixture::Employer();
  Item(f, "65640", "C");
  f.Add("QIRGPRUBAGENT",
        {{"IDSITU", employer::kContractAgent}, {"RUB", "65640"}, {"VALEUR", "777"}, {"METH", "F"}});
  Prepare(f, employer::kContractAgent);
  const int64_t avant = LignesStockees(employer::kContractAgent);
  for (bool miseAJour : {false, true}) {
    SCOPED_TRACE(miseAJour ? "with update" : "preview");
    EXPECT_EQ(Calcul(miseAJour), kCodeErreurPasseCharges);
    const std::string texte = GetMessageErreur();
    EXPECT_EQ(texte.rfind("Erreur Calcule_Charges \r\n", 0), 0u) << texte;
    EXPECT_TRUE(Depassement(texte)) << texte;
    EXPECT_EQ(mBaseElem104, Currency());
  }
  EXPECT_EQ(LignesStockees(employer::kContractAgent), avant);
}

// Long numeric keys and large amounts, entered for the month or standing, each added alone to the
// full-time civil servant's month: the payslip is computed, or error 6 is reported by the pass
// whose integer field the value reaches, as that pass reports errors; nothing else.
TEST_P(DepassementsTest, LongNumericKeysAndLargeAmounts) {
  struct Case {
    const char* nom;
    bool variable;  // an entered variable, else a standing element
    std::string cle;
    const char* valeur;   // MONT_E, or the element's VALEUR
    const char* methode;  // the element's METH ("F": position C, else B)
    int16_t code;         // what Calcul returns
    bool depassement;     // error 6 reported: the pass's text, or the upper pass's trapped error
  };
  const Case cases[] = {
      // The family key of an item no 32-bit number holds is no family's: the standard line (the
      // keys are 5 characters, so such a number is written with an exponent).
      {"entered 9E+20", true, "9E+20", "100", "", 0, false},
      {"entered 99999", true, "99999", "100", "", 0, false},
      {"entered amount of 900 billion", true, "4600", "900000000000", "", 0, false},
      // Code 322: the item switch's 16-bit number.
      {"standing 9E+19 of method F", false, "9E+19", "777", "F", kCodeErreurPasseCharges, true},
      {"standing 99998 of method F", false, "99998", "777", "F", kCodeErreurPasseCharges, true},
      {"standing 32767 of method F", false, "32767", "777", "F", 0, false},
      {"standing 99997 of method 0", false, "99997", "777", "0", 0, false},
      // Method 42 ("Z") of item 1718 keeps the whole part of the amount as a 32-bit number: the
      // upper pass reports the overflow and goes on.
      {"standing 1718 of 900 billion, method Z", false, "1718", "900000000000", "Z", 0, true},
  };
  Fixture f = Fixture::Employer();
  const int situ = employer::kFullTimeCivilServant;
  int id = 100;
  for (const Case& c : cases) {
    if (c.variable) {
      if (c.cle != "4600") Item(f, c.cle, "B");
      f.Add("QIRGPVARIABLES", {{"ID", id++},
                               {"IDSITU", kAilleurs},
                               {"IDENTREPRISE", employer::kEnterprise},
                               {"NRUBRIQUE", c.cle},
                               {"NORDRE", 1},
                               {"PDEBUT", "2026-06-01"},
                               {"PFIN", "2026-06-30"},
                               {"MONT_E", c.valeur}});
    } else {
      Item(f, c.cle, std::string(c.methode) == "F" ? "C" : "B");
      f.Add("QIRGPRUBAGENT",
            {{"IDSITU", kAilleurs}, {"RUB", c.cle}, {"VALEUR", c.valeur}, {"METH", c.methode}});
    }
  }
  Prepare(f, situ);
  id = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nom);
    Exec("UPDATE QIRGPVARIABLES SET IDSITU = " + std::to_string(kAilleurs) + " WHERE ID >= 100");
    Exec("UPDATE QIRGPRUBAGENT SET IDSITU = " + std::to_string(kAilleurs) +
         " WHERE RUB IN ('9E+19', '99998', '32767', '99997', '1718')");
    if (c.variable) {
      Exec("UPDATE QIRGPVARIABLES SET IDSITU = " + std::to_string(situ) +
           " WHERE ID = " + std::to_string(id++));
    } else {
      Exec("UPDATE QIRGPRUBAGENT SET IDSITU = " + std::to_string(situ) + " WHERE RUB = '" + c.cle +
           "'");
    }
    Context().last_error.clear();
    EXPECT_EQ(Calcul(false), c.code) << GetMessageErreur();
    EXPECT_EQ(Depassement(GetMessageErreur()), c.depassement) << GetMessageErreur();
  }
}

REMUVAX_DB_TEST_SUITE(DepassementsTest);

}  // namespace
}  // namespace remuvax
