/*
 * Tests the allowance withholding computation. calcIJPAS on clsIJSS_PAS scales a base by the days
 * of a payment period that fall within dureePas days of a reference date. clsIJSSCol::LoadIJSS
 * reads one situation's allowance lines for a month from QIRGPIJ, QIRGPIJDETAIL and QIRGPIJTYPE,
 * and takes each line's duration and label from the catalogue entry for its type's CLERUBPAS.
 * getIJSS_PAS then groups the lines by that item, and each load replaces what the previous one
 * left.
 */
#include "reference/ijss.h"

#include <memory>
#include <string>

#include "gtest/gtest.h"

#include "fixtures/fixture.h"
#include "runtime/vb_date.h"
#include "testing/db_support.h"

namespace remuvax {
namespace {

using fixtures::Fixture;
using testing::DbTest;

// Parses a decimal literal into Currency and dereferences the result, so every text given here
// must be one that Currency::Parse accepts.
Currency C(const char* text) { return *Currency::Parse(text); }

TEST(IjssPasTest, WithholdingDaysAtTheBoundaries) {
  const double ref = DateSerial(2026, 6, 1);
  struct Case {
    int duree;
    double debut, fin;
    const char* base;
    const char* subject;
    int deducted;
  } cases[] = {
      {29, ref, ref + 29, "300", "300", 0},           // ends on the last subject day
      {28, ref, ref + 29, "300", "280", 2},           // one day more: two days deducted
      {28, ref + 29, ref + 29, "300", "0", 0},        // starts after the duration
      {29, ref + 29, ref + 35, "70", "0", 7},         // starts on the last subject day
      {0, ref, ref, "50", "50", 0},                   // same-day line with no duration
      {0, ref, ref + 4, "50", "0", 5},                // every day deducted
      {29, ref + 10, ref + 30, "100", "90.4762", 2},  // rounded to four places
  };
  for (const Case& c : cases) {
    clsIJSS_PAS g;
    g.dtReference = ref;
    g.dureePas = static_cast<int16_t>(c.duree);
    g.dtDebutPeriode = c.debut;
    g.dtFinPeriode = c.fin;
    g.base = C(c.base);
    // The cases bear out this rule, where last is ref + duree. A period starting after last gives
    // 0 with no deducted days, and one ending on or before last keeps the whole base. Otherwise
    // fin - last + 1 days are deducted and the base is scaled by the days left out of fin - debut
    // + 1. In the last case there are 21 days and 30 - 29 + 1 = 2 are deducted, so 100 × 19 / 21 =
    // 90.476190… is kept as 90.4762.
    g.calcIJPAS();
    SCOPED_TRACE(std::to_string(c.duree) + " " + c.base);
    EXPECT_EQ(g.mtPAs, C(c.subject));
    EXPECT_EQ(g.nbJoursProrata, c.deducted);
    EXPECT_EQ(g.messageProrata,
              c.deducted ? "(" + std::to_string(c.deducted) + " jours déduits)" : "");
  }
}

class IjssColTest : public DbTest {
 protected:
  void Allowance(Fixture& f, int id, int situ, int annee, int mois, const char* reference) {
    f.Add("QIRGPIJ", {{"ID", id},
                      {"IDSITU", situ},
                      {"ANNEEPAIE", annee},
                      {"MOISPAIE", mois},
                      {"REFERENCE", reference}});
  }
  void Line(Fixture& f, int ij, int type, const char* debut, const char* fin, const char* montant) {
    f.Add("QIRGPIJDETAIL", {{"IDIJ", ij},
                            {"IDIJTYPE", type},
                            {"VERSEMENTDEB", debut},
                            {"VERSEMENTFIN", fin},
                            {"MONTANT", montant}});
  }
  // For situation 7, allowances 1 and 2 fall in pay month 5, allowance 3 in month 6 and allowance
  // 4 in month 0, while allowance 5 belongs to situation 8. Allowance 2 has one line of each type.
  Fixture Base() {
    Fixture f;
    f.Add("QIRGPIJTYPE", {{"ID", 1},
                          {"LIBELLE", "Maladie"},
                          {"CLERUBPUBLIC", "980PU"},
                          {"CLERUBPRIVE", "980PP"},
                          {"CLERUBPAS", "981"}});
    f.Add("QIRGPIJTYPE", {{"ID", 2},
                          {"LIBELLE", "Accident d'un jour"},
                          {"CLERUBPUBLIC", "982PU"},
                          {"CLERUBPRIVE", "982PP"},
                          {"CLERUBPAS", "983"}});
    Allowance(f, 1, 7, 2026, 5, "2026-05-01");  // paid in June
    Line(f, 1, 1, "2026-05-01", "2026-05-31", "310");
    Allowance(f, 2, 7, 2026, 5, "2026-04-01");
    Line(f, 2, 1, "2026-05-01", "2026-05-10", "100");
    Line(f, 2, 2, "2026-05-01", "2026-05-01", "10");
    Allowance(f, 3, 7, 2026, 6, "2026-06-01");  // July
    Line(f, 3, 1, "2026-06-01", "2026-06-30", "300");
    Allowance(f, 4, 7, 2026, 0, "2026-01-01");  // January
    Line(f, 4, 1, "2026-01-01", "2026-01-10", "40");
    Allowance(f, 5, 8, 2026, 5, "2026-05-01");  // another situation
    Line(f, 5, 1, "2026-05-01", "2026-05-31", "999");
    return f;
  }
  // Only the year and month are set. The tests show LoadIJSS reading the allowances whose MOISPAIE
  // is one less than MM.
  static Periode Mois(int mm) {
    Periode p;
    p.AA = 2026;
    p.MM = static_cast<int16_t>(mm);
    return p;
  }
  // The catalogue holds only rubric 981, so type 2's item 983 gets no label and duration 0. TPAT
  // sets the duration: 6050 gives 60 and 100 gives 1.
  static RubriquesCol Catalogue(const char* tpat) {
    RubriquesCol rubs;
    auto r = std::make_shared<Rubrique>();
    r->CLERUB = "981";
    r->libelle = "PAS sur IJ";
    r->TPAT = C(tpat);
    rubs.AjouteRubrique(r);
    return rubs;
  }
  clsIJSSCol col_;
};

TEST_P(IjssColTest, LoadsTheMonthAndGroupsByWithholdingItem) {
  LoadFixture(Base());
  // Month 6 loads the three lines of situation 7 with pay month 5, sorted by reference date, for a
  // total of 100 + 10 + 310 = 420.
  ASSERT_TRUE(col_.LoadIJSS(db(), 3, 7, Mois(6), Catalogue("6050"))) << ReadLog();
  ASSERT_EQ(col_.Lignes().size(), 3u);
  const clsIJSS& first = *col_.Lignes()[0];  // the earlier reference date comes first
  EXPECT_EQ(first.dtReference, DateSerial(2026, 4, 1));
  EXPECT_EQ(first.cleRubPas, "981");
  EXPECT_EQ(first.libelleRub, "PAS sur IJ");
  EXPECT_EQ(first.dureePas, 60);  // 60.5 days rounds to the even neighbour
  EXPECT_EQ(first.dtDebutPeriode, DateSerial(2026, 5, 1));
  EXPECT_EQ(first.dtFinPeriode, DateSerial(2026, 5, 10));
  const clsIJSS& other = *col_.Lignes()[1];
  EXPECT_EQ(other.libelle, "Accident d'un jour");
  EXPECT_EQ(other.dureePas, 0);  // item not in the catalogue
  EXPECT_EQ(other.libelleRub, "");
  EXPECT_EQ(col_.getMontantTotal(), C("420"));
  // The code passed in selects which of the type's keys comes back: 41 gives CLERUBPUBLIC and 21
  // gives CLERUBPRIVE.
  EXPECT_EQ(col_.getRubIJSS("41"), "980PU");
  EXPECT_EQ(col_.getRubIJSS("21"), "980PP");

  // Duration 60: one group per reference date; the April one runs out on 31 May.
  auto groups = col_.getIJSS_PAS();
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[0]->cleRubPas, "981");
  // April 1 plus 60 days is May 31, which is after the line's end on May 10, so the whole 100 is
  // kept.
  EXPECT_EQ(groups[0]->mtPAs, C("100"));
  EXPECT_EQ(groups[1]->cleRubPas, "983");
  EXPECT_EQ(groups[2]->base, C("310"));
  EXPECT_EQ(groups[2]->mtPAs, C("310"));

  // Duration 0: the lines of one item form one group with the first line's dates.
  ASSERT_TRUE(col_.LoadIJSS(db(), 3, 7, Mois(6), Catalogue("0")));
  groups = col_.getIJSS_PAS();
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0]->base, C("410"));
  EXPECT_EQ(groups[0]->dtReference, DateSerial(2026, 4, 1));
  // The group takes the reference of April 1 with duration 0, so its start on May 1 comes after
  // the last subject day and the amount is 0 with no deducted days.
  EXPECT_EQ(groups[0]->mtPAs, C("0"));
  EXPECT_EQ(groups[0]->nbJoursProrata, 0);
  EXPECT_EQ(col_.getIJSS_PAS().size(), 2u);  // rebuilt, not appended

  ASSERT_TRUE(col_.LoadIJSS(db(), 3, 7, Mois(1), Catalogue("0")));  // January asks for month 0
  ASSERT_EQ(col_.Lignes().size(), 1u);
  EXPECT_EQ(col_.getMontantTotal(), C("40"));
}

TEST_P(IjssColTest, NullColumnsNoLineAndFailedQuery) {
  Fixture f = Base();
  // Allowance 3 is the only situation-7 allowance for pay month 6, so these nulls show the
  // defaults: a zero amount, date 0 and an empty label.
  f.Row("QIRGPIJDETAIL", {{"IDIJ", 3}}).Set("MONTANT", nullptr).Set("VERSEMENTDEB", nullptr);
  f.Row("QIRGPIJ", {{"ID", 3}}).Set("REFERENCE", nullptr);
  f.Row("QIRGPIJTYPE", {{"ID", 1}}).Set("LIBELLE", nullptr);
  LoadFixture(f);
  ASSERT_TRUE(col_.LoadIJSS(db(), 3, 7, Mois(7), Catalogue("100")));
  ASSERT_EQ(col_.Lignes().size(), 1u);
  const clsIJSS& ij = *col_.Lignes()[0];
  EXPECT_EQ(ij.montant, Currency());
  EXPECT_EQ(ij.dtDebutPeriode, 0);
  EXPECT_EQ(ij.dtReference, 0);
  EXPECT_EQ(ij.libelle, "");
  EXPECT_EQ(ij.dtFinPeriode, DateSerial(2026, 6, 30));
  EXPECT_EQ(ij.dureePas, 1);

  // Situation 9 has no allowances. The load still succeeds, the total is zero and no group is
  // built, yet getRubIJSS still returns 980PU and 980PP.
  ASSERT_TRUE(col_.LoadIJSS(db(), 3, 9, Mois(7), Catalogue("100")));
  EXPECT_EQ(col_.getMontantTotal(), Currency());
  EXPECT_TRUE(col_.getIJSS_PAS().empty());
  EXPECT_EQ(col_.getRubIJSS("4"), "980PU");
  EXPECT_EQ(col_.getRubIJSS(""), "980PP");

  ASSERT_TRUE(col_.LoadIJSS(db(), 3, 7, Mois(7), Catalogue("100")));
  Exec("DROP TABLE QIRGPIJDETAIL");
  // Once the detail table is gone, the load returns false, empties the lines loaded before and
  // logs under its routine name.
  EXPECT_FALSE(col_.LoadIJSS(db(), 3, 7, Mois(7), Catalogue("100")));
  EXPECT_TRUE(col_.Lignes().empty());
  EXPECT_NE(ReadLog().find("LoadIJSS : "), std::string::npos);
}

REMUVAX_DB_TEST_SUITE(IjssColTest);

}  // namespace
}  // namespace remuvax
