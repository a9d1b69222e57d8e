// What the CSG compensation allowance reads from the employee's earlier payslips (cumulative rows,
// stored lines, the "ICCSG" and "ICCSR" entered variables) and the rows it writes. The rows are not
// written here: they are queued for the payslip (mVariablesCalculees) and stored by MajAgent with
// it, so that a preview writes nothing and a payslip rolled back leaves none behind. The readers of
// the pay month see the queued rows as if they were stored.
//
// Month comparisons use the whole-number key year x 100 + month, which orders months as the
// "yyyy-mm" text does and reads the same on every database.
#include <string>
#include <vector>

#include "driver/calc.h"
#include "employee/agent.h"
#include "kernel/outils_lignes.h"
#include "reference/periode.h"
#include "runtime/db/base_donnees.h"
#include "runtime/db/odbc.h"
#include "runtime/db/schema.h"
#include "runtime/db/sql.h"
#include "runtime/error_path.h"
#include "runtime/log.h"
#include "runtime/text.h"
#include "runtime/utils_number.h"
#include "runtime/utils_string.h"
#include "runtime/vb_date.h"

namespace remuvax {

using lignes::Cur;
using lignes::D;
using lignes::Entier;

namespace {

struct Mois {
  int aa = 0;
  int mm = 0;
  int Cle() const { return aa * 100 + mm; }
  Mois Precedent() const { return mm == 1 ? Mois{aa - 1, 12} : Mois{aa, mm - 1}; }
  Mois Suivant() const { return mm == 12 ? Mois{aa + 1, 1} : Mois{aa, mm + 1}; }
  double PremierJour() const { return DateSerial(aa, mm, 1); }
  double DernierJour() const {
    const Mois s = Suivant();
    return DateSerial(s.aa, s.mm, 1) - 1;
  }
};

// " and PDEBUT = '<first day>' and PFIN = '<last day>'" of a month.
std::string Span(const Mois& m, const char* table = "") {
  return std::string(" and ") + table + "PDEBUT = " + SqlChaine(FormatSqlDate(m.PremierJour())) +
         " and " + table + "PFIN = " + SqlChaine(FormatSqlDate(m.DernierJour()));
}

const char* const kCumulPeriode = " from QIRGPCUMUL c join QIRGPERIOD p on c.IDPERIODE = p.ID ";
const char* const kLignesPeriode = " from QIRGPLIGNES l join QIRGPERIOD p on l.IDPERIODE = p.ID ";

// An amount column of the current row; NULL (a sum over no row) reads 0.
Currency Montant(const RowSet& rs, size_t colonne) { return MontantOuZero(rs.Get(colonne)); }

int Entier32(const RowSet& rs, size_t colonne) {
  const Variant& v = rs.Get(colonne);
  return v.IsNull() ? 0 : CLng(v);
}

std::string Texte(const RowSet& rs, size_t colonne) {
  const Variant& v = rs.Get(colonne);
  return v.IsNull() || v.IsEmpty() ? std::string() : v.ToText();
}

// The label column's width: the label of a queued row is cut to it, so that the row found again
// is the row stored.
size_t LargeurLibelle() { return ColumnWidth("QIRGPVARIABLES", "LIBELLE", 60); }

}  // namespace

// --- Frame -------------------------------------------------------------------------------------

RowSet Calc::RequeteICCSG(const std::string& sql, const std::string& nom) {
  if (!mBaseDonnees) throw VbError(kErrObjectNotSet);
  return LoaderQuery(*mBaseDonnees, sql, nom, kShortQueryTimeout);
}

// The rows of the situations made from this one are written by the engines that compute those
// situations, under their own locks: the payslip's store reads them again under its lock, and the
// payslip is computed again when they changed since.
RowSet Calc::RequeteLiee(const std::string& sql, const std::string& nom) {
  RowSet rs = RequeteICCSG(sql, nom);
  mLecturesLiees.push_back({sql, TexteLignesLues(rs)});
  return rs;
}

MoisICCSG Calc::MoisPaieICCSG() const {
  if (!mPeriode) throw VbError(kErrObjectNotSet);
  return {mPeriode->AA, mPeriode->MM};
}

const VariableCalculee* Calc::VariableEnAttente(const std::string& rubrique, double debut,
                                                const std::string* libelle) const {
  for (const VariableCalculee& v : mVariablesCalculees) {
    if (v.maj || v.idSitu != mIdSitu || v.rubrique != rubrique || v.debut != debut) continue;
    if (libelle == nullptr || v.libelle == *libelle) return &v;
  }
  return nullptr;
}

// --- Sums of overtime of a span of months --------------------------------------------------------

Currency Calc::SommeCumulICCSG(const std::string& colonnes, double dtDebut, double dtFin) {
  const std::string sql = "select  sum(" + colonnes + ") " +
                          " from QIRGPCUMUL a join QIRGPERIOD b ON b.ID = a.IDPERIODE  " +
                          " where a.idsitu = " + std::to_string(mIdSitu) + " and b.mm > 0 " +
                          " and b.datedebut >= " + SqlChaine(FormatSqlDate(dtDebut)) +
                          " and b.datefin <= " + SqlChaine(FormatSqlDate(dtFin));
  RowSet rs = RequeteICCSG(sql, "getSommeCumul :");
  return rs.empty() ? Currency() : Montant(rs, 0);
}

Currency Calc::getSommeCumul439(double dtDebut, double dtFin) {
  return SommeCumulICCSG("a.c439 + a.c440 + a.c441 + a.c529", dtDebut, dtFin);
}

Currency Calc::getSommeCumul433(double dtDebut, double dtFin) {
  return SommeCumulICCSG("a.c433 + a.c434 + a.c435 + a.c530", dtDebut, dtFin);
}

// --- Eligibility, continuity, reference part-time rate -------------------------------------------

bool Calc::get_C410_C493_2017() {
  bool resultat = true;
  const std::string cadre = mAgent ? mAgent->mCadreEmploi : std::string();
  const double statut = Val(mCCAL);
  if (cadre == "A1" || cadre == "A2" || cadre == "A" || statut == 3) resultat = false;
  // The December 2017 row decides only for the other statuses of an employee still eligible:
  // the others are not asked.
  if (!resultat || statut == 1 || statut == 9) return resultat;
  if (!mBaseDonnees) throw VbError(kErrObjectNotSet);
  RowSet rs = PreparedQuery(*mBaseDonnees,
                            std::string(" select  c410, c493  ") + kCumulPeriode +
                                " Where aa = 2017 and mm = 12 and c410 <> 0 and idsitu = ?",
                            {mIdSitu}, "get_C410_C493_2017 :", kShortQueryTimeout);
  if (rs.empty()) resultat = false;
  return resultat;
}

bool Calc::get_continuite_ICCSG() {
  bool continu = false;
  TrapVbError(
      [this] { return "get_continuite_ICCSG: " + std::to_string(mIdSitu); },
      [&] {
        const MoisICCSG paie = MoisPaieICCSG();
        const int precedent = Mois{paie.aa, paie.mm}.Precedent().Cle();
        if (!mBaseDonnees) throw VbError(kErrObjectNotSet);
        RowSet rs = PreparedQuery(
            *mBaseDonnees,
            " select per.aa, per.mm  from QIRGPLIGNES li join  QIRGPERIOD per on li.IDPERIODE = "
            "per.ID  where idsitu = ? and NRUBRIQUE = 'ICCSG' and li.MONTOUV <> 0  and "
            "(per.aa * 100 + per.mm) <= ? order by per.aa, per.mm ",
            {mIdSitu, precedent}, "get_continuite_ICCSG :", kShortQueryTimeout);
        Mois attendu;
        int derniere = 0;
        for (bool premiere = true; !rs.AtEnd(); rs.Next(), premiere = false) {
          const Mois ligne{Entier32(rs, 0), Entier32(rs, 1)};
          derniere = ligne.Cle();
          if (premiere) {
            attendu = ligne;
            continue;
          }
          attendu = attendu.Suivant();
          if (ligne.Cle() != attendu.Cle()) {
            continu = false;
            break;
          }
          continu = true;
        }
        // The series must reach the month before the pay month.
        if (derniere < precedent) continu = false;
      },
      RelanceEchecRequete());
  return continu;
}

Currency Calc::get_C493_Reference() {
  // Asked on every payslip that pays the allowance: the texts are fixed, kept compiled for the
  // batch (only the situation changes).
  if (!mBaseDonnees) throw VbError(kErrObjectNotSet);
  RowSet rs = PreparedQuery(*mBaseDonnees,
                            std::string(" select c493  ") + kCumulPeriode +
                                " Where aa = 2017 and mm = 12 and c410 > 0 and idsitu = ?",
                            {mIdSitu}, "get_C493_Reference :", kShortQueryTimeout);
  if (rs.empty()) {
    rs = PreparedQuery(*mBaseDonnees,
                       std::string(" select c493 ") + kCumulPeriode +
                           " Where aa >= 2018 and mm > 0 and c410 > 0 and c405 = 0 and idsitu = ?"
                           " order by aa asc, mm asc ",
                       {mIdSitu}, "get_C493_Reference :", kShortQueryTimeout);
  }
  return rs.empty() ? Currency() : Montant(rs, 0);
}

// --- The entered variables "ICCSG" and "ICCSR" ---------------------------------------------------

VariableICCSG Calc::LitVariableICCSG(const std::string& sql, const std::string& source, bool liee) {
  VariableICCSG v;
  RowSet rs =
      liee ? RequeteLiee(sql, "get_Variable_ICCSG :") : RequeteICCSG(sql, "get_Variable_ICCSG :");
  if (rs.empty()) return v;
  v.base = Montant(rs, 0);
  v.taux = Montant(rs, 1);
  v.montant = Montant(rs, 2);
  v.libelle = Texte(rs, 3);
  v.source = source;
  v.trouve = true;
  return v;
}

VariableICCSG Calc::VariableICCSGDuMois(int16_t annee, int16_t mois, bool liee,
                                        const std::string& source) {
  const Mois m{annee, mois};
  if (!liee) {
    // A row written earlier in this run is the month's row.
    if (const VariableCalculee* q = VariableEnAttente("ICCSG", m.PremierJour(), nullptr)) {
      VariableICCSG v;
      v.libelle = q->libelle;
      v.base = q->base;
      v.taux = q->taux;
      v.montant = q->montant;
      v.source = source;
      v.trouve = true;
      return v;
    }
    return LitVariableICCSG(
        "select BASE_E, TAUX_E, MONT_E, LIBELLE, ID  from QIRGPVARIABLES "
        "where idsitu = " +
            std::to_string(mIdSitu) + " and NRUBRIQUE = 'ICCSG' " + Span(m) + " order by ID",
        source);
  }
  return LitVariableICCSG(
      "select  BASE_E, TAUX_E, MONT_E, LIBELLE, var.id, var.IDSITU, "
      "s1.IDSITUINIT, s1.id  from QIRGPVARIABLES var join QIRGPSITU s1 on "
      "var.idsitu = s1.ID   where s1.IDSITUINIT = " +
          std::to_string(mIdSitu) + "  and NRUBRIQUE = 'ICCSG' " + Span(m) + " order by var.ID",
      source, true);
}

namespace {

// The last parts of get_Variable_ICCSG's statement: the rows of the month of `span` of the
// situations made from situation `situ` (a number, or "?"), tagged 3, and those situations, tagged
// 4 (their id last).
std::string SqlVariablesLiees(const std::string& situ, const std::string& span) {
  return " select 3, var.BASE_E, var.TAUX_E, var.MONT_E, var.LIBELLE, var.ID "
         "from QIRGPVARIABLES var join QIRGPSITU s1 on var.idsitu = s1.ID "
         "where s1.IDSITUINIT = " +
         situ + " and var.NRUBRIQUE = 'ICCSG' " + span +
         " union all select 4, NULL, NULL, NULL, NULL, s2.ID from QIRGPSITU s2 "
         "where s2.IDSITUINIT = " +
         situ;
}

}  // namespace

VariableICCSG Calc::get_Variable_ICCSG() {
  const MoisICCSG paie = MoisPaieICCSG();
  const Mois courant{paie.aa, paie.mm};
  const Mois prec = courant.Precedent();
  // A row written earlier in this run is the month's row.
  const VariableCalculee* enAttente = VariableEnAttente("ICCSG", courant.PremierJour(), nullptr);
  const VariableCalculee* precEnAttente =
      enAttente ? nullptr : VariableEnAttente("ICCSG", prec.PremierJour(), nullptr);
  VariableICCSG v;
  const auto depuis = [&v](const VariableCalculee& q, const char* source) {
    v.libelle = q.libelle;
    v.base = q.base;
    v.taux = q.taux;
    v.montant = q.montant;
    v.source = source;
    v.trouve = true;
  };
  if (enAttente) {
    depuis(*enAttente, "EC");
  } else if (precEnAttente) {
    depuis(*precEnAttente, "PREC");
  } else {
    // The pay month's own row (1), else the previous month's (2), else the previous month's row
    // of a situation this one continues (3), the earliest row of each: one statement for what
    // every payslip asks, kept compiled for the batch (only the situation changes).
    RowSet rs = PreparedQuery(
        *mBaseDonnees,
        "select 1, BASE_E, TAUX_E, MONT_E, LIBELLE, ID from QIRGPVARIABLES "
        "where idsitu = ? and NRUBRIQUE = 'ICCSG' " +
            Span(courant) +
            " union all select 2, BASE_E, TAUX_E, MONT_E, LIBELLE, ID from QIRGPVARIABLES "
            "where idsitu = ? and NRUBRIQUE = 'ICCSG' " +
            Span(prec) + " union all" + SqlVariablesLiees("?", Span(prec, "var.")) +
            " order by 1, 6",
        {mIdSitu, mIdSitu, mIdSitu, mIdSitu}, "get_Variable_ICCSG :", kShortQueryTimeout);
    // No row of the situation's own: the rows of the situations made from it decide, as they stand
    // when the payslip is stored. Without such a situation no payslip can write one.
    const int premier = rs.empty() ? 0 : Entier32(rs, 0);
    if (premier >= 3 && CLng(rs.At(rs.row_count() - 1, 0)) == 4) {
      mLecturesLiees.push_back(
          {SqlVariablesLiees(std::to_string(mIdSitu), Span(prec, "var.")) + " order by 1, 6",
           TexteLignesLues(rs)});
    }
    if (premier == 0 || premier == 4) return v;
    v.base = Montant(rs, 1);
    v.taux = Montant(rs, 2);
    v.montant = Montant(rs, 3);
    v.libelle = Texte(rs, 4);
    v.source = Entier32(rs, 0) == 1 ? "EC" : "PREC";
    v.trouve = true;
  }
  v.c493 = get_C493_Reference();
  // The previous month's allowance becomes this month's. The month holds no row, queued or stored:
  // that is what made the source the previous month, so it is not asked again.
  if (v.source == "PREC") {
    mVariablesCalculees.push_back(
        VariableDuMoisICCSG("ICCSG", v.libelle, v.base, v.taux, v.montant));
  }
  return v;
}

bool Calc::ExisteVariableRub(const std::string& rubrique, int16_t annee, int16_t mois,
                             const std::string& portee) {
  const Mois m{annee, mois};
  const bool courante = portee == "courante";
  if (courante && VariableEnAttente(rubrique, m.PremierJour(), nullptr) != nullptr) return true;
  std::string sql;
  if (courante) {
    sql = "select count(*)  from QIRGPVARIABLES where idsitu = " + std::to_string(mIdSitu) +
          " and NRUBRIQUE = " + SqlChaine(rubrique) + Span(m);
  } else {
    sql =
        "select count(*)  from QIRGPVARIABLES var join QIRGPSITU s1 on var.idsitu = s1.ID "
        "  where s1.IDSITUINIT = " +
        std::to_string(mIdSitu) + "  and NRUBRIQUE = " + SqlChaine(rubrique) + Span(m);
  }
  RowSet rs =
      courante ? RequeteICCSG(sql, "ExisteVariableRub :") : RequeteLiee(sql, "ExisteVariableRub :");
  return !rs.empty() && Montant(rs, 0) > Currency();
}

VariableICCSG Calc::get_Variable_ICCSG_Periode(int16_t annee, int16_t mois,
                                               const std::string& portee) {
  VariableICCSG v = VariableICCSGDuMois(annee, mois, portee != "courante", "");
  if (v.trouve) v.c493 = get_C493_Reference();
  return v;
}

bool Calc::LigneICCSRStockee(int16_t annee, int16_t mois, const std::string& libelle) {
  const Mois m{annee, mois};
  RowSet rs = RequeteICCSG(
      "select count(*)  from QIRGPVARIABLES where idsitu = " + std::to_string(mIdSitu) +
          " and NRUBRIQUE = 'ICCSR' " + Span(m) + " and LIBELLE = " + SqlChaine(libelle),
      "ExisteVariableRub :");
  return !rs.empty() && Montant(rs, 0) > Currency();
}

VariableCalculee Calc::VariableDuMoisICCSG(const std::string& rubrique, const std::string& libelle,
                                           Currency base, Currency taux, Currency montant) {
  const MoisICCSG paie = MoisPaieICCSG();
  const Mois m{paie.aa, paie.mm};
  VariableCalculee v;
  v.idSitu = mIdSitu;
  v.rubrique = rubrique;
  v.libelle =
      CharLeft(libelle.empty() ? getRUBLibelle(Variant(rubrique)) : libelle, LargeurLibelle());
  v.debut = m.PremierJour();
  v.fin = m.DernierJour();
  v.base = base;
  v.taux = taux;
  v.montant = montant;
  return v;
}

void Calc::ins_Variable_ICCSG(const std::string& rubrique, const std::string& libelle,
                              Currency base, Currency taux, Currency montant) {
  const MoisICCSG paie = MoisPaieICCSG();
  const VariableCalculee v = VariableDuMoisICCSG(rubrique, libelle, base, taux, montant);
  // One allowance row per month; one back-pay row per month and label (the label names the month
  // paid back). A recalculation, or a second run of the passes, finds its row already there.
  const bool rappel = rubrique == "ICCSR";
  const bool existe = rappel ? VariableEnAttente(rubrique, v.debut, &v.libelle) != nullptr ||
                                   LigneICCSRStockee(paie.aa, paie.mm, v.libelle)
                             : ExisteVariableRub(rubrique, paie.aa, paie.mm, "courante");
  if (existe) {
    EcritLog(1, "INS qirgpvariable ICCSG : " + rubrique + " " + v.libelle +
                    " déjà enregistrée pour " + FormatSqlDate(v.debut) + ", pas de nouvelle ligne");
    return;
  }
  mVariablesCalculees.push_back(v);
}

void Calc::upd_Variable_ICCSG(const std::string& rubrique, const std::string& libelle,
                              Currency base, Currency taux, Currency montant) {
  const MoisICCSG paie = MoisPaieICCSG();
  const Mois m{paie.aa, paie.mm};
  const std::string texte = CharLeft(libelle, LargeurLibelle());
  // A row queued in this run is changed before it is stored.
  for (VariableCalculee& v : mVariablesCalculees) {
    if (v.idSitu == mIdSitu && v.rubrique == rubrique && v.debut == m.PremierJour()) {
      v.libelle = texte;
      v.base = base;
      v.taux = taux;
      v.montant = montant;
      return;
    }
  }
  VariableCalculee v;
  v.maj = true;
  v.idSitu = mIdSitu;
  v.rubrique = rubrique;
  v.libelle = texte;
  v.debut = m.PremierJour();
  v.fin = m.DernierJour();
  v.base = base;
  v.taux = taux;
  v.montant = montant;
  mVariablesCalculees.push_back(v);
}

// --- Incomes -------------------------------------------------------------------------------------
// The readers below trap their errors and log them; a failed statement is raised again once
// logged (RelanceEchecRequete), so that the contributions pass fails instead of paying the
// allowance on months it could not read.

namespace {

// A year's amount from `mois` months brought to twelve; no month gives 0.
Currency Annualise(Currency montant, int mois) {
  if (mois <= 0) return Currency();
  if (mois >= 12) return montant;
  return Cur(DiviseDouble(D(montant), mois) * 12);
}

}  // namespace

Currency Calc::SommeLignes2017(const std::string& colonne, const std::string& condition) {
  RowSet rs = RequeteICCSG("select sum(" + colonne + ") " + kLignesPeriode +
                               " Where aa = 2017 and mm > 0 and " + condition +
                               " and idsitu = " + std::to_string(mIdSitu),
                           "get_Revenus_2017 :");
  return rs.empty() ? Currency() : Montant(rs, 0);
}

RevenusICCSG Calc::get_Revenus_2017() {
  RevenusICCSG r;
  TrapVbError(
      [this] { return "get_Revenus_2017: " + std::to_string(mIdSitu); },
      [&] {
        RowSet rs = RequeteICCSG(std::string(" select mm, c410, c493  ") + kCumulPeriode +
                                     " Where aa = 2017 and mm > 0 and c410 > 0 and idsitu = " +
                                     std::to_string(mIdSitu) + " order by mm desc ",
                                 "get_Revenus_2017 :");
        // Without December the year is not complete: no 2017 income.
        if (rs.empty() || Entier32(rs, 0) != 12) return;
        r.c493 = Montant(rs, 2);
        for (; !rs.AtEnd(); rs.Next()) {
          ++r.mois;
          r.revenu += Montant(rs, 1);
        }
        r.charges = SommeLignes2017("montouv", "NRUBRIQUE = '134'");
        r.charges += SommeLignes2017("montouv", "NRUBRIQUE like '143%'");
        r.charges =
            Cur(D(r.charges) + D(SommeLignes2017("baseouv", "NRUBRIQUE = '104'")) * 0.75 / 100);
        const std::string methode = GetMethodeRUB(Variant("ICCSG"));
        if (lignes::Contient(methode, "ICCSGCHARGES")) {
          const std::vector<std::string> parties = Decoupe(methode, '_');
          for (size_t i = 1; i < parties.size(); ++i) {
            r.charges += SommeLignes2017(
                "montouv", "NRUBRIQUE like " + SqlChaine(ReplaceAll(parties[i], "*", "%")));
          }
        }
        r.revenu = Annualise(r.revenu, r.mois);
        r.charges = Annualise(r.charges, r.mois);
      },
      RelanceEchecRequete());
  return r;
}

Currency Calc::get_Revenus_annee(int16_t annee) {
  Currency revenu;
  TrapVbError([this] { return "get_Revenus_annee: " + std::to_string(mIdSitu); },
              [&] {
                RowSet rs = RequeteICCSG(std::string(" select mm, c410, c493  ") + kCumulPeriode +
                                             " Where aa = " + std::to_string(annee) +
                                             " and mm > 0 and c410 > 0 and idsitu = " +
                                             std::to_string(mIdSitu) + " order by mm desc ",
                                         "get_Revenus_annee :");
                int mois = 0;
                for (; !rs.AtEnd(); rs.Next()) {
                  ++mois;
                  revenu += Montant(rs, 1);
                }
                revenu = Annualise(revenu, mois);
              },
              RelanceEchecRequete());
  return revenu;
}

RevenusICCSG Calc::get_Revenus_2018() {
  RevenusICCSG r;
  r.c493 = Entier(1);
  TrapVbError([this] { return "get_Revenus_2018: " + std::to_string(mIdSitu); },
              [&] {
                const MoisICCSG paie = MoisPaieICCSG();
                if (paie.aa < 2018) return;
                RowSet rs = RequeteICCSG(
                    std::string(" select mm, c410, c493, c599, c432  ") + kCumulPeriode +
                        " Where aa >= 2018 and mm > 0   and (p.aa * 100 + p.mm) < " +
                        std::to_string(Mois{paie.aa, paie.mm}.Precedent().Cle()) +
                        " and c410 > 0 and c599 >= 0 and idsitu = " + std::to_string(mIdSitu) +
                        " order by aa, mm asc ",
                    "get_Revenus_2018 :");
                if (rs.empty()) return;
                r.mois = static_cast<int16_t>(Entier32(rs, 0));
                r.revenu = Montant(rs, 1) - Montant(rs, 4);
                r.c493 = Montant(rs, 2);
              },
              RelanceEchecRequete());
  return r;
}

void Calc::calc_rappel_Revenus_2018(Currency montantMensuel) {
  TrapVbError([this] { return "calc_rappel_Revenus_2018: " + std::to_string(mIdSitu); },
              [&] {
                const MoisICCSG paie = MoisPaieICCSG();
                RowSet rs = RequeteICCSG(
                    std::string(" select mm, aa, c410, c599  ") + kCumulPeriode +
                        " Where aa >= 2018 and mm > 0  and (p.aa * 100 + p.mm) < " +
                        std::to_string(Mois{paie.aa, paie.mm}.Precedent().Cle()) +
                        " and c410 > 0 and c599 < 0 and idsitu = " + std::to_string(mIdSitu) +
                        " order by aa, mm desc ",
                    "calc_rappel_Revenus_2018 :");
                mNoRubrique = Variant("ICCSR");
                LireRUBTab(mNoRubrique);
                const std::string libelle = mRubLibelle;
                mCumul[194] = Currency();
                for (; !rs.AtEnd(); rs.Next()) {
                  // A negative cell 199 counts the month's unpaid days.
                  const int j = -CInt(rs.Get(3).IsNull() ? Variant(0) : rs.Get(3));
                  if (j <= 0) continue;
                  const int payes = 30 - j;
                  mMontant = ArrondiCur(D(montantMensuel * Entier(payes)) / 30, 2);
                  mBase = montantMensuel;
                  mTaux = static_cast<double>(payes) / 30;
                  mRubLibelle = libelle + ": " + std::to_string(payes) + "jours " +
                                std::to_string(Entier32(rs, 0)) + "-" +
                                std::to_string(Entier32(rs, 1));
                  ins_Variable_ICCSG("ICCSR", mRubLibelle, mBase, Cur(mTaux), mMontant);
                  EcritLigne();
                }
              },
              RelanceEchecRequete());
}

}  // namespace remuvax
