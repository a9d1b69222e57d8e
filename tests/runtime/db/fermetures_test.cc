#include "runtime/db/fermetures.h"

#include <chrono>
#include <memory>

#include "gtest/gtest.h"

#include "runtime/db/odbc.h"
#include "testing/db_support.h"

namespace remuvax {
namespace {

// A closing in the background is counted until it ends, so that the program's end can wait for it.
TEST(FermeturesTest, AClosingIsWaitedFor) {
  testing::InstallOdbcDrivers();
  for (int i = 0; i < 3; ++i) Fermetures::Ferme(std::make_unique<Connection>());
  EXPECT_TRUE(Fermetures::Attend(std::chrono::seconds(10)));
  EXPECT_EQ(Fermetures::EnCours(), 0);
}

}  // namespace
}  // namespace remuvax
