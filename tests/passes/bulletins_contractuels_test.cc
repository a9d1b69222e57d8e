// Golden payslips of the contract agent (situation 103, one child, standing IFSE of 150.00, the
// commune's residence allowance of 1 %) on the small employer's database, SQLite and MariaDB,
// computed by the whole driver: the upper pass's base salary, family supplement, residence
// allowance and standing elements, the contributions pass, and the lower pass's CSG and CRDS. Each
// case changes the index, the working time or adds the low-pay reduction, and rewrites the
// employee's months of January to May to match, so the ceiling to date is the one of a real year.
//
// Rates of 2026 from the fixture's catalogue: item 104 0.40 % / 9.02 % (uncapped pension 2.02 % and
// the reduced health rate 7.00 %), 105 6.90 % / 8.55 %, 109 5.25 %, 111 0.30 %, 113 0.10 %, 115
// 1.50 %, the commune's 130 at 2 %, IRCANTEC 2.80 % / 4.20 % and 6.95 % / 12.55 %, CSG 9.20 % of
// which 6.80 % deductible, CRDS 0.50 %, both on 98.25 % of the gross. Monthly ceiling 4,005.00;
// value of index 100: 5,907.34. Amounts are base x rate / 100 rounded half up to the cent, the
// quotient taken as a double (so an exact half such as 4.005 can fall either way: see the case).
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "gtest/gtest.h"

#include "driver/calc.h"
#include "fixtures/employer.h"
#include "fixtures/fixture.h"
#include "runtime/db/base_donnees.h"
#include "testing/db_support.h"
#include "testing/rubriques_fixture.h"
#include "testing/test_env.h"

namespace remuvax {

inline void PrintTo(const Currency& c, std::ostream* os) { *os << c.ToString(); }

namespace {

namespace employer = fixtures::employer;
using fixtures::Fixture;
using testing::Cur;

constexpr int kSitu = employer::kContractAgent;

// A payslip line: item, label, worker base, rate and amount, employer base, rate and amount.
struct Ligne {
  std::string cle;
  std::string libelle;
  Currency base, taux, montant, basePat, tauxPat, montantPat;
  friend bool operator==(const Ligne&, const Ligne&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Ligne& l) {
    return os << l.cle << " \"" << l.libelle << "\" " << l.base.ToString() << " "
              << l.taux.ToString() << " " << l.montant.ToString() << " / " << l.basePat.ToString()
              << " " << l.tauxPat.ToString() << " " << l.montantPat.ToString();
  }
};

Ligne L(const char* cle, const char* libelle, const char* base, const char* taux,
        const char* montant, const char* basePat = "0", const char* tauxPat = "0",
        const char* montantPat = "0") {
  return {cle,          libelle,      Cur(base),    Cur(taux),
          Cur(montant), Cur(basePat), Cur(tauxPat), Cur(montantPat)};
}
// An employer-only line.
Ligne P(const char* cle, const char* libelle, const char* basePat, const char* tauxPat,
        const char* montantPat) {
  return L(cle, libelle, "0", "0", "0", basePat, tauxPat, montantPat);
}

// One paid month of January to May, the same five times: the cells the contributions pass reads
// back from the year to date.
struct Mois {
  const char* plafond;     // cell 9, the month's ceiling after the working time
  const char* brut;        // cell 10
  const char* indiciaire;  // cell 11
  const char* residence;   // cell 18
  const char* base;        // cells 12 (total pay) and, up to the ceiling, 16 (capped)
  const char* plafonnee;   // cell 16
  const char* trancheA;    // cell 21
  const char* trancheB;    // cell 22
  const char* heures;      // cell 14
  const char* temps;       // cell 93
};

struct Cas {
  const char* nom;
  int indiceBrut;
  int majore;
  const char* temps;   // TEMPS_REM
  const char* heures;  // NBHMOIS
  bool reduction;      // a standing element 1026
  Mois mois;
  std::vector<Ligne> lignes;  // the upper and contributions passes' lines, in their order
  std::vector<Ligne> csg;     // the lower pass's CSG and CRDS lines
  std::vector<Ligne> cnfpt;   // the lower pass's employer lines 200 and 201
  std::vector<std::pair<int, const char*>> cellules;
};

// The fixture employer with the contract agent of the case: its index and working time, the
// housing-fund mode (an entered 1013 of base 0, so the FNAL line is priced on the capped base),
// item 1026 for the reduction, and the five paid months rewritten. The June telework allowance
// and sickness allowance of the fixture are taken out: these payslips check the pay and its
// contributions alone.
Fixture Employeur(const Cas& c) {
  Fixture f = Fixture::Employer();
  f.Add("QIRGPBRUTMAJ", {{"ID", c.indiceBrut}, {"MAJORE", c.majore}});
  f.Row("QIRGPSITU", {{"ID", kSitu}})
      .Set("IDBRUT", c.indiceBrut)
      .Set("TEMPS_REM", c.temps)
      .Set("NBHMOIS", c.heures);
  f.Remove("QIRGPVARIABLES", {{"IDSITU", kSitu}});
  f.Remove("QIRGPIJ", {{"IDSITU", kSitu}});
  f.Add("QIRGPRUB", {{"IDENTREPRISE", employer::kCommonEnterprise},
                     {"CLERUB", "1013"},
                     {"LIBELLE", "Assiette FNAL"},
                     {"POSRUB", "C"},
                     {"IDTYPMONTANT", "P"},
                     {"VERSEXCEPTDSN", 0}});
  testing::ElementSaisiJuin(f, 10, kSitu, "1013", {{"BASE_E", "0"}});
  // The low-pay reduction's parameters 0.3194 / 0.6 / 1.6, stored x 100.
  f.Add("QIRGPRUB", {{"IDENTREPRISE", employer::kCommonEnterprise},
                     {"CLERUB", "1026"},
                     {"LIBELLE", "Réduction générale"},
                     {"TOUV_E", Cur("31.94")},
                     {"TPAT_E", Cur("60")},
                     {"T3_E", Cur("160")},
                     {"POSRUB", "C"},
                     {"IDTYPMONTANT", "P"},
                     {"VERSEXCEPTDSN", 0}});
  if (c.reduction) {
    f.Add("QIRGPRUBAGENT", {{"IDSITU", kSitu}, {"RUB", "1026"}, {"VALEUR", "0"}, {"METH", "0"}});
  }
  const Mois& m = c.mois;
  const std::vector<std::pair<const char*, const char*>> cellules = {
      {"C409", m.plafond},  {"C410", m.brut},      {"C411", m.indiciaire}, {"C412", m.base},
      {"C414", m.heures},   {"C416", m.plafonnee}, {"C418", m.residence},  {"C419", "2.29"},
      {"C421", m.trancheA}, {"C422", m.trancheB},  {"C493", m.temps},      {"C494", "5907.34"},
      {"C600", "150"}};
  for (fixtures::FixtureRow* r : f.Rows("QIRGPCUMUL", {{"IDSITU", kSitu}})) {
    // The profile of the fixture is the one of index 366: every cell is replaced.
    std::vector<std::string> anciennes;
    for (const auto& [colonne, valeur] : r->fields) {
      if (colonne.size() == 4 && colonne[0] == 'C' && colonne != "CCAL")
        anciennes.push_back(colonne);
    }
    for (const std::string& colonne : anciennes) r->Unset(colonne);
    const bool annee = r->Get("IDPERIODE")->text() == std::to_string(employer::kMonth0Period);
    r->Set("INDM", std::to_string(c.majore));
    for (const auto& [colonne, valeur] : cellules) {
      const bool taux = std::string(colonne) == "C493" || std::string(colonne) == "C494";
      r->Set(colonne, annee && !taux ? Cur(valeur) * Currency::FromInt(5) : Cur(valeur));
    }
  }
  return f;
}

// The payslip: a fresh engine for each case, so no loaded catalogue or period carries over.
class Bulletin : public Calc {
 public:
  std::vector<Ligne> Lignes() const {
    std::vector<Ligne> v;
    for (int16_t n = 1; n <= mNbLignes; ++n) {
      v.push_back({mLigRub[n].ToText(), mLigLibelle[n], mLigBaseOuv[n], mLigTauxOuv[n],
                   mLigMontOuv[n], mLigBasePat[n], mLigTauxPat[n], mLigMontPat[n]});
    }
    return v;
  }
  Currency Cellule(int k) const { return mCumul[k]; }
  int16_t Code(int k) const { return mCodesTable2[k]; }
  bool Element1026Consomme() const {
    for (int16_t i = 1; i <= kDernierElement; ++i) {
      if (mElemRub[i].ToText() == "1026") return mElemCode[i] == 0;
    }
    return false;
  }
  Currency SmicReduction() const { return mSmicReduction; }
  Currency CoefReduction() const { return mCoefReduction; }
  using Calc::mBaseDonnees;
};

class BulletinsContractuelsTest : public testing::DbTest {
 protected:
  // The contract agent's June payslip, computed without storing by `b` on the test's database.
  void Calcule(Bulletin& b) {
    b.mBaseDonnees = std::make_shared<BaseDonnees>();
    database().Configure(*b.mBaseDonnees);
    b.SetPeriod(employer::kOpenPeriod);
    b.SetSitu(kSitu);
    ASSERT_EQ(b.Calcul(false), 0) << b.GetMessageErreur();
  }
};

// The paid months of index 450 full time (the case with the low-pay reduction below).
const Mois kMoisIndice450 = {"4005",    "2389.69", "2215.25", "22.15",  "2389.69",
                             "2389.69", "2387.40", "0",       "151.67", "100"};

TEST_P(BulletinsContractuelsTest, ContractAgentPayslips) {
  const Cas cas[] = {
      // Index 400 full time. Index salary 400 x 5,907.34 / 100 / 12 = 1,969.1133, cut to
      // 1,969.11; family supplement of one child 2.29; residence 1 % of 1,969.11 = 19.6911, cut to
      // 19.69; IFSE 150.00. Gross 1,969.11 + 2.29 + 19.69 + 150.00 = 2,141.09, under the ceiling:
      // every base is the gross but bracket A, which leaves the family supplement out (2,138.80).
      // 104: 0.40 % = 8.56436 -> 8.56, 9.02 % = 193.126318 -> 193.13. 111 (cells 12 + 13): 0.30 %
      // = 6.42327 -> 6.42. 105: 6.90 % = 147.73521 -> 147.74, 8.55 % = 183.063195 -> 183.06. 109:
      // 5.25 % = 112.407225 -> 112.41. 125: 2.80 % of 2,138.80 = 59.8864 -> 59.89, 4.20 % =
      // 89.8296 -> 89.83. 113 (cells 15 + 16): 0.10 % = 2.14109 -> 2.14. 130: 2 % = 42.8218 ->
      // 42.82. 115: 1.50 % = 32.11635 -> 32.12. CSG base R(2,141.09 x 0.9825) = R(2,103.620925)
      // = 2,103.62: 2.40 % = 50.48688 -> 50.49, 6.80 % = 143.04616 -> 143.05; CRDS 0.50 % =
      // 10.5181 -> 10.52.
      {"index 400 full time",
       491,
       400,
       "100",
       "151.67",
       false,
       {"4005", "2141.09", "1969.11", "19.69", "2141.09", "2141.09", "2138.80", "0", "151.67",
        "100"},
       {L("10", "Traitement de base IM:400 ", "1969.11", "100", "1969.11"),
        L("17", "Supplément familial de traitement", "1", "0", "2.29"),
        L("16", "Indemnité de résidence", "1969.11", "1", "19.69"),
        L("4500", "IFSE", "0", "0", "150"), L("99", "Salaire Brut", "0", "0", "2141.09"),
        L("104", "Sécurité sociale déplafonnée", "2141.09", "0.40", "8.56", "2141.09", "9.02",
          "193.13"),
        P("111", "Contribution solidarité autonomie", "2141.09", "0.30", "6.42"),
        L("105", "Vieillesse plafonnée", "2141.09", "6.90", "147.74", "2141.09", "8.55", "183.06"),
        P("109", "Allocations familiales", "2141.09", "5.25", "112.41"),
        L("125", "IRCANTEC tranche A", "2138.80", "2.80", "59.89", "2138.80", "4.20", "89.83"),
        P("113", "FNAL", "2141.09", "0.10", "2.14"),
        P("130", "Versement mobilité", "2141.09", "2", "42.82"),
        P("115", "Accident du travail", "2141.09", "1.50", "32.12")},
       {L("400", "CSG non déductible", "2103.62", "2.40", "50.49"),
        L("400", "CSG déductible", "2103.62", "6.80", "143.05"),
        L("401", "CRDS", "2103.62", "0.50", "10.52")},
       // Employer items 200 and 201 on cells 12 + 13 = 2,141.09: 0.90 % = 19.26981 -> 19.27,
       // 0.80 % = 17.12872 -> 17.13.
       {P("200", "Cotisation CNFPT", "2141.09", "0.90", "19.27"),
        P("201", "Cotisation centre de gestion", "2141.09", "0.80", "17.13")},
       // Ceiling to date 4,005 + 5 x 4,005 = 24,030, far above 6 x 2,141.09.
       {{9, "4005"},
        {10, "2141.09"},
        {12, "2141.09"},
        {16, "2141.09"},
        {21, "2138.80"},
        {22, "0"},
        {14, "151.67"},
        {92, "1.50"}}},

      // Index 1000 full time, every month above the ceiling. Index salary 1,000 x 5,907.34 / 1,200
      // = 4,922.7833 -> 4,922.78; residence 49.2278 -> 49.22. Gross 4,922.78 + 2.29 + 49.22 +
      // 150.00 = 5,124.29; before the family supplement 5,122.00, of which 4,005.00 in bracket A
      // and 1,117.00 in bracket B each month. Year to date: ceiling 20,025, total pay 25,621.45,
      // capped 20,025, bracket A 20,025, bracket B 5,585. Capped pay: min(24,030, 5,124.29 +
      // max(20,025, 25,621.45)) - 20,025 = 4,005.00. Bracket A: min(24,030, 5,122.00 + 5,585 +
      // 20,025) - 20,025 = 4,005.00, bracket B 5,122.00 - 4,005.00 = 1,117.00.
      // 104 on 5,124.29 (the catalogue has one employer rate for item 104, the reduced health rate
      // included, whatever the pay): 0.40 % = 20.49716 -> 20.50, 9.02 % = 462.210958 -> 462.21.
      // 111: 0.30 % = 15.37287 -> 15.37. 105 on 4,005: 6.90 % = 276.345, whose double
      // 276.34500000000003 rounds to 276.35; 8.55 % = 342.4275 -> 342.43. 109: 5.25 % of 5,124.29
      // = 269.025225 -> 269.03.
      // 125 on 4,005: 2.80 % = 112.14, 4.20 % = 168.21. 126 on 1,117: 6.95 % = 77.6315 -> 77.63,
      // 12.55 % = 140.1835 -> 140.18. 113 on the capped 4,005: 0.10 % = 4.005, whose double
      // 4.00499999999999989 rounds to 4.00. 130: 2 % = 102.4858 -> 102.49. 115: 1.50 % =
      // 76.86435 -> 76.86. CSG base R(5,124.29 x 0.9825) = R(5,034.614925) = 5,034.61: 2.40 % =
      // 120.83064 -> 120.83, 6.80 % = 342.35348 -> 342.35; CRDS 25.17305 -> 25.17.
      {"index 1000, above the ceiling",
       1200,
       1000,
       "100",
       "151.67",
       false,
       {"4005", "5124.29", "4922.78", "49.22", "5124.29", "4005", "4005", "1117", "151.67", "100"},
       {L("10", "Traitement de base IM:1000 ", "4922.78", "100", "4922.78"),
        L("17", "Supplément familial de traitement", "1", "0", "2.29"),
        L("16", "Indemnité de résidence", "4922.78", "1", "49.22"),
        L("4500", "IFSE", "0", "0", "150"), L("99", "Salaire Brut", "0", "0", "5124.29"),
        L("104", "Sécurité sociale déplafonnée", "5124.29", "0.40", "20.50", "5124.29", "9.02",
          "462.21"),
        P("111", "Contribution solidarité autonomie", "5124.29", "0.30", "15.37"),
        L("105", "Vieillesse plafonnée", "4005", "6.90", "276.35", "4005", "8.55", "342.43"),
        P("109", "Allocations familiales", "5124.29", "5.25", "269.03"),
        L("125", "IRCANTEC tranche A", "4005", "2.80", "112.14", "4005", "4.20", "168.21"),
        L("126", "IRCANTEC tranche B", "1117", "6.95", "77.63", "1117", "12.55", "140.18"),
        P("113", "FNAL", "4005", "0.10", "4.00"),
        P("130", "Versement mobilité", "5124.29", "2", "102.49"),
        P("115", "Accident du travail", "5124.29", "1.50", "76.86")},
       {L("400", "CSG non déductible", "5034.61", "2.40", "120.83"),
        L("400", "CSG déductible", "5034.61", "6.80", "342.35"),
        L("401", "CRDS", "5034.61", "0.50", "25.17")},
       // 200 and 201 on the whole 5,124.29, no ceiling: 46.11861 -> 46.12, 40.99432 -> 40.99.
       {P("200", "Cotisation CNFPT", "5124.29", "0.90", "46.12"),
        P("201", "Cotisation centre de gestion", "5124.29", "0.80", "40.99")},
       {{10, "5124.29"}, {12, "5124.29"}, {16, "4005"}, {21, "4005"}, {22, "1117"}}},

      // Index 400 at 80 % (28 of 35 hours): the upper pass prorates the index salary, R(1,969.11 x
      // 0.8) = R(1,575.288) = 1,575.29, on 80 x 151.67 / 100 = 121.34 hours; residence 1 % of
      // 1,575.29 = 15.7529 -> 15.75; the family supplement of one child and the IFSE stay whole.
      // Gross 1,575.29 + 2.29 + 15.75 + 150.00 = 1,743.33, bracket A 1,741.04. The ceiling follows
      // the working time: 4,005 x 80 / 100 = 3,204, 16,020 to date; the capped pay stays the gross.
      // 104: 0.40 % = 6.97332 -> 6.97, 9.02 % = 157.248366 -> 157.25. 111: 0.30 % = 5.22999 ->
      // 5.23. 105: 6.90 % = 120.28977 -> 120.29, 8.55 % = 149.054715 -> 149.05. 109: 5.25 % =
      // 91.524825 -> 91.52. 125: 2.80 % of 1,741.04 = 48.74912 -> 48.75, 4.20 % = 73.12368 ->
      // 73.12. 113: 1.74333 -> 1.74. 130: 34.8666 -> 34.87. 115: 26.14995 -> 26.15. CSG base
      // R(1,743.33 x 0.9825) = R(1,712.821725) = 1,712.82: 41.10768 -> 41.11, 116.47176 ->
      // 116.47; CRDS 8.5641 -> 8.56.
      {"index 400 at 80 %",
       491,
       400,
       "80",
       "121.34",
       false,
       {"3204", "1743.33", "1575.29", "15.75", "1743.33", "1743.33", "1741.04", "0", "121.34",
        "80"},
       {L("10", "Traitement de base IM:400  ( 80%)", "1969.11", "80", "1575.29"),
        L("17", "Supplément familial de traitement", "1", "0", "2.29"),
        L("16", "Indemnité de résidence", "1575.29", "1", "15.75"),
        L("4500", "IFSE", "0", "0", "150"), L("99", "Salaire Brut", "0", "0", "1743.33"),
        L("104", "Sécurité sociale déplafonnée", "1743.33", "0.40", "6.97", "1743.33", "9.02",
          "157.25"),
        P("111", "Contribution solidarité autonomie", "1743.33", "0.30", "5.23"),
        L("105", "Vieillesse plafonnée", "1743.33", "6.90", "120.29", "1743.33", "8.55", "149.05"),
        P("109", "Allocations familiales", "1743.33", "5.25", "91.52"),
        L("125", "IRCANTEC tranche A", "1741.04", "2.80", "48.75", "1741.04", "4.20", "73.12"),
        P("113", "FNAL", "1743.33", "0.10", "1.74"),
        P("130", "Versement mobilité", "1743.33", "2", "34.87"),
        P("115", "Accident du travail", "1743.33", "1.50", "26.15")},
       {L("400", "CSG non déductible", "1712.82", "2.40", "41.11"),
        L("400", "CSG déductible", "1712.82", "6.80", "116.47"),
        L("401", "CRDS", "1712.82", "0.50", "8.56")},
       // 200 and 201 on 1,743.33: 15.68997 -> 15.69, 13.94664 -> 13.95.
       {P("200", "Cotisation CNFPT", "1743.33", "0.90", "15.69"),
        P("201", "Cotisation centre de gestion", "1743.33", "0.80", "13.95")},
       {{9, "3204"},
        {10, "1743.33"},
        {11, "1575.29"},
        {14, "121.34"},
        {16, "1743.33"},
        {93, "80"}}},

      // Index 450 full time with the standing reduction element 1026. Index salary 450 x
      // 5,907.34 / 1,200 = 2,215.2525 -> 2,215.25; residence 22.1525 -> 22.15. Gross 2,215.25 +
      // 2.29 + 22.15 + 150.00 = 2,389.69, bracket A 2,387.40. 104: 9.56 and 9.02 % = 215.550038
      // -> 215.55. 111: 7.16907 -> 7.17. 105: 164.88861 -> 164.89, 204.318495 -> 204.32. 109:
      // 125.458725 -> 125.46. Reduction: minimum wage of the month R(12.02 x 151.67) =
      // R(1,823.0734) = 1,823.07; coefficient (0.3194 / 0.6) x (1.6 x 1,823.07 / 2,389.69 - 1) =
      // 0.532333 x (2,916.912 / 2,389.69 - 1) = 0.532333 x 0.220623 = 0.117445 -> 0.1174, under
      // the cap 9.02 + 8.55 + 5.25 = 22.82 %; amount -R(0.1174 x 2,389.69) = -R(280.549606) =
      // -280.55 at 11.74, written after the family line. 125: 66.8472 -> 66.85, 100.2708 ->
      // 100.27. 113: 2.38969 -> 2.39. 130: 47.7938 -> 47.79. 115: 35.84535 -> 35.85. CSG base
      // R(2,389.69 x 0.9825) = R(2,347.870425) = 2,347.87: 56.34888 -> 56.35, 159.65516 ->
      // 159.66; CRDS 11.73935 -> 11.74.
      {"index 450 with the low-pay reduction",
       551,
       450,
       "100",
       "151.67",
       true,
       kMoisIndice450,
       {L("10", "Traitement de base IM:450 ", "2215.25", "100", "2215.25"),
        L("17", "Supplément familial de traitement", "1", "0", "2.29"),
        L("16", "Indemnité de résidence", "2215.25", "1", "22.15"),
        L("4500", "IFSE", "0", "0", "150"), L("99", "Salaire Brut", "0", "0", "2389.69"),
        L("104", "Sécurité sociale déplafonnée", "2389.69", "0.40", "9.56", "2389.69", "9.02",
          "215.55"),
        P("111", "Contribution solidarité autonomie", "2389.69", "0.30", "7.17"),
        L("105", "Vieillesse plafonnée", "2389.69", "6.90", "164.89", "2389.69", "8.55", "204.32"),
        P("109", "Allocations familiales", "2389.69", "5.25", "125.46"),
        P("1026", "Réduction générale", "2389.69", "11.74", "-280.55"),
        L("125", "IRCANTEC tranche A", "2387.40", "2.80", "66.85", "2387.40", "4.20", "100.27"),
        P("113", "FNAL", "2389.69", "0.10", "2.39"),
        P("130", "Versement mobilité", "2389.69", "2", "47.79"),
        P("115", "Accident du travail", "2389.69", "1.50", "35.85")},
       {L("400", "CSG non déductible", "2347.87", "2.40", "56.35"),
        L("400", "CSG déductible", "2347.87", "6.80", "159.66"),
        L("401", "CRDS", "2347.87", "0.50", "11.74")},
       // The reduction sets code 9 to 1, which leaves items 200 and 201 no base.
       {},
       // The reduction's cells are set: amount, the pay it was computed on, 100 x the coefficient.
       {{150, "-280.55"}, {151, "2389.69"}, {152, "11.74"}}},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    if (&c != cas) {
      // A fresh database for each case's employer.
      testing::DbTest::TearDown();
      testing::DbTest::SetUp();
    }
    LoadFixture(Employeur(c));
    Bulletin b;
    ASSERT_NO_FATAL_FAILURE(Calcule(b));
    EXPECT_EQ(b.GetMessageErreur(), "");

    const std::vector<Ligne> lignes = b.Lignes();
    // The upper and contributions passes' lines come first, exactly; the lower pass's follow.
    ASSERT_GE(lignes.size(), c.lignes.size());
    EXPECT_EQ(std::vector<Ligne>(lignes.begin(), lignes.begin() + std::ssize(c.lignes)), c.lignes);
    std::vector<Ligne> csg, cnfpt;
    for (const Ligne& l : lignes) {
      if (l.cle == "400" || l.cle == "401") csg.push_back(l);
      if (l.cle == "200" || l.cle == "201" || l.cle == "2015") cnfpt.push_back(l);
    }
    EXPECT_EQ(csg, c.csg);
    EXPECT_EQ(cnfpt, c.cnfpt);
    for (const auto& [k, v] : c.cellules) EXPECT_EQ(b.Cellule(k), Cur(v)) << "cell " << k;

    // The reduction marks the employee's codes 9 and 17 and consumes its standing element.
    EXPECT_EQ(b.Code(9), c.reduction ? 1 : 0);
    EXPECT_EQ(b.Code(17), c.reduction ? 1 : 0);
    if (c.reduction) {
      EXPECT_EQ(b.SmicReduction(), Cur("1823.07"));
      EXPECT_EQ(b.CoefReduction(), Cur("0.1174"));
      EXPECT_TRUE(b.Element1026Consomme());
    }
  }
}

// Index 450 with the reduction element, as above, and a pay forced to 5,000.00 by the profile
// clause T(16) := 5,000 ("PARAM=316=5000" of an item 1983 that the standing element 1985 names
// under method Z): cell 12 is 5,000.00. The element scan's coefficient, on the gross of 2,389.69,
// is above 0; recomputed on cell 12 it is (0.3194 / 0.6) x (1.6 x 1,823.07 / 5,000 - 1) =
// 0.532333 x (0.583382 - 1) = 0.532333 x -0.416618 = -0.221779 -> -0.2218: no reduction line, and
// cells 150 to 152 keep what they held (nothing). The entered back pay of base 1,000.00 at 10 %
// then starts from them: amount -R(1,000 x 10 / 100) = -100.00; cell 150 = 0 - 100.00 = -100.00,
// cell 151 = 0 + 1,000.00 = 1,000.00, cell 152 = R(-100 x -100.00 / 1,000.00, 2) = 10.00. The
// back pay is the payslip's one 1026 line.
TEST_P(BulletinsContractuelsTest, ReductionRecomputedBelowZeroLeavesItsCellsToTheBackPay) {
  Cas c{};
  c.indiceBrut = 551;
  c.majore = 450;
  c.temps = "100";
  c.heures = "151.67";
  c.reduction = true;
  c.mois = kMoisIndice450;
  Fixture f = Employeur(c);
  for (const char* cle : {"1983", "1985"}) testing::Rubrique(f, cle, "Profil de cotisation");
  f.Add("QIRGPRUBMETH", {{"IDENTREPRISE", employer::kEnterprise},
                         {"CLERUB", "1983"},
                         {"NORDRE", 1},
                         {"METHODE", "PARAM=316=5000"}});
  f.Add("QIRGPRUBAGENT", {{"IDSITU", kSitu}, {"RUB", "1985"}, {"VALEUR", "3"}, {"METH", "Z"}});
  testing::ElementSaisiJuin(f, 11, kSitu, "1026", {{"BASE_E", "1000"}, {"TAUX_E", "10"}});
  LoadFixture(f);
  Bulletin b;
  ASSERT_NO_FATAL_FAILURE(Calcule(b));

  EXPECT_EQ(b.Cellule(12), Cur("5000"));
  EXPECT_EQ(b.CoefReduction(), Cur("-0.2218"));
  std::vector<Ligne> lignes1026;
  for (const Ligne& l : b.Lignes()) {
    if (l.cle == "1026") lignes1026.push_back(l);
  }
  EXPECT_EQ(lignes1026,
            std::vector<Ligne>{P("1026", "Rappel Réduction FILLON", "1000", "10", "-100")});
  EXPECT_EQ(b.Cellule(150), Cur("-100"));
  EXPECT_EQ(b.Cellule(151), Cur("1000"));
  EXPECT_EQ(b.Cellule(152), Cur("10"));
}

REMUVAX_DB_TEST_SUITE(BulletinsContractuelsTest);

}  // namespace
}  // namespace remuvax
