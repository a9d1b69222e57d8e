// The payslip as remuvax calc prints it, from a line table filled line by line.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "calc_command.h"
#include "driver/calc.h"
#include "runtime/currency.h"

namespace remuvax {
namespace {

Currency Cy(int64_t ten_thousandths) { return Currency::FromRaw(ten_thousandths); }

class PayslipTableTest : public ::testing::Test, public Calc {
 protected:
  // Stores line `n` through the engine's own line writer, as a pass would.
  void Line(int16_t n, Variant item, const std::string& label, Currency base, Currency rate,
            Currency employee, Currency employer, Currency employer_rate = Currency()) {
    mNbLignes = n;
    mNoRubrique = std::move(item);
    mRubLibelle = label;
    FonctionWrite_5(n, "", base, rate, employee, employer, employer_rate);
  }
};

TEST_F(PayslipTableTest, AlignsColumnsByCharactersWithPointDecimals) {
  Line(1, int32_t{101}, "Traitement brut", Cy(27263725), Cy(1000000), Cy(27263700), Cy(0));
  // A text key, a label with accented letters, an amount only.
  Line(2, "115A", "Indemnité de résidence", Cy(0), Cy(0), Cy(817900), Cy(0));
  // Employer part only: its rate shows in the rate column.
  Line(3, int32_t{5001}, "CNRACL employeur", Cy(27263700), Cy(0), Cy(0), Cy(8356300), Cy(306500));
  // Half a cent rounds away from zero.
  Line(4, int32_t{9999}, "Arrondi", Cy(0), Cy(0), Cy(-50), Cy(0));
  EXPECT_EQ(tools::PayslipTable(*this),
            "Line  Item  Label                      Base     Rate  Employee  Employer\n"
            "   1  101   Traitement brut         2726.37  100.000   2726.37\n"
            "   2  115A  Indemnité de résidence                       81.79\n"
            "   3  5001  CNRACL employeur        2726.37   30.650              835.63\n"
            "   4  9999  Arrondi                                      -0.01\n");
}

// Labels typed with a tab, a line break or a delimiter of the host's texts stay on their row.
TEST_F(PayslipTableTest, ControlCharactersInALabelKeepTheRows) {
  Line(1, int32_t{4600},
       "Prime\tde\r\njuin\x01"
       "2026\x02",
       Cy(0), Cy(0), Cy(2500000), Cy(0));
  Line(2, "9\n9", "Arrondi", Cy(0), Cy(0), Cy(-50), Cy(0));
  EXPECT_EQ(tools::PayslipTable(*this),
            "Line  Item  Label                 Base  Rate  Employee  Employer\n"
            "   1  4600  Prime de  juin 2026                 250.00\n"
            "   2  9 9   Arrondi                              -0.01\n");
}

TEST_F(PayslipTableTest, NoLine) {
  EXPECT_EQ(tools::PayslipTable(*this),
            "Line  Item  Label  Base  Rate  Employee  Employer\n(no line)\n");
}

}  // namespace
}  // namespace remuvax
