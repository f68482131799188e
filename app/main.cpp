// bastidy: with arguments the command-line mode, without them the
// full-screen program.
#include <string>
#include <vector>

#include "app/cli/command_line.h"
#include "app/fullscreen/interactive.h"
#include "platform/program_start.h"

int main(int argc, char** argv) {
  bastidy::KeepFreedMemory();
  std::vector<std::string> arguments = bastidy::ProgramArguments(argc, argv);
  if (arguments.empty()) return bastidy::RunInteractive();
  bastidy::PrepareStandardStreams();
  return bastidy::FinishStandardOutput(bastidy::RunCommandLine(arguments));
}
