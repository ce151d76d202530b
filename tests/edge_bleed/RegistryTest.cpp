// The kernel registry's lookups and the dispatch's log lines on the CPU backend.

#include <gtest/gtest.h>

#include "gpu/KernelLaunchers.h"
#include "gpu/KernelRegistry.h"
#include "gpu/runtime/CpuRuntime.h"
#include "tests/edge_bleed/support/Fixtures.h"
#include "tests/edge_bleed/support/KernelRig.h"
#include "tests/support/LogCapture.h"

namespace edge_bleed {
// Declared only, since they serve solely as template arguments to launchersOf, which yields the
// CPU and CUDA launchers a lookup is expected to return.
struct JfaCoreKernel;
struct JfaBlurKernel;
struct EdgeBleedKernel;
}  // namespace edge_bleed

namespace {

using namespace kernel_rig;
using testsupport::LogCapture;

namespace edge_bleed_kernels {
using JfaCore = edge_bleed::JfaCoreKernel;
using JfaBlur = edge_bleed::JfaBlurKernel;
using EdgeBleed = edge_bleed::EdgeBleedKernel;
}  // namespace edge_bleed_kernels

struct LookupCase {
  const char* file;
  // Both launchers are held, so each file name is checked against the CPU and the CUDA lookup
  // alike.
  KernelLaunchers expected;  // both null: not registered
};

// A trailing .cu, .cuda or .metal is cut, as is no suffix at all; the rest must equal a registered
// name exactly, so case changes, a .c suffix, the bare prefix jfa, the empty name and an
// unregistered name all give null.
TEST(KernelRegistry, LookupCutsSuffixesAndComparesExactly) {
  using namespace edge_bleed_kernels;
  const LookupCase cases[] = {
      {"jfa_core.cu", gpu::launchersOf<JfaCore>()},
      {"jfa_core.cuda", gpu::launchersOf<JfaCore>()},
      {"jfa_core.metal", gpu::launchersOf<JfaCore>()},
      {"jfa_blur.cu", gpu::launchersOf<JfaBlur>()},
      {"edge_bleed.cu", gpu::launchersOf<EdgeBleed>()},
      {"edge_bleed", gpu::launchersOf<EdgeBleed>()},
      {"Edge_Bleed.cu", {nullptr, nullptr}},
      {"EDGE_BLEED", {nullptr, nullptr}},
      {"edge_bleed.c", {nullptr, nullptr}},
      {"jfa", {nullptr, nullptr}},
      {"", {nullptr, nullptr}},
      {"other.cu", {nullptr, nullptr}},
  };
  for (const LookupCase& c : cases) {
    EXPECT_EQ(c.expected.cpu, getCpuKernelPassFunction(c.file)) << c.file;
    EXPECT_EQ(c.expected.cuda, getKernelPassFunction(c.file)) << c.file;
  }
}

// Only jfa_core scales with frame size: its declared 13 stays 13 at 1920 x 1080 and becomes 14 at
// 3840 x 2160 and 15 at 7680 x 4320, on either suffix; a declared 0 stays 0, and blur, extend and
// unknown kernels keep their declared count even at 16384 x 16384.
TEST(KernelRegistry, OnlyTheFloodRunsMorePassesOnLargeFrames) {
  struct Case {
    const char* file;
    int declared, width, height, expected;
  };
  const Case cases[] = {
      {"jfa_core.cu", 13, 1920, 1080, 13},    {"jfa_core.cu", 13, 3840, 2160, 14}, {"jfa_core.cu", 13, 7680, 4320, 15},
      {"jfa_core.metal", 13, 7680, 4320, 15}, {"jfa_core.cu", 0, 7680, 4320, 0},   {"jfa_blur.cu", 2, 7680, 4320, 2},
      {"edge_bleed.cu", 1, 16384, 16384, 1},  {"unknown.cu", 5, 16384, 16384, 5},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, kernelExecutionsForFrame(c.file, c.declared, c.width, c.height))
        << c.file << " " << c.width << "x" << c.height;
  }
}

TEST(KernelRegistry, NamesAndCounts) {
  // Six names at indexes 0 to 5; an index past either end gives the empty string rather than
  // failing.
  EXPECT_EQ(6, getRegisteredEffectCount());
  EXPECT_EQ("jfa_core", getEffectName(0));
  EXPECT_EQ("jfa_blur", getEffectName(1));
  EXPECT_EQ("smooth_fill", getEffectName(2));
  EXPECT_EQ("edge_bleed", getEffectName(3));
  EXPECT_EQ("detail_blur", getEffectName(4));
  EXPECT_EQ("detail", getEffectName(5));
  EXPECT_EQ("", getEffectName(6));
  EXPECT_EQ("", getEffectName(-1));
  // The single-kernel lookup finds neither the effect's display name nor a multi-pass kernel name.
  EXPECT_EQ(nullptr, getKernelFunction("Edge Bleed"));
  EXPECT_EQ(nullptr, getKernelFunction("jfa_core"));
  // Suffixes are cut repeatedly, in any order, so both stacked forms reduce to the bare name.
  EXPECT_EQ("jfa_core", kernelRegistryName("jfa_core.cu.metal"));
  EXPECT_EQ("a", kernelRegistryName("a.metal.cu"));
}

// Each test gets a 17 x 9 CPU rig, a zeroed target surface of the same size and default settings,
// with the log captured from set-up on.
class Dispatch : public ::testing::Test {
 protected:
  LogCapture log;
  KernelRig rig{gpu::Backend::Cpu, 17, 9};
  DeviceImage target{rig.runtime(), 17, 9};
  SystemParameters system = makeSystemParameters(17, 9, 0, 0, 13);
  SourceConnections sources = frameSources(rig.sourceTexture(), rig.matteTexture());
  AnimatedParameters animated = makeAnimatedParameters(EffectSettings());
  PipelineParameters pipeline{"Edge Bleed", "1.0"};
  BundledResources resources{};

  // Pass and execution are both set to 4 of 13, which the expected log lines below quote back.
  void SetUp() override {
    system.currentPass = 4;
    system.totalPasses = 13;
    system.currentExecution = 4;
    system.totalExecutions = 13;
    log.mark();
  }
  // The target surface is handed over as the pass's output pointer; the backend defaults to CPU
  // and is overridden only by the CUDA test.
  gpu::Error run(const char* file, gpu::Backend backend = gpu::Backend::Cpu) {
    return RunGenericKernelPass(backend, nullptr, system, pipeline, sources, animated, resources, rig.definition(),
                                file, nullptr, gpu::pointerFromHandle(target.surface()));
  }
};

TEST_F(Dispatch, ASuccessfulPassLogsEveryStep) {
  EXPECT_EQ(gpu::Error::Success, run("jfa_core.cu"));
  const std::string text = log.text();
  // The source count of 6 comes from the frame sources, and the launcher's own line below repeats
  // it.
  EXPECT_NE(std::string::npos, text.find("[DEBUG] Calling CUDA kernel: jfa_core.cu (pass 4/13, 6 sources)"));
  // Timing lines are logged at ERROR level, so the expectations match that tag.
  EXPECT_NE(std::string::npos, text.find("[ERROR] [TIMING] Kernel lookup: "));
  EXPECT_NE(std::string::npos,
            text.find("[INFO] Executing kernel pass: kernel=jfa_core.cu, execution=4/13, pass=4/13"));
  EXPECT_NE(std::string::npos, text.find("[ERROR] [TIMING] Kernel launch+exec: "));
  EXPECT_NE(std::string::npos, text.find("[INFO] ✅ Kernel pass 4 completed successfully"));
  EXPECT_EQ(std::string::npos, text.find("❌"));
}

TEST_F(Dispatch, LaunchersLogTheWorkingImageAndEverySource) {
  run("jfa_core.cu");
  const std::string text = log.text();
  // Texture objects are printed with %llu, so each expected line is formatted from the actual
  // source handles.
  char expected[256];
  std::snprintf(expected, sizeof expected,
                "[ERROR] jfa_core: currentPipelineExecution=0, currentProcessExecution=0, currentPipeline=0, "
                "workingImageTex=%llu, numInputs=2, sourceCount=6",
                sources.sources[0].textureObject);
  EXPECT_NE(std::string::npos, text.find(expected)) << text;
  for (int i = 0; i < 6; ++i) {
    std::snprintf(expected, sizeof expected, "[ERROR]   source[%d] textureObject=%llu", i,
                  sources.sources[i].textureObject);
    EXPECT_NE(std::string::npos, text.find(expected)) << expected;
  }
}

// A lookup miss returns InvalidDeviceFunction before any timing or execution line, and the target
// keeps its zeroed contents.
TEST_F(Dispatch, AnUnknownKernelFailsThePass) {
  EXPECT_EQ(gpu::Error::InvalidDeviceFunction, run("blur.cu"));
  const std::string text = log.text();
  EXPECT_NE(std::string::npos,
            text.find("[ERROR] No multi-pass kernel function found for kernel: blur.cu (effect: Edge Bleed)"));
  EXPECT_EQ(std::string::npos, text.find("Executing kernel pass"));
  EXPECT_EQ(std::string::npos, text.find("[TIMING] Kernel lookup"));
  // Nothing was written.
  EXPECT_EQ(0.0f, target.download().at(3, 3).x);
}

TEST_F(Dispatch, ARefusedLaunchIsReportedWithItsPass) {
  // A zero width gives an empty launch grid, which the runtime refuses with InvalidConfiguration;
  // the dispatch also clears the runtime's last error afterwards.
  system.width = 0;  // an empty grid
  EXPECT_EQ(gpu::Error::InvalidConfiguration, run("edge_bleed.cu"));
  EXPECT_TRUE(log.contains("[ERROR] ❌ CUDA kernel LAUNCH error (pass 4): invalid configuration argument"))
      << log.text();
  EXPECT_FALSE(log.contains("completed successfully"));              // nothing ran: the pass failed
  EXPECT_EQ(gpu::Error::Success, gpu::cpuRuntime().getLastError());  // the dispatch cleared it
}

TEST_F(Dispatch, AnExecutionErrorIsReportedWithItsPass) {
  // The fault fires at synchronize, after the launch was accepted, so it is reported as an
  // execution error rather than a launch error; faults and the sticky error are cleared straight
  // after the run so the shared CPU runtime does not carry them into later tests.
  gpu::cpuRuntime().injectFault(gpu::CpuRuntime::FaultSite::Synchronize, 1, gpu::Error::LaunchFailure);
  EXPECT_EQ(gpu::Error::LaunchFailure, run("jfa_blur.cu"));
  gpu::cpuRuntime().clearFaults();
  gpu::cpuRuntime().clearStickyError();
  EXPECT_TRUE(log.contains("[ERROR] ❌ CUDA kernel EXECUTION error (pass 4): unspecified launch failure")) << log.text();
  EXPECT_FALSE(log.contains("completed successfully"));
}

TEST_F(Dispatch, AWriteOutsideTheSurfaceIsAnExecutionError) {
  // The kernel covers 40 columns of a 17-column surface, so the CPU runtime reports
  // IllegalAddress, which stays sticky until cleared.
  system.width = 40;  // more columns than the 17-pixel array holds
  EXPECT_EQ(gpu::Error::IllegalAddress, run("jfa_core.cu"));
  gpu::cpuRuntime().clearStickyError();
  EXPECT_TRUE(log.contains("❌ CUDA kernel EXECUTION error (pass 4): an illegal memory access was encountered"))
      << log.text();
}

TEST_F(Dispatch, TheCudaPathWithoutCudaIsSkippedWithItsReason) {
  // Runs only where no CUDA device exists; the pass then returns NoDevice and logs the runtime's
  // stated reason.
  if (gpu::cudaRuntime() != nullptr) GTEST_SKIP() << "a CUDA device is present";
  EXPECT_EQ(gpu::Error::NoDevice, run("jfa_core.cu", gpu::Backend::Cuda));
  EXPECT_TRUE(log.contains(std::string("[ERROR] CUDA kernel pass 4 skipped: ") + gpu::cudaUnavailableReason()))
      << log.text();
}

// The single-launch entry looks up the effect name itself, misses, and logs every registered name
// by index.
TEST(SingleLaunch, ReportsTheMissingFunctionAndTheRegisteredNames) {
  LogCapture log;
  KernelRig rig(gpu::Backend::Cpu, 4, 4);
  const PipelineParameters pipeline{"Edge Bleed", "1.0"};
  RunGenericCudaKernel(nullptr, SystemParameters{}, pipeline, SourceConnections{}, AnimatedParameters{},
                       rig.definition(), nullptr);
  const std::string text = log.text();
  EXPECT_NE(std::string::npos, text.find("[DEBUG] RunGenericCudaKernel called for effect: Edge Bleed"));
  EXPECT_NE(std::string::npos, text.find("[DEBUG] Looking up kernel function for: 'Edge Bleed'"));
  EXPECT_NE(std::string::npos, text.find("[ERROR] No kernel function found for effect: Edge Bleed"));
  EXPECT_NE(std::string::npos, text.find("[ERROR] Registered effects count: 6"));
  EXPECT_NE(std::string::npos, text.find("[ERROR]   [0] 'jfa_core'\n"));
  EXPECT_NE(std::string::npos, text.find("[ERROR]   [1] 'jfa_blur'\n"));
  EXPECT_NE(std::string::npos, text.find("[ERROR]   [2] 'smooth_fill'\n"));
  EXPECT_NE(std::string::npos, text.find("[ERROR]   [3] 'edge_bleed'\n"));
  EXPECT_NE(std::string::npos, text.find("[ERROR]   [5] 'detail'\n"));
}

}  // namespace
