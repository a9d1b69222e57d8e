// A Calc whose current item and line being built the tests set directly, without a catalogue.
#ifndef REMUVAX_TESTS_KERNEL_LIGNE_FIXTURE_H_
#define REMUVAX_TESTS_KERNEL_LIGNE_FIXTURE_H_

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

#include "driver/calc.h"
#include "reference/rubriques_col.h"

namespace remuvax {

// Amounts in failure messages as decimal text.
inline void PrintTo(const Currency& c, std::ostream* os) { *os << c.ToString(); }

inline Currency Cur(const char* texte) { return *Currency::Parse(texte); }
inline Currency Cur(int64_t n) { return Currency::FromInt(n); }

class LigneTest : public ::testing::Test, public Calc {
 protected:
  void SetUp() override {
    InitVariablesGlobalesCalc();
    mRubriques = std::make_shared<RubriquesCol>();
    mArticleTaxe = "6411    6413    ";
    mUC = "12";
    mCleMois = "202606";
    Item("1010");
  }

  // Makes `cle` the current item with neutral flags, as the catalogue reader leaves a plain item.
  void Item(const std::string& cle) {
    mNoRubrique = Variant(cle);
    mRubLibelle = "Rubrique " + cle;
    mRubBCOT = "000000000000000";
    mRubTTYPE = "";
    mRubCodes = mRubMETHODE = mRubMETHODE2 = mRubPOSRUB = mRubMOTCLE = mRubOBS2 = "";
    mRubT4 = mRubPREV = Currency();
    mRubZO = mRubZP = mRubZHeures = 0;
    mRangArticleTaxe = 2;
  }

  // Everything a refused line must leave alone.
  struct Instantane {
    int16_t nbLignes;
    Tab<Currency, kDerniereCellule> cumul;
    Tab<Currency, 15> totaux;
    Currency ouv, pat, cotis28, greve;
    bool operator==(const Instantane&) const = default;
  };
  Instantane Prend() const {
    return {mNbLignes,        mCumul,        mTotauxTravail, mTotalMontantOuv,
            mTotalMontantPat, mTotalCotis28, mMontantGreve};
  }
};

}  // namespace remuvax

#endif  // REMUVAX_TESTS_KERNEL_LIGNE_FIXTURE_H_
