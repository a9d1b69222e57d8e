// Loading of the employee record: one query per loader, traced under the loader's label. A failure
// before the query has run is logged by the loader and makes it fail; once the rows are read, a
// value that cannot be converted is skipped and the field concerned keeps its value, but a column
// the situation table lacks (runtime/db/colonnes.h) and a lookup whose statement fails (a majored
// index, a nomenclature, a grade) fail the load.
#include <exception>
#include <string>
#include <vector>

#include "employee/agent.h"
#include "reference/etablissement.h"
#include "reference/periode.h"
#include "reference/rubriques_col.h"
#include "runtime/db/colonnes.h"
#include "runtime/db/sql.h"
#include "runtime/engine_context.h"
#include "runtime/error_path.h"
#include "runtime/log.h"
#include "runtime/text.h"
#include "runtime/utils_string.h"
#include "runtime/vb_error.h"

namespace remuvax {
namespace {

std::string Text(const RowSet& rs, const char* column, const char* defaut) {
  return getRsCol(rs, column, defaut).ToText();
}

Currency Amount(const RowSet& rs, const char* column) {
  return getRsCol(rs, column, Currency()).ToCurrency();
}

// "SELECT NBI, C402,C403,...,C650": the cumulative columns in cell order.
const std::string& SelectCumul() {
  static const std::string sql = [] {
    std::string s = "SELECT NBI, ";
    const char* separator = "";
    for (int i = 2; i <= Agent::kNbCumul; ++i) {
      s += separator;
      s += Agent::NomColonneCumul(i);
      separator = ",";
    }
    return s;
  }();
  return sql;
}

// A standing amount as a message shows it: "30,00"; beyond the amount type, as the double reads.
std::string MontantLu(double value) {
  try {
    return FormatRegional(Currency::FromDouble(value), "0.00");
  } catch (const VbError&) {
    return Variant(value).ToText();
  }
}

// The digit that the computation reads as the position of a standing pay item.
const char* PositionDigit(const std::string& posrub) {
  if (posrub == "C") return "3";
  if (posrub == "W") return "4";
  return "1";
}

// The line that names the person row a situation row points to and that is missing, "" when the
// situation row is absent or its person is there.
std::string PersonneManquante(const RowSet* situation, int32_t pIdSitu) {
  if (situation == nullptr || situation->AtEnd() || !situation->Get("IDPERS_TROUVE").IsNull()) {
    return "";
  }
  return "Personne introuvable : aucune ligne de QIRGPERS pour IDPERS = " +
         situation->Get("IDPERS").ToText() + " (situation " + Num(pIdSitu) + ")";
}

}  // namespace

bool Agent::LitSituation(BaseDonnees& pDatabase, int32_t pIdSitu, const Periode& pPeriod,
                         RowSet& rs) {
  // Every column of the situation (the declaration test reads two that older databases lack), the
  // person's name, and whether the period's pay state exists with its value: what used to take
  // three queries per payslip. A situation whose person is missing is found by the test and not by
  // the loader, as before.
  static const std::string kSql =
      "select S.*, P.NOM as NOM, P.ID as IDPERS_TROUVE,"
      " (select COUNT(*) FROM QIRXETATPAIE E WHERE E.IDSITU = S.ID AND E.IDPERIODE = ?) as NB_ETAT_PAIE,"
      " (select MAX(E.ETAT) FROM QIRXETATPAIE E WHERE E.IDSITU = S.ID AND E.IDPERIODE = ?) as ETAT_PAIE"
      " FROM QIRGPSITU S LEFT JOIN QIRGPERS P ON S.IDPERS = P.ID WHERE S.ID = ?";
  return TrapVbError("AGENT LoadSituation( " + Num(pIdSitu) + ")", [&] {
    rs = PreparedQuery(pDatabase, kSql, {pPeriod.IdPeriode, pPeriod.IdPeriode, pIdSitu},
                       "LoadSituation :", kShortQueryTimeout);
  });
}

bool Agent::TestIdsitu(BaseDonnees& pDatabase, const RowSet* situation, int32_t pIdSitu) {
  // The test is a safeguard: when the situation cannot be read, it passes.
  if (situation == nullptr || situation->AtEnd() || pDatabase.mCnx() == nullptr) return true;
  const RowSet& rs = *situation;
  const ColonnesLues colonnes(*pDatabase.mCnx(), rs, "QIRGPSITU");
  int32_t init = 0;
  int16_t init_type = 0;
  // Databases without these columns hold no declaration situation.
  if (const char* colonne = colonnes.Lue("IDSITUINIT")) {
    SkipOnError([&] { init = getRsCol(rs, colonne, 0).ToLong(); });
  }
  if (const char* colonne = colonnes.Lue("IDSITUINIT_TYPE")) {
    SkipOnError([&] { init_type = getRsCol(rs, colonne, int16_t{0}).ToInteger(); });
  }
  if (init_type <= 0) return true;
  std::string text = "Calcul de paie impossible pour la situation: " + Num(pIdSitu) +
                     " créée pour la déclaration N4DS.";
  if (init > 0) text += "Veuillez utiliser la situation en cours : " + Num(init);
  Context().last_error = text;
  EcritLog(0, text);
  return false;
}

void Agent::Anomalie(const std::string& texte) {
  EcritLog(0, "AGENT LoadAgent : " + texte);
  mAnomaliesChargement.push_back(texte);
}

bool Agent::LoadSituation(BaseDonnees& pDatabase, const RowSet* situation, int32_t pIdSitu,
                          Periode& pPeriod) {
  bool pas = false;
  if (situation == nullptr || !TrapVbError("AGENT LoadSituation( " + Num(pIdSitu) + ")", [&] {
        if (!pPeriod.Etablissement) throw VbError(kErrObjectNotSet);
        pas = pPeriod.Etablissement->Pas >= 1;
      })) {
    return false;
  }
  const RowSet& rs = *situation;
  if (rs.AtEnd() || rs.Get("IDPERS_TROUVE").IsNull()) {
    EcritLog(0, "Situation introuvable : " + Num(pIdSitu));
    const std::string personne = PersonneManquante(situation, pIdSitu);
    if (!personne.empty()) EcritLog(0, personne);
    return false;
  }
  int32_t id_brut = 0;
  // A value that cannot be converted keeps its default; a column the table lacks and a lookup
  // whose statement fails fail the load.
  const std::string procedure = "AGENT LoadSituation( " + Num(pIdSitu) + ")";
  if (!TrapVbError(procedure, [&] { ReadSituation(pDatabase, rs, pas, id_brut); })) return false;
  if (mC323 < Currency()) {
    // Priced as it stands: the salary line comes out negative.
    Anomalie("Situation " + Num(pIdSitu) + " : temps rémunéré négatif (TEMPS_REM = " +
             Variant(mC323).ToText() + "), le traitement est calculé sur ce temps");
  }
  if (mGardeReferences) {
    if (auto it = mIndicesMajores.find(id_brut); it != mIndicesMajores.end()) {
      if (it->second) mINDM = *it->second;
      return true;
    }
  }
  // Without its majored index the employee would be paid no salary: a failed read fails the load
  // (and is not kept); only a value that is not a number is passed over.
  return TrapVbError("AGENT LoadIndMaj( " + Num(id_brut) + ")", [&] {
    RowSet maj = PreparedQuery(pDatabase, "select MAJORE FROM QIRGPBRUTMAJ WHERE ID = ?", {id_brut},
                               "LoadIndMaj :", kShortQueryTimeout);
    SkipOnError([&] {
      std::optional<Currency> majore;
      if (!maj.AtEnd()) majore = getRsColMontant(maj, "MAJORE");
      if (majore) mINDM = *majore;
      if (mGardeReferences) mIndicesMajores[id_brut] = majore;
    });
  });
}

int32_t Agent::LigneReference(BaseDonnees& pDatabase, const std::string& sql,
                              std::vector<std::string>& ligne, const std::string& name) {
  if (mGardeReferences) {
    if (auto it = mReferences.find(sql); it != mReferences.end()) {
      if (it->second.first >= 0) ligne = it->second.second;
      return it->second.first;
    }
  }
  const int32_t n = SelectLigne(pDatabase, sql, ligne, name);
  // A failed lookup is not kept: the next payslip tries again.
  if (n == kSelectEchec) throw EchecInstruction(pDatabase);
  if (mGardeReferences) mReferences[sql] = {n, ligne};
  return n;
}

void Agent::ReadSituation(BaseDonnees& pDatabase, const RowSet& rs, bool pas, int32_t& id_brut) {
  const ColonnesLues colonnes(*pDatabase.mCnx(), rs, "QIRGPSITU");
  auto col = [&](const char* colonne) { return colonnes.Lue(colonne); };
  SkipOnError([&] {
    mIdEtab = getRsCol(rs, col("IDETABLISSEMENT"), int16_t{0}).ToInteger();
    mUC = Num(mIdEtab);
  });
  SkipOnError([&] { mNOM = Text(rs, "NOM", ""); });
  SkipOnError([&] { mCATEG = Text(rs, col("IDPOSITSTAT"), ""); });
  mFONCTION.clear();
  SkipOnError([&] { mC308 = Amount(rs, col("C308")); });
  SkipOnError([&] { mCCAL = Text(rs, col("IDCCAL"), ""); });
  mNMUT.clear();
  SkipOnError([&] { id_brut = getRsCol(rs, col("IDBRUT"), 0).ToLong(); });
  SkipOnError([&] { mARTICLE = Text(rs, col("IDARTICLE"), ""); });
  SkipOnError([&] {
    mC337 = Amount(rs, col("NBI"));
    mNBI = mC337;
  });
  SkipOnError([&] { mMATRICULE = Text(rs, col("MATRICULE"), ""); });
  SkipOnError([&] { mC302 = Amount(rs, col("NBHMOIS")); });
  SkipOnError([&] { mC323 = Amount(rs, col("TEMPS_REM")); });
  SkipOnError([&] { mArchive = Text(rs, col("ARCHIVE"), "0"); });
  SkipOnError([&] { mCalculPaieInterdit = Text(rs, col("CALCULPAIEINTERDIT"), "0"); });
  SkipOnError([&] { mCDCOL = Text(rs, col("CDCOL"), "0"); });
  SkipOnError([&] { mBudget = Text(rs, col("CDBUDGET"), "0"); });
  SkipOnError([&] { mIDURSSAF = Text(rs, col("IDURSSAF"), ""); });
  SkipOnError([&] { mIDCSG = Text(rs, col("IDCSG"), ""); });
  SkipOnError([&] {
    // The codes come from the situation row: quoted, so that an apostrophe cannot break the query.
    std::vector<std::string> ligne;
    std::string sql = " SELECT IDNOMENC FROM QIRGPBUDGET  WHERE CDCOL = " + SqlChaine(mCDCOL) +
                      " AND CDBUDGET = " + SqlChaine(mBudget) +
                      " AND IDETABLISSEMENT = " + Num(mIdEtab);
    if (LigneReference(pDatabase, sql, ligne, "QIRGPBUDGET") == 1) mNomen = ligne[0];
  });
  SkipOnError([&] { mHRHEBAG = Amount(rs, col("NBHREAG")); });
  SkipOnError([&] { mHRHEBPOSTE = Amount(rs, col("NBHREPOST")); });
  if (mHRHEBPOSTE == Currency()) mHRHEBPOSTE = Currency::FromInt(35);
  if (mHRHEBAG == Currency()) mHRHEBAG = mHRHEBPOSTE;
  SkipOnError([&] { mCARACTIV = Text(rs, col("DSU_CARACTIV"), ""); });
  SkipOnError(
      [&] { mDTENTREECOLL = getRsCol(rs, col("DTE_ENTREE_COLL"), Variant::Date(0)).ToDate(); });
  if (pas) {
    SkipOnError([&] { mCONTRATCOURT = getRsCol(rs, col("CONTRATCOURT"), false).ToBool(); });
    SkipOnError([&] { mFRONTALIER = Text(rs, col("S21_G00_30_022"), ""); });
  }
  SkipOnError([&] { mIdGrade = Text(rs, col("IDGRADE"), ""); });
  if (!mIdGrade.empty()) {
    SkipOnError([&] {
      std::vector<std::string> ligne;
      std::string sql =
          " SELECT IDCAEMP, CATEGORIE  FROM QIRGPGRADE gr left join QIRGPCADREMP ce on gr.IDCAEMP"
          " = ce.ID  WHERE gr.ID = " +
          SqlChaine(mIdGrade);
      if (LigneReference(pDatabase, sql, ligne, "QIRGPGRADE") > 0) {
        mCadreEmploi = ligne[0];
        mCategorieCadre = ligne[1];
      }
    });
  }
  SkipOnError([&] { mDSU_CODEPOP = Text(rs, col("DSU_CODEPOP"), ""); });
}

bool Agent::LoadXEtatPaie(const RowSet* situation, int32_t pIdSitu, Periode& pPeriod) {
  mEtatPaie = 0;
  mEtatPaieSitu = -1;
  mEtatPaiePeriode = -1;
  if (situation == nullptr) return false;
  const RowSet& rs = *situation;
  bool trouve = false;
  SkipOnError([&] { trouve = getRsCol(rs, "NB_ETAT_PAIE", 0).ToLong() > 0; });
  if (trouve) {
    mEtatPaieSitu = pIdSitu;
    mEtatPaiePeriode = pPeriod.IdPeriode;
    SkipOnError([&] { mEtatPaie = getRsCol(rs, "ETAT_PAIE", int16_t{0}).ToInteger(); });
  }
  return true;
}

bool Agent::LoadRubAgent(BaseDonnees& pDatabase, int32_t pIdSitu, Periode& pPeriod) {
  RowSet rs;
  // With the enterprise's catalogue at hand (a batch, or a Calc that loaded it), the items alone:
  // the catalogue knows which key is the company's and which the common one, as the query's
  // union does.
  const RubriquesCol* catalogue =
      mCatalogue != nullptr && mCatalogue->IDENTREPRISE == pPeriod.IDENTREPRISE ? mCatalogue
                                                                                : nullptr;
  if (!TrapVbError("AGENT LoadRubAgent( " + Num(pIdSitu) + ")", [&] {
        if (catalogue != nullptr) {
          static const std::string kSqlSeul =
              "select  A.RUB as RUB, A.VALEUR as VALEUR, A.METH as METH FROM QIRGPRUBAGENT A"
              " WHERE IDSITU = ? ORDER BY 1";
          rs = PreparedQuery(pDatabase, kSqlSeul, {pIdSitu}, "LoadRubAgent :", kShortQueryTimeout);
          return;
        }
        // The company's own items, then company 0's items that the company does not shadow.
        // The third part gives the elements of items in no catalogue, which the join leaves out:
        // read in the same statement only to be named in the log (HORS = 1).
        static const std::string kSql =
            "select  A.RUB as RUB, A.VALEUR as VALEUR, A.METH as METH, R.POSRUB as POSRUB, 0 as HORS"
            " FROM QIRGPRUBAGENT A, QIRGPRUB R  WHERE A.RUB = R.CLERUB  AND R.IDENTREPRISE = ?"
            " AND IDSITU = ?"
            " UNION ALL select  A.RUB, A.VALEUR, A.METH, R.POSRUB, 0"
            " FROM QIRGPRUBAGENT A, QIRGPRUB R  WHERE A.RUB = R.CLERUB  AND R.IDENTREPRISE = 0"
            " AND IDSITU = ?"
            " AND not EXISTS (SELECT R2.CLERUB FROM QIRGPRUB R2 WHERE R2.CLERUB = R.CLERUB"
            " AND R2.IDENTREPRISE = ?)"
            " UNION ALL select  A.RUB, A.VALEUR, A.METH, NULL, 1 FROM QIRGPRUBAGENT A WHERE A.IDSITU = ?"
            " AND not EXISTS (SELECT R3.CLERUB FROM QIRGPRUB R3 WHERE R3.CLERUB = A.RUB"
            " AND (R3.IDENTREPRISE = ? OR R3.IDENTREPRISE = 0)) ORDER BY 1";
        rs = PreparedQuery(pDatabase, kSql,
                           {pPeriod.IDENTREPRISE, pIdSitu, pIdSitu, pPeriod.IDENTREPRISE, pIdSitu,
                            pPeriod.IDENTREPRISE},
                           "LoadRubAgent :", kShortQueryTimeout);
      })) {
    return false;
  }
  const std::string nom = "AGENT LoadRubAgent( " + Num(pIdSitu) + ")";
  std::string au_dela;  // the keys beyond the 40th
  for (int n = 1; !rs.AtEnd(); rs.Next()) {
    std::string key;
    SkipOnError([&] { key = getRsCol(rs, "RUB", "").ToText(); });
    // An item in neither catalogue is not loaded, as the join leaves it out, but it is named.
    std::string pos_catalogue;
    bool hors = catalogue != nullptr;
    SkipOnError([&] {
      if (catalogue == nullptr) {
        hors = getRsCol(rs, "HORS", 0).ToLong() == 1;
        return;
      }
      std::shared_ptr<Rubrique> rub = catalogue->RubriqueGet(key);
      hors = rub == nullptr;
      if (rub) pos_catalogue = rub->POSRUB;
    });
    if (hors) {
      // Nothing can price it, but the pay someone keyed in must not vanish unseen.
      std::string montant;
      SkipOnError([&] { montant = MontantLu(getRsCol(rs, "VALEUR", 0.0).ToDouble()); });
      Anomalie("Situation " + Num(pIdSitu) + " : élément permanent de la rubrique " + key +
               " absente du catalogue, non chargé (montant " + montant + ")");
      continue;
    }
    const int slot = n++;
    if (slot > kNbRubAgent) {
      // Read and dropped, but named.
      EcritLog(0, nom + " : élément permanent " + key + " au-delà du " + Num(kNbRubAgent) +
                      "e, non chargé");
      au_dela += (au_dela.empty() ? "" : ", ") + key;
      continue;
    }
    SkipOnError([&] {
      double value = getRsCol(rs, "VALEUR", 0.0).ToDouble();
      std::string pos = catalogue != nullptr ? pos_catalogue : getRsCol(rs, "POSRUB", "B").ToText();
      std::string code = PositionDigit(pos) + getRsCol(rs, "METH", "0").ToText();
      Currency montant;
      try {
        montant = Currency::FromDouble(value);
      } catch (const VbError&) {
        // The amount holds up to some 9.2e14: the element is left out, as a failed read is.
        Anomalie("Élément permanent " + key + " non chargé : montant " + Variant(value).ToText() +
                 " hors des limites d'un montant");
        return;
      }
      TRUB[slot] = key;
      TMONTANT[slot] = montant;
      TCODE[slot] = code;
    });
  }
  if (!au_dela.empty()) {
    mAnomaliesChargement.push_back("Éléments permanents au-delà du " + Num(kNbRubAgent) +
                                   "e non chargés : " + au_dela);
  }
  return true;
}

bool Agent::LoadAncienIndice(BaseDonnees& pDatabase, int32_t pIdSitu, int16_t pIdPeriode) {
  mANCIND = mINDM;
  mANCNBI = mNBI;
  if (pIdPeriode < 0) return true;
  RowSet rs;
  if (!TrapVbError("TABLE4 LoadAncienIndice( " + Num(pIdSitu) + ")", [&] {
        rs = LoaderQuery(pDatabase,
                         "SELECT  INDM,NBI,C494  FROM QIRGPCUMUL  WHERE IDPERIODE = " +
                             Num(pIdPeriode) + " AND IDSITU = " + Num(pIdSitu),
                         "LoadAncienIndice :", kShortQueryTimeout);
      })) {
    return false;
  }
  if (!rs.AtEnd()) {
    SkipOnError([&] { mANCIND = getRsColMontant(rs, "INDM"); });
    SkipOnError([&] { mANCNBI = getRsColMontant(rs, "NBI"); });
    SkipOnError([&] { mANCIND100 = getRsColMontant(rs, "C494"); });
  }
  return true;
}

bool Agent::LectureMoisCumul(BaseDonnees& pDatabase, int32_t pIdSitu, int16_t pIdPeriode,
                             Currency& nbi, CumulArray& cells, bool& found) {
  RowSet rs;
  const std::string procedure =
      "AGENT LectureMoisCumul( " + Num(pIdSitu) + "," + Num(pIdPeriode) + ")";
  if (!TrapVbError(procedure, [&] {
        rs = LoaderQuery(pDatabase,
                         SelectCumul() + " FROM QIRGPCUMUL  WHERE IDPERIODE = " + Num(pIdPeriode) +
                             " AND IDSITU  = " + Num(pIdSitu),
                         "LectureMoisCumul :", kShortQueryTimeout);
      })) {
    return false;
  }
  found = !rs.AtEnd();
  if (found) {
    SkipOnError([&] { nbi = getRsColMontant(rs, size_t{0}); });
    // Columns in select order: NBI, then cells 2..250.
    for (int i = 2; i <= kNbCumul; ++i) {
      SkipOnError([&] { cells[i] = getRsColMontant(rs, static_cast<size_t>(i - 1)); });
    }
  }
  // In memory the CNRACL base includes the CNRACL base on NBI.
  cells[20] = cells[20] + cells[177];
  return true;
}

bool Agent::LectureCumuls(BaseDonnees& pDatabase, int32_t pIdSitu, const Periode& pPeriod,
                          std::string& echec) {
  const int16_t per = pPeriod.IdPeriode;
  const int16_t per0 = pPeriod.IdPeriodeMois0;
  // The previous period's row gives the former index whenever there is a previous period, and its
  // totals only within the year.
  const int16_t prec = pPeriod.IdPeriodePrec;
  const bool cumuls_prec = !pPeriod.FirstPeriode;
  mANCIND = mINDM;
  mANCNBI = mNBI;
  RowSet rs;
  bool prec_lu = false;
  // One query for the three rows: the period's, month 0's and the previous month's (with the
  // previous month's index columns that LoadAncienIndice reads).
  static const std::string kSql =
      SelectCumul() +
      ", IDPERIODE, INDM FROM QIRGPCUMUL  WHERE IDSITU = ? AND IDPERIODE IN (?, ?, ?)";
  // Read first, the former index named the failure when the rows could not be read.
  const std::string procedure =
      prec >= 0 ? "TABLE4 LoadAncienIndice( " + Num(pIdSitu) + ")"
                : "AGENT LectureMoisCumul( " + Num(pIdSitu) + "," + Num(per) + ")";
  if (!TrapVbError(procedure, [&] {
        rs = PreparedQuery(pDatabase, kSql, {pIdSitu, per, per0, prec},
                           "LectureMoisCumul :", kShortQueryTimeout);
      })) {
    echec = prec >= 0 ? "Erreur au chargement de l'ancien indice"
                      : "Erreur au chargement des cumuls mois en-cours";
    return false;
  }
  mExisteCumulMois = false;
  mExisteCumulMois0 = false;
  const size_t col_periode = static_cast<size_t>(kNbCumul);  // after NBI and cells 2..250
  auto lit = [&](Currency& nbi, CumulArray& cells) {
    SkipOnError([&] { nbi = getRsColMontant(rs, size_t{0}); });
    for (int i = 2; i <= kNbCumul; ++i) {
      SkipOnError([&] { cells[i] = getRsColMontant(rs, static_cast<size_t>(i - 1)); });
    }
  };
  for (; !rs.AtEnd(); rs.Next()) {
    int64_t p = -2;
    SkipOnError([&] { p = getRsCol(rs, col_periode, int32_t{-2}).ToLong(); });
    // A period may be its own month 0 only in a damaged calendar: each slot takes the row anyway.
    if (p == per && !mExisteCumulMois) {
      mExisteCumulMois = true;
      lit(mNBIMois, mCumulMois);
    }
    if (p == per0 && !mExisteCumulMois0) {
      mExisteCumulMois0 = true;
      lit(mNBIMois0, mCumulMois0);
    }
    if (p == prec && prec >= 0 && !prec_lu) {
      prec_lu = true;
      SkipOnError([&] { mANCIND = getRsColMontant(rs, col_periode + 1); });
      SkipOnError([&] { mANCNBI = getRsColMontant(rs, size_t{0}); });
      SkipOnError([&] { mANCIND100 = getRsColMontant(rs, size_t{94 - 1}); });
      if (cumuls_prec) {
        Currency nbi;
        lit(nbi, mCumulMoisPrec);
      }
    }
  }
  // In memory the CNRACL base includes the CNRACL base on NBI.
  mCumulMois[20] = mCumulMois[20] + mCumulMois[177];
  mCumulMois0[20] = mCumulMois0[20] + mCumulMois0[177];
  if (cumuls_prec) mCumulMoisPrec[20] = mCumulMoisPrec[20] + mCumulMoisPrec[177];
  return true;
}

bool Agent::LoadHistorique(BaseDonnees& pDatabase, int32_t pIdSitu, int16_t pIdPeriodHisto) {
  mHistINDM = mINDM;
  mHistNBI = mNBI;
  mHistIndice100 = mCumulMois[94];
  mHistTemps = mCumulMois[93];
  mHistSFT = mCumulMois[19];
  mHistIR = mCumulMois[18];
  mHistSI = mCumulMois[11];
  mHistHS = mCumulMois[35] + mCumulMois[34] + mCumulMois[33];
  mHistBrut = mCumulMois[10];
  mHistAbsence = mCumulMois[17];
  mHistGreve = mCumulMois[153];
  mHistPrime = mCumulMois[161];
  mHistCapitalRembourse = mCumulMois[124];
  RowSet rs;
  const std::string procedure =
      "TABLE4 LoadHistorique( " + Num(pIdSitu) + " / " + Num(pIdPeriodHisto) + ")";
  if (!TrapVbError(
          procedure,
          [&] {
            rs = LoaderQuery(
                pDatabase,
                "SELECT  INDM,NBI,C494,C493,C419,C418,C411,C433,C434,C435,C410,C417,C553,"
                "C561,C524  FROM QIRGPCUMUL  WHERE IDSITU =" +
                    Num(pIdSitu) + " AND IDPERIODE = " + Num(pIdPeriodHisto),
                "LoadHistorique :", kShortQueryTimeout);
          },
          RelanceEchecRequete())) {
    return false;
  }
  if (rs.AtEnd()) return false;
  const std::pair<Currency*, const char*> columns[] = {
      {&mHistINDM, "INDM"},  {&mHistNBI, "NBI"},    {&mHistIndice100, "C494"},
      {&mHistTemps, "C493"}, {&mHistSFT, "C419"},   {&mHistIR, "C418"},
      {&mHistSI, "C411"},    {&mHistBrut, "C410"},  {&mHistAbsence, "C417"},
      {&mHistGreve, "C553"}, {&mHistPrime, "C561"}, {&mHistCapitalRembourse, "C524"}};
  for (const auto& [field, column] : columns) {
    // Captured by name: clang 14 cannot capture a structured binding.
    SkipOnError([&, &field = field, &column = column] { *field = getRsColMontant(rs, column); });
  }
  SkipOnError([&] {
    mHistHS =
        getRsColMontant(rs, "C433") + getRsColMontant(rs, "C434") + getRsColMontant(rs, "C435");
  });
  return true;
}

bool Agent::LoadAgent(BaseDonnees& pDatabase, int32_t pIdSitu, Periode& pPeriod) {
  auto fail = [](const std::string& text) {
    Context().last_error = text;
    return false;
  };
  Raz();
  mAnomaliesChargement.clear();
  RowSet situation;
  const RowSet* lue = LitSituation(pDatabase, pIdSitu, pPeriod, situation) ? &situation : nullptr;
  mSituationLue = lue == nullptr ? LectureSituation::kEchouee
                  : lue->AtEnd() ? LectureSituation::kAbsente
                                 : LectureSituation::kTrouvee;
  if (!TestIdsitu(pDatabase, lue, pIdSitu)) return false;
  if (!LoadSituation(pDatabase, lue, pIdSitu, pPeriod)) {
    // The situation may be there without its person: the host is told which row is missing.
    const std::string personne = PersonneManquante(lue, pIdSitu);
    return fail("Erreur au chargement de l'agent dans QIRGPSITU" +
                (personne.empty() ? std::string() : "\r\n" + personne));
  }
  if (pPeriod.IdEtablissement != mIdEtab) {
    return fail("Incohérence établissement, période: " + Num(pPeriod.IdEtablissement) +
                " <> situation: " + Num(mIdEtab));
  }
  if (!LoadXEtatPaie(lue, pIdSitu, pPeriod)) {
    return fail("Erreur au chargement de l'état de l'agent dans QIRXETATPAIE");
  }
  if (!LoadRubAgent(pDatabase, pIdSitu, pPeriod)) {
    return fail("Erreur au chargement des rubrique de l'agent dans QIRGPRUBAGENT");
  }
  std::string echec;
  if (!LectureCumuls(pDatabase, pIdSitu, pPeriod, echec)) return fail(echec);
  AffectCumulCalcul(pPeriod);
  if (pPeriod.FirstPeriode) {
    // The repaid validation capital runs on across the change of year; a history that could not be
    // read fails the load (the reads have logged their line).
    try {
      int16_t h = pPeriod.GetPeriodHisto(pDatabase, static_cast<int16_t>(pPeriod.AA - 1), 0);
      if (LoadHistorique(pDatabase, pIdSitu, h) && h > 0) {
        mCumulMois[124] = Currency();
        Tcc4[124] = mHistCapitalRembourse;
        mCumulMois0[124] = Tcc4[124];
      }
    } catch (const VbError&) {
      return fail("Erreur au chargement de l'historique de l'agent dans QIRGPCUMUL");
    }
  }
  return true;
}

}  // namespace remuvax
