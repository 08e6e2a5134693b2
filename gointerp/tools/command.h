// Registry of the developer command's subcommands; each lives in its own file and registers itself.
#pragma once

#include <span>
#include <string_view>

namespace gointerp::tools {

// Runs a subcommand with the arguments after its name; returns the process exit code.
using CommandFn = int (*)(std::span<const char* const> args);

struct Command {
  std::string_view name;     // word after "gointerp"
  std::string_view summary;  // one line for the usage text
  CommandFn run;
};

// Adds a subcommand; call from a static initialiser in the subcommand's file.
bool RegisterCommand(Command command);

// Prints to standard error without iostreams.
void PrintError(std::string_view text);

}  // namespace gointerp::tools
