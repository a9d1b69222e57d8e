// The command line's check of a connection's driver keyword. The engine reads a missing or unknown
// keyword as "SQLBase if its client file names the database, else Oracle" and fails later on a
// driver that is not there; the command line refuses such a keyword before anything connects.
#ifndef REMUVAX_TOOLS_REMUVAX_CONNEXION_CHECK_H_
#define REMUVAX_TOOLS_REMUVAX_CONNEXION_CHECK_H_

#include <string>
#include <vector>

namespace remuvax::tools {

// The keywords the command line accepts, in any case.
inline constexpr const char* kDriverKeywords = "sqlite, mysql, oracle or sqlbase";

// Why the fields of a connection text (base, user, password, driver, ...) cannot be used: a
// Latin-1 "¤" (the byte A4 alone, which the split does not see), no driver keyword, or one outside
// sqlite, mysql, oracle and sqlbase (named). "" when the keyword is one of the four.
std::string DriverKeywordProblem(const std::vector<std::string>& fields);

}  // namespace remuvax::tools

#endif  // REMUVAX_TOOLS_REMUVAX_CONNEXION_CHECK_H_
