// The commands of the remuvax host. Each takes the arguments after its name and returns the
// process exit status: 0 done, 1 failed, 2 wrong usage.
#ifndef REMUVAX_TOOLS_REMUVAX_COMMANDS_H_
#define REMUVAX_TOOLS_REMUVAX_COMMANDS_H_

#include <string>
#include <vector>

namespace remuvax {
class Calc;
}

namespace remuvax::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

int CalcCommand(const std::vector<std::string>& args);

// The computed lines as an aligned table: line, item, label, base, rate, employee and employer
// amounts; amounts with a point and two decimals, rates with three, zeros left blank.
std::string PayslipTable(const Calc& calc);
// GetBulletin's three texts, each under its name, the end of a field shown as "|" and the end of
// a line record as a new line.
std::string PayslipStrings(Calc& calc);

}  // namespace remuvax::cli

#endif  // REMUVAX_TOOLS_REMUVAX_COMMANDS_H_
