/* remuvax.h: the C interface of the payroll engine, for hosts that cannot use its C++ classes.
 *
 * One handle stands for one calculation object. Each function remuvax_<Member> calls the member
 * of that name, in the order of the published interface; the one-payslip calculation keeps its
 * published name, remuvax_Calc. Added for hosts, beside them: the handle functions, the progress
 * callback, remuvax_ReprendIdBatch, remuvax_GetIdBatch, remuvax_GetNbCalculesAvecErreurs,
 * remuvax_GetEchecAttente and remuvax_GetSignalements.
 *
 * Conventions, for every function below:
 *  - Texts in and out are UTF-8, ended by a NUL character. An input text given as NULL reads as
 *    the empty text.
 *  - Every text the library returns, as a result or through a char** argument, is a fresh copy
 *    made with malloc: the caller owns it and releases it with remuvax_free. A text output is
 *    NULL when the call fails.
 *  - Any output pointer may be NULL when the caller does not want that value.
 *  - No C++ exception leaves the library. A call that fails returns its member's failure result:
 *      * functions returning int as a status: 0 on success; otherwise the engine's run-time error
 *        number (9 for a line number out of range, 13 for a type mismatch, ...) or -1 for a
 *        failure without a number (no handle, no memory);
 *      * the calculations (remuvax_Calc, remuvax_CalcBatch, remuvax_CalcIdBatch,
 *        remuvax_ReprendIdBatch):
 *        REMUVAX_CODE_ERREUR_EXECUTION (-99);
 *      * the Boolean queries: 0 (false);
 *      * the text queries: NULL.
 *    remuvax_calc_failure gives the description of the failure.
 *  - Amounts of the interface's fixed-point type (remuvax_cy) are whole numbers of ten-thousandths:
 *    12.5 is 125000. Dates are day numbers as doubles (day 0 is 30 December 1899, 0.5 is noon).
 *  - A handle is used by one thread at a time, and always by the thread that created it: the
 *    trace level, the log file and the last error text of the engine belong to that thread.
 *
 * Calling order: remuvax_SetBaseDonnes first (nothing connects before the first calculation),
 * then remuvax_SetPeriod and remuvax_SetSitu, optionally remuvax_SetNiveauTrace and
 * remuvax_SetTestAgent, then remuvax_Calc; then remuvax_GetSignalements (computed with errors or
 * not), the line and message accessors, remuvax_GetBulletin and remuvax_GetMessageErreur. A batch
 * runner calls remuvax_SetBaseDonnes, then remuvax_CalcBatch, remuvax_CalcIdBatch or
 * remuvax_ReprendIdBatch, and reads which batch ran with remuvax_GetIdBatch and how many of its
 * payslips were computed with errors with remuvax_GetNbCalculesAvecErreurs.
 *
 * The version of this interface is known at compile time from remuvax_c_version.h, included
 * below: REMUVAX_VERSION_MAJOR, REMUVAX_VERSION_MINOR and REMUVAX_VERSION_PATCH (whole numbers),
 * REMUVAX_VERSION ("4.2.0") and REMUVAX_VERSION_NUMBER (major x 10000 + minor x 100 + patch, for
 * "#if REMUVAX_VERSION_NUMBER >= 40200"); remuvax_GetVersion gives the library's at run time.
 */
#ifndef REMUVAX_H_
#define REMUVAX_H_

#include <stdint.h>

#include "remuvax_c_version.h"

#if defined(__GNUC__)
#define REMUVAX_API __attribute__((visibility("default")))
#else
#define REMUVAX_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct remuvax_calc remuvax_calc;

/* Fixed-point amount: ten-thousandths. */
typedef int64_t remuvax_cy;

/* ---- Handle and texts ------------------------------------------------------------------------ */

/* A new calculation object (starts the log, reads the configuration); NULL when it cannot be
 * created. */
REMUVAX_API remuvax_calc* remuvax_calc_new(void);
/* Releases the object and its connection. NULL is allowed. */
REMUVAX_API void remuvax_calc_free(remuvax_calc* calc);
/* Releases a text returned by the library. NULL is allowed. */
REMUVAX_API void remuvax_free(char* text);
/* What made the last failed call on this handle fail ("" when the last call succeeded); for a
 * run-time error of the engine, its French description. */
REMUVAX_API char* remuvax_calc_failure(const remuvax_calc* calc);

/* ---- Settings and queries -------------------------------------------------------------------- */

/* Connection text "base¤user¤password¤driver[¤host¤port]" ("¤" is U+00A4 in UTF-8; host and port
 * are read for the "mysql" driver only). The driver keyword is sqlite, mysql, oracle or sqlbase,
 * in any case; without one of them the engine takes SQLBase when a SQLBase client file SQL.INI
 * names the database, else Oracle. An empty text fails (error 9). Does not connect. */
REMUVAX_API int remuvax_SetBaseDonnes(remuvax_calc* calc, const char* sNomBase);
/* The situation (employee) the next remuvax_Calc computes; also turns the employee test on. */
REMUVAX_API int remuvax_SetSitu(remuvax_calc* calc, int32_t IdSitu);
/* The pay period the next remuvax_Calc computes. */
REMUVAX_API int remuvax_SetPeriod(remuvax_calc* calc, int16_t IdPeriod);
/* The trace level of the log file, 0 (errors only) to 3 (the most detail), for every
 * handle of the calling thread. */
REMUVAX_API int remuvax_SetNiveauTrace(remuvax_calc* calc, int16_t nNiveauTrace);
/* The path of the log file the engine writes on this thread. */
REMUVAX_API char* remuvax_GetNomFichierLog(remuvax_calc* calc);
/* The library's version at run time, "major.minor.patch" followed by its description. */
REMUVAX_API char* remuvax_GetVersion(remuvax_calc* calc);
/* The last error text of the engine ("" after a successful calculation). Lines are separated by
 * CR LF. The text of a failure the calculation found once it had begun with the period open ends
 * with CR LF, which a host trims: -21 of a closed period, -60, -3, -6, -7, -8, -4000, -5000, and
 * -99 of a statement that failed. The others end with their last word: -20, -30, -40, -100, -1000,
 * -1001, the writing's codes (-21 of the writer's refusal, -23 to -28), the batch codes, and -99 of
 * a run-time error, which its description ends. */
REMUVAX_API char* remuvax_GetMessageErreur(remuvax_calc* calc);
/* Preloads the reference data of a period: 1 loaded, 0 not. */
REMUVAX_API int remuvax_ChargeGlobal(remuvax_calc* calc, int16_t pIdPeriode);
/* Kept for the interface's sake: does nothing and returns 0. */
REMUVAX_API int remuvax_LireRUBTabPC(remuvax_calc* calc, int16_t nPC, int16_t NoRubrique);

/* ---- Calculations ---------------------------------------------------------------------------- */

/* The codes the calculations return. remuvax_Calc: */
#define REMUVAX_CODE_SUCCES 0
#define REMUVAX_CODE_ERREUR_CONNEXION (-1000)
/* The session set-up failed, or the database's script version could not be read. */
#define REMUVAX_CODE_ERREUR_INIT_CONNEXION (-1001)
#define REMUVAX_CODE_ERREUR_PERIODE (-20)
#define REMUVAX_CODE_PERIODE_FERMEE (-21)
/* A later month of the same establishment and year already holds a stored payslip of the
 * situation: the year to date of this month would count it. Nothing is written, not even a pay
 * state; remuvax_GetMessageErreur names the later period and what to do. */
#define REMUVAX_CODE_MOIS_ULTERIEUR_CALCULE (-22)
#define REMUVAX_CODE_ERREUR_ETABLISSEMENT (-30)
#define REMUVAX_CODE_ERREUR_RUBRIQUES (-40)
/* Loading the employee failed, or a run-time error stopped the writing of the payslip. */
#define REMUVAX_CODE_ERREUR_AGENT (-100)
/* The employee test refused the calculation; no pay state is written. remuvax_GetMessageErreur
 * gives the test's reason: "Agent non calculable : archivé", "... : interdit de calcul" or
 * "... : déjà mandaté", followed by CR LF. */
#define REMUVAX_CODE_REFUS_TEST_AGENT (-60)
/* Entered variables or sickness allowances not loaded, or a TPP item of another category. */
#define REMUVAX_CODE_ERREUR_VARIABLES (-3)
#define REMUVAX_CODE_ERREUR_ABSENCES (-6)
/* No withholding rate where one is due, or nothing to pay. */
#define REMUVAX_CODE_AGENT_NON_CALCULABLE (-7)
/* A target net pay still missed after the run cap. */
#define REMUVAX_CODE_NET_CIBLE_NON_ATTEINT (-8)
/* A run-time failure of the calculation itself; also any calculation call that failed here. */
#define REMUVAX_CODE_ERREUR_EXECUTION (-99)
/* A run-time error stopped the contributions pass, or the lower pass. */
#define REMUVAX_CODE_ERREUR_PASSE_CHARGES (-4000)
#define REMUVAX_CODE_ERREUR_PASSE_BAS (-5000)
/* Writing the payslip (with bMiseAJour): negative, nothing of it was stored; 29 and 30, stored
 * without its comment or without the situation snapshot. */
#define REMUVAX_CODE_MAJ_AGENT_REFUS (-21)
#define REMUVAX_CODE_MAJ_AGENT_ERREUR_SUPPRESSION_CUMUL (-23)
#define REMUVAX_CODE_MAJ_AGENT_ERREUR_SUPPRESSION_LIGNES (-24)
#define REMUVAX_CODE_MAJ_AGENT_ERREUR_INSERTION_LIGNES (-25)
#define REMUVAX_CODE_MAJ_AGENT_ERREUR_INSERTION_CUMULS (-26)
#define REMUVAX_CODE_MAJ_AGENT_ERREUR_ETAT (-27)
#define REMUVAX_CODE_MAJ_AGENT_ERREUR_ETAT_SUIVI (-28)
#define REMUVAX_CODE_MAJ_AGENT_ERREUR_COMMENTAIRE 29
#define REMUVAX_CODE_MAJ_AGENT_ERREUR_HISTORIQUE 30
/* remuvax_CalcBatch, remuvax_CalcIdBatch and remuvax_ReprendIdBatch (and -1000, -1001 for the
 * connection): */
#define REMUVAX_CODE_BATCH_TERMINE 2 /* also: no batch was due (remuvax_GetIdBatch gives 0) */
#define REMUVAX_CODE_BATCH_ANNULE 3
#define REMUVAX_CODE_BATCH_ERREUR_LECTURE (-50)
#define REMUVAX_CODE_BATCH_ERREUR_DEBUT (-51)
/* The reference data could not be preloaded, or the end status could not be written: a batch whose
 * every situation is recorded then stays running (STATUT 1), and remuvax_ReprendIdBatch ends it. */
#define REMUVAX_CODE_BATCH_ERREUR_CHARGEMENT (-52)
#define REMUVAX_CODE_BATCH_ERREUR_LISTE (-53)
/* remuvax_ReprendIdBatch: a live runner holds the batch, or the database cannot tell whether one
 * does (Oracle, SQLBase), or the batch could not be taken back (the database's answer in the
 * message; the batch is left as it was). */
#define REMUVAX_CODE_BATCH_ERREUR_REPRISE (-54)

/* One payslip of the situation and period set before; with bMiseAJour non-zero it is written to
 * the database. 0 (or 29, 30) on success, a negative REMUVAX_CODE_* otherwise:
 * remuvax_GetMessageErreur says why, and the results below hand over no payslip. */
REMUVAX_API int16_t remuvax_Calc(remuvax_calc* calc, int bMiseAJour);
/* Runs the oldest waiting batch (QIRGPBATCH.STATUT 0) whose start date and hour have come,
 * computing and storing the payslip of each of its situations: 2 finished or no batch due (tell
 * them apart with remuvax_GetIdBatch), 3 cancelled, negative on failure. */
REMUVAX_API int16_t remuvax_CalcBatch(remuvax_calc* calc);
/* Runs batch pIdBatch, whatever its start date, as remuvax_CalcBatch runs the batch it finds: only
 * a waiting batch is run (-51 otherwise). Batch ids are 32-bit, 1 to 2147483647, as in
 * remuvax_ReprendIdBatch and remuvax_GetIdBatch; an id below 1 is refused with
 * REMUVAX_CODE_BATCH_ERREUR_LECTURE (-50) without reading the database. */
REMUVAX_API int16_t remuvax_CalcIdBatch(remuvax_calc* calc, int32_t pIdBatch);
/* Resumes batch IdBatch, left running (STATUT 1) by a runner that died: computes only the
 * situations that runner did not record, keeps the recorded ones and the batch's log text, and
 * ends the batch as an uninterrupted run would (2, or 3 when cancelled). Refused with
 * REMUVAX_CODE_BATCH_ERREUR_REPRISE (-54) while a live runner holds the batch, and with
 * REMUVAX_CODE_BATCH_ERREUR_DEBUT (-51) for a batch that has ended; a waiting batch is run as
 * remuvax_CalcIdBatch runs it. A host finds the batches left running in QIRGPBATCH (STATUT 1):
 * resuming one that a live runner holds changes nothing. A resume never claims a running batch
 * anew nor clears what earlier runs recorded: a connection lost at its start gives -1000 and leaves
 * the batch as it was, for another resume. */
REMUVAX_API int16_t remuvax_ReprendIdBatch(remuvax_calc* calc, int32_t IdBatch);
/* *IdBatch: the batch the last batch calculation of this handle read (remuvax_CalcBatch,
 * remuvax_CalcIdBatch or remuvax_ReprendIdBatch), whatever its result; 0 when it read none: no
 * batch was due, the connection failed, or the batch asked for does not exist. 0 before any batch
 * calculation. */
REMUVAX_API int remuvax_GetIdBatch(remuvax_calc* calc, int32_t* IdBatch);
/* *nNbCalculesAvecErreurs: the payslips of that batch stored with a report of the engine (see
 * remuvax_GetSignalements): computed and stored, code 0 in the progress callback, but with errors.
 * On a resumed batch, those of the earlier runs too; 0 when the run read no batch, and before any
 * batch calculation. The batch's QIRGPBATCHAGENT.MESSAGE holds the first report of each. */
REMUVAX_API int remuvax_GetNbCalculesAvecErreurs(remuvax_calc* calc,
                                                 int64_t* nNbCalculesAvecErreurs);
/* Tells "try later" from a failure: a wait that ran out because another program kept the database
 * written past it (SQLite busy or locked, a row lock or a statement's time-out on a server), or
 * another engine kept the situation locked. Nothing of what it stopped was written; the same call
 * made again later may pass.
 * After remuvax_Calc: *bEchecAttente is 1 when the payslip (bMiseAJour non-zero) failed so while it
 * stored, whatever its code (-27, -25, ...); *nNbEchecsAttente is 0.
 * After a batch calculation: *bEchecAttente is 1 when the run stopped so at its start (its claim,
 * -51, the batch still waiting; a resume's start, the batch left as it was), and
 * *nNbEchecsAttente counts the payslips of this run that failed so while they stored: each is
 * recorded failed in QIRGPBATCHAGENT with its code, and the batch goes on; compute them again
 * later (remuvax_Calc with bMiseAJour, or a new batch of them). Those an earlier run of a resumed
 * batch recorded are not counted. 0 and 0 otherwise, and before any calculation. */
REMUVAX_API int remuvax_GetEchecAttente(remuvax_calc* calc, int32_t* bEchecAttente,
                                        int64_t* nNbEchecsAttente);
/* Called by the batch calculations after each situation, once its status and the batch's progress
 * are stored and before the cancellation flag is read: the percentage done (0 to 100), the
 * situation, its payslip code and the pointer given with the callback. It runs on the calling
 * thread, inside the batch call, and must not use the handle. */
typedef void (*remuvax_progress_fn)(int16_t pourcent, int32_t id_situ, int16_t code,
                                    void* user_data);
/* Sets the progress callback of the batch calculations; NULL removes it. */
REMUVAX_API int remuvax_SetProgressCallback(remuvax_calc* calc, remuvax_progress_fn callback,
                                            void* user_data);

/* ---- Results of the last payslip ------------------------------------------------------------- */

/* After a failed remuvax_Calc (a negative code) there is no payslip to read, never the one computed
 * before: the line count is 0, every line reads empty (key 0, empty texts, zeros), and
 * remuvax_GetBulletin gives three empty texts. Reading them leaves the failure's text, which
 * remuvax_GetMessageErreur returns, as it is. The message functions stay readable: they give what
 * the failed payslip itself reported (nothing when it failed before its passes began, as on a
 * closed or missing period, a failed connection or an employee not loaded). Codes 29 and 30 are
 * stored payslips, read as after 0. */

/* *nNbLigne: 1 when the last payslip has a message (its comment, which remuvax_GetLigneMessage
 * returns), 0 when it has none or before any payslip. A host reads lines 1 to this count. */
REMUVAX_API int remuvax_GetNbLignesMessage(remuvax_calc* calc, int16_t* nNbLigne);
/* The payslip's comment, whatever nNumLigne ("" when it has none). */
REMUVAX_API int remuvax_GetLigneMessage(remuvax_calc* calc, int16_t nNumLigne, char** sMessage);
/* Tells a payslip computed with errors from a clean one. *nNbSignalements: the number of reports
 * of the engine on the last payslip (a formula that cannot be evaluated, a month list naming no
 * month, a history month missing, an entry the engine could not take or pay...), and
 * *sPremierSignalement the first of them ("" when there is none). A payslip with a report is
 * computed, and stored with bMiseAJour, with code 0 (or 29, 30): its amounts are not to be trusted
 * before the catalogue or the data is corrected. The reports are also in the payslip's comment
 * (remuvax_GetLigneMessage), with the ordinary comments of the catalogue, which are no report.
 * After a failed remuvax_Calc, the failed payslip's reports; 0 and "" before any payslip. */
REMUVAX_API int remuvax_GetSignalements(remuvax_calc* calc, int32_t* nNbSignalements,
                                        char** sPremierSignalement);
/* *nNbLigne: the number of lines of the last payslip (0 before any, and after a failure). */
REMUVAX_API int remuvax_GetNbLignesBulletin(remuvax_calc* calc, int16_t* nNbLigne);
/* Line nNumLigne (1 to the count; 0 to 100 are readable, others fail with 9), values as computed,
 * before rounding. A pay-item key that is not a 16-bit whole number fails with 13: use
 * remuvax_GetLigneBulletin_V for such keys. */
REMUVAX_API int remuvax_GetLigneBulletin(remuvax_calc* calc, int16_t nNumLigne, int16_t* NRUBRIQUE,
                                         char** sLibelle, double* nBase, double* nTaux,
                                         double* nOuvrier, double* nPatron, double* nBasePatron,
                                         double* nTauxPatron, char** sARTICLE, char** sFONCTION);
/* The last payslip as three delimited texts. Every field, the last one included, ends with the
 * character of code 1; every line record of sLignesBulletin ends, after its last field, with the
 * character of code 2; the totals record and sAgents2 have no record end. Nothing is escaped, and
 * no field ever holds either character: one typed into a text (a label, a function) is handed
 * over as a space, while the database and the line accessors keep the text as it was typed.
 * Amounts are written with a point and two decimals, rates with three, whole numbers as digits,
 * dates as dd/mm/yyyy (empty for no date), flags as "Vrai" or "Faux", codes as "$" when empty.
 *
 * sLignesBulletin, one record of 17 fields per payslip line, in the payslip's order:
 *    1 order number, 2 pay item (its key), 3 label, 4 employee base, 5 employee rate,
 *    6 employee amount, 7 employer base, 8 employer rate, 9 employer amount, 10 start and
 *   11 end of the line's period (dates), 12 amount type, 13 exceptional-payment flag,
 *   14 position, 15 budget article (code), 16 function (code), 17 line number.
 *   A payslip without lines gives "".
 * sCumulsAgent, one record of 103 fields:
 *    1 the establishment's unit code, 2 the pay year (4 digits), 3 the pay month (2 digits),
 *    4 the majored index, 5 to 101 the cumulative cells 2 to 98 in order (columns C402 to
 *    C498), except field 34, which carries the taxable salary of the month (cell 204) in the
 *    place of cell 31, 102 the situation's calculation status code (IDCCAL) as a number,
 *    103 the NBI points.
 * sAgents2: "" or four amounts from the employee array after this payslip: element 20 less the
 *    deduction taken, element 15 (both 0 when the first is negative), element 13 less cell 23
 *    and element 14 less cell 25 (each at least 0).
 *
 * *IdSitu receives the situation set by remuvax_SetSitu. A refusal (no payslip, or one of another
 * situation) gives three empty texts and a status of 0: read remuvax_GetMessageErreur. After a
 * failed remuvax_Calc: three empty texts and a status of 0, and remuvax_GetMessageErreur still
 * gives the failure's text. */
REMUVAX_API int remuvax_GetBulletin(remuvax_calc* calc, int32_t* IdSitu, char** sLignesBulletin,
                                    char** sCumulsAgent, char** sAgents2);
/* The coded standing pay of the employee loaded last (the situation's TABLE2 digits) converted to
 * explicit standing elements: each record opens with the character of code 2 and holds source,
 * kind, item, amount, method and method value, separated by the character of code 1 (no field
 * ever holds either character); "" when there is no free standing element. */
REMUVAX_API char* remuvax_NouvelleBase(remuvax_calc* calc);
/* *result: -1 when the exception code is a rate exception, else 0. */
REMUVAX_API int remuvax_IsExceptionTaux(remuvax_calc* calc, int16_t exception, int16_t* result);
/* bTest 0 computes even an employee the employee test refuses (archived, forbidden, paid,
 * refused); non-zero applies the test, as remuvax_SetSitu does. */
REMUVAX_API int remuvax_SetTestAgent(remuvax_calc* calc, int bTest);
/* Kept for the interface's sake: they load nothing and return 0. Use remuvax_ChargeGlobal. */
REMUVAX_API int remuvax_ChargeRubriques(remuvax_calc* calc);
REMUVAX_API int remuvax_ChargeElus(remuvax_calc* calc);
REMUVAX_API int remuvax_ChargeParametres(remuvax_calc* calc);
/* Kept for the interface's sake: always "". */
REMUVAX_API char* remuvax_getNouvelleBase(remuvax_calc* calc);
/* As remuvax_GetLigneBulletin, with the pay-item key as text (a numeric key as its digits). */
REMUVAX_API int remuvax_GetLigneBulletin_V(remuvax_calc* calc, int16_t nNumLigne, char** NRUBRIQUE,
                                           char** sLibelle, double* nBase, double* nTaux,
                                           double* nOuvrier, double* nPatron, double* nBasePatron,
                                           double* nTauxPatron, char** sARTICLE, char** sFONCTION);
/* As remuvax_GetLigneBulletin_V, plus the line's period (dates), position, amount type and the
 * exceptional-payment flag (1 or 0). */
REMUVAX_API int remuvax_GetLigneBulletin_V_Per(remuvax_calc* calc, int16_t nNumLigne,
                                               char** NRUBRIQUE, char** sLibelle, double* nBase,
                                               double* nTaux, double* nOuvrier, double* nPatron,
                                               double* nBasePatron, double* nTauxPatron,
                                               char** sARTICLE, char** sFONCTION,
                                               double* dtPerDebut, double* dtPerFin, char** sPosRub,
                                               char** sTypeMontant, int* bVersExceptDSN);
/* Back pay of the family supplement and of index points. The amounts are read and written back in
 * place; nMethode is read from the input text and written back to *nMethodeOut (may be NULL when
 * not wanted). Their result in the interface is always empty, so it has no place here. */
REMUVAX_API int remuvax_CalculRappelSFT(remuvax_calc* calc, remuvax_cy* nbMois,
                                        remuvax_cy* nbEnfants, const char* nMethode,
                                        char** nMethodeOut);
REMUVAX_API int remuvax_CalculRappelPoints(remuvax_calc* calc, remuvax_cy* nbPoints,
                                           remuvax_cy* nbMois, const char* nMethode,
                                           char** nMethodeOut, remuvax_cy* vBaseRappelIR,
                                           remuvax_cy* vRappelHeuresPeriode,
                                           remuvax_cy* vRappelSFTPeriode);

#ifdef __cplusplus
}
#endif

#endif /* REMUVAX_H_ */
