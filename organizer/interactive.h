// The full-screen program, run when bastidy is started without arguments.
#pragma once

namespace bastidy {

// Runs the interactive program; returns the process exit status.
int RunInteractive();

}  // namespace bastidy
