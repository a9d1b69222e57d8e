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
bool Run(BaseDonnees& db, Command& cmd, const std::string& trace, std::string& error,
         int64_t* rows = nullptr);

// Whether every amount parameter fits its DECIMAL column; else `error` names the first that does
// not (both databases then fail alike).
bool AmountsFit(const Command& cmd, std::string& error);

// The column list of `table` as the database's catalogue gives it, in column order; read once per
// connection.
bool ListeColonnes(BaseDonnees& db, const std::string& table, std::vector<std::string>& names);

// Deletes the rows of `table` stored for the situation and period; false after a log line. `step`
// names the writer in the trace, `args` its arguments in the line of a raised error.
bool SupprimePaie(BaseDonnees& db, const std::string& table, int32_t situ, int16_t per,
                  const std::string& step, const std::string& args);

}  // namespace remuvax::ecriture

#endif  // REMUVAX_EMPLOYEE_AGENT_WRITE_OUTILS_H_
