// The statement helpers the payslip writers share (agent_write.cc defines them).
#ifndef REMUVAX_EMPLOYEE_AGENT_WRITE_OUTILS_H_
#define REMUVAX_EMPLOYEE_AGENT_WRITE_OUTILS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/db/base_donnees.h"
#include "runtime/db/odbc.h"

namespace remuvax::ecriture {

// Runs a prepared command and reports its failure: a raised error, or an entry in the connection's
// error list. `rows` receives the rows affected.
[[nodiscard]] bool Run(BaseDonnees& db, Command& cmd, const std::string& trace, std::string& error,
                       int64_t* rows = nullptr);

// Whether every amount parameter fits its DECIMAL column; else `error` names the first that does
// not (both databases then fail alike).
bool AmountsFit(const Command& cmd, std::string& error);

// The column list of `table` as the database's catalogue gives it, in column order; read once per
// connection.
[[nodiscard]] bool ListeColonnes(BaseDonnees& db, const std::string& table,
                                 std::vector<std::string>& names);

// `libelle` cut to the `largeur` characters of its column; a label cut is logged at level 1 with
// the column, the item and the situation, and the whole label.
std::string LibelleCoupe(const std::string& libelle, size_t largeur, const std::string& colonne,
                         const std::string& rubrique, int32_t situ);

// Deletes the rows of `table` stored for the situation and period; false after a log line. `step`
// names the writer in the trace, `args` its arguments in the line of a raised error.
[[nodiscard]] bool SupprimePaie(BaseDonnees& db, const std::string& table, int32_t situ,
                                int16_t per, const std::string& step, const std::string& args);

// On a server with blocks of ids: takes `n` new ids of `table` (numbered within period `periode`,
// or over the whole table when it is negative) and leaves `id` on the one before the first, where
// a writer's numbering starts as it does from a largest id read. No row takes none. False when
// the block could not be taken, `cause` then saying why.
[[nodiscard]] bool ReserveIds(BaseDonnees& db, const std::string& table, int32_t periode, size_t n,
                              int64_t& id, std::string& cause);

// On a server with session locks (BlocsIds::Geres), first in the payslip's transaction: writes
// the situation's pay state `etat` for the period (inserting the row when missing). The row then
// stays locked until the transaction ends, which keeps two writers of the same situation one after
// the other (the second waits up to the row-lock wait) while other situations store at once; the
// driver's situation lock, taken before the load, already keeps whole payslips apart. False, with
// `error` set, when the statement failed; `attente` tells a wait that ran out from another failure.
[[nodiscard]] bool EcritEtatPaie(BaseDonnees& db, int32_t situ, int16_t per, int16_t etat,
                                 std::string& error, bool& attente);

// On such a server, in MajEtatEchec's transaction: locks the situation's pay-state row when there
// is one (waiting for an engine storing that situation), changing nothing. False after a log line.
[[nodiscard]] bool VerrouilleEtat(BaseDonnees& db, int32_t situ, int16_t per);

}  // namespace remuvax::ecriture

#endif  // REMUVAX_EMPLOYEE_AGENT_WRITE_OUTILS_H_
