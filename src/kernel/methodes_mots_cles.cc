// Keyword methods of a pay item: whole-text keywords of METHODE and METHODE2 that reshape the line
// being built or turn the item's label template into the payslip's comment.
#include <string>

#include "driver/calc.h"
#include "kernel/nom_procedure.h"
#include "kernel/outils_lignes.h"
#include "runtime/cle_rubrique.h"
#include "runtime/text.h"
#include "runtime/utils_string.h"

namespace remuvax {

using lignes::Entier;

namespace {

// "<MON=0> (zero text; other text)": the text chosen by the worker amount replaces the placeholder,
// the character before it and everything after. A template whose choice lacks its ")" or its ";"
// stays as it is written, so a badly typed label never costs the line.
std::string ChoixSelonMontant(const std::string& detail, size_t p, bool montantNul) {
  std::string suite = CharMid(detail, p + 8);
  const size_t ouvrante = CharFind(suite, "(");
  if (ouvrante != 0) suite = CharMid(suite, ouvrante + 1);
  const size_t fermante = CharFind(suite, ")");
  if (fermante == 0) return detail;
  suite = CharLeft(suite, fermante - 1);
  const size_t separateur = CharFind(suite, ";");
  if (separateur == 0) return detail;
  const std::string tete = p >= 2 ? CharLeft(detail, p - 2) : std::string();
  return tete + (montantNul ? CharLeft(suite, separateur - 1) : CharMid(suite, separateur + 2));
}

}  // namespace

void Calc::MethodeLG() {
  if (mMethodeRub10 == "NON") return;
  const NomProcedure nomProcedure(mNomProcedure, "MethodeLG");
  int16_t forceObs2 = 0;
  if (mRubMETHODE == "COMM=OBS2") {
    forceObs2 = 1;
    mRubMETHODE = "COMM=OBS";
  }

  // The label template with its placeholders filled, posted as the payslip's comment.
  auto message = [&](bool premierBloc) {
    if (premierBloc && !mDetail.empty()) {
      AjouteMessage(mDetail, 1, forceObs2);
      return;
    }
    // A template of blanks is an empty one (a missing template reads as one blank).
    mDetail = TrimSpaces(mRubOBS2).empty() ? std::string() : mRubOBS2;
    auto remplace = [&](std::string_view marque, const std::string& valeur) {
      mPosRecherche = RemplaceMarque(mDetail, marque, valeur);
    };
    remplace("<BASE>", Variant(mBase).ToText());
    remplace("<TAUX>", Variant(mTaux).ToText());
    remplace("<MON>", Variant(mMontant).ToText());
    mPosRecherche = Position(1, mDetail, "<MON=0>");
    if (mPosRecherche > 0) {
      mDetail =
          ChoixSelonMontant(mDetail, static_cast<size_t>(mPosRecherche), mMontant == Currency());
    }
    if (CleEgale(mNoRubrique, 7911) && mBase + Currency::FromDouble(mTaux) == Currency()) {
      mDetail = "";
    }
    mBase = Currency();
    mTaux = 0;
    if (!mDetail.empty()) AjouteMessage(mDetail, 1, forceObs2);
  };

  auto bloc = [&](std::string& texte, bool premierBloc) {
    const std::string mot = texte;
    if (mot == "TEMPS") {
      mBase = mCumul[14];
      mTaux = mValeurTH.ToDouble();
    } else if (mot == "TAUX" || (premierBloc && mot == "TAUXBASE")) {
      const Currency base = mBase;
      mBase = Currency::FromDouble(mTaux);
      mTaux = base.ToDouble();
      mCoefMontant = Entier(1);
      if (mot == "TAUXBASE" && mValeurSaisie != Currency()) {
        mBase = Currency::FromDouble(mBase.ToDouble() * mTaux / mValeurSaisie.ToDouble());
        mTaux = mValeurSaisie.ToDouble();
      }
      texte = "";
    } else if (mot == "/30" || mot == "/151.67") {
      mMontantRef = mMontant;
      texte = "";
    } else if (mot == "/60" || mot == "/90" || mot == "/180") {
      const double diviseur = mot == "/60" ? 2 : mot == "/90" ? 3 : 6;
      mMontantRef = Currency::FromDouble(mMontant.ToDouble() / diviseur);
      texte = "";
    } else if (mot == "/100") {
      if (mTaux > 1) mTaux = mTaux / 100;
      if (mTauxPat > Entier(1)) mTauxPat = Currency::FromDouble(mTauxPat.ToDouble() / 100);
      texte = "";
    } else if (mot == "*100") {
      if (mTaux < 1) mTaux = mTaux * 100;
      if (mTauxPat < Entier(1)) mTauxPat = mTauxPat * Entier(100);
      texte = "";
    } else if (mot == "COMM=OBS") {
      message(premierBloc);
    } else if (mot.empty()) {
      // A rate entered as a fraction becomes a percentage on the line (it can happen twice).
      if ((mPassageRub == 1 || mPassageRub == 2) && mTaux < 1) mTaux = mTaux * 100;
    }
  };
  bloc(mRubMETHODE, true);
  bloc(mRubMETHODE2, false);
}

}  // namespace remuvax
