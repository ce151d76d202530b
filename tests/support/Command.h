#pragma once
// Running a program the way a user types it, and keeping everything it printed.

#include <string>
#include <vector>

namespace testsupport {

struct CommandResult {
  int exitCode = -1;   // -1 when the command could not be started or did not exit normally
  std::string output;  // standard output and standard error together
};

// Runs a shell command line with its standard error joined to its standard output.
CommandResult runCommand(const std::string& commandLine);

// Starts a program (arguments[0] is its path) without a shell, with SIGINT and SIGTERM at their
// default actions, and returns its process id (-1 when it could not be forked). The caller
// waits for it.
int startProgram(const std::vector<std::string>& arguments);

}  // namespace testsupport
