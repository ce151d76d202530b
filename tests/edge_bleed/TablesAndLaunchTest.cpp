// The constant tables, the step-size helpers, the launch geometry and the working-image rule.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "effects/edge_bleed/EdgeBleedTables.h"
#include "gpu/LaunchSupport.h"
#include "effects/edge_bleed/jfa_core_body.h"
#include "gpu/runtime/CpuRuntime.h"
#include "tests/edge_bleed/support/KernelRig.h"

namespace {

using edge_bleed::EDGE_BLEED_NUM_INPUTS;
using gpu::chooseWorkingImage;

TEST(GaussianLut, EveryEntryIsTheRoundedGaussian) {
  for (int i = 0; i < 256; ++i) {
    const double expected = std::round(std::exp(-std::pow(i / 42.5, 2.0)) * 1e8) / 1e8;
    EXPECT_NEAR(expected, GAUSSIAN_LUT[i], 1e-9 + expected * 1e-7) << "entry " << i;
  }
}

TEST(GaussianLut, SelectedRows) {
  struct Row {
    int index;
    float value;
  };
  const Row rows[] = {{0, 1.0f},         {1, 0.99944652f},   {10, 0.94614133f},  {42, 0.37658594f},
                      {85, 0.01831564f}, {128, 0.00011498f}, {170, 0.00000011f}, {185, 0.00000001f}};
  for (const Row& row : rows) {
    EXPECT_FLOAT_EQ(row.value, GAUSSIAN_LUT[row.index]) << "entry " << row.index;
  }
  for (int i = 186; i < 256; ++i) {
    EXPECT_EQ(0.0f, GAUSSIAN_LUT[i]) << "entry " << i;
  }
}

TEST(JfaOffsets, ScanOrder) {
  const int expected[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
  for (int k = 0; k < 8; ++k) {
    EXPECT_EQ(expected[k][0], jfa_offsets[k][0]) << k;
    EXPECT_EQ(expected[k][1], jfa_offsets[k][1]) << k;
  }
}

TEST(StepSizes, Diagonals) {
  EXPECT_EQ(2202, getDiagonal(1920, 1080));
  EXPECT_EQ(4405, getDiagonal(3840, 2160));
  EXPECT_EQ(141, getDiagonal(100, 100));
  EXPECT_EQ(5, getDiagonal(3, 4));
  EXPECT_EQ(0, getDiagonal(0, 0));
}

TEST(StepSizes, ThirteenExecutionsAtHdAndUhd) {
  struct Case {
    int width, height;
    std::vector<int> steps;  // executions 0..12
  };
  const Case cases[] = {
      {1920, 1080, {0, 2202, 1101, 550, 275, 137, 68, 34, 17, 8, 4, 2, 1}},
      {3840, 2160, {0, 2048, 1024, 512, 256, 128, 64, 32, 16, 8, 4, 2, 1}},
  };
  for (const Case& c : cases) {
    for (int e = 0; e < 13; ++e) {
      EXPECT_EQ(c.steps[e], getJFAStepSize(c.width, c.height, e)) << c.width << "x" << c.height << " e=" << e;
    }
  }
}

TEST(StepSizes, HeldAtOne) {
  EXPECT_EQ(141, getJFAStepSize(100, 100, 1));
  EXPECT_EQ(70, getJFAStepSize(100, 100, 2));
  EXPECT_EQ(1, getJFAStepSize(100, 100, 8));
  EXPECT_EQ(1, getJFAStepSize(100, 100, 9));
  EXPECT_EQ(1, getJFAStepSize(100, 100, 1000000));
  EXPECT_EQ(0, getJFAStepSize(0, 0, 1));  // the diagonal itself, not yet held at 1
  EXPECT_EQ(1, getJFAStepSize(0, 0, 2));
}

// The flood's whole schedule for a frame: executions (seed pass included) and the step of
// every execution. Below a diagonal of 4096 it is the thirteen executions the definition
// declares, halving the diagonal; above, powers of two from the one whose double reaches the
// longer side down to 1, and one more pass at 1.
struct ScheduleCase {
  int width, height;
  std::vector<int> steps;  // executions 0 .. last
};

class FloodSchedule : public ::testing::TestWithParam<ScheduleCase> {};

TEST_P(FloodSchedule, EndsAtStepOneWithNoPassToSpare) {
  const ScheduleCase& c = GetParam();
  const int executions = getJFAExecutions(c.width, c.height, 13);
  ASSERT_EQ(static_cast<int>(c.steps.size()), executions);
  for (int e = 0; e < executions; ++e) {
    EXPECT_EQ(c.steps[static_cast<size_t>(e)], getJFAStepSize(c.width, c.height, e)) << "execution " << e;
  }
  EXPECT_EQ(1, getJFAStepSize(c.width, c.height, executions - 1));
}

INSTANTIATE_TEST_SUITE_P(
    Frames, FloodSchedule,
    ::testing::Values(ScheduleCase{1, 1, {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
                      ScheduleCase{1920, 1080, {0, 2202, 1101, 550, 275, 137, 68, 34, 17, 8, 4, 2, 1}},
                      ScheduleCase{2047, 1, {0, 2047, 1023, 511, 255, 127, 63, 31, 15, 7, 3, 1, 1}},
                      ScheduleCase{4095, 1, {0, 4095, 2047, 1023, 511, 255, 127, 63, 31, 15, 7, 3, 1}},
                      ScheduleCase{4096, 1, {0, 2048, 1024, 512, 256, 128, 64, 32, 16, 8, 4, 2, 1, 1}},
                      ScheduleCase{3840, 2160, {0, 2048, 1024, 512, 256, 128, 64, 32, 16, 8, 4, 2, 1, 1}},
                      ScheduleCase{4096, 4096, {0, 2048, 1024, 512, 256, 128, 64, 32, 16, 8, 4, 2, 1, 1}},
                      ScheduleCase{5120, 2880, {0, 4096, 2048, 1024, 512, 256, 128, 64, 32, 16, 8, 4, 2, 1, 1}},
                      ScheduleCase{7680, 4320, {0, 4096, 2048, 1024, 512, 256, 128, 64, 32, 16, 8, 4, 2, 1, 1}},
                      ScheduleCase{
                          16384, 16384, {0, 8192, 4096, 2048, 1024, 512, 256, 128, 64, 32, 16, 8, 4, 2, 1, 1}}),
    [](const ::testing::TestParamInfo<ScheduleCase>& info) {
      return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
    });

TEST(FloodScheduleRules, EverySizeUpTo16384EndsAtOneAndAddsOnlyTheMissingSteps) {
  // Every width with a square, a 16:9 and a one-row frame. Below a diagonal of 4096: exactly
  // the declared thirteen executions, ending at step 1. Above: powers of two, the first one
  // short of the longer side but reaching it when doubled (the jumps add up to any distance
  // across the frame), halving down to 1, and exactly one more pass at 1.
  for (int width = 1; width <= 16384; ++width) {
    for (const int height : {1, (width * 9 + 8) / 16, width}) {
      const int executions = getJFAExecutions(width, height, 13);
      ASSERT_EQ(1, getJFAStepSize(width, height, executions - 1)) << width << "x" << height;
      if (getDiagonal(width, height) < JFA_LARGE_FRAME_DIAGONAL) {
        ASSERT_EQ(13, executions) << width << "x" << height;
        continue;
      }
      const int side = std::max(width, height);
      const int first = getJFAStepSize(width, height, 1);
      ASSERT_LT(first, side) << width << "x" << height;
      ASSERT_GE(2 * first, side) << width << "x" << height;
      for (int e = 1; e <= executions - 2; ++e) {
        ASSERT_EQ(first >> (e - 1), getJFAStepSize(width, height, e)) << width << "x" << height << " e=" << e;
      }
      ASSERT_EQ(1, getJFAStepSize(width, height, executions - 2)) << width << "x" << height;
      ASSERT_LT(1, getJFAStepSize(width, height, executions - 3)) << width << "x" << height;
    }
  }
}

TEST(FloodScheduleRules, CountsBelowOneAndLargerDeclaredCountsAreKept) {
  EXPECT_EQ(0, getJFAExecutions(7680, 4320, 0));
  EXPECT_EQ(-3, getJFAExecutions(7680, 4320, -3));
  EXPECT_EQ(20, getJFAExecutions(7680, 4320, 20));
  EXPECT_EQ(3, getJFAExecutions(2, 2, 2));  // diagonal 2: one flood pass at 2, one at 1
}

TEST(LaunchGeometry, GridCoversTheFrameInBlocksOfSixteen) {
  struct Case {
    int width, height;
    unsigned gridX, gridY;
  };
  const Case cases[] = {{17, 9, 2, 1},         {17, 17, 2, 2},         {16, 16, 1, 1}, {1, 1, 1, 1},
                        {1920, 1080, 120, 68}, {3840, 2160, 240, 135}, {0, 5, 0, 1}};
  for (const Case& c : cases) {
    SystemParameters system{};
    system.width = c.width;
    system.height = c.height;
    const dim3 grid = gpu::launchGrid(system);
    EXPECT_EQ(c.gridX, grid.x) << c.width << "x" << c.height;
    EXPECT_EQ(c.gridY, grid.y) << c.width << "x" << c.height;
    EXPECT_EQ(1u, grid.z);
  }
  const dim3 block = gpu::launchBlock();
  EXPECT_EQ(16u, block.x);
  EXPECT_EQ(16u, block.y);
  EXPECT_EQ(1u, block.z);
}

struct WorkingImageCase {
  const char* what;
  void* input;
  int pipelineExecution, processExecution, pipeline;
  int sourceCount;
  unsigned long long expected;  // source handles are 100 + index
};

TEST(WorkingImage, RuleTable) {
  void* given = reinterpret_cast<void*>(0x5000);
  const WorkingImageCase cases[] = {
      {"an input texture wins", given, 3, 2, 1, 6, 0x5000},
      {"repeated process execution: own previous output", nullptr, 0, 1, 1, 6, 104},
      {"repeated process execution beyond the sources", nullptr, 0, 1, 3, 6, 0},
      {"repeated effect execution: effectOutput", nullptr, 1, 0, 2, 6, 102},
      {"repeated effect execution without effectOutput", nullptr, 1, 0, 2, 2, 0},
      {"pipeline 1, first execution: pipeline output 0", nullptr, 0, 0, 1, 6, 103},
      {"pipeline 2: pipeline output 1", nullptr, 0, 0, 2, 6, 104},
      {"pipeline 5 out of range falls back to source 0", nullptr, 0, 0, 5, 6, 100},
      {"later pipeline with no sources", nullptr, 0, 0, 1, 0, 0},
      {"first pipeline: source 0", nullptr, 0, 0, 0, 6, 100},
      {"first pipeline without sources", nullptr, 0, 0, 0, 0, 0},
  };
  for (const WorkingImageCase& c : cases) {
    SystemParameters system{};
    system.currentPipelineExecution = c.pipelineExecution;
    system.currentProcessExecution = c.processExecution;
    system.currentPipeline = c.pipeline;
    SourceConnections sources{};
    for (int i = 0; i < c.sourceCount; ++i) {
      sources.addExternalInput(reinterpret_cast<void*>(static_cast<uintptr_t>(100 + i)), true, "s", 0, 0, 0, 0);
    }
    EXPECT_EQ(c.expected, chooseWorkingImage(system, sources, c.input, EDGE_BLEED_NUM_INPUTS)) << c.what;
  }
}

}  // namespace

namespace {

TEST(TexelView, FloodCandidatesLandOnTexelCentresUpTo16384) {
  // Above 4096 the host reads the field through the texture unit, as CUDA always does. The
  // candidate coordinate u + su * dx is a few roundings away from the exact centre; a
  // bilinear read anywhere else would blend a neighbour's seed (or its "no seed" marker) into
  // the candidate. Along one axis of size n (the other side m only changes the steps), every
  // pixel and every step of the frame's schedule: the read is exactly texel x + step * dx, and
  // the in-frame test on the coordinate agrees with the one on the index.
  gpu::CpuRuntime& runtime = gpu::cpuRuntime();
  for (const int n : {4097, 5120, 6144, 7680, 8192, 12345, 16384}) {
    gpu::Array array = nullptr;
    ASSERT_EQ(gpu::Error::Success, runtime.mallocArray(&array, gpu::float4ChannelDesc(), n, 1, 0));
    std::vector<float4> texels(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) texels[static_cast<size_t>(i)] = make_float4(static_cast<float>(i), 0.0f, 0.0f, 0.0f);
    ASSERT_EQ(gpu::Error::Success,
              runtime.memcpy2DToArray(array, 0, 0, texels.data(), n * 16u, n * 16u, 1, gpu::MemcpyKind::HostToDevice));
    gpu::TextureObject texture = 0;
    ASSERT_EQ(gpu::Error::Success,
              runtime.createTextureObject(&texture, gpu::ResourceDesc::forArray(array), gpu::TextureDesc::standard()));
    for (const int m : {1, n * 9 / 16, n}) {
      SystemParameters system{};
      system.width = n;
      system.height = m;
      AnimatedParameters animated{};
      SourceConnections sources{};
      const int executions = getJFAExecutions(n, m, 13);
      for (int e = 1; e < executions; ++e) {
        system.currentExecution = e;
        const edge_bleed::JfaCorePass p = edge_bleed::makeJfaCorePass(system, texture, sources, 0, animated);
        for (int x = 0; x < n; ++x) {
          const float u = gpu::pixelCentre(x, n);
          for (const int dx : {-1, 1}) {
            const float cu = u + p.su * static_cast<float>(dx);
            const int ix = x + p.step * dx;
            ASSERT_EQ(ix >= 0 && ix < n, !(cu < 0.0f || cu > 1.0f)) << n << "x" << m << " e=" << e << " x=" << x;
            if (ix < 0 || ix >= n) continue;
            ASSERT_EQ(static_cast<float>(ix), gpu::sampleTexture(texture, cu, 0.5f).x)
                << n << "x" << m << " e=" << e << " x=" << x << " dx=" << dx;
          }
        }
      }
    }
    runtime.destroyTextureObject(texture);
    runtime.freeArray(array);
  }
}

TEST(TexelView, DirectReadsEqualTheTextureUnitsAtEveryCentreTheFloodVisits) {
  // Every candidate position of every flood pass of a 3840 x 2160 frame, on the corners and
  // a sample of rows: the sampled texel and the directly read one must be the same.
  const int width = 3840, height = 2160;
  gpu::CpuRuntime& runtime = gpu::cpuRuntime();
  gpu::Array array = nullptr;
  ASSERT_EQ(gpu::Error::Success, runtime.mallocArray(&array, gpu::float4ChannelDesc(), width, height, 0));
  std::vector<float4> texels(static_cast<size_t>(width) * height);
  for (size_t i = 0; i < texels.size(); ++i) {
    texels[i] = make_float4(static_cast<float>(i), 0.0f, 0.0f, 0.0f);
  }
  ASSERT_EQ(gpu::Error::Success, runtime.memcpy2DToArray(array, 0, 0, texels.data(), width * 16u, width * 16u, height,
                                                         gpu::MemcpyKind::HostToDevice));
  gpu::TextureObject texture = 0;
  ASSERT_EQ(gpu::Error::Success,
            runtime.createTextureObject(&texture, gpu::ResourceDesc::forArray(array), gpu::TextureDesc::standard()));
  SystemParameters system{};
  system.width = width;
  system.height = height;
  AnimatedParameters animated{};
  SourceConnections sources{};
  int compared = 0;
  for (int e = 1; e <= 12; ++e) {
    system.currentExecution = e;
    const edge_bleed::JfaCorePass p = edge_bleed::makeJfaCorePass(system, texture, sources, 0, animated);
    for (int y = 0; y < height; y += 97) {
      for (int x = 0; x < width; x += 13) {
        const float u = gpu::pixelCentre(x, width), v = gpu::pixelCentre(y, height);
        for (int k = 0; k < 8; ++k) {
          const float cu = u + p.su * static_cast<float>(jfa_offsets[k][0]);
          const float cv = v + p.sv * static_cast<float>(jfa_offsets[k][1]);
          if (cu < 0.0f || cu > 1.0f || cv < 0.0f || cv > 1.0f) continue;
          const int ix = x + p.step * jfa_offsets[k][0], iy = y + p.step * jfa_offsets[k][1];
          ASSERT_GE(ix, 0);
          ASSERT_LT(ix, width);
          ASSERT_GE(iy, 0);
          ASSERT_LT(iy, height);
          ASSERT_EQ(static_cast<float>(static_cast<size_t>(iy) * width + ix), gpu::sampleTexture(texture, cu, cv).x)
              << "e=" << e << " at " << x << "," << y << " offset " << k;
          ++compared;
        }
      }
    }
  }
  EXPECT_GT(compared, 100000);
  runtime.destroyTextureObject(texture);
  runtime.freeArray(array);
}

}  // namespace
