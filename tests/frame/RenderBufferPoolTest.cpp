// The render buffer pool: capacity figures, hits and misses by output address, LRU eviction
// and the once-per-process capacity line.

#include "effect/RenderBufferPool.h"
#include "tests/frame/FrameTestSupport.h"
#include "tests/support/CaseNames.h"

using frametest::FrameLog;

namespace {

// Turns a number into a pointer used only as a pool key.
void* address(uintptr_t v) { return reinterpret_cast<void*>(v); }

// Frame size, number of pipeline buffers, and the capacity expected for them.
struct CapacityCase {
  int width;
  int height;
  size_t pipelineBuffers;
  size_t capacity;
};

}  // namespace

// Runs calculateMaxPoolSize against each listed figure.
class PoolCapacityTest : public ::testing::TestWithParam<CapacityCase> {};

TEST_P(PoolCapacityTest, FollowsTheBudget) {
  const CapacityCase& c = GetParam();
  EXPECT_EQ(RenderBufferPool::calculateMaxPoolSize(c.width, c.height, c.pipelineBuffers), c.capacity);
}

// The figures fit floor(2000MB / entry size) kept between 4 and 16. At 3840x2160 an entry is 126MB
// of ping-pong plus 126MB per pipeline buffer: with 1 buffer, 2000 / 252 = 7.9 gives 7; with none,
// 15.9 gives 15. 1920x1080, 256x256, 200x200 and even 0x0 all give the cap of 16.
INSTANTIATE_TEST_SUITE_P(Figures, PoolCapacityTest,
                         ::testing::Values(CapacityCase{1920, 1080, 0, 16}, CapacityCase{1920, 1080, 3, 16},
                                           CapacityCase{3840, 2160, 0, 15}, CapacityCase{3840, 2160, 1, 7},
                                           CapacityCase{3840, 2160, 3, 4}, CapacityCase{7680, 4320, 0, 4},
                                           CapacityCase{256, 256, 0, 16}, CapacityCase{256, 256, 7, 16},
                                           CapacityCase{200, 200, 0, 16}, CapacityCase{0, 0, 0, 16}),
                         [](const ::testing::TestParamInfo<CapacityCase>& info) {
                           // Gives names such as "3840x2160_with1PipelineBuffers".
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height) + "_with" +
                                  std::to_string(info.param.pipelineBuffers) + "PipelineBuffers";
                         });

TEST(PoolCapacityLogTest, TheCapacityLineIsWrittenOncePerProcess) {
  FrameLog log;
  // Each test runs in a process of its own, so this is the process's first call.
  RenderBufferPool::calculateMaxPoolSize(3840, 2160, 1);
  RenderBufferPool first;
  // Neither pool's lookup adds a second capacity line.
  RenderBufferPool second;  // another instance does not log it again
  first.getOrCreateBufferMgr(address(0x10), 64, 64, 0, gpu::cpuRuntime());
  second.getOrCreateBufferMgr(address(0x10), 64, 64, 0, gpu::cpuRuntime());
  EXPECT_EQ(log.count("Pool capacity:"), 1u);
  // 2000 / 252 = 7.9, so 7 entries.
  EXPECT_TRUE(
      log.contains("[INFO] 💾 Pool capacity: 7 entries (entry=252MB: ping-pong=126MB + 1×pipeline=126MB, budget=2000MB, "
                   "resolution=3840x2160)"));
}

// Entries are keyed by output address only; each lookup advances the frame counter.
TEST(RenderBufferPoolTest, SameAddressHitsAnotherAddressMisses) {
  FrameLog log;
  RenderBufferPool pool;
  RenderBufferManager* first = pool.getOrCreateBufferMgr(address(0x1000), 64, 32, 0, gpu::cpuRuntime());
  ASSERT_NE(first, nullptr);
  EXPECT_FALSE(first->isInitialized());  // a new manager holds no GPU memory yet
  // A 64 x 32 frame gives the maximum capacity, 16.
  EXPECT_TRUE(
      log.contains("Buffer pool MISS - created RenderBufferManager for dstImgBuffer=0x1000 (pool size now=1, cap=16)"));
  // Same address, another size: still the same manager.
  EXPECT_EQ(pool.getOrCreateBufferMgr(address(0x1000), 128, 128, 0, gpu::cpuRuntime()), first);
  EXPECT_TRUE(log.contains("[DEBUG] Buffer pool HIT for dstImgBuffer=0x1000 (pool size=1)"));
  // A new address is a miss and gets its own manager.
  RenderBufferManager* other = pool.getOrCreateBufferMgr(address(0x2000), 64, 32, 0, gpu::cpuRuntime());
  EXPECT_NE(other, first);
  EXPECT_EQ(pool.size(), 2u);
  // Three lookups, hits included, make three frames.
  EXPECT_EQ(pool.frameCounter(), 3);
  // 0x1000 was last looked up in frame 2, its hit.
  EXPECT_EQ(pool.lastUsedFrame(address(0x1000)), 2);
  EXPECT_EQ(pool.lastUsedFrame(address(0x2000)), 3);
  // An address never looked up reports -1.
  EXPECT_EQ(pool.lastUsedFrame(address(0x3000)), -1);
}

// At capacity, a miss first evicts the entry with the oldest last-used frame.
TEST(RenderBufferPoolTest, AMissAtCapacityEvictsTheLeastRecentlyUsedEntry) {
  FrameLog log;
  RenderBufferPool pool;
  // 3840 x 2160 with three pipeline buffers: capacity 4.
  const auto look = [&](uintptr_t a) {
    // 3840 x 2160 with three pipeline buffers caps the pool at 4.
    return pool.getOrCreateBufferMgr(address(a), 3840, 2160, 3, gpu::cpuRuntime());
  };
  // Frames 1..9 leave last-used frames a=5, b=9, c=2, d=7.
  for (uintptr_t a : {0xa0u, 0xc0u, 0xb0u, 0xd0u, 0xa0u, 0xb0u, 0xd0u, 0xb0u, 0xb0u}) look(a);
  ASSERT_EQ(pool.size(), 4u);
  EXPECT_EQ(pool.lastUsedFrame(address(0xa0)), 5);
  EXPECT_EQ(pool.lastUsedFrame(address(0xb0)), 9);
  EXPECT_EQ(pool.lastUsedFrame(address(0xc0)), 2);
  EXPECT_EQ(pool.lastUsedFrame(address(0xd0)), 7);
  // In frame 10 c, last used in frame 2, is the oldest: age 10 - 2 = 8.
  look(0xe0);  // frame 10
  EXPECT_EQ(pool.size(), 4u);
  EXPECT_FALSE(pool.contains(address(0xc0)));
  EXPECT_TRUE(pool.contains(address(0xe0)));
  EXPECT_TRUE(log.contains("[INFO] Pool at cap (4) - LRU evicting entry last used frame 2 (age=8 frames)"));
}

// Address 16 was looked up first (frame 1) and is also the lowest address, so it is the one
// evicted.
TEST(RenderBufferPoolTest, TiesEvictTheLowestAddressAndEvictionReleasesGpuMemory) {
  RenderBufferPool pool;
  RenderBufferManager* victim = nullptr;
  for (uintptr_t a = 1; a <= 4; ++a) {
    RenderBufferManager* m = pool.getOrCreateBufferMgr(address(a * 16), 3840, 2160, 3, gpu::cpuRuntime());
    if (a == 1) victim = m;
  }
  // Gives the victim GPU memory, so its eviction shows in the live counts.
  ASSERT_TRUE(victim->initializeCUDA(8, 8, nullptr, nullptr, 1));
  const auto live = gpu::cpuRuntime().liveObjects();
  pool.getOrCreateBufferMgr(address(0x1000), 3840, 2160, 3, gpu::cpuRuntime());
  EXPECT_FALSE(pool.contains(address(16)));
  const auto after = gpu::cpuRuntime().liveObjects();
  // Evicting the manager frees two arrays and two linear allocations.
  EXPECT_EQ(after.arrays, live.arrays - 2);
  EXPECT_EQ(after.linear, live.linear - 2);
}

// The capacity depends on the size of each lookup. Six 256 x 256 entries fit under a cap of 16,
// but a 4K lookup with cap 4 evicts only one entry per miss.
TEST(RenderBufferPoolTest, AShrunkCapacityEvictsOneEntryPerMiss) {
  RenderBufferPool pool;
  for (uintptr_t a = 1; a <= 6; ++a) pool.getOrCreateBufferMgr(address(a), 256, 256, 0, gpu::cpuRuntime());
  ASSERT_EQ(pool.size(), 6u);
  // At 3840 x 2160 with three pipeline buffers the capacity is 4: one eviction, one entry added.
  pool.getOrCreateBufferMgr(address(100), 3840, 2160, 3, gpu::cpuRuntime());
  EXPECT_EQ(pool.size(), 6u);
  EXPECT_FALSE(pool.contains(address(1)));
  // The next miss evicts address 2, the next oldest.
  pool.getOrCreateBufferMgr(address(101), 3840, 2160, 3, gpu::cpuRuntime());
  EXPECT_EQ(pool.size(), 6u);
  EXPECT_FALSE(pool.contains(address(2)));
}

// A hit rebinds the manager to the runtime of the current lookup, releasing what it held on the
// old one.
TEST(RenderBufferPoolTest, AHitMovesTheManagerToTheFramesRuntime) {
  RenderBufferPool pool;
  gpu::CpuRuntime other;
  RenderBufferManager* m = pool.getOrCreateBufferMgr(address(0x40), 8, 8, 0, other);
  ASSERT_TRUE(m->initializeCUDA(8, 8, nullptr, nullptr, 1));
  // The manager's buffers were made on `other`.
  EXPECT_EQ(other.liveObjects().arrays, 2);
  EXPECT_EQ(pool.getOrCreateBufferMgr(address(0x40), 8, 8, 0, gpu::cpuRuntime()), m);
  EXPECT_EQ(&m->runtime(), static_cast<gpu::Runtime*>(&gpu::cpuRuntime()));
  EXPECT_EQ(other.liveObjects().arrays, 0);  // released on the runtime that made them
  pool.clear();
}
