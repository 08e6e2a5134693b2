// The gointerp developer command: dispatches to the registered subcommands.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "gointerp/tools/command.h"

namespace gointerp::tools {
namespace {

// Static initialisers in the subcommand files fill one shared list before main runs. main matches
// the first argument against that list and passes the remaining arguments on, and the subcommand's
// result becomes the exit code. A missing or unknown name prints the sorted list to standard error
// and yields 2.
std::vector<Command>& Commands() {
  // Built on first use, so registrations from other files work in whatever order their
  // initialisers run.
  static std::vector<Command> commands;
  return commands;
}

int Usage() {
  std::string text = "usage: gointerp <command> [arguments]\n\ncommands:\n";
  auto commands = Commands();
  std::sort(commands.begin(), commands.end(), [](const Command& a, const Command& b) { return a.name < b.name; });
  for (const Command& c : commands) {
    text += "  ";
    text += c.name;
    text.append(c.name.size() < 8 ? 8 - c.name.size() : 1, ' ');
    text += c.summary;
    text += '\n';
  }
  PrintError(text);
  return 2;
}

}  // namespace

bool RegisterCommand(Command command) {
  Commands().push_back(command);
  return true;
}

void PrintError(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
}

}  // namespace gointerp::tools

int main(int argc, char** argv) {
  using namespace gointerp::tools;
  if (argc < 2) return Usage();
  std::string_view name = argv[1];
  for (const Command& c : Commands()) {
    if (c.name == name) return c.run(std::span<const char* const>(argv + 2, static_cast<size_t>(argc - 2)));
  }
  PrintError("gointerp: unknown command \"" + std::string(name) + "\"\n");
  return Usage();
}
