// What the calculations of Calc return: every code of Calcul, CalcBatch and CalcIdBatch, and the
// target-net-pay search's run cap and text.
#ifndef REMUVAX_DRIVER_CODES_CALC_H_
#define REMUVAX_DRIVER_CODES_CALC_H_

#include <cstdint>

#include "employee/agent.h"

namespace remuvax {

// Every code Calcul, CalcBatch and CalcIdBatch return. include/remuvax.h publishes the same values
// as REMUVAX_CODE_*; the C interface's build checks that they agree.
//
// Calcul: 0 without update; with update, MajAgent's result (0, 29 or 30) on success.
inline constexpr int16_t kCodeSucces = 0;
inline constexpr int16_t kCodeErreurConnexion = -1000;
// The connection's session set-up failed, or its script version could not be read.
inline constexpr int16_t kCodeErreurInitConnexion = -1001;
inline constexpr int16_t kCodeErreurPeriode = -20;
inline constexpr int16_t kCodePeriodeFermee = -21;
// A later month of the same establishment and year holds a stored payslip of the situation: no pay
// state written, nothing stored changed; a batch counts it failed.
inline constexpr int16_t kCodeMoisUlterieurCalcule = -22;
inline constexpr int16_t kCodeErreurEtablissement = -30;
inline constexpr int16_t kCodeErreurRubriques = -40;
// Loading the employee failed, or a run-time error stopped the writing of the payslip.
inline constexpr int16_t kCodeErreurAgent = -100;
// The employee test refused the calculation: no pay state written, and no error for a batch run.
inline constexpr int16_t kCodeRefusTestAgent = -60;
// Entered variables or sickness allowances not loaded, or a TPP item of another category.
inline constexpr int16_t kCodeErreurVariables = -3;
inline constexpr int16_t kCodeErreurAbsences = -6;
// No withholding rate where one is due, or nothing to pay.
inline constexpr int16_t kCodeAgentNonCalculable = -7;
// A target net pay still missed after the run cap.
inline constexpr int16_t kCodeNetCibleNonAtteint = -8;
// A run-time failure inside the driver's own steps, which must never read as success; also what
// the C interface returns for a calculation that raised.
inline constexpr int16_t kCodeErreurExecution = -99;
// A statement that failed without a step reporting it fails the payslip with the same code.
static_assert(kMajAgentEchecInstruction == kCodeErreurExecution);
// A run-time error stopped the contributions pass, or the lower pass.
inline constexpr int16_t kCodeErreurPasseCharges = -4000;
inline constexpr int16_t kCodeErreurPasseBas = -5000;
// MajAgent's results, which Calcul returns as they are.
inline constexpr int16_t kCodeMajAgentRefus = kMajAgentRefus;
inline constexpr int16_t kCodeMajAgentErreurSuppressionCumul = kMajAgentErreurSuppressionCumul;
inline constexpr int16_t kCodeMajAgentErreurSuppressionLignes = kMajAgentErreurSuppressionLignes;
inline constexpr int16_t kCodeMajAgentErreurInsertionLignes = kMajAgentErreurInsertionLignes;
inline constexpr int16_t kCodeMajAgentErreurInsertionCumuls = kMajAgentErreurInsertionCumuls;
inline constexpr int16_t kCodeMajAgentErreurEtat = kMajAgentErreurEtat;
inline constexpr int16_t kCodeMajAgentErreurEtatSuivi = kMajAgentErreurEtatSuivi;
inline constexpr int16_t kCodeMajAgentErreurCommentaire = kMajAgentErreurCommentaire;
inline constexpr int16_t kCodeMajAgentErreurHistorique = kMajAgentErreurHistorique;
// CalcBatch and CalcIdBatch; a connection that cannot be opened or set up gives -1000 or -1001.
inline constexpr int16_t kCodeBatchTermine = 2;  // also: no batch was due
inline constexpr int16_t kCodeBatchAnnule = 3;
inline constexpr int16_t kCodeBatchErreurLecture = -50;
inline constexpr int16_t kCodeBatchErreurDebut = -51;
// The reference data could not be preloaded, or the end status could not be written.
inline constexpr int16_t kCodeBatchErreurChargement = -52;
inline constexpr int16_t kCodeBatchErreurListe = -53;
// ReprendIdBatch: a live runner holds the batch, or the database cannot tell whether one does.
inline constexpr int16_t kCodeBatchErreurReprise = -54;

inline constexpr int kMaxCalculsCible = 100;
inline constexpr const char* kTexteNetCibleNonAtteint = "Net cible non atteint";

}  // namespace remuvax

#endif  // REMUVAX_DRIVER_CODES_CALC_H_
