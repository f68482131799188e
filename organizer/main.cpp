// bastidy: with arguments the command-line mode, without them the
// full-screen program.
#include <string>
#include <vector>

#include "organizer/command_line.h"
#include "organizer/interactive.h"

int main(int argc, char** argv) {
  if (argc <= 1) return bastidy::RunInteractive();
  return bastidy::FinishStandardOutput(
      bastidy::RunCommandLine(std::vector<std::string>(argv + 1, argv + argc)));
}
