// The standing elements' method table: the walk over the 40 elements, the addition of an element,
// the packing of the entered variables, the "PARAM=" clauses, and the two interpreters (method 42
// and the other entered methods) row by row, on a catalogue held in memory.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "driver/calc.h"
#include "reference/bulletin.h"
#include "reference/rubriques_col.h"
#include "runtime/cle_rubrique.h"
#include "runtime/log.h"
#include "runtime/vb_error.h"
#include "testing/test_env.h"

namespace remuvax {
namespace {

using testing::Cur;

// A catalogue value as stored (the reader divides it by 100).
Currency V(const char* texte) { return Cur(texte) * Currency::FromInt(100); }

class ElementsTest : public ::testing::Test, public Calc {
 protected:
  void SetUp() override {
    InitVariablesGlobalesCalc();
    mRubriques = std::make_shared<RubriquesCol>();
    mCleMois = "202606";
    mTabAgent[23] = Cur("100");
    mValeurPoint = Cur("5907.34");
  }

  Rubrique& Rub(const std::string& cle, const std::string& libelle = "Rubrique") {
    auto rub = std::make_shared<Rubrique>();
    rub->CLERUB = cle;
    rub->libelle = libelle;
    rub->TTYPE = "N";
    mRubriques->AjouteRubrique(rub);
    return *mRubriques->RubriqueGet(cle);
  }

  // A field of the state by name: "C4" option digit 4, "A7" employee column 7, or a named field.
  std::string Champ(const std::string& nom) {
    if (nom.size() > 1 && (nom[0] == 'C' || nom[0] == 'A') && isdigit(nom[1])) {
      const int k = std::stoi(nom.substr(1));
      return nom[0] == 'C' ? std::to_string(mCodesTable2[k]) : mTabAgent[k].ToString();
    }
    const std::map<std::string, std::function<std::string()>> champs = {
        {"mNoRubrique", [&] { return TexteCle(mNoRubrique); }},
        {"mNoRubOrigine", [&] { return TexteCle(mNoRubOrigine); }},
        {"mValeurIndice100", [&] { return mValeurIndice100.ToString(); }},
        {"mValeurPointRef", [&] { return mValeurPointRef.ToString(); }},
        {"mValeurPoint", [&] { return mValeurPoint.ToString(); }},
        {"mTauxResidence", [&] { return mTauxResidence.ToString(); }},
        {"mParRub17b", [&] { return mParRub17b.ToString(); }},
        {"mParam1", [&] { return mParam1; }},
        {"mIndiceAgent", [&] { return mIndiceAgent.ToString(); }},
        {"mValRub10", [&] { return mValRub10.ToString(); }},
        {"mValRub10b", [&] { return mValRub10b.ToString(); }},
        {"mMethodeZTexte1", [&] { return mMethodeZTexte1; }},
        {"mValRub79", [&] { return mValRub79.ToString(); }},
        {"mValRub113", [&] { return mValRub113.ToString(); }},
        {"mValRub114", [&] { return mValRub114.ToString(); }},
        {"mValRub120", [&] { return mValRub120.ToString(); }},
        {"mValRub124", [&] { return mValRub124.ToString(); }},
        {"mValRub124b", [&] { return mValRub124b.ToString(); }},
        {"mValRub125", [&] { return mValRub125.ToString(); }},
        {"mValRub401", [&] { return mValRub401.ToString(); }},
        {"mValRub1127", [&] { return mValRub1127.ToString(); }},
        {"mValRub1128", [&] { return mValRub1128.ToString(); }},
        {"mValRub1209", [&] { return mValRub1209.ToString(); }},
        {"mValRub1210", [&] { return mValRub1210.ToString(); }},
        {"mValRub1246", [&] { return mValRub1246.ToString(); }},
        {"mEcartRub1246", [&] { return mEcartRub1246.ToString(); }},
        {"mValRub1401", [&] { return mValRub1401.ToString(); }},
        {"mValRub1718", [&] { return std::to_string(mValRub1718); }},
        {"mValRub1896", [&] { return mValRub1896.ToString(); }},
        {"mValRub1898", [&] { return mValRub1898.ToString(); }},
        {"mValRub1951", [&] { return mValRub1951.ToString(); }},
        {"mValRub2905", [&] { return mValRub2905.ToString(); }},
        {"mValRub2906", [&] { return mValRub2906.ToString(); }},
        {"mValRub9000", [&] { return mValRub9000.ToString(); }},
        {"mTopRub10", [&] { return std::to_string(mTopRub10); }},
        {"mTopRub114", [&] { return std::to_string(mTopRub114); }},
        {"mTopRub131", [&] { return std::to_string(mTopRub131); }},
        {"mTopRub134", [&] { return std::to_string(mTopRub134); }},
        {"mTopRub143", [&] { return std::to_string(mTopRub143); }},
        {"mTopRub1109", [&] { return std::to_string(mTopRub1109); }},
        {"mTopRub1127", [&] { return std::to_string(mTopRub1127); }},
        {"mTopRub1128", [&] { return std::to_string(mTopRub1128); }},
        {"mTopRub1461", [&] { return std::to_string(mTopRub1461); }},
        {"mTopRub1898", [&] { return std::to_string(mTopRub1898); }},
        {"mTypeRub114", [&] { return std::to_string(mTypeRub114); }},
        {"mMethodeZMt1", [&] { return mMethodeZMt1.ToString(); }},
        {"mMethodeZMt2", [&] { return mMethodeZMt2.ToString(); }},
        {"mMethodeZMt3", [&] { return mMethodeZMt3.ToString(); }},
        {"mMethodeZNum1", [&] { return std::to_string(mMethodeZNum1); }},
        {"mRubSuffixe104", [&] { return std::to_string(mRubSuffixe104); }},
        {"mRubSuffixe106", [&] { return std::to_string(mRubSuffixe106); }},
        {"mNoRub143x", [&] { return std::to_string(mNoRub143x); }},
        {"mNbVariables", [&] { return std::to_string(mNbVariables); }},
    };
    auto it = champs.find(nom);
    if (it == champs.end()) {
      ADD_FAILURE() << "unknown field " << nom;
      return "";
    }
    return it->second();
  }

  // One decision row: the element, whether its value was taken, the fields it sets.
  struct Cas {
    const char* rubrique;
    const char* valeur;
    int pris;
    std::vector<std::pair<std::string, std::string>> champs;
    int16_t methode = 0;
    // Fields set before the element is applied.
    std::vector<std::pair<std::string, std::string>> avant = {};
  };

  void Pose(const std::string& nom, const std::string& valeur) {
    if (nom[0] == 'C' && isdigit(nom[1])) {
      mCodesTable2[std::stoi(nom.substr(1))] = static_cast<int16_t>(std::stoi(valeur));
    } else if (nom[0] == 'A' && isdigit(nom[1])) {
      mTabAgent[std::stoi(nom.substr(1))] = Cur(valeur.c_str());
    } else if (nom == "mStatut") {
      mStatut = static_cast<int16_t>(std::stoi(valeur));
    } else if (nom == "mTauxResidence") {
      mTauxResidence = Cur(valeur.c_str());
    } else {
      ADD_FAILURE() << "unknown field " << nom;
    }
  }

  void Verifie(const std::vector<Cas>& cas, bool z) {
    for (const Cas& c : cas) {
      SCOPED_TRACE(std::string(c.rubrique) + " = " + c.valeur + " method " +
                   std::to_string(c.methode));
      InitVariablesGlobalesCalc();
      SetUp();
      Rub("124").TOUV = V("12");
      mRubriques->RubriqueGet("124")->T3 = V("3");
      Rub("1372", "Logement").TPAT = V("25");
      mRubriques->RubriqueGet("1372")->T4 = V("102");
      Rub("1155").TPAT = V("4.5");
      Rub("119").TPAT = V("7");
      Rub("1983").METHODE = "PARAM=204=3";
      mRubriques->RubriqueGet("1983")->POSRUB = "B";
      Rub("2905").T4 = V("100");
      mRubriques->RubriqueGet("2905")->PREV = V("50");
      Rub("115A", "Part 115A");
      mTabAgent[23] = Cur("80");
      mTabAgent[6] = Cur("400");
      mTabAgent[37] = Cur("10");
      mTcc4[124] = Cur("30");
      for (const auto& [nom, valeur] : c.avant) Pose(nom, valeur);
      mNoRubrique = Variant(std::string(c.rubrique));
      mValeurSaisie = Cur(c.valeur);
      mSousCode = c.methode;
      mPassageRub = 1;
      if (z) {
        MethodeZ();
      } else {
        MethodeAutre(1);
      }
      EXPECT_EQ(mTopElementPris, c.pris);
      for (const auto& [nom, valeur] : c.champs) EXPECT_EQ(Champ(nom), valeur) << nom;
    }
  }
};

// Method 42, every row of its table (each value a row lists, and one it does not).
TEST_F(ElementsTest, MethodeZRowByRow) {
  const std::vector<Cas> cas = {
      // 1985: the item becomes the text 1983 and its PARAM= clause sets option digit 4.
      {"1985", "3", 1, {{"mNoRubrique", "1983"}, {"C4", "3"}}},
      {"1923",
       "258",
       1,
       {{"C4", "18"},
        {"C17", "4"},
        {"C9", "1"},
        {"C26", "2"},
        {"C7", "1"},
        {"C24", "5"},
        {"C10", "1"},
        {"C19", "9"}}},
      {"1923", "257", 0, {{"C4", "0"}}},
      {"1", "12.5", 1, {{"A4", "12.5"}}},
      {"3", "2", 1, {{"C8", "2"}, {"C9", "1"}, {"C17", "1"}}},
      {"3", "13", 1, {{"C8", "3"}, {"C9", "0"}, {"C17", "1"}}},
      {"3", "21", 1, {{"C8", "1"}, {"C9", "0"}, {"C17", "0"}}},
      {"3", "4", 0, {{"C8", "0"}}},
      {"5", "2", 1, {{"C19", "2"}}},
      {"5", "3", 0, {}},
      {"6",
       "6000",
       1,
       {{"mValeurIndice100", "6000"}, {"mValeurPointRef", "6000"}, {"mValeurPoint", "6000"}}},
      {"13", "0", 1, {{"C11", "1"}}, 0, {{"mStatut", "3"}}},
      {"13", "0", 1, {{"C11", "2"}}},
      {"16", "0", 1, {{"mTauxResidence", "0"}}, 0, {{"mTauxResidence", "3"}}},
      {"16", "1", 1, {{"C20", "7"}}},
      {"16", "2", 0, {}},
      {"17", "8", 1, {{"C20", "8"}}},
      {"17", "9", 1, {{"C25", "4"}}},
      {"17", "16", 1, {{"C20", "16"}}},
      {"17", "7", 1, {{"A8", "7"}, {"C20", "0"}}},
      {"23", "150", 1, {{"mParRub17b", "150"}, {"C22", "0"}}, 0, {{"C22", "3"}}},
      {"23", "50", 1, {{"mParRub17b", "0"}}},
      {"40", "1", 1, {{"C6", "8"}}},
      {"40", "40", 1, {{"A7", "40"}, {"C6", "7"}}},
      {"100", "3", 1, {{"C4", "18"}}},
      {"100", "4", 0, {}},
      {"101", "6", 1, {{"C5", "21"}}},
      {"101", "0", 1, {{"C5", "1"}}},
      {"1016", "0", 1, {{"C8", "19"}}},
      {"1016", "1", 0, {}},
      {"1019", "0", 1, {{"C8", "20"}}},
      {"102", "6", 1, {{"C4", "17"}}},
      {"102", "9", 0, {{"mMethodeZMt1", "9"}}},
      {"1024", "5", 1, {{"A16", "5"}}},
      {"103", "2", 1, {{"C6", "2"}}},
      {"103", "1", 0, {}},
      {"104", "8", 1, {{"C4", "27"}}},
      {"1045", "250", 1, {{"mRubSuffixe104", "1045"}, {"mMethodeZMt2", "250"}}},
      {"104", "250", 0, {}},
      {"1062", "30", 1, {{"mRubSuffixe106", "1062"}, {"mMethodeZMt3", "30"}}},
      {"106", "30", 0, {}},
      {"107", "0", 1, {{"C4", "5"}}},
      {"114", "1", 1, {{"C5", "3"}}},
      {"1142", "2", 1, {{"C5", "4"}, {"mNoRubOrigine", "1142"}}},
      {"114", "40", 1, {{"mValRub114", "40"}}},
      {"1155", "0", 0, {{"mNoRubOrigine", "1155"}}},
      {"115", "1", 1, {{"C5", "2"}}},
      {"115", "5", 1, {{"mMethodeZNum1", "1"}}},
      {"115", "6", 1, {{"mMethodeZNum1", "2"}}},
      {"115", "12", 1, {{"mValRub114", "12"}}},
      {"1208", "0", 1, {{"mValRub9000", "80"}}},
      {"120", "0", 1, {{"C6", "5"}}},
      {"120", "1", 1, {{"C6", "17"}}},
      {"120", "2", 1, {{"mValRub125", "80"}, {"C6", "18"}, {"C9", "8"}, {"C20", "4"}}},
      {"120", "50", 1, {{"mValRub125", "80"}, {"A23", "50"}, {"C6", "18"}}},
      // Half time: 50 is not below T(23).
      {"120", "50", 0, {{"A23", "50"}, {"C6", "0"}}, 0, {{"A23", "50"}}},
      {"121", "1", 1, {{"C6", "6"}}},
      {"124", "1", 1, {{"C6", "4"}}},
      {"124", "0", 0, {}},
      // 1246: 100 less the year's cell 124 (30); item 124's values 1 and 3.
      {"1246",
       "100",
       1,
       {{"mEcartRub1246", "70"},
        {"mValRub1246", "100"},
        {"mValRub124", "12"},
        {"mValRub124b", "3"},
        {"mNoRubrique", "124"}},
       0,
       {{"A13", "9"}}},
      {"1247", "1", 1, {{"C10", "3"}}},
      {"1247", "7", 1, {{"mValRub124", "7"}}},
      {"1248", "0", 1, {{"mValRub124b", "-1"}}},
      {"125", "2", 1, {{"C6", "18"}}},
      {"125", "0", 1, {{"C6", "1"}}},
      {"125", "60", 1, {{"A23", "60"}, {"mValRub125", "80"}}},
      {"1252", "0", 1, {{"C24", "2"}}},
      {"1252", "1", 0, {{"C24", "0"}}},
      {"1259", "0", 1, {{"C24", "9"}}},
      {"130", "0", 1, {{"mParam1", "N"}}},
      {"130", "1", 0, {}},
      {"131", "0", 1, {{"mTopRub131", "1"}}},
      {"133", "9", 1, {{"C6", "9"}}},
      {"134", "1", 1, {{"C17", "2"}}},
      {"134", "1", 1, {{"mTopRub134", "1"}, {"C17", "5"}}, 0, {{"C17", "5"}}},
      {"134", "5", 1, {{"C17", "8"}}},
      {"134", "6", 0, {}},
      {"1353", "7", 1, {{"A1", "7"}, {"A22", "3"}}},
      {"1372",
       "40",
       1,
       {{"A24", "40"}, {"A22", "2"}, {"mValRub10", "3"}, {"mMethodeZTexte1", "Logement"}},
       0,
       {{"A25", "12"}}},
      // 1362: T(25) := 80, then item 1362 (not in the catalogue) gives no share.
      {"1362", "80", 1, {{"A25", "80"}, {"A22", "2"}, {"mValRub10", "0"}}},
      {"1400", "4.7", 1, {{"C11", "4"}}},
      {"143", "0", 1, {{"C17", "5"}}},
      {"143", "1", 1, {{"mTopRub143", "1"}}},
      {"143", "4", 1, {{"mNoRub143x", "1434"}}},
      {"143", "9", 0, {}},
      {"1436", "0", 1, {{"mNoRub143x", "1436"}}},
      {"146", "1", 1, {{"C24", "1"}}},
      {"1461", "1", 0, {{"mTopRub1461", "1"}}},
      {"1959", "35", 1, {{"mValRub9000", "35"}}},
      {"149", "0", 1, {{"C7", "5"}}},
      {"1718", "3.9", 1, {{"mValRub1718", "3"}}},
      {"185", "20", 1, {{"A15", "20"}}},
      {"1890", "0", 1, {{"C7", "2"}}},
      {"1896", "15", 1, {{"C7", "2"}, {"mValRub1896", "15"}}},
      {"1896", "0", 1, {{"C7", "0"}}},
      {"1897", "0", 1, {{"C7", "3"}}},
      {"1898", "0", 1, {{"C7", "4"}}},
      {"193", "1", 1, {{"C7", "1"}}},
      {"195", "3", 1, {{"C23", "3"}}},
      {"195", "151.67", 1, {{"A26", "151.67"}}},
      {"1952", "1", 1, {{"C23", "4"}}},
      {"1952", "2", 1, {{"C23", "0"}}},
      {"1954", "35", 1, {{"A2", "35"}, {"C23", "1"}}},
      {"200", "10", 1, {{"C9", "9"}}},
      {"200", "7", 1, {{"C9", "17"}}},
      {"201", "0", 1, {{"C9", "3"}}},
      {"2015", "1", 1, {{"C9", "20"}}},
      {"290", "0", 1, {{"C4", "35"}}},
      {"34", "8", 1, {{"A18", "8"}}},
      {"400", "5", 1, {{"C26", "17"}}},
      {"400", "10", 0, {}},
      {"401", "0", 1, {{"mValRub401", "1"}}},
      {"401", "1", 1, {{"C26", "7"}}},
      {"600", "2", 1, {{"C27", "2"}}},
      {"79", "2", 1, {{"C10", "9"}}},
      {"79", "1", 0, {}},
      {"4500", "300", 0, {}},
  };
  Verifie(cas, true);
}

// The other entered methods, every row of their table.
TEST_F(ElementsTest, MethodeAutreRowByRow) {
  const std::vector<Cas> cas = {
      {"1", "12", 1, {{"A4", "12"}}},
      {"1", "0", 0, {}},
      {"6", "6000", 1, {{"mValeurPoint", "6000"}, {"mValeurIndice100", "6000"}}},
      {"10", "2500", 1, {{"A3", "2500"}}},
      {"10",
       "420",
       1,
       {{"A6", "420"}, {"mIndiceAgent", "420"}, {"mValRub10b", "430"}, {"mTopRub10", "1"}},
       5},
      {"16", "0", 1, {{"mTauxResidence", "0"}}, 0, {{"mTauxResidence", "3"}}},
      {"16", "2", 1, {}},
      {"23", "150", 1, {{"mParRub17b", "150"}}},
      {"23", "90", 0, {}},
      {"79", "5", 1, {{"C10", "9"}, {"mValRub79", "5"}}},
      {"79", "0", 1, {{"C10", "1"}}},
      {"1109", "0", 1, {{"mTopRub1109", "1"}}},
      {"1127", "8", 1, {{"mValRub1127", "8"}}},
      {"1127", "0", 1, {{"mTopRub1127", "1"}}},
      {"1127", "8", 1, {{"mValRub1127", "0"}}, 3},
      {"1128", "0", 1, {{"mTopRub1128", "1"}}},
      {"113", "0", 1, {{"mValRub113", "1"}}},
      {"113", "2", 1, {{"mValRub113", "0"}}, 1},
      // 1155 under method 1: item 1155's value 2, or e when positive.
      {"1155", "0", 1, {{"mNoRubOrigine", "1155"}, {"mValRub114", "4.5"}, {"mTypeRub114", "1"}}, 1},
      {"1155", "6", 1, {{"mValRub114", "6"}, {"mTypeRub114", "1"}}, 1},
      {"1155", "0", 1, {{"mTypeRub114", "2"}}, 35},
      {"1155", "0", 0, {}, 22},
      {"115", "0", 1, {{"mValRub114", "999"}}},
      {"115", "3", 1, {{"mValRub114", "3"}}},
      // 1158 is never taken, whatever its method.
      {"1158", "3", 0, {{"mValRub114", "0"}}},
      {"1158", "3", 0, {{"mValRub114", "0"}}, 1},
      {"114", "0", 1, {{"mValRub114", "999"}}},
      {"119", "0", 1, {{"mValRub114", "7"}}, 2},
      {"119", "5", 1, {{"mValRub114", "5"}}},
      {"1210", "4", 1, {{"mValRub1210", "4"}}},
      {"1209", "4", 1, {{"mValRub1209", "4"}}},
      {"1209", "0", 0, {}},
      {"125", "0", 1, {{"C6", "1"}}},
      {"125", "1", 0, {}},
      {"13", "5", 1, {{"C11", "1"}, {"mValRub1401", "5"}}},
      {"130", "0", 1, {{"mParam1", "N"}}},
      {"130", "1", 0, {}},
      {"1403", "5", 1, {{"C11", "6"}, {"mValRub1401", "5"}}},
      {"1461", "0", 0, {{"mTopRub1461", "1"}}},
      {"120", "40", 0, {{"mValRub120", "40"}}, 18},
      {"120", "40", 0, {{"mValRub120", "0"}}},
      {"1024", "5", 1, {{"A16", "5"}}},
      {"1890", "0", 1, {{"C7", "2"}}},
      {"1890", "1", 0, {}},
      {"1898", "25", 1, {{"mTopRub1898", "1"}, {"mValRub1898", "25"}}},
      // Method 1: 10 % of the index salary at index 400: 5907.34 x 4 = 23629.36 a year, 1969.1133
      // cut to 1969.11 a month; 1969.11 x 10 / 100 = 196.911 -> 196.91.
      {"1898", "10", 1, {{"mValRub1898", "196.91"}}, 1},
      {"1954", "50", 1, {{"A23", "50"}}},
      {"1954", "50", 0, {{"A23", "80"}}, 1},
      {"1951", "3", 1, {{"mValRub1951", "3"}}},
      {"1959", "0", 1, {{"mValRub9000", "80"}}},
      {"1208", "12", 1, {{"mValRub9000", "12"}}},
      {"1246", "100", 1, {{"mEcartRub1246", "70"}, {"mValRub124", "12"}, {"A13", "0"}}},
      {"1247", "3", 1, {{"mValRub124", "3"}}},
      {"1248", "3", 1, {{"mValRub124b", "3"}}},
      {"1718", "2.5", 1, {{"mValRub1718", "2"}}},
      {"2906", "30", 0, {{"mValRub2906", "30"}}},
      {"400", "0", 1, {{"C26", "1"}}},
      {"400", "1", 1, {{"C26", "2"}}},
      {"400", "0", 0, {{"C26", "0"}}, 3},
      {"600", "0", 1, {{"C27", "1"}}},
      {"600", "2", 0, {}},
      // 9004: method 0 takes the value; any other method clears the digit and keeps the element.
      {"9004", "12", 1, {{"C38", "4"}, {"A37", "12"}}},
      {"9004", "12", 0, {{"C38", "0"}, {"A37", "10"}}, 3},
      {"9004", "0", 1, {{"C38", "4"}}, 3},
      {"4500", "300", 0, {}},
  };
  Verifie(cas, false);
}

// Item 2905 above its ceiling, third of three elements whose other slots hold the text "0" as the
// loader leaves them (a free slot): 100 kept, the 50 over it queued as a "2906" element in slot 4,
// the slot's amount lowered, and "115A" prepared for min(150 x 50 %, 100 x 50 %) = 50.
TEST_F(ElementsTest, CappedItemQueuesItsExcessAnd115A) {
  Rub("2905").T4 = V("100");
  mRubriques->RubriqueGet("2905")->PREV = V("50");
  Rub("2906");
  Rub("115A", "Part 115A");
  for (int k = 1; k <= kDernierElement; ++k) mElemRub[k] = Variant("0");
  mElemRub[1] = Variant("4500");
  mElemRub[2] = Variant("4510");
  mElemRub[3] = Variant("2905");
  mElemMontant[3] = Cur("150");
  mElemCode[3] = 13;
  TABLE2_METHODE();
  EXPECT_EQ(mValRub2905, Cur("100"));
  EXPECT_EQ(mValRub2906, Cur("50"));
  EXPECT_EQ(mElemMontant[3], Cur("100"));
  EXPECT_EQ(mElemCode[3], 13);  // not taken: the element stays
  EXPECT_EQ(TexteCle(mElemRub[4]), "2906");
  EXPECT_EQ(mElemMontant[4], Cur("50"));
  EXPECT_EQ(mElemCode[4], 13);  // pass 1, the same method 3
  EXPECT_EQ(TexteCle(mElemRub[5]), "0");
  EXPECT_EQ(mCodesTable2[4], 26);
  EXPECT_EQ(TexteCle(mVar[1].rub), "115A");
  EXPECT_EQ(mVar[1].base, Cur("50"));
  EXPECT_EQ(mVar[1].libelle, "Part 115A");

  // Without a ceiling the value is kept whole and "115A" gets min(e, 0) x 50 % = 0.
  InitVariablesGlobalesCalc();
  mCleMois = "202606";
  mRubriques->RubriqueGet("2905")->T4 = Currency();
  mElemRub[1] = Variant("2905");
  mElemMontant[1] = Cur("150");
  mElemCode[1] = 13;
  TABLE2_METHODE();
  EXPECT_EQ(mValRub2905, Cur("150"));
  EXPECT_EQ(mValRub2906, Currency());
  EXPECT_TRUE(EstSansRubrique(mElemRub[2]));
  EXPECT_EQ(TexteCle(mVar[1].rub), "115A");
  EXPECT_EQ(mVar[1].base, Currency());
}

// The walk: rate exceptions are skipped, a taken element's slot is freed, an item of position C
// with a 4-character key moves to pass 3, and a 1155 of code 322 becomes code 30.
TEST_F(ElementsTest, WalkSkipsRateExceptionsAndFreesTakenSlots) {
  Rub("1155").POSRUB = "C";
  mRubriques->RubriqueGet("1155")->TPAT = V("4.5");
  Rub("1234").POSRUB = "C";
  mElemRub[1] = Variant("1353");  // method 42: taken
  mElemMontant[1] = Cur("7");
  mElemCode[1] = 142;
  mElemRub[2] = Variant("120");  // a rate exception: never read as a method
  mElemMontant[2] = Cur("50");
  mElemCode[2] = 136;
  mElemRub[3] = Variant("1155");  // method 22, pass 3 then 30
  mElemCode[3] = 122;
  mElemRub[4] = Variant("1234");  // method 5 becomes 35
  mElemCode[4] = 15;
  mTabAgent[23] = Cur("100");
  TABLE2_METHODE();
  EXPECT_EQ(mTabAgent[1], Cur("7"));
  EXPECT_EQ(mTabAgent[22], Cur("3"));
  EXPECT_TRUE(EstSansRubrique(mElemRub[1]));
  EXPECT_EQ(mElemCode[1], 0);
  EXPECT_EQ(mElemCode[2], 136);
  EXPECT_EQ(mTabAgent[23], Cur("100"));  // item 120's row never ran
  EXPECT_EQ(mElemCode[3], 30);
  EXPECT_EQ(mElemCode[4], 35);
  EXPECT_EQ(mNomProcedure, "InitVariablesGlobalesCalc");  // the caller's name is back
}

TEST_F(ElementsTest, AddedElementTakesTheFirstFreeSlotBelow40) {
  const std::string log = testing::MakeTempDir("elements") + "/elements.log";
  InitLog(log);
  mPassageRub = 1;
  AjouteRubTable2("2906", Cur("5"), "A", 0, Variant(""));
  EXPECT_EQ(TexteCle(mElemRub[1]), "2906");
  EXPECT_EQ(mElemCode[1], 117);
  AjouteRubTable2("2906", Cur("5"), "3", 1, Variant(""));  // no duplicate
  EXPECT_TRUE(EstSansRubrique(mElemRub[2]));
  mPassageRub = 2;
  AjouteRubTable2("4600", Cur("7"), "24", 0, Variant(""));
  EXPECT_EQ(mElemCode[2], 224);
  for (int k = 1; k <= 39; ++k) mElemRub[k] = Variant(std::to_string(5000 + k));
  AjouteRubTable2("4700", Cur("9"), "0", 0, Variant(""));
  EXPECT_TRUE(EstSansRubrique(mElemRub[40]));  // slot 40 is never filled
  // ... but the element left out is said, with its amount, in the log and the messages.
  const std::string texte =
      "Rubrique 4700 (montant 9) non ajoutée : plus de 39 éléments permanents";
  ASSERT_TRUE(mBulletin);
  EXPECT_EQ(mBulletin->mCommentaire, texte);
  EXPECT_NE(testing::ReadFile(log).find("++ERREUR++ " + texte), std::string::npos)
      << testing::ReadFile(log);
  // A 41st element is refused with an error and changes nothing.
  mElemRub[40] = Variant("5040");
  try {
    AjouteRubTable2("4700", Cur("9"), "0", 0, Variant(""));
    ADD_FAILURE() << "a 41st element must be refused";
  } catch (const VbError& e) {
    EXPECT_EQ(e.number(), 9);
    EXPECT_NE(e.description().find("4700"), std::string::npos);
  }
  for (int k = 1; k <= 40; ++k) EXPECT_NE(TexteCle(mElemRub[k]), "4700");
}

// (0, 1200, 0, 1300) packs into (1200, 1300, 0, 0); a text key is a used slot.
TEST_F(ElementsTest, PackingKeepsUsedEntriesInOrder) {
  mVar[1].rub = Variant(int32_t{0});
  mVar[2].rub = Variant(int32_t{1200});
  mVar[2].base = Cur("10");
  mVar[2].libelle = "Heures";
  mVar[2].idVar = 77;
  mVar[3].rub = Variant("");
  mVar[4].rub = Variant(int32_t{1300});
  mVar[4].montant = Cur("20");
  mVar[6].rub = Variant("ICCSG");
  mVar[5].idVar = 9;
  CompacteVariables();
  EXPECT_EQ(mNbVariables, 3);
  EXPECT_EQ(TexteCle(mVar[1].rub), "1200");
  EXPECT_EQ(mVar[1].base, Cur("10"));
  EXPECT_EQ(mVar[1].libelle, "Heures");
  EXPECT_EQ(mVar[1].idVar, 77);
  EXPECT_EQ(TexteCle(mVar[2].rub), "1300");
  EXPECT_EQ(mVar[2].montant, Cur("20"));
  EXPECT_EQ(TexteCle(mVar[3].rub), "ICCSG");
  for (int k = 4; k <= 6; ++k) {
    EXPECT_EQ(TexteCle(mVar[k].rub), "0") << k;
    EXPECT_EQ(mVar[k].base, Currency()) << k;
    EXPECT_EQ(mVar[k].montant, Currency()) << k;
    EXPECT_EQ(mVar[k].libelle, "") << k;
    EXPECT_EQ(mVar[k].idVar, 0) << k;
  }
}

// The clauses of "PARAM=" with "=", ":" or a blank as the fourth character; a clause whose index
// lies above 40 is left out and said, the others apply; a clause without value refuses the list.
TEST_F(ElementsTest, ParamClausesSetDigitsAndColumns) {
  for (const char* sep : {"=", ":", " "}) {
    SCOPED_TRACE(std::string("separator '") + sep + "'");
    InitVariablesGlobalesCalc();
    SetUp();
    Rub("1981").METHODE = std::string("PARAM=207") + sep + "1;312" + sep + "150";
    Type_URSSAF(Variant("1981"));
    EXPECT_EQ(mCodesTable2[7], 1);
    EXPECT_EQ(mTabAgent[12], Cur("150"));
  }
  // A letter is its code less 48: "A" gives 17.
  Rub("1982").METHODE = "PARAM=205=A";
  Type_URSSAF(Variant("1982"));
  EXPECT_EQ(mCodesTable2[5], 17);

  Rub("1984").METHODE = "PARAM=345=150;208=4;241=2";
  Type_URSSAF(Variant("1984"));
  EXPECT_EQ(mCodesTable2[8], 4);
  ASSERT_TRUE(mBulletin);
  const std::string hors = "Paramètre hors limites (0 à 40) ignoré dans la méthode de la rubrique ";
  EXPECT_EQ(mBulletin->mCommentaire, hors + "1984 : 345=150\r\n" + hors + "1984 : 241=2");
  // Neither can a clause whose target is not 2 or 3 (a blank after ";" is one) nor a tail too short
  // to be a clause: left out and said, once per item and payslip.
  mBulletin = std::make_shared<clsBulletin>();
  Rub("1989").METHODE = "PARAM=107=1;208=5; 312=99;31";
  Type_URSSAF(Variant("1989"));
  Type_URSSAF(Variant("1989"));
  EXPECT_EQ(mCodesTable2[8], 5);
  EXPECT_EQ(mTabAgent[12], Cur("150"));  // as the clauses above left it
  const std::string methode = " ignoré dans la méthode de la rubrique 1989 : ";
  EXPECT_EQ(mBulletin->mSignalements,
            (std::vector<std::string>{"Paramètre de cible autre que 2 ou 3" + methode + "107=1",
                                      "Paramètre de cible autre que 2 ou 3" + methode + " 312=99",
                                      "Paramètre incomplet" + methode + "31"}));

  Rub("1987").METHODE = "PARAM=209=3;210=";
  try {
    Type_URSSAF(Variant("1987"));
    ADD_FAILURE() << "a clause without value must refuse the list";
  } catch (const VbError& e) {
    EXPECT_EQ(e.number(), 5);
  }
  EXPECT_EQ(mCodesTable2[9], 0);

  // A value beyond the amount type and one beyond a double overflow alike, for both targets,
  // under the procedure's name.
  for (const char* clause : {"323=1E308", "323=1E400", "323=-1E400", "206=1E400"}) {
    SCOPED_TRACE(clause);
    mNomProcedure = "TABLE2_METHODE";
    Rub("1988").METHODE = std::string("PARAM=") + clause;
    EXPECT_EQ(testing::ErrorOf([this] { Type_URSSAF(Variant("1988")); }), kErrOverflow);
    EXPECT_EQ(mNomProcedure, "Type_URSSAF");
  }
  EXPECT_EQ(mTabAgent[23], Cur("100"));
  EXPECT_EQ(mCodesTable2[6], 0);

  // A method text without "PARAM=" changes nothing.
  Rub("1986").METHODE = "207=1";
  Type_URSSAF(Variant("1986"));
  EXPECT_EQ(mCodesTable2[7], 1);
}

// Method 24 also makes the element an entered variable (base e, or T(2) when e is 0); a 26th
// entered variable is refused before anything changes.
TEST_F(ElementsTest, Method24AppendsAnEnteredVariable) {
  mTabAgent[2] = Cur("151.67");
  mNbVariables = 2;
  mNoRubrique = Variant("4600");
  mValeurSaisie = Currency();
  mSousCode = 24;
  MethodeAutre(1);
  EXPECT_EQ(mNbVariables, 3);
  EXPECT_EQ(TexteCle(mVar[3].rub), "4600");
  EXPECT_EQ(mVar[3].base, Cur("151.67"));
  EXPECT_EQ(mTopRub114, 1);

  mNbVariables = 25;
  mTopRub114 = 0;
  mNoRubrique = Variant("1210");
  mValeurSaisie = Cur("4");
  try {
    MethodeAutre(1);
    ADD_FAILURE() << "a 26th entered variable must be refused";
  } catch (const VbError& e) {
    EXPECT_EQ(e.number(), 9);
    EXPECT_NE(e.description().find("25 variables"), std::string::npos);
  }
  EXPECT_EQ(mNbVariables, 25);
  EXPECT_EQ(mTopRub114, 0);
  EXPECT_EQ(mValRub1210, Currency());
}

}  // namespace
}  // namespace remuvax
