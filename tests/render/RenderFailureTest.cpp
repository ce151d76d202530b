// A GPU step of a frame that fails (an allocation, a copy, a launch, a pass) fails the render
// action with the status for the failure, instead of reporting the frame as rendered; the next
// frame renders again. Faults are injected into the bundle's CPU backend, so the statuses are
// the CPU ones: kOfxStatErrMemory for an allocation, kOfxStatFailed otherwise.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gpu/runtime/CpuRuntime.h"
#include "host/HostError.h"
#include "tests/render/support/RenderHarness.h"
#include "tests/render/support/TestPictures.h"

namespace render_test {
namespace {

using Site = gpu::CpuRuntime::FaultSite;

const OfxRectI kBounds{0, 0, 16, 12};
// What a new output picture holds before the effect writes it.
constexpr float kUnwritten = 0.25f;

struct FailureCase {
  const char* name;
  const char* fixture;  // "skip": one pipeline with one pass; "execution": two effect executions
  bool warm;            // a first frame has rendered (every cache exists) before the fault
  bool freshOutput;     // the failing frame renders into a new output picture
  double blend;
  Site site;
  int nth;
  gpu::Error error;
  OfxStatus status;
  const char* message;   // what the frame's error line says
  bool outputUntouched;  // the failure came before anything was written into the host's output
  // Bytes added to every Source row: 8 puts the rows off the 16-byte grid, so the CPU backend
  // copies the Source into an array instead of reading it in place.
  int sourceRowPadding = 0;
  // The "execution" fixture's second process runs this many times: more than once, its last
  // pass writes an array that the final copy then brings into the host's output.
  double repeat = 1.0;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class RenderFailureTest : public ::testing::TestWithParam<FailureCase> {};

// The log of the fixture's effect, written out.
std::string effectLog(Session& session, const std::string& fixture) {
  session.hooks().flushLog();
  return readFile(logPathForEffect(fixtureEffectName(fixture)));
}

// Renders into a new output picture that holds kUnwritten everywhere.
OfxStatus renderIntoNewOutput(Session& session) {
  session.instance().setClipImage("Output", std::make_shared<ofxhost::Image>(ofxhost::Image::filled(
                                                kBounds, kUnwritten, kUnwritten, kUnwritten, kUnwritten)));
  return session.renderAgain();
}

bool unwritten(const ofxhost::Image& picture) {
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      for (int c = 0; c < 4; ++c)
        if (picture.pixel(x, y)[c] != kUnwritten) return false;
  return true;
}

TEST_P(RenderFailureTest, FailsTheFrameWithItsStatusAndTheNextFrameRenders) {
  const FailureCase& c = GetParam();
  Session session(c.fixture);
  session.setInput("Source", rampPicture(kBounds, c.sourceRowPadding));
  if (std::string(c.fixture) == "execution") {
    ASSERT_EQ(session.instance().setValues("repeat", {c.repeat}), kOfxStatOK);
  }
  if (c.warm) {
    ASSERT_EQ(session.render(kBounds), kOfxStatOK);
  }
  ASSERT_EQ(session.instance().setDouble("Blend", c.blend), kOfxStatOK);
  const size_t logBefore = effectLog(session, c.fixture).size();

  session.hooks().injectFault(static_cast<int>(c.site), c.nth, static_cast<int>(c.error));
  const OfxStatus status = c.freshOutput ? renderIntoNewOutput(session) : session.renderAgain();
  session.hooks().clearFaults();
  EXPECT_EQ(status, c.status) << ofxhost::statusName(status);

  const std::string log = effectLog(session, c.fixture).substr(logBefore);
  EXPECT_NE(log.find(std::string("[ERROR] ERROR in setupAndProcess: ") + c.message + "\n"), std::string::npos) << log;
  // The render action did not finish the frame.
  EXPECT_EQ(log.find("Render time:"), std::string::npos) << log;
  if (c.outputUntouched) {
    EXPECT_TRUE(unwritten(*session.output()));
  }

  // Without the fault the next frame renders, and writes its output.
  EXPECT_EQ(renderIntoNewOutput(session), kOfxStatOK);
  EXPECT_FALSE(unwritten(*session.output()));
}

INSTANTIATE_TEST_SUITE_P(
    Steps, RenderFailureTest,
    ::testing::Values(
        FailureCase{"DefaultTextureAllocation", "skip", false, true, 1.0, Site::Allocation, 1,
                    gpu::Error::MemoryAllocation, kOfxStatErrMemory, "Failed to create default textures: out of memory",
                    true},
        FailureCase{"RenderBufferAllocation", "skip", true, true, 1.0, Site::Allocation, 1,
                    gpu::Error::MemoryAllocation, kOfxStatErrMemory,
                    "Failed to allocate the render buffers: out of memory", true},
        FailureCase{"InputTextureCopy", "skip", true, true, 1.0, Site::CopyToArray, 1, gpu::Error::InvalidValue,
                    kOfxStatFailed, "Failed to make the texture of input Source: invalid argument", true, 8},
        FailureCase{"PassLaunch", "skip", true, true, 1.0, Site::Launch, 1, gpu::Error::InvalidConfiguration,
                    kOfxStatFailed, "A kernel pass failed: invalid configuration argument", true},
        // The only pass is the last: it wrote the host's output itself before its failure was
        // reported, and the frame fails all the same.
        FailureCase{"PassExecution", "skip", true, true, 1.0, Site::Synchronize, 1, gpu::Error::InvalidValue,
                    kOfxStatFailed, "A kernel pass failed: invalid argument", false},
        FailureCase{"FinalCopy", "execution", true, true, 1.0, Site::CopyFromArray, 1, gpu::Error::InvalidValue,
                    kOfxStatFailed, "Failed to copy the result to the output: invalid argument", true, 0, 2.0},
        FailureCase{"FeedbackCopy", "execution", true, true, 1.0, Site::LinearCopy, 1, gpu::Error::InvalidValue,
                    kOfxStatFailed, "Failed to copy the result for the next effect execution: invalid argument", true},
        FailureCase{"BlendAllocation", "skip", true, false, 0.5, Site::Allocation, 1, gpu::Error::MemoryAllocation,
                    kOfxStatErrMemory, "Final processing (blend) failed: out of memory", false},
        FailureCase{"BlendLaunch", "skip", true, false, 0.5, Site::Launch, 2, gpu::Error::InvalidConfiguration,
                    kOfxStatFailed, "Final processing (blend) failed: invalid configuration argument", false}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace render_test
