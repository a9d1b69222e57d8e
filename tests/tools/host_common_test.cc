// The connection options as a command line prints them back for the operator to paste: the same
// database, never a password.
#include "host_common.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"

#include "testing/test_env.h"

namespace remuvax {
namespace {

using tools::Arguments;
using tools::ConnectionOptions;

// Each case is parsed as a real command line would be, then turned back into pasteable options;
// the note must say where the password came from, and the secret itself must never show.
TEST(ConnectionOptionsPasteable, TheSameDatabaseAndWhereThePasswordComesFrom) {
  // The space in the file name makes the expected --password-file option wrap the path in single
  // quotes.
  const std::string file = testing::MakeTempDir("secret") + "/mot de passe";
  testing::WriteFile(file, "s3cret\n");
  // The UTF-8 separator between the fields of --connexion text.
  const std::string sep = "\xC2\xA4";
  struct Case {
    std::vector<std::string> args;
    bool variable;  // REMUVAX_PASSWORD set
    std::string options;
    // Empty when the pasteable line needs no remark about the password, as for a SQLite file or a
    // --password-file it already names.
    std::string note;
  } cases[] = {
      {{"--sqlite", "/srv/paie.sqlite"}, false, "--sqlite /srv/paie.sqlite", ""},
      {{"--connexion", "/srv/la paie.db" + sep + "u" + sep + "s3cret" + sep + "SQLite"},
       false,
       "--sqlite '/srv/la paie.db'",
       ""},
      {{"--base", "paie", "--driver", "mysql", "--host", "db1", "--port", "3307", "--user", "o'k",
        "--password", "s3cret"},
       false,
       "--base paie --driver mysql --user 'o'\\''k' --host db1 --port 3307",
       "with the password in $REMUVAX_PASSWORD (this run had it from --password)"},
      {{"--connexion", "paie" + sep + "u" + sep + "s3cret" + sep + "mysql", "--host", "db1"},
       false,
       "--base paie --driver mysql --user u --host db1",
       "with the password in $REMUVAX_PASSWORD (this run had it from --connexion)"},
      {{"--base", "paie", "--driver", "mysql", "--password-file", file},
       false,
       "--base paie --driver mysql --user rarazo --password-file '" + file + "'",
       ""},
      {{"--base", "paie", "--driver", "mysql"},
       true,
       "--base paie --driver mysql --user rarazo",
       "with the password in $REMUVAX_PASSWORD, as for this run"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    // Whether this variable is set decides the last case's note, so it is set or cleared per case.
    testing::ScopedEnv variable("REMUVAX_PASSWORD",
                                c.variable ? std::optional<std::string>("s3cret") : std::nullopt);
    std::vector<std::string> words = c.args;
    std::vector<char*> argv;
    // argv points into `words`, a mutable copy, which must outlive `args`.
    for (std::string& w : words) argv.push_back(w.data());
    Arguments args(static_cast<int>(argv.size()), argv.data());
    ConnectionOptions options;
    while (args.Next()) ASSERT_TRUE(options.Take(args)) << args.Name();
    // Seeded with "?" so an empty expected note proves Pasteable overwrote it.
    std::string note = "?";
    const std::string pasteable = options.Pasteable(note);
    EXPECT_EQ(pasteable, c.options);
    EXPECT_EQ(note, c.note);
    // Even when the run had the password from --password or --connexion, the pasteable line leaves
    // it out.
    EXPECT_EQ(pasteable.find("s3cret"), std::string::npos);
  }
}

}  // namespace
}  // namespace remuvax
