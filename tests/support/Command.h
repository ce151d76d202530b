#pragma once
// Running a program the way a user types it, and keeping everything it printed.

#include <string>

namespace testsupport {

struct CommandResult {
  int exitCode = -1;   // -1 when the command could not be started or did not exit normally
  std::string output;  // standard output and standard error together
};

// Runs a shell command line with its standard error joined to its standard output.
CommandResult runCommand(const std::string& commandLine);

}  // namespace testsupport
