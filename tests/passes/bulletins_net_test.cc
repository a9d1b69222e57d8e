// Golden payslips of June 2026 from the first line to the net paid after the withholding tax, on
// the small employer's database (SQLite and MariaDB), computed by the driver with its three real
// passes: the full-time civil servant (situation 101) on a personal withholding rate and the
// contract agent (situation 103) on the neutral scale of 2026. Every amount is worked out in the
// comments from the catalogue of fixtures/employer.cc; the lines after the net pay line 190 belong
// to other groups and are not compared here.
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "gtest/gtest.h"

#include "driver/calc.h"
#include "fixtures/employer.h"
#include "fixtures/fixture.h"
#include "reference/bulletin.h"
#include "reference/etablissement.h"
#include "reference/periode.h"
#include "reference/rubriques_col.h"
#include "runtime/db/base_donnees.h"
#include "testing/db_support.h"
#include "testing/test_env.h"

namespace remuvax {

inline void PrintTo(const Currency& c, std::ostream* os) { *os << c.ToString(); }

namespace {

using fixtures::Fixture;
using testing::Cur;
namespace employer = fixtures::employer;

struct Ligne {
  std::string rubrique;
  std::string libelle;
  Currency base;
  Currency taux;
  Currency montant;
  Currency montantPat;
  friend bool operator==(const Ligne&, const Ligne&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Ligne& l) {
    return os << l.rubrique << " \"" << l.libelle << "\" " << l.base.ToString() << " x "
              << l.taux.ToString() << " = " << l.montant.ToString() << " / "
              << l.montantPat.ToString();
  }
};

Ligne L(const char* rubrique, const char* libelle, const char* base, const char* taux,
        const char* montant, const char* montantPat = "0") {
  return {rubrique, libelle, Cur(base), Cur(taux), Cur(montant), Cur(montantPat)};
}

// The small employer as the payslips of June use it: the civil servant's personal withholding rate
// of 4.50 % for 2026, and the withholding of the sickness allowances on item 193IJ (the whole
// allowance taxed, its withholding counted for 60 days from the reference date), whose lines the
// net pay loses with the tax.
Fixture Employeur() {
  Fixture f = Fixture::Employer();
  f.Row("QIRGPPASPERS", {{"IDPERS", employer::PersonOf(employer::kFullTimeCivilServant)},
                         {"DATEDEB", "2026-01-01"}})
      .Set("TAUX", "4.5");
  f.Add("QIRGPRUB", {{"IDENTREPRISE", employer::kCommonEnterprise},
                     {"CLERUB", "193IJ"},
                     {"LIBELLE", "PAS sur indemnités journalières"},
                     {"TOUV_E", Cur("10000")},
                     {"TPAT_E", Cur("6000")},
                     {"IDTYPMONTANT", "N"},
                     {"VERSEXCEPTDSN", 0}});
  f.Add("QIRGPRUB", {{"IDENTREPRISE", employer::kCommonEnterprise},
                     {"CLERUB", "1901"},
                     {"LIBELLE", "Net après impôt simulé"},
                     {"IDTYPMONTANT", "N"},
                     {"VERSEXCEPTDSN", 0}});
  f.Row("QIRGPIJTYPE", {{"ID", 1}}).Set("CLERUBPAS", "193IJ");
  return f;
}

class BulletinNetTest : public testing::DbTest, public Calc {
 protected:
  void Prepare(const Fixture& f = Employeur()) {
    LoadFixture(f);
    mBaseDonnees = std::make_shared<BaseDonnees>();
    database().Configure(*mBaseDonnees);
    SetPeriod(employer::kOpenPeriod);
  }

  int16_t Calcule(int situ) {
    SetSitu(situ);
    return Calcul(false);
  }

  // The lines from `premiere` to the net pay line 190, included.
  std::vector<Ligne> LignesJusquAuNet(int16_t premiere = 1) const {
    std::vector<Ligne> v;
    for (int16_t n = premiere; n <= mNbLignes; ++n) {
      v.push_back({mLigRub[n].ToText(), mLigLibelle[n], mLigBaseOuv[n], mLigTauxOuv[n],
                   mLigMontOuv[n], mLigMontPat[n]});
      if (v.back().rubrique == "190") break;
    }
    return v;
  }

  // The number of the line of item 148 (the lines the withholding variants differ by follow it).
  int16_t LigneTotalRetenues() const {
    for (int16_t n = 1; n <= mNbLignes; ++n) {
      if (mLigRub[n].ToText() == "148") return n;
    }
    return 0;
  }

  std::string Commentaire() const { return mBulletin ? mBulletin->mCommentaire : std::string(); }
};

// Situation 101, majored index 582, full time, no child, the IFSE of 450.00 (the annual bonus
// 4510 is paid in November only) and June's exceptional bonus of 250.00 entered as an amount.
const std::vector<Ligne>& LignesTitulaire() {
  static const std::vector<Ligne> lignes = {
      // 5,907.34 x 582 / 100 = 34,380.7188 -> 34,380.72 a year; / 12 = 2,865.06.
      L("10", "Traitement de base IM:582 ", "2865.06", "100", "2865.06"),
      // Residence allowance 1 %: 28.6506, cut to the cent.
      L("16", "Indemnité de résidence", "2865.06", "1", "28.65"),
      L("4500", "IFSE", "0", "0", "450"),
      // The entered bonus (input type 4: the amount as entered).
      L("4600", "Prime exceptionnelle", "0", "0", "250"),
      // Gross: 2,865.06 + 28.65 + 450.00 + 250.00 = 3,593.71.
      L("99", "Salaire Brut", "0", "0", "3593.71"),
      // Employer lines on the titular's social-security base, the items of the first running
      // total: 2,865.06 + 450.00 = 3,315.06 (the bonus 4600 has no running-total flag). Health
      // 8.88 %: 294.377 -> 294.38.
      L("106", "Maladie fonctionnaires", "0", "0", "0", "294.38"),
      // 0.30 %: 9.945 -> 9.95.
      L("111", "Contribution solidarité autonomie", "0", "0", "0", "9.95"),
      // 5.25 %: 174.040.
      L("109", "Allocations familiales", "0", "0", "0", "174.04"),
      // Pension on the index salary: 11.10 % of 2,865.06 = 318.0217 -> 318.02; employer 37.65 %
      // = 1,078.6951 -> 1,078.70.
      L("120", "Retenue CNRACL", "2865.06", "11.1", "318.02", "1078.7"),
      // 0.40 %: 11.4602.
      L("121", "ATIACL", "0", "0", "0", "11.46"),
      // Additional pension on the bonuses and the residence allowance, 450.00 + 250.00 + 28.65 =
      // 728.65: counted over the year, January to May's 5 x 478.65 and June's 728.65 make
      // 3,121.90, below 20 % of six months' index salary (3,438.06), so June's base is 3,121.90
      // less the 2,393.25 already declared = 728.65; 5 % = 36.4325 -> 36.43 each side.
      L("1215", "Retraite additionnelle (RAFP)", "728.65", "5", "36.43", "36.43"),
      // Transport 2 % of 3,315.06: 66.3012.
      L("130", "Versement mobilité", "0", "0", "0", "66.3"),
      // The lower pass's employer items on the same base: 0.90 % = 29.83554 -> 29.84, 0.80 % =
      // 26.52048 -> 26.52.
      L("200", "Cotisation CNFPT", "0", "0", "0", "29.84"),
      L("201", "Cotisation centre de gestion", "0", "0", "0", "26.52"),
      // CSG base 3,593.71 x 0.9825 = 3,530.8201 -> 3,530.82: non-deductible 2.40 % = 84.7397,
      // deductible 6.80 % = 240.0958; CRDS 0.50 % = 17.6541.
      L("400", "CSG non déductible", "3530.82", "2.4", "84.74"),
      L("400", "CSG déductible", "3530.82", "6.8", "240.1"),
      L("401", "CRDS", "3530.82", "0.5", "17.65"),
      // Deductions: 318.02 + 36.43 + 84.74 + 240.10 + 17.65 = 696.94; employer total: 294.38 +
      // 9.95 + 174.04 + 1,078.70 + 11.46 + 36.43 + 66.30 + 29.84 + 26.52 = 1,727.62.
      L("148", "Total des retenues", "0", "0", "-696.94", "1727.62"),
      // Taxable base: the net 3,593.71 - 696.94 = 2,896.77, plus the non-deductible CSG and the
      // CRDS, 84.74 + 17.65: 2,999.16. At 4.50 %: 134.9622 -> 134.96.
      L("1931", "PAS Taux Personnalisé", "2999.16", "4.5", "134.96"),
      L("1902", "Net à payer avant impôt sur le revenu", "0", "0", "2896.77"),
      // Net paid: 2,896.77 - 134.96 = 2,761.81.
      L("190", "Net à payer", "0", "0", "2761.81"),
  };
  return lignes;
}

// Situation 103, majored index 366, full time, one child, the IFSE of 150.00, May's telework
// allowance of 8 days at 2.88 entered with its amount, a sickness allowance of 206.78 for 14 to 20
// May (reference date 11 May) paid with June.
const std::vector<Ligne>& LignesContractuelle() {
  static const std::vector<Ligne> lignes = {
      // 5,907.34 x 366 / 100 = 21,620.8644 -> 21,620.86 a year; / 12 = 1,801.7383 -> 1,801.73.
      L("10", "Traitement de base IM:366 ", "1801.73", "100", "1801.73"),
      // Family supplement: the fixed part of one child.
      L("17", "Supplément familial de traitement", "1", "0", "2.29"),
      // Residence allowance 1 %: 18.0173, cut to the cent.
      L("16", "Indemnité de résidence", "1801.73", "1", "18.01"),
      L("4500", "IFSE", "0", "0", "150"),
      // The telework allowance, base, rate and amount as entered (input type 3), on cell 28.
      L("4610", "Indemnité forfaitaire de télétravail", "8", "2.88", "23.04"),
      // The allowance, received net, grossed up by the contract agent's social rates (items 104
      // and 105: 0.40 + 6.90 = 7.30 %) and the CSG and CRDS on their share of the base (9.20 x
      // 0.9825 + 0.50 x 98.25 / 100 = 9.039 + 0.49125 = 9.53025 %): 16.83025 % in all;
      // 206.78 x 100 / 83.16975 = 248.624 -> 248.62 (83.1698 gives 248.624 too).
      L("980PP", "Indemnités journalières de sécurité sociale", "0", "0", "248.62"),
      // Gross: 1,801.73 + 2.29 + 18.01 + 150.00 + 23.04 + 248.62 = 2,243.69, below the ceiling of
      // 4,005.00.
      L("99", "Salaire Brut", "0", "0", "2243.69"),
      // General scheme on the gross: uncapped 0.40 % = 8.9748 -> 8.97, employer 9.02 % (pension
      // 2.02 % and health 7.00 %) = 202.3808 -> 202.38; solidarity for autonomy 0.30 % = 6.7311
      // -> 6.73.
      L("104", "Sécurité sociale déplafonnée", "2243.69", "0.4", "8.97", "202.38"),
      L("111", "Contribution solidarité autonomie", "0", "0", "0", "6.73"),
      // Capped: 6.90 % = 154.8146 -> 154.81, employer 8.55 % = 191.8355 -> 191.84.
      L("105", "Vieillesse plafonnée", "2243.69", "6.9", "154.81", "191.84"),
      // Family allowances 5.25 %: 117.7937 -> 117.79.
      L("109", "Allocations familiales", "0", "0", "0", "117.79"),
      // Complementary pension on the gross without the family supplement, 2,241.40 (the allowance
      // counts once, through the gross): 2.80 % = 62.7592 -> 62.76, employer 4.20 % = 94.1388 ->
      // 94.14.
      L("125", "IRCANTEC tranche A", "2241.4", "2.8", "62.76", "94.14"),
      // Transport 2 %: 44.8738 -> 44.87; work accident 1.50 %: 33.6554 -> 33.66.
      L("130", "Versement mobilité", "0", "0", "0", "44.87"),
      L("115", "Accident du travail", "0", "0", "0", "33.66"),
      // The lower pass's employer items on the gross: 0.90 % = 20.19321 -> 20.19, 0.80 % =
      // 17.94952 -> 17.95.
      L("200", "Cotisation CNFPT", "0", "0", "0", "20.19"),
      L("201", "Cotisation centre de gestion", "0", "0", "0", "17.95"),
      // CSG base 2,243.69 x 0.9825 = 2,204.4254 -> 2,204.43: 2.40 % = 52.9063 -> 52.91, 6.80 % =
      // 149.9012 -> 149.90; CRDS 0.50 % = 11.0222 -> 11.02.
      L("400", "CSG non déductible", "2204.43", "2.4", "52.91"),
      L("400", "CSG déductible", "2204.43", "6.8", "149.9"),
      L("401", "CRDS", "2204.43", "0.5", "11.02"),
      // Deductions: 8.97 + 154.81 + 62.76 + 52.91 + 149.90 + 11.02 = 440.37; employer total:
      // 202.38 + 6.73 + 191.84 + 117.79 + 94.14 + 44.87 + 33.66 + 20.19 + 17.95 = 729.55.
      L("148", "Total des retenues", "0", "0", "-440.37", "729.55"),
      // The allowance is paid to the employee by the health insurance, not by the employer: its
      // net 206.78 is taken back, without contributions.
      L("9809", "Reprise Indemnités journalières de sécurité sociale", "0", "0", "-206.78"),
      // Taxable base: the net 2,243.69 - 440.37 = 1,803.32, plus 52.91 + 11.02, less the telework
      // allowance of cell 28 (not taxed), 23.04: 1,844.21; the neutral band of 1,808 to 1,928 € of
      // 2026 is 2.1 %: 38.7284 -> 38.73.
      L("1931", "PAS Taux Non Personnalisé", "1844.21", "2.1", "38.73"),
      // The allowance, all of it within 60 days of its reference date and taxed whole, at the
      // same rate: 206.78 x 2.1 % = 4.3424 -> 4.34.
      L("193IJ", "PAS sur indemnités journalières", "206.78", "2.1", "4.34"),
      // Net before tax: 1,803.32 - 206.78 = 1,596.54.
      L("1902", "Net à payer avant impôt sur le revenu", "0", "0", "1596.54"),
      // Net paid: 1,596.54 - 38.73 - 4.34 = 1,553.47.
      L("190", "Net à payer", "0", "0", "1553.47"),
  };
  return lignes;
}

TEST_P(BulletinNetTest, CivilServantOnAPersonalRate) {
  Prepare();
  ASSERT_EQ(Calcule(employer::kFullTimeCivilServant), 0) << GetMessageErreur();
  EXPECT_EQ(LignesJusquAuNet(), LignesTitulaire());
  EXPECT_EQ(mCumul[10], Cur("3593.71"));
  EXPECT_EQ(mCumul[49], Cur("-696.94"));
  EXPECT_EQ(mCumul[204], Cur("2999.16"));
  EXPECT_EQ(mCumul[190], Cur("134.96"));
  EXPECT_EQ(mCumul[24], Cur("2761.81"));
  EXPECT_EQ(Commentaire(), "");
  // Taxable allowances: the gross less the index salary and the residence allowance,
  // 3,593.71 - 2,865.06 - 28.65 = 700.00 (the IFSE and the bonus).
  EXPECT_EQ(mCumul[27], Cur("700"));
  // After the net pay, the presence hours of the month as an information line.
  int16_t n = 1;
  while (n <= mNbLignes && mLigRub[n].ToText() != "195") ++n;
  ASSERT_LE(n, mNbLignes);
  EXPECT_EQ(mLigLibelle[n], "Heures mensuelles");
  EXPECT_EQ(mLigMontOuv[n], Cur("151.67"));
}

TEST_P(BulletinNetTest, ContractAgentOnTheNeutralScale) {
  Prepare();
  ASSERT_EQ(Calcule(employer::kContractAgent), 0) << GetMessageErreur();
  EXPECT_EQ(LignesJusquAuNet(), LignesContractuelle());
  EXPECT_EQ(mCumul[10], Cur("2243.69"));
  // The allowance as received and as paid on the payslip.
  EXPECT_EQ(mCumul[73], Cur("206.78"));
  EXPECT_EQ(mCumul[74], Cur("248.62"));
  EXPECT_EQ(mCumul[49], Cur("-440.37"));
  EXPECT_EQ(mCumul[204], Cur("1844.21"));
  // The tax on the pay and on the allowance: 38.73 + 4.34.
  EXPECT_EQ(mCumul[190], Cur("43.07"));
  EXPECT_EQ(mCumul[24], Cur("1553.47"));
  EXPECT_EQ(Commentaire(), "");
}

// Two employees one after the other on one object give each the payslip it has alone.
TEST_P(BulletinNetTest, OnePayslipAfterAnother) {
  Prepare();
  for (int premier : {employer::kFullTimeCivilServant, employer::kContractAgent}) {
    const int second = premier == employer::kContractAgent ? employer::kFullTimeCivilServant
                                                           : employer::kContractAgent;
    SCOPED_TRACE(second);
    ASSERT_EQ(Calcule(premier), 0) << GetMessageErreur();
    ASSERT_EQ(Calcule(second), 0) << GetMessageErreur();
    EXPECT_EQ(LignesJusquAuNet(),
              second == employer::kContractAgent ? LignesContractuelle() : LignesTitulaire());
  }
}

// The contract agent's payslip with the withholding settings changed: the lines after item 148
// (the pay before it does not change) and the net paid. Without the telework allowance, which
// would only move the base: taxable base 1,848.08, net 1,784.81 less the allowance taken back,
// 206.78: 1,578.03.
TEST_P(BulletinNetTest, WithholdingVariantsOfTheContractAgent) {
  struct Cas {
    const char* nom;
    std::vector<std::string> sql;
    std::vector<std::string> annule;  // puts the database back for the next case
    std::vector<Ligne> lignes;
    const char* net;
    const char* cellule190;
    std::string commentaire = "";
  };
  const std::string situ = std::to_string(employer::kContractAgent);
  const std::string entreprise = std::to_string(employer::kEnterprise);
  const Cas cas[] = {
      // A short contract takes item 1931's first value (10.00) off the base before the scale:
      // 1,838.08, still in the band of 1,808 to 1,928 €, at 2.1 %: 38.5997 -> 38.60; the
      // allowance's 4.34 as without it. Net paid 1,578.03 - 38.60 - 4.34 = 1,535.09.
      {"short contract",
       {"UPDATE QIRGPSITU SET CONTRATCOURT = 1 WHERE ID = " + situ,
        "UPDATE QIRGPRUB SET TOUV_E = 1000 WHERE CLERUB = '1931'"},
       {"UPDATE QIRGPSITU SET CONTRATCOURT = 0 WHERE ID = " + situ,
        "UPDATE QIRGPRUB SET TOUV_E = NULL WHERE CLERUB = '1931'"},
       {L("9809", "Reprise Indemnités journalières de sécurité sociale", "0", "0", "-206.78"),
        L("1931", "PAS Taux Non Personnalisé", "1838.08", "2.1", "38.6"),
        L("193IJ", "PAS sur indemnités journalières", "206.78", "2.1", "4.34"),
        L("1902", "Net à payer avant impôt sur le revenu", "0", "0", "1578.03"),
        L("190", "Net à payer", "0", "0", "1535.09")},
       "1535.09",
       "42.94"},
      // No band for 2026: the line says so, nothing is withheld, and the payslip's comment too.
      {"no neutral scale for the year",
       {"UPDATE QIRGPPASTAUXNEUTRE SET ANNEE = 2025"},
       {"UPDATE QIRGPPASTAUXNEUTRE SET ANNEE = 2026"},
       {L("9809", "Reprise Indemnités journalières de sécurité sociale", "0", "0", "-206.78"),
        L("1931", "PAS Taux Barème 2026: Inconnu ", "1848.08", "0", "0"),
        L("1902", "Net à payer avant impôt sur le revenu", "0", "0", "1578.03"),
        L("190", "Net à payer", "0", "0", "1578.03")},
       "1578.03",
       "0",
       "Prélèvement à la source : pas de taux neutre pour l'année 2026 et la base 1848,08, impôt "
       "compté à 0"},
      // Simulated: the labels say so, 1901 shows 1,578.03 - 38.81 = 1,539.22 (the allowance's tax
      // stays out of it), and the net paid is the whole net, cell 190 untouched.
      {"simulated withholding",
       {"UPDATE QIRGPENTREPRISE SET PAS = 1 WHERE ID = " + entreprise},
       {"UPDATE QIRGPENTREPRISE SET PAS = 2 WHERE ID = " + entreprise},
       {L("9809", "Reprise Indemnités journalières de sécurité sociale", "0", "0", "-206.78"),
        L("1931", "PAS SIMULE Taux Non Personnalisé", "1848.08", "2.1", "38.81"),
        L("193IJ", "PAS sur indemnités journalières", "206.78", "2.1", "4.34"),
        L("1901", "Net après impôt simulé", "0", "0", "1539.22"),
        L("1902", "Net à payer avant impôt sur le revenu", "0", "0", "1578.03"),
        L("190", "Net à payer", "0", "0", "1578.03")},
       "1578.03",
       "0"},
      {"no withholding at source",
       {"UPDATE QIRGPENTREPRISE SET PAS = 0 WHERE ID = " + entreprise},
       {"UPDATE QIRGPENTREPRISE SET PAS = 2 WHERE ID = " + entreprise},
       {L("9809", "Reprise Indemnités journalières de sécurité sociale", "0", "0", "-206.78"),
        L("190", "Net à payer", "0", "0", "1578.03")},
       "1578.03",
       "0"},
      {"cross-border employee",
       {"UPDATE QIRGPSITU SET S21_G00_30_022 = '01' WHERE ID = " + situ},
       {"UPDATE QIRGPSITU SET S21_G00_30_022 = NULL WHERE ID = " + situ},
       {L("9809", "Reprise Indemnités journalières de sécurité sociale", "0", "0", "-206.78"),
        L("190", "Net à payer", "0", "0", "1578.03")},
       "1578.03",
       "0"},
      // The allowance's withholding counted for 5 days from 11 May: of the 7 days paid (14 to 20
      // May) the 5 from 16 May on are deducted: 206.78 - 206.78 / 7 x 5 = 59.08; at 2.1 %: 1.2407
      // -> 1.24. Net paid 1,578.03 - 38.81 - 1.24 = 1,537.98; cell 190 38.81 + 1.24 = 40.05.
      {"allowance withholding prorated",
       {"UPDATE QIRGPRUB SET TPAT_E = 500 WHERE CLERUB = '193IJ'"},
       {"UPDATE QIRGPRUB SET TPAT_E = 6000 WHERE CLERUB = '193IJ'"},
       {L("9809", "Reprise Indemnités journalières de sécurité sociale", "0", "0", "-206.78"),
        L("1931", "PAS Taux Non Personnalisé", "1848.08", "2.1", "38.81"),
        L("193IJ", "PAS sur indemnités journalières (5 jours déduits)", "59.08", "2.1", "1.24"),
        L("1902", "Net à payer avant impôt sur le revenu", "0", "0", "1578.03"),
        L("190", "Net à payer", "0", "0", "1537.98")},
       "1537.98",
       "40.05"},
  };
  Fixture f = Employeur();
  f.Remove("QIRGPVARIABLES", {{"IDSITU", employer::kContractAgent}});
  Prepare(f);
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    ExecAll(c.sql);
    // The period, the establishment and the catalogue are read again.
    if (mPeriode) mPeriode->IdPeriode = -1;
    if (mEtablissement) mEtablissement->IdEtab = -1;
    if (mRubriques) mRubriques->IDENTREPRISE = -1;
    ASSERT_EQ(Calcule(employer::kContractAgent), 0) << GetMessageErreur();
    const int16_t n148 = LigneTotalRetenues();
    ASSERT_GT(n148, 0);
    EXPECT_EQ(LignesJusquAuNet(static_cast<int16_t>(n148 + 1)), c.lignes);
    EXPECT_EQ(mCumul[24], Cur(c.net));
    EXPECT_EQ(mCumul[190], Cur(c.cellule190));
    EXPECT_EQ(mCumul[204], Cur("1848.08"));
    EXPECT_EQ(Commentaire(), c.commentaire);
    if (!c.commentaire.empty()) {
      EXPECT_NE(ReadLog().find("++ERREUR++ " + c.commentaire), std::string::npos);
    }
    ExecAll(c.annule);
  }
}

REMUVAX_DB_TEST_SUITE(BulletinNetTest);

}  // namespace
}  // namespace remuvax
