// Building the payslip record, its comment, and the delimited payslip strings.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "driver/calc.h"
#include "employee/agent.h"
#include "reference/bulletin.h"
#include "reference/etablissement.h"
#include "reference/periode.h"
#include "reference/rubriques_col.h"
#include "runtime/engine_context.h"
#include "runtime/vb_date.h"

namespace remuvax {
namespace {

// Tests how Calc builds a payslip record and exposes it, by deriving from Calc so the fixture can
// write its line tables and cumul cells directly. SetUp fills a March 2024 period, establishment
// 3, agent M0101 and one rubric, then sets situation 101. Each test calls InitBulletin, which
// creates mBulletin, then RemplitBulletin, which copies the tables into rounded line records and
// adjusts the totals. Results are read through mBulletin, the message accessors and the
// field-delimited strings of GetBulletin.
class BulletinTest : public ::testing::Test, public Calc {
 protected:
  void SetUp() override {
    InitVariablesGlobalesCalc();
    // GetBulletin later compares the situation with this one and refuses a mismatch.
    SetSitu(101);
    mPeriode = std::make_shared<Periode>();
    mPeriode->IdPeriode = 2403;
    mPeriode->IdPeriodeMois0 = 2400;
    mPeriode->AA = 2024;
    mPeriode->MM = 3;
    mPeriode->DateDebut = DateSerial(2024, 3, 1);
    mPeriode->DateFin = DateSerial(2024, 3, 31);
    mEtablissement = std::make_shared<Etablissement>();
    mEtablissement->IdEtab = 3;
    mAgent = std::make_shared<Agent>();
    mAgent->mMATRICULE = "M0101";
    mAgent->mINDM = Currency::FromInt(412);
    mAgent->mCCAL = "1";
    mAgent->mNBI = Currency::FromInt(15);
    mRubriques = std::make_shared<RubriquesCol>();
    // This is the only rubric known, so 1010 gets type GD and every other line gets an empty type.
    auto rub = std::make_shared<Rubrique>();
    rub->CLERUB = "1010";
    rub->TTYPE = "GD";
    mRubriques->AjouteRubrique(rub);
    mUC = "3";
    mCleMois = "202403";
  }

  // Fills row i of the parallel line tables, which are read from row 1 to mNbLignes, and clears
  // the unused columns so earlier data cannot leak into the row.
  void Ligne(int16_t i, const char* rub, Currency base, Currency taux, Currency ouv, Currency pat,
             Currency tauxPat) {
    mLigRub[i] = Variant(rub);
    mLigLibelle[i] = std::string("Ligne ") + rub;
    mLigBaseOuv[i] = base;
    mLigTauxOuv[i] = taux;
    mLigMontOuv[i] = ouv;
    mLigMontPat[i] = pat;
    mLigTauxPat[i] = tauxPat;
    mLigBasePat[i] = Currency();
    mLigArticle[i] = "";
    mLigFonction[i] = "";
    mLigDtDebut[i] = 0;
    mLigDtFin[i] = 0;
  }

  // Raw values carry four decimals, so 12345678 is 1234.5678.
  static Currency Raw(int64_t raw) { return Currency::FromRaw(raw); }
};

TEST_F(BulletinTest, RecordHeaderAndLines) {
  InitBulletin();
  EXPECT_EQ(mBulletin->mIdSitu, 101);
  EXPECT_EQ(mBulletin->mIdEtablissement, 3);
  EXPECT_EQ(mBulletin->mMATR, "M0101");
  EXPECT_EQ(mBulletin->mIdPeriode, 2403);
  EXPECT_EQ(mBulletin->mIdPeriodeMois0, 2400);
  EXPECT_EQ(mBulletin->mAA, 2024);
  EXPECT_EQ(mBulletin->mMM, 3);
  EXPECT_EQ(mBulletin->mPeriodeDebut, DateSerial(2024, 3, 1));
  EXPECT_EQ(mBulletin->mPeriodeFin, DateSerial(2024, 3, 31));

  mNbLignes = 4;
  // Base 1234.5678 rounds to 1234.57 in the record, rate 7.8125 to 7.813 and amount -2.345 to
  // -2.35.
  Ligne(1, "1010", Raw(12345678), Raw(78125), Raw(-23450), {}, {});
  // With no employee amount, this line's rate is expected to move to the employer column.
  Ligne(2, "1931", {}, Raw(45000), {}, Currency::FromInt(120), {});  // employer only
  Ligne(3, "1932", {}, Raw(45000), Currency::FromInt(1), Currency::FromInt(120), {});
  Ligne(4, "115A", {}, Raw(45000), {}, Currency::FromInt(120), Raw(10000));
  // After filling, cell 20 becomes 2000 - 150 = 1850 and cell 31 takes cell 204's 1700.
  mCumul[20] = Currency::FromInt(2000);
  mCumul[177] = Currency::FromInt(150);
  mCumul[204] = Currency::FromInt(1700);
  RemplitBulletin();

  // The employer-only line moved its rate, in the line table too.
  EXPECT_EQ(mLigTauxOuv[2], Currency());
  EXPECT_EQ(mLigTauxPat[2], Raw(45000));
  EXPECT_EQ(mLigTauxOuv[3], Raw(45000));
  EXPECT_EQ(mLigTauxPat[4], Raw(10000));
  EXPECT_EQ(mCumul[20], Currency::FromInt(1850));
  EXPECT_EQ(mCumul[31], Currency::FromInt(1700));
  EXPECT_EQ(mBulletin->mIND, Currency::FromInt(412));
  EXPECT_EQ(mBulletin->mCCAL, Currency::FromInt(1));
  EXPECT_EQ(mBulletin->mNBI, Currency::FromInt(15));
  EXPECT_EQ(mBulletin->GetElementT4(31), Currency::FromInt(1700));

  const auto& lignes = mBulletin->collLignes;
  ASSERT_EQ(lignes.size(), 4u);
  EXPECT_EQ(lignes[0]->mNRUBRIQUE, "1010");
  EXPECT_EQ(lignes[0]->mBASEOUV, Raw(12345700));  // 1234.57
  EXPECT_EQ(lignes[0]->mTauxOuv, Raw(78130));     // 7.813, half away from zero
  EXPECT_EQ(lignes[0]->mMONTOUV, Raw(-23500));    // -2.345 gives -2.35
  EXPECT_EQ(lignes[0]->mTYPE, "GD");
  EXPECT_EQ(lignes[0]->mAA, 2024);
  EXPECT_EQ(lignes[1]->mTYPE, "");
  EXPECT_EQ(lignes[3]->mNRUBRIQUE, "115A");
  // Records are numbered 1 to 4 in table order.
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(lignes[i]->mNUMLIGNE, static_cast<int>(i) + 1);

  // The accessors still see the unrounded table.
  int16_t rub;
  std::string lib, art, fct;
  double base, taux, ouv, pat, basePat, tauxPat;
  // The tables keep 1234.5678 even though the record holds 1234.57.
  GetLigneBulletin(1, rub, lib, base, taux, ouv, pat, basePat, tauxPat, art, fct);
  EXPECT_DOUBLE_EQ(base, 1234.5678);
}

// Even with zero lines, cell 31 still takes cell 204's value of 9.
TEST_F(BulletinTest, NoLinesStillAdjustsTheTotals) {
  InitBulletin();
  mCumul[204] = Currency::FromInt(9);
  RemplitBulletin();
  EXPECT_TRUE(mBulletin->collLignes.empty());
  EXPECT_EQ(mCumul[31], Currency::FromInt(9));
}

// The message count is 1 exactly when there is a comment to read, so that a host reading lines 1
// to the count reads it.
TEST_F(BulletinTest, KindOneMessagesReplaceTheComment) {
  // The getters must overwrite these seeded values even before any payslip exists.
  std::string m = "x";
  int16_t n = -1;
  GetLigneMessage(1, m);
  EXPECT_EQ(m, "");
  GetNbLignesMessage(n);
  EXPECT_EQ(n, 0);
  // A message sent before InitBulletin does not create a payslip.
  AjouteMessage("", 1, 1);
  EXPECT_EQ(mBulletin, nullptr);
  InitBulletin();
  GetNbLignesMessage(n);
  EXPECT_EQ(n, 0) << "a payslip without a comment";
  // A kind-1 message replaces the comment, a kind-0 message leaves it unchanged, and the last
  // kind-1 message ("dernier") wins.
  AjouteMessage("premier", 1, 1);
  AjouteMessage("autre sorte", 0, 1);
  AjouteMessage("dernier", 1, 0);
  GetLigneMessage(1, m);
  EXPECT_EQ(m, "dernier");
  GetNbLignesMessage(n);
  EXPECT_EQ(n, 1);
  // The comment is the only message line, so any index returns it.
  GetLigneMessage(7, m);
  EXPECT_EQ(m, "dernier");
  // A report stays when a later comment replaces the one before it.
  AjouteAuxMessages("signalé");
  EXPECT_EQ(mBulletin->mCommentaire, "dernier\r\nsignalé");
  AjouteMessage("encore", 1, 1);
  GetLigneMessage(1, m);
  // The new comment drops "dernier" but keeps the report ahead of it.
  EXPECT_EQ(m, "signalé\r\nencore");
}

TEST_F(BulletinTest, DelimitedStrings) {
  // situ is seeded with 5 to show that GetBulletin writes back the current situation, 101.
  int32_t situ = 5;
  std::string lignes = "x", cumuls = "x", agents2 = "x";
  // Clearing the error first ensures the message checked below comes from this call.
  Context().last_error.clear();
  GetBulletin(situ, lignes, cumuls, agents2);
  EXPECT_EQ(situ, 101);
  EXPECT_EQ(lignes + cumuls + agents2, "");
  EXPECT_EQ(GetMessageErreur(), "Erreur le bulletin n'a pas été calculé pour le matricule : ");

  InitBulletin();
  mNbLignes = 2;
  // The amount of -0.005 rounds half away from zero to -0.01.
  Ligne(1, "1010", Raw(12345000), Raw(78125), Raw(-50), {}, {});
  mLigArticle[1] = "6411";
  mLigFonction[1] = "020   ";
  mLigDtDebut[1] = DateSerial(2024, 2, 1);
  mLigDtFin[1] = DateSerial(2024, 2, 29);
  mLigPosRub[1] = "H";
  mLigTypeMontant[1] = "G";
  mLigVersExceptDSN[1] = -1;
  Ligne(2, "115A", {}, {}, {}, Currency::FromInt(40), {});
  mCumul[31] = Currency::FromInt(1);
  // 1700.005 is expected as 1700.01 in the cumul string.
  mCumul[204] = Currency::FromRaw(17000050);
  mCumul[98] = Currency::FromInt(7);
  RemplitBulletin();
  mBulletin->MajNUMORDRE();

  GetBulletin(situ, lignes, cumuls, agents2);
  // \x01 ends each field and \x02 ends each record.
  const std::string f(1, '\x01'), r(1, '\x02');
  EXPECT_EQ(lignes, "1" + f + "1010" + f + "Ligne 1010" + f + "1234.50" + f + "7.813" + f +
                        "-0.01" + f + "0.00" + f + "0.000" + f + "0.00" + f + "01/02/2024" + f +
                        "29/02/2024" + f + "G" + f + "Vrai" + f + "H" + f + "6411" + f + "020   " +
                        f + "1" + f + r + "1" + f + "115A" + f + "Ligne 115A" + f + "0.00" + f +
                        "0.000" + f + "0.00" + f + "0.00" + f + "0.000" + f + "40.00" + f + f + f +
                        f + "Faux" + f + f + "$" + f + "$" + f + "2" + f + r);
  std::vector<std::string> champs;
  size_t debut = 0;
  // Splits the cumul string at each field end and collects the fields.
  for (size_t p; (p = cumuls.find('\x01', debut)) != std::string::npos; debut = p + 1) {
    champs.push_back(cumuls.substr(debut, p - debut));
  }
  EXPECT_EQ(debut, cumuls.size());  // ends with a field end, no record end
  // Cell 31 lands at field 33 and cell 98 at field 100, an offset of two; the last two fields hold
  // CCAL and NBI.
  ASSERT_EQ(champs.size(), 103u);
  EXPECT_EQ(champs[0], "3");
  EXPECT_EQ(champs[1], "2024");
  EXPECT_EQ(champs[2], "03");
  EXPECT_EQ(champs[3], "412.00");
  EXPECT_EQ(champs[33], "1700.01");  // cell 204 in the place of cell 31
  EXPECT_EQ(champs[100], "7.00");    // cell 98
  EXPECT_EQ(champs[101], "1.00");
  EXPECT_EQ(champs[102], "15.00");
  EXPECT_EQ(agents2, "");

  // Another situation set since: refused, texts empty.
  SetSitu(202);
  GetBulletin(situ, lignes, cumuls, agents2);
  EXPECT_EQ(situ, 202);
  EXPECT_EQ(lignes + cumuls + agents2, "");
  EXPECT_EQ(GetMessageErreur(),
            "Erreur : le code situation demandé : 202 ne correspond pas au dernier matricule "
            "calculé : 101");
}

}  // namespace
}  // namespace remuvax
