// The batch's life as a run knows it: each path of a run leaves the state and the run's code that
// its outcome tells, and a transition from a state that does not allow it is a fault, raised.
#include "driver/vie_lot.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gtest/gtest.h"

#include "driver/codes_calc.h"

namespace remuvax {
namespace {

using Pas = std::function<void(VieLot&)>;

// Suit starts from a fresh lifecycle and applies each step in order, so an empty list shows the
// untouched start: the first case below expects kEnAttente, kCodeBatchTermine and not left
// running.
VieLot Suit(const std::vector<Pas>& pas) {
  VieLot vie;
  for (const Pas& p : pas) p(vie);
  return vie;
}

// These three steps take no code and are shared by most paths; the steps that carry a code or an
// answer are written inline as lambdas.
const Pas kPris = [](VieLot& v) { v.Pris(); };
const Pas kLance = [](VieLot& v) { v.Lance(); };
const Pas kFinEnvoyee = [](VieLot& v) { v.FinEnvoyee(); };

// The run's code need not match the state it ends in: finishing and finding the batch cancelled by
// another run ends kAnnule with kCodeBatchErreurChargement, and an unreadable row on finishing
// keeps kPris with that same code.
TEST(VieLot, EachPathLeavesTheStateAndTheCodeItsOutcomeTells) {
  struct Cas {
    const char* nom;
    std::vector<Pas> pas;
    EtatLot etat;
    int16_t code;
    bool laisse;
  };
  // Only the paths ending in kSansTraitement or kInconnu set laisse, so only they expect
  // LaisseEnCours to report the batch as left running.
  const Cas cas[] = {
      {"no batch due", {}, EtatLot::kEnAttente, kCodeBatchTermine, false},
      {"claim refused",
       {[](VieLot& v) { v.Arrete(kCodeBatchErreurDebut); }},
       EtatLot::kEnAttente,
       kCodeBatchErreurDebut,
       false},
      {"finished",
       {kPris, kLance, kFinEnvoyee, [](VieLot& v) { v.Fini(kCodeBatchTermine); }},
       EtatLot::kTermine,
       kCodeBatchTermine,
       false},
      {"cancelled",
       {kPris, kLance, kFinEnvoyee, [](VieLot& v) { v.Fini(kCodeBatchAnnule); }},
       EtatLot::kAnnule,
       kCodeBatchAnnule,
       false},
      {"failed, its end written",
       {kPris, kLance, [](VieLot& v) { v.Echoue(kCodeBatchErreurListe); }, kFinEnvoyee,
        [](VieLot& v) { v.Fini(kCodeBatchErreurListe); }},
       EtatLot::kEchoue,
       kCodeBatchErreurListe,
       false},
      {"failed, its end not written",
       {kPris, [](VieLot& v) { v.Echoue(kCodeBatchErreurListe); }, kFinEnvoyee,
        [](VieLot& v) { v.Laisse(); }},
       EtatLot::kSansTraitement,
       kCodeBatchErreurListe,
       true},
      {"finishing, found cancelled by another run",
       {kPris, kLance, kFinEnvoyee, [](VieLot& v) { v.FinTrouvee(true, kCodeBatchAnnule); }},
       EtatLot::kAnnule,
       kCodeBatchErreurChargement,
       false},
      {"finishing, the row unreadable",
       {kPris, kLance, kFinEnvoyee, [](VieLot& v) { v.FinTrouvee(false, std::nullopt); }},
       EtatLot::kPris,
       kCodeBatchErreurChargement,
       false},
      {"failed, found ended by another run",
       {kPris, [](VieLot& v) { v.Echoue(kCodeBatchErreurListe); }, kFinEnvoyee,
        [](VieLot& v) { v.FinTrouvee(true, std::nullopt); }},
       EtatLot::kEchoue,
       kCodeBatchErreurListe,
       false},
      {"database out of reach while computing",
       {kPris, kLance, [](VieLot& v) { v.Laisse(kCodeErreurConnexion); }},
       EtatLot::kSansTraitement,
       kCodeErreurConnexion,
       true},
      {"a resume's start waited in vain",
       {[](VieLot& v) { v.Laisse(kCodeBatchErreurReprise); }},
       EtatLot::kSansTraitement,
       kCodeBatchErreurReprise,
       true},
      {"the claim's answers lost, the row unread",
       {[](VieLot& v) { v.Inconnu(kCodeErreurConnexion); }},
       EtatLot::kInconnu,
       kCodeErreurConnexion,
       true},
      {"taken by another runner while computing",
       {kPris, kLance, [](VieLot& v) { v.PrisAilleurs(true, kCodeBatchTermine); }},
       EtatLot::kTermine,
       kCodeBatchErreurReprise,
       false},
      {"taken by another runner during the claim, which stops",
       {[](VieLot& v) { v.PrisAilleurs(false, std::nullopt); },
        [](VieLot& v) { v.Arrete(kCodeBatchErreurDebut); }},
       EtatLot::kEnAttente,
       kCodeBatchErreurDebut,
       false},
  };
  // SCOPED_TRACE adds the case name to any failure, and NomEtatLot prints the state actually
  // reached in readable form.
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    const VieLot vie = Suit(c.pas);
    EXPECT_EQ(vie.etat(), c.etat) << NomEtatLot(vie.etat());
    EXPECT_EQ(vie.code(), c.code);
    EXPECT_EQ(vie.LaisseEnCours(), c.laisse);
  }
}

// Each case first plays steps the lifecycle allows, then one it must refuse by throwing
// TransitionLotImpossible.
TEST(VieLot, AnImpossibleTransitionIsAFault) {
  const Pas fini = [](VieLot& v) { v.Fini(kCodeBatchTermine); };
  struct Cas {
    const char* nom;
    std::vector<Pas> avant;
    Pas transition;
  };
  // Fini is accepted only after FinEnvoyee, so the same call that closes the finished path in the
  // first test is a fault straight after kLance.
  const Cas cas[] = {
      {"computing a batch not taken", {}, kLance},
      {"taking a batch twice", {kPris, kLance}, kPris},
      {"failing a batch not taken", {}, [](VieLot& v) { v.Echoue(kCodeBatchErreurListe); }},
      {"stopping as not started a batch computing",
       {kPris, kLance},
       [](VieLot& v) { v.Arrete(kCodeBatchErreurDebut); }},
      {"an end found written that was never sent", {kPris, kLance}, fini},
      {"an end on a batch not taken", {}, kFinEnvoyee},
      {"a second end after the first", {kPris, kLance, kFinEnvoyee, fini}, kFinEnvoyee},
      {"leaving a finished batch running",
       {kPris, kLance, kFinEnvoyee, fini},
       [](VieLot& v) { v.Laisse(kCodeErreurConnexion); }},
      {"an unknown state after the claim",
       {kPris},
       [](VieLot& v) { v.Inconnu(kCodeErreurConnexion); }},
      {"a batch left for a resume ending",
       {kPris, kLance, [](VieLot& v) { v.Laisse(kCodeErreurConnexion); }},
       kFinEnvoyee},
      {"another runner over a finished batch",
       {kPris, kLance, kFinEnvoyee, fini},
       [](VieLot& v) { v.PrisAilleurs(false, std::nullopt); }},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    VieLot vie = Suit(c.avant);
    // State and code are captured before the refused call, so the checks after the throw prove it
    // changed neither.
    const EtatLot avant = vie.etat();
    const int16_t code = vie.code();
    EXPECT_THROW(c.transition(vie), TransitionLotImpossible);
    // Nothing of the state changed.
    EXPECT_EQ(vie.etat(), avant);
    EXPECT_EQ(vie.code(), code);
  }
}

}  // namespace
}  // namespace remuvax
