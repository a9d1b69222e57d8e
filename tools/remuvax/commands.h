// The commands of the remuvax host. Each takes the arguments after its name and returns the
// process exit status: 0 done, 1 failed, 2 wrong usage.
#ifndef REMUVAX_TOOLS_REMUVAX_COMMANDS_H_
#define REMUVAX_TOOLS_REMUVAX_COMMANDS_H_

#include <string>
#include <vector>

namespace remuvax::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

int CalcCommand(const std::vector<std::string>& args);

}  // namespace remuvax::cli

#endif  // REMUVAX_TOOLS_REMUVAX_COMMANDS_H_
