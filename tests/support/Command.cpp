/*
 * Runs commands through the shell while capturing their combined output, or forks a program
 * directly and leaves the waiting to the caller.
 */
#include "tests/support/Command.h"

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdio>

namespace testsupport {

CommandResult runCommand(const std::string& commandLine) {
  CommandResult result;
  const std::string command = commandLine + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  // If the shell cannot be started, the result keeps exitCode -1 and empty output.
  if (pipe == nullptr) return result;
  std::array<char, 4096> buffer;
  size_t n = 0;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) result.output.append(buffer.data(), n);
  const int status = pclose(pipe);
  // A command ended by a signal reports -1 rather than an exit status.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

int startProgram(const std::vector<std::string>& arguments) {
  const pid_t child = fork();
  // The parent returns here with the child's id, or with -1 if fork failed.
  if (child != 0) return child;
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(argv[0], argv.data());
  // This is reached only if execv fails; _exit leaves the child without running the parent's exit
  // handlers.
  _exit(127);
}

}  // namespace testsupport
