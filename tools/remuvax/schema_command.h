// `remuvax schema`: prints the SQL script that creates the engine's tables in an empty database.
#ifndef REMUVAX_TOOLS_REMUVAX_SCHEMA_COMMAND_H_
#define REMUVAX_TOOLS_REMUVAX_SCHEMA_COMMAND_H_

namespace remuvax::tools {

// The arguments after "schema". Exit status: 0 printed, 1 stdout could not be written, 2 wrong
// arguments.
int SchemaCommand(int argc, char** argv);

}  // namespace remuvax::tools

#endif  // REMUVAX_TOOLS_REMUVAX_SCHEMA_COMMAND_H_
