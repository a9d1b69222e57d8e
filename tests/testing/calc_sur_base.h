// A Calc on a test database, with a connection of its own, as a host that computes payslips has.
#ifndef REMUVAX_TESTS_TESTING_CALC_SUR_BASE_H_
#define REMUVAX_TESTS_TESTING_CALC_SUR_BASE_H_

#include <memory>

#include "driver/batch.h"
#include "driver/calc.h"
#include "runtime/db/base_donnees.h"
#include "testing/db_support.h"

namespace remuvax::testing {

class CalcSurBase : public Calc {
 public:
  explicit CalcSurBase(const TestDatabase& database) {
    mBaseDonnees = std::make_shared<BaseDonnees>();
    database.Configure(*mBaseDonnees);
  }
  BaseDonnees& Base() { return *mBaseDonnees; }
  // The batch record of the last batch run; none before one.
  const Batch* LeBatch() const { return mBatch.get(); }
  // The last batch run left its batch running for a resume.
  bool LaisseEnCours() const { return mBatch && mBatch->Interrompu; }
};

}  // namespace remuvax::testing

#endif  // REMUVAX_TESTS_TESTING_CALC_SUR_BASE_H_
