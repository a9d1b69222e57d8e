// Every call to the database of a payslip failing in turn, through the ODBC layer's own fault
// injection: the payslip is run once cleanly on a fresh database and its calls counted (N), then
// for every k in 1..N on a fresh database and a fresh Calc with call k failing. Whatever fails, the
// payslip either fails (a negative code, the database as it was, a pay state "failed" allowed, no
// payslip handed to the host by GetNbLignesBulletin and GetBulletin, which the C interface's
// readers call), or is stored exactly as the clean run stored it (code 0, a retry),
// or stored with only its comment (29) or snapshot (30) missing. A batch of three situations
// failing at every k ends with a status and counts that agree with what it stored.
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "gtest/gtest.h"

#include "driver/bulletins_stockes.h"
#include "driver/calc.h"
#include "driver/codes_calc.h"
#include "employee/agent.h"
#include "fixtures/employer.h"
#include "fixtures/fixture.h"
#include "runtime/db/base_donnees.h"
#include "runtime/db/odbc.h"
#include "runtime/db/odbc_test_seam.h"
#include "runtime/db/schema.h"
#include "runtime/log.h"
#include "testing/calc_sur_base.h"
#include "testing/db_support.h"
#include "testing/test_env.h"

#ifdef REMUVAX_ODBC_TEST_SEAM

namespace remuvax {
namespace {

namespace employer = fixtures::employer;
namespace seam = odbc_test_seam;
using testing::DbKind;

// What the database holds: each table's rows as sorted text, without their ids (a payslip stored
// again on a new connection may take other ids on a server).
using Etat = std::map<std::string, std::string>;

// The tables whose changes are never a payslip's: the id counters move in transactions of their
// own, and a block taken is not given back to the database.
const std::set<std::string> kIgnorees = {"QIRXBLOCSIDS"};

// The tables of `a` and `b` that differ, but `sauf`, with their differing rows.
std::string Differences(const Etat& a, const Etat& b, const std::set<std::string>& sauf = {}) {
  std::string out;
  for (const auto& [table, lignes] : a) {
    if (kIgnorees.count(table) != 0 || sauf.count(table) != 0) continue;
    auto it = b.find(table);
    const std::string autre = it == b.end() ? "" : it->second;
    if (lignes != autre) out += testing::Ecarts(lignes, autre);
  }
  return out;
}

// The lines of `texte` that hold every one of `marques` (`avec`), or the others.
std::string Tri(const std::string& texte, const std::vector<std::string>& marques, bool avec) {
  std::istringstream in(texte);
  std::string out;
  for (std::string l; std::getline(in, l);) {
    bool toutes = true;
    for (const std::string& m : marques) toutes = toutes && l.find(m) != std::string::npos;
    if (toutes == avec) out += l + "\n";
  }
  return out;
}
std::string SansLignes(const std::string& texte, const std::vector<std::string>& marques) {
  return Tri(texte, marques, false);
}
std::string LignesAvec(const std::string& texte, const std::vector<std::string>& marques) {
  return Tri(texte, marques, true);
}

// A Calc on the bench's database writing the test's log.
class Moteur : public testing::CalcSurBase {
 public:
  Moteur(const testing::TestDatabase& database, const std::string& log) : CalcSurBase(database) {
    InitLog(log);
  }
};

// The fixture's demo employer in a database brought back to its first state before every run: on
// SQLite a copy of the file, on the server the tables that changed, copied from a second database
// that keeps the first state.
class Banc {
 public:
  // `prepare` changes the demo's rows before the first state is taken.
  Banc(DbKind kind, const std::vector<std::string>& prepare) : kind_(kind) {
    testing::InstallOdbcDrivers();
    const std::string dossier = testing::MakeTempDir("injection");
    racine_ = std::make_unique<testing::ScopedEnv>("REMUVAX_ROOT", dossier);
    log_ = dossier + "/moteur.log";
    base_ = testing::TestDatabase::Create(kind);
    Remplit(*base_, prepare);
    if (kind == DbKind::kSqlite) {
      vierge_fichier_ = dossier + "/vierge.db";
      std::filesystem::copy_file(base_->name(), vierge_fichier_);
    } else {
      vierge_ = testing::TestDatabase::Create(kind);
      Remplit(*vierge_, prepare);
      admin_ = testing::OpenConnection(*base_);
      sommes_vierges_ = Sommes(*admin_, vierge_->name());
    }
    vierge_etat_ = Lit();
  }

  const testing::TestDatabase& base() const { return *base_; }
  const std::string& log() const { return log_; }
  const Etat& vierge() const { return vierge_etat_; }
  Connection& admin() {
    if (!admin_) admin_ = testing::OpenConnection(*base_);
    return *admin_;
  }

  // Back to the first state; no connection of the bench stays open on an SQLite file.
  void Restaure() {
    if (kind_ == DbKind::kSqlite) {
      admin_.reset();
      for (const char* fin : {"", "-wal", "-shm"}) std::filesystem::remove(base_->name() + fin);
      std::filesystem::copy_file(vierge_fichier_, base_->name());
      return;
    }
    const std::map<std::string, std::string> sommes = Sommes(admin(), base_->name());
    for (const auto& [table, somme] : sommes) {
      if (sommes_vierges_.at(table) == somme) continue;
      Command(&admin(), "DELETE FROM " + table).Execute();
      Command(&admin(),
              "INSERT INTO " + table + " SELECT * FROM `" + vierge_->name() + "`." + table)
          .Execute();
    }
  }

  // What the database holds now.
  Etat Lit() {
    Etat etat;
    std::map<std::string, std::string> sommes;
    if (kind_ != DbKind::kSqlite) sommes = Sommes(admin(), base_->name());
    for (const TableDef& t : SchemaTables()) {
      // On the server, a table whose checksum did not move holds its first rows.
      if (!sommes.empty() && !vierge_etat_.empty() &&
          sommes.at(t.name) == sommes_vierges_.at(t.name)) {
        etat[t.name] = vierge_etat_.at(t.name);
        continue;
      }
      etat[t.name] = testing::Lignes(admin(), t.name, "1 = 1", {"ID"});
    }
    return etat;
  }

 private:
  static void Remplit(const testing::TestDatabase& base, const std::vector<std::string>& prepare) {
    std::unique_ptr<Connection> cnx = testing::OpenConnection(base);
    const SqlDialect dialecte =
        base.kind() == DbKind::kSqlite ? SqlDialect::kSqlite : SqlDialect::kMariaDb;
    std::vector<std::string> sql = fixtures::Fixture::DemoEmployer().Statements(dialecte);
    sql.insert(sql.end(), prepare.begin(), prepare.end());
    if (base.kind() == DbKind::kSqlite) {
      Command(cnx.get(), "BEGIN").Execute();
      for (const std::string& s : sql) Command(cnx.get(), s).Execute();
      Command(cnx.get(), "COMMIT").Execute();
    } else {
      for (const std::string& s : sql) Command(cnx.get(), s).Execute();
    }
  }

  // The server's checksum of every table of the schema in database `nom`.
  static std::map<std::string, std::string> Sommes(Connection& cnx, const std::string& nom) {
    std::string liste;
    for (const TableDef& t : SchemaTables()) {
      liste += (liste.empty() ? "`" : ", `") + nom + "`." + t.name;
    }
    std::map<std::string, std::string> out;
    for (RowSet rs = Command(&cnx, "CHECKSUM TABLE " + liste).Query(); !rs.AtEnd(); rs.Next()) {
      const std::string table = rs.Get(size_t{0}).ToText();
      const Variant& somme = rs.Get(size_t{1});
      out[UpperCase(table.substr(table.find('.') + 1))] = somme.IsNull() ? "" : somme.ToText();
    }
    return out;
  }

  DbKind kind_;
  std::unique_ptr<testing::ScopedEnv> racine_;
  std::string log_;
  std::unique_ptr<testing::TestDatabase> base_;
  std::unique_ptr<testing::TestDatabase> vierge_;
  std::string vierge_fichier_;
  std::unique_ptr<Connection> admin_;
  std::map<std::string, std::string> sommes_vierges_;
  Etat vierge_etat_;
};

// One run with call `k` failing (0: none), its calls counted.
struct Essai {
  int16_t code = 0;
  std::string texte;
  int16_t lignes = 0;    // lines the host is handed afterwards
  std::string bulletin;  // GetBulletin's lines and totals
  uint64_t appels = 0;
  bool declenche = false;
};

std::string Nom(const ::testing::TestParamInfo<std::tuple<DbKind, int>>& info) {
  return (std::get<0>(info.param) == DbKind::kSqlite ? "SQLite_" : "MariaDB_") +
         std::to_string(std::get<1>(info.param));
}

// A titular with children (106), a contract agent above the ceiling (111), entered elements
// (101), an elected official (104), a sickness allowance and an entered amount of May (103).
class InjectionPaieTest : public ::testing::TestWithParam<std::tuple<DbKind, int>> {
 protected:
  Essai Lance(Banc& banc, uint64_t k) {
    banc.Restaure();
    Essai e;
    {
      Moteur calc(banc.base(), banc.log());
      calc.SetSitu(std::get<1>(GetParam()));
      calc.SetPeriod(static_cast<int16_t>(employer::kOpenPeriod));
      seam::EchoueAppel(k);
      e.code = calc.Calcul(true);
      e.appels = seam::Appels();
      e.declenche = seam::Declenche();
      seam::Arrete();
      e.texte = calc.GetMessageErreur();
      calc.GetNbLignesBulletin(e.lignes);
      int32_t situ = 0;
      std::string lignes, cumuls, agents;
      calc.GetBulletin(situ, lignes, cumuls, agents);
      e.bulletin = lignes + cumuls;
    }
    return e;
  }
};

TEST_P(InjectionPaieTest, ChaqueAppelQuiEchoueLaisseUnBulletinJusteOuRien) {
  const int situ = std::get<1>(GetParam());
  Banc banc(std::get<0>(GetParam()), {});
  const Essai propre = Lance(banc, 0);
  ASSERT_EQ(propre.code, kCodeSucces) << propre.texte;
  const Etat reference = banc.Lit();
  ASSERT_NE(Differences(reference, banc.vierge()), "");
  const uint64_t n = propre.appels;
  ASSERT_GT(n, 50u);
  RecordProperty("appels", std::to_string(n));
  const std::string juin = "|IDPERIODE=" + std::to_string(employer::kOpenPeriod) + "|";
  const std::string de_situ = "|IDSITU=" + std::to_string(situ) + "|";
  std::map<int16_t, int> codes;
  for (uint64_t k = 1; k <= n; ++k) {
    SCOPED_TRACE("appel " + std::to_string(k) + " sur " + std::to_string(n));
    const Essai e = Lance(banc, k);
    ++codes[e.code];
    ASSERT_TRUE(e.declenche) << "the payslip made fewer calls: " << e.appels;
    const Etat etat = banc.Lit();
    if (e.code < 0) {
      // Nothing stored; the pay state of the situation's June may say "failed".
      EXPECT_EQ(Differences(etat, banc.vierge(), {"QIRXETATPAIE"}), "") << e.code << " " << e.texte;
      EXPECT_EQ(SansLignes(etat.at("QIRXETATPAIE"), {juin, de_situ}),
                SansLignes(banc.vierge().at("QIRXETATPAIE"), {juin, de_situ}));
      const std::string etat_juin = LignesAvec(etat.at("QIRXETATPAIE"), {juin, de_situ});
      if (!etat_juin.empty() &&
          etat_juin != LignesAvec(banc.vierge().at("QIRXETATPAIE"), {juin, de_situ})) {
        EXPECT_NE(etat_juin.find("|ETAT=" + std::to_string(kEtatErreur) + "|"), std::string::npos)
            << etat_juin;
      }
      // The host's readers (the C interface's forward to these) hand over no payslip.
      EXPECT_EQ(e.lignes, 0) << e.code << " " << e.texte;
      EXPECT_EQ(e.bulletin, "") << e.code << " " << e.texte;
      if (e.code == kCodeErreurExecution) {
        EXPECT_NE(e.texte.find("Échec injecté"), std::string::npos) << e.texte;
      }
    } else if (e.code == kCodeSucces) {
      EXPECT_EQ(Differences(etat, reference), "") << e.texte;
    } else if (e.code == kCodeMajAgentErreurCommentaire ||
               e.code == kCodeMajAgentErreurHistorique) {
      const std::string manque =
          e.code == kCodeMajAgentErreurCommentaire ? "QIRGPPACOM" : "QIRGPSITU_HISTO";
      EXPECT_EQ(Differences(etat, reference, {manque}), "") << e.texte;
      // Missing, or whole when the statement ran and only its row count failed after it.
      EXPECT_TRUE(etat.at(manque) == banc.vierge().at(manque) ||
                  etat.at(manque) == reference.at(manque))
          << e.texte << "\n"
          << testing::Ecarts(etat.at(manque), reference.at(manque));
    } else {
      ADD_FAILURE() << "code " << e.code << " : " << e.texte;
    }
    if (::testing::Test::HasFailure()) break;
  }
  std::string resume;
  for (const auto& [code, fois] : codes)
    resume += std::to_string(code) + ":" + std::to_string(fois) + " ";
  RecordProperty("codes", resume);
}

constexpr int kSituations[] = {employer::kFamilyCivilServant, employer::kContractAboveCeiling,
                               employer::kFullTimeCivilServant, employer::kElectedOfficial,
                               employer::kContractAgent};

INSTANTIATE_TEST_SUITE_P(Sqlite, InjectionPaieTest,
                         ::testing::Combine(::testing::Values(DbKind::kSqlite),
                                            ::testing::ValuesIn(kSituations)),
                         Nom);
INSTANTIATE_TEST_SUITE_P(Server, InjectionPaieTest,
                         ::testing::Combine(::testing::Values(DbKind::kMariaDb),
                                            ::testing::ValuesIn(kSituations)),
                         Nom);

// The demo's batch cut to three situations.
class InjectionLotTest : public ::testing::TestWithParam<DbKind> {};

TEST_P(InjectionLotTest, LeLotDitCeQuIlAStocke) {
  const std::vector<int> situations = {employer::kFullTimeCivilServant, employer::kContractAgent,
                                       employer::kFamilyCivilServant};
  const std::string lot = std::to_string(employer::kDemoBatch);
  Banc banc(GetParam(),
            {"DELETE FROM QIRGPBATCHAGENT WHERE IDBATCH = " + lot + " AND IDSITU NOT IN (" +
             std::to_string(situations[0]) + ", " + std::to_string(situations[1]) + ", " +
             std::to_string(situations[2]) + ")"});
  auto lance = [&](uint64_t k, int16_t& code) {
    banc.Restaure();
    Moteur calc(banc.base(), banc.log());
    seam::EchoueAppel(k);
    code = calc.CalcIdBatch(employer::kDemoBatch);
    const uint64_t appels = seam::Appels();
    const bool declenche = seam::Declenche();
    seam::Arrete();
    EXPECT_TRUE(k == 0 || declenche) << "the batch made fewer calls: " << appels;
    return appels;
  };
  auto statuts = [&] {
    std::map<int, Variant> out;
    RowSet rs =
        Command(&banc.admin(), "SELECT IDSITU, STATUT FROM QIRGPBATCHAGENT WHERE IDBATCH = " + lot)
            .Query();
    for (; !rs.AtEnd(); rs.Next()) out[rs.Get(size_t{0}).ToLong()] = rs.Get(size_t{1});
    return out;
  };
  int16_t code = 0;
  const uint64_t n = lance(0, code);
  ASSERT_EQ(code, kCodeBatchTermine);
  const std::map<int, std::string> reference = testing::Bulletins(banc.admin(), situations);
  banc.Restaure();
  const std::map<int, std::string> vierges = testing::Bulletins(banc.admin(), situations);
  const std::string juin = "|IDPERIODE=" + std::to_string(employer::kOpenPeriod) + "|";
  for (uint64_t k = 1; k <= n; ++k) {
    SCOPED_TRACE("appel " + std::to_string(k) + " sur " + std::to_string(n));
    lance(k, code);
    const std::map<int, Variant> statut = statuts();
    int64_t en_erreur = 0;
    for (int situ : situations) {
      SCOPED_TRACE("situation " + std::to_string(situ));
      const Variant& s = statut.at(situ);
      const std::string stocke = testing::Bulletin(banc.admin(), situ);
      const int64_t resultat = s.IsNull() ? kCodeSucces - 1 : s.ToLong();
      if (!s.IsNull() && resultat != kCodeSucces) ++en_erreur;
      // Stored; with 29 without its comment (the snapshot is not in these rows).
      if (resultat == kCodeSucces || resultat == kCodeMajAgentErreurHistorique) {
        EXPECT_EQ(testing::Ecarts(stocke, reference.at(situ)), "");
        continue;
      }
      if (resultat == kCodeMajAgentErreurCommentaire) {
        EXPECT_EQ(testing::Ecarts(SansLignes(stocke, {"QIRGPPACOM|"}),
                                  SansLignes(reference.at(situ), {"QIRGPPACOM|"})),
                  "");
        continue;
      }
      // Not computed, or failed: nothing of it stored but a pay state "failed".
      const std::string de_situ = "|IDSITU=" + std::to_string(situ) + "|";
      EXPECT_EQ(testing::Ecarts(SansLignes(stocke, {"QIRXETATPAIE|", juin}),
                                SansLignes(vierges.at(situ), {"QIRXETATPAIE|", juin})),
                "")
          << "status " << (s.IsNull() ? "NULL" : s.ToText());
      if (code == kCodeBatchTermine) {
        EXPECT_FALSE(s.IsNull()) << "a finished batch left it out";
      }
    }
    if (code == kCodeBatchTermine) {
      RowSet rs =
          Command(&banc.admin(), "SELECT STATUT, LOGB FROM QIRGPBATCH WHERE ID = " + lot).Query();
      ASSERT_FALSE(rs.AtEnd());
      EXPECT_EQ(rs.Get(size_t{0}).ToLong(), kCodeBatchTermine);
      const std::string log = rs.Get(size_t{1}).ToText();
      EXPECT_NE(log.find("agents calculés = 3, en erreur de calcul = " + std::to_string(en_erreur)),
                std::string::npos)
          << log;
    } else {
      EXPECT_LT(code, 0);
    }
    if (::testing::Test::HasFailure()) break;
  }
}

INSTANTIATE_TEST_SUITE_P(Sqlite, InjectionLotTest, ::testing::Values(DbKind::kSqlite),
                         testing::DbKindName);
INSTANTIATE_TEST_SUITE_P(Server, InjectionLotTest, ::testing::Values(DbKind::kMariaDb),
                         testing::DbKindName);

}  // namespace
}  // namespace remuvax

#endif  // REMUVAX_ODBC_TEST_SEAM
