// The renderer's command line on its own: frame ranges are counted in 64 bits (a range may
// span every int), frame numbers at the ends of the int range name their files, and the
// farm's options (thread counts, resumed renders, printed frame lists) are read or refused.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "host/HostError.h"
#include "host/RenderCommandLine.h"
#include "host/RenderThreads.h"
#include "tests/support/CaseNames.h"

namespace {

// Each case gives the text of --frames and the first frame, last frame and frame count it must
// yield; all three are long long so the EveryInt count of 4294967296 fits.
struct RangeCase {
  const char *name;
  const char *frames;
  long long first;
  long long last;
  long long count;
};

// Counts are inclusive: "-3-2" runs from -3 to 2, so 6 frames, and its leading "-" is a sign, not
// the range dash; EveryInt is INT_MAX - INT_MIN + 1 = 2^32, one more than an unsigned 32-bit value
// can hold.
const RangeCase kRanges[] = {
    {"OneFrame", "7-7", 7, 7, 1},
    {"NegativeStart", "-3-2", -3, 2, 6},
    {"EndsAtTheLargestInt", "2147483646-2147483647", INT_MAX - 1, INT_MAX, 2},
    {"EveryInt", "-2147483648-2147483647", INT_MIN, INT_MAX, 4294967296LL},
};

class FrameRanges : public ::testing::TestWithParam<RangeCase> {};

TEST_P(FrameRanges, AreCountedIn64Bits) {
  const RangeCase &c = GetParam();
  // The output is a %04d pattern because a range given with a plain file name is refused (see
  // "frame list without a pattern").
  const ofxhost::RenderRequest request =
      ofxhost::parseRenderCommandLine({"bundle", "--frames", c.frames, "--output", "out.%04d.exr"});
  EXPECT_EQ(request.frames.first(), c.first);
  EXPECT_EQ(request.frames.last(), c.last);
  EXPECT_EQ(request.frames.count(), c.count);
}

INSTANTIATE_TEST_SUITE_P(Ranges, FrameRanges, ::testing::ValuesIn(kRanges),
                         [](const ::testing::TestParamInfo<RangeCase> &info) { return std::string(info.param.name); });

TEST(FramePaths, NameTheEndsOfTheIntRange) {
  // Numbers wider than the pattern keep all their digits, including the ten digits of INT_MIN
  // after its sign.
  EXPECT_EQ(ofxhost::pathForFrame("f.%04d.exr", INT_MAX), "f.2147483647.exr");
  EXPECT_EQ(ofxhost::pathForFrame("f.%04d.exr", INT_MIN), "f.-2147483648.exr");
  // Four digits follow the minus sign, where printf's %04d would count the sign in the width and
  // give "-005".
  EXPECT_EQ(ofxhost::pathForFrame("f.%04d.exr", -5), "f.-0005.exr");
  EXPECT_EQ(ofxhost::pathForFrame("f.%d.exr", 0), "f.0.exr");
}

struct OptionErrorCase {
  const char *name;
  std::vector<std::string> arguments;  // after the bundle
  std::string message;
};

// Every argument list here is refused; the whole message is compared, so any change to an error
// text must be made here too.
const OptionErrorCase kOptionErrors[] = {
    {"threads zero",
     {"--threads", "0", "--output", "a.exr"},
     "--threads expects a whole number from 1 to 256, got '0'"},
    {"threads too many",
     {"--threads", "257", "--output", "a.exr"},
     "--threads expects a whole number from 1 to 256, got '257'"},
    {"threads not a number",
     {"--threads", "four", "--output", "a.exr"},
     "--threads expects a whole number from 1 to 256, got 'four'"},
    {"threads without a value", {"--output", "a.exr", "--threads"}, "--threads needs a value"},
    {"frame list without a pattern",
     {"--frames", "1,3", "--output", "a.exr"},
     "--output needs a frame pattern such as out.%04d.exr to render a range"},
    {"bad frame list",
     {"--frames", "1-4,x", "--output", "a.%d.exr"},
     "--frames entry 'x' is not a frame, FIRST-LAST or FIRST-LASTxSTEP (as in 7, 1-100, 1-100x2)"},
    {"empty frame list", {"--frames", "", "--output", "a.%d.exr"}, "--frames list is empty"},
    {"printing frames of no list",
     {"--print-frames", "--output", "a.%d.exr"},
     "--print-frames needs --frame or --frames"},
};

class OptionErrors : public ::testing::TestWithParam<OptionErrorCase> {};

TEST_P(OptionErrors, AreRefusedWithAClearMessage) {
  const OptionErrorCase &c = GetParam();
  std::vector<std::string> arguments{"bundle"};
  // The parser sees "bundle" first, just as in the other tests, so each case only lists what
  // follows it.
  arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
  try {
    ofxhost::parseRenderCommandLine(arguments);
    // Only HostError is caught; any other exception leaves the test through gtest's own handler
    // and fails it.
    FAIL() << "accepted";
  } catch (const ofxhost::HostError &e) {
    EXPECT_EQ(std::string(e.what()), c.message);
  }
}

INSTANTIATE_TEST_SUITE_P(Options, OptionErrors, ::testing::ValuesIn(kOptionErrors), testsupport::NameField());

TEST(FarmOptions, AreRead) {
  const ofxhost::RenderRequest request =
      ofxhost::parseRenderCommandLine({"bundle", "--frames", "1-10x3,20", "--skip-existing", "--threads", "3",
                                       "--print-frames", "--output", "f.%d.exr"});
  EXPECT_TRUE(request.skipExisting);
  EXPECT_TRUE(request.printFrames);
  EXPECT_EQ(request.threads, 3);
  EXPECT_EQ(request.frames.count(), 5);
  const ofxhost::RenderRequest plain = ofxhost::parseRenderCommandLine({"bundle", "--output", "f.exr"});
  EXPECT_FALSE(plain.skipExisting);
  EXPECT_FALSE(plain.printFrames);
  // Without --threads the count is 0, which leaves the choice of thread count to
  // chooseRenderThreads.
  EXPECT_EQ(plain.threads, 0);
}

// --threads wins; else Slurm's CPUs per task when it is a thread count; else the machine's (0).
struct ThreadCountCase {
  const char *name;
  int requested;
  const char *slurmCpusPerTask;  // null: unset
  // 0 means the machine chooses the thread count.
  unsigned int count;
  bool warns;
};

// A Slurm value is taken only as a whole number from 1 to 256, the bounds of --threads; zero, 257,
// empty, "2(x3)" and a number too big for 64 bits each fall back to 0 with a warning.
const ThreadCountCase kThreadCounts[] = {
    {"machine", 0, nullptr, 0, false},
    {"option", 6, nullptr, 6, false},
    {"option over slurm", 2, "8", 2, false},
    {"slurm", 0, "4", 4, false},
    {"slurm most", 0, "256", 256, false},
    {"slurm too many", 0, "257", 0, true},
    {"slurm zero", 0, "0", 0, true},
    {"slurm empty", 0, "", 0, true},
    {"slurm not a number", 0, "2(x3)", 0, true},
    {"slurm huge", 0, "99999999999999999999", 0, true},
};

class ThreadCounts : public ::testing::TestWithParam<ThreadCountCase> {};

TEST_P(ThreadCounts, FollowTheOptionThenSlurm) {
  const ThreadCountCase &c = GetParam();
  const ofxhost::RenderThreads threads = ofxhost::chooseRenderThreads(c.requested, c.slurmCpusPerTask);
  EXPECT_EQ(threads.count, c.count);
  // The warning is empty exactly when no warning is expected; it is printed on failure to show its
  // text.
  EXPECT_EQ(!threads.warning.empty(), c.warns) << threads.warning;
  if (c.warns) {
    // The warning quotes the variable's value, so a user can see what Slurm set.
    EXPECT_NE(threads.warning.find("SLURM_CPUS_PER_TASK='"), std::string::npos) << threads.warning;
  }
}

INSTANTIATE_TEST_SUITE_P(Counts, ThreadCounts, ::testing::ValuesIn(kThreadCounts), testsupport::NameField());

}  // namespace
