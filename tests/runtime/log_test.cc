/*
 * Exercises the engine's log. InitLog picks the file: the given path, else Qir_Remuvax.log in TEMP
 * or, failing that, TMPDIR. It appends a four-line banner and, once the banner is written, sets
 * the trace level back to 0. EcritLog then appends stamped CR LF lines, filtered by level and
 * force. A path that is missing, a link, a second name, a folder or a pipe loses its lines without
 * touching anything else, and the cause is recorded in DernierEchecLog. Path and level are kept
 * per thread.
 */
#include "runtime/log.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"

#include "runtime/engine_context.h"
#include "testing/test_env.h"

namespace remuvax {
namespace {

using testing::ReadFile;
using testing::ScopedEnv;

// Splits on CR LF. A trailing piece without CR LF is kept with a visible marker, so a missing line
// ending fails the size and content checks instead of vanishing.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find("\r\n", pos);
    if (end == std::string::npos) {
      lines.push_back(text.substr(pos) + "<no CR LF>");
      break;
    }
    lines.push_back(text.substr(pos, end - pos));
    pos = end + 2;
  }
  return lines;
}

class LogTest : public ::testing::Test {
 protected:
  // temp_ points TEMP at this test's own folder for the fixture's lifetime, so InitLog("") creates
  // its default file there.
  LogTest() : dir_(testing::MakeTempDir("log")), temp_("TEMP", dir_) {}
  std::string dir_;
  ScopedEnv temp_;
};

TEST_F(LogTest, InitLogWritesTheBannerInTemp) {
  SetNiveauTrace(5);
  EXPECT_TRUE(InitLog(""));
  EXPECT_EQ(NomFichierLog(), dir_ + "/Qir_Remuvax.log");
  // The level of 5 set just before is reset to 0 by a successful InitLog.
  EXPECT_EQ(NiveauTrace(), 0);
  std::vector<std::string> lines = Lines(ReadFile(NomFichierLog()));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], std::string(134, '-'));
  EXPECT_TRUE(std::regex_match(
      lines[1],
      std::regex(R"(  Lancement de Qir_Remuvax 4\.2\.0 : \d\d/\d\d/\d{4} \d\d:\d\d:\d\d)")))
      << lines[1];
  EXPECT_EQ(lines[2].rfind("  Qir_Remuvax PATH: /", 0), 0u) << lines[2];
  EXPECT_EQ(lines[3], lines[0]);

  // A second start appends a second banner and keeps what was written.
  EcritLog(0, "avant");
  SetNiveauTrace(3);
  InitLog("");
  EXPECT_EQ(NiveauTrace(), 0);
  lines = Lines(ReadFile(NomFichierLog()));
  // 9 lines: the first banner's 4, the "avant" line, then the second banner's 4. The file was
  // appended to, not truncated.
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_NE(lines[4].find("++ERREUR++ avant"), std::string::npos);
  EXPECT_EQ(lines[8], std::string(134, '-'));
}

TEST_F(LogTest, FolderFallsBackToTmpdirAndAGivenPathIsKept) {
  {
    ScopedEnv no_temp("TEMP", std::nullopt);
    // With TEMP unset the folder comes from TMPDIR, and its trailing slash does not show up
    // doubled in the path.
    ScopedEnv tmpdir("TMPDIR", dir_ + "/");
    InitLog("");
    EXPECT_EQ(NomFichierLog(), dir_ + "/Qir_Remuvax.log");
  }
  InitLog(dir_ + "/autre.log");
  EXPECT_EQ(NomFichierLog(), dir_ + "/autre.log");
  EXPECT_EQ(Lines(ReadFile(dir_ + "/autre.log")).size(), 4u);
}

TEST_F(LogTest, LevelForceAndErrorPrefix) {
  // A line is written when force is set or when level is at most the trace level, and level 0 gets
  // the ++ERREUR++ prefix. For example, {1, 2, false} is skipped since 2 > 1, while {-1, 0, false}
  // is skipped since 0 > -1.
  struct Case {
    int32_t trace_level;
    int32_t level;
    bool force;
    const char* expected;  // the text after the time stamp, nullptr when nothing is written
  } cases[] = {
      {0, 0, false, " - ++ERREUR++ message"},
      {1, 2, false, nullptr},
      {1, 2, true, " - message"},
      {1, 1, false, " - message"},
      {3, 3, false, " - message"},
      {-1, 0, false, nullptr},
      {-1, 0, true, " - ++ERREUR++ message"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.trace_level) + "/" + std::to_string(c.level));
    const std::string path = dir_ + "/niveau.log";
    // Reopening the same path each round resets the level to 0 before SetNiveauTrace. The size
    // read after the banner isolates the one line this round adds.
    InitLog(path);
    const size_t before = ReadFile(path).size();
    SetNiveauTrace(c.trace_level);
    EcritLog(c.level, "message", c.force);
    const std::string added = ReadFile(path).substr(before);
    if (c.expected == nullptr) {
      EXPECT_EQ(added, "");
    } else {
      std::vector<std::string> lines = Lines(added);
      ASSERT_EQ(lines.size(), 1u) << added;
      EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d - .*)")))
          << lines[0];
      // The stamp matched above is 19 characters, so substr(19) starts at the " - " separator.
      EXPECT_EQ(lines[0].substr(19), c.expected);
    }
  }
}

TEST_F(LogTest, MessagesAreUtf8AndALeadingBlankShowsTwo) {
  InitLog("");
  EcritLog(0, " Février");
  std::vector<std::string> lines = Lines(ReadFile(NomFichierLog()));
  ASSERT_EQ(lines.size(), 5u);
  // The message's own leading blank is kept after the separating blank, so two blanks follow the
  // prefix.
  EXPECT_EQ(lines[4].substr(19), " - ++ERREUR++  F\xC3\xA9vrier");
}

TEST_F(LogTest, AnUnwritableFileLosesLinesSilently) {
  SetNiveauTrace(4);
  const std::string missing = dir_ + "/absent/Qir_Remuvax.log";
  // InitLog still reports true with the folder missing. The failure shows only through
  // DernierEchecLog and the unchanged level.
  EXPECT_TRUE(InitLog(missing));
  // The banner could not be written: the level keeps its previous value.
  EXPECT_EQ(NiveauTrace(), 4);
  EcritLog(0, "perdu", true);
  EXPECT_FALSE(std::filesystem::exists(missing));
  EXPECT_EQ(DernierEchecLog().cause, EchecOuvertureLog::kSysteme);
  EXPECT_EQ(DernierEchecLog().erreur, ENOENT);
  EXPECT_EQ(DernierEchecLog().chemin, missing);
}

mode_t Mode(const std::string& path) {
  struct stat st {};
  // Keeps only the permission bits. lstat reads a link itself rather than its target, and a name
  // that does not exist gives 0.
  return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The log's name lies in a folder anyone may write: whatever another user put there first under
// that name is never written through, and the file the engine writes is its owner's only.
TEST_F(LogTest, NothingElseIsWrittenThroughTheLogsName) {
  const std::string log = dir_ + "/Qir_Remuvax.log";
  const std::string cible = dir_ + "/cible.txt";
  testing::WriteFile(cible, "garde");
  // With the umask at 0, the mode checked below is exactly what the engine asks for at creation.
  // The old mask is restored at the end.
  const mode_t masque = ::umask(0);  // the mode asked for at creation, whatever the umask

  struct Case {
    const char* what;
    std::function<void()> prepare;
    EchecOuvertureLog::Cause cause;
  } cases[] = {
      {"link to a file", [&] { std::filesystem::create_symlink(cible, log); },
       EchecOuvertureLog::kLienSymbolique},
      {"link to nothing", [&] { std::filesystem::create_symlink(dir_ + "/neuf.txt", log); },
       EchecOuvertureLog::kLienSymbolique},
      {"second name of a file", [&] { std::filesystem::create_hard_link(cible, log); },
       EchecOuvertureLog::kAutresNoms},
      {"folder", [&] { std::filesystem::create_directory(log); }, EchecOuvertureLog::kPasUnFichier},
      {"named pipe", [&] { ASSERT_EQ(::mkfifo(log.c_str(), 0666), 0); },
       EchecOuvertureLog::kPasUnFichier},
  };
  // Each case plants something under the log's name and checks that InitLog refuses it with the
  // matching cause. The level stays 4 because no banner was written, cible.txt keeps its text, and
  // neuf.txt is never created. The name is removed before the next case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.prepare();
    SetNiveauTrace(4);
    EXPECT_TRUE(InitLog(""));
    EcritLog(0, "perdu", true);
    EXPECT_EQ(DernierEchecLog().cause, c.cause);
    EXPECT_EQ(DernierEchecLog().chemin, log);
    EXPECT_EQ(NiveauTrace(), 4) << "no banner written";
    EXPECT_EQ(ReadFile(cible), "garde");
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/neuf.txt"));
    std::filesystem::remove(log);
  }

  // A new file: the owner's only. A file the owner alone cannot be sure of (another user's) is
  // refused; one that others could read (an older engine made it 0644) is narrowed.
  InitLog("");
  EXPECT_EQ(DernierEchecLog().cause, EchecOuvertureLog::kAucun);
  EXPECT_EQ(Mode(log), 0600u);
  EXPECT_EQ(Lines(ReadFile(log)).size(), 4u);
  std::filesystem::remove(log);
  testing::WriteFile(log, "");
  // An existing file with group write is accepted, narrowed to 0600, and gets the banner appended.
  ASSERT_EQ(::chmod(log.c_str(), 0664), 0);
  InitLog("");
  EXPECT_EQ(Mode(log), 0600u);
  EXPECT_EQ(Lines(ReadFile(log)).size(), 4u);
  // Changing the owner needs root, so this part runs only as root.
  if (::geteuid() == 0) {
    // Opening another file first releases the default log, so the next InitLog checks it anew.
    InitLog(dir_ + "/autre.log");  // lets the open file go
    ASSERT_EQ(::chown(log.c_str(), 65534, 65534), 0);
    InitLog("");
    EXPECT_EQ(DernierEchecLog().cause, EchecOuvertureLog::kAutreProprietaire);
    // Still 4 lines: the file now owned by another uid was refused and nothing was appended.
    EXPECT_EQ(Lines(ReadFile(log)).size(), 4u);
  }
  ::umask(masque);
}

TEST_F(LogTest, EachThreadHasItsOwnPathAndLevel) {
  InitLog("");
  SetNiveauTrace(2);
  std::string other_path = "unset";
  int32_t other_level = -1;
  // This thread never called InitLog, so it has an empty path and level 0. Its forced write
  // reaches no file.
  std::thread t([&] {
    // Before InitLog on this thread every line is lost.
    EcritLog(0, "perdu", true);
    other_path = NomFichierLog();
    other_level = NiveauTrace();
  });
  t.join();
  EXPECT_EQ(other_path, "");
  EXPECT_EQ(other_level, 0);
  EXPECT_EQ(NiveauTrace(), 2);
  // Still 4 lines: the other thread's write did not land in this thread's file.
  EXPECT_EQ(Lines(ReadFile(NomFichierLog())).size(), 4u);
}

}  // namespace
}  // namespace remuvax
