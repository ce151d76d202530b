// The processor's pass loop on the CPU backend: pass counts per kernel, ping-pong parity,
// the final copy into a pitched buffer, the aborts of the loop and the registry dispatch.

#include "gpu/KernelPassLoop.h"
#include "gpu/RenderBufferManager.h"
#include "tests/frame/FrameTestSupport.h"

#include <fstream>

using frametest::CreatedSince;
using frametest::definitionFrom;
using frametest::effectXml;
using frametest::FakeEffectAccess;
using frametest::FrameLog;
using frametest::PitchedImage;

namespace {

// What the recording runner saw for one pass: the kernel file, the two surfaces, a copy of the
// system parameters at call time and the source count, so the test can check every pass after
// run() returns.
struct PassRecord {
  std::string file;
  void* input;
  void* output;
  SystemParameters sp;
  int sourceCount;
  float inputValue;  // red of texel (0, 0) of the input texture, -1 without one
};

// Records every pass and fills the pass's output surface with (pass + 1) in every channel,
// so the final copy shows which array was written last.
struct RecordingRunner {
  // Held as a pointer, so every pass appends to the fixture's vector, which the test reads after
  // run().
  std::vector<PassRecord>* records;
  // The pass (by index) that fails with `failure` instead of writing; -1 for none.
  int failingPass = -1;
  // Returned by the pass whose currentPass equals failingPass. Passes are numbered from 0, so with
  // the default -1 no pass fails and this stays unused.
  gpu::Error failure = gpu::Error::Success;
  // Has the shape of the pass runner the loop calls. It uses only the system parameters, the
  // source count, the file name and the two surfaces, and ignores the runtime, stream, pipeline
  // and animated parameters, resources and definition.
  gpu::Error operator()(gpu::Runtime&, void*, const SystemParameters& sp, const PipelineParameters&,
                        const SourceConnections& sc, const AnimatedParameters&, const BundledResources&,
                        const XMLEffectDefinition&, const char* file, void* input, void* output) const {
    // The record is built before the failure check, so a failing pass is still recorded; the
    // failing-pass test expects failingPass + 1 records.
    PassRecord r{file, input, output, sp, sc.sourceCount, -1.0f};
    // A failing pass returns before writing, so its output surface keeps whatever it held before.
    if (sp.currentPass == failingPass) {
      records->push_back(r);
      return failure;
    }
    // On the CPU backend the input is a texture object. Reading its texel (0, 0) shows which pass
    // wrote it: pass 5 reads 5, the value pass 4 wrote.
    if (input != nullptr) r.inputValue = frametest::texelOf(*reinterpret_cast<gpu::cpu::TextureObject*>(input), 0, 0).x;
    auto* surface = reinterpret_cast<gpu::cpu::SurfaceObject*>(output);
    // Pass p writes p + 1, so pass 0 writes 1 and pass 14 writes 15. A value of 0 would never tell
    // a written pixel from a cleared one.
    const float v = static_cast<float>(sp.currentPass + 1);
    // The surface x coordinate is in bytes, hence x * 16 for one float4 pixel.
    for (int y = 0; y < sp.height; ++y)
      for (int x = 0; x < sp.width; ++x) gpu::cpu::surfaceWrite(surface, make_float4(v, v, v, v), x * 16, y);
    records->push_back(r);
    return gpu::Error::Success;
  }
};

// Builds one kernel entry for the "cuda" platform with the given file and execution count; tests
// put these straight into the state.
XMLEffectDefinition::KernelDef kernel(const std::string& file, int executions) {
  XMLEffectDefinition::KernelDef k;
  k.platform = "cuda";
  k.file = file;
  k.executions = executions;
  return k;
}

// Two sources, so every pass reports sourceCount 2. Only Matte has a fallback (black); Source
// errors when it has no input.
const char kInputs[] = R"(<source name="Source" noinput="error"/><source name="Matte" noinput="black"/>)";

// Describes a pitched image as the loop's destination, taking the row pitch from the image so
// padded images are copied with their real stride.
PassLoopDestination destinationOf(PitchedImage& image) {
  PassLoopDestination d;
  d.present = true;
  d.width = image.width();
  d.height = image.height();
  d.pixels = image.pixels();
  d.rowBytes = image.rowBytes();
  return d;
}

}  // namespace

// Each test gets a fresh definition, processor state, fake effect, CPU-backed buffer manager and
// empty record list.
class PassLoopTest : public ::testing::Test {
 protected:
  // The state is built from the definition and given the fixture's buffer manager; the
  // NoBufferManager abort case shows a run without one stops before any pass.
  void SetUp() override {
    def = definitionFrom(effectXml(kInputs));
    state = std::make_unique<ProcessorState>(*def);
    state->bufferManager = &manager;
  }
  // A new loop over the same state each call, so a second loop() reuses the buffers the manager
  // already holds.
  KernelPassLoop loop() { return KernelPassLoop(*state, effect, RecordingRunner{&records}); }
  KernelPassLoop loopFailingAt(int pass, gpu::Error failure) {
    return KernelPassLoop(*state, effect, RecordingRunner{&records, pass, failure});
  }

  // Declared before state, so state is destroyed first and never outlives the definition it was
  // built from.
  std::unique_ptr<XMLEffectDefinition> def;
  std::unique_ptr<ProcessorState> state;
  FakeEffectAccess effect;
  // Made on cpuRuntime(), the same runtime every run() here is given.
  RenderBufferManager manager{gpu::cpuRuntime()};
  std::vector<PassRecord> records;
};

// 13 passes of A then 2 of B make 15 passes. The two output arrays alternate: even passes write
// one, odd passes the other.
TEST_F(PassLoopTest, ThirteenThenTwoPassesPingPongAcrossKernels) {
  FrameLog log;
  state->kernels = {kernel("A.cu", 13), kernel("B.cu", 2)};
  // Rows exactly 5 * 16 bytes wide, with no padding.
  PitchedImage out(5, 3, 5 * 16);
  ASSERT_EQ(loop().run(gpu::cpuRuntime(), nullptr, destinationOf(out)), KernelPassLoop::Outcome::Completed);

  // 13 + 2 passes in total.
  ASSERT_EQ(records.size(), 15u);
  for (int pass = 0; pass < 15; ++pass) {
    SCOPED_TRACE(pass);
    const PassRecord& r = records[static_cast<size_t>(pass)];
    EXPECT_EQ(r.file, pass < 13 ? "A.cu" : "B.cu");
    EXPECT_EQ(r.sp.currentPass, pass);
    EXPECT_EQ(r.sp.totalPasses, 15);
    EXPECT_EQ(r.sp.currentKernel, pass < 13 ? 0 : 1);
    EXPECT_EQ(r.sp.totalKernels, 2);
    // The execution index restarts per kernel: pass 13 is execution 0 of kernel 1.
    EXPECT_EQ(r.sp.currentExecution, pass < 13 ? pass : pass - 13);
    EXPECT_EQ(r.sp.totalExecutions, pass < 13 ? 13 : 2);
    EXPECT_EQ(r.sourceCount, 2);
    // Pass 0 has no input; every later pass reads what the pass before it wrote.
    if (pass == 0) {
      EXPECT_EQ(r.input, nullptr);
    } else {
      // Pass p reads p, because pass p - 1 wrote (p - 1) + 1.
      EXPECT_EQ(r.inputValue, static_cast<float>(pass));
      // Ping-pong: each pass writes the array it did not read from.
      EXPECT_NE(r.output, records[static_cast<size_t>(pass - 1)].output);
    }
    // Only two arrays exist, chosen by the parity of the pass index.
    EXPECT_EQ(r.output, pass % 2 == 0 ? records[0].output : records[1].output);
  }
  // The final copy takes the array written by pass 14.
  EXPECT_EQ(out.pixel(4, 2)[0], 15.0f);
  // The summary and per-kernel lines count from 1: "Kernel 1/2" is A.
  EXPECT_TRUE(log.contains("CUDA multi-pass rendering: 2 kernels, 15 total passes"));
  EXPECT_TRUE(log.contains("CUDA Kernel 1/2 (A.cu): 13 executions"));
  EXPECT_TRUE(log.contains("CUDA Kernel 2/2 (B.cu): 2 executions"));
  // Pass 15/15 is pass index 14. Here the kernel and execution are the 0-based indexes: kernel 1
  // is B, and execution 1 is its second run.
  EXPECT_TRUE(log.contains("Pass 15/15: Kernel 1, Execution 1"));
  EXPECT_TRUE(log.contains("[TIMING] Setup: params="));
  EXPECT_TRUE(log.contains("B.cu (exec 2/2) took: "));
  EXPECT_TRUE(log.contains("⏱️  Final copy took: "));
  EXPECT_TRUE(log.contains("CUDA multi-pass rendering completed successfully"));
  // No outputBuffer is set in the state, so the final copy goes to the destination image and the
  // loop logs that fallback.
  EXPECT_TRUE(log.contains("⚠ Using _dstImg fallback"));
}

TEST_F(PassLoopTest, TheFloodRunsThePassesItsFrameNeedsOtherKernelsTheirDeclaredCount) {
  // Frames one row tall keep the buffers small. A diagonal below 4096 keeps the declared 13
  // executions; 4096 floods with jumps 2048 to 1 and one more at 1 (14 executions), 8200 with
  // 8192 to 1 and one more (16).
  struct Case {
    int width;
    int floodExecutions;
  };
  // For each width the declared 13 becomes the flood count, while jfa_blur.cu keeps its declared
  // 2.
  for (const Case c : {Case{4095, 13}, Case{4096, 14}, Case{8200, 16}}) {
    SCOPED_TRACE(c.width);
    records.clear();
    FrameLog log;
    state->kernels = {kernel("jfa_core.cu", 13), kernel("jfa_blur.cu", 2)};
    // A frame one row tall and c.width pixels wide, with no padding.
    PitchedImage out(c.width, 1, c.width * 16);
    ASSERT_EQ(loop().run(gpu::cpuRuntime(), nullptr, destinationOf(out)), KernelPassLoop::Outcome::Completed);
    // Flood passes plus the 2 passes of the second kernel: 14 + 2 = 16 for width 4096.
    const int total = c.floodExecutions + 2;
    ASSERT_EQ(records.size(), static_cast<size_t>(total));
    for (int pass = 0; pass < total; ++pass) {
      const PassRecord& r = records[static_cast<size_t>(pass)];
      EXPECT_EQ(r.file, pass < c.floodExecutions ? "jfa_core.cu" : "jfa_blur.cu") << pass;
      EXPECT_EQ(r.sp.totalExecutions, pass < c.floodExecutions ? c.floodExecutions : 2) << pass;
      EXPECT_EQ(r.sp.totalPasses, total) << pass;
    }
    EXPECT_TRUE(log.contains("CUDA Kernel 1/2 (jfa_core.cu): " + std::to_string(c.floodExecutions) + " executions"));
    // The last pass has index total - 1 and writes total, so the last pixel shows every pass ran:
    // 16 for width 4096.
    EXPECT_EQ(out.pixel(c.width - 1, 0)[0], static_cast<float>(total));
  }
}

// The final copy goes to the state's output buffer instead of the destination image.
TEST_F(PassLoopTest, CustomOutputWithPaddedRowsIsWrittenRowByRowAndPaddingKept) {
  FrameLog log;
  state->kernels = {kernel("A.cu", 2)};
  // Same size as the target, but with tight rows.
  PitchedImage destination(4, 4, 4 * 16);
  PitchedImage target(4, 4, 4 * 16 + 48);  // 3 pixels of padding per row
  // With outputBuffer and outputRowBytes set, the final copy uses these instead of the
  // destination's pixels.
  state->outputBuffer = target.pixels();
  state->outputRowBytes = target.rowBytes();
  ASSERT_EQ(loop().run(gpu::cpuRuntime(), nullptr, destinationOf(destination)), KernelPassLoop::Outcome::Completed);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(target.pixel(x, y)[3], 2.0f) << x << "," << y;
  // The copy goes row by row at the target's 112-byte pitch, so the 48 padding bytes after each
  // row keep their fill.
  EXPECT_TRUE(target.paddingUntouched());
  EXPECT_TRUE(destination.paddingUntouched());  // the destination image was not written
  EXPECT_TRUE(log.contains("✓ Custom output buffer"));
  // 48 = 112 - 64, the target pitch minus four 16-byte pixels.
  EXPECT_TRUE(log.contains("[ERROR] ⚠️  ROW STRIDE MISMATCH DETECTED!"));
  EXPECT_TRUE(log.contains("Padding per row: 48 bytes"));
}

// Uses a definition read from a file and a state with no kernels set.
TEST_F(PassLoopTest, TheStateKernelsWinOverTheDefinitionAndMetalKernelsAreIgnored) {
  // With no kernels set, the definition's flat list for "cuda" is used.
  const std::string path = "/tmp/eb_frametest_flat_" + std::to_string(::getpid()) + ".xml";
  {
    // One cuda kernel with 3 executions and one metal kernel with 9. Only the cuda entry should
    // run.
    std::ofstream f(path);
    f << "<effect name=\"Flat\" category=\"T\"><inputs><source name=\"S\"/></inputs>"
         "<kernels><cuda file=\"one.cu\" executions=\"3\"/><metal file=\"one.metal\" "
         "executions=\"9\"/></kernels></effect>";
  }
  XMLEffectDefinition flat(path);
  // The file is removed right after construction, so the run relies only on what the constructor
  // read.
  std::remove(path.c_str());
  // No kernels are set, so the loop falls back to the definition's cuda list.
  ProcessorState flatState(flat);
  flatState.bufferManager = &manager;
  PitchedImage out(2, 2, 32);
  KernelPassLoop flatLoop(flatState, effect, RecordingRunner{&records});
  ASSERT_EQ(flatLoop.run(gpu::cpuRuntime(), nullptr, destinationOf(out)), KernelPassLoop::Outcome::Completed);
  // 3 passes, not 3 + 9: the metal kernel is not counted.
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].file, "one.cu");
  // The last pass, index 2, wrote 3.
  EXPECT_EQ(out.pixel(0, 0)[0], 3.0f);
}

// A kernel with 0 executions adds no pass and does not count in totalPasses. The remaining
// kernel's single pass is pass 0 and writes 1.
TEST_F(PassLoopTest, AKernelWithoutExecutionsRunsNoPass) {
  state->kernels = {kernel("zero.cu", 0), kernel("one.cu", 1)};
  PitchedImage out(2, 2, 32);
  ASSERT_EQ(loop().run(gpu::cpuRuntime(), nullptr, destinationOf(out)), KernelPassLoop::Outcome::Completed);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].file, "one.cu");
  EXPECT_EQ(records[0].sp.totalPasses, 1);
  EXPECT_EQ(out.pixel(1, 1)[0], 1.0f);
}

// One way to stop the loop before any pass: the set-up arrange applies to the state or
// destination, the expected outcome, a log line that must appear, and the error reported
// afterwards.
struct AbortCase {
  const char* name;
  std::function<void(ProcessorState&, PassLoopDestination&)> arrange;
  KernelPassLoop::Outcome outcome;
  const char* line;
  gpu::Error error;  // what error() reports afterwards
};
// Lets gtest print the case by its name instead of its raw bytes.
void PrintTo(const AbortCase& c, std::ostream* os) { *os << c.name; }

// Reuses PassLoopTest's set-up for each abort case.
class PassLoopAbortTest : public PassLoopTest, public ::testing::WithParamInterface<AbortCase> {};

// Whatever stops the run, no pass runs and the destination keeps its original bytes, padding
// included.
TEST_P(PassLoopAbortTest, LeavesTheOutputUntouchedAndSaysWhy) {
  FrameLog log;
  state->kernels = {kernel("A.cu", 2)};
  // 3 x 3 pixels with 16 padding bytes per row.
  PitchedImage out(3, 3, 3 * 16 + 16);
  PassLoopDestination destination = destinationOf(out);
  // The case changes the state or destination before the loop is built and run.
  GetParam().arrange(*state, destination);
  KernelPassLoop aborted = loop();
  EXPECT_EQ(aborted.run(gpu::cpuRuntime(), nullptr, destination), GetParam().outcome);
  // cpuRuntime() returns the same runtime on every call, so a fault that did not fire is cleared
  // here and cannot reach later tests.
  gpu::cpuRuntime().clearFaults();
  EXPECT_EQ(aborted.error(), GetParam().error);
  // failed() counts every abort outcome except NoKernels as a failure.
  EXPECT_EQ(KernelPassLoop::failed(GetParam().outcome), GetParam().outcome != KernelPassLoop::Outcome::NoKernels);
  EXPECT_TRUE(records.empty());
  // The corners being equal shows no pass value was copied in.
  EXPECT_EQ(out.pixel(0, 0)[0], out.pixel(2, 2)[0]);
  EXPECT_TRUE(out.paddingUntouched());
  // The image bytes start as 0xAB; an untouched pixel still holds that pattern in its first float.
  float untouched;
  std::memset(&untouched, 0xAB, sizeof untouched);
  EXPECT_EQ(std::memcmp(out.pixel(1, 1), &untouched, 4), 0);
  // On failure the whole log is printed to help find the missing line.
  EXPECT_TRUE(log.contains(GetParam().line)) << log.text();
}

// Five ways to stop. The PitchTooSmall case sets a 16-byte pitch, narrower than the 3 * 16-byte
// row; it gives the same NoDestination outcome as a missing destination but logs a different line.
INSTANTIATE_TEST_SUITE_P(
    Cases, PassLoopAbortTest,
    ::testing::Values(
        AbortCase{"NoKernels", [](ProcessorState& s, PassLoopDestination&) { s.kernels.clear(); },
                  KernelPassLoop::Outcome::NoKernels, "[ERROR] No CUDA kernels defined", gpu::Error::Success},
        AbortCase{"NoBufferManager", [](ProcessorState& s, PassLoopDestination&) { s.bufferManager = nullptr; },
                  KernelPassLoop::Outcome::NoBufferManager, "[ERROR] No buffer manager provided to GenericProcessor!",
                  gpu::Error::Success},
        AbortCase{"BuffersFail",
                  [](ProcessorState&, PassLoopDestination&) {
                    // The second allocation after this call fails with MemoryAllocation. Buffer
                    // set-up fails part way, and error() then reports that error.
                    gpu::cpuRuntime().injectFault(gpu::CpuRuntime::FaultSite::Allocation, 2,
                                                  gpu::Error::MemoryAllocation);
                  },
                  KernelPassLoop::Outcome::BuffersFailed, "[ERROR] Failed to initialize CUDA render buffers - aborting",
                  gpu::Error::MemoryAllocation},
        AbortCase{"NoDestination", [](ProcessorState&, PassLoopDestination& d) { d.present = false; },
                  KernelPassLoop::Outcome::NoDestination, "[ERROR] No destination image for GenericProcessor",
                  gpu::Error::Success},
        AbortCase{"PitchTooSmall", [](ProcessorState&, PassLoopDestination& d) { d.rowBytes = 16; },
                  KernelPassLoop::Outcome::NoDestination, "[ERROR] Unusable output target for GenericProcessor",
                  gpu::Error::Success}),
    [](const ::testing::TestParamInfo<AbortCase>& info) { return std::string(info.param.name); });

// The single pass runs, then the first copy out of an array fails. The outcome is FinalCopyFailed
// and the copy's error is kept.
TEST_F(PassLoopTest, AFailedFinalCopyIsReported) {
  FrameLog log;
  state->kernels = {kernel("A.cu", 1)};
  PitchedImage out(2, 2, 32);
  gpu::cpuRuntime().injectFault(gpu::CpuRuntime::FaultSite::CopyFromArray, 1, gpu::Error::InvalidValue);
  KernelPassLoop copying = loop();
  EXPECT_EQ(copying.run(gpu::cpuRuntime(), nullptr, destinationOf(out)), KernelPassLoop::Outcome::FinalCopyFailed);
  gpu::cpuRuntime().clearFaults();
  EXPECT_EQ(copying.error(), gpu::Error::InvalidValue);
  EXPECT_EQ(records.size(), 1u);
  EXPECT_TRUE(log.contains("[ERROR] Failed to copy final cudaArray to output buffer"));
  EXPECT_FALSE(log.contains("completed successfully"));
}

// A failed pointer-attribute query sets the runtime's last error. The loop logs it and clears it,
// so the run still completes and the last error is Success afterwards.
TEST_F(PassLoopTest, ARefusedPointerQueryIsClearedBeforeThePasses) {
  FrameLog log;
  state->kernels = {kernel("A.cu", 1)};
  PitchedImage out(2, 2, 32);
  gpu::cpuRuntime().injectFault(gpu::CpuRuntime::FaultSite::PointerAttributes, 1, gpu::Error::InvalidValue);
  EXPECT_EQ(loop().run(gpu::cpuRuntime(), nullptr, destinationOf(out)), KernelPassLoop::Outcome::Completed);
  gpu::cpuRuntime().clearFaults();
  EXPECT_TRUE(log.contains("[ERROR] cudaPointerGetAttributes failed: invalid argument"));
  EXPECT_EQ(gpu::cpuRuntime().getLastError(), gpu::Error::Success);
}

// Buffers depend on the frame size, not the pass count, so the second run reuses them.
TEST_F(PassLoopTest, ASecondRunOfTheSameSizeAllocatesNothing) {
  state->kernels = {kernel("A.cu", 13)};
  PitchedImage out(8, 6, 8 * 16);
  ASSERT_EQ(loop().run(gpu::cpuRuntime(), nullptr, destinationOf(out)), KernelPassLoop::Outcome::Completed);
  // Counts objects created from here on, after the first run's allocations.
  const CreatedSince since;
  state->kernels = {kernel("B.cu", 2)};  // another pass count, same size
  ASSERT_EQ(loop().run(gpu::cpuRuntime(), nullptr, destinationOf(out)), KernelPassLoop::Outcome::Completed);
  EXPECT_EQ(since.total(), 0);
  // The second run has 2 passes and its last writes 2.
  EXPECT_EQ(out.pixel(0, 0)[0], 2.0f);
}

// With the registry runner, a kernel file that has no registered function fails its pass.
TEST_F(PassLoopTest, RegistryDispatchFailsTheRunAtAMissingKernel) {
  FrameLog log;
  state->kernels = {kernel("no_such_kernel.cu", 1), kernel("also_missing.cu", 1)};
  PitchedImage out(4, 4, 64);
  KernelPassLoop registryLoop(*state, effect, registryKernelPassRunner());
  // The first kernel has no function, so pass 0 fails with InvalidDeviceFunction.
  EXPECT_EQ(registryLoop.run(gpu::cpuRuntime(), nullptr, destinationOf(out)), KernelPassLoop::Outcome::PassFailed);
  EXPECT_EQ(registryLoop.error(), gpu::Error::InvalidDeviceFunction);
  EXPECT_TRUE(log.contains(
      "[ERROR] No multi-pass kernel function found for kernel: no_such_kernel.cu (effect: Frame Fixture)"));
  EXPECT_TRUE(log.contains("[ERROR] Kernel pass 0 failed - aborting: invalid device function"));
  // The run stops at the first missing kernel; the second is never looked up.
  EXPECT_FALSE(log.contains("also_missing.cu (effect"));
  EXPECT_FALSE(log.contains("completed successfully"));
}

// Where a pass fails and with which error.
struct FailingPassCase {
  const char* name;
  int failingPass;  // of the 3 + 2 passes
  gpu::Error error;
};

// Lets gtest print the case by its name.
void PrintTo(const FailingPassCase& c, std::ostream* os) { *os << c.name; }

// Reuses PassLoopTest's set-up for each failing-pass case.
class PassLoopFailingPassTest : public PassLoopTest, public ::testing::WithParamInterface<FailingPassCase> {};

// A pass that fails ends the run there: no later pass and no final copy run, and the error is
// kept for the processor.
TEST_P(PassLoopFailingPassTest, StopsTheRunAndKeepsTheError) {
  FrameLog log;
  const FailingPassCase& c = GetParam();
  // Passes 0–2 are A and 3–4 are B, so pass 2 fails inside A and pass 4 is the last pass of B.
  state->kernels = {kernel("A.cu", 3), kernel("B.cu", 2)};
  PitchedImage out(3, 2, 3 * 16 + 16);
  KernelPassLoop failing = loopFailingAt(c.failingPass, c.error);
  EXPECT_EQ(failing.run(gpu::cpuRuntime(), nullptr, destinationOf(out)), KernelPassLoop::Outcome::PassFailed);
  EXPECT_EQ(failing.error(), c.error);
  // The failing pass is recorded too, so passes 0 through failingPass give failingPass + 1
  // records.
  ASSERT_EQ(records.size(), static_cast<size_t>(c.failingPass + 1));
  EXPECT_EQ(records.back().sp.currentPass, c.failingPass);
  float untouched;
  std::memset(&untouched, 0xAB, sizeof untouched);
  // No final copy ran, so the destination pixel keeps its 0xAB bytes.
  EXPECT_EQ(std::memcmp(out.pixel(1, 1), &untouched, 4), 0);
  EXPECT_TRUE(log.contains("[ERROR] Kernel pass " + std::to_string(c.failingPass) +
                           " failed - aborting: " + gpu::errorString(c.error)))
      << log.text();
  // The final copy is never started.
  EXPECT_FALSE(log.contains("Copying final result"));
  EXPECT_FALSE(log.contains("completed successfully"));
}

// Failures at the first, a middle and the last pass. Even a failing last pass skips the final
// copy.
INSTANTIATE_TEST_SUITE_P(
    Cases, PassLoopFailingPassTest,
    ::testing::Values(FailingPassCase{"FirstPassOutOfMemory", 0, gpu::Error::MemoryAllocation},
                      FailingPassCase{"MiddlePassRefusedLaunch", 2, gpu::Error::InvalidConfiguration},
                      FailingPassCase{"LastPassIllegalAddress", 4, gpu::Error::IllegalAddress}),
    [](const ::testing::TestParamInfo<FailingPassCase>& info) { return std::string(info.param.name); });
