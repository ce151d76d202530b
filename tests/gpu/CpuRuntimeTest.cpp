// The CPU backend's memory, copies, pointer attributes, error state, fault injection,
// surfaces and launches.

#include <gtest/gtest.h>

#include <ostream>
#include <atomic>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "gpu/runtime/CpuRuntime.h"
#include "gpu/runtime/KernelAccess.h"
#include "tests/support/CaseNames.h"

namespace {

using gpu::Error;
using gpu::MemcpyKind;
using Site = gpu::CpuRuntime::FaultSite;

// Fill byte for padding and untouched buffers, so a stray write shows as a changed byte.
constexpr unsigned char kPad = 0xAB;

// Each test has its own CpuRuntime, apart from the shared cpuRuntime(), so counts and errors start
// fresh.
class CpuRuntimeTest : public ::testing::Test {
 protected:
  // A float4 array; surfaces need the load/store flag, which is on by default. EXPECT rather than
  // ASSERT lets a failed allocation return nullptr and the test go on.
  gpu::Array makeArray(int width, int height, unsigned flags = gpu::kArraySurfaceLoadStore) {
    gpu::Array a = nullptr;
    EXPECT_EQ(rt.mallocArray(&a, gpu::float4ChannelDesc(), width, height, flags), Error::Success);
    return a;
  }
  gpu::CpuRuntime rt;
};

// Rows of `width` float4 pixels with value (x, y, k, 1) at a pitch of `pitch` bytes; padding
// bytes hold kPad.
std::vector<unsigned char> pattern(int width, int height, size_t pitch, float k) {
  // The whole buffer starts as kPad, and only pixel bytes are overwritten, so padding stays kPad.
  std::vector<unsigned char> bytes(pitch * height, kPad);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const float px[4] = {static_cast<float>(x), static_cast<float>(y), k, 1.0f};
      // Pixel (x, y) starts at y * pitch + x * 16: with pitch 96, pixel (2, 1) starts at byte 128.
      std::memcpy(bytes.data() + y * pitch + x * 16, px, 16);
    }
  return bytes;
}

struct PitchCase {
  size_t srcPitchExtra, dstPitchExtra;  // padding bytes per row beyond width * 16
};
// Names a case such as "src+32_dst+8" in gtest output.
void PrintTo(const PitchCase& c, std::ostream* os) { *os << "src+" << c.srcPitchExtra << "_dst+" << c.dstPitchExtra; }

// Runs the round trip once per pitch pair.
class PitchedCopyTest : public CpuRuntimeTest, public ::testing::WithParamInterface<PitchCase> {};

// Host to array to host, then a linear copy back, each copying only rowBytes per row.
TEST_P(PitchedCopyTest, ArrayRoundTripHonoursBothPitchesAndKeepsPadding) {
  const int width = 5, height = 4;
  const size_t rowBytes = width * 16;
  // For case {32, 8}: rowBytes 80, source pitch 112, destination pitch 88.
  const size_t srcPitch = rowBytes + GetParam().srcPitchExtra, dstPitch = rowBytes + GetParam().dstPitchExtra;
  const auto src = pattern(width, height, srcPitch, 7.0f);
  gpu::Array a = makeArray(width, height);
  // Only 80 bytes per row are copied, so source padding never reaches the array.
  ASSERT_EQ(rt.memcpy2DToArrayAsync(a, 0, 0, src.data(), srcPitch, rowBytes, height, MemcpyKind::HostToDevice, nullptr),
            Error::Success);
  std::vector<unsigned char> dst(dstPitch * height, kPad);
  ASSERT_EQ(
      rt.memcpy2DFromArrayAsync(dst.data(), dstPitch, a, 0, 0, rowBytes, height, MemcpyKind::DeviceToDevice, nullptr),
      Error::Success);
  // The destination padding must still be kPad after the copy.
  EXPECT_EQ(dst, pattern(width, height, dstPitch, 7.0f));

  // Linear pitched copy back again, pitches swapped.
  std::vector<unsigned char> back(srcPitch * height, kPad);
  // A pitched linear copy with the pitches swapped, back to the source layout.
  ASSERT_EQ(rt.memcpy2D(back.data(), srcPitch, dst.data(), dstPitch, rowBytes, height, MemcpyKind::DeviceToDevice),
            Error::Success);
  // Equal to the source including its kPad padding, so a 4- or 100-byte extra pitch loses nothing.
  EXPECT_EQ(back, src);
}

// Extras that are not multiples of 16 (4, 8, 100) check that pitch is counted in bytes.
INSTANTIATE_TEST_SUITE_P(Pitches, PitchedCopyTest,
                         ::testing::Values(PitchCase{0, 0}, PitchCase{16, 0}, PitchCase{0, 48}, PitchCase{32, 8},
                                           PitchCase{4, 100}),
                         [](const ::testing::TestParamInfo<PitchCase>& info) {
                           return "sourcePitchPlus" + std::to_string(info.param.srcPitchExtra) +
                                  "_destinationPitchPlus" + std::to_string(info.param.dstPitchExtra);
                         });

TEST_F(CpuRuntimeTest, LargeCopiesOverThePoolMatchRowByRow) {
  const int width = 1500, height = 700;  // above the parallel-copy threshold
  // 1500 * 16 + 64 = 24064-byte rows.
  const size_t pitch = width * 16 + 64;
  const auto src = pattern(width, height, pitch, 3.0f);
  gpu::Array a = makeArray(width, height);
  ASSERT_EQ(rt.memcpy2DToArray(a, 0, 0, src.data(), pitch, width * 16, height, MemcpyKind::HostToDevice),
            Error::Success);
  std::vector<unsigned char> dst(pitch * height, kPad);
  ASSERT_EQ(rt.memcpy2DFromArray(dst.data(), pitch, a, 0, 0, width * 16, height, MemcpyKind::DeviceToHost),
            Error::Success);
  // Compares whole buffers, padding included.
  EXPECT_TRUE(dst == src);
}

// An array copy at an offset writes only the addressed region.
TEST_F(CpuRuntimeTest, CopyIntoArrayAtAnOffsetLeavesTheRestUntouched) {
  gpu::Array a = makeArray(4, 3);
  const float one[4] = {1, 2, 3, 4};
  // The column offset is in bytes: 2 * 16 is pixel column 2, on row 1.
  ASSERT_EQ(rt.memcpy2DToArray(a, 2 * 16, 1, one, 16, 16, 1, MemcpyKind::HostToDevice), Error::Success);
  std::vector<float> all(4 * 3 * 4, -1.0f);
  ASSERT_EQ(rt.memcpy2DFromArray(all.data(), 64, a, 0, 0, 64, 3, MemcpyKind::DeviceToHost), Error::Success);
  for (int i = 0; i < 12; ++i) {
    // Index 6 = row 1, column 2. Every other pixel reads 0, so a new array starts zeroed.
    const bool target = i == 1 * 4 + 2;
    for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(all[i * 4 + c], target ? one[c] : 0.0f) << i;
  }
}

// The copy kind is an int so that the out-of-range value 7 can be cast in.
struct CopyErrorCase {
  const char* what;
  size_t wOffset, hOffset, pitch, widthBytes, height;
  int kind;
  Error expected;
};

// The array is 4 x 4, so its rows are 64 bytes.
TEST_F(CpuRuntimeTest, RefusedCopiesReportCudaErrors) {
  gpu::Array a = makeArray(4, 4);
  std::vector<unsigned char> buffer(4096);
  // Pitch 32 is below the 64-byte row; row offset 1 plus 4 rows passes row 4; byte offset 16 plus
  // 64 passes 64 bytes; kind 7 is no copy direction.
  const CopyErrorCase cases[] = {
      {"pitch below row", 0, 0, 32, 64, 4, 1, Error::InvalidPitchValue},
      {"rows beyond array", 0, 1, 64, 64, 4, 1, Error::InvalidValue},
      {"columns beyond array", 16, 0, 64, 64, 1, 1, Error::InvalidValue},
      {"bad direction", 0, 0, 64, 64, 4, 7, Error::InvalidMemcpyDirection},
  };
  // Each bad case is refused both into and out of the array, and the last error is set to the same
  // code.
  for (const auto& c : cases) {
    const auto kind = static_cast<MemcpyKind>(c.kind);
    EXPECT_EQ(rt.memcpy2DToArray(a, c.wOffset, c.hOffset, buffer.data(), c.pitch, c.widthBytes, c.height, kind),
              c.expected)
        << c.what;
    EXPECT_EQ(rt.getLastError(), c.expected) << c.what;
    EXPECT_EQ(rt.memcpy2DFromArray(buffer.data(), c.pitch, a, c.wOffset, c.hOffset, c.widthBytes, c.height, kind),
              c.expected)
        << c.what;
    EXPECT_EQ(rt.getLastError(), c.expected) << c.what;
  }
  int notAnArray = 0;
  // A pointer not made by mallocArray is refused as a handle; a null array is refused as a value.
  EXPECT_EQ(rt.memcpy2DToArray(reinterpret_cast<gpu::Array>(&notAnArray), 0, 0, buffer.data(), 64, 64, 1,
                               MemcpyKind::HostToDevice),
            Error::InvalidResourceHandle);
  EXPECT_EQ(rt.memcpy2DToArray(nullptr, 0, 0, buffer.data(), 64, 64, 1, MemcpyKind::HostToDevice), Error::InvalidValue);
  EXPECT_EQ(rt.memcpyAsync(nullptr, buffer.data(), 16, MemcpyKind::DeviceToDevice, nullptr), Error::InvalidValue);
  // A destination pitch of 8 is below the 16-byte width.
  EXPECT_EQ(rt.memcpy2D(buffer.data(), 8, buffer.data() + 2048, 16, 16, 2, MemcpyKind::DeviceToDevice),
            Error::InvalidPitchValue);
}

TEST_F(CpuRuntimeTest, LinearMemoryCopiesAndZeroSizes) {
  void* a = nullptr;
  void* b = nullptr;
  ASSERT_EQ(rt.malloc(&a, 64), Error::Success);
  ASSERT_EQ(rt.malloc(&b, 64), Error::Success);
  std::memset(a, 5, 64);
  ASSERT_EQ(rt.memcpyAsync(b, a, 64, MemcpyKind::DeviceToDevice, nullptr), Error::Success);
  EXPECT_EQ(std::memcmp(a, b, 64), 0);
  // Preset to a non-null value, which shows that a zero-byte malloc writes nullptr.
  void* empty = &a;
  EXPECT_EQ(rt.malloc(&empty, 0), Error::Success);
  EXPECT_EQ(empty, nullptr);
  EXPECT_EQ(rt.free(nullptr), Error::Success);
  // A pointer inside an allocation is refused and frees nothing; both buffers stay live.
  EXPECT_EQ(rt.free(static_cast<char*>(a) + 8), Error::InvalidValue) << "only allocation starts can be freed";
  EXPECT_EQ(rt.liveObjects().linear, 2);
  EXPECT_EQ(rt.free(a), Error::Success);
  EXPECT_EQ(rt.free(b), Error::Success);
  EXPECT_EQ(rt.liveObjects().linear, 0);
  // Created counts are totals and do not drop on free.
  EXPECT_EQ(rt.createdObjects().linear, 2);
}

// Device memory is exactly the bytes of the runtime's own live allocations.
TEST_F(CpuRuntimeTest, OwnAllocationsAreDeviceMemoryEverythingElseHost) {
  void* device = nullptr;
  ASSERT_EQ(rt.malloc(&device, 1000), Error::Success);
  std::vector<float> hostBuffer(16);
  int onStack = 0;
  struct Case {
    const void* ptr;
    gpu::MemoryType expected;
  } cases[] = {{device, gpu::MemoryType::Device},
               {static_cast<char*>(device) + 999, gpu::MemoryType::Device},
               {static_cast<char*>(device) + 1000, gpu::MemoryType::Unregistered},
               {hostBuffer.data(), gpu::MemoryType::Unregistered},
               {&onStack, gpu::MemoryType::Unregistered},
               {nullptr, gpu::MemoryType::Unregistered}};
  for (const auto& c : cases) {
    // Preset to Managed, so each query must overwrite it.
    gpu::MemoryType type = gpu::MemoryType::Managed;
    EXPECT_EQ(rt.pointerGetAttributes(&type, c.ptr), Error::Success);
    EXPECT_EQ(type, c.expected) << c.ptr;
  }
  ASSERT_EQ(rt.free(device), Error::Success);
  gpu::MemoryType type = gpu::MemoryType::Managed;
  EXPECT_EQ(rt.pointerGetAttributes(&type, device), Error::Success);
  EXPECT_EQ(type, gpu::MemoryType::Unregistered) << "freed memory is no longer device memory";

  // The first query after this returns the injected error and also sets the last error.
  rt.injectFault(Site::PointerAttributes, 1, Error::InvalidValue);
  EXPECT_EQ(rt.pointerGetAttributes(&type, hostBuffer.data()), Error::InvalidValue);
  EXPECT_EQ(rt.getLastError(), Error::InvalidValue);
  EXPECT_EQ(rt.getLastError(), Error::Success) << "cleared by the first query";
}

// The last error is returned once by getLastError, kept per thread, and replaced by a later
// failure.
TEST_F(CpuRuntimeTest, LastErrorIsReturnedOnceAndKeptPerThread) {
  EXPECT_EQ(rt.getLastError(), Error::Success);
  gpu::Array a = nullptr;
  // An 8-bit unsigned RGBA channel description is refused.
  EXPECT_EQ(rt.mallocArray(&a, gpu::Runtime::createChannelDesc(8, 8, 8, 8, gpu::ChannelFormatKind::Unsigned), 4, 4),
            Error::InvalidChannelDescriptor);
  EXPECT_EQ(rt.peekAtLastError(), Error::InvalidChannelDescriptor);
  EXPECT_EQ(rt.peekAtLastError(), Error::InvalidChannelDescriptor) << "peeking does not clear";
  Error seenElsewhere = Error::Unknown;
  // A new thread starts with no error of its own.
  std::thread([&] { seenElsewhere = rt.getLastError(); }).join();
  EXPECT_EQ(seenElsewhere, Error::Success) << "another thread has its own last error";
  EXPECT_EQ(rt.getLastError(), Error::InvalidChannelDescriptor);
  EXPECT_EQ(rt.getLastError(), Error::Success);
  // A later failure replaces an earlier one.
  EXPECT_EQ(rt.free(reinterpret_cast<void*>(0x1000)), Error::InvalidValue);
  EXPECT_EQ(rt.destroyTextureObject(0x2000), Error::InvalidResourceHandle);
  EXPECT_EQ(rt.getLastError(), Error::InvalidResourceHandle);
}

// Error texts match CUDA's, and an unknown code gets a text of its own.
TEST_F(CpuRuntimeTest, ErrorTextsAreCudas) {
  const std::pair<Error, const char*> texts[] = {
      {Error::Success, "no error"},
      {Error::InvalidValue, "invalid argument"},
      {Error::MemoryAllocation, "out of memory"},
      {Error::InvalidPitchValue, "invalid pitch argument"},
      {Error::InvalidResourceHandle, "invalid resource handle"},
      {Error::IllegalAddress, "an illegal memory access was encountered"},
      {Error::LaunchFailure, "unspecified launch failure"},
      {Error::InvalidConfiguration, "invalid configuration argument"},
      {Error::NoDevice, "no CUDA-capable device is detected"},
      {static_cast<Error>(12345), "unrecognized error code"},
  };
  for (const auto& [error, text] : texts) EXPECT_STREQ(rt.getErrorString(error), text);
}

TEST_F(CpuRuntimeTest, NthAllocationFailsOnceThenAllocationsSucceedAgain) {
  // The third allocation fails, counting malloc and mallocArray together.
  rt.injectFault(Site::Allocation, 3, Error::MemoryAllocation);
  void* p1 = nullptr;
  void* p2 = nullptr;
  gpu::Array a1 = nullptr, a2 = nullptr;
  EXPECT_EQ(rt.malloc(&p1, 16), Error::Success);
  EXPECT_EQ(rt.mallocArray(&a1, gpu::float4ChannelDesc(), 2, 2), Error::Success);
  // A sentinel, which shows a failed allocation leaves the handle as it was.
  gpu::Array untouched = reinterpret_cast<gpu::Array>(0x1);
  EXPECT_EQ(rt.mallocArray(&untouched, gpu::float4ChannelDesc(), 2, 2), Error::MemoryAllocation);
  EXPECT_EQ(untouched, reinterpret_cast<gpu::Array>(0x1)) << "no handle written on failure";
  EXPECT_EQ(rt.getLastError(), Error::MemoryAllocation);
  EXPECT_EQ(rt.malloc(&p2, 16), Error::Success);
  EXPECT_EQ(rt.mallocArray(&a2, gpu::float4ChannelDesc(), 2, 2), Error::Success);
  // After the one failure, allocations work again: 2 linear buffers and 2 arrays are live.
  const auto live = rt.liveObjects();
  EXPECT_EQ(live.linear, 2);
  EXPECT_EQ(live.arrays, 2);
}

TEST_F(CpuRuntimeTest, NthObjectCreationFailsAcrossTexturesAndSurfaces) {
  gpu::Array a = makeArray(2, 2);
  // Textures and surfaces share one creation count, so the second creation, a surface, fails.
  rt.injectFault(Site::ObjectCreation, 2, Error::InvalidValue);
  gpu::TextureObject t = 0;
  gpu::SurfaceObject s = 0;
  EXPECT_EQ(rt.createTextureObject(&t, gpu::ResourceDesc::forArray(a), gpu::TextureDesc::standard()), Error::Success);
  EXPECT_EQ(rt.createSurfaceObject(&s, a), Error::InvalidValue);
  // The failed creation leaves the handle at 0.
  EXPECT_EQ(s, 0u);
  EXPECT_EQ(rt.createSurfaceObject(&s, a), Error::Success);
  EXPECT_EQ(rt.liveObjects().textures, 1);
  EXPECT_EQ(rt.liveObjects().surfaces, 1);
  EXPECT_EQ(rt.destroySurfaceObject(s), Error::Success);
  EXPECT_EQ(rt.destroyTextureObject(t), Error::Success);
  EXPECT_EQ(rt.destroyTextureObject(t), Error::InvalidResourceHandle) << "already destroyed";
  // Destroying handle 0 is accepted.
  EXPECT_EQ(rt.destroyTextureObject(0), Error::Success);
  EXPECT_EQ(rt.freeArray(a), Error::Success);
  const auto live = rt.liveObjects();
  EXPECT_EQ(live.textures + live.surfaces + live.arrays + live.linear, 0);
  // Only successful creations are counted.
  EXPECT_EQ(rt.createdObjects().textures, 1);
  EXPECT_EQ(rt.createdObjects().surfaces, 1);
}

TEST_F(CpuRuntimeTest, SurfacesNeedTheLoadStoreFlag) {
  // Flags 0: an array without the load/store flag.
  gpu::Array plain = makeArray(2, 2, 0);
  gpu::SurfaceObject s = 0;
  EXPECT_EQ(rt.createSurfaceObject(&s, plain), Error::InvalidValue);
  gpu::Array flagged = makeArray(2, 2);
  EXPECT_EQ(rt.createSurfaceObject(&s, flagged), Error::Success);
}

// A 5 x 3 grid of 16 x 16 blocks is 80 x 48 threads; each must run exactly once with 1, 2 and 4
// pool threads.
TEST_F(CpuRuntimeTest, LaunchCoversEveryThreadOnceWithAnyThreadCount) {
  const int gridX = 5, gridY = 3, block = 16;
  for (int threads : {1, 2, 4}) {
    gpu::CpuThreadPool::instance().setThreadCount(threads);
    std::vector<std::atomic<int>> hits(gridX * block * gridY * block);
    for (auto& h : hits) h = 0;
    ASSERT_EQ(rt.launch(dim3(gridX, gridY), dim3(block, block), nullptr,
                        [&](int x, int y) { hits[static_cast<size_t>(y) * gridX * block + x]++; }),
              Error::Success);
    for (const auto& h : hits) ASSERT_EQ(h.load(), 1) << threads << " threads";
  }
  // The pool is process-wide (instance()), so its setting is reset to 0 for later tests.
  gpu::CpuThreadPool::instance().setThreadCount(0);
}

TEST_F(CpuRuntimeTest, RefusedLaunchRunsNothingAndSetsTheLastError) {
  struct Case {
    dim3 grid, block;
  } cases[] = {{dim3(0, 1), dim3(16, 16)}, {dim3(1, 1), dim3(64, 32)}, {dim3(1, 1, 2), dim3(16, 16)}};
  for (const auto& c : cases) {
    bool ran = false;
    EXPECT_EQ(rt.launch(c.grid, c.block, nullptr, [&](int, int) { ran = true; }), Error::InvalidConfiguration);
    EXPECT_FALSE(ran);
    EXPECT_EQ(rt.getLastError(), Error::InvalidConfiguration);
    // A refused configuration breaks nothing: synchronisation still succeeds.
    EXPECT_EQ(rt.streamSynchronize(nullptr), Error::Success) << "configuration errors are not sticky";
  }
  // An injected launch failure also keeps the body from running.
  rt.injectFault(Site::Launch, 1, Error::LaunchFailure);
  bool ran = false;
  EXPECT_EQ(rt.launch(dim3(1, 1), dim3(1, 1), nullptr, [&](int, int) { ran = true; }), Error::LaunchFailure);
  EXPECT_FALSE(ran);
}

// The 5 x 4 block writes column 4 of a 4-wide array, so one write is out of bounds.
TEST_F(CpuRuntimeTest, TrappingSurfaceAccessFailsTheNextSynchronisationAndSticks) {
  gpu::Array a = makeArray(4, 4);
  gpu::SurfaceObject s = 0;
  ASSERT_EQ(rt.createSurfaceObject(&s, a), Error::Success);
  ASSERT_EQ(rt.launch(dim3(1, 1), dim3(5, 4), nullptr,
                      [&](int x, int y) { gpu::surfaceWrite(make_float4(1, 1, 1, 1), s, x * 16, y); }),
            Error::Success);
  // The launch itself succeeds; the error shows only at synchronisation.
  EXPECT_EQ(rt.getLastError(), Error::Success) << "execution errors show at synchronisation";
  EXPECT_EQ(rt.streamSynchronize(nullptr), Error::IllegalAddress);
  // Broken context: calls fail, the error is not cleared, releases still release.
  void* p = nullptr;
  // After the trap every call fails with the sticky error, and getLastError keeps returning it.
  EXPECT_EQ(rt.malloc(&p, 16), Error::IllegalAddress);
  EXPECT_EQ(rt.getLastError(), Error::IllegalAddress);
  EXPECT_EQ(rt.getLastError(), Error::IllegalAddress);
  // Releases report the error but still free: no arrays or surfaces stay live.
  EXPECT_EQ(rt.destroySurfaceObject(s), Error::IllegalAddress);
  EXPECT_EQ(rt.freeArray(a), Error::IllegalAddress);
  EXPECT_EQ(rt.liveObjects().arrays, 0);
  EXPECT_EQ(rt.liveObjects().surfaces, 0);
  // Only clearStickyError ends the broken state.
  rt.clearStickyError();
  EXPECT_EQ(rt.getLastError(), Error::Success);
  EXPECT_EQ(rt.malloc(&p, 16), Error::Success);
}

TEST_F(CpuRuntimeTest, InBoundsSurfaceWritesAndReads) {
  gpu::Array a = makeArray(3, 2);
  gpu::SurfaceObject s = 0;
  ASSERT_EQ(rt.createSurfaceObject(&s, a), Error::Success);
  ASSERT_EQ(rt.launch(dim3(1, 1), dim3(3, 2), nullptr,
                      [&](int x, int y) { gpu::surfaceWrite(make_float4(x, y, 2, 3), s, x * 16, y); }),
            Error::Success);
  ASSERT_EQ(rt.streamSynchronize(nullptr), Error::Success);
  // Pixel (2, 1) holds (x, y, 2, 3) = (2, 1, 2, 3).
  const float4 r = gpu::surfaceRead(s, 2 * 16, 1);
  EXPECT_FLOAT_EQ(r.x, 2);
  EXPECT_FLOAT_EQ(r.y, 1);
  EXPECT_FLOAT_EQ(r.w, 3);
}

TEST_F(CpuRuntimeTest, InjectedSynchronisationFaultIsReturnedOnce) {
  // The second synchronisation returns NotReady once; the third succeeds, so this error does not
  // stick.
  rt.injectFault(Site::Synchronize, 2, Error::NotReady);
  EXPECT_EQ(rt.streamSynchronize(nullptr), Error::Success);
  EXPECT_EQ(rt.streamSynchronize(nullptr), Error::NotReady);
  EXPECT_EQ(rt.streamSynchronize(nullptr), Error::Success);
  // LaunchFailure, unlike NotReady, sticks until cleared.
  rt.injectFault(Site::Synchronize, 1, Error::LaunchFailure);
  EXPECT_EQ(rt.deviceSynchronize(), Error::LaunchFailure);
  EXPECT_EQ(rt.deviceSynchronize(), Error::LaunchFailure) << "sticky";
  rt.clearStickyError();
  rt.clearFaults();
  EXPECT_EQ(rt.deviceSynchronize(), Error::Success);
}

TEST_F(CpuRuntimeTest, WarmUpLeavesNoError) {
  rt.warmUp();
  EXPECT_EQ(rt.getLastError(), Error::Success);
}

// All 40 items still run before item 3's exception reaches the caller.
TEST(CpuThreadPoolTest, TaskExceptionsReachTheCallerAfterAllItemsRan) {
  std::atomic<int> ran{0};
  auto task = [](void* c, int item) {
    static_cast<std::atomic<int>*>(c)->fetch_add(1);
    if (item == 3) throw std::runtime_error("item 3");
  };
  EXPECT_THROW(gpu::CpuThreadPool::instance().run(40, task, &ran), std::runtime_error);
  EXPECT_EQ(ran.load(), 40);
}

// Each of the 4 outer rows launches 2 x 3 = 6 threads from inside a pool task; those inner runs
// execute inline, 24 in total.
TEST(CpuThreadPoolTest, NestedRunsExecuteInline) {
  std::atomic<int> inner{0};
  EXPECT_EQ(
      gpu::cpuLaunchRows(dim3(1, 4), dim3(1, 1),
                         [&](int, int) { (void)gpu::cpuLaunch(dim3(2, 1), dim3(3, 1), [&](int, int) { inner++; }); }),
      Error::Success);
  EXPECT_EQ(inner.load(), 4 * 6);
}

// Hosts that lend threads to the pool, in the ways a host may behave.
namespace fake_host {
// Shared state of the fake hosts, reset by each case before run().
std::atomic<unsigned int> offered{0};
std::atomic<unsigned int> askedFor{0};
std::atomic<int> calls{0};

// The number of threads the fake host offers.
unsigned int threadCount() { return offered.load(); }
// Every index on a thread of its own, as a host's multiThread does.
bool runAll(unsigned int count, gpu::CpuThreadPool::HostThreads::ThreadFunction function, void* arg) {
  askedFor = count;
  ++calls;
  std::vector<std::thread> threads;
  for (unsigned int i = 0; i < count; ++i) threads.emplace_back([=] { function(i, count, arg); });
  for (std::thread& t : threads) t.join();
  return true;
}
// Records the request, runs nothing, and reports failure.
bool refuse(unsigned int count, gpu::CpuThreadPool::HostThreads::ThreadFunction, void*) {
  askedFor = count;
  ++calls;
  return false;
}
// Runs only index 0, then reports success.
bool runFirstOnly(unsigned int count, gpu::CpuThreadPool::HostThreads::ThreadFunction function, void* arg) {
  askedFor = count;
  ++calls;
  function(0, count, arg);
  return true;
}
}  // namespace fake_host

// One host behaviour, its thread offer, the pool's own setting, the item count, and the thread
// count the host should be asked for.
struct HostThreadCase {
  const char* name;
  gpu::CpuThreadPool::HostThreads host;
  unsigned int offered;
  int poolSetting;  // setThreadCount
  int items;
  unsigned int expectedAsk;  // 0: the host is not asked (the pool's own threads run)
};

class CpuThreadPoolHostTest : public ::testing::TestWithParam<HostThreadCase> {
 protected:
  // The pool is process-wide, so host threads and the thread count are reset after each case.
  void TearDown() override {
    gpu::CpuThreadPool::instance().useHostThreads(nullptr);
    gpu::CpuThreadPool::instance().setThreadCount(0);
  }
};

TEST_P(CpuThreadPoolHostTest, EveryItemRunsOnceWhereverTheHostPutsIt) {
  const HostThreadCase& c = GetParam();
  gpu::CpuThreadPool& pool = gpu::CpuThreadPool::instance();
  fake_host::offered = c.offered;
  fake_host::askedFor = 0;
  fake_host::calls = 0;
  // The case lives in a static array, so the pointer stays valid for the whole run.
  pool.useHostThreads(&c.host);
  pool.setThreadCount(c.poolSetting);
  // Snapshot of how often the pool's own workers ran, compared afterwards.
  const unsigned long long ownBefore = pool.ownWorkerRuns();
  std::vector<std::atomic<int>> hits(static_cast<size_t>(c.items));
  for (auto& h : hits) h = 0;
  pool.run(
      c.items, [](void* context, int item) { (*static_cast<std::vector<std::atomic<int>>*>(context))[item]++; }, &hits);
  for (int i = 0; i < c.items; ++i) ASSERT_EQ(hits[static_cast<size_t>(i)].load(), 1) << "item " << i;
  // The host is asked at most once per run.
  EXPECT_EQ(fake_host::calls.load(), c.expectedAsk == 0 ? 0 : 1);
  EXPECT_EQ(fake_host::askedFor.load(), c.expectedAsk);
  // When the host is asked, the pool's own workers do not run.
  if (c.expectedAsk != 0) {
    EXPECT_EQ(pool.ownWorkerRuns(), ownBefore);
  }
  if (c.expectedAsk == 0 && c.poolSetting > 1) {
    EXPECT_GT(pool.ownWorkerRuns(), ownBefore);
  }
}

// An exception thrown on a host thread also reaches the caller after all 20 items ran.
TEST(CpuThreadPoolTest, TaskExceptionsOnHostThreadsReachTheCaller) {
  gpu::CpuThreadPool& pool = gpu::CpuThreadPool::instance();
  const gpu::CpuThreadPool::HostThreads host = {&fake_host::threadCount, &fake_host::runAll};
  fake_host::offered = 3;
  pool.useHostThreads(&host);
  std::atomic<int> ran{0};
  auto task = [](void* c, int item) {
    static_cast<std::atomic<int>*>(c)->fetch_add(1);
    if (item == 5) throw std::bad_alloc();
  };
  EXPECT_THROW(pool.run(20, task, &ran), std::bad_alloc);
  EXPECT_EQ(ran.load(), 20);
  pool.useHostThreads(nullptr);
}

// 8 offered with 2 items asks for 2; a pool setting of 2 caps 8 to 2. A host that refuses, or runs
// only index 0, is still asked for 4 while the caller finishes all 50 items. With 0 offered, the
// host is not asked and the pool's own 2 threads run.
const HostThreadCase kHostThreadCases[] = {
    {"HostRunsEveryIndex", {&fake_host::threadCount, &fake_host::runAll}, 3, 0, 50, 3},
    {"HostCountIsCappedByTheItems", {&fake_host::threadCount, &fake_host::runAll}, 8, 0, 2, 2},
    {"PoolSettingCapsTheHost", {&fake_host::threadCount, &fake_host::runAll}, 8, 2, 50, 2},
    {"OneHostThread", {&fake_host::threadCount, &fake_host::runAll}, 1, 0, 50, 1},
    {"RefusingHostLeavesTheWorkToTheCaller", {&fake_host::threadCount, &fake_host::refuse}, 4, 0, 50, 4},
    {"HostRunningOneIndexLeavesTheRestToTheCaller", {&fake_host::threadCount, &fake_host::runFirstOnly}, 4, 0, 50, 4},
    {"HostWithoutThreadsLeavesThePoolsOwn", {&fake_host::threadCount, &fake_host::runAll}, 0, 2, 50, 0},
};

// Each case is named by its name field.
INSTANTIATE_TEST_SUITE_P(Hosts, CpuThreadPoolHostTest, ::testing::ValuesIn(kHostThreadCases), testsupport::NameField());

// The CPU backend is always there. Without CUDA, cudaRuntime() is null and the reason is
// non-empty; with it, the reason is empty.
TEST(RuntimeSelectionTest, CpuBackendAlwaysExistsCudaOnlyWithADevice) {
  EXPECT_EQ(gpu::cpuRuntime().backend(), gpu::Backend::Cpu);
  EXPECT_STREQ(gpu::cpuRuntime().name(), "cpu");
  if (gpu::cudaRuntime() == nullptr) {
    EXPECT_STRNE(gpu::cudaUnavailableReason(), "");
  } else {
    EXPECT_EQ(gpu::cudaRuntime()->backend(), gpu::Backend::Cuda);
    EXPECT_STREQ(gpu::cudaUnavailableReason(), "");
  }
}

}  // namespace
