// Formula methods of a pay item: a method text TARGET=formula sets one field of the line being
// built from the value of the formula, "MOIS=" keeps the item only in the months it lists, and a
// text without "=" hands its value to the caller. The options of the text follow: item 1409's day
// count, the social-security ceiling test and the seniority scale.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/calc.h"
#include "employee/agent.h"
#include "kernel/nom_procedure.h"
#include "reference/periode.h"
#include "runtime/cle_rubrique.h"
#include "runtime/script/ms_script.h"
#include "runtime/text.h"
#include "runtime/utils_number.h"
#include "runtime/variant.h"
#include "runtime/vb_date.h"
#include "runtime/vb_error.h"

namespace remuvax {
namespace {

// The pieces of a text cut at every `separateur`.
std::vector<std::string> Coupe(const std::string& texte, char separateur) {
  std::vector<std::string> morceaux;
  size_t debut = 0;
  while (true) {
    size_t fin = texte.find(separateur, debut);
    morceaux.push_back(
        texte.substr(debut, fin == std::string::npos ? std::string::npos : fin - debut));
    if (fin == std::string::npos) return morceaux;
    debut = fin + 1;
  }
}

// Number of calendar-month boundaries from `depuis` to the first day of year/month, as the
// language's month difference counts them (days ignored).
int32_t MoisEntre(double depuis, int annee, int mois) {
  const Ymd d = YmdOf(depuis);
  return (annee - d.year) * 12 + (mois - d.month);
}

}  // namespace

void Calc::Methode_R(Currency baseVar, Currency tauxVar, Currency montantVar) {
  if (mMethodeRub10 == "NON") return;
  if (mRubCodes.empty()) {
    mValeurMO = Currency();
    return;
  }
  CalcScriptInit();
  if (!mFormule.empty()) {
    ScriptAffecte("BASE_VAR", baseVar);
    ScriptAffecte("TAUX_VAR", tauxVar);
    ScriptAffecte("MONTANT_VAR", montantVar);
    const Currency horsCarence =
        SommeVariable(Variant("15")) + SommeVariable(Variant("12")) + SommeVariable(Variant("11"));
    ScriptAffecte("NBJ_ABS_HORS_CARENCE", horsCarence);
    ScriptAffecte("NBJ_ABS_AVEC_CARENCE", horsCarence + SommeVariable(Variant("1205")));
  }

  const NomProcedure nomProcedure(mNomProcedure, "Methode_R");
  const size_t egal = mRubCodes.find('=');
  mPosRecherche = egal == std::string::npos
                      ? int16_t{0}
                      : static_cast<int16_t>(CharLength(mRubCodes.substr(0, egal)) + 1);
  mValMethodeR = Currency();
  const std::string cible = egal == std::string::npos ? "" : TrimSpaces(mRubCodes.substr(0, egal));
  const std::string formule = egal == std::string::npos ? mRubCodes : mRubCodes.substr(egal + 1);
  if (CharLength(formule) < 2) return;

  // A target's formula that cannot be evaluated (syntax, unknown function, division by zero, a
  // runaway nesting the interpreter refuses) gives 0, and is reported with its item so that the
  // catalogue can be corrected. A text without "=" is also where the keyword methods are written
  // ("CUMULE 4500 4510", "PRIMEANCIENNETE(...)"), which are no expressions: its failure gives 0
  // unsaid, unless the interpreter refused the text for its size.
  auto evalue = [&](int32_t decimales, bool avecCible) {
    std::optional<VbError> echec;
    Currency valeur = ScriptEval(formule, decimales, echec);
    if (echec && (avecCible || echec->number() == kErrOutOfStack)) {
      SignaleFormuleEnEchec(mRubCodes, *echec);
    }
    return valeur;
  };

  bool texteConsomme = true;
  if (egal == std::string::npos) {
    mValMethodeR = evalue(2, false);
    texteConsomme = false;
  } else if (cible == "MOIS") {
    if (!MoisDansListe()) {
      mMontant = Currency();
    } else {
      mPosRecherche = 0;
    }
    texteConsomme = false;
  } else if (cible == "BASE") {
    mPosRecherche = 1;
    mBase = evalue(2, true);
    if (mTopPositif == 1) {
      mTopPositif = 0;
      if (mBase < Currency()) mBase = Currency();
    }
    mTaux = mRubTOUV.ToDouble() / 100;
    if (mRubPOSRUB == "C") {
      // Both sides on one line: the employer rate is value 2, on the same base.
      mTauxPat = Currency::FromDouble(mRubTPAT.ToDouble() / 100);
      mBasePat = mBase;
    } else {
      mTauxPat = Currency();
      mBasePat = Currency();
      if (mRubTPAT > Currency()) mTaux = mRubTOUV / mRubTPAT;
    }
    mMontant = Currency::FromDouble(Arrondi(mBase.ToDouble() * mTaux, 2));
    mTaux = mTaux * 100;
    // The employer product is taken in double, as the worker one: the fixed-point product would be
    // rounded to four decimals first and could land on the half cent.
    mMontantPat = Currency::FromDouble(Arrondi(mBasePat.ToDouble() * mTauxPat.ToDouble(), 2));
  } else if (cible == "TAUX" || cible == "TO") {
    mPosRecherche = 2;
    mTaux = evalue(3, true).ToDouble();
    mBase = mValeurMO;
    mMontant = Currency::FromDouble(Arrondi(mBase.ToDouble() * mTaux, 2));
  } else if (cible == "TP") {
    mPosRecherche = 3;
    mTauxPat = evalue(3, true);
    mBasePat = mValeurMO;
    mMontantPat = Currency::FromDouble(Arrondi(mBasePat * mTauxPat, 2));
  } else if (cible == "MONTANT") {
    mPosRecherche = 4;
    mMontant = evalue(2, true);
    if (mTopPositif == 1) {
      mTopPositif = 0;
      if (mMontant < Currency()) mMontant = Currency();
    }
    mBase = Currency();
    mTaux = 0;
    mTauxPat = Currency();
    mBasePat = Currency();
  } else {
    texteConsomme = false;  // a target this method does not know changes no field
  }
  if (texteConsomme) {
    // The text has been applied: no keyword method and no later method sees it again.
    mRubCodes.clear();
    mRubMETHODE.clear();
    mRubMETHODE2.clear();
  }

  // Options of the text, searched in METHODE as the target left it.
  if (mNoRubrique.ToInvariantText() == "1409" && mStatut == 3) {
    const Currency jours = ArrondiPair((mMontant * Currency::FromInt(30)) / mValeurSM, 0, false);
    mRappelMt1 += jours;
    mRubLibelle += " (" + Variant(mRappelMt1).ToText() + " jours)";
    mCumul[9] =
        Currency::FromDouble((mCumul[9] * (Currency::FromInt(30) + mRappelMt1)).ToDouble() / 30);
  }
  if (mRubMETHODE.find("SI_SUP_PLAFOND_SS") != std::string::npos) {
    if (mBase < getRUB_VAL(Variant("4"), 1)) mBase = Currency();
  }
  if (mRubMETHODE.find("PRIMEANCIENNETE") != std::string::npos) AppliqueEchelleAnciennete();

  mValeurMO = Currency();
}

// The seniority scale "PRIMEANCIENNETE(m1-p1;m2-p2;...)": the rate p of the last entry whose
// threshold m (in months since the employee joined the employer) is reached. An entry that is not
// two numbers is skipped and the scale goes on with the others; such entries, or a scale without
// any entry it can use, are reported whether the employee reaches the scale or not: the catalogue
// is to be corrected.
void Calc::AppliqueEchelleAnciennete() {
  std::string mot;
  for (const std::string& m : Coupe(mRubMETHODE, ' ')) {
    if (m.find("PRIMEANCIENNETE") != std::string::npos) {
      mot = m;
      break;
    }
  }
  struct Entree {
    double seuil = 0;
    double taux = 0;
  };
  std::vector<Entree> entrees;
  std::string ignorees;
  for (const std::string& entree :
       Coupe(ReplaceAll(ReplaceAll(mot, "PRIMEANCIENNETE(", ""), ")", ""), ';')) {
    if (entree.empty()) continue;
    const size_t tiret = entree.find('-');
    const std::optional<double> seuil =
        tiret == std::string::npos ? std::nullopt : ParseNumber(entree.substr(0, tiret));
    const std::optional<double> taux =
        tiret == std::string::npos ? std::nullopt : ParseNumber(entree.substr(tiret + 1));
    if (seuil && taux) {
      entrees.push_back({*seuil, *taux});
    } else {
      ignorees += (ignorees.empty() ? "" : " ; ") + entree;
    }
  }
  if (entrees.empty() || !ignorees.empty()) {
    const std::string rubrique = TexteCle(mNoRubrique);
    const std::string tete =
        "Situation " + std::to_string(mIdSitu) + " : rubrique " + rubrique + " : ";
    SignaleUneFois(
        "anciennete " + rubrique,
        entrees.empty()
            ? tete + "l'échelle d'ancienneté \"" + mot +
                  "\" n'a aucune entrée utilisable, le taux reste inchangé"
            : tete + "entrée incorrecte de l'échelle d'ancienneté ignorée : " + ignorees);
  }
  if (!mAgent || !mPeriode || !(mAgent->mDTENTREECOLL > 0)) return;
  const int32_t mois = MoisEntre(mAgent->mDTENTREECOLL, mPeriode->AA, mPeriode->MM);
  for (auto it = entrees.rbegin(); it != entrees.rend(); ++it) {
    if (it->seuil <= mois) {
      mTaux = it->taux / 100;
      break;
    }
  }
}

}  // namespace remuvax
