// Proration of a line by the paid share of the month (strike and absence deductions).
#include "driver/calc.h"
#include "kernel/outils_lignes.h"
#include "runtime/utils_number.h"

namespace remuvax {

void Calc::ProrataLigne(int16_t mode) {
  // The share is only taken when the month has a length: a total of 0 leaves the amount as it is.
  auto part = [&] { return (mProrataTotal - mProrataDeduit) / mProrataTotal; };
  if (mode == 1) {
    mMontantGreveBrut += mMontant;
    if (mProrataTotal > Currency()) {
      mMontantGreve -= mMontantSigne;
      mMontant = ArrondiCur(mMontant.ToDouble() * part(), 2);
    }
  } else if (mode == 2 && mProrataTotal > Currency()) {
    mMontant = ArrondiCur(mMontant.ToDouble() * part(), 2);
  }
  mMontantGreve += mMontant;
}

}  // namespace remuvax
