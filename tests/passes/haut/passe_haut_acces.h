// Test access to the upper pass: runs its steps one at a time and reads its working values.
#ifndef REMUVAX_TESTS_PASSES_PASSE_HAUT_ACCES_H_
#define REMUVAX_TESTS_PASSES_PASSE_HAUT_ACCES_H_

#include <cstdint>
#include <string>

#include "driver/calc.h"
#include "passes/haut/passe_haut.h"

namespace remuvax {

// Runs the pass's steps one at a time.
class PasseHautTestAccess {
 public:
  explicit PasseHautTestAccess(Calc& calc) : p_(calc) {}
  void A() { p_.EtapeA(); }
  void B() { p_.EtapeB(); }
  void C() { p_.EtapeC(); }
  void D() { p_.EtapeD(); }
  void E() { p_.EtapeE(); }
  void F() { p_.EtapeF(); }
  int16_t Execute() { return p_.Execute(); }
  std::string& TexteTempsTravail() { return p_.t_.texteTempsTravail; }
  Currency& SalaireAvantQuotite() { return p_.t_.salaireAvantQuotite; }
  void Poids(Currency a, Currency b, Currency c) {
    p_.t_.poidsA = a;
    p_.t_.poidsB = b;
    p_.t_.poidsC = c;
  }
  Currency Correction() const { return p_.t_.correctionPoint; }
  int16_t NbValeursPoint() const { return p_.t_.nbValeursPoint; }
  void J() { p_.EtapeJ(); }
  void K() { p_.EtapeK(); }
  void M() { p_.EtapeM(); }
  void N() { p_.EtapeN(); }
  void T() { p_.EtapeT(); }
  void Fin() { p_.EtapesFinales(); }
  Currency& TotalBaseRappel() { return p_.t_.totalBaseRappel; }
  // Step S, its first run (hours families only) or its second.
  void S(bool premier) {
    p_.t_.premierPassageS = premier ? 1 : 0;
    p_.EtapeS();
  }
  // The regularisation steps and the working values they share with steps B, D and F.
  void G() { p_.EtapeG(); }
  void H() { p_.EtapeH(); }
  void I() { p_.EtapeI(); }
  Currency& PoidsA() { return p_.t_.poidsA; }
  Currency& PoidsB() { return p_.t_.poidsB; }
  Currency& PoidsC() { return p_.t_.poidsC; }
  int16_t& LigneAbsenceEcrite() { return p_.t_.ligneAbsenceEcrite; }
  // Hours steps and their working values.
  void O() { p_.EtapeO(); }
  void P() { p_.EtapeP(); }
  void Q() { p_.EtapeQ(); }
  void Q3() { p_.EtapeQ3(); }
  void TauxHoraireIndice(int16_t i) { p_.TauxHoraireIndice(i); }
  int16_t& Multiplicateur600() { return p_.t_.multiplicateur600; }
  Currency& IndiceForce() { return p_.t_.indiceForce; }
  Currency TauxSimple() const { return p_.t_.tauxSimple; }
  Currency Taux125() const { return p_.t_.taux125; }
  Currency Taux127() const { return p_.t_.taux127; }
  Currency Taux110() const { return p_.t_.taux110; }

 private:
  PasseHaut p_;
};

}  // namespace remuvax

#endif  // REMUVAX_TESTS_PASSES_PASSE_HAUT_ACCES_H_
