#include "runtime/db/unite_travail.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace remuvax {
namespace {

using Essai = UniteTravail::Essai;
using Constat = UniteTravail::Constat;
using Issue = UniteTravail::Issue;

// A write whose tries and questions answer from a script, and what the unit asked of it, in
// order: "e1+" a try (its number, '+' when a lost conflict would be tried again), "r" a
// reconnection, "c" a question to the rows ("c-" when told the new connection did not open), "p2"
// the pause before try 2.
struct Script {
  std::vector<Essai> essais;
  std::vector<Constat> constats;
  std::vector<bool> reconnexions;  // true when the new connection opens; opens when none left
  std::string trace;

  UniteTravail Unite(int essais_conflit, int reprises) {
    UniteTravail u;
    u.essais_conflit = essais_conflit;
    u.reprises = reprises;
    u.ecrit = [this](int essai, bool reessai) {
      trace += "e" + std::to_string(essai) + (reessai ? "+" : "") + " ";
      const Essai e = essais.front();
      essais.erase(essais.begin());
      return e;
    };
    u.reconnecte = [this] {
      trace += "r ";
      if (reconnexions.empty()) return true;
      const bool ok = reconnexions.front();
      reconnexions.erase(reconnexions.begin());
      return ok;
    };
    u.constate = [this](bool rouverte) {
      trace += rouverte ? "c " : "c- ";
      const Constat c = constats.front();
      constats.erase(constats.begin());
      return c;
    };
    u.avant_reessai = [this](int essai) { trace += "p" + std::to_string(essai) + " "; };
    return u;
  }
};

TEST(UniteTravailTest, RulesOfEachAnswer) {
  struct Cas {
    const char* nom;
    std::vector<Essai> essais;
    std::vector<Constat> constats;
    std::vector<bool> reconnexions;
    Issue issue;
    const char* trace;
  };
  // Four tries against conflicts, one reprise on a new connection, as the payslip's store.
  const std::vector<Cas> cas = {
      {"committed", {Essai::kValidee}, {}, {}, Issue::kValidee, "e1+ "},
      {"refused, not tried again", {Essai::kRefusee}, {}, {}, Issue::kEchec, "e1+ "},
      {"nothing to change, never tried again", {Essai::kSansObjet}, {}, {}, Issue::kEchec, "e1+ "},
      {"conflicts then committed",
       {Essai::kConflit, Essai::kConflit, Essai::kValidee},
       {},
       {},
       Issue::kValidee,
       "e1+ p2 e2+ p3 e3+ "},
      {"conflict on the last try is a refusal",
       {Essai::kConflit, Essai::kConflit, Essai::kConflit, Essai::kConflit},
       {},
       {},
       Issue::kEchec,
       "e1+ p2 e2+ p3 e3+ p4 e4 "},
      {"lost before the commit, redone once",
       {Essai::kPerdue, Essai::kValidee},
       {},
       {},
       Issue::kValidee,
       "e1+ r e1+ "},
      {"lost twice: no second reprise",
       {Essai::kPerdue, Essai::kPerdue},
       {},
       {},
       Issue::kNonValidee,
       "e1+ r e1+ "},
      {"lost, no new connection", {Essai::kPerdue}, {}, {false}, Issue::kNonValidee, "e1+ r "},
      {"answer lost, found stored: not redone",
       {Essai::kSansReponse},
       {Constat::kEnregistree},
       {},
       Issue::kValidee,
       "e1+ r c "},
      {"answer lost, found stored though the reconnection's sequel refused",
       {Essai::kSansReponse},
       {Constat::kEnregistree},
       {false},
       Issue::kValidee,
       "e1+ r c- "},
      {"answer lost, found absent: redone",
       {Essai::kSansReponse, Essai::kValidee},
       {Constat::kAbsente},
       {},
       Issue::kValidee,
       "e1+ r c e1+ "},
      {"answer lost, absent, no new connection: not redone",
       {Essai::kSansReponse},
       {Constat::kAbsente},
       {false},
       Issue::kNonValidee,
       "e1+ r c- "},
      {"answer lost twice: asked again, not redone",
       {Essai::kSansReponse, Essai::kSansReponse},
       {Constat::kAbsente, Constat::kAbsente},
       {},
       Issue::kNonValidee,
       "e1+ r c e1+ r c "},
      {"answer lost, the rows cannot tell: unknown, never told committed",
       {Essai::kSansReponse},
       {Constat::kInconnue},
       {},
       Issue::kInconnue,
       "e1+ r c "},
      {"answer lost, another session's row: refused",
       {Essai::kSansReponse},
       {Constat::kAutre},
       {},
       Issue::kEchec,
       "e1+ r c "},
      {"lost again while asking, no reprise left: unknown",
       {Essai::kPerdue, Essai::kSansReponse},
       {Constat::kPerdue},
       {},
       Issue::kInconnue,
       "e1+ r e1+ r c "},
      {"lost while asking: asked again on a new connection",
       {Essai::kSansReponse},
       {Constat::kPerdue, Constat::kEnregistree},
       {},
       Issue::kValidee,
       "e1+ r c r c "},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    Script s{c.essais, c.constats, c.reconnexions, {}};
    const UniteTravail::Resultat r = s.Unite(4, 1).Execute();
    EXPECT_EQ(r.issue, c.issue);
    EXPECT_EQ(s.trace, c.trace);
    EXPECT_TRUE(s.essais.empty());
    EXPECT_TRUE(s.constats.empty());
  }
}

// A write that is always safe to do again asks the rows nothing, and a refusal on a live
// connection it knows safe to repeat is tried once more.
TEST(UniteTravailTest, WithoutQuestionAndWithRetriedRefusal) {
  Script s{{Essai::kSansReponse, Essai::kRefusee, Essai::kRefusee}, {}, {}, {}};
  UniteTravail u = s.Unite(1, 1);
  u.constate = nullptr;
  u.reessais_refus = 1;
  const UniteTravail::Resultat r = u.Execute();
  EXPECT_EQ(r.issue, Issue::kEchec);
  // One reprise on a new connection, which opened; then the refusal tried once more.
  EXPECT_EQ(s.trace, "e1 r e1 e1 ");
  EXPECT_FALSE(r.reconnexion_echouee);
}

}  // namespace
}  // namespace remuvax
