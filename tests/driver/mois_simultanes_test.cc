// Two engines storing at once payslips that read each other's rows: one engine is held at a step
// of its payslip (between its reads and its store, or once its period is loaded) while a second
// engine stores the other payslip. What is stored is what one engine storing the two in turn
// stores: the months of one situation (the later month's year to date, the year's month-0 row,
// the period's previous month), and a situation made from another (the CSG compensation
// allowance's row the later one stores for a month, which the earlier one's next month takes).
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "gtest/gtest.h"

#include "driver/attentes_serveur.h"
#include "driver/bulletins_stockes.h"
#include "driver/calc.h"
#include "driver/codes_calc.h"
#include "driver/moteur_fil.h"
#include "fixtures/employer.h"
#include "fixtures/fixture.h"
#include "runtime/db/odbc.h"
#include "runtime/db/odbc_test_seam.h"
#include "runtime/db/verrou.h"
#include "testing/calc_sur_base.h"
#include "testing/db_support.h"
#include "testing/test_env.h"

namespace remuvax {
namespace {

namespace employer = fixtures::employer;
using fixtures::Fixture;
using testing::Lignes;
using testing::Moteur;
using testing::Resultat;

constexpr int kJuin = employer::kOpenPeriod;
constexpr int kJuillet = employer::PeriodOfMonth(7);
constexpr int kTitulaire = employer::kFullTimeCivilServant;  // 101
constexpr int kFaiteDe = employer::kPartTimeCivilServant;    // 102, made from 101 in one case

struct Bulletin {
  int situ;
  int periode;
};

// Where the held engine waits for the other one.
enum class Pause {
  kAvantEnregistrement,  // its payslip computed, before the first statement that stores it
  kPeriodeChargee,       // its period loaded, before anything of its situation is read
};

struct Cas {
  const char* nom;
  // The two payslips in the order one engine stores them in turn.
  Bulletin premier;
  Bulletin second;
  bool premier_tenu;  // which one the held engine computes
  Pause pause;
  // The small employer, changed so that the reads the case is about decide the payslip:
  // 101 paid item 4530 at 1 % of the previous month's gross (C_PR_410);
  bool brut_precedent = false;
  // 102 made from 101, both of population 10 (the CSG compensation allowance is paid).
  bool faite_de = false;
};

Resultat Calcule(Calc& calc, const Bulletin& b) {
  calc.SetPeriod(static_cast<int16_t>(b.periode));
  calc.SetSitu(b.situ);
  return Resultat{calc.Calcul(true), calc.GetMessageErreur()};
}

// What the engine stores of the two situations in June, July and the year's month 0, and their
// entered variables (the allowance's rows), as comparable text.
std::string Stocke(Connection& cnx) {
  const std::string situ =
      "IDSITU IN (" + std::to_string(kTitulaire) + ", " + std::to_string(kFaiteDe) + ")";
  const std::string mois = std::to_string(kJuin) + ", " + std::to_string(kJuillet);
  return Lignes(cnx, "QIRGPLIGNES", situ + " AND IDPERIODE IN (" + mois + ")", {"ID"}) +
         Lignes(cnx, "QIRGPCUMUL",
                situ + " AND IDPERIODE IN (" + mois + ", " +
                    std::to_string(employer::kMonth0Period) + ")",
                {"ID"}, {"IDPERIODE", "IDSITU"}, true) +
         Lignes(cnx, "QIRXETATPAIE", situ + " AND IDPERIODE IN (" + mois + ")", {}) +
         Lignes(cnx, "QIRGPVARIABLES", situ, {"ID", "ADDDATE", "CHANGEDATE"});
}

class MoisSimultanesTest : public testing::DbTest {
 protected:
  static Fixture FixtureDe(const Cas& c) {
    Fixture f = Fixture::Employer();
    if (c.brut_precedent) {
      f.Add("QIRGPRUBAGENT",
            {{"IDSITU", kTitulaire}, {"RUB", "4530"}, {"VALEUR", "0"}, {"METH", "0"}});
      f.Row("QIRGPRUBMETH", {{"CLERUB", "4530"}}).Set("METHODE", "MONTANT=C_PR_410/100");
    }
    if (c.faite_de) {
      f.Row("QIRGPSITU", {{"ID", kTitulaire}}).Set("DSU_CODEPOP", "10");
      f.Row("QIRGPSITU", {{"ID", kFaiteDe}}).Set("DSU_CODEPOP", "10").Set("IDSITUINIT", kTitulaire);
    }
    return f;
  }

  // The two payslips stored in turn by one engine, on a database of their own.
  std::string EnTour(const Cas& c) {
    std::unique_ptr<testing::TestDatabase> base =
        testing::TestDatabase::Create(GetParam(), FixtureDe(c));
    if (base == nullptr) return "";
    {
      testing::CalcSurBase calc(*base);
      for (const Bulletin& b : {c.premier, c.second}) {
        const Resultat r = Calcule(calc, b);
        EXPECT_EQ(r.code, kCodeSucces) << r.message;
      }
    }
    return Stocke(*testing::OpenConnection(*base));
  }

  // The two payslips of `c` stored at once by two engines, one of them held at the case's pause;
  // the other reaches the database through `nom_autre` of its file (null: the database's own
  // name), once `pendant` (when given) has run. They must store `en_tour`, what one engine storing
  // them in turn stores.
  void AuMemeMoment(const Cas& c, const std::string& en_tour,
                    std::string (*nom_autre)(const std::filesystem::path& fichier) = nullptr,
                    void (*pendant)(const std::filesystem::path& fichier) = nullptr) {
    const std::unique_ptr<testing::TestDatabase> base =
        testing::TestDatabase::Create(GetParam(), FixtureDe(c));
    ASSERT_NE(base, nullptr);
    std::unique_ptr<Connection> admin = testing::OpenConnection(*base);
    std::unique_ptr<testing::Attentes> attentes =
        IsSqlite() ? nullptr : std::make_unique<testing::Attentes>(*admin, base->name());
    const Bulletin tenu = c.premier_tenu ? c.premier : c.second;
    const Bulletin autre = c.premier_tenu ? c.second : c.premier;
    const char* pause = c.pause == Pause::kPeriodeChargee
                            ? "AND MM = 0"
                            : "INSERT INTO QIRXETATPAIE (IDPERIODE, IDSITU, ETAT, MAJ)";
    const std::string logs = testing::MakeTempDir("log");
    std::unique_ptr<Moteur> second;
    bool attendu = false;
    Moteur premier(*base, logs + "/tenu.log", [&](Calc& calc) {
      auto action = [&] {
        if (pendant != nullptr) pendant(base->name());
        second = std::make_unique<Moteur>(
            *base, logs + "/autre.log", [&](Calc& c2) { return Calcule(c2, autre); },
            nom_autre == nullptr ? std::string() : nom_autre(base->name()));
        // Stored, or waiting for what the held engine holds.
        attendu = testing::Jusqua([&] { return second->Fini() || AttendLeVerrou(attentes.get()); });
      };
      // On SQLite the store begins with the writers' turn, before its first statement.
      if (IsSqlite() && c.pause == Pause::kAvantEnregistrement) {
        TourEcriture::AvantTour(action);
      } else {
        odbc_test_seam::AvantRequete(pause, action);
      }
      const Resultat r = Calcule(calc, tenu);
      odbc_test_seam::Arrete();
      TourEcriture::AvantTour(nullptr);
      return r;
    });
    const Resultat r_tenu = premier.Attend();
    ASSERT_NE(second, nullptr) << "the held engine never reached its pause";
    const Resultat r_autre = second->Attend();
    EXPECT_TRUE(attendu);
    EXPECT_EQ(r_tenu.code, kCodeSucces) << r_tenu.message;
    EXPECT_EQ(r_autre.code, kCodeSucces) << r_autre.message;
    EXPECT_EQ(testing::Ecarts(Stocke(*admin), en_tour), "")
        << "what storing in turn stores (-) and what was stored (+)";
  }

  // True once the other engine waits for the situation's lock, or the writers' turn, the held
  // one holds.
  bool AttendLeVerrou(testing::Attentes* attentes) const {
    return attentes == nullptr ? VerrouSituation::AttentesFichier() > 0 : attentes->Nommes() > 0;
  }
};

TEST_P(MoisSimultanesTest, WhatIsStoredIsWhatStoringThePayslipsInTurnStores) {
  const Cas cas[] = {
      // June's year to date and the month-0 row it leaves are July's start: July read before
      // June's store would forget June.
      {"JuneHeldBeforeItsStoreWhileJulyStores",
       {kTitulaire, kJuin},
       {kTitulaire, kJuillet},
       true,
       Pause::kAvantEnregistrement},
      // July's period loaded before any June was stored takes May for its previous month; June of
      // its situation stored meanwhile makes June the previous month.
      {"JulyLoadsItsPeriodBeforeJuneIsStored",
       {kTitulaire, kJuin},
       {kTitulaire, kJuillet},
       false,
       Pause::kPeriodeChargee,
       true},
      // 102's June stores its allowance's row, which 101's July takes over as its own; 101's July,
      // whose period was loaded before that June, has June for its previous month (no row of
      // 101's own: no previous gross).
      {"JulyOfASituationTakesTheRowOfOneMadeFromIt",
       {kFaiteDe, kJuin},
       {kTitulaire, kJuillet},
       false,
       Pause::kAvantEnregistrement,
       true,
       true},
      // The same, 102's June stored once 101's July has loaded its period and before it reads
      // the allowance's rows: July reads that June's row, so June is its previous month too.
      {"JulyOfASituationLoadsItsPeriodBeforeTheOneMadeFromItStoresJune",
       {kFaiteDe, kJuin},
       {kTitulaire, kJuillet},
       false,
       Pause::kPeriodeChargee,
       true,
       true},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    const std::string en_tour = EnTour(c);
    ASSERT_FALSE(en_tour.empty());
    AuMemeMoment(c, en_tour);
  }
}

// Engines given two names of one SQLite file keep each other out as engines given one name do:
// June, by the file's path, held before its store while July stores by a "file:" URI, relative
// or absolute, with a query or a %-escape. And whatever is done beside the file where earlier
// engines kept their lock file (a clean-up job removing or replacing it) while they store.
TEST_P(MoisSimultanesTest, EnginesGivenTwoNamesOfOneSqliteFileStoreInTurn) {
  if (!IsSqlite()) GTEST_SKIP() << "the server's names in capitals are ConcurrenceTest's";
  const Cas c = {"JuneHeldBeforeItsStoreWhileJulyStoresByAnotherName",
                 {kTitulaire, kJuin},
                 {kTitulaire, kJuillet},
                 true,
                 Pause::kAvantEnregistrement};
  const std::string en_tour = EnTour(c);
  ASSERT_FALSE(en_tour.empty());
  const struct {
    const char* nom;
    std::string (*de)(const std::filesystem::path& fichier);
    void (*pendant)(const std::filesystem::path& fichier) = nullptr;
  } noms[] = {
      {"relative URI",
       [](const std::filesystem::path& f) {
         return "file:" + std::filesystem::relative(f).string() + "?mode=rw";
       }},
      {"absolute URI with a %-escape",
       [](const std::filesystem::path& f) {
         // The file's name with its last character %-escaped.
         const std::string chemin = f.string();
         char echappe[4];
         std::snprintf(echappe, sizeof echappe, "%%%02X",
                       static_cast<unsigned char>(chemin.back()));
         return "file://" + chemin.substr(0, chemin.size() - 1) + echappe;
       }},
      {"the old lock file's name removed", nullptr,
       [](const std::filesystem::path& f) { std::filesystem::remove(f.string() + ".verrous"); }},
      {"the old lock file's name replaced", nullptr,
       [](const std::filesystem::path& f) {
         const std::string ancien = f.string() + ".verrous";
         std::filesystem::remove(ancien);
         testing::WriteFile(ancien, std::string(8, '\0'));
       }},
  };
  for (const auto& n : noms) {
    SCOPED_TRACE(n.nom);
    AuMemeMoment(c, en_tour, n.de, n.pendant);
  }
}

REMUVAX_DB_TEST_SUITE(MoisSimultanesTest);

}  // namespace
}  // namespace remuvax
