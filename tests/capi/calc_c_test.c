/* A host written in C: links libremuvax.so and computes a payslip of the fixture employer through
 * the C interface, tells payslips computed with errors from clean ones, then runs the queued batch
 * in a runner process that dies half-way and resumes it, tells "try later" from a failure while
 * another program writes the database, and counts a batch's payslips that waited in vain.
 * Arguments: the paths of two SQLite
 * databases holding the fixture employer, the second with item 4510's month list naming no month
 * and the item given to situations 101 and 103, whose payslips are then computed with errors.
 * Exit status: 0 passed, 1 failed. */
#define _POSIX_C_SOURCE 200809L

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include "remuvax.h"

static int failures = 0;

#define CHECK(cond)                                                            \
  do {                                                                         \
    if (!(cond)) {                                                             \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      ++failures;                                                              \
    }                                                                          \
  } while (0)

static int text_is(char* text, const char* expected) {
  int same = text != NULL && strcmp(text, expected) == 0;
  if (!same) fprintf(stderr, "  got \"%s\", expected \"%s\"\n", text ? text : "(null)", expected);
  remuvax_free(text);
  return same;
}

/* The reports of the engine on the last payslip: their number and the start of the first. */
static int reports_are(remuvax_calc* calc, int32_t expected, const char* first_start) {
  int32_t count = -1;
  char* first = NULL;
  int same = remuvax_GetSignalements(calc, &count, &first) == 0 && count == expected &&
             first != NULL && strncmp(first, first_start, strlen(first_start)) == 0 &&
             (first_start[0] != '\0' || first[0] == '\0');
  if (!same) {
    fprintf(stderr, "  reports: %d \"%s\", expected %d \"%s...\"\n", count,
            first ? first : "(null)", expected, first_start);
  }
  remuvax_free(first);
  return same;
}

static int64_t with_errors(remuvax_calc* calc) {
  int64_t count = -1;
  CHECK(remuvax_GetNbCalculesAvecErreurs(calc, &count) == 0);
  return count;
}

static int starts_with(char* text, const char* prefix) {
  int same = text != NULL && strncmp(text, prefix, strlen(prefix)) == 0;
  if (!same)
    fprintf(stderr, "  got \"%s\", expected a start \"%s\"\n", text ? text : "(null)", prefix);
  remuvax_free(text);
  return same;
}

/* The n-th field (from 1) of a record whose fields end with the character of code 1. */
static void field(const char* record, int n, char* out, size_t size) {
  const char* start = record;
  for (int i = 1; i < n && start != NULL; ++i) {
    start = strchr(start, '\1');
    if (start != NULL) ++start;
  }
  out[0] = '\0';
  if (start == NULL) return;
  const char* end = strchr(start, '\1');
  size_t len = end == NULL ? strlen(start) : (size_t)(end - start);
  if (len >= size) len = size - 1;
  memcpy(out, start, len);
  out[len] = '\0';
}

static void connection_text(char* out, size_t size, const char* database) {
  /* "¤" is U+00A4, two bytes in UTF-8. */
  snprintf(out, size, "%s\xC2\xA4rarazo\xC2\xA4rarazo\xC2\xA4sqlite", database);
}

/* Failures reach the host as results, never as a crash. */
static void failures_are_results(void) {
  CHECK(remuvax_SetSitu(NULL, 1) == -1);
  CHECK(remuvax_Calc(NULL, 0) == REMUVAX_CODE_ERREUR_EXECUTION);
  CHECK(remuvax_GetVersion(NULL) == NULL);
  CHECK(remuvax_calc_failure(NULL) == NULL);
  CHECK(remuvax_GetSignalements(NULL, NULL, NULL) == -1);
  CHECK(remuvax_GetNbCalculesAvecErreurs(NULL, NULL) == -1);
  CHECK(remuvax_GetEchecAttente(NULL, NULL, NULL) == -1);
  remuvax_calc_free(NULL);
  remuvax_free(NULL);

  remuvax_calc* calc = remuvax_calc_new();
  CHECK(calc != NULL);
  CHECK(remuvax_SetBaseDonnes(calc, "") == 9);
  CHECK(text_is(remuvax_calc_failure(calc),
                "L'indice n'appartient pas \xC3\xA0 la s\xC3\xA9lection"));
  CHECK(remuvax_SetBaseDonnes(calc, NULL) == 9);

  char* label = (char*)"untouched";
  double base = -1;
  CHECK(remuvax_GetLigneBulletin_V(calc, 101, NULL, &label, &base, NULL, NULL, NULL, NULL, NULL,
                                   NULL, NULL) == 9);
  CHECK(label == NULL);
  CHECK(remuvax_GetLigneBulletin_V(calc, 0, NULL, &label, &base, NULL, NULL, NULL, NULL, NULL, NULL,
                                   NULL) == 0);
  CHECK(text_is(label, ""));
  CHECK(base == 0);
  CHECK(text_is(remuvax_calc_failure(calc), ""));

  /* Slot 0 holds no line: every reader gives empty values, and every output may be asked for. */
  int16_t key = -1;
  char *article = NULL, *function = NULL, *position = NULL, *amount_type = NULL, *text_key = NULL;
  double start = -1, end = -1;
  int exceptional = -1;
  CHECK(remuvax_GetLigneBulletin(calc, 0, &key, &label, NULL, NULL, NULL, NULL, NULL, NULL,
                                 &article, &function) == 0);
  CHECK(key == 0);
  CHECK(text_is(label, "") & text_is(article, "") & text_is(function, ""));
  CHECK(remuvax_GetLigneBulletin_V_Per(calc, 0, &text_key, &label, &base, NULL, NULL, NULL, NULL,
                                       NULL, &article, &function, &start, &end, &position,
                                       &amount_type, &exceptional) == 0);
  CHECK(start == 0 && end == 0 && exceptional == 0);
  CHECK(text_is(text_key, "") & text_is(label, "") & text_is(article, "") & text_is(function, "") &
        text_is(position, "") & text_is(amount_type, ""));

  CHECK(remuvax_ChargeElus(calc) == 0);
  int16_t exception = 0;
  CHECK(remuvax_IsExceptionTaux(calc, 0, &exception) == 0 && exception == 0);
  remuvax_calc_free(calc);
}

/* The version macros agree with each other and with the library the host runs on. */
static void version(remuvax_calc* calc) {
  char numbers[32];
  snprintf(numbers, sizeof numbers, "%d.%d.%d", REMUVAX_VERSION_MAJOR, REMUVAX_VERSION_MINOR,
           REMUVAX_VERSION_PATCH);
  CHECK(strcmp(numbers, REMUVAX_VERSION) == 0);
  CHECK(REMUVAX_VERSION_NUMBER ==
        REMUVAX_VERSION_MAJOR * 10000 + REMUVAX_VERSION_MINOR * 100 + REMUVAX_VERSION_PATCH);
#if REMUVAX_VERSION_NUMBER < 40200
  CHECK(!"a preprocessor test of the version number");
#endif
  CHECK(starts_with(remuvax_GetVersion(calc), REMUVAX_VERSION " "));
}

static void settings_and_queries(remuvax_calc* calc) {
  version(calc);
  char* log = remuvax_GetNomFichierLog(calc);
  CHECK(log != NULL && strstr(log, "Qir_Remuvax.log") != NULL);
  remuvax_free(log);
  CHECK(remuvax_SetNiveauTrace(calc, 1) == 0);

  /* Before any payslip: no line, and GetBulletin refuses with empty texts. */
  int16_t count = -1;
  CHECK(remuvax_GetNbLignesBulletin(calc, &count) == 0 && count == 0);
  CHECK(remuvax_GetNbLignesMessage(calc, &count) == 0 && count == 0);
  CHECK(reports_are(calc, 0, ""));
  CHECK(with_errors(calc) == 0);
  CHECK(remuvax_SetSitu(calc, 101) == 0);
  int32_t situ = 0;
  char *lines = NULL, *totals = NULL, *extra = NULL;
  CHECK(remuvax_GetBulletin(calc, &situ, &lines, &totals, &extra) == 0);
  CHECK(situ == 101);
  CHECK(text_is(lines, "") & text_is(totals, "") & text_is(extra, ""));
  CHECK(starts_with(remuvax_GetMessageErreur(calc), "Erreur le bulletin n'a pas"));
}

static void computes_a_payslip(remuvax_calc* calc) {
  CHECK(remuvax_SetPeriod(calc, 2606) == 0);
  CHECK(remuvax_SetSitu(calc, 101) == 0);
  int16_t code = remuvax_Calc(calc, 0);
  char* message = remuvax_GetMessageErreur(calc);
  if (code != 0) fprintf(stderr, "  Calc: %d %s\n", code, message ? message : "(null)");
  remuvax_free(message);
  CHECK(code == 0);
  CHECK(reports_are(calc, 0, ""));

  int16_t count = -1;
  CHECK(remuvax_GetNbLignesBulletin(calc, &count) == 0 && count >= 0);
  for (int16_t i = 1; i <= count; ++i) {
    char* key = NULL;
    char* label = NULL;
    CHECK(remuvax_GetLigneBulletin_V(calc, i, &key, &label, NULL, NULL, NULL, NULL, NULL, NULL,
                                     NULL, NULL) == 0);
    CHECK(key != NULL && label != NULL);
    remuvax_free(key);
    remuvax_free(label);
  }

  /* The totals record: establishment 3, June 2026. */
  int32_t situ = 0;
  char *lines = NULL, *totals = NULL, *extra = NULL;
  CHECK(remuvax_GetBulletin(calc, &situ, &lines, &totals, &extra) == 0);
  CHECK(situ == 101);
  if (totals != NULL) {
    char value[64];
    field(totals, 1, value, sizeof value);
    CHECK(strcmp(value, "3") == 0);
    field(totals, 2, value, sizeof value);
    CHECK(strcmp(value, "2026") == 0);
    field(totals, 3, value, sizeof value);
    CHECK(strcmp(value, "06") == 0);
  }
  CHECK(lines != NULL && (count > 0) == (lines[0] != '\0'));
  remuvax_free(lines);
  remuvax_free(totals);
  remuvax_free(extra);

  /* The message count says whether there is a message to read: a host reading lines 1 to the
   * count reads the comment exactly when there is one. */
  CHECK(remuvax_GetNbLignesMessage(calc, &count) == 0);
  char* comment = NULL;
  CHECK(remuvax_GetLigneMessage(calc, 1, &comment) == 0 && comment != NULL);
  CHECK(count == (comment != NULL && comment[0] != '\0' ? 1 : 0));
  remuvax_free(comment);

  /* The archived situation: refused by the employee test, which says why. */
  CHECK(remuvax_SetSitu(calc, 100) == 0);
  CHECK(remuvax_Calc(calc, 0) == REMUVAX_CODE_REFUS_TEST_AGENT);
  CHECK(text_is(remuvax_GetMessageErreur(calc), "Agent non calculable : archiv\xC3\xA9\r\n"));
  CHECK(remuvax_SetSitu(calc, 101) == 0);

  /* An unknown period, then a database that cannot be opened: negative codes with their texts. */
  CHECK(remuvax_SetPeriod(calc, 2699) == 0);
  CHECK(remuvax_Calc(calc, 0) == REMUVAX_CODE_ERREUR_PERIODE);
  CHECK(text_is(remuvax_GetMessageErreur(calc), "Erreur au chargement de la p\xC3\xA9riode!"));
}

/* A failed remuvax_Calc leaves no payslip behind it: after each failure the line count is 0, a
 * line reads empty, remuvax_GetBulletin gives three empty texts, the message count is 0, and none
 * of these reads replaces the failure's text, even when the situation asked for is not the one
 * computed before. Each failure follows a payslip computed on the same handle. */
static void no_payslip_after_a_failure(remuvax_calc* calc, const char* connection) {
  char nowhere[512];
  connection_text(nowhere, sizeof nowhere, "/nonexistent-folder/remuvax.db");
  const struct {
    const char* database; /* NULL: the fixture's */
    int16_t period;
    int32_t situ;
    int update;
    int16_t code;
  } failures_after_a_payslip[] = {
      {NULL, 2605, 101, 1, REMUVAX_CODE_PERIODE_FERMEE},
      {NULL, 2699, 101, 0, REMUVAX_CODE_ERREUR_PERIODE},
      {nowhere, 2606, 101, 0, REMUVAX_CODE_ERREUR_CONNEXION},
      {NULL, 2606, 999, 0, REMUVAX_CODE_ERREUR_AGENT},
  };
  for (size_t i = 0; i < sizeof failures_after_a_payslip / sizeof failures_after_a_payslip[0];
       ++i) {
    const int16_t expected = failures_after_a_payslip[i].code;
    CHECK(remuvax_SetBaseDonnes(calc, connection) == 0);
    CHECK(remuvax_SetPeriod(calc, 2606) == 0);
    CHECK(remuvax_SetSitu(calc, 101) == 0);
    CHECK(remuvax_Calc(calc, 0) == 0);
    int16_t count = -1;
    CHECK(remuvax_GetNbLignesBulletin(calc, &count) == 0 && count > 0);

    if (failures_after_a_payslip[i].database != NULL) {
      CHECK(remuvax_SetBaseDonnes(calc, failures_after_a_payslip[i].database) == 0);
    }
    CHECK(remuvax_SetPeriod(calc, failures_after_a_payslip[i].period) == 0);
    CHECK(remuvax_SetSitu(calc, failures_after_a_payslip[i].situ) == 0);
    const int16_t code = remuvax_Calc(calc, failures_after_a_payslip[i].update);
    if (code != expected) fprintf(stderr, "  Calc: %d, expected %d\n", code, expected);
    CHECK(code == expected);
    char* failure = remuvax_GetMessageErreur(calc);
    CHECK(failure != NULL && failure[0] != '\0');

    count = -1;
    CHECK(remuvax_GetNbLignesBulletin(calc, &count) == 0);
    if (count != 0) fprintf(stderr, "  after %d: %d lines\n", expected, count);
    CHECK(count == 0);
    char* label = NULL;
    double amount = -1;
    CHECK(remuvax_GetLigneBulletin_V(calc, 1, NULL, &label, NULL, NULL, &amount, NULL, NULL, NULL,
                                     NULL, NULL) == 0);
    CHECK(text_is(label, "") & (amount == 0));
    int32_t situ = 0;
    char *lines = NULL, *totals = NULL, *extra = NULL;
    CHECK(remuvax_GetBulletin(calc, &situ, &lines, &totals, &extra) == 0);
    CHECK(situ == failures_after_a_payslip[i].situ);
    CHECK(text_is(lines, "") & text_is(totals, "") & text_is(extra, ""));
    CHECK(remuvax_GetNbLignesMessage(calc, &count) == 0 && count == 0);
    char* message = NULL;
    CHECK(remuvax_GetLigneMessage(calc, 1, &message) == 0 && text_is(message, ""));
    CHECK(reports_are(calc, 0, ""));
    if (failure != NULL) CHECK(text_is(remuvax_GetMessageErreur(calc), failure));
    remuvax_free(failure);
  }
  CHECK(remuvax_SetBaseDonnes(calc, connection) == 0);
}

/* A payslip whose month list names no month is computed, and stored, with code 0 as a clean one
 * is: the host tells it by its report, which its comment also holds, in the order raised: the
 * salary item's comment, then the report of item 4510 computed after it; the next payslip's
 * reports are its own. */
static void tells_payslips_computed_with_errors(const char* errors) {
  static const char report[] =
      "Situation 101 : rubrique 4510 : la liste de mois \"MOIS=13\" ne contient aucun mois de 01 "
      "\xC3\xA0 12, la rubrique vaut 0";
  remuvax_calc* calc = remuvax_calc_new();
  CHECK(remuvax_SetBaseDonnes(calc, errors) == 0);
  CHECK(remuvax_SetPeriod(calc, 2606) == 0);
  for (int update = 0; update <= 1; ++update) {
    CHECK(remuvax_SetSitu(calc, 101) == 0);
    CHECK(remuvax_Calc(calc, update) == 0);
    CHECK(reports_are(calc, 1, report));
    char* comment = NULL;
    CHECK(remuvax_GetLigneMessage(calc, 1, &comment) == 0);
    const char* after = comment != NULL ? strstr(comment, report) : NULL;
    CHECK(after != NULL && after != comment && strcmp(after, report) == 0);
    CHECK(starts_with(comment, "Valeur de l'indice 100 = "));
    CHECK(remuvax_GetSignalements(calc, NULL, NULL) == 0);

    CHECK(remuvax_SetSitu(calc, 102) == 0);
    CHECK(remuvax_Calc(calc, update) == 0);
    CHECK(reports_are(calc, 0, ""));
  }
  /* A failure before the passes has no report, never the payslip's before it. */
  CHECK(remuvax_SetSitu(calc, 101) == 0);
  CHECK(remuvax_Calc(calc, 0) == 0 && reports_are(calc, 1, report));
  CHECK(remuvax_SetPeriod(calc, 2699) == 0);
  CHECK(remuvax_Calc(calc, 0) == REMUVAX_CODE_ERREUR_PERIODE);
  CHECK(reports_are(calc, 0, ""));
  remuvax_calc_free(calc);
}

struct progress {
  int calls;
  int16_t last_percentage;
  int32_t first_situation;
  int16_t first_code;
  int die_after; /* > 0: the runner process ends at once after that many situations */
};

static void on_progress(int16_t pourcent, int32_t id_situ, int16_t code, void* user_data) {
  struct progress* p = (struct progress*)user_data;
  if (p->calls == 0) {
    p->first_situation = id_situ;
    p->first_code = code;
  }
  ++p->calls;
  p->last_percentage = pourcent;
  /* Dies as a killed runner does: no batch end, no clean-up; the system drops its lock. The exit
   * status says what it saw. */
  if (p->die_after > 0 && p->calls == p->die_after) {
    _exit(p->first_situation == 100 && p->first_code == REMUVAX_CODE_REFUS_TEST_AGENT ? 40 : 41);
  }
}

/* The fixture's queued batch (2): five situations, the archived one (100) refused by the employee
 * test, 101 and 103 computed with errors. A runner process takes the due batch and dies after two
 * situations; the batch is then left running, so no batch is due, and the host resumes it by its
 * id: the batch's payslips computed with errors are the dead runner's (101) and the resume's
 * (103). */
#define QUEUED_BATCH 2

static void runs_the_due_batch(const char* connection) {
  fflush(NULL);
  pid_t runner = fork();
  if (runner == 0) {
    remuvax_calc* calc = remuvax_calc_new();
    struct progress p = {0, -1, 0, 0, 2};
    if (calc == NULL || remuvax_SetBaseDonnes(calc, connection) != 0 ||
        remuvax_SetProgressCallback(calc, on_progress, &p) != 0) {
      _exit(42);
    }
    remuvax_CalcBatch(calc);
    _exit(43); /* the batch ended: the runner did not die */
  }
  CHECK(runner > 0);
  int status = 0;
  CHECK(waitpid(runner, &status, 0) == runner);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 40) fprintf(stderr, "  runner: %d\n", status);
  CHECK(WIFEXITED(status) && WEXITSTATUS(status) == 40);

  remuvax_calc* calc = remuvax_calc_new();
  CHECK(remuvax_SetBaseDonnes(calc, connection) == 0);
  int32_t id = -1;
  CHECK(remuvax_GetIdBatch(calc, &id) == 0 && id == 0);

  /* Nothing is due: 2, as for a finished batch, but no batch was read. */
  struct progress p = {0, -1, 0, 0, 0};
  CHECK(remuvax_SetProgressCallback(calc, on_progress, &p) == 0);
  CHECK(remuvax_CalcBatch(calc) == REMUVAX_CODE_BATCH_TERMINE);
  CHECK(remuvax_GetIdBatch(calc, &id) == 0 && id == 0);
  CHECK(p.calls == 0);
  CHECK(with_errors(calc) == 0);

  /* The resume computes the three situations the dead runner did not record, and ends the batch. */
  int16_t code = remuvax_ReprendIdBatch(calc, QUEUED_BATCH);
  if (code != REMUVAX_CODE_BATCH_TERMINE) {
    char* message = remuvax_GetMessageErreur(calc);
    fprintf(stderr, "  ReprendIdBatch: %d %s\n", code, message ? message : "(null)");
    remuvax_free(message);
  }
  CHECK(code == REMUVAX_CODE_BATCH_TERMINE);
  CHECK(remuvax_GetIdBatch(calc, &id) == 0 && id == QUEUED_BATCH);
  CHECK(p.calls == 3 && p.last_percentage == 100);
  CHECK(p.first_situation != 100);
  CHECK(with_errors(calc) == 2);

  /* An ended batch is not resumed, and it is still the batch read. */
  CHECK(remuvax_ReprendIdBatch(calc, QUEUED_BATCH) == REMUVAX_CODE_BATCH_ERREUR_DEBUT);
  CHECK(remuvax_GetIdBatch(calc, &id) == 0 && id == QUEUED_BATCH);
  CHECK(p.calls == 3);
  CHECK(with_errors(calc) == 0);

  /* Batch ids are 32-bit: 40000 is looked for as it is, not as -25536; an id below 1 is refused
   * without a look at the database. */
  CHECK(remuvax_CalcIdBatch(calc, 40000) == REMUVAX_CODE_BATCH_ERREUR_LECTURE);
  CHECK(text_is(remuvax_GetMessageErreur(calc),
                "Erreur \xC3\xA0 la lecture du batch\r\nLe batch 40000 n'existe pas"));
  CHECK(remuvax_CalcIdBatch(calc, -25536) == REMUVAX_CODE_BATCH_ERREUR_LECTURE);
  CHECK(text_is(remuvax_GetMessageErreur(calc),
                "Erreur \xC3\xA0 la lecture du batch\r\nLe batch -25536 n'existe pas : un "
                "num\xC3\xA9ro de batch va de 1 \xC3\xA0 2147483647"));
  CHECK(remuvax_ReprendIdBatch(calc, 0) == REMUVAX_CODE_BATCH_ERREUR_LECTURE);
  CHECK(remuvax_GetIdBatch(calc, &id) == 0 && id == 0);

  /* Without a callback: nothing is due any more, and nothing is reported. */
  CHECK(remuvax_SetProgressCallback(calc, NULL, NULL) == 0);
  CHECK(remuvax_CalcBatch(calc) == REMUVAX_CODE_BATCH_TERMINE);
  CHECK(remuvax_GetIdBatch(calc, &id) == 0 && id == 0);
  CHECK(p.calls == 3);
  CHECK(remuvax_GetIdBatch(NULL, &id) == -1);

  /* A batch calculation that cannot connect reads no batch: the one read before is forgotten. */
  CHECK(remuvax_ReprendIdBatch(calc, QUEUED_BATCH) == REMUVAX_CODE_BATCH_ERREUR_DEBUT);
  char nowhere[512];
  connection_text(nowhere, sizeof nowhere, "/nonexistent-folder/remuvax.db");
  CHECK(remuvax_SetBaseDonnes(calc, nowhere) == 0);
  CHECK(remuvax_CalcBatch(calc) == REMUVAX_CODE_ERREUR_CONNEXION);
  CHECK(remuvax_GetIdBatch(calc, &id) == 0 && id == 0);
  remuvax_calc_free(calc);
}

/* Another program writing the database: the sqlite3 shell, in a transaction that holds the file's
 * write lock until end_writer ends it. */
struct writer {
  pid_t pid;
  FILE* in;
};

static int start_writer(struct writer* w, const char* database) {
  int to[2], from[2];
  if (pipe(to) != 0 || pipe(from) != 0) return 0;
  fflush(NULL);
  w->pid = fork();
  if (w->pid == 0) {
    if (dup2(to[0], 0) < 0 || dup2(from[1], 1) < 0) _exit(126);
    close(to[0]);
    close(to[1]);
    close(from[0]);
    close(from[1]);
    execlp("sqlite3", "sqlite3", database, (char*)NULL);
    _exit(127);
  }
  close(to[0]);
  close(from[1]);
  w->in = fdopen(to[1], "w");
  if (w->pid < 0 || w->in == NULL) return 0;
  fputs("BEGIN IMMEDIATE;\nSELECT 'held';\n", w->in);
  fflush(w->in);
  char said[8] = "";
  const ssize_t n = read(from[0], said, sizeof said - 1);
  close(from[0]);
  return n >= 4 && strncmp(said, "held", 4) == 0;
}

static void end_writer(struct writer* w) {
  if (w->in == NULL) return;
  fputs("ROLLBACK;\n", w->in);
  fclose(w->in);
  waitpid(w->pid, NULL, 0);
}

/* remuvax_GetEchecAttente after the last calculation: 1 for a wait that ran out, else 0, and the
 * batch's payslips that failed so. */
static int32_t wait_ran_out(remuvax_calc* calc, int64_t* payslips) {
  int32_t flag = -1;
  CHECK(remuvax_GetEchecAttente(calc, &flag, payslips) == 0);
  return flag;
}

/* SQLite's own calls, from the library the SQLite driver uses, opened by name: the host links
 * nothing of SQLite. Enough of them to give every connection opened afterwards a function that
 * fails as SQLite fails a statement another program kept waiting past its time-out (busy). */
typedef struct sqlite3 sqlite3;
typedef struct sqlite3_context sqlite3_context;
typedef struct sqlite3_value sqlite3_value;
static void (*sqlite_result_error_code)(sqlite3_context*, int);
static int (*sqlite_create_function)(sqlite3*, const char*, int, int, void*,
                                     void (*)(sqlite3_context*, int, sqlite3_value**),
                                     void (*)(sqlite3_context*, int, sqlite3_value**),
                                     void (*)(sqlite3_context*));

static void busy_function(sqlite3_context* context, int n, sqlite3_value** values) {
  (void)n;
  (void)values;
  sqlite_result_error_code(context, 5 /* SQLITE_BUSY */);
}

static int add_busy_function(sqlite3* db, char** error, const void* api) {
  (void)error;
  (void)api;
  return sqlite_create_function(db, "c_host_busy", 0, 1 /* SQLITE_UTF8 */, NULL, busy_function,
                                NULL, NULL);
}

static int find_sqlite_call(void* library, const char* name, void* call, size_t size) {
  void* found = dlsym(library, name);
  if (found != NULL) memcpy(call, &found, size);
  return found != NULL;
}

/* A batch whose payslip of situation 103 waits in vain while it stores, SQLite answering busy at
 * its lines: the batch goes on and ends, and the host counts that payslip apart, to compute again
 * later; the run itself stopped on no wait. */
static void counts_the_payslips_that_waited(const char* database) {
  void* library = dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_GLOBAL);
  int (*auto_extension)(void (*)(void)) = NULL;
  int (*open_database)(const char*, sqlite3**) = NULL;
  int (*exec)(sqlite3*, const char*, void*, void*, char**) = NULL;
  int (*close_database)(sqlite3*) = NULL;
  CHECK(library != NULL);
  if (library == NULL) return;
  const int found =
      find_sqlite_call(library, "sqlite3_result_error_code", &sqlite_result_error_code,
                       sizeof sqlite_result_error_code) &&
      find_sqlite_call(library, "sqlite3_create_function", &sqlite_create_function,
                       sizeof sqlite_create_function) &&
      find_sqlite_call(library, "sqlite3_auto_extension", &auto_extension, sizeof auto_extension) &&
      find_sqlite_call(library, "sqlite3_open", &open_database, sizeof open_database) &&
      find_sqlite_call(library, "sqlite3_exec", &exec, sizeof exec) &&
      find_sqlite_call(library, "sqlite3_close", &close_database, sizeof close_database);
  CHECK(found);
  if (!found) return;
  CHECK(auto_extension((void (*)(void))add_busy_function) == 0);
  sqlite3* db = NULL;
  CHECK(open_database(database, &db) == 0);
  CHECK(exec(db,
             "CREATE TRIGGER C_HOST_BUSY AFTER INSERT ON QIRGPLIGNES WHEN NEW.IDSITU = 103 "
             "BEGIN SELECT c_host_busy(); END; UPDATE QIRGPBATCH SET STATUT = 0 WHERE ID = 2",
             NULL, NULL, NULL) == 0);

  /* A new handle: its connection has the function. */
  remuvax_calc* calc = remuvax_calc_new();
  char text[4096];
  connection_text(text, sizeof text, database);
  CHECK(remuvax_SetBaseDonnes(calc, text) == 0);
  const int16_t code = remuvax_CalcIdBatch(calc, QUEUED_BATCH);
  if (code != REMUVAX_CODE_BATCH_TERMINE) {
    char* message = remuvax_GetMessageErreur(calc);
    fprintf(stderr, "  CalcIdBatch with a payslip kept waiting: %d %s\n", code,
            message ? message : "(null)");
    remuvax_free(message);
  }
  CHECK(code == REMUVAX_CODE_BATCH_TERMINE);
  int64_t payslips = -1;
  CHECK(wait_ran_out(calc, &payslips) == 0);
  if (payslips != 1) fprintf(stderr, "  payslips that waited in vain: %lld\n", (long long)payslips);
  CHECK(payslips == 1);
  remuvax_calc_free(calc);

  CHECK(exec(db, "DROP TRIGGER C_HOST_BUSY", NULL, NULL, NULL) == 0);
  close_database(db);
}

/* A payslip's store and a batch's claim that wait in vain for another program's write transaction
 * are "try later", which the host tells from a failure by remuvax_GetEchecAttente, whatever the
 * code: nothing is written, and once the other program is done both pass. The engine waits a
 * tenth of a second for the locked file (a template of its own configuration), not 15 s. */
static void tells_try_later(const char* database) {
  const char* temp = getenv("TEMP");
  const char* root_before = getenv("REMUVAX_ROOT");
  char root_saved[4096] = "";
  if (root_before != NULL) snprintf(root_saved, sizeof root_saved, "%s", root_before);
  char root[2048], dirs[2][4096], ini[4096];
  snprintf(root, sizeof root, "%s/rootXXXXXX", temp != NULL ? temp : "/tmp");
  CHECK(mkdtemp(root) != NULL);
  snprintf(dirs[0], sizeof dirs[0], "%s/QIRDRAN", root);
  snprintf(dirs[1], sizeof dirs[1], "%s/QIRDRAN/BIN32", root);
  snprintf(ini, sizeof ini, "%s/QIRDRAN/BIN32/QIRWWWSRV.INI", root);
  CHECK(mkdir(dirs[0], 0700) == 0 && mkdir(dirs[1], 0700) == 0);
  FILE* f = fopen(ini, "w");
  CHECK(f != NULL);
  if (f != NULL) {
    fputs("[qirpaie]\nDriverodbcSQLite=DRIVER=SQLite3;DATABASE=$BD;Timeout=100\n", f);
    fclose(f);
  }
  setenv("REMUVAX_ROOT", root, 1);

  remuvax_calc* calc = remuvax_calc_new();
  char text[4096];
  connection_text(text, sizeof text, database);
  CHECK(remuvax_SetBaseDonnes(calc, text) == 0);
  CHECK(remuvax_SetPeriod(calc, 2606) == 0);
  CHECK(remuvax_SetSitu(calc, 102) == 0);
  int64_t payslips = -1;
  CHECK(wait_ran_out(calc, &payslips) == 0 && payslips == 0);

  struct writer w = {0, NULL};
  CHECK(start_writer(&w, database));
  const int16_t code = remuvax_Calc(calc, 1);
  if (code >= 0) fprintf(stderr, "  Calc while another program writes: %d\n", code);
  CHECK(code < 0);
  CHECK(wait_ran_out(calc, &payslips) == 1 && payslips == 0);
  CHECK(remuvax_CalcIdBatch(calc, QUEUED_BATCH) == REMUVAX_CODE_BATCH_ERREUR_DEBUT);
  CHECK(wait_ran_out(calc, &payslips) == 1 && payslips == 0);
  /* A failure of another kind meanwhile is no wait: a batch that does not exist. */
  CHECK(remuvax_CalcIdBatch(calc, 77) == REMUVAX_CODE_BATCH_ERREUR_LECTURE);
  CHECK(wait_ran_out(calc, &payslips) == 0 && payslips == 0);
  end_writer(&w);

  CHECK(remuvax_Calc(calc, 1) == 0);
  CHECK(wait_ran_out(calc, NULL) == 0);
  remuvax_calc_free(calc);
  counts_the_payslips_that_waited(database);

  if (root_before != NULL) {
    setenv("REMUVAX_ROOT", root_saved, 1);
  } else {
    unsetenv("REMUVAX_ROOT");
  }
  CHECK(remove(ini) == 0 && rmdir(dirs[1]) == 0 && rmdir(dirs[0]) == 0 && rmdir(root) == 0);
}

static void connection_failure(void) {
  remuvax_calc* calc = remuvax_calc_new();
  char text[512];
  connection_text(text, sizeof text, "/nonexistent-folder/remuvax.db");
  CHECK(remuvax_SetBaseDonnes(calc, text) == 0);
  CHECK(remuvax_SetPeriod(calc, 2606) == 0);
  CHECK(remuvax_SetSitu(calc, 101) == 0);
  CHECK(remuvax_Calc(calc, 0) == REMUVAX_CODE_ERREUR_CONNEXION);
  CHECK(starts_with(remuvax_GetMessageErreur(calc), "Erreur de connexion \xC3\xA0 la base"));
  remuvax_calc_free(calc);
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: %s DATABASE ERRORS_DATABASE\n", argv[0]);
    return 2;
  }
  failures_are_results();

  remuvax_calc* calc = remuvax_calc_new();
  CHECK(calc != NULL);
  char text[4096], errors[4096];
  connection_text(text, sizeof text, argv[1]);
  connection_text(errors, sizeof errors, argv[2]);
  CHECK(remuvax_SetBaseDonnes(calc, text) == 0);
  settings_and_queries(calc);
  computes_a_payslip(calc);
  no_payslip_after_a_failure(calc, text);
  remuvax_calc_free(calc);
  tells_payslips_computed_with_errors(errors);
  runs_the_due_batch(errors);
  tells_try_later(argv[1]);
  connection_failure();

  if (failures > 0) {
    fprintf(stderr, "%d check(s) failed\n", failures);
    return 1;
  }
  printf("passed\n");
  return 0;
}
