// RenderBufferManager and its RenderBufferManagerCUDA helpers on the CPU backend: parity
// selection, reuse, reallocation, statistics, every failure row with its release order, and
// pitched final copies.

#include <gtest/gtest.h>

#include <ostream>
#include <chrono>
#include <cstring>
#include <ctime>
#include <thread>
#include <vector>

#include "gpu/RenderBufferManager.h"
#include "gpu/RenderBufferManagerCUDA.h"
#include "tests/support/CaseNames.h"
#include "gpu/runtime/KernelAccess.h"
#include "tests/support/LogCapture.h"

namespace {

using gpu::Error;
using Site = gpu::CpuRuntime::FaultSite;

using testsupport::LogCapture;

// Each test gets a fresh CpuRuntime, which counts created and live objects and can fail chosen
// calls, and a LogCapture that records the log lines the manager writes.
class RenderBufferManagerTest : public ::testing::Test {
 protected:
  // Fills the array behind `surface` with the value v in every channel, the way a pass does.
  void fillThroughSurface(unsigned long long surface, int width, int height, float v) {
    // One 16 x 16 block per tile, rounded up: a 5 x 4 picture gets a single block. The bounds
    // check in the body drops threads outside the picture.
    ASSERT_EQ(rt.launch(dim3((width + 15) / 16, (height + 15) / 16), dim3(16, 16), nullptr,
                        [&](int x, int y) {
                          // The x offset of a surface write is in bytes, 16 per float4 texel.
                          if (x < width && y < height) gpu::surfaceWrite(make_float4(v, v, v, v), surface, x * 16, y);
                        }),
              Error::Success);
    // The launch runs on the default stream; the synchronisation makes the writes complete before
    // any test samples or copies the array.
    ASSERT_EQ(rt.streamSynchronize(nullptr), Error::Success);
  }
  // All four object kinds must be zero, which is how tests prove that failures and cleanup
  // released everything.
  bool noLiveObjects() const {
    const auto live = rt.liveObjects();
    return live.linear == 0 && live.arrays == 0 && live.textures == 0 && live.surfaces == 0;
  }

  gpu::CpuRuntime rt;
  LogCapture log;
};

TEST_F(RenderBufferManagerTest, ParityTableSelectsPingPongObjects) {
  RenderBufferManager m(rt);
  // A 4 x 3 frame with 6 passes.
  ASSERT_TRUE(m.initializeCUDA(4, 3, nullptr, nullptr, 6));
  // Pass 0 has no ping-pong input, so both of its input accessors return null values.
  EXPECT_EQ(m.getInputTexture(0), 0u) << "pass 0 reads its sources";
  EXPECT_EQ(m.getInputBuffer(0), nullptr);
  const unsigned long long surfaceA = m.getOutputSurface(0), surfaceB = m.getOutputSurface(1);
  float* bufferA = m.getOutputBuffer(0);
  float* bufferB = m.getOutputBuffer(1);
  const unsigned long long textureA = m.getInputTexture(1), textureB = m.getInputTexture(2);
  ASSERT_NE(surfaceA, surfaceB);
  ASSERT_NE(textureA, textureB);
  ASSERT_NE(bufferA, bufferB);
  // Odd passes read texture A (buffer A) and write surface B (buffer B); even passes swap. Pass 3,
  // for example, reads textureA and writes surfaceB.
  for (int pass = 1; pass < 6; ++pass) {
    const bool odd = pass % 2 == 1;
    SCOPED_TRACE(pass);
    EXPECT_EQ(m.getInputTexture(pass), odd ? textureA : textureB);
    EXPECT_EQ(m.getOutputSurface(pass), odd ? surfaceB : surfaceA);
    EXPECT_EQ(m.getInputBuffer(pass), odd ? bufferA : bufferB);
    EXPECT_EQ(m.getOutputBuffer(pass), odd ? bufferB : bufferA);
    // Each pass reads what the pass before it wrote.
    fillThroughSurface(m.getOutputSurface(pass - 1), 4, 3, static_cast<float>(pass));
    // (0.5/4, 0.5/3) is the centre of texel (0, 0) in normalised coordinates, so linear filtering
    // returns that texel unblended.
    EXPECT_FLOAT_EQ(gpu::sampleTexture(m.getInputTexture(pass), 0.5f / 4, 0.5f / 3).x, static_cast<float>(pass));
  }
  // With 13 passes the last is pass 12, even, which writes A; with 2 passes the last is pass 1,
  // which writes B.
  EXPECT_EQ(m.getFinalOutput(13), bufferA);
  EXPECT_EQ(m.getFinalOutput(2), bufferB);
  // The textures read their arrays with clamp, linear filtering and normalised coordinates.
  fillThroughSurface(surfaceA, 4, 3, 2.0f);
  // Coordinates far outside [0, 1] clamp to edge texels, and since every texel holds 2.0 any blend
  // of them is 2.0 too.
  EXPECT_FLOAT_EQ(gpu::sampleTexture(textureA, 7.0f, -3.0f).y, 2.0f);
}

TEST_F(RenderBufferManagerTest, FinalCopyReadsTheArrayOfTheLastPass) {
  const int width = 3, height = 2;
  RenderBufferManager m(rt);
  ASSERT_TRUE(m.initializeCUDA(width, height, nullptr, nullptr, 1));
  // Pass 0 writes array A and pass 1 array B, so each array holds its own value.
  fillThroughSurface(m.getOutputSurface(0), width, height, 10.0f);  // array A
  fillThroughSurface(m.getOutputSurface(1), width, height, 20.0f);  // array B
  struct Case {
    int passes;
    float value;
    const char* name;
  } cases[] = {{1, 10.0f, "A"}, {2, 20.0f, "B"}, {13, 10.0f, "A"}, {14, 20.0f, "B"}};
  for (const auto& c : cases) {
    std::vector<float> dst(width * height * 4, -1.0f);
    log.mark();
    // A pitch of 3 x 16 = 48 bytes is tight, and the log line must report it.
    ASSERT_TRUE(m.copyFinalArrayToBuffer(nullptr, c.passes, dst.data(), width, height, width * 16));
    for (float v : dst) EXPECT_FLOAT_EQ(v, c.value) << c.passes;
    EXPECT_TRUE(log.contains(std::string("[INFO] Copying final result from cudaArray") + c.name +
                             " to output buffer (pitch=48 bytes)"))
        << log.text();
  }
}

TEST_F(RenderBufferManagerTest, FinalCopyKeepsDestinationPadding) {
  // The pitch is 5 x 16 + 40 = 120 bytes: 40 bytes of padding at the end of each row.
  const int width = 5, height = 4, pitch = width * 16 + 40;
  RenderBufferManager m(rt);
  ASSERT_TRUE(m.initializeCUDA(width, height, nullptr, nullptr, 1));
  fillThroughSurface(m.getOutputSurface(0), width, height, 3.0f);
  // The 0xCD fill marks any byte the copy writes, so the padding check below catches overwrites.
  std::vector<unsigned char> dst(pitch * height, 0xCD);
  ASSERT_TRUE(m.copyFinalArrayToBuffer(nullptr, 1, reinterpret_cast<float*>(dst.data()), width, height, pitch));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width * 4; ++x) {
      float v;
      std::memcpy(&v, dst.data() + y * pitch + x * 4, 4);
      EXPECT_FLOAT_EQ(v, 3.0f);
    }
    for (int b = width * 16; b < pitch; ++b) EXPECT_EQ(dst[y * pitch + b], 0xCD) << "row " << y << " byte " << b;
  }
}

TEST_F(RenderBufferManagerTest, SameSizeReusesEverythingAndLogsPassCountChanges) {
  RenderBufferManager m(rt);
  // An 8 x 8 float4 buffer is 1024 bytes, which the log rounds to 0.00 MB.
  ASSERT_TRUE(m.initializeCUDA(8, 8, nullptr, nullptr, 13));
  // Creation counts taken here prove that the later calls with the same size create nothing.
  const auto created = rt.createdObjects();
  EXPECT_TRUE(log.contains("[INFO] RenderBufferManager: Allocating CUDA ping-pong buffers (8x8, 0.00 MB each)"));
  EXPECT_TRUE(
      log.contains("[INFO] RenderBufferManager: Allocated both ping-pong buffers (0.00 MB each, 0.00 MB total)"));
  EXPECT_TRUE(log.contains("[INFO] RenderBufferManager CUDA: Initialized 8x8 ping-pong buffers (totalPasses=13)"));
  EXPECT_TRUE(log.contains("[INFO] RenderBufferManager: CUDA buffers initialized successfully"));
  const auto statsBefore = RenderBufferManager::getStatistics();
  const unsigned long long surface = m.getOutputSurface(0);

  log.mark();
  // Only the pass count changes: buffers are reused and getTotalPasses takes the new count.
  ASSERT_TRUE(m.initializeCUDA(8, 8, nullptr, nullptr, 2));
  EXPECT_TRUE(log.contains("[DEBUG] RenderBufferManager: Pass count changed (13→2) but reusing buffers (same size)"));
  EXPECT_EQ(m.getTotalPasses(), 2);
  log.mark();
  // A different destination image pointer with the same size and pass count still reuses the
  // buffers.
  ASSERT_TRUE(m.initializeCUDA(8, 8, nullptr, reinterpret_cast<void*>(0x1234), 2));
  EXPECT_TRUE(log.contains("[DEBUG] RenderBufferManager: Reusing existing buffers (8x8)"));
  EXPECT_FALSE(log.contains("Allocating"));

  const auto after = rt.createdObjects();
  EXPECT_EQ(after.linear, created.linear);
  EXPECT_EQ(after.arrays, created.arrays);
  EXPECT_EQ(after.textures, created.textures);
  EXPECT_EQ(after.surfaces, created.surfaces);
  EXPECT_EQ(m.getOutputSurface(0), surface);
  // Reuse must not bump totalInits.
  EXPECT_EQ(RenderBufferManager::getStatistics().totalInits, statsBefore.totalInits) << "reuse leaves statistics alone";
}

TEST_F(RenderBufferManagerTest, NewSizeReleasesOldObjectsBeforeAllocating) {
  RenderBufferManager m(rt);
  ASSERT_TRUE(m.initializeCUDA(4, 4, nullptr, nullptr, 1));
  log.mark();
  // 4 x 4 and 8 x 2 hold the same 16 pixels, yet changed dimensions alone force a reallocation.
  ASSERT_TRUE(m.initializeCUDA(8, 2, nullptr, nullptr, 1));
  EXPECT_TRUE(log.contains("[DEBUG] RenderBufferManager: Dimensions changed (4x4→8x2) - reallocating"));
  EXPECT_TRUE(log.contains("[DEBUG] RenderBufferManager CUDA: Cleaned up"));
  // The old objects are released before the new ones are allocated, so the two sets never exist
  // together.
  EXPECT_LT(log.text().find("Cleaned up"), log.text().find("Allocating"));
  auto live = rt.liveObjects();
  // Two of each kind: one for each side of the ping-pong pair.
  EXPECT_EQ(live.linear, 2);
  EXPECT_EQ(live.arrays, 2);
  EXPECT_EQ(live.textures, 2);
  EXPECT_EQ(live.surfaces, 2);
  EXPECT_EQ(m.getBufferSize(), 8u * 2u * 16u);

  // When the new allocation fails, the old objects are gone already.
  rt.injectFault(Site::Allocation, 1, Error::MemoryAllocation);
  EXPECT_FALSE(m.initializeCUDA(16, 16, nullptr, nullptr, 1));
  // The failed reallocation leaves nothing live: the 8 x 2 set was already released and the
  // partial new set was freed.
  EXPECT_TRUE(noLiveObjects());
  EXPECT_FALSE(m.isInitialized());
}

// nth is the call, counted from one at that fault site, that fails; message is the error text
// logged for that step.
struct InitFailureCase {
  Site site;
  int nth;
  const char* message;
};
// Lets gtest print a case by its message instead of raw bytes.
void PrintTo(const InitFailureCase& c, std::ostream* os) { *os << c.message; }

class InitFailureTest : public RenderBufferManagerTest, public ::testing::WithParamInterface<InitFailureCase> {};

TEST_P(InitFailureTest, LogsReleasesEverythingAndCountsTheFailure) {
  const auto& c = GetParam();
  RenderBufferManager m(rt);
  const int failuresBefore = RenderBufferManager::getStatistics().totalFailures;
  // Allocation faults carry MemoryAllocation and object creation faults InvalidValue, and the
  // manager must report exactly the injected error.
  const Error injected = c.site == Site::Allocation ? Error::MemoryAllocation : Error::InvalidValue;
  rt.injectFault(c.site, c.nth, injected);
  EXPECT_FALSE(m.initializeCUDA(6, 5, nullptr, nullptr, 3));
  EXPECT_EQ(m.lastError(), injected);
  EXPECT_TRUE(log.contains(std::string("[ERROR] ") + c.message + ": " + rt.getErrorString(injected))) << log.text();
  EXPECT_TRUE(log.contains("[ERROR] Failed to initialize CUDA buffers"));
  EXPECT_FALSE(log.contains("initialized successfully"));
  EXPECT_TRUE(noLiveObjects());
  EXPECT_FALSE(m.isInitialized());
  // A once-per-second metrics report resets the counters, so if one fired during this init the
  // counter holds only this failure.
  const bool reported = log.contains("RenderBufferManager CUDA metrics");
  EXPECT_EQ(RenderBufferManager::getStatistics().totalFailures, reported ? 1 : failuresBefore + 1);

  // Uninitialized: accessors refuse, the final copy and pass refuse.
  log.mark();
  EXPECT_EQ(m.getOutputSurface(0), 0u);
  EXPECT_EQ(m.getInputTexture(3), 0u);
  EXPECT_EQ(m.getInputBuffer(3), nullptr);
  EXPECT_EQ(m.getOutputBuffer(1), nullptr);
  EXPECT_EQ(m.getFinalOutput(1), nullptr);
  // Each of the five accessor calls above logs the error once.
  EXPECT_EQ(log.count("[ERROR] RenderBufferManager not initialized\n"), 5u);
  // A later attempt without a fault succeeds.
  EXPECT_TRUE(m.initializeCUDA(6, 5, nullptr, nullptr, 3));
  EXPECT_EQ(m.lastError(), Error::Success);
}

// Counting calls per site: allocations run buffer A, buffer B, array A, array B; object creations
// run texture A, texture B, surface A, surface B. So ObjectCreation 3 fails surface A.
INSTANTIATE_TEST_SUITE_P(
    EveryStep, InitFailureTest,
    ::testing::Values(InitFailureCase{Site::Allocation, 1, "Failed to allocate bufferA"},
                      InitFailureCase{Site::Allocation, 2, "Failed to allocate bufferB"},
                      InitFailureCase{Site::Allocation, 3, "Failed to allocate CUDA array A"},
                      InitFailureCase{Site::Allocation, 4, "Failed to allocate CUDA array B"},
                      InitFailureCase{Site::ObjectCreation, 1, "Failed to create texture object A"},
                      InitFailureCase{Site::ObjectCreation, 2, "Failed to create texture object B"},
                      InitFailureCase{Site::ObjectCreation, 3, "Failed to create surface object A"},
                      InitFailureCase{Site::ObjectCreation, 4, "Failed to create surface object B"}),
    [](const ::testing::TestParamInfo<InitFailureCase>& info) { return testsupport::caseName(info.param.message); });

// The outputs start as sentinels. The fourth object creation, surface B, fails, and the helper
// must leave every output unchanged and free what it created.
TEST_F(RenderBufferManagerTest, HelperWritesOutputsOnlyOnSuccess) {
  float* bufferA = reinterpret_cast<float*>(0x10);
  float* bufferB = bufferA;
  unsigned long long tA = 7, tB = 7, sA = 7, sB = 7;
  cudaArray* aA = reinterpret_cast<cudaArray*>(0x20);
  cudaArray* aB = aA;
  rt.injectFault(Site::ObjectCreation, 4, Error::InvalidValue);
  EXPECT_FALSE(RenderBufferManagerCUDA::initialize(rt, &bufferA, &bufferB, &tA, &tB, &sA, &sB, &aA, &aB, nullptr, 2, 2,
                                                   nullptr, 1));
  EXPECT_EQ(bufferA, reinterpret_cast<float*>(0x10));
  // All four handles still hold 7, so the sum is 28.
  EXPECT_EQ(tA + tB + sA + sB, 28u);
  EXPECT_EQ(aB, reinterpret_cast<cudaArray*>(0x20));
  EXPECT_TRUE(noLiveObjects());
}

TEST_F(RenderBufferManagerTest, CopyHelpersReportEveryFailure) {
  RenderBufferManager m(rt);
  ASSERT_TRUE(m.initializeCUDA(2, 2, nullptr, nullptr, 1));
  std::vector<float> buffer(2 * 2 * 4, 1.0f);
  cudaArray* array = nullptr;
  // The final argument of 0 gives an array without surface load/store, which is enough for copies.
  ASSERT_EQ(rt.mallocArray(&array, gpu::float4ChannelDesc(), 2, 2, 0), Error::Success);
  struct Case {
    Site site;
    const char* message;
    bool toArray;
  } cases[] = {
      {Site::CopyFromArray, "[ERROR] cudaMemcpy2DFromArray failed: invalid argument", false},
      {Site::Synchronize, "[ERROR] cudaStreamSynchronize after array→buffer copy failed: invalid argument", false},
      {Site::CopyToArray, "[ERROR] cudaMemcpy2DToArray failed: invalid argument", true},
      {Site::Synchronize, "[ERROR] cudaStreamSynchronize after buffer→array copy failed: invalid argument", true},
  };
  // Each case fails one site once. The two Synchronize rows differ only in the copy direction, so
  // the log message tells which copy failed.
  for (const auto& c : cases) {
    rt.injectFault(c.site, 1, Error::InvalidValue);
    log.mark();
    bool ok;
    Error failure = Error::Success;
    if (c.toArray) {
      ok = RenderBufferManagerCUDA::copyBufferToArray(rt, nullptr, buffer.data(), array, 2, 2, 32, &failure);
    } else {
      ok = m.copyFinalArrayToBuffer(nullptr, 1, buffer.data(), 2, 2, 32);
      failure = m.lastError();
    }
    EXPECT_FALSE(ok) << c.message;
    EXPECT_EQ(failure, Error::InvalidValue) << c.message;
    EXPECT_TRUE(log.contains(c.message)) << log.text();
    (void)rt.getLastError();
  }
  // With no fault pending, the same copy succeeds.
  EXPECT_TRUE(RenderBufferManagerCUDA::copyBufferToArray(rt, nullptr, buffer.data(), array, 2, 2, 32));
  EXPECT_EQ(rt.freeArray(array), Error::Success);
}

TEST_F(RenderBufferManagerTest, BufferToArrayCopyHonoursTheSourcePitch) {
  // Rows of 2 pixels at a pitch of 48 bytes; the padding holds 99.
  std::vector<float> src(12 * 2, 99.0f);
  // Each source row is 12 floats (48 bytes): 8 data floats holding y * 8 + k, then 4 floats of 99
  // padding.
  for (int y = 0; y < 2; ++y)
    for (int k = 0; k < 8; ++k) src[y * 12 + k] = static_cast<float>(y * 8 + k);
  cudaArray* array = nullptr;
  // Created with the surface load/store flag, unlike the array in the test before.
  ASSERT_EQ(rt.mallocArray(&array, gpu::float4ChannelDesc(), 2, 2, gpu::kArraySurfaceLoadStore), Error::Success);
  ASSERT_TRUE(RenderBufferManagerCUDA::copyBufferToArray(rt, nullptr, src.data(), array, 2, 2, 48));
  std::vector<float> back(16, -1.0f);
  // Copying back at a tight 32-byte pitch makes the 16 floats contiguous, so they read 0 to 15
  // only if the 48-byte source pitch skipped the padding.
  ASSERT_TRUE(RenderBufferManagerCUDA::copyArrayToBuffer(rt, nullptr, array, back.data(), 2, 2, 32));
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(back[i], static_cast<float>(i));
  ASSERT_EQ(rt.freeArray(array), Error::Success);
}

TEST_F(RenderBufferManagerTest, UninitializedFinalCopyAndPassRefuse) {
  RenderBufferManager m(rt);
  std::vector<float> dst(16);
  EXPECT_FALSE(m.copyFinalArrayToBuffer(nullptr, 1, dst.data(), 2, 2, 32));
  EXPECT_TRUE(log.contains("[ERROR] RenderBufferManager not initialized for final copy"));
  EXPECT_EQ(m.lastError(), Error::InvalidValue);
  EXPECT_FALSE(m.applyFinalProcessing(nullptr, nullptr, dst.data(), dst.data(), 2, 2, 32, 32));
  EXPECT_TRUE(log.contains("[ERROR] RenderBufferManager not initialized for final processing"));
  EXPECT_EQ(m.lastError(), Error::InvalidValue);
  // Refusals happen before any array is created.
  EXPECT_EQ(rt.createdObjects().arrays, 0) << "no GPU work";
}

TEST_F(RenderBufferManagerTest, CleanupReleasesOnceAndDestructorCleansUp) {
  {
    RenderBufferManager m(rt);
    ASSERT_TRUE(m.initializeCUDA(3, 3, nullptr, nullptr, 1));
    log.mark();
    // Cleanup releases every object and resets the accessors to 0.
    m.cleanup();
    EXPECT_TRUE(noLiveObjects());
    EXPECT_TRUE(log.contains("[DEBUG] RenderBufferManager CUDA: Cleaned up"));
    EXPECT_TRUE(log.contains("[DEBUG] RenderBufferManager: CUDA buffers cleaned up"));
    EXPECT_EQ(m.getOutputSurface(0), 0u);
    log.mark();
    // A second cleanup finds nothing to release and logs no cleanup line.
    m.cleanup();
    EXPECT_FALSE(log.contains("cleaned up")) << "nothing to release";
    // Reinitialised objects are left for the destructor to release at the end of the block.
    ASSERT_TRUE(m.initializeCUDA(3, 3, nullptr, nullptr, 1));
  }
  EXPECT_TRUE(noLiveObjects());
}

TEST_F(RenderBufferManagerTest, RefusesEmptyAndNegativeSizes) {
  RenderBufferManager m(rt);
  // Zero width and negative height are both refused.
  for (auto [w, h] : {std::pair{0, 4}, std::pair{4, -2}}) {
    log.mark();
    EXPECT_FALSE(m.initializeCUDA(w, h, nullptr, nullptr, 1));
    EXPECT_TRUE(log.contains("[ERROR] Failed to initialize CUDA buffers"));
  }
  // No linear buffer is created for either refused size.
  EXPECT_EQ(rt.createdObjects().linear, 0);
}

TEST_F(RenderBufferManagerTest, SwitchingRuntimeReleasesOnTheOldOne) {
  gpu::CpuRuntime other;
  RenderBufferManager m(rt);
  ASSERT_TRUE(m.initializeCUDA(2, 2, nullptr, nullptr, 1));
  // Switching runtime releases the objects made on the old runtime, rt.
  m.setRuntime(other);
  EXPECT_TRUE(noLiveObjects());
  ASSERT_TRUE(m.initializeCUDA(2, 2, nullptr, nullptr, 1));
  // The new objects, two arrays, belong to the other runtime.
  EXPECT_EQ(other.liveObjects().arrays, 2);
  m.cleanup();
}

TEST_F(RenderBufferManagerTest, StatisticsCountDestinationChangesAndReportOncePerSecond) {
  RenderBufferManager m(rt);
  int marker1 = 0, marker2 = 0;
  // The destination pointer is recorded in the shared statistics as lastDstImgBuffer.
  ASSERT_TRUE(m.initializeCUDA(2, 2, nullptr, &marker1, 1));
  auto s = RenderBufferManager::getStatistics();
  EXPECT_EQ(s.lastDstImgBuffer, &marker1);
  const int changes = s.dstImgBufferChanges;
  // Wait for the wall clock to move to the next second, then reallocate.
  const std::time_t start = std::time(nullptr);
  while (std::time(nullptr) == start) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  log.mark();
  // A new size with a new destination after the wall clock has passed a second boundary makes the
  // manager print the metrics report.
  ASSERT_TRUE(m.initializeCUDA(3, 2, nullptr, &marker2, 1));
  EXPECT_TRUE(log.contains("[INFO] 📊 RenderBufferManager CUDA metrics (last second): ")) << log.text();
  s = RenderBufferManager::getStatistics();
  // The report zeroes the counters, after which the new pointer is recorded.
  EXPECT_EQ(s.totalInits, 0) << "reset by the report";
  EXPECT_EQ(s.dstImgBufferChanges, 0);
  EXPECT_EQ(s.lastDstImgBuffer, &marker2);
  EXPECT_GE(changes, 1);
  // Within the same second the next change is counted, not reported.
  log.mark();
  ASSERT_TRUE(m.initializeCUDA(4, 2, nullptr, &marker1, 1));
  // If the clock crossed another second during this call, a report reset the counters again, so
  // the counts are checked only when no report appeared.
  if (!log.contains("metrics")) {
    EXPECT_EQ(RenderBufferManager::getStatistics().totalInits, 1);
    EXPECT_EQ(RenderBufferManager::getStatistics().dstImgBufferChanges, 1);
  }
}

}  // namespace
