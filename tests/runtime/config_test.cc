#include "runtime/config.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "gtest/gtest.h"

#include "runtime/log.h"
#include "runtime/registry.h"
#include "runtime/text.h"
#include "testing/test_env.h"

namespace remuvax {
namespace {

using testing::ReadFile;
using testing::ScopedEnv;
using testing::WriteFile;

TEST(LireIniTest, ProfileStringSemantics) {
  const std::string dir = testing::MakeTempDir("ini");
  const std::string path = dir + "/QIRWWWSRV.INI";
  const std::string long_value(600, 'x');
  std::string long_accents;
  for (int i = 0; i < 600; ++i) long_accents += "é";
  WriteFile(path,
            "\xEF\xBB\xBF[debut]\r\n"
            "Cle=bom\r\n"
            "; NiveauTrace=8\r\n"
            "[autre]\r\n"
            "NiveauTrace=9\r\n"
            "[ QirPaie ]\r\n"
            "  NiveauTrace = 3  \r\n"
            "Guillemets=\"  espaces  \"\r\n"
            "Vide=\r\n"
            "Long=" +
                long_value +
                "\r\n"
                "Accents=" +
                long_accents +
                "\r\n"
                "DriverodbcMySQL=DRIVER=MariaDB Unicode;SERVER=$HOST;PORT=$PORT\r\n"
                "Commentaire=a ;b\r\n"
                "NiveauTrace=4\r\n"
                "sans egal\r\n");
  struct Case {
    const char* section;
    const char* key;
    std::string expected;
  } cases[] = {
      {"qirpaie", "NiveauTrace", "3"},
      {"QIRPAIE", "niveautrace", "3"},  // case-insensitive, first occurrence wins
      {"autre", "NiveauTrace", "9"},
      {"debut", "Cle", "bom"},  // a byte-order mark does not hide the first section
      {"qirpaie", "Guillemets", "  espaces  "},
      {"qirpaie", "Vide", ""},  // present but empty: not the default
      {"qirpaie", "Long", std::string(511, 'x')},
      {"qirpaie", "DriverodbcMySQL", "DRIVER=MariaDB Unicode;SERVER=$HOST;PORT=$PORT"},
      {"qirpaie", "Commentaire", "a ;b"},
      {"qirpaie", "Absente", "defaut"},
      {"manquante", "NiveauTrace", "defaut"},
      {"qirpaie", "sans egal", "defaut"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key);
    EXPECT_EQ(LireIni(path, c.section, c.key, "defaut"), c.expected);
  }
  // The cut counts characters, not bytes.
  const std::string accents = LireIni(path, "qirpaie", "Accents", "");
  EXPECT_EQ(CharLength(accents), 511u);
  EXPECT_EQ(accents.size(), 1022u);
  EXPECT_EQ(FindIniValue(path, "qirpaie", "Long"), long_value);
  EXPECT_EQ(LireIni(dir + "/absent.ini", "qirpaie", "NiveauTrace", "0"), "0");
}

TEST(ConfigTest, WindowsPathsLiveUnderTheRoot) {
  {
    ScopedEnv root("REMUVAX_ROOT", std::nullopt);
    EXPECT_EQ(RemuvaxRoot(), "/");
    EXPECT_EQ(RacineChemin("QIRDRAN/BIN32/QIRWWWSRV.INI"), "/QIRDRAN/BIN32/QIRWWWSRV.INI");
  }
  ScopedEnv root("REMUVAX_ROOT", "/srv/r");
  EXPECT_EQ(MapWindowsPath("D:\\Prog\\VIVERO2\\BIN32\\QIRWWWSRV.INI"),
            "/srv/r/Prog/VIVERO2/BIN32/QIRWWWSRV.INI");
  EXPECT_EQ(MapWindowsPath("\\VIVERO2\\BIN32"), "/srv/r/VIVERO2/BIN32");
  EXPECT_EQ(MapWindowsPath("/opt/qir"), "/srv/r/opt/qir");
  EXPECT_EQ(RegistryFilePath(), "/srv/r/etc/remuvax/registry.ini");
}

// A root folder with its own log, as a host machine would have.
class LireConfigTest : public ::testing::Test {
 protected:
  LireConfigTest()
      : root_(testing::MakeTempDir("root")), env_("REMUVAX_ROOT", root_), temp_("TEMP", root_) {
    InitLog("");
    SetNiveauTrace(7);  // so that "unchanged" can be seen
  }
  void WriteConfig(const std::string& relative, const std::string& level_line) {
    WriteFile(root_ + "/" + relative, "[qirpaie]\r\n" + level_line + "\r\n");
  }
  std::string root_;
  ScopedEnv env_;
  ScopedEnv temp_;
};

TEST_F(LireConfigTest, TraceLevelFromTheFixedPath) {
  struct Case {
    const char* line;
    int32_t level;
  } cases[] = {
      {"NiveauTrace=3", 3},           {"NiveauTrace=2.5", 2}, {"NiveauTrace=3.5", 4},
      {"NiveauTrace=abc", 0},         {"Autre=1", 0},         {"NiveauTrace=2 ; trace", 2},
      {"NiveauTrace=99999999999", 7},  // does not fit: the level is left as it was
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    SetNiveauTrace(7);
    WriteConfig("VIVERO2/BIN32/QIRWWWSRV.INI", c.line);
    LireConfig();
    EXPECT_EQ(NiveauTrace(), c.level);
  }
}

TEST_F(LireConfigTest, NoFileLeavesTheLevelAndTheOtherFileIsNotRead) {
  // The connection templates' file is a different file.
  WriteConfig("QIRDRAN/BIN32/QIRWWWSRV.INI", "NiveauTrace=5");
  LireConfig();
  EXPECT_EQ(NiveauTrace(), 7);
  EXPECT_FALSE(std::filesystem::exists(RegistryFilePath()));
}

TEST_F(LireConfigTest, SecondPathComesFromTheRegistry) {
  WriteFile(RegistryFilePath(),
            "[HKEY_LOCAL_MACHINE\\SoftWare\\QIR-SA\\Install]\r\nPathHard=D:\\Prog\r\n");
  WriteConfig("Prog/VIVERO2/BIN32/QIRWWWSRV.INI", "NiveauTrace=2");
  LireConfig();
  EXPECT_EQ(NiveauTrace(), 2);
  // The registry access is traced at level 2.
  EXPECT_NE(ReadFile(NomFichierLog()).find(" - HK=0 Chemin=SoftWare\\QIR-SA\\Install\r\n"),
            std::string::npos);

  // The fixed path, when present, wins.
  WriteConfig("VIVERO2/BIN32/QIRWWWSRV.INI", "NiveauTrace=1");
  LireConfig();
  EXPECT_EQ(NiveauTrace(), 1);
}

// Lets every reader left waiting in the opening of a FIFO go, after ten seconds, by opening its
// other end: a test of that fault ends even when the fault is there, and tells whether it was.
class DebloqueFifo {
 public:
  explicit DebloqueFifo(const std::string& fifo)
      : thread_([this, fifo] {
          std::unique_lock<std::mutex> verrou(mutex_);
          auto fini = [this] { return fini_; };
          if (fin_.wait_for(verrou, std::chrono::seconds(10), fini)) return;
          do {
            // A writer's opening that does not wait: it succeeds only while a reader waits.
            const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
              debloque_ = true;
              ::close(fd);
            }
          } while (!fin_.wait_for(verrou, std::chrono::milliseconds(50), fini));
        }) {}
  ~DebloqueFifo() { Fini(); }
  // True when a reader had to be let go.
  bool Fini() {
    {
      std::lock_guard<std::mutex> verrou(mutex_);
      fini_ = true;
    }
    fin_.notify_all();
    if (thread_.joinable()) thread_.join();
    return debloque_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable fin_;
  bool fini_ = false;
  std::atomic<bool> debloque_ = false;
  std::thread thread_;
};

// A configuration file that is a FIFO is never waited for: read as no file, and named in the log.
TEST_F(LireConfigTest, AFifoIsNotWaitedFor) {
  std::filesystem::create_directories(std::filesystem::path(RegistryFilePath()).parent_path());
  ASSERT_EQ(mkfifo(RegistryFilePath().c_str(), 0600), 0);
  DebloqueFifo debloque(RegistryFilePath());
  EXPECT_EQ(FindIniValue(RegistryFilePath(), "qirpaie", "NiveauTrace"), std::nullopt);
  // The trace level's file is not at its usual place: the registry would say where.
  LireConfig();
  EXPECT_FALSE(debloque.Fini()) << "the read waited for a writer";
  EXPECT_EQ(NiveauTrace(), 7);
  EXPECT_NE(ReadFile(NomFichierLog())
                .find("Le fichier de configuration " + RegistryFilePath() +
                      " n'est pas un fichier ordinaire"),
            std::string::npos);
  EXPECT_EQ(FichierConfigurationRefuse(root_ + "/absent.ini"), "");
}

class RegistryTest : public ::testing::Test {
 protected:
  RegistryTest() : root_(testing::MakeTempDir("reg")), env_("REMUVAX_ROOT", root_) {
    WriteFile(RegistryFilePath(),
              "[HKEY_LOCAL_MACHINE\\SoftWare\\QIR-SA\\Install]\n"
              "PathHard=/opt/qir\n"
              "Un=X\n"
              "Vide=\n"
              "[HKEY_CURRENT_USER\\SoftWare\\QIR-SA\\Install]\n"
              "PathHard=/home/qir\n");
  }
  std::string root_;
  ScopedEnv env_;
};

TEST_F(RegistryTest, ValuesByRootKeyPathAndName) {
  const std::string key = "SoftWare\\QIR-SA\\Install";
  struct Case {
    int32_t root;
    std::string key_path;
    const char* name;
    const char* expected;
  } cases[] = {
      {0, key, "PathHard", "/opt/qir"},  {0, "SOFTWARE\\qir-sa\\install", "pathhard", "/opt/qir"},
      {1, key, "PathHard", "/home/qir"}, {0, key, "Un", "X"},  // one character
      {0, key, "Vide", "defaut"},                              // empty value
      {0, key, "Absente", "defaut"},     {0, "SoftWare\\QIR-SA\\Autre", "PathHard", "defaut"},
      {2, key, "PathHard", "defaut"},    {7, key, "PathHard", "defaut"},  // no such root
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key_path + "/" + c.name);
    EXPECT_EQ(LireRegistreCle(c.root, c.key_path, c.name, "defaut"), c.expected);
  }
  InitRegistre(1, key);
  EXPECT_EQ(LireRegistre("PathHard", ""), "/home/qir");
}

TEST_F(RegistryTest, ReadingNeverCreatesAnything) {
  const std::string before = ReadFile(RegistryFilePath());
  EXPECT_EQ(LireRegistreCle(0, "SoftWare\\Nouvelle", "Valeur", "d"), "d");
  EXPECT_EQ(ReadFile(RegistryFilePath()), before);
  std::filesystem::remove(RegistryFilePath());
  EXPECT_EQ(LireRegistreCle(0, "SoftWare\\QIR-SA\\Install", "PathHard", "d"), "d");
  EXPECT_FALSE(std::filesystem::exists(RegistryFilePath()));
}

TEST(RacineRegistreTest, RootCodes) {
  EXPECT_EQ(RacineRegistre(0), "HKEY_LOCAL_MACHINE");
  EXPECT_EQ(RacineRegistre(1), "HKEY_CURRENT_USER");
  EXPECT_EQ(RacineRegistre(2), "HKEY_CLASSES_ROOT");
  EXPECT_EQ(RacineRegistre(3), "HKEY_USERS");
  EXPECT_EQ(RacineRegistre(4), "HKEY_PERFORMANCE_DATA");
  EXPECT_EQ(RacineRegistre(5), "");
  EXPECT_EQ(RacineRegistre(-1), "");
}

}  // namespace
}  // namespace remuvax
