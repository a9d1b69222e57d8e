// `remuvax batch`: runs the oldest due batch of payslips (or a given one) with a progress display
// and a summary.
#ifndef REMUVAX_TOOLS_REMUVAX_BATCH_COMMAND_H_
#define REMUVAX_TOOLS_REMUVAX_BATCH_COMMAND_H_

namespace remuvax::tools {

// The arguments after "batch". Exit status: 0 the batch finished (or none was due), 1 the batch
// failed, 2 wrong arguments, 3 the batch was cancelled, or interrupted by SIGINT or SIGTERM and
// left to resume, 4 none was due but a batch is left running with no live runner.
int BatchCommand(int argc, char** argv);

}  // namespace remuvax::tools

#endif  // REMUVAX_TOOLS_REMUVAX_BATCH_COMMAND_H_
