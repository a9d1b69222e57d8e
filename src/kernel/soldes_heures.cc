// Hours and rights balances of the lower pass: information lines of this month's acquired and used
// hours, and of the balance carried from the year to date, with their cells.
#include <string>

#include "driver/calc.h"
#include "runtime/text.h"
#include "runtime/variant.h"

namespace remuvax {

// One balance: its items and cells for the hours acquired, the hours used and the balance.
struct Calc::LigneSolde {
  int32_t rubAcquis;
  int32_t rubPris;
  int32_t rubSolde;
  int16_t celAcquis;
  int16_t celPris;
  int16_t celSolde;
};

namespace {

// An entered balance whose text begins with 999 asks for the balance to start again from 0.
bool RemetAZero(Currency solde) { return CharLeft(Variant(solde).ToText(), 3) == "999"; }

}  // namespace

void Calc::EcritLigneSolde(int32_t rubrique, Currency valeur, int16_t cellule) {
  mNoRubrique = Variant(rubrique);
  LireRUBTab(mNoRubrique);
  mBase = valeur;
  mTopPlafonne = 1;
  mCumul[cellule] = valeur;
  EcritLigneInfo();
}

void Calc::EcritSoldeHeures(const LigneSolde& s, Currency acquis, Currency pris, Currency& saisi) {
  if (acquis != Currency()) EcritLigneSolde(s.rubAcquis, acquis, s.celAcquis);
  if (pris != Currency()) EcritLigneSolde(s.rubPris, pris, s.celPris);
  mNoRubrique = Variant(s.rubSolde);
  LireRUBTab(mNoRubrique);
  Currency report = CumulAnnee(s.celAcquis) - CumulAnnee(s.celPris) + CumulAnnee(s.celSolde);
  if (RemetAZero(saisi)) {
    report = Currency();
    saisi = Currency();
  }
  // An entered balance replaces the one carried from the year to date.
  const Currency solde =
      saisi != Currency() ? saisi : report + mCumul[s.celAcquis] - mCumul[s.celPris];
  mBase = solde;
  mTopPlafonne = 1;
  if (solde != Currency()) EcritLigneInfo();
  mCumul[s.celSolde] = solde;
}

// Rest hours: "RC heures acquises", "RC Heures Prises", "RC Solde".
void Calc::CotisPlafonneeA() {
  constexpr LigneSolde kRepos{1914, 1963, 1964, 117, 118, 119};
  EcritSoldeHeures(kRepos, mCumulPlafA1, mCumulPlafA2, mCumulPlafA3);
}

// Reduced-time hours: "RTT acquis du mois (Heures)", "RTT pris", "Droits RTT (Heures)".
void Calc::CotisPlafonneeB() {
  constexpr LigneSolde kRtt{1965, 1966, 1916, 126, 128, 127};
  EcritSoldeHeures(kRtt, mCumulPlafB1, mCumulPlafB2, mCumulPlafB3);
}

// Training rights: "DIF acquis ", "DIF consommés", "DIF Droits".
void Calc::CalcEcartCumuls() {
  constexpr LigneSolde s{1917, 1967, 0, 120, 122, 121};
  if (mCumulEcart != Currency()) EcritLigneSolde(s.rubAcquis, mCumulEcart, s.celAcquis);
  if (mCumulEcart2 != Currency()) EcritLigneSolde(s.rubPris, mCumulEcart2, s.celPris);
  // Rights: acquired less consumed, over the year to date and this month; no line.
  mCumul[s.celSolde] =
      CumulAnnee(s.celAcquis) - CumulAnnee(s.celPris) + mCumul[s.celAcquis] - mCumul[s.celPris];
}

}  // namespace remuvax
