/*
 * Checks the pay-item catalogue: Rubrique defaults and Raz, NumeroRubrique's reading of numeric
 * keys, and RubriquesCol::LoadRubriques. That load reads an enterprise's items from QIRGPRUB over
 * the common ones of enterprise 0, their method texts from QIRGPRUBMETH and article groups from
 * QIRGPRUBART. Each database test starts from the Employer fixture, adds rows by raw SQL through
 * AddItem and AddMethod, loads, then looks items up by key or by 1-based position. IDENTREPRISE
 * records the loaded enterprise and reads -1 after a failed stage. The log read back through
 * ReadLog must carry the expected error and trace lines.
 */
#include "reference/rubriques_col.h"

#include <set>
#include <string>
#include <vector>

#include "gtest/gtest.h"

#include "fixtures/employer.h"
#include "fixtures/fixture.h"
#include "runtime/db/schema.h"
#include "runtime/db/sql.h"
#include "runtime/log.h"
#include "testing/db_support.h"

namespace remuvax {
namespace {

using fixtures::Fixture;

// Counts occurrences of `what` in `text`; resuming the search at p + 1 also counts overlapping
// matches, so "aa" in "aaa" gives 2.
size_t CountOf(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

// A new record and one reset by Raz must agree: BCOT six blanks, empty CLERUB, zero ZO,
// VERSEXCEPTDSN false, and NUMEDIT 0 after the reset.
TEST(RubriqueTest, NewAndResetRecordsCarryTheDefaults) {
  Rubrique r;
  EXPECT_EQ(r.BCOT, "      ");
  EXPECT_EQ(r.CLERUB, "");
  EXPECT_EQ(r.ZO, Currency());
  EXPECT_FALSE(r.VERSEXCEPTDSN);
  r.CLERUB = "115A";
  r.ZO = Currency::FromInt(402);  // stored unchanged: conversion belongs to the loader
  r.BCOT = "";
  r.VERSEXCEPTDSN = true;
  r.NUMEDIT = 4;
  EXPECT_EQ(r.ZO, Currency::FromInt(402));
  EXPECT_EQ(r.BCOT, "");
  r.Raz();
  EXPECT_EQ(r.CLERUB, "");
  EXPECT_EQ(r.ZO, Currency());
  EXPECT_EQ(r.BCOT, "      ");
  EXPECT_FALSE(r.VERSEXCEPTDSN);
  EXPECT_EQ(r.NUMEDIT, 0);
}

// Only plain decimal digits of up to nine characters give a number, leading zeros allowed ("0148"
// gives 148); letters, blanks, signs, a decimal point, an empty key and the ten-digit "1234567890"
// give none, though that one would fit in 32 bits.
TEST(RubriqueTest, NumericKeys) {
  struct Case {
    const char* key;
    std::optional<int32_t> number;
  } cases[] = {{"1210", 1210},           {"0148", 148},
               {"115A", std::nullopt},   {"ICCSG", std::nullopt},
               {"", std::nullopt},       {" 12", std::nullopt},
               {"-12", std::nullopt},    {"12.5", std::nullopt},
               {"999999999", 999999999}, {"1234567890", std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(NumeroRubrique(c.key), c.number) << c.key;
  Rubrique r;
  r.CLERUB = "11092";
  EXPECT_EQ(r.Numero(), 11092);
}

// Database tests on a catalogue seeded by the Employer fixture; kEnt is the enterprise whose
// catalogue is loaded unless a test says otherwise.
class RubriquesColTest : public testing::DbTest {
 protected:
  static constexpr int16_t kEnt = fixtures::employer::kEnterprise;

  void SetUp() override {
    DbTest::SetUp();
    LoadFixture(Fixture::Employer());
  }

  // A catalogue row of enterprise `ent` with the columns a test cares about set by raw SQL.
  void AddItem(int ent, const std::string& key, const std::string& columns = "",
               const std::string& values = "") {
    // `columns` and `values` are pasted in raw, so each must start with ", " and values must
    // already be SQL literals; only the key is quoted, through SqlChaine.
    Exec("INSERT INTO QIRGPRUB (IDENTREPRISE, CLERUB" + columns + ") VALUES (" +
         std::to_string(ent) + ", " + SqlChaine(key) + values + ")");
  }
  void AddMethod(int ent, const std::string& key, int order, const std::string& text) {
    Exec("INSERT INTO QIRGPRUBMETH (IDENTREPRISE, CLERUB, NORDRE, METHODE) VALUES (" +
         std::to_string(ent) + ", " + SqlChaine(key) + ", " + std::to_string(order) + ", " +
         SqlChaine(text) + ")");
  }
  // Loads kEnt's catalogue and fetches `key`; a failure is only reported, so callers still check
  // the pointer, which is null when the key is absent.
  std::shared_ptr<Rubrique> Load(const std::string& key) {
    EXPECT_TRUE(col_.LoadRubriques(db(), kEnt)) << ReadLog();
    auto r = col_.RubriqueGet(key);
    EXPECT_TRUE(r) << key;
    return r;
  }

  // Fresh for each test, so every LoadRubriques call below starts from an empty collection.
  RubriquesCol col_;
};

// Enterprise 0 also has item "10", and its order-2 method is "NOBOX" (see GetMethode below). The
// enterprise's own "10" must win with only its own methods, while the common "ICCSG" stays
// reachable.
TEST_P(RubriquesColTest, EnterpriseItemShadowsTheCommonOneWithItsOwnMethods) {
  AddItem(kEnt, "10", ", LIBELLE", ", 'Traitement de la commune'");
  AddMethod(kEnt, "10", 1, "MONTANT=1");
  AddMethod(0, "10", 1, "MONTANT=0");
  ASSERT_TRUE(col_.LoadRubriques(db(), kEnt)) << ReadLog();
  EXPECT_EQ(col_.IDENTREPRISE, kEnt);
  auto own = col_.RubriqueGet("10");
  ASSERT_TRUE(own);
  EXPECT_EQ(own->libelle, "Traitement de la commune");
  EXPECT_EQ(own->METHODE, "MONTANT=1");
  EXPECT_EQ(own->METHODE2, "");  // the common item's "NOBOX" belongs to the shadowed record
  auto common = col_.RubriqueGet("ICCSG");
  ASSERT_TRUE(common);
  EXPECT_EQ(common->libelle, "Indemnité compensatrice de la hausse de la CSG");
  // Items load in query order, enterprise first: position 1 is one of the enterprise's own.
  auto first = col_.RubriqueGet(Variant(1));
  ASSERT_TRUE(first);
  EXPECT_EQ(col_.RubriqueGet(Variant(static_cast<int32_t>(col_.Count() + 1))), nullptr);
  EXPECT_EQ(col_.RubriqueGet(Variant(0)), nullptr);
  size_t counted = 0;
  for (const auto& r : col_) counted += r ? 1U : 0U;
  EXPECT_EQ(counted, col_.Count());
  // One entry per distinct key of enterprises 0 and 1, so a shadowed common item is not counted
  // next to the enterprise's own.
  EXPECT_EQ(Query("SELECT COUNT(DISTINCT CLERUB) FROM QIRGPRUB WHERE IDENTREPRISE IN (0, 1)")
                .At(0, 0)
                .ToLong(),
            static_cast<int32_t>(col_.Count()));
}

// Stored 402 reads as cell 2 and 650 as 250, so 401 to 650 shift down by 400; 12 stays as it is;
// 0, -3, 251, 400, 651 and NULL all read as 0.
TEST_P(RubriquesColTest, CumulativeCellsAreMappedIntoOneTo250) {
  struct Case {
    const char* stored;
    int cell;
  } cases[] = {{"402", 2}, {"650", 250}, {"651", 0}, {"400", 0}, {"251", 0},
               {"12", 12}, {"0", 0},     {"-3", 0},  {"NULL", 0}};
  int n = 0;
  for (const Case& c : cases) {
    const std::string v = c.stored;
    // The text "NULL" goes in unquoted and so becomes a SQL NULL; each item Z1 to Z9 carries one
    // stored value in ZO, ZP and ZB alike.
    AddItem(kEnt, "Z" + std::to_string(++n), ", ZO, ZP, ZB", ", " + v + ", " + v + ", " + v);
  }
  ASSERT_TRUE(col_.LoadRubriques(db(), kEnt)) << ReadLog();
  n = 0;
  for (const Case& c : cases) {
    auto r = col_.RubriqueGet("Z" + std::to_string(++n));
    ASSERT_TRUE(r);
    const Currency want = Currency::FromInt(c.cell);
    EXPECT_EQ(r->ZO, want) << c.stored;
    EXPECT_EQ(r->ZP, want) << c.stored;
    EXPECT_EQ(r->ZB, want) << c.stored;
  }
}

// N1 mixes a NULL BCOT, a blank RUBLIE and decimals; N2 a non-numeric RUBLIE and an empty BCOT; N3
// a plain numeric RUBLIE. The doubled quote in 'Prime d''été' is SQL escaping and reads back as
// one apostrophe.
TEST_P(RubriquesColTest, NullAndOddColumnsReadAsTheirDefaults) {
  AddItem(kEnt, "N1", ", IDTYPMONTANT, IDSAISIE, RUBLIE, BCOT, NUMEDIT, TOUV_E, VAL10, LIBELLE",
          ", '1', 'S', '', NULL, 3, 12.5, -4.25, 'Prime d''été'");
  AddItem(kEnt, "N2", ", RUBLIE, BCOT, OBS2, VERSEXCEPTDSN, IDSENS, IDIMP",
          ", '12A', '', 'voir note', 1, 'D', 'X'");
  AddItem(kEnt, "N3", ", RUBLIE", ", '12'");
  auto n1 = Load("N1");
  auto n2 = col_.RubriqueGet("N2");
  auto n3 = col_.RubriqueGet("N3");
  ASSERT_TRUE(n1 && n2 && n3);
  // TTYPE pairs IDTYPMONTANT with IDSENS, and SAISIE pairs IDSAISIE with IDIMP, one character
  // each, blank when absent: "1 " here, " D" and " X" for N2, "  " for ICCSR.
  EXPECT_EQ(n1->TTYPE, "1 ");
  EXPECT_EQ(n1->SAISIE, "S ");
  // A blank RUBLIE (here) and "12A" (N2) both read as 0; only "12" (N3) converts.
  EXPECT_EQ(n1->RUBLIE, 0);
  // A NULL BCOT keeps the six-blank default, while an empty one (N2) is kept as empty.
  EXPECT_EQ(n1->BCOT, "      ");
  EXPECT_EQ(n1->NUMEDIT, 3);
  EXPECT_EQ(n1->TOUV, Currency::Parse("12.5").value());
  EXPECT_EQ(n1->VAL10, Currency::Parse("-4.25").value());
  EXPECT_EQ(n1->libelle, "Prime d'été");
  // Columns the row leaves out keep the record defaults: OBS2 one blank, VERSEXCEPTDSN false,
  // empty method and FOUR.
  EXPECT_EQ(n1->OBS2, " ");
  EXPECT_FALSE(n1->VERSEXCEPTDSN);
  EXPECT_EQ(n1->METHODE, "");
  EXPECT_EQ(n1->FOUR, "");
  EXPECT_EQ(n2->TTYPE, " D");
  EXPECT_EQ(n2->SAISIE, " X");
  EXPECT_EQ(n2->RUBLIE, 0);
  EXPECT_EQ(n2->BCOT, "");
  EXPECT_EQ(n2->OBS2, "voir note");
  EXPECT_TRUE(n2->VERSEXCEPTDSN);
  EXPECT_EQ(n3->RUBLIE, 12);
  auto both_null = col_.RubriqueGet("ICCSR");
  ASSERT_TRUE(both_null);
  EXPECT_EQ(both_null->SAISIE, "  ");
}

TEST_P(RubriquesColTest, UnconvertibleValueLeavesTheFieldAndLoadsTheRow) {
  // 70000 is beyond a 16-bit integer
  AddItem(kEnt, "U1", ", RUBLIE, NUMEDIT, LIBELLE", ", '70000', 5, 'Lue'");
  auto r = Load("U1");
  ASSERT_TRUE(r);
  // The value that does not convert leaves RUBLIE at its default, while the other columns of the
  // same row still load.
  EXPECT_EQ(r->RUBLIE, 0);
  EXPECT_EQ(r->NUMEDIT, 5);
  EXPECT_EQ(r->libelle, "Lue");
}

TEST_P(RubriquesColTest, RowWithoutKeyIsLeftOut) {
  // The row must hold a NULL key. On SQLite a copy made by CREATE TABLE AS carries no primary key
  // or NOT NULL, and MariaDB drops the key and relaxes the column in place.
  if (IsSqlite()) {
    ExecAll({"CREATE TABLE LOOSE AS SELECT * FROM QIRGPRUB", "DROP TABLE QIRGPRUB",
             "ALTER TABLE LOOSE RENAME TO QIRGPRUB"});
  } else {
    Exec("ALTER TABLE QIRGPRUB DROP PRIMARY KEY, MODIFY CLERUB VARCHAR(10) NULL");
  }
  Exec("INSERT INTO QIRGPRUB (IDENTREPRISE, CLERUB, LIBELLE) VALUES (1, NULL, 'Sans clé')");
  const size_t keyed =
      Query("SELECT CLERUB FROM QIRGPRUB WHERE IDENTREPRISE = 1 AND CLERUB IS NOT NULL")
          .row_count();
  ASSERT_TRUE(col_.LoadRubriques(db(), kEnt)) << ReadLog();
  for (const auto& r : col_) EXPECT_NE(r->libelle, "Sans clé");
  EXPECT_TRUE(col_.RubriqueGet("4500"));
  // At least the keyed rows of enterprise 1, since common items of enterprise 0 add to the count.
  EXPECT_GE(col_.Count(), keyed);
}

// Every column that holds an item key a line may carry is as wide as the line's item column.
TEST(RubriqueKeyWidthTest, KeyColumnsAreAsWideAsTheLineItemColumn) {
  // The width of a line's item column is the reference, five characters; each listed key column
  // must match it.
  const size_t ligne = ColumnWidth("QIRGPLIGNES", "NRUBRIQUE", 0);
  EXPECT_EQ(ligne, 5u);
  const std::pair<const char*, const char*> colonnes[] = {
      {"QIRGPRUB", "CLERUB"},          {"QIRGPRUBMETH", "CLERUB"},
      {"QIRGPRUBAGENT", "RUB"},        {"QIRGPVARIABLES", "NRUBRIQUE"},
      {"QIRGPBORDRUB", "CLERUB"},      {"QIRXETATSUIVI", "CLE_NEEDED"},
      {"QIRGPIJTYPE", "CLERUBPUBLIC"}, {"QIRGPIJTYPE", "CLERUBPRIVE"},
      {"QIRGPIJTYPE", "CLERUBPAS"},
  };
  for (const auto& [table, colonne] : colonnes) {
    EXPECT_EQ(ColumnWidth(table, colonne, 0), ligne) << table << "." << colonne;
  }
}

// A key longer than a line can hold, left by a database whose catalogue column was wider: loaded,
// and named at level 0 so that the payroll administrator can rename it.
TEST_P(RubriquesColTest, KeyTooLongForTheLinesIsLoggedByName) {
  // Makes room for a six-character key: MariaDB widens CLERUB to ten characters, and SQLite
  // rebuilds the table by copy.
  if (IsSqlite()) {
    ExecAll({"CREATE TABLE WIDE AS SELECT * FROM QIRGPRUB", "DROP TABLE QIRGPRUB",
             "ALTER TABLE WIDE RENAME TO QIRGPRUB"});
  } else {
    Exec("ALTER TABLE QIRGPRUB MODIFY CLERUB VARCHAR(10) NOT NULL");
  }
  AddItem(kEnt, "PRIME6");
  // "PRIMÉ" takes six bytes in UTF-8, so the single message checked below shows the width is
  // counted in characters and only PRIME6 is flagged.
  AddItem(0, "PRIMÉ");  // five characters
  ASSERT_TRUE(Load("PRIME6"));
  const std::string log = ReadLog();
  EXPECT_NE(
      log.find("++ERREUR++ PARUB LoadRubriques : la clé de la rubrique PRIME6 (entreprise " +
               std::to_string(kEnt) +
               ") dépasse 5 caractères : aucun bulletin qui la porte ne peut être enregistré"),
      std::string::npos)
      << log;
  // Exactly one item is over the limit, so exactly one message is logged.
  EXPECT_EQ(CountOf(log, "dépasse 5 caractères"), 1u);
}

TEST_P(RubriquesColTest, KeysIgnoreLetterCaseAndQuotesAreSafe) {
  AddItem(kEnt, "115A");
  AddItem(kEnt, "A'B", ", LIBELLE", ", 'Clé avec apostrophe'");
  AddMethod(kEnt, "A'B", 1, "MONTANT=2");
  AddMethod(kEnt, "A'B", 2, "COMM=OBS2");
  // The lookup ignores letter case, while the record keeps the key as stored, "115A".
  auto r = Load("115a");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->CLERUB, "115A");
  EXPECT_TRUE(col_.RubriqueExiste("115a"));
  EXPECT_FALSE(col_.RubriqueExiste("115B"));
  EXPECT_EQ(col_.RubriqueGet("115B"), nullptr);
  // The Variant overload with a text resolves by key to the same shared record.
  EXPECT_EQ(col_.RubriqueGet(Variant("115a")), r);
  auto q = col_.RubriqueGet("a'b");
  ASSERT_TRUE(q);
  EXPECT_EQ(q->METHODE, "MONTANT=2");
  EXPECT_EQ(q->METHODE2, "COMM=OBS2");
  EXPECT_EQ(RubriquesCol::GetMethode(db(), kEnt, "A'B", 2), "COMM=OBS2");
  // The quotes stay inside the key text, so the key matches no row and an empty method comes back.
  EXPECT_EQ(RubriquesCol::GetMethode(db(), kEnt, "A' OR '1'='1", 1), "");
  EXPECT_EQ(RubriquesCol::GetMethode(db(), 0, "10", 2), "NOBOX");
}

TEST_P(RubriquesColTest, ArticleGroupsFirstRowWinsAndEmptyPartsFindNothing) {
  // The fixture already holds a PRIMES/M57 group, so this later row is the duplicate that must
  // lose.
  Exec(
      "INSERT INTO QIRGPRUBART (GROUPE, IDNOMEN, ART_A1, ART_R1) VALUES ('PRIMES', 'M57', '9999', '9998')");
  Exec("INSERT INTO QIRGPRUBART (GROUPE, IDNOMEN, ART_R3) VALUES (NULL, 'M14', '6411')");
  Exec("INSERT INTO QIRGPRUBART (GROUPE, IDNOMEN, ART_R3) VALUES ('AUTRE', 'M14', '6412')");
  ASSERT_TRUE(col_.LoadRubriques(db(), kEnt)) << ReadLog();
  auto g = col_.GroupeArticleGet("primes", "m57");
  ASSERT_TRUE(g);
  // The fixture's first row supplies ART_A1 "64118" and an empty ART_R3; the duplicate's 9999 is
  // never read.
  EXPECT_EQ(g->ART_A1, "64118");
  EXPECT_EQ(g->ART_R3, "");
  // An empty group or nomenclature finds nothing, even though a row with a NULL group exists for
  // M14.
  EXPECT_EQ(col_.GroupeArticleGet("", "M14"), nullptr);
  EXPECT_EQ(col_.GroupeArticleGet("AUTRE", ""), nullptr);
  ASSERT_TRUE(col_.GroupeArticleGet("AUTRE", "M14"));
  EXPECT_EQ(col_.GroupeArticleGet("AUTRE", "M14")->ART_R3, "6412");
  EXPECT_EQ(col_.Groupes().Count(), 4u);
}

TEST_P(RubriquesColTest, OneItemQueryAndOneMethodQueryPerEnterprise) {
  AddItem(kEnt, "115A");
  AddMethod(kEnt, "115a", 1, "MONTANT=3");  // keys compare without regard to case in both databases
  AddItem(kEnt, "116B");
  // The trace counts below require a batch read: one item query per enterprise (its own and the
  // common one), one method query for each of them and one article query, however many items there
  // are.
  AddMethod(kEnt, "116B ", 1, "MONTANT=4");  // trailing blanks count on SQLite, not on MariaDB
  SetNiveauTrace(2);
  ASSERT_TRUE(col_.LoadRubriques(db(), kEnt));
  // Tracing goes back to level 0 before the log is read, so later calls add no trace lines.
  SetNiveauTrace(0);
  const std::string log = ReadLog();
  EXPECT_EQ(CountOf(log, "LoadRubriquesEntreprise :->"), 2u) << log;
  EXPECT_EQ(CountOf(log, "GetMethode :->"), 2u) << log;
  EXPECT_EQ(CountOf(log, "LoadParubARt :->"), 1u) << log;
  EXPECT_EQ(col_.RubriqueGet("4530")->METHODE, "MONTANT=SM*15/100");
  EXPECT_EQ(col_.RubriqueGet("10")->METHODE2, "NOBOX");
  EXPECT_EQ(col_.RubriqueGet("115A")->METHODE, "MONTANT=3");
  EXPECT_EQ(col_.RubriqueGet("116B")->METHODE, IsSqlite() ? "" : "MONTANT=4");
  // Same texts as a lookup per item under the enterprise that owns the item.
  RowSet own = Query("SELECT CLERUB FROM QIRGPRUB WHERE IDENTREPRISE = 1");
  std::set<std::string> own_keys;
  for (; !own.AtEnd(); own.Next()) own_keys.insert(own.Get(0).ToText());
  for (const auto& r : col_) {
    const int16_t ent = own_keys.count(r->CLERUB) ? kEnt : 0;
    EXPECT_EQ(r->METHODE, RubriquesCol::GetMethode(db(), ent, r->CLERUB, 1)) << r->CLERUB;
    EXPECT_EQ(r->METHODE2, RubriquesCol::GetMethode(db(), ent, r->CLERUB, 2)) << r->CLERUB;
  }
}

TEST_P(RubriquesColTest, ReloadReplacesTheItemsOfTheFormerEnterprise) {
  ASSERT_TRUE(col_.LoadRubriques(db(), kEnt));
  ASSERT_TRUE(col_.RubriqueGet("4500"));
  // Enterprise 7 gets an item of its own; reloading must drop kEnt's items and uncover the common
  // "130" that kEnt's own item hid.
  AddItem(7, "7000");
  ASSERT_TRUE(col_.LoadRubriques(db(), 7));
  EXPECT_EQ(col_.IDENTREPRISE, 7);
  EXPECT_EQ(col_.RubriqueGet("4500"), nullptr);
  EXPECT_TRUE(col_.RubriqueGet("7000"));
  EXPECT_TRUE(col_.RubriqueGet("130"));  // the common item, no longer shadowed
}

// Items without their methods would be priced wrong (a November-only bonus paid every month).
TEST_P(RubriquesColTest, FailedMethodReadFailsTheCatalogue) {
  // Without method texts the load must fail as a whole and record no enterprise.
  Exec("DROP TABLE QIRGPRUBMETH");
  EXPECT_FALSE(col_.LoadRubriques(db(), kEnt));
  EXPECT_EQ(col_.IDENTREPRISE, -1);
  EXPECT_NE(ReadLog().find("++ERREUR++ PARUB GetMethode : "), std::string::npos) << ReadLog();
}

TEST_P(RubriquesColTest, FailedLoadLeavesNoEnterpriseRecorded) {
  ASSERT_TRUE(col_.LoadRubriques(db(), kEnt));
  // The second load fails on the item query itself: the collection ends empty, and both the inner
  // and the outer stage log an error.
  Exec("DROP TABLE QIRGPRUB");
  EXPECT_FALSE(col_.LoadRubriques(db(), kEnt));
  EXPECT_EQ(col_.IDENTREPRISE, -1);
  EXPECT_EQ(col_.Count(), 0u);
  const std::string log = ReadLog();
  EXPECT_NE(log.find("++ERREUR++ PARUB LoadRubriquesEntreprise : "), std::string::npos) << log;
  EXPECT_NE(log.find("++ERREUR++ PARUB LoadRubriques : "), std::string::npos) << log;
}

TEST_P(RubriquesColTest, FailedGroupLoadKeepsTheItemsButNotTheEnterprise) {
  // Items loaded before the article stage stay available, but the enterprise is not recorded and
  // no group is kept.
  Exec("DROP TABLE QIRGPRUBART");
  EXPECT_FALSE(col_.LoadRubriques(db(), kEnt));
  EXPECT_EQ(col_.IDENTREPRISE, -1);
  EXPECT_TRUE(col_.RubriqueGet("4500"));
  EXPECT_EQ(col_.Groupes().Count(), 0u);
  EXPECT_NE(ReadLog().find("++ERREUR++ PARUB LoadRubriques : ["), std::string::npos) << ReadLog();
}

// Runs each TEST_P above on the configured databases; the bodies tell SQLite from MariaDB through
// IsSqlite.
REMUVAX_DB_TEST_SUITE(RubriquesColTest);

}  // namespace
}  // namespace remuvax
