// Upper pass, entered variables: the line computations that turn a variable into base, rate and
// amount when neither its family rule nor its input type settles them: the rate line (rate from
// the item's values, chosen by value 2), the common line (base x rate / divisor), the index-based
// line (input types "6" to "8"), the hours line (families 20 and 21), the hours detail with its
// rate step (families 30 to 33) and the index-hours line of status 5. They work on the variable
// being processed, whose entered base, rate and amount they may overwrite, and on the current
// item's values 1 to 4, which they may change for the rest of the item's processing.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "employee/agent.h"
#include "kernel/outils_lignes.h"
#include "passes/haut/passe_haut.h"
#include "runtime/cle_rubrique.h"
#include "runtime/text.h"
#include "runtime/utils_number.h"
#include "runtime/variant.h"

namespace remuvax {

using lignes::Contient;
using lignes::Cur;
using lignes::D;
using lignes::Entier;

namespace {
// The standing-hours entry that the pass appends carries this amount.
const Currency kMarqueHeuresForfait = Currency::FromRaw(98765400);

}  // namespace

Currency PasseHaut::ArrondiOptionS(double valeur) {
  if (c_.mParRubArrondi == 1 || c_.mRubMETHODE == "ARRONDI") return Cur(ArrondiSup(valeur, 2));
  return Cur(Arrondi(valeur, 2));
}

void PasseHaut::LigneTauxS() {
  Calc& c = c_;
  const int16_t i = t_.variable;
  Currency& base = c.mVar[i].base;
  Currency& taux = c.mVar[i].taux;
  // Value 2 = 100 makes the rate a percentage.
  if (c.mRubTPAT == Entier(100)) {
    c.mRubTPAT = Entier(1);
    c.mDiviseurTaux = 100;
  } else {
    c.mDiviseurTaux = 1;
  }
  if (taux != Currency()) {
    LigneCommuneS();
    return;
  }
  if (c.mRubTypeSaisie == "5") {
    taux = Cur(Arrondi(Arrondi(D(c.mRubTOUV) * D(c.mIndiceAgent) / 100, 0) * D(c.mValeurPoint), 2));
    c.mTabAgent[16] += base * Cur(Arrondi(D(c.mParRubArrondic) * D(c.mRubTPAT), 0));
    LigneCommuneS();
    return;
  }
  if (c.mStatut == 5 && c.mRubTPAT == Currency()) {
    LigneHeuresIndiceS();
    return;
  }
  if (c.mRubTOUV == Currency() && c.mRubTPAT != Entier(5)) c.mRubTOUV = Entier(1);
  const double v1 = D(c.mRubTOUV);
  const double selecteur = D(c.mRubTPAT);
  if (selecteur == 0) {
    if (c.mTabAgent[4] > Currency()) {
      taux = Cur(v1 * D(c.mTabAgent[4]));
    } else {
      taux = ArrondiOptionS(v1 * D(c.mCoefOption));
    }
  } else if (selecteur == 1) {
    taux = c.mRubTOUV;
    if ((v1 == 0 || v1 == 1) && c.mRubT4 > Currency() && c.mRubPREV > Currency()) {
      taux = Cur(Arrondi(D(c.mValeurIndice100) * D(c.mRubT4) / D(c.mRubPREV), 2));
    }
  } else if (selecteur == 2) {
    taux = ArrondiOptionS(v1 * D(c.mCoefOption));
  } else if (selecteur == 3) {
    taux = ArrondiOptionS(v1 * D(c.mParRubArrondic));
  } else if (selecteur == 4) {
    taux = ArrondiOptionS(v1 * D(c.mParRubArrondid));
  } else if (selecteur == 5) {
    // The hourly rate of the second index T(7); without one, the overtime index hourly rate of
    // item 22 at the item's own index (value 1) or the employee's, T(6) standing in for it
    // meanwhile.
    if (c.mTabAgent[7] > Currency()) {
      taux = Cur(Arrondi(DiviseDouble(D(c.SalaireIndiciaire(c.mTabAgent[7], c.mValeurPoint)),
                                      D(c.mHeuresMensuelles)),
                         2));
    } else {
      const Currency t6 = c.mTabAgent[6];
      const Currency indice = c.mRubTOUV > Currency() ? c.mRubTOUV : t6;
      const Variant rubrique = c.mNoRubrique;
      c.mIndiceAgent = indice;
      c.mParResidence = c.mParRub16g;
      c.mTabAgent[6] = indice;
      c.mRubLibVar = "";
      Lit(Variant(int32_t{22}));
      t_.indiceHoraireHS = indice;
      TauxHoraireIndiceSuite(i);
      etape_ = "S";
      const double tauxHS = c.mTaux;
      c.mRubLibVar = c.mVar[i].libelle;
      Lit(rubrique);
      taux = Cur(tauxHS);
      c.mTabAgent[6] = t6;
      c.mIndiceAgent = t6;
    }
  } else if (selecteur == 6) {
    Lit(c.mNoRubrique);
    if (c.mValeurTH > Currency()) {
      taux = Cur(D(c.mRubTOUV) * D(c.mValeurTH));
    } else {
      taux = Cur(Arrondi(
          DiviseDouble(D(c.mRubTOUV) * D(c.SalaireIndiciaire(c.mIndiceAgent, c.mValeurPoint)),
                       D(c.mHeuresMensuelles)),
          2));
    }
  }
  taux = Cur(Arrondi(taux, 2));

  // Overtime priced on the index salary and the seniority bonus: HSANCIENNETE_TX25_MENS151.
  if (Contient(c.mRubMETHODE, "HSANCIENNETE")) {
    const Currency prime = c.getMtOuvLigneCalcByMethode("PRIMEANCIENNETE");
    const std::vector<std::string> parties = Decoupe(c.mRubMETHODE, '_');
    if (parties.size() == 3) {
      const Currency tx = StrToCur(ReplaceAll(parties[1], "TX", ""));
      const Currency mens = StrToCur(ReplaceAll(parties[2], "MENS", ""));
      if (tx > Currency() && mens > Currency()) {
        const Currency si = c.SalaireIndiciaire(c.mIndiceAgent, c.mValeurPoint);
        taux = Cur(D(si + prime) * (1 + D(tx) / 100) / D(mens));
        c.mCumul[39] += base;
      }
    }
  }
  LigneCommuneS();
}

void PasseHaut::LigneCommuneS() {
  Calc& c = c_;
  const int16_t i = t_.variable;
  const Currency base = c.mVar[i].base;
  if (c.mDiviseurTaux == 0) c.mDiviseurTaux = 1;
  c.mBase = base;
  c.mTaux = D(c.mVar[i].taux);
  if (c.mVar[i].montant != Currency() && c.mRubTypeSaisie == "4") {
    c.mMontant = c.mVar[i].montant;
  } else {
    c.mMontant = Cur(Arrondi(D(c.mBase) * c.mTaux / c.mDiviseurTaux, 2));
  }
  if (t_.valeurHoraireS > Currency() && c.mVar[i].montant != kMarqueHeuresForfait) {
    c.mMtTravailHautChargesBas3 += c.mMontant;
  }
  // Complementary hours: the lines of item 22 go under item 2201, unless 2201 is itself the
  // complementary-hours item.
  if (c.mTopHeuresComp == 1 && CleEgale(c.mNoRubrique, 22)) {
    c.mTopHeuresComp = 2;
    const std::string libelleVariable = c.mRubLibVar;
    Lit(Variant(int32_t{2201}));
    if (Contient(UpperCase(c.mRubLibelle), "COMP")) Lit(Variant(int32_t{22}));
    c.mRubLibVar = libelleVariable;
  }
  if (c.mMontant == Currency()) {
    if (c.mRubZB > 0) c.mCumul[c.mRubZB] = base;
  } else if (c.mRubZB == 39) {
    c.mCumul[39] += base;
  }
  c.EcritLigne();
  if (c.mTopHeuresComp == 2) {
    c.mTopHeuresComp = 0;
    Lit(c.mVar[i].rub);
  }
  if (CleEgale(c.mNoRubrique, 2201) && c.mTabAgent[23] < Entier(100) &&
      c.mHeuresMensuelles > Currency()) {
    c.mTabAgent[23] = MinCur(Entier(100), Cur(D(c.mCumul[14]) * 100 / D(c.mHeuresMensuelles)));
  }
}

void PasseHaut::LigneIndiciaireS() {
  Calc& c = c_;
  const int16_t i = t_.variable;
  const std::string& type = c.mRubTypeSaisie;
  if (type != "6" && type != "7" && type != "8") return;
  // The fixed index allowances named by T(5) and T(19) are priced by the rule of item 4853.
  const std::optional<double> numero = NombreCle(c.mNoRubrique);
  if (numero && (*numero == D(c.mTabAgent[5] * Entier(1000)) ||
                 *numero == D(c.mTabAgent[19] * Entier(1000)))) {
    c.mRub4853Num1 = 1;
    Currency coefficient = c.mVar[i].base;
    c.RUB4853(coefficient, c.mRub4853Num1);
    c.EcritLigne();
    return;
  }
  Currency indice = c.mIndiceAgent > Currency() ? c.mTabAgent[6] : c.mRubTOUV;
  if (c.mRubPREV == Entier(1)) indice = c.mRubTOUV;
  if (c.mRubT4 > Entier(200) && c.mRubT4 < Entier(500) && indice > c.mRubT4) {
    indice = c.mRubT4;
    c.mRubT4 = Currency();
  }
  c.mIndiceCourant = indice;
  Currency mensuel = c.SalaireIndiciaire(indice, c.mValeurPoint);
  if (type == "7" || type == "8") mensuel += c.Ind_Residence(indice, c.mValeurIndice100);
  if (type == "8") {
    Currency sft;
    c.SupplemenFamilial(c.mTabAgent[8], indice, c.mValeurIndice100, sft);
    mensuel += sft;
  }
  c.mRub4853Mt1 = mensuel;
  if (c.mRubTPAT == Currency()) c.mRubTPAT = Entier(1);
  if (c.mRubT3 == Currency()) {
    c.mRubT3 = c.mRubTPAT;
    c.mRubTPAT = Entier(100);
  }
  const double fraction = DiviseDouble(D(c.mRubT3), D(c.mRubTPAT));
  const Currency saisie = c.mVar[i].base;
  Currency base = saisie;
  double taux = 0;
  if (saisie == Currency()) {
    c.mDiviseurTaux = 100;
    taux = D(c.mRubTOUV) / 100;
    base = Cur(D(mensuel) * 100 * fraction);
  } else if (D(mensuel) * fraction * D(saisie) < 3000) {
    c.mDiviseurTaux = 1;
    taux = Arrondi(D(mensuel) * fraction, 2);
  } else {
    c.mDiviseurTaux = 100;
    taux = D(c.mRubTOUV) / 100;
  }
  // Paid at the working-time share: the base of a percentage, the rate of a per-unit line.
  if (CharMid(c.mRubBCOT, 2, 1) == "B") {
    if (c.mDiviseurTaux == 100) {
      base = Cur(Arrondi(D(base) * D(c.mTabAgent[23]) / 100, 2));
    } else {
      taux = Arrondi(taux * D(c.mTabAgent[23]) / 100, 2);
    }
  }
  c.mBase = base + c.mValMethodeR;
  c.mTaux = taux * c.mDiviseurTaux;
  c.mMontant = Cur(Arrondi(D(c.mBase) * c.mTaux / c.mDiviseurTaux, 2));
  if (c.mRubT4 > Currency() && D(base) * D(c.mRubT4) < 150) {
    c.mCumul[14] += c.mRubT4 * base;
    c.mRubZHeures = 0;
  }
  c.mModeProrata = 2;
  c.EcritLigne();
}

void PasseHaut::LigneHeuresS() {
  Calc& c = c_;
  const int16_t i = t_.variable;
  if (Contient(c.mRubCodes, "=")) {
    LigneStandardS();
    return;
  }
  if (c.mRubT3 > Currency()) c.mValeurPoint = c.mRubT3;
  if (c.mStatut == 5 && c.mRegulStatut5 > Currency()) {
    LigneHeuresIndiceS();
    return;
  }
  if (c.mStatut == 7) t_.cellule72S = c.mCumul[72];
  if (c.mT26NonIndicie > Currency() && c.mT26NonIndicie != c.mVar[i].base) {
    t_.valeurHoraireS = c.mT26NonIndicie;
    c.mT26NonIndicie = Currency();
  }
  const Currency base = c.mVar[i].base;
  LigneTauxS();
  c.mCumul[11] += c.mCumul[72] - t_.cellule72S;
  c.mTotalHeuresHaut += base;

  // Units of the days paid at the previous index, in sixtieths of the hours value.
  if (c.mUnitesICCSG > Currency()) {
    Lit(c.mVar[i].rub);
    c.mVar[i].base = Cur(D(c.mUnitesICCSG) * D(c.mT26NonIndicie) / 60);
    c.mRubLibelle = StrOf(c.mUnitesICCSG) + " " + c.mRub110Texte5;
    c.mRubZO = 17;
    c.mCumul[5] += Cur(D(c.mUnitesICCSG) / 2);
    c.mUnitesICCSG = Currency();
    c.mIndPrecMt1 = c.mVar[i].base;
    LigneTauxS();
    c.mCumul[11] += c.mCumul[72] - t_.cellule72S;
  }
  // Then the days of the month paid elsewhere, in thirtieths, each with its own label.
  struct Jours {
    Currency& jours;
    const std::string& libelle;
  };
  for (const Jours& j : {Jours{c.mJoursICCSG1, c.mPrecLib5}, Jours{c.mJoursICCSG2, c.mPrecLib6}}) {
    if (j.jours <= Currency()) continue;
    Lit(c.mVar[i].rub);
    c.mVar[i].base = Cur(D(j.jours) * D(c.mT26NonIndicie) / 30);
    c.mRubLibelle = StrOf(j.jours) + " " + j.libelle;
    c.mRubZO = 17;
    c.mCumul[5] += j.jours;
    j.jours = Currency();
    c.mIndPrecMt1 = c.mVar[i].base;
    LigneTauxS();
    c.mCumul[11] += c.mCumul[72] - t_.cellule72S;
  }

  if (c.mRubT4 > Currency() && c.mRubMETHODE != "REPOS" && c.mTabAgent[16] == Currency()) {
    c.mMtTravailHautCharges3 = -Cur(Arrondi(D(c.mRubT4) * D(c.mParRubArrondib) / 100, 2));
  }
  c.mValeurPoint = c.mValeurPointRef;
}

void PasseHaut::LigneDetailHeuresS(int16_t diviseur, bool tauxSeul) {
  Calc& c = c_;
  const int16_t i = t_.variable;
  if (Contient(c.mRubCodes, "=")) {
    LigneStandardS();
    return;
  }
  // The hourly base is the item's own (value 5), else item 1's second value; the rate-only path
  // takes it from its own item too, never from an earlier variable.
  c.mBaseHoraireDetail = c.mRubPREV > Currency() ? c.mRubPREV : c.mParRubArrondic;
  const Currency base = c.mVar[i].base;
  if (!tauxSeul) {
    int16_t pourcentage = c.mRubT3 == Currency() ? int16_t{3} : CInt(Variant(c.mRubT3));
    int16_t n = diviseur;
    if (c.mRubTPAT == Currency()) {
      c.mRub110Mt28 += base;
    } else if (c.mRubTPAT > Entier(1)) {
      c.mRub110Mt28 += Cur(Arrondi(DiviseDouble(D(base), D(c.mRubTPAT)), 0));
    }
    if (c.mRubT4 == Entier(1)) pourcentage = 0;
    if (c.mRubT4 > Entier(1)) n = CInt(Variant(c.mRubT4));
    if (pourcentage > 0 && c.mTop3099 == 0) {
      const std::string texte =
          n == 1 ? StrOf(Entier(pourcentage))
                 : "(" + Variant(pourcentage).ToText() + " / " + Variant(n).ToText() + ")";
      const std::string detail = " " + Variant(base).ToText() + " x " + texte + " Heures";
      if (c.mDetail.empty()) {
        c.mDetail = detail;
      } else {
        c.mDetail =
            c.mDetail + "\r\n" + " " + "+ " + Variant(base).ToText() + " x " + texte + " Heures";
      }
    }
    if (c.mTop3099 == 0) {
      c.mRub110Mt16 += Cur(Arrondi(
          DiviseDouble(D(c.mCoefOption) * D(base) * pourcentage, static_cast<double>(n)), 2));
    }
  }
  const Currency taux = ArrondiOptionS(D(c.mBaseHoraireDetail) * D(c.mRubTOUV));
  c.mVar[i].taux = taux;
  c.mMtTravailHautChargesBas1 += taux * base;
  LigneTauxS();
}

// The regularisations of a status-5 employee priced on the hours: the increase of index points
// (on the entered rate's hours) and the change of the value of index 100 (on the entered amount's
// hours), each against the hourly rate before it, with the family-supplement differences.
void PasseHaut::RegularisationHeuresS(Currency horaire, Currency heuresPoints) {
  Calc& c = c_;
  const int16_t i = t_.variable;
  const Currency heuresValeur = c.mVar[i].montant;
  const double quotite = D(c.mTabAgent[23]);
  const double heuresMois = D(c.mTabAgent[2]) * 100;
  // The rounded hourly rate of index `indice` at the value of index 100 `valeur`.
  auto h = [&](Currency indice, Currency valeur) {
    return Cur(
        Arrondi(DiviseDouble(D(c.SalaireIndiciaire(indice, valeur)) * quotite, heuresMois), 2));
  };
  auto sft = [&](Currency indice) {
    Currency r;
    c.SupplemenFamilial(c.mTabAgent[8], indice, c.mValeurIndice100, r);
    return r;
  };
  Currency ecartPoints;
  Currency ecartValeur;
  if (heuresPoints > Currency()) {
    ecartPoints = horaire - h(c.mIndiceAgent - c.mParRub10, c.mParRub6b);
  }
  if (c.mValeurENF > Currency() && heuresPoints > Currency() && c.mCodeSFTNet == 0) {
    c.mBorneBasseSFT = c.mIndiceSFT - c.mParRub10;
    c.mBorneHauteSFT = c.mParRub17c - c.mParRub10;
    const Currency ecart = c.mMtSFT2 - sft(c.mIndiceCourant);
    c.mRub110Mt2 += Cur(Arrondi(DiviseDouble(D(heuresPoints * ecart) * quotite, heuresMois), 2));
  }
  const Currency valeur = c.mPlafondHSMt2 == Currency() || c.mPlafondHSMt2 == c.mValeurPointRef
                              ? c.mValeurPointRef
                              : c.mParRub6c;
  if (heuresValeur > Currency()) {
    ecartValeur = h(c.mIndiceAgent, valeur) - h(c.mIndiceAgent - c.mParRub10, c.mParRub6b);
  }
  if (c.mValeurENF > Currency() && heuresValeur > Currency() && c.mCodeSFTNet == 0) {
    c.mValeurPoint = c.mParRub6c;
    c.mIndiceCourant = c.mValRub10b;
    c.mBorneBasseSFT = c.mIndiceSFT;
    c.mBorneHauteSFT = c.mParRub17c;
    const Currency f0 = sft(c.mIndiceCourant);
    c.mIndiceCourant = c.mValRub10b - c.mParRub10;
    c.mValeurPoint = c.mParRub6b;
    c.mBorneBasseSFT = c.mIndiceSFT - c.mParRub10;
    c.mBorneHauteSFT = c.mParRub17c - c.mParRub10;
    const Currency f1 = sft(c.mIndiceCourant);
    c.mRub110Mt2 +=
        Cur(Arrondi(DiviseDouble(D((f0 - f1) * heuresValeur) * quotite, heuresMois), 2));
  }
  auto ligne = [&](Currency heures, Currency ecart) {
    c.mBase = heures;
    c.mTaux = Arrondi(ecart, 2);
    c.mMontant = Cur(Arrondi(heures * ecart, 2));
    c.mCumul[11] += c.mMontant;
    c.mMtTravailHautBas1 += c.mMontant;
    c.EcritLigne();
  };
  if (ecartPoints > Currency() && heuresPoints > Currency()) ligne(heuresPoints, ecartPoints);
  if (ecartValeur > Currency() && heuresValeur > Currency()) ligne(heuresValeur, ecartValeur);
  c.mValeurPoint = c.mValeurPointRef;
}

void PasseHaut::LigneHeuresIndiceS() {
  Calc& c = c_;
  const int16_t i = t_.variable;
  const Currency base = c.mVar[i].base;
  // The entered rate and amount of such a variable are the hours of the two regularisation lines.
  const Currency heuresPoints = c.mVar[i].taux > Currency() ? c.mVar[i].taux : Currency();
  const Currency si = c.SalaireIndiciaire(c.mIndiceAgent, c.mValeurPoint);
  const Currency horaire = Cur(DiviseDouble(D(si) * D(c.mTabAgent[23]), D(c.mTabAgent[2]) * 100));
  c.mVar[i].taux = horaire;
  c.mBase = base;
  c.mTaux = Arrondi(horaire, 3);
  c.mMontant = Cur(Arrondi(base * horaire, 2));
  if (base == c.mTabAgent[2] && Contient(c.mRubCodes, "MENSUEL")) {
    // The full month's hours make the line the monthly index salary.
    c.mTaux = D(c.mIndiceAgent);
    c.mMontant = si;
  }
  if (c.mMontantIR > Currency() && c.mRubPREV == Currency()) c.mBaseResidence += c.mMontant;
  c.mCumul[11] += c.mMontant;
  c.EcritLigne();

  // Complement up to the hourly minimum wage (item 600), which stays the current item.
  if (horaire < c.mCoefOption && c.mCodesTable2[27] != 1) {
    Lit(Variant(int32_t{600}));
    if (!c.mRubLibelle.empty()) {
      c.mTaux = D(Cur(D(c.mParRubArrondib) / 151.67) - horaire);
      c.mBase = base;
      c.mMontant = Cur(Arrondi(D(c.mBase) * c.mTaux, 2));
      c.mCumul[11] += c.mMontant;
      c.EcritLigne();
    }
  }
  if (c.mRegulStatut5 == Entier(1)) RegularisationHeuresS(horaire, heuresPoints);
  if (c.mRubPREV == Entier(1)) return;

  if (c.mMontantIR != Currency()) {
    if (c.mMtTravailHautBas1 != Currency()) {
      c.mRappelResidence = Cur(Arrondi(D(c.mTauxResidence) * D(c.mMtTravailHautBas1) / 100, 2));
    } else if (c.mRub110Mt14 != Currency()) {
      c.mRappelResidence = Cur(Arrondi(D(c.mTauxResidence) * D(c.mRub110Mt14) / 100, 2));
    }
  }
  if (c.mMtSFT2 > Currency()) {
    if (c.mCodesTable2[20] == 4 || c.mValeurENF == Entier(1)) {
      c.mMontantSFT = c.mMtSFT2;
    } else {
      c.mMontantSFT += Cur(Arrondi(
          DiviseDouble(D(MinCur(base, c.mHeuresMensuelles)) * D(c.mMtSFT2), D(c.mTabAgent[2])), 2));
    }
    if (c.mRub110Mt12 > Currency()) {
      const Currency historique = c.mAgent ? c.mAgent->mHistSFT : Currency();
      c.mRub110Mt2 = c.mRub110Mt2 + c.mMontantSFT - historique;
    }
  }
  if (c.mMontantSFT > c.mMtSFT2) c.mMontantSFT = c.mMtSFT2;
  c.mCodeSFTNet = 0;
}

}  // namespace remuvax
