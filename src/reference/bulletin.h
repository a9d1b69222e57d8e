// One computed payslip as the calculation leaves it: who and which period, the summary values, its
// lines and a copy of the cumulative cells. The driver fills it after the computation passes; the
// employee record stores it and the delimited export reads it.
#ifndef REMUVAX_REFERENCE_BULLETIN_H_
#define REMUVAX_REFERENCE_BULLETIN_H_

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "reference/bordereau_rub.h"
#include "runtime/currency.h"
#include "runtime/tab.h"

namespace remuvax {

// One payslip line.
struct clsLigneBulletin {
  int16_t mAA = 1900;
  int16_t mMM = 1;
  std::string mMATR;
  std::string mNRUBRIQUE;  // pay-item key
  int16_t mNORDRE = 0;     // rank among the lines of the same pay item, from 1
  std::string mLIBELLE;
  Currency mBASEOUV;
  Currency mTauxOuv;
  Currency mMONTOUV;
  Currency mBASEPAT;
  Currency mTauxPat;
  Currency mMONTPAT;
  std::string mARTICLE;
  std::string mFONCTION;
  int16_t mNUMLIGNE = 0;  // position on the payslip, from 1
  int16_t mIndTrait = 0;
  double mDtPerDebut = 0;  // period the line refers to; 0 when none
  double mDtPerFin = 0;
  std::string mPosRub;
  std::string mTypeMontant;
  bool mVersExceptDSN = false;
  int32_t mIdVariable = 0;  // entered element the line comes from; 0 when none
  std::string mTYPE;        // the pay item's amount type and sign
};

// An entered-variable row that the calculation itself writes with its payslip (the CSG compensation
// allowance's "ICCSG" and "ICCSR" rows): inserted, or put into the stored row of the same
// situation, item and span. Written by MajAgent in the payslip's transaction, never on its own.
struct VariableCalculee {
  bool maj = false;  // false: a new row; true: the stored row's label and amounts are replaced
  int32_t idSitu = 0;
  std::string rubrique;
  std::string libelle;
  double debut = 0;  // the month the row belongs to: its first and last days
  double fin = 0;
  Currency base;
  Currency taux;
  Currency montant;
};

// A read of rows that engines computing other situations write (the CSG compensation allowance's
// rows of the situations made from this one), with what it found: MajAgent reads them again inside
// the payslip's lock, and the payslip is computed again when they changed meanwhile.
struct LectureLiee {
  std::string sql;       // the query, its values written in its text
  std::string resultat;  // its rows, as TexteLignesLues gives them
};

class clsBulletin {
 public:
  static constexpr int kNbT4 = 250;
  using LignePtr = std::shared_ptr<clsLigneBulletin>;

  // Lines in the order they were added.
  std::vector<LignePtr> collLignes;
  int16_t mIdPeriode = 0;
  int16_t mIdPeriodeMois0 = 0;  // month-0 (year totals) period of the same year
  int16_t mAA = 0;
  int16_t mMM = 0;
  std::string mMATR = "0";
  int32_t mIdSitu = 0;
  int16_t mIdEtablissement = 0;
  Currency mIND;
  Currency mNBI;
  Currency mCCAL;
  // Statement items for the follow-up rows; shared with the calculation, not owned.
  std::shared_ptr<const BordereauRubCol> mBorderaux;
  // The payslip's messages as the host reads and the writer stores them: the reports below, then
  // the last message of kind 1 (the engine's own comment on the payslip).
  std::string mCommentaire;
  // What the load and the passes reported (an element left out, an entry not priced, an error the
  // upper pass trapped), in the order reported: a comment of kind 1 replaces the one before it,
  // never these.
  std::vector<std::string> mSignalements;
  double mPeriodeDebut = 0;
  double mPeriodeFin = 0;
  bool mTestAgent = true;
  // Entered-variable rows the calculation wrote for this payslip, in their order.
  std::vector<VariableCalculee> mVariablesCalculees;
  // The reads of other situations' rows that decided this payslip.
  std::vector<LectureLiee> mLecturesLiees;

  using CellulesT4 = Tab<Currency, kNbT4>;

  // Copies cells 1..250 of `tsT4` (cell 0 is ignored).
  void SetT4(const CellulesT4& tsT4);
  // Cell nInd of the copy for 1 <= nInd <= 250, else 0.
  Currency GetElementT4(int16_t nInd) const;
  // Sets each line's mNORDRE to its rank among all lines with exactly the same key, from 1.
  void MajNUMORDRE();

  // Appends a new line and returns it.
  LignePtr AjouteLigne();

  // Adds a report: kept in mSignalements and appended to the comment.
  void AjouteSignalement(const std::string& texte);
  // A message of kind 1: the comment becomes the reports so far, then `message`.
  void RemplaceCommentaire(const std::string& message);

 private:
  CellulesT4 t4_{};  // index = cell number; 0 unused
};

}  // namespace remuvax

#endif  // REMUVAX_REFERENCE_BULLETIN_H_
