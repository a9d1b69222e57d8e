// The line writers, one per line kind, with the cumulative flags of the item they apply on the way.
#include <functional>
#include <string>

#include "driver/calc.h"
#include "kernel/outils_lignes.h"
#include "runtime/cle_rubrique.h"
#include "runtime/text.h"
#include "runtime/utils_number.h"
#include "runtime/vb_error.h"

namespace remuvax {

using lignes::Contient;
using lignes::Drapeau;
using lignes::Entier;
using lignes::PoseDrapeau;

namespace {

// A writer that would add a line to a full table refuses it on entry, before any total moves; a
// line it would drop anyway (zero amounts) goes its way.
void RefuseSiTablePleine(int16_t nbLignes, bool ajouteLigne, const Variant& rubrique) {
  if (nbLignes < kDerniereLigne || !ajouteLigne) return;
  throw lignes::TablePleine(rubrique);
}

// TTYPE "P " becomes "PD"; the sign (first character "P") and the multiplier (second "D").
void SigneTypeMontant(std::string& ttype, int16_t& signe, Currency& coef) {
  signe = 1;
  coef = Entier(1);
  if (Drapeau(ttype, 2) == " " && Drapeau(ttype, 1) == "P") PoseDrapeau(ttype, 2, "D");
  if (Drapeau(ttype, 1) == "P") signe = -1;
  if (Drapeau(ttype, 2) == "D") coef = Entier(-1);
}

}  // namespace

bool Calc::MoisDansListe() {
  mMoisCourant = CharRight(mCleMois, 2);
  // The list is read as the month's two digits anywhere in the text, so that "06-12", "0612" and
  // "06,12" keep working; a text where no month occurs matches no pay month.
  bool unMois = false;
  for (int mois = 1; mois <= 12 && !unMois; ++mois) {
    unMois = Contient(mRubCodes, (mois < 10 ? "0" : "") + std::to_string(mois));
  }
  if (!unMois) {
    const std::string rubrique = TexteCle(mNoRubrique);
    SignaleUneFois("mois " + rubrique,
                   "Situation " + std::to_string(mIdSitu) + " : rubrique " + rubrique +
                       " : la liste de mois \"" + lignes::TexteCite(mRubCodes) +
                       "\" ne contient aucun mois de 01 à 12, la rubrique vaut 0");
  }
  return Contient(mRubCodes, mMoisCourant);
}

Currency Calc::getSigneCode() {
  int16_t signe = 1;
  Currency coef;
  SigneTypeMontant(mRubTTYPE, signe, coef);
  return coef * Entier(signe);
}

void Calc::EcritLignePatronale() {
  EcritOuEfface([this] {
    if (Contient(mRubCodes, "-UC" + mUC)) {
      RazLigne();
      return;
    }
    mMontant = ArrondiCur(mMontant, 2);
    mMontantPat = ArrondiCur(mMontantPat, 2);
    RefuseSiTablePleine(mNbLignes, mMontant != Currency() || mMontantPat != Currency(),
                        mNoRubrique);
    if (mMontantPat != Currency() && mBasePat == Currency()) mBasePat = mBase;
    if (mMontantPat == Currency()) mBasePat = Currency();
    if (mRubPREV > Currency() && mRubPREV <= Entier(100)) AjouteBaseCotis(mMontantPat);
    if (mModeProrata == 1) {
      ProrataLigne(2);
      mMontantSigne = mMontant;
    }
    // Item 99 is written even without amounts.
    if (mMontant == Currency() && mMontantPat == Currency() && !CleEgale(mNoRubrique, 99)) {
      RazLigne();
      return;
    }
    CalculT4Complements();
    MajCumulsLigne(mMontant, 4, 6, 2);
    MethodeLG();
    if (mMontantPat == Currency()) {
      mRangArticleTaxe = 2;
    } else if (mRangArticleTaxe == 2) {
      mRangArticleTaxe = 1;
    }
    LigneEcrit(2);
    RazLigne();
  });
}

void Calc::EcritLigne() {
  EcritOuEfface([this] {
    // Grouping: entry 1 is the item whose line carries the grouped amounts, entries 2 to 10 the
    // grouped items (the list ends at the first entry whose value is 0).
    const std::optional<double> numero = NombreCle(mNoRubrique);
    const bool groupant = numero && Val(mCodesGroupe[1]) == *numero;
    if (groupant && mMontant == Currency()) return;
    const bool arrete = groupant && mTopLigne == 0;
    if (!arrete) {
      // Refused before anything moves, but only a line that is written: one that the unit
      // exclusion or the month rule below drops is never a 101st line. The month rule empties the
      // method text, so "COMM" and "IMP" no longer keep a zero line after it. The amount tested
      // is the one written: the month's, less the days at the previous index.
      const bool exclue = Contient(mRubCodes, "-UC" + mUC);
      const bool listeMois = Contient(mRubCodes, "MOIS=");
      const bool horsMois = listeMois && !Contient(mRubCodes, CharRight(mCleMois, 2));
      const bool ligneZero =
          !listeMois && (Contient(mRubCodes, "COMM") || Contient(mRubCodes, "IMP"));
      const Currency ecrit = ArrondiCur((horsMois ? Currency() : mMontant) - mArgJoursIndice0, 2);
      RefuseSiTablePleine(mNbLignes, !exclue && (ecrit != Currency() || ligneZero), mNoRubrique);
    }
    for (int i = 2; i <= kDernierCodeGroupe; ++i) {
      const double g = Val(mCodesGroupe[i]);
      if (numero && g == *numero) {
        mCumulEcritLigne2 += mMontant;
      } else if (g == 0) {
        break;
      }
    }
    if (arrete) return;
    if (Contient(mRubCodes, "-UC" + mUC)) {
      RazLigne();
      return;
    }
    if (Contient(mRubCodes, "MOIS=")) {
      if (!MoisDansListe()) {
        mMontant = Currency();
        if (mStatut == 3) mValRub1898 = Currency();
      }
      // The month list is the whole method text: nothing else of it applies afterwards.
      mRubCodes = "";
    }
    if (mArgJoursIndice0 != Currency()) {
      mMontant -= mArgJoursIndice0;
      mRubLibelle += " (" + StrOf(Entier(30) - mArgJoursIndice1) + " Jours)";
    }
    mMontant = ArrondiCur(mMontant, 2);
    if (mModeProrata > 0) {
      mModeProrata = 0;
      const Currency signe = getSigneCode();
      mMontantGreve += signe * mMontant;
      mMontantSigne = signe * mMontant;
    }
    if (mMontant == Currency() && !Contient(mRubCodes, "COMM") && !Contient(mRubCodes, "IMP")) {
      LibelleJoursIndice(mArgJoursIndice0, mArgJoursIndice1, mArgJoursIndice2, mRub110Mt6);
      mArgJoursIndice0 = Currency();
      RazLigne();
      return;
    }
    MethodeLG();
    MajCumulsLigne(mMontant, 1, 15, 1);
    if (NombreDebutCle(mNoRubrique, 2) == 29) mCumulEcritLigne1 += mMontant;
    LigneEcrit(1);
    LibelleJoursIndice(mArgJoursIndice0, mArgJoursIndice1, mArgJoursIndice2, mRub110Mt6);
    mArgJoursIndice0 = Currency();
    EcritLigneJoursHeures();
    RazLigne();
  });
}

void Calc::EcritLigneCotisation() {
  EcritOuEfface([this] {
    if (Contient(mRubCodes, "-UC" + mUC)) {
      RazLigne();
      return;
    }
    RefuseSiTablePleine(
        mNbLignes,
        ArrondiCur(mMontant, 2) + ArrondiCur(mMontantPat, 2) != Currency() || mTopPlafonne != 0,
        mNoRubrique);
    mMontant = ArrondiCur(mMontant, 2);
    mMontantPat = ArrondiCur(mMontantPat, 2);
    MethodeLG();
    if (mMontantPat != Currency() && mBasePat == Currency()) mBasePat = mBase;
    if (mRubPREV > Entier(5) && mRubPREV <= Entier(100) && mNumTravailNoyauBas1 == 0) {
      AjouteBaseCotis(mMontantPat);
    }
    // Amounts that cancel out make no line, unless the line is a capped one.
    if (mMontant + mMontantPat == Currency() && mTopPlafonne == 0) {
      RazLigne();
      return;
    }
    MajCumulsLigne(mMontant, 1, 15, 3);
    if (mRubZO == 32) mRangArticleTaxe = 2;
    MethodeLG();
    LigneEcrit(3);
    RazLigne();
    mTopPlafonne = 0;
  });
}

void Calc::EcritLigneInfo() {
  EcritOuEfface([this] {
    if (Contient(mRubCodes, "-UC" + mUC)) {
      RazLigne();
      return;
    }
    LigneEcrit(4);
    RazLigne();
  });
}

void Calc::EcritLigneType5() {
  EcritOuEfface([this] {
    LigneEcrit(5);
    RazLigne();
  });
}

void Calc::EcritOuEfface(const std::function<void()>& ecriture) {
  try {
    ecriture();
  } catch (...) {
    mMontantRef = Currency();
    mArgJoursIndice0 = Currency();
    RazLigne();
    throw;
  }
}

void Calc::MajCumulsLigne(Currency& montant, int16_t premier, int16_t dernier, int16_t type) {
  SigneTypeMontant(mRubTTYPE, mSigneMontant, mCoefMontant);
  const std::string cle = TexteCle(mNoRubrique);
  const bool familleHeures = cle.starts_with("2") || cle.starts_with("7");
  if (mRubPOSRUB == "B") {
    if (mCodesTable2[7] == 2 && mRubZO == 28) mRubZO = 0;
    if (Drapeau(mRubBCOT, 2) == "A") {
      // Strike deduction item: its amount leaves the strike total.
      PoseDrapeau(mRubBCOT, 2, "0");
      mMontantGreve -= mMontantSigne;
    }
    if (Drapeau(mRubBCOT, 2) == "B") {
      ProrataLigne(type);
      PoseDrapeau(mRubBCOT, 2, "0");
    }
    // A standing element's fire allowance already counted by its method is not counted again on
    // its line, whatever a later read of the item did to the flags.
    if (mCodesTable2[24] == 1 && !mFeuElement.total3) IndemniteFeu(mMontant);
    if (Val(Drapeau(mRubBCOT, 6)) == 2 &&
        (familleHeures || mRubTTYPE.starts_with("H") || cle.starts_with("30") ||
         cle.starts_with("31") || cle.starts_with("INDI") || cle.starts_with("INDA") ||
         cle.starts_with("HC"))) {
      mMontant1109 += mMontant;
      mHeures1109 += mBase;
      if (mRub110Mt21 > Currency()) PoseDrapeau(mRubBCOT, 6, "0");
    }
    if (familleHeures && Val(Drapeau(mRubBCOT, 2)) == 1 && mRubMETHODE == "REPOS") {
      PoseDrapeau(mRubBCOT, 2, "0");
      if (mBase < Entier(56)) mCumulPlafA1 += mBase * mRubT4;
      mRubMETHODE = "";
      mRubMETHODE2 = "";
      mRubCodes = "";
    }
  }
  for (int16_t k = premier; k <= dernier; ++k) {
    const std::string d = Drapeau(mRubBCOT, static_cast<size_t>(k));
    if (d != "1" && d != "2") continue;
    if ((k == 3 && mFeuElement.total3) || (k == 1 && mFeuElement.total1)) continue;
    // "CSGTOT" is read in the item's catalogue text, where the contributions pass looks for it too:
    // a formula target or the rest rule above may already have emptied the current item's texts.
    // Looked up only for a line that would move total 7, not for every line written.
    if (k == 7 && Contient(GetMethodeRUB(mNoRubrique), "CSGTOT")) continue;
    if (d == "1") {
      mTotauxTravail[k] += montant;
    } else if (d == "2") {
      mTotauxTravail[k] -= montant;
    }
  }
  if (mRubMOTCLE == "IND") mCumulMotCleIND += mMontant * mCoefMontant;
  const double debut = NombreDebutCle(mNoRubrique, 3);
  if (debut > 134 && debut < 140) mCumul135a139 += mMontant;
}

void Calc::AjouteCumul(int16_t code, int16_t celluleStatut1, int16_t celluleAutre,
                       Currency montant) {
  const int16_t cellule = (mStatut == 1 || mStatut == 9) ? celluleStatut1 : celluleAutre;
  if (cellule < 0 || cellule > kDerniereCellule) {
    throw VbError(kErrSubscript, "Cellule de cumul " + std::to_string(cellule) + " hors de 0 à " +
                                     std::to_string(kDerniereCellule));
  }
  const Currency somme = mCumul[21] + mCumul[22];
  if (code == 30) {
    mCumul[cellule] = montant;
  } else {
    mCumul[cellule] += montant;
  }
  if (cellule == 21) {
    // Cells 21 and 22 share one base: what cell 21 gains, cell 22 loses, never below 0.
    mCumul[22] = MaxCur(somme - mCumul[21], Currency());
    if (mCumul[21] == Currency()) mCumul[22] = Currency();
  }
}

}  // namespace remuvax
