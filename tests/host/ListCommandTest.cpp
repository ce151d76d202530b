// The plug-in listing, through the library call and through edge_bleed_render --list.
#include <sstream>
#include <string>

#include "host/ParamDescription.h"
#include "ProbeFixture.h"
#include "tests/support/Command.h"
#include "tests/support/Text.h"

namespace {

using testsupport::CommandResult;
using testsupport::contains;

// Runs the tool at RENDER_TOOL with the arguments appended after one space. They reach the shell
// unquoted and split on spaces.
CommandResult run(const std::string &arguments) {
  return testsupport::runCommand(std::string(RENDER_TOOL) + " " + arguments);
}

// printPluginList keeps listing after a plug-in fails but returns false at the end. The text is
// checked in separate pieces, so the unchecked lines (parameters #3, #4, #9 and #10, among others)
// can change without breaking this test.
TEST(ListCommand, PrintsPluginsContextsClipsAndParameters) {
  auto bundle = ofxhost::Bundle::open(probe::bundlePath());
  std::ostringstream out;
  EXPECT_FALSE(ofxhost::printPluginList(out, *bundle));  // the failing plug-ins make the listing fail
  const std::string text = out.str();
  // Each piece must appear verbatim, but their relative order is not checked. Flags print as 1 or
  // 0, strings are quoted, multi-value defaults are joined by ", ", and "-" marks a missing
  // default or parent.
  const char *expected[] = {
      "Plug-ins: 3\n",
      "Plug-in 0: com.test.hostprobe\n  version: 2.3\n  api: OfxImageEffectPluginAPI 1\n  label: Host Probe\n"
      "  grouping: Tests\n  contexts: OfxImageEffectContextFilter OfxImageEffectContextGeneral\n",
      "  context OfxImageEffectContextFilter:\n    clips:\n      Source optional=0 mask=0\n"
      "      Matte optional=1 mask=1\n      Output optional=0 mask=0\n    parameters:\n"
      "      #0 Main kind=page label=\"Main\" default=- parent=-\n"
      "      #1 grp kind=group label=\"Group\" default=- parent=-\n"
      "      #2 gain kind=double label=\"Gain\" default=1 parent=grp\n",
      "      #5 enabled kind=bool label=\"Enabled\" default=1 parent=-\n"
      "      #6 mode kind=choice label=\"Mode\" default=1 parent=-\n"
      "      #7 label kind=string label=\"Label\" default=\"hello\" parent=-\n"
      "      #8 tint kind=rgb label=\"Tint\" default=0.1, 0.2, 0.3 parent=-\n",
      "      #11 pos3 kind=double3d label=\"Position\" default=1, 2, 3 parent=-\n"
      "      #12 size kind=int2d label=\"Size\" default=4, 5 parent=-\n"
      "      #13 fill kind=pushbutton label=\"Fill options\" default=- parent=-\n",
      "kind=parametric label=\"Curve\" default=- parent=-\n  context OfxImageEffectContextGeneral:\n",
      "Plug-in 1: com.test.failing\n",
      "    describe in context failed: kOfxStatFailed\n",
      "Plug-in 2: com.test.unloadable\n  version: 1.0\n  api: OfxImageEffectPluginAPI 1\n  load failed: status "
      "42\n",
  };
  for (const char *part : expected) EXPECT_TRUE(contains(text, part)) << "missing:\n" << part << "\nin:\n" << text;
}

TEST(ListCommand, CommandLine) {
  const CommandResult listed = run(std::string("--list ") + probe::bundlePath());
  // The listing runs to the end, and the failures still turn into exit code 1.
  EXPECT_EQ(listed.exitCode, 1);  // two of the probe's plug-ins fail on purpose
  EXPECT_TRUE(contains(listed.output, "Plug-in 0: com.test.hostprobe\n"));
  EXPECT_TRUE(contains(listed.output, "#2 gain kind=double label=\"Gain\" default=1 parent=grp\n"));

  struct Case {
    const char *arguments;
    int exitCode;
    const char *output;
  };
  // Usage problems exit with 2 and --help with 0. A bundle that cannot be opened exits with 1 and
  // reports the same message Bundle::open throws, after "error: ".
  const Case cases[] = {
      {"", 2, "usage: edge_bleed_render --list <bundle>"},
      {"--help", 0, "usage: edge_bleed_render --list <bundle>"},
      {"--list", 2, "error: --list needs a bundle path\n"},
      {"--bogus x", 2, "error: unknown arguments: --bogus x\n"},
      {"--list /nonexistent/thing.ofx.bundle", 1,
       "error: No such bundle or plug-in binary: /nonexistent/thing.ofx.bundle\n"},
  };
  // Output is matched by containment, so the tool may print more than the expected text, such as
  // the rest of the usage.
  for (const Case &c : cases) {
    const CommandResult r = run(c.arguments);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.arguments;
    EXPECT_TRUE(contains(r.output, c.output)) << c.arguments << " gave:\n" << r.output;
  }
}

}  // namespace
