// A calculation on a small catalogue held in memory, for the tests that run the passes group by
// group: the items they need, the variables entered for the month and views of the computed lines.
#ifndef REMUVAX_TESTS_PASSES_CATALOGUE_MEMOIRE_H_
#define REMUVAX_TESTS_PASSES_CATALOGUE_MEMOIRE_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "driver/calc.h"
#include "reference/rubriques_col.h"
#include "runtime/engine_context.h"
#include "runtime/log.h"
#include "testing/test_env.h"

namespace remuvax {

inline void PrintTo(const Currency& c, std::ostream* os) { *os << c.ToString(); }

namespace testing {

inline Currency Entier(int64_t n) { return Currency::FromInt(n); }
// Whole units, beside the decimal text of test_env.h: Cur(366), Cur("151.67").
inline Currency Cur(int64_t n) { return Entier(n); }
// A catalogue value as stored, 100 times what the reader gives back: V("5907.34"), V(35).
inline Currency V(const char* texte) { return Cur(texte) * Entier(100); }
inline Currency V(int64_t n) { return Entier(n * 100); }

// A rate of the catalogue as a person writes it (2.40 for 2.40 %): decimal text or an amount.
struct Taux {
  Taux() = default;
  Taux(const char* texte) : valeur(Cur(texte)) {}  // NOLINT(google-explicit-constructor)
  Taux(Currency c) : valeur(c) {}                  // NOLINT(google-explicit-constructor)
  Currency valeur;
};

// One catalogue item. The rates are written as read on a payslip and stored 100 times larger, as
// the catalogue keeps them. An item without an amount type takes the fixture's `ttypeDefaut_`, one
// without a position its `posrubDefaut_`.
struct Item {
  std::string cle;
  std::string libelle;
  Taux touv{};
  Taux tpat{};
  Taux t3{};
  Taux t4{};
  Taux prev{};
  int zo = 0;
  int zp = 0;
  int zb = 0;
  std::optional<std::string> ttype{};
  std::string bcot = "000000000000000";
  std::string saisie{};
  int16_t rublie = 0;
  std::optional<std::string> posrub{};
  std::string methode{};
  std::string methode2{};
  std::string baseref{};
  std::string urssaf{};
};

// A computed line: item, label, worker base, rate and amount, employer base, rate and amount.
struct Vue {
  std::string cle;
  std::string libelle;
  Currency base, taux, montant, basePat, tauxPat, montantPat;
  friend bool operator==(const Vue&, const Vue&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Vue& v) {
    return os << v.cle << " \"" << v.libelle << "\" " << v.base.ToString() << " "
              << v.taux.ToString() << " " << v.montant.ToString() << " / " << v.basePat.ToString()
              << " " << v.tauxPat.ToString() << " " << v.montantPat.ToString();
  }
};

inline Vue V(const char* cle, const char* libelle, const char* base, const char* taux,
             const char* montant, const char* basePat = "0", const char* tauxPat = "0",
             const char* montantPat = "0") {
  return {cle,          libelle,      Cur(base),    Cur(taux),
          Cur(montant), Cur(basePat), Cur(tauxPat), Cur(montantPat)};
}

// An employer-only line.
inline Vue P(const char* cle, const char* libelle, const char* basePat, const char* tauxPat,
             const char* montantPat) {
  return V(cle, libelle, "0", "0", "0", basePat, tauxPat, montantPat);
}

// One side of a computed line: item, label, base, rate and amount.
struct Vue3 {
  std::string cle;
  std::string libelle;
  Currency base, taux, montant;
  friend bool operator==(const Vue3&, const Vue3&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Vue3& v) {
    return os << v.cle << " \"" << v.libelle << "\" " << v.base.ToString() << " x "
              << v.taux.ToString() << " = " << v.montant.ToString();
  }
};

inline Vue3 L(const char* cle, const char* libelle, const char* base, const char* taux,
              const char* montant) {
  return {cle, libelle, Cur(base), Cur(taux), Cur(montant)};
}

// The worker side of a computed line and its employer amount.
struct VueNet {
  std::string cle;
  std::string libelle;
  Currency base, taux, montant, montantPat;
  friend bool operator==(const VueNet&, const VueNet&) = default;
  friend std::ostream& operator<<(std::ostream& os, const VueNet& v) {
    return os << v.cle << " \"" << v.libelle << "\" " << v.base.ToString() << " "
              << v.taux.ToString() << " " << v.montant.ToString() << " / "
              << v.montantPat.ToString();
  }
};

inline VueNet Vn(const std::string& cle, const std::string& libelle, const char* base,
                 const char* taux, const char* montant, const char* montantPat = "0") {
  return {cle, libelle, Cur(base), Cur(taux), Cur(montant), Cur(montantPat)};
}

// The worker base and amount of a computed line.
struct VueBase {
  std::string cle;
  std::string libelle;
  Currency base, montant;
  friend bool operator==(const VueBase&, const VueBase&) = default;
  friend std::ostream& operator<<(std::ostream& os, const VueBase& v) {
    return os << v.cle << " \"" << v.libelle << "\" " << v.base.ToString() << " "
              << v.montant.ToString();
  }
};

// Cells of the running totals and their values as decimal text.
using Cellules = std::vector<std::pair<int, const char*>>;

// The calculation under test, with its catalogue in memory and its log in a directory of its own.
class CatalogueMemoire : public Calc {
 public:
  // A fresh calculation on an empty catalogue, logging to `<temp dir>/<fichier>`.
  void Prepare(const std::string& dossier, const std::string& fichier) {
    dir_ = MakeTempDir(dossier);
    log_ = dir_ + "/" + fichier;
    InitLog(log_);
    Context().last_error.clear();
    InitVariablesGlobalesCalc();
    mRubriques = std::make_shared<RubriquesCol>();
  }

  // The employee most upper-pass tests compute in June 2026 on salary-tax article 6411: a full-time
  // titular at index `indice`, index 100 worth `valeur100` a year.
  void TitulaireJuin(int64_t indice, const char* valeur100 = "5907.34") {
    mArticleTaxe = "6411    ";
    mCleMois = "202606";
    mUC = "3";
    mStatut = 1;
    mCCAL = "1";
    mTabAgent[6] = Entier(indice);
    mTabAgent[23] = Entier(100);
    mIndiceAgent = Entier(indice);
    mValeurIndice100 = mValeurPoint = mValeurPointRef = Cur(valeur100);
  }

  // Adds the item, or rewrites every field of the one under the same key.
  void Ajoute(const Item& i) {
    auto rub = mRubriques->RubriqueGet(i.cle);
    if (!rub) {
      rub = std::make_shared<Rubrique>();
      rub->CLERUB = i.cle;
      mRubriques->AjouteRubrique(rub);
    }
    const Currency cent = Entier(100);
    rub->libelle = i.libelle;
    rub->TOUV = i.touv.valeur * cent;
    rub->TPAT = i.tpat.valeur * cent;
    rub->T3 = i.t3.valeur * cent;
    rub->T4 = i.t4.valeur * cent;
    rub->PREV = i.prev.valeur * cent;
    rub->ZO = Entier(i.zo);
    rub->ZP = Entier(i.zp);
    rub->ZB = Entier(i.zb);
    rub->TTYPE = i.ttype.value_or(ttypeDefaut_);
    rub->BCOT = i.bcot;
    rub->SAISIE = i.saisie;
    rub->RUBLIE = i.rublie;
    rub->POSRUB = i.posrub.value_or(posrubDefaut_);
    rub->METHODE = i.methode;
    rub->METHODE2 = i.methode2;
    rub->BASEREF = i.baseref;
    rub->URSSAF = i.urssaf;
  }

  // The item `cle` made with the fixture's amount type and position; an item already there stays
  // as it is and is the one returned.
  Rubrique& Rub(const std::string& cle, const std::string& libelle, const char* saisie = "") {
    auto rub = std::make_shared<Rubrique>();
    rub->CLERUB = cle;
    rub->libelle = libelle;
    rub->TTYPE = ttypeDefaut_;
    rub->POSRUB = posrubDefaut_;
    rub->SAISIE = saisie;
    mRubriques->AjouteRubrique(rub);
    return *mRubriques->RubriqueGet(cle);
  }

  // Entered variable `i`: its item, base and amount; its rate is left as it stands.
  void Saisie(int16_t i, const char* rubrique, const char* base, const char* montant = "0") {
    mVar[i].rub = Variant(std::string(rubrique));
    mVar[i].base = Cur(base);
    mVar[i].montant = Cur(montant);
    if (mNbVariables < i) mNbVariables = i;
  }
  // The same with its rate.
  void Saisie(int16_t i, const char* rubrique, const char* base, const char* montant,
              const char* taux) {
    Saisie(i, rubrique, base, montant);
    mVar[i].taux = Cur(taux);
  }

  // The computed lines from slot `depuis` on, in each of the views.
  std::vector<Vue> Lignes(int16_t depuis = 1) const {
    std::vector<Vue> v;
    for (int16_t n = depuis; n <= mNbLignes; ++n) {
      v.push_back({mLigRub[n].ToText(), mLigLibelle[n], mLigBaseOuv[n], mLigTauxOuv[n],
                   mLigMontOuv[n], mLigBasePat[n], mLigTauxPat[n], mLigMontPat[n]});
    }
    return v;
  }
  std::vector<Vue3> LignesOuv(int16_t depuis = 1) const {
    std::vector<Vue3> v;
    for (int16_t n = depuis; n <= mNbLignes; ++n) v.push_back(LigneOuv(n));
    return v;
  }
  // The worker side of the line in slot `n`, written or not.
  Vue3 LigneOuv(int n) const {
    return {mLigRub[n].ToText(), mLigLibelle[n], mLigBaseOuv[n], mLigTauxOuv[n], mLigMontOuv[n]};
  }
  // The items of the computed lines, in their order.
  std::vector<std::string> Rubriques() const {
    std::vector<std::string> v;
    for (int16_t n = 1; n <= mNbLignes; ++n) v.push_back(mLigRub[n].ToText());
    return v;
  }
  std::vector<Vue3> LignesPat(int16_t depuis = 1) const {
    std::vector<Vue3> v;
    for (int16_t n = depuis; n <= mNbLignes; ++n) {
      v.push_back(
          {mLigRub[n].ToText(), mLigLibelle[n], mLigBasePat[n], mLigTauxPat[n], mLigMontPat[n]});
    }
    return v;
  }
  std::vector<VueNet> LignesNet(int16_t depuis = 1) const {
    std::vector<VueNet> v;
    for (int16_t n = depuis; n <= mNbLignes; ++n) {
      v.push_back({mLigRub[n].ToText(), mLigLibelle[n], mLigBaseOuv[n], mLigTauxOuv[n],
                   mLigMontOuv[n], mLigMontPat[n]});
    }
    return v;
  }
  std::vector<VueBase> LignesBase(int16_t depuis = 1) const {
    std::vector<VueBase> v;
    for (int16_t n = depuis; n <= mNbLignes; ++n) {
      v.push_back({mLigRub[n].ToText(), mLigLibelle[n], mLigBaseOuv[n], mLigMontOuv[n]});
    }
    return v;
  }

  void PoseCellules(const Cellules& cellules) {
    for (const auto& [k, v] : cellules) mCumul[k] = Cur(v);
  }
  void VerifieCellules(const Cellules& cellules) const {
    for (const auto& [k, v] : cellules) EXPECT_EQ(mCumul[k], Cur(v)) << "cell " << k;
  }

  // What the calculation has logged so far.
  std::string Log() const { return ReadFile(log_); }

  std::string dir_;
  std::string log_;
  // The amount type and position of the items added without one.
  std::string ttypeDefaut_ = "PD";
  std::string posrubDefaut_;
};

}  // namespace testing
}  // namespace remuvax

#endif  // REMUVAX_TESTS_PASSES_CATALOGUE_MEMOIRE_H_
