// Every call to the database of a payslip failing in turn, through the ODBC layer's own fault
// injection: the payslip is run once cleanly on a fresh database and its calls counted (N), then
// for every k in 1..N on a fresh database and a fresh Calc with call k failing. Whatever fails, the
// payslip either fails (a negative code, the database as it was, a pay state "failed" allowed, no
// payslip handed to the host by GetNbLignesBulletin and GetBulletin, which the C interface's
// readers call), or is stored exactly as the clean run stored it (code 0, a retry),
// or stored with only its comment (29) or snapshot (30) missing. A batch of three situations
// failing at every k ends with a status and counts that agree with what it stored. Each sweep is
// cut into parts, tests of their own that run side by side, which fail every call once between
// them.
//
// The situations' payslips begin with the same calls (the reference data loaded before the
// employee): the calls each situation's clean run makes as the first situation's does (same kind,
// statement and bound values, in the same order) are the same run up to there, and are swept by the
// first situation alone; every other situation is swept from its first call of its own. What the
// database holds is compared inside the database with copies of its first state and of the clean
// run's, table by table, as multisets of rows.
#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "gtest/gtest.h"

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
#include "runtime/text.h"
#include "testing/calc_sur_base.h"
#include "testing/db_support.h"
#include "testing/test_env.h"

#ifdef REMUVAX_TEST_SEAMS

namespace remuvax {
namespace {

namespace employer = fixtures::employer;
namespace seam = odbc_test_seam;
using testing::DbKind;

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

// A Calc on the bench's database writing the test's log.
class Moteur : public testing::CalcSurBase {
 public:
  Moteur(const testing::TestDatabase& database, const std::string& log) : CalcSurBase(database) {
    InitLog(log);
  }
};

// The copies of the database the bench keeps: its first state, and what a clean run stored.
enum class Copie { kVierge, kReference };

// Part of a table: its rows that `where` selects.
struct Portion {
  std::string table;
  std::string where = "1 = 1";
};

// The fixture's demo employer in a database brought back to its first state before every run: on
// SQLite a copy of the file, on the server the tables that changed, copied from a second database
// that keeps the first state. What the database holds is compared with that first state or with
// the reference (GardeReference) inside the database.
class Banc {
 public:
  // The tables whose changes are never a payslip's: the id counters move in transactions of their
  // own, and a block taken is not given back to the database.
  static constexpr const char* kIgnoree = "QIRXBLOCSIDS";

  // `prepare` changes the demo's rows before the first state is taken.
  Banc(DbKind kind, const std::vector<std::string>& prepare) : kind_(kind) {
    testing::InstallOdbcDrivers();
    dossier_ = testing::MakeTempDir("injection");
    racine_ = std::make_unique<testing::ScopedEnv>("REMUVAX_ROOT", dossier_);
    log_ = dossier_ + "/moteur.log";
    base_ = testing::TestDatabase::Create(kind);
    Remplit(*base_, prepare);
    if (kind == DbKind::kSqlite) {
      std::filesystem::copy_file(base_->name(), Fichier(Copie::kVierge));
    } else {
      vierge_ = testing::TestDatabase::Create(kind);
      Remplit(*vierge_, prepare);
      sommes_vierges_ = Sommes(admin(), vierge_->name());
    }
    // The columns compared: every one but the row ids (a payslip stored again on a new
    // connection may take other ids on a server).
    for (const TableDef& t : SchemaTables()) {
      if (t.name == kIgnoree) continue;
      RowSet rs = Command(&admin(), "SELECT * FROM " + t.name + " WHERE 1 = 0").Query();
      std::vector<std::string>& cles = colonnes_[t.name];
      for (size_t c = 0; c < rs.column_count(); ++c) {
        const ColumnInfo& col = rs.column(c);
        if (UpperCase(col.name) == "ID") continue;
        cles.push_back(Cle(col));
      }
    }
  }

  const testing::TestDatabase& base() const { return *base_; }
  const std::string& log() const { return log_; }
  Connection& admin() {
    if (!admin_) {
      admin_ = testing::OpenConnection(*base_);
      if (kind_ == DbKind::kSqlite) {
        for (Copie copie : {Copie::kVierge, Copie::kReference}) {
          if (!std::filesystem::exists(Fichier(copie))) continue;
          Command(admin_.get(), "ATTACH DATABASE '" + Fichier(copie) + "' AS " + Schema(copie))
              .Execute();
        }
      }
    }
    return *admin_;
  }

  // Back to the first state; no connection of the bench stays open on an SQLite file.
  void Restaure() {
    if (kind_ == DbKind::kSqlite) {
      admin_.reset();
      for (const char* fin : {"", "-wal", "-shm"}) std::filesystem::remove(base_->name() + fin);
      std::filesystem::copy_file(Fichier(Copie::kVierge), base_->name());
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

  // What the database holds now becomes the reference: a copy of the file on SQLite, of the
  // tables on the server.
  void GardeReference() {
    if (kind_ == DbKind::kSqlite) {
      admin_.reset();
      std::filesystem::remove(Fichier(Copie::kReference));
      std::filesystem::copy_file(base_->name(), Fichier(Copie::kReference));
      return;
    }
    if (!reference_) {
      reference_ = testing::TestDatabase::Create(kind_);
      for (const TableDef& t : SchemaTables()) {
        const std::string copie = "`" + reference_->name() + "`." + t.name;
        Command(&admin(), "DROP TABLE IF EXISTS " + copie).Execute();
        Command(&admin(), "CREATE TABLE " + copie + " LIKE " + t.name).Execute();
      }
    }
    for (const TableDef& t : SchemaTables()) {
      const std::string copie = "`" + reference_->name() + "`." + t.name;
      Command(&admin(), "DELETE FROM " + copie).Execute();
      Command(&admin(), "INSERT INTO " + copie + " SELECT * FROM " + t.name).Execute();
    }
    sommes_reference_ = Sommes(admin(), reference_->name());
  }

  // Every table but the id counters and `sauf`, whole.
  static std::vector<Portion> Tables(const std::set<std::string>& sauf = {}) {
    std::vector<Portion> out;
    for (const TableDef& t : SchemaTables()) {
      if (t.name != kIgnoree && sauf.count(t.name) == 0) out.push_back({t.name});
    }
    return out;
  }

  // The rows of `portions` that the database and `copie` do not hold the same number of times,
  // compared on every column but the row ids ("+n" more now, "-n" fewer, then the row), "" when
  // none: one statement counts the differing rows of every portion, a second lists those of a
  // portion that has some.
  std::string Ecarts(Copie copie, const std::vector<Portion>& portions) {
    // On the server, a table whose checksum is its copy's holds the same rows: only the others
    // are compared.
    std::map<std::string, std::string> sommes;
    if (kind_ != DbKind::kSqlite) sommes = Sommes(admin(), base_->name());
    const std::map<std::string, std::string>& copies =
        copie == Copie::kVierge ? sommes_vierges_ : sommes_reference_;
    std::string compte;
    for (const Portion& p : portions) {
      if (!sommes.empty() && sommes.at(p.table) == copies.at(p.table)) continue;
      compte += std::string(compte.empty() ? "" : " UNION ALL ") + "SELECT '" + p.table +
                "', COUNT(*) FROM (" + Differentes(copie, p) + ") D";
    }
    std::string out;
    if (compte.empty()) return out;
    RowSet rs = Command(&admin(), compte).Query();
    for (; !rs.AtEnd(); rs.Next()) {
      if (rs.Get(size_t{1}).ToLong() == 0) continue;
      const std::string table = rs.Get(size_t{0}).ToText();
      const Portion* p = nullptr;
      for (const Portion& q : portions) {
        if (q.table == table) p = &q;
      }
      RowSet lignes = Command(&admin(), Differentes(copie, *p)).Query();
      for (; !lignes.AtEnd(); lignes.Next()) {
        const int64_t ecart = lignes.Get(lignes.column_count() - 1).ToLong();
        out += table + (ecart > 0 ? " +" : " ") + std::to_string(ecart) + "|";
        for (size_t c = 0; c + 1 < lignes.column_count(); ++c) {
          const Variant& v = lignes.Get(c);
          out += colonnes_.at(table)[c].substr(0, colonnes_.at(table)[c].find(' ')) + "=" +
                 (v.IsNull() ? "NULL" : v.ToInvariantText()) + "|";
        }
        out += "\n";
      }
    }
    return out;
  }

 private:
  std::string Fichier(Copie copie) const {
    return dossier_ + (copie == Copie::kVierge ? "/vierge.db" : "/reference.db");
  }
  // How the statements name a table of `copie`: an attached file on SQLite, a database on the
  // server.
  std::string Schema(Copie copie) const {
    if (kind_ == DbKind::kSqlite) return copie == Copie::kVierge ? "VIERGE" : "REFERENCE";
    return "`" + (copie == Copie::kVierge ? vierge_ : reference_)->name() + "`";
  }
  // A column as the comparison takes it: texts compared byte for byte, as the text of a row
  // would be (neither letter case nor trailing blanks ignored).
  std::string Cle(const ColumnInfo& col) const {
    if (kind_ == DbKind::kSqlite) return col.name + " COLLATE BINARY";
    const bool texte =
        col.type == kTypeChar || col.type == kTypeVarChar || col.type == kTypeLongVarChar;
    return texte ? col.name + " COLLATE utf8mb4_nopad_bin" : col.name;
  }
  // The rows of portion `p` whose count differs between the database and `copie`, each with the
  // difference (last column).
  std::string Differentes(Copie copie, const Portion& p) const {
    const std::vector<std::string>& cles = colonnes_.at(p.table);
    std::string liste, groupe;
    for (size_t c = 0; c < cles.size(); ++c) {
      const std::string k = "K" + std::to_string(c);
      liste += cles[c] + " AS " + k + ", ";
      groupe += (c == 0 ? "" : ", ") + k;
    }
    return "SELECT " + groupe + ", SUM(SENS_) FROM (SELECT " + liste + "1 AS SENS_ FROM " +
           p.table + " WHERE " + p.where + " UNION ALL SELECT " + liste + "-1 FROM " +
           Schema(copie) + "." + p.table + " WHERE " + p.where + ") U GROUP BY " + groupe +
           " HAVING SUM(SENS_) <> 0";
  }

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
  std::string dossier_;
  std::unique_ptr<testing::ScopedEnv> racine_;
  std::string log_;
  std::unique_ptr<testing::TestDatabase> base_;
  std::unique_ptr<testing::TestDatabase> vierge_;
  std::unique_ptr<testing::TestDatabase> reference_;
  std::unique_ptr<Connection> admin_;
  std::map<std::string, std::string> sommes_vierges_;
  std::map<std::string, std::string> sommes_reference_;
  std::map<std::string, std::vector<std::string>> colonnes_;  // per table, as compared
};

// One run with call `k` failing (0: none, its calls kept), its calls counted.
struct Essai {
  int16_t code = 0;
  std::string texte;
  int16_t lignes = 0;    // lines the host is handed afterwards
  std::string bulletin;  // GetBulletin's lines and totals
  uint64_t appels = 0;
  bool declenche = false;
  std::vector<seam::AppelTrace> trace;  // the clean run's calls
};

// The payslip of `situ` in June on a fresh database, call `k` failing.
Essai Lance(Banc& banc, int situ, uint64_t k) {
  banc.Restaure();
  Essai e;
  Moteur calc(banc.base(), banc.log());
  calc.SetSitu(situ);
  calc.SetPeriod(static_cast<int16_t>(employer::kOpenPeriod));
  if (k == 0) {
    seam::Enregistre();
  } else {
    seam::EchoueAppel(k);
  }
  e.code = calc.Calcul(true);
  e.appels = seam::Appels();
  e.declenche = seam::Declenche();
  if (k == 0) e.trace = seam::Trace();
  seam::Arrete();
  e.texte = calc.GetMessageErreur();
  calc.GetNbLignesBulletin(e.lignes);
  int32_t lue = 0;
  std::string lignes, cumuls, agents;
  calc.GetBulletin(lue, lignes, cumuls, agents);
  e.bulletin = lignes + cumuls;
  return e;
}

// Each sweep is long: it is cut into parts that run as tests of their own, side by side. Part p
// of P fails the calls p + 1, p + 1 + P, p + 1 + 2P... of those the sweep covers, so that the
// parts together fail every one of them once, and each part sees early and late calls alike.
constexpr int kPartiesPaie = 3;
constexpr int kPartiesLot = 8;

std::string Nom(const ::testing::TestParamInfo<std::tuple<DbKind, int, int>>& info) {
  return (std::get<0>(info.param) == DbKind::kSqlite ? "SQLite_" : "MariaDB_") +
         std::to_string(std::get<1>(info.param)) + "_Part" +
         std::to_string(std::get<2>(info.param));
}

// A titular with children (106), a contract agent above the ceiling (111), entered elements
// (101), an elected official (104), a sickness allowance and an entered amount of May (103). The
// first one sweeps the calls all of them share.
constexpr int kSituations[] = {employer::kFamilyCivilServant, employer::kContractAboveCeiling,
                               employer::kFullTimeCivilServant, employer::kElectedOfficial,
                               employer::kContractAgent};

class InjectionPaieTest : public ::testing::TestWithParam<std::tuple<DbKind, int, int>> {};

TEST_P(InjectionPaieTest, ChaqueAppelQuiEchoueLaisseUnBulletinJusteOuRien) {
  const int situ = std::get<1>(GetParam());
  const int partie = std::get<2>(GetParam());
  Banc banc(std::get<0>(GetParam()), {});
  // The calls this situation makes as the first situation does, from the first one: the first
  // situation's sweep fails each of them.
  std::vector<seam::AppelTrace> premiere;
  if (situ != kSituations[0]) {
    const Essai e = Lance(banc, kSituations[0], 0);
    ASSERT_EQ(e.code, kCodeSucces) << e.texte;
    premiere = e.trace;
  }
  const Essai propre = Lance(banc, situ, 0);
  ASSERT_EQ(propre.code, kCodeSucces) << propre.texte;
  size_t communs = 0;
  while (communs < premiere.size() && communs < propre.trace.size() &&
         premiere[communs] == propre.trace[communs]) {
    ++communs;
  }
  banc.GardeReference();
  ASSERT_NE(banc.Ecarts(Copie::kVierge, Banc::Tables()), "");
  const uint64_t n = propre.appels;
  ASSERT_GT(n, 50u);
  ASSERT_LT(communs, n) << "no call of its own";
  RecordProperty("appels", std::to_string(n));
  RecordProperty("communs", std::to_string(communs));
  const std::string juin_situ = "IDPERIODE = " + std::to_string(employer::kOpenPeriod) +
                                " AND IDSITU = " + std::to_string(situ);
  std::map<int16_t, int> codes;
  for (uint64_t k = communs + 1 + static_cast<uint64_t>(partie); k <= n; k += kPartiesPaie) {
    SCOPED_TRACE("appel " + std::to_string(k) + " sur " + std::to_string(n));
    const Essai e = Lance(banc, situ, k);
    ++codes[e.code];
    ASSERT_TRUE(e.declenche) << "the payslip made fewer calls: " << e.appels;
    if (e.code < 0) {
      // Nothing stored; the pay state of the situation's June may say "failed".
      std::vector<Portion> portions = Banc::Tables({"QIRXETATPAIE"});
      portions.push_back({"QIRXETATPAIE", "NOT (" + juin_situ + ")"});
      EXPECT_EQ(banc.Ecarts(Copie::kVierge, portions), "") << e.code << " " << e.texte;
      if (banc.Ecarts(Copie::kVierge, {{"QIRXETATPAIE", juin_situ}}) != "") {
        RowSet rs = Command(&banc.admin(),
                            "SELECT COUNT(*), SUM(CASE WHEN ETAT = " + std::to_string(kEtatErreur) +
                                " THEN 1 ELSE 0 END) FROM QIRXETATPAIE WHERE " + juin_situ)
                        .Query();
        EXPECT_TRUE(rs.Get(size_t{0}).ToLong() == 0 || rs.Get(size_t{1}).ToLong() > 0)
            << banc.Ecarts(Copie::kVierge, {{"QIRXETATPAIE", juin_situ}});
      }
      // The host's readers (the C interface's forward to these) hand over no payslip.
      EXPECT_EQ(e.lignes, 0) << e.code << " " << e.texte;
      EXPECT_EQ(e.bulletin, "") << e.code << " " << e.texte;
      if (e.code == kCodeErreurExecution) {
        EXPECT_NE(e.texte.find("Échec injecté"), std::string::npos) << e.texte;
      }
    } else if (e.code == kCodeSucces) {
      EXPECT_EQ(banc.Ecarts(Copie::kReference, Banc::Tables()), "") << e.texte;
    } else if (e.code == kCodeMajAgentErreurCommentaire ||
               e.code == kCodeMajAgentErreurHistorique) {
      const std::string manque =
          e.code == kCodeMajAgentErreurCommentaire ? "QIRGPPACOM" : "QIRGPSITU_HISTO";
      EXPECT_EQ(banc.Ecarts(Copie::kReference, Banc::Tables({manque})), "") << e.texte;
      // Missing, or whole when the statement ran and only its row count failed after it.
      const std::string sans = banc.Ecarts(Copie::kVierge, {{manque}});
      EXPECT_TRUE(sans.empty() || banc.Ecarts(Copie::kReference, {{manque}}).empty())
          << e.texte << "\n"
          << sans;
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

INSTANTIATE_TEST_SUITE_P(Sqlite, InjectionPaieTest,
                         ::testing::Combine(::testing::Values(DbKind::kSqlite),
                                            ::testing::ValuesIn(kSituations),
                                            ::testing::Range(0, kPartiesPaie)),
                         Nom);
INSTANTIATE_TEST_SUITE_P(Server, InjectionPaieTest,
                         ::testing::Combine(::testing::Values(DbKind::kMariaDb),
                                            ::testing::ValuesIn(kSituations),
                                            ::testing::Range(0, kPartiesPaie)),
                         Nom);

// The comparison sees a one-cell change in each table a payslip writes, on the payslip's own
// rows, a line held twice instead of once (under another id), and a text that differs only in
// letter case or by a trailing blank.
class ComparaisonTest : public ::testing::TestWithParam<DbKind> {};

TEST_P(ComparaisonTest, UneCelluleChangeeSeVoitDansChaqueTableQueLeBulletinEcrit) {
  const int situ = kSituations[0];
  Banc banc(GetParam(), {});
  ASSERT_EQ(Lance(banc, situ, 0).code, kCodeSucces);
  banc.GardeReference();
  ASSERT_EQ(banc.Ecarts(Copie::kReference, Banc::Tables()), "");
  std::vector<std::string> ecrites;
  for (const Portion& p : Banc::Tables()) {
    if (!banc.Ecarts(Copie::kVierge, {p}).empty()) ecrites.push_back(p.table);
  }
  ASSERT_GE(ecrites.size(), 5u);
  const bool sqlite = GetParam() == DbKind::kSqlite;
  // Each change is made in a transaction rolled back after the comparison, which finds it in its
  // table alone.
  auto voit = [&](const std::string& table, const std::string& sql) {
    SCOPED_TRACE(sql);
    Connection& cnx = banc.admin();
    cnx.BeginTransaction();
    EXPECT_EQ(Command(&cnx, sql).Execute(), 1);
    const std::string ecarts = banc.Ecarts(Copie::kReference, Banc::Tables());
    cnx.Rollback();
    EXPECT_NE(ecarts, "");
    EXPECT_EQ(SansLignes(ecarts, {table + " "}), "") << ecarts;
  };
  for (const std::string& table : ecrites) {
    SCOPED_TRACE(table);
    const TableDef& t = *FindTable(table);
    // One row of the situation's (the key, read first), and the last column outside the key
    // and the ids that holds a number, or else a text.
    const bool par_situ = t.FindColumn("IDSITU") != nullptr;
    std::string cle;
    for (const std::string& c : t.primary_key) cle += (cle.empty() ? "" : ", ") + c;
    RowSet rs =
        Command(&banc.admin(), "SELECT " + cle + " FROM " + table + " WHERE " +
                                   (par_situ ? "IDSITU = " + std::to_string(situ) : "1 = 1"))
            .Query();
    ASSERT_FALSE(rs.AtEnd());
    std::string ligne;
    for (size_t c = 0; c < t.primary_key.size(); ++c) {
      ligne +=
          (c == 0 ? "" : " AND ") + t.primary_key[c] + " = '" + rs.Get(c).ToInvariantText() + "'";
    }
    const ColumnDef* nombre = nullptr;
    const ColumnDef* texte = nullptr;
    for (const ColumnDef& c : t.columns) {
      if (c.name == "ID" ||
          std::find(t.primary_key.begin(), t.primary_key.end(), c.name) != t.primary_key.end()) {
        continue;
      }
      if (c.type == ColumnType::kInteger || c.type == ColumnType::kSmallInt ||
          c.type == ColumnType::kDecimal) {
        nombre = &c;
      } else if (c.type == ColumnType::kVarchar || c.type == ColumnType::kLongText) {
        texte = &c;
      }
    }
    ASSERT_TRUE(nombre != nullptr || texte != nullptr);
    const std::string change =
        nombre != nullptr ? nombre->name + " = COALESCE(" + nombre->name + ", 0) + 1"
                          : texte->name + " = " +
                                (sqlite ? "COALESCE(" + texte->name + ", '') || 'x'"
                                        : "CONCAT(COALESCE(" + texte->name + ", ''), 'x')");
    voit(table, "UPDATE " + table + " SET " + change + " WHERE " + ligne);
  }
  // A line twice (under another id); its label's letter case, or a trailing blank, changed.
  const std::string juin = "IDSITU = " + std::to_string(situ) +
                           " AND IDPERIODE = " + std::to_string(employer::kOpenPeriod);
  const std::string ligne = juin + " AND ID = " +
                            Command(&banc.admin(), "SELECT MIN(ID) FROM QIRGPLIGNES WHERE " + juin)
                                .Query()
                                .Get(size_t{0})
                                .ToInvariantText();
  std::string autres;
  for (const ColumnDef& c : FindTable("QIRGPLIGNES")->columns) {
    if (c.name != "ID") autres += ", " + c.name;
  }
  voit("QIRGPLIGNES", "INSERT INTO QIRGPLIGNES (ID" + autres + ") SELECT ID + 1000000" + autres +
                          " FROM QIRGPLIGNES WHERE " + ligne);
  Command(&banc.admin(), "UPDATE QIRGPLIGNES SET LIBELLE = 'abc' WHERE " + ligne).Execute();
  banc.GardeReference();
  voit("QIRGPLIGNES", "UPDATE QIRGPLIGNES SET LIBELLE = 'ABC' WHERE " + ligne);
  voit("QIRGPLIGNES", "UPDATE QIRGPLIGNES SET LIBELLE = 'abc ' WHERE " + ligne);
}

INSTANTIATE_TEST_SUITE_P(Sqlite, ComparaisonTest, ::testing::Values(DbKind::kSqlite),
                         testing::DbKindName);
INSTANTIATE_TEST_SUITE_P(Server, ComparaisonTest, ::testing::Values(DbKind::kMariaDb),
                         testing::DbKindName);

// The demo's batch cut to three situations.
class InjectionLotTest : public ::testing::TestWithParam<std::tuple<DbKind, int>> {};

std::string NomLot(const ::testing::TestParamInfo<std::tuple<DbKind, int>>& info) {
  return (std::get<0>(info.param) == DbKind::kSqlite ? "SQLite" : "MariaDB") +
         std::string("_Part") + std::to_string(std::get<1>(info.param));
}

TEST_P(InjectionLotTest, LeLotDitCeQuIlAStocke) {
  const std::vector<int> situations = {employer::kFullTimeCivilServant, employer::kContractAgent,
                                       employer::kFamilyCivilServant};
  const std::string lot = std::to_string(employer::kDemoBatch);
  const int partie = std::get<1>(GetParam());
  Banc banc(std::get<0>(GetParam()),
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
  // What the batch stores of a situation's June payslip (testing::Bulletin): its lines, its
  // totals of June and of the year to date, its pay state, its follow-up rows and the engine's
  // comment lines, but `sauf`.
  auto bulletin = [](int situ, const std::set<std::string>& sauf) {
    const std::string s = "IDSITU = " + std::to_string(situ);
    const std::string juin = " AND IDPERIODE = " + std::to_string(employer::kOpenPeriod);
    const std::vector<Portion> tout = {
        {"QIRGPLIGNES", s + juin},
        {"QIRGPCUMUL", s + " AND IDPERIODE IN (" + std::to_string(employer::kOpenPeriod) + ", " +
                           std::to_string(employer::kMonth0Period) + ")"},
        {"QIRXETATPAIE", s + juin},
        {"QIRXETATSUIVI", s + juin},
        {"QIRGPPACOM", s + " AND MOTEUR = '1'"}};
    std::vector<Portion> out;
    for (const Portion& p : tout) {
      if (sauf.count(p.table) == 0) out.push_back(p);
    }
    return out;
  };
  int16_t code = 0;
  const uint64_t n = lance(0, code);
  ASSERT_EQ(code, kCodeBatchTermine);
  banc.GardeReference();
  for (uint64_t k = 1 + static_cast<uint64_t>(partie); k <= n; k += kPartiesLot) {
    SCOPED_TRACE("appel " + std::to_string(k) + " sur " + std::to_string(n));
    lance(k, code);
    const std::map<int, Variant> statut = statuts();
    int64_t en_erreur = 0;
    for (int situ : situations) {
      SCOPED_TRACE("situation " + std::to_string(situ));
      const Variant& s = statut.at(situ);
      const int64_t resultat = s.IsNull() ? kCodeSucces - 1 : s.ToLong();
      // Failed; a payslip stored without its comment or snapshot (29, 30) is computed.
      if (!s.IsNull() && resultat < kCodeSucces && resultat != kCodeRefusTestAgent) ++en_erreur;
      // Stored; with 29 without its comment (the snapshot is not in these rows).
      if (resultat == kCodeSucces || resultat == kCodeMajAgentErreurHistorique) {
        EXPECT_EQ(banc.Ecarts(Copie::kReference, bulletin(situ, {})), "");
        continue;
      }
      if (resultat == kCodeMajAgentErreurCommentaire) {
        EXPECT_EQ(banc.Ecarts(Copie::kReference, bulletin(situ, {"QIRGPPACOM"})), "");
        continue;
      }
      // Not computed, or failed: nothing of it stored but a pay state "failed".
      EXPECT_EQ(banc.Ecarts(Copie::kVierge, bulletin(situ, {"QIRXETATPAIE"})), "")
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

INSTANTIATE_TEST_SUITE_P(Sqlite, InjectionLotTest,
                         ::testing::Combine(::testing::Values(DbKind::kSqlite),
                                            ::testing::Range(0, kPartiesLot)),
                         NomLot);
INSTANTIATE_TEST_SUITE_P(Server, InjectionLotTest,
                         ::testing::Combine(::testing::Values(DbKind::kMariaDb),
                                            ::testing::Range(0, kPartiesLot)),
                         NomLot);

}  // namespace
}  // namespace remuvax

#endif  // REMUVAX_TEST_SEAMS
