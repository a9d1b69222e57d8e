// `remuvax calc`: computes one payslip and prints it.
#ifndef REMUVAX_TOOLS_REMUVAX_CALC_COMMAND_H_
#define REMUVAX_TOOLS_REMUVAX_CALC_COMMAND_H_

#include <string>

namespace remuvax {
class Calc;
}

namespace remuvax::tools {

// The arguments after "calc". Exit status: 0 the payslip was computed (code 0 or more), 1 it was
// not (negative code, or an error of the engine), 2 wrong arguments.
int CalcCommand(int argc, char** argv);

// The computed lines as an aligned table: line, item, label, base, rate, employee and employer
// amounts; amounts with a point and two decimals, rates with three, zeros left blank. A control
// character in the item or the label (a tab, a line break) shows as a space: one row per line.
std::string PayslipTable(const Calc& calc);
// GetBulletin's three texts, each under its name, the end of a field shown as "|" and the end of
// a line record as a new line.
std::string PayslipStrings(Calc& calc);

}  // namespace remuvax::tools

#endif  // REMUVAX_TOOLS_REMUVAX_CALC_COMMAND_H_
