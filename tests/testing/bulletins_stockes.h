// What the engine stores of a payslip, as comparable text, for tests that compare two stores of one
// situation (by engines racing, or by one engine after others against a fresh one): every column
// but the row ids, which differ from one run to the next.
#ifndef REMUVAX_TESTS_TESTING_BULLETINS_STOCKES_H_
#define REMUVAX_TESTS_TESTING_BULLETINS_STOCKES_H_

#include <map>
#include <string>
#include <vector>

#include "runtime/db/odbc.h"

namespace remuvax::testing {

// The rows of `table` that `where` selects, as sorted text, without the columns `sans`: the order
// rows come back in is not theirs. A row is one line "TABLE|COL=value|...", or with `par_cellule`
// one line per column after the key columns `cle`, "TABLE|KEY=k|COL=value", so that a difference
// names the cell.
std::string Lignes(Connection& cnx, const std::string& table, const std::string& where,
                   const std::vector<std::string>& sans, const std::vector<std::string>& cle = {},
                   bool par_cellule = false);

// Everything the engine stores of a situation's June payslip on the fixture employer: its lines,
// its totals of June and of the year to date (the month-0 row) cell by cell, its pay state, its
// follow-up rows and the engine's comment lines; every column but the row ids.
std::string Bulletin(Connection& cnx, int situ);
std::map<int, std::string> Bulletins(Connection& cnx, const std::vector<int>& situations);

// The lines of one text that the other lacks: "- " the reference's, "+ " the stored payslip's;
// "" when they hold the same lines.
std::string Ecarts(const std::string& stocke, const std::string& reference);

}  // namespace remuvax::testing

#endif  // REMUVAX_TESTS_TESTING_BULLETINS_STOCKES_H_
