// The bundle loads where the compositor runs, not only where it was built: it needs only the C
// library's parts and zlib at load time (the C++ runtime, the CUDA runtime, pugixml and
// tinyexr are inside it, hidden), carries no run path, and shows the host nothing but its two
// entry points. The renderer needs no CUDA runtime either. Both start, and the bundle renders
// on the CPU, with the CUDA toolkit's library folder out of reach of the dynamic loader.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "tests/portability/ElfDynamic.h"
#include "tests/support/Files.h"

namespace portability {
namespace {

const char kBundleBinary[] = EDGE_BLEED_BUNDLE "/Contents/Linux-x86-64/edge_bleed.ofx";

// The libraries every Linux system has: the C library's parts and zlib.
const std::set<std::string> kSystemLibraries = {
    "libc.so.6", "libm.so.6", "libdl.so.2", "libpthread.so.0", "librt.so.1", "ld-linux-x86-64.so.2", "libz.so.1"};

struct Outcome {
  int exitCode = -1;
  std::string output;  // standard output and error together
};

// Runs `arguments` with an environment that holds only PATH and HOME (no LD_LIBRARY_PATH, no
// LD_PRELOAD), and collects what it prints.
Outcome runClean(const std::vector<std::string> &arguments) {
  char folder[] = "/tmp/eb_portable_out_XXXXXX";
  const int fd = mkstemp(folder);
  if (fd < 0) return {};
  Outcome outcome;
  const pid_t child = fork();
  if (child == 0) {
    dup2(fd, 1);
    dup2(fd, 2);
    std::vector<char *> argv;
    for (const std::string &a : arguments) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    const std::string home = std::string("HOME=") + (std::getenv("HOME") ? std::getenv("HOME") : "/tmp");
    char path[] = "PATH=/usr/bin:/bin";
    char *env[] = {path, const_cast<char *>(home.c_str()), nullptr};
    execve(argv[0], argv.data(), env);
    _exit(127);
  }
  int status = 0;
  if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) outcome.exitCode = WEXITSTATUS(status);
  close(fd);
  outcome.output = testsupport::readFile(folder);
  unlink(folder);
  return outcome;
}

// The program's own loader started without its cache of library locations: only the system's
// default folders are searched, for the program and everything it loads later (the bundle),
// so a library in the CUDA toolkit's folder cannot be found however the machine is set up.
std::vector<std::string> withoutLoaderCache(const std::string &program, std::vector<std::string> arguments) {
  std::vector<std::string> command = {readElfDynamic(program).interpreter, "--inhibit-cache", program};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return command;
}

bool underToolkit(const std::string &path) {
  const std::string toolkit = CUDA_TOOLKIT_LIBRARY_DIR;
  return path.find("cuda") != std::string::npos || (!toolkit.empty() && path.rfind(toolkit, 0) == 0);
}

TEST(PortableBundle, NeedsOnlyTheCLibraryAndZlib) {
  const ElfDynamic bundle = readElfDynamic(kBundleBinary);
  ASSERT_FALSE(bundle.needed.empty());
  for (const std::string &library : bundle.needed) {
    EXPECT_EQ(kSystemLibraries.count(library), 1u) << kBundleBinary << " needs " << library;
  }
  EXPECT_EQ(bundle.runPaths, std::vector<std::string>{}) << "a run path means nothing on another machine";
}

TEST(PortableBundle, ShowsTheHostOnlyItsEntryPoints) {
  std::vector<std::string> exported = readElfDynamic(kBundleBinary).exportedSymbols;
  std::sort(exported.begin(), exported.end());
  EXPECT_EQ(exported, (std::vector<std::string>{"OfxGetNumberOfPlugins", "OfxGetPlugin"}));
}

TEST(PortableRenderer, NeedsNoCudaRuntime) {
  const ElfDynamic renderer = readElfDynamic(RENDER_TOOL);
  for (const std::string &library : renderer.needed) {
    EXPECT_EQ(library.find("libcudart"), std::string::npos) << RENDER_TOOL << " needs " << library;
  }
  for (const std::string &path : renderer.runPaths) EXPECT_FALSE(underToolkit(path)) << "run path " << path;
}

#ifdef CUDART_NEEDING_PROGRAM
// The launch used below really hides the toolkit: a program that needs the shared CUDA
// runtime cannot start under it.
TEST(PortableRenderer, TheCleanLaunchHidesTheToolkit) {
  const Outcome outcome = runClean(withoutLoaderCache(CUDART_NEEDING_PROGRAM, {}));
  EXPECT_NE(outcome.exitCode, 0) << outcome.output;
  EXPECT_NE(outcome.output.find("libcudart"), std::string::npos) << outcome.output;
}
#endif

TEST(PortableRenderer, RendersOnTheCpuWithTheToolkitOutOfReach) {
  const testsupport::TempFolder folder("eb_portable");
  const std::string clean = folder.file("clean.png");
  const std::string usual = folder.file("usual.png");
  auto renderTo = [](const std::string &output) {
    return std::vector<std::string>{EDGE_BLEED_BUNDLE,
                                    "--input",
                                    "Source=" EXAMPLES_DIR "/source.png",
                                    "--input",
                                    "Matte=" EXAMPLES_DIR "/matte.png",
                                    "--set",
                                    "mode=Mirror",
                                    "--quiet",
                                    "--output",
                                    output};
  };
  const Outcome outcome = runClean(withoutLoaderCache(RENDER_TOOL, renderTo(clean)));
  EXPECT_EQ(outcome.exitCode, 0) << outcome.output;
  // The same frame as a render launched the usual way.
  std::vector<std::string> command = {RENDER_TOOL};
  for (const std::string &a : renderTo(usual)) command.push_back(a);
  ASSERT_EQ(runClean(command).exitCode, 0);
  const std::string rendered = testsupport::readFile(clean);
  EXPECT_FALSE(rendered.empty());
  EXPECT_EQ(rendered, testsupport::readFile(usual));
}

}  // namespace
}  // namespace portability
