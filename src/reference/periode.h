// The pay period being computed (a row of QIRGPERIOD) with the two other periods the computation
// needs: the previous period of the establishment that has cumulative totals, and the month-0
// period of the year (a closed pseudo-period holding year-start values), created when missing.
#ifndef REMUVAX_REFERENCE_PERIODE_H_
#define REMUVAX_REFERENCE_PERIODE_H_

#include <cstdint>
#include <memory>
#include <string>

#include "runtime/db/base_donnees.h"

namespace remuvax {

class Etablissement;

class Periode {
 public:
  int16_t IDENTREPRISE = 0;  // 0 after LoadPeriod; the driver sets it
  int16_t IdEtablissement = 0;
  int16_t IdPeriode = -1;       // -1 when not loaded or its load failed
  double DateDebut = 0;         // first day of the period
  double DateFin = 0;           // last day of the period
  int16_t AA = 0;               // year
  int16_t MM = 0;               // month 1 to 12; 0 for a month-0 period
  std::string FERME;            // "1" closed, "0" open
  bool FirstPeriode = false;    // the previous period belongs to another year
  int16_t IdPeriodePrec = -1;   // previous period with totals; -1 when none
  double DateDebutPrec = 0;     // its first day (0 when none)
  int16_t IdPeriodeMois0 = -1;  // month-0 period of the year; -1 when neither found nor created
  bool Inexistante = false;     // the last load found no row of the period
  // Set by the owner; read by the employee loader.
  std::shared_ptr<::remuvax::Etablissement> Etablissement;

  // Loads period `pIdPeriod`, its previous period (with totals) and its month-0 period, creating
  // the latter when missing. Returns false as soon as a step fails (that step has logged its line);
  // IdPeriode is then -1, so the next call loads again.
  [[nodiscard]] bool LoadPeriod(BaseDonnees& pDatabase, int16_t pIdPeriod);

  // Reads the row of IdPeriode. No row: logs "PERIODE Erreur au chargement de la période : <id>,
  // période inexistante" at level 0 and returns false.
  [[nodiscard]] bool GetPeriod(BaseDonnees& pDatabase);

  // Finds the latest earlier real month of the establishment (with `bTestCumuls`, one that has
  // rows in QIRGPCUMUL) into IdPeriodePrec (-1 when none), DateDebutPrec and FirstPeriode (set
  // when it belongs to another year, unchanged when there is none). True unless the query fails.
  [[nodiscard]] bool GetPeriodPrec(BaseDonnees& pDatabase, bool bTestCumuls);

  // Finds the month-0 period of the year into IdPeriodeMois0, or creates it in a transaction of
  // its own (nested in the caller's when one is open): id = the table's largest id + 1 (1 on an
  // empty table), 1 January to 31 December, closed. Returns false, after "PERIODE GetPeriodMois0 :
  // <description>", when it can be neither found nor created.
  bool GetPeriodMois0(BaseDonnees& pDatabase);

  // The id of the establishment's period of year `pAA` and month `pMM` with the latest start date,
  // with or without totals; -1 when there is none. A failed statement is logged and raised again
  // (never "no period"); a value that cannot be read gives -1.
  [[nodiscard]] int16_t GetPeriodHisto(BaseDonnees& pDatabase, int16_t pAA, int16_t pMM);

 private:
  bool CreatePeriodMois0(BaseDonnees& pDatabase);
};

}  // namespace remuvax

#endif  // REMUVAX_REFERENCE_PERIODE_H_
