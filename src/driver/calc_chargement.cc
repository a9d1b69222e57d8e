// Loading into the calculation state: parameters, elected officials' brackets, the employee, the
// entered elements of the period, absences and the withholding rate. The passes then read plain
// fields instead of the loaded objects.
#include <memory>
#include <string>

#include "driver/calc.h"
#include "employee/agent.h"
#include "reference/etablissement.h"
#include "reference/parametres.h"
#include "reference/periode.h"
#include "reference/variables_col.h"
#include "runtime/db/base_donnees.h"
#include "runtime/db/sql.h"
#include "runtime/engine_context.h"
#include "runtime/error_path.h"
#include "runtime/log.h"
#include "runtime/text.h"
#include "runtime/utils_number.h"
#include "runtime/utils_string.h"
#include "runtime/variant.h"
#include "runtime/vb_date.h"
#include "runtime/vb_error.h"

namespace remuvax {

namespace {

// An Integer field from a whole number, with the original's overflow error.
int16_t EnEntier(int32_t n) { return Variant(n).ToInteger(); }

}  // namespace

// With no parameter row for the key, fixed defaults are set (mNomen is left as it was), the key is
// logged and false returned; with a row, its fields replace them.
bool Calc::LoadParam(const std::string& sUC) {
  mNomProcedure = "LoadParam";
  if (!mParametres) mParametres = std::make_shared<ParametresCol>();
  std::shared_ptr<Parametre> p = mParametres->ParametreGet(sUC);
  if (!p) {
    mUC = "1";
    mTaxeSal = 0;
    mTopEtab = 1;
    mParam1 = "O";
    mParam2 = "0";
    EcritLog(0, "PARAMETRES LoadParam( " + sUC + ") : ");
    return false;
  }
  mUC = sUC;
  mTaxeSal = p->AM1;
  mTopEtab = p->M14;
  mParam1 = p->TRANS;
  mParam2 = p->COEFIR;
  mNomen = p->NOMEN;
  return true;
}

// A failed query returns false before mElus is touched, so the brackets loaded before stay in
// place.
bool Calc::LoadElu() {
  mNomProcedure = "LoadElu";
  RowSet rs;
  if (!TrapVbError("PAELU LoadElu", [&] {
        if (!mBaseDonnees) throw VbError(kErrObjectNotSet);
        rs = LoaderQuery(*mBaseDonnees,
                         std::string("select ") + "  PLANCHER_E, PLAFOND_E, TAUX, CONSTANTE_E " +
                             " from QIRGPELU  order by ID",
                         "LoadElu :", kShortQueryTimeout);
      })) {
    return false;
  }
  static const char* const kColonnes[] = {"PLANCHER_E", "PLAFOND_E", "TAUX", "CONSTANTE_E"};
  size_t ligne = 1;
  // Reads rows until either the last bracket slot or the last result row; `ligne` carries on into
  // the clearing loop below.
  for (; ligne <= kDerniereLigneElus && ligne <= rs.row_count(); ++ligne) {
    // Result columns 0 to 3 fill bracket columns 1 to 4.
    for (size_t col = 0; col < 4; ++col) {
      // A cell that cannot be read is skipped; the others are still read.
      try {
        // The column is found by name, and by position when the name is not in the result.
        const Variant& v = rs.At(ligne - 1, rs.ColumnIndex(kColonnes[col]).value_or(col));
        mElus[ligne][col + 1] = MontantOuZero(v);
      } catch (const VbError&) {
      }
    }
  }
  // Slots past the rows read are emptied so no earlier enterprise's brackets remain: with 3 rows
  // read, slot 4 onward is cleared.
  for (; ligne <= kDerniereLigneElus; ++ligne) mElus[ligne] = {};
  return true;
}

bool Calc::LoadAgent() {
  mNomProcedure = "LoadAgent";
  // The catalogue is lent to the employee only for the load, then taken back.
  if (!mAgent) mAgent = std::make_shared<Agent>();
  Agent& a = *mAgent;
  a.Catalogue(mRubriques.get());
  const bool charge = a.LoadAgent(*mBaseDonnees, mIdSitu, *mPeriode);
  a.Catalogue(nullptr);
  // On a failed load the tables below keep the previous employee's values.
  if (!charge) return false;
  mTabAgent = {};
  mElemMontant = {};
  mCodesTable2 = {};
  mElemCode = {};
  mElemRub = {};
  mUC = a.mUC;
  mNom = a.mNOM;
  mCateg = a.mCATEG;
  mFonction = a.mFONCTION;
  mC337 = a.mC337;
  mCCAL = a.mCCAL;
  mCodesTable2[1] = Variant(a.mCCAL).ToInteger();  // a status code that is not a number fails here
  // Val reads the leading number of the status, so this line gives a number even when the one
  // above would not.
  mStatut = Variant(Val(a.mCCAL)).ToInteger();
  mNomen = a.mNomen;
  mTABLE2 = CompleteDroite(a.mTABLE2, 26);
  // Mapped in order to mTabAgent[1] to mTabAgent[26]: mINDM lands in slot 6 and the converted
  // mNMUT in slot 22.
  const Currency colonnes[] = {
      a.mC301_E,         a.mC302,   a.mC303_E, a.mC304_E, a.mC305_E, a.mINDM,   a.mC307,
      a.mC308,           a.mC309_E, a.mC310,   a.mC311_E, a.mC312_E, a.mC313_E, a.mC314_E,
      a.mC315_E,         a.mC316_E, a.mC317_E, a.mC318_E, a.mC319_E, a.mC320_E, a.mC321_E,
      StrToCur(a.mNMUT), a.mC323,   a.mC324_E, a.mC325_E, a.mC326};
  for (size_t k = 0; k < std::size(colonnes); ++k) mTabAgent[k + 1] = colonnes[k];
  mTabAgent[37] = a.mC337;
  // The loan values replace slots 20, 15, 13 and 14 only when the loan amounts check out.
  if (a.VerifMontPret()) {
    mTabAgent[20] = a.mPret;
    mTabAgent[15] = a.mEcheance;
    mTabAgent[13] = a.mPretValOuv;
    mTabAgent[14] = a.mPretValPat;
  }
  for (int16_t i = 1; i <= kDernierElement; ++i) {
    mElemRub[i] = Variant(a.GetElementTRUB(i));
    mElemMontant[i] = a.GetElementTMONTANT(i);
    mElemCode[i] = getPositionRub(a.GetElementTCODE(i), a.GetElementTRUB(i));
  }
  mAncInd = a.mANCIND;
  mAncNBI = a.mANCNBI;
  mAncInd100 = a.mANCIND100;
  // Cells and elements are indexed from 1, like the tables they fill.
  for (int16_t i = 1; i <= kDerniereCellule; ++i) {
    mTcc4[i] = a.GetElementTcc4(i);
    mTMoisPrec[i] = a.GetElementTMoisPrec(i);
  }
  mContratCourt = a.mCONTRATCOURT ? -1 : 0;  // the original's True
  mFrontalier = a.mFRONTALIER;
  try {
    // mTABLE2 was padded to 26 characters, so each position gives one character, stored in slots 2
    // to 27: a space gives 0 and a digit its value, for example '7' gives 55 - 48 = 7.
    for (size_t i = 1; i <= 26; ++i) {
      const std::string c = CharMid(mTABLE2, i, 1);
      mCodesTable2[i + 1] = c == " " ? 0 : EnEntier(CharCode(c) - 48);
    }
  } catch (const VbError&) {
    return false;
  }
  return true;
}

// Copies the entered elements into mVar from slot 1, leaving out ICCSG and the target-pay items;
// mNbVariables is changed only on success.
bool Calc::LoadVariables(int16_t pIdEntreprise, int32_t pIdSitu, const Periode& pPeriode) {
  mNomProcedure = "LoadVariables";
  if (!mVariables) mVariables = std::make_shared<Variablescol>();
  bool ok = mVariables->LoadVariables(*mBaseDonnees, pIdEntreprise, pIdSitu, pPeriode);
  int i = 1;
  for (auto it = mVariables->begin(); ok && it != mVariables->end(); ++it) {
    const Variable& v = **it;
    if (v.NRUBRIQUE == "ICCSG") continue;
    // Every item starting with 199 updates mNoRubrique. 19999 sets the target net and anything
    // above 19900, say 19950, sets mCodeCible; both are kept out of the slots. Item 1990 (not
    // above 19900) still takes a slot.
    if (v.NRUBRIQUE.rfind("199", 0) == 0) {
      mNoRubrique = Variant(v.NRUBRIQUE);
      const double cle = Val(v.NRUBRIQUE);
      if (cle == 19999) {
        mNetCible = v.MONT_E;
        continue;
      }
      if (cle > 19900) {
        mCodeCible = Variant(v.NRUBRIQUE).ToInteger();
        continue;
      }
    }
    // The element that would go past the last slot stops the load with a failure.
    if (i > kDerniereVariable) {
      Context().last_error = "Plus de 25 variables saisies";
      ok = false;
      break;
    }
    VariableSaisie& slot = mVar[i];
    slot = {};
    slot.rub = Variant(v.NRUBRIQUE);
    slot.base = v.BASE_E;
    slot.taux = v.TAUX_E;
    slot.montant = v.MONT_E;
    slot.libelle = v.libelle;
    slot.debut = v.PREFDEBUT;
    slot.fin = v.PREFFIN;
    // The function and cost centre come from the element only when the establishment does not
    // impose them.
    if (!mEtablissement || !mEtablissement->IND_FONCTION) slot.fonction = v.FONCTION;
    if (!mEtablissement || !mEtablissement->IND_CCOUT) slot.ccout = v.CCOUT;
    slot.idVar = v.IDVar;
    ++i;
  }
  if (!ok) {
    EcritLog(0, "CALC: LoadVariables " + std::to_string(pIdSitu) + "," +
                    std::to_string(pPeriode.IdPeriode));
    return false;
  }
  // Slots past this count are not cleared; readers use mNbVariables.
  mNbVariables = static_cast<int16_t>(i - 1);
  return true;
}

// Adds the base (not the amount) of every loaded element with this key, the ICCSG and target items
// among them; 0 when nothing is loaded.
Currency Calc::SommeVariable(const Variant& rubrique) const {
  Currency somme;
  if (!mVariables) return somme;
  const std::string cle = rubrique.ToText();
  for (const auto& v : *mVariables) {
    if (v && v->NRUBRIQUE == cle) somme += v->BASE_E;
  }
  return somme;
}

// Only resets the absence amount; it always succeeds.
bool Calc::LoadAbsence(int32_t /*pIdSitu*/) {
  mNomProcedure = "LoadAbsence";
  mAbsence = Currency();
  return true;
}

bool Calc::LoadPAS(int32_t pIdSitu, const Periode& pPeriode) {
  mNomProcedure = "LoadPAS";
  return TrapVbErrorOr("LoadPAS( " + std::to_string(pIdSitu) + ")", false, [&] {
    std::string sql = std::string("select P.DATEDEB, P.DATEFIN, P.TYPETAUX, P.TAUX ") +
                      " from QIRGPPASPERS P join QIRGPSITU S on P.IDPERS = S.IDPERS " +
                      " where S.ID  = ?" +
                      " and P.DATEDEB <= " + SqlChaine(FormatSqlDate(pPeriode.DateFin)) +
                      " and P.DATEFIN >= " + SqlChaine(FormatSqlDate(pPeriode.DateDebut)) +
                      " and P.TYPETAUX is not null";
    // Item 1931's value 5 makes the latest entered rate win over the latest starting one.
    sql += getRUB_VAL(Variant("1931"), 5) > Currency() ? " order by P.ADDDATE desc"
                                                       : " order by P.DATEDEB desc";
    if (!mBaseDonnees) throw VbError(kErrObjectNotSet);
    // Run for every payslip: prepared once per period's text, the situation bound.
    RowSet rs = PreparedQuery(*mBaseDonnees, sql, {pIdSitu}, "LoadPAS :", kShortQueryTimeout);
    // The type is cleared before the check, so a situation without a rate keeps no earlier type;
    // mTauxPAS is not reset.
    mTypeTauxPAS.clear();
    // No rate row gives false, which the caller treats as no rate when the database reported no
    // error.
    if (rs.AtEnd()) return false;
    // Only the first row is read: the sort order above decides which rate applies.
    mTauxPAS = getRsCol(rs, "taux", Variant(Currency())).ToCurrency();
    mTypeTauxPAS = getRsCol(rs, "TYPETAUX", Variant("01")).ToText();
    return true;
  });
}

}  // namespace remuvax
