// Back pay over past months, repriced from the employee's history of each month: the family
// supplement for a change in the number of children recorded late, and index points granted late.
#include <string>

#include "driver/calc.h"
#include "employee/agent.h"
#include "kernel/outils_lignes.h"
#include "reference/periode.h"
#include "runtime/cle_rubrique.h"
#include "runtime/log.h"
#include "runtime/text.h"
#include "runtime/utils_number.h"
#include "runtime/utils_string.h"
#include "runtime/variant.h"
#include "runtime/vb_date.h"

namespace remuvax {

using lignes::D;
using lignes::Entier;

namespace {

const char* const kCrLf = "\r\n";

// Puts a value back when the scope ends, also when a run-time error leaves it: a back pay that
// stops half-way must not leave the payslip at a past month's working time.
template <typename T>
class Restaure {
 public:
  explicit Restaure(T& champ) : champ_(champ), valeur_(champ) {}
  ~Restaure() { champ_ = valeur_; }
  Restaure(const Restaure&) = delete;
  Restaure& operator=(const Restaure&) = delete;
  Restaure(Restaure&&) = delete;
  Restaure& operator=(Restaure&&) = delete;
  const T& valeur() const { return valeur_; }

 private:
  T& champ_;
  T valeur_;
};

}  // namespace

// Year and month of the pay period, from its key "yyyymm".
void Calc::MoisDePaieRappel(int16_t& annee, int16_t& mois) const {
  annee = static_cast<int16_t>(Val(CharLeft(mCleMois, 4)));
  mois = static_cast<int16_t>(Val(CharRight(mCleMois, 2)));
}

bool Calc::OuvreDetailRappel(const std::string& methode, const Currency& base,
                             const Currency& taux) {
  mTopSansObservation = 1;
  if (Position(1, methode, "OBS") <= 0) return false;
  // A template of blanks is an empty one (a missing template reads as one blank), so that it never
  // becomes a blank comment of the payslip.
  mDetail = TrimSpaces(mRubOBS2).empty() ? std::string() : mRubOBS2;
  mPosRecherche = RemplaceMarque(mDetail, "<BASE>", Variant(base).ToText());
  mPosRecherche = RemplaceMarque(mDetail, "<TAUX>", Variant(taux).ToText());
  mTopSansObservation = 0;
  return true;
}

bool Calc::ChargeHistoriqueRappel(double reference, int16_t moisAvant, int16_t& mois,
                                  int16_t& annee) {
  const Ymd d = YmdOf(DateAddMonths(reference, -moisAvant));
  mois = static_cast<int16_t>(d.month);
  annee = static_cast<int16_t>(d.year);
  // Without a connection, a period or an employee loaded (a host that calls before any payslip)
  // there is no history either.
  bool lu = false;
  if (mBaseDonnees && mPeriode && mAgent) {
    const int16_t periode = mPeriode->GetPeriodHisto(*mBaseDonnees, annee, mois);
    lu = periode > 0 && mAgent->LoadHistorique(*mBaseDonnees, mIdSitu, periode);
    if (!lu) SignaleHistoriqueManquant(mois, annee);
  }
  if (!lu) EcritLog(1, "Pas d'historique pour : " + Num(mois) + "/" + Num(annee));
  return lu;
}

void Calc::SignaleHistoriqueManquant(int16_t mois, int16_t annee) {
  if (mAgent->mDTENTREECOLL > 0) {
    const Ymd entree = YmdOf(mAgent->mDTENTREECOLL);
    if (entree.year * 12 + entree.month > annee * 12 + mois) return;
  }
  const std::string moisAnnee = Num(mois) + "/" + Num(annee);
  if (!mHistoriquesManquantsDits.insert(moisAnnee).second) return;
  SignaleAuBulletin("Situation " + std::to_string(mIdSitu) + " : rubrique " +
                    TexteCle(mNoRubrique) + " : pas d'historique pour " + moisAnnee +
                    ", le rappel ne couvre pas ce mois");
}

Variant Calc::CalculRappelSFT(Currency& nbMois, Currency& nbEnfants, std::string& nMethode) {
  // The larger number is the months: the caller's two values are exchanged.
  if (nbMois < nbEnfants) {
    mTempCy1 = nbMois;
    nbMois = nbEnfants;
    nbEnfants = mTempCy1;
    mTempCy1 = Currency();
  }
  int16_t annee = 0;
  int16_t moisPaie = 0;
  MoisDePaieRappel(annee, moisPaie);
  const Currency enfants = nbEnfants + mTabAgent[8] - Entier(1);
  const Restaure<Currency> temps(mTabAgent[23]);
  const Restaure<Currency> sft2(mMtSFT2);
  OuvreDetailRappel(nMethode, nbEnfants, nbMois);

  const double reference = ConstruitDate(1, moisPaie, annee);
  // Oldest month first, down to the month before the pay period.
  for (int16_t i = CInt(Variant(nbMois)); i >= 1; --i) {
    int16_t m = 0;
    int16_t y = 0;
    if (!ChargeHistoriqueRappel(reference, i, m, y)) continue;
    const std::string libelle = NomMois(m, y);
    Agent& h = *mAgent;
    if (h.mHistTemps == Currency()) h.mHistTemps = temps.valeur();
    mTabAgent[23] = h.mHistTemps;
    SupplemenFamilial(enfants, h.mHistINDM + h.mHistNBI, h.mHistIndice100, mMtSFT2);
    CalcSupplemenFamilialDiff();
    if (mMtSFT2 != h.mHistSFT) {
      const Currency ecart = mMtSFT2 - h.mHistSFT;
      mDetail += kCrLf + CompleteDroite(libelle, 20) + FormatRegional(ecart, "###0.00");
      mMtSFT1 += ecart;
    }
  }
  if (mTopSansObservation == 0) AjouteMessage(mDetail, 1, 0);
  return {};
}

Variant Calc::CalculRappelPoints(Currency& nbPoints, Currency& nbMois, std::string& nMethode,
                                 Currency& /*vBaseRappelIR*/, Currency& vRappelHeuresPeriode,
                                 Currency& vRappelSFTPeriode) {
  int16_t annee = 0;
  int16_t moisPaie = 0;
  MoisDePaieRappel(annee, moisPaie);
  const Restaure<Currency> temps(mTabAgent[23]);

  // "m.dd": m months, the oldest of them counting dd days out of 30 (none: a whole month; 30 or
  // more: nothing of it).
  const Currency entiers = TronqueCur(nbMois);
  const int32_t jours = CLng(Variant((nbMois - entiers) * Entier(100)));
  double part = jours < 1 ? 1 : 0;
  std::string texteJours;
  if (jours >= 1 && jours < 30) {
    texteJours = Num(jours) + "/30 ";
    part = jours / 30.0;
  }
  nbMois = entiers;
  const bool obs = OuvreDetailRappel(nMethode, nbPoints, nbMois);

  const double reference = ConstruitDate(1, moisPaie, annee);
  for (int16_t i = CInt(Variant(nbMois)); i >= 1; --i, part = 1, texteJours.clear()) {
    int16_t m = 0;
    int16_t y = 0;
    if (!ChargeHistoriqueRappel(reference, i, m, y)) continue;
    Agent& h = *mAgent;
    const std::string libelle = texteJours + NomMois(m, y) + " :";
    const Currency s1 = SalaireIndiciaire(h.mHistINDM + nbPoints, h.mHistIndice100);
    const Currency s0 = SalaireIndiciaire(h.mHistINDM, h.mHistIndice100);
    // A month without index salary has nothing to reprice in proportion: its overtime and
    // family-supplement parts are 0 (the points themselves are still paid).
    const bool sansIndice = s0 == Currency();
    if (sansIndice) {
      EcritLog(1, "Rappel de points : " + NomMois(m, y) +
                      " sans traitement indiciaire, heures et SFT non revalorisés");
    }

    Currency sft;
    const Currency indice = h.mHistINDM + nbPoints + h.mHistNBI;
    if (vRappelSFTPeriode == Currency() && h.mHistSFT > mParSFT1 && indice > mBorneBasseSFT &&
        indice < mBorneHauteSFT && mQuotiteSFT != Currency() && !sansIndice) {
      // The proportional part of the month's supplement, at the full entitlement then at the
      // employee's share.
      const Currency q = mQuotiteSFT;
      const double proportionnel =
          D((CCur(Variant((h.mHistSFT * Entier(100)) / q)) - mParSFT2) * q) / 100;
      const Currency quotient = CCur(Variant(D(s1 - s0) * proportionnel / D(s0)));
      sft = ArrondiCur(part * D(quotient), 2);
    }
    if (h.mHistTemps == Currency()) h.mHistTemps = Entier(100);
    const Currency indiciaire = ArrondiCur(part * D(h.mHistTemps) * D(s1 - s0) / 100, 2);
    Currency heures;
    if (vRappelHeuresPeriode == Currency() && !sansIndice) {
      heures = h.mHistHS;
      if (heures != Currency()) {
        heures = ArrondiCur((heures * s1) / s0 - D(heures), 2);
      }
    }

    mDetail += kCrLf + libelle + FormatRegional(indiciaire, "#####0.00");
    if (heures != Currency()) mDetail += " HS :" + FormatRegional(heures, "#####0.00");
    if (sft != Currency()) mDetail += " SFT :" + FormatRegional(sft, "#####0.00");
    mRappelPointsMt1 += indiciaire;
    mRappelPointsMt2 += heures;
    mRappelPointsMt3 += sft;
  }
  if (obs) AjouteMessage(mDetail, 1, 0);
  return {};
}

}  // namespace remuvax
