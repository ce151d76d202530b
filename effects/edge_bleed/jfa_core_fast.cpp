// Fast CPU path of jfa_coreKernel. Per row of the frame, each of the eight neighbours (seed
// pass) or candidates (flood passes) of a pixel lies in one of three rows at a fixed column
// offset, so those of a run of pixels are contiguous texels and the loop over the pixels of a
// row vectorises. Every pixel performs the body's operations in its order, with its
// roundings:
//   - the frame test of a neighbour or jump (u + su * dx in [0, 1], likewise v; one fused
//     multiply-add in the seed pass) is evaluated once per pass for every column and row with
//     the body's expressions, and splits each row into runs where every neighbour is either
//     inside or outside; in the flood passes a run leaves out the candidates outside, as the
//     body's jump test skips them;
//   - the flood's square-root skip (squared >= squaredBound(best)) is left out: it never
//     changes what the body chooses, and the scan becomes a reduction in pairs (see
//     floodVector);
//   - the seed pass's "first neighbour across the threshold" is a mask of pixels already
//     seeded, in the body's neighbour order; a neighbour across it in no pixel not yet
//     seeded is not measured, and once every pixel is seeded the rest are not read;
//   - the matte value of every matte channel is computed per texel by matteValue's per-lane
//     form (gpu/MatteValue.h), in the seed pass once per texel into rows of values that the
//     pixels of three rows read; in the erode phase the flood takes inside from the sign bit of
//     the pixel's own distance (negativeSign) and reads no matte. The erode phase's seed pass
//     runs on the body.
// The variant is written with Highway and compiled, like the kernel's CPU unit, once per
// instruction set of the units, and also for AVX-512 (gpu/runtime/CpuFastTargets.h; this
// file includes itself once per target); the CPU launcher runs the build for the CPU's
// instruction set (gpu/CpuLauncher.h). The seed pass runs only
// where the vector multiply-add is fused, as its fmaf; elsewhere the variant declines it. The
// file is built without contraction into fused multiply-adds, like the bodies. A run's last
// vector ends with the run, overlapping the one before; runs shorter than a vector are
// computed by the body itself.
// In frames with a side over 4096 no proof says that the body's coordinates land on texel
// centres (gpu::cpu::frameTexels): each coordinate a pass reads at, the same for every row
// of a column and every column of a row, is checked once per pass against the texture unit's
// fixed point (gpu::cpu::onTexelCentre), and a pixel with any read off its centre is computed
// by the body (the whole row for a row with such a read).

#include "gpu/runtime/CpuFastTargets.h"  // IWYU pragma: keep
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "effects/edge_bleed/jfa_core_fast.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "effects/edge_bleed/jfa_core_fast.h"
#include "gpu/MatteValue.h"  // on every pass: its per-lane form
#include "gpu/runtime/CpuScratchBuffers.h"
#include "gpu/runtime/CpuTexelRows.h"

#ifndef EB_JFA_CORE_FAST_SHARED
#define EB_JFA_CORE_FAST_SHARED
namespace edge_bleed {
namespace {

using gpu::cpu::ScratchBuffers;
using gpu::cpu::ScratchLease;

// One run of `count` pixels of a row, every pointer at the run's first pixel: candidate k of
// the run's pixel n is texel n of candidates[k], or none for the whole run (null: the jump
// leaves the frame, and the body skips the candidate).
struct FloodRun {
  const float* centresU;  // u of each pixel
  const float* own;       // the field texels of the pixels
  const float* matte;     // their matte texels (null in the erode phase, which does not read them)
  const float* candidates[8];
  float* out;
  int count;
  float v;
};

// One run of `count` pixels of a row in the seed pass, every pointer at the run's first pixel:
// the matte values (matteValue of each texel) of the run's pixels, and of neighbour k of the
// run's pixel n as entry n of neighbours[k] (null: beyond the frame).
struct SeedRun {
  const float* centresU;
  const float* values;
  const float* source;
  const float* neighbours[8];
  float neighbourV[8];  // fmaf(dy, dv, v) of neighbour k
  float* out;
  int count;
  float v;
  float du;
  float threshold;
};

// One run of `count` pixels of a row of planar rows (u, v and distance in rows of their own),
// every pointer at the run's first pixel: candidate k of the run's pixel n is entry n of
// candidateU[k] and candidateV[k] (null: the jump leaves the frame). The rows are padded so
// that a vector may load past the run's end.
struct PlanarRun {
  const float* centresU;
  const float* ownU;
  const float* ownV;
  const float* ownDistance;
  const float* candidateU[8];
  const float* candidateV[8];
  float* outU;
  float* outV;
  float* outDistance;
  int count;
  float v;
};

struct FloodConstants {
  float squareWidth, fheight;  // the body's squareWidth and fheight: a distance's scales
  float threshold;
  float maxDistance;
  int matteChannel;  // MATTE_CHANNEL_...
};

FloodConstants floodConstants(const JfaCorePass& pass) {
  return FloodConstants{pass.squareWidth, pass.fheight, pass.threshold, pass.maxDistance, pass.matteChannel};
}

bool sameConstants(const FloodConstants& a, const FloodConstants& b) {
  return a.squareWidth == b.squareWidth && a.fheight == b.fheight && a.threshold == b.threshold &&
         a.maxDistance == b.maxDistance && a.matteChannel == b.matteChannel;
}

// The pixels [first, last) of a row or column whose jump by step * offset passes the body's
// test; every other pixel fails it.
struct JumpRange {
  int first;
  int last;
  bool covers(int a, int b) const { return first <= a && b <= last; }
  bool misses(int a, int b) const { return b <= first || last <= a; }
};

// The range of the jump test over `centres` (the pixel centres of a row or column, as the
// body computes them). False when the pixels that pass are not one run, or when a pixel that
// passes would jump outside the frame by its index (the body would then read outside the
// texel view): the fast path does not reproduce those cases.
// The seed pass computes the neighbour's coordinate with one fused multiply-add (`fused`).
bool jumpRange(const std::vector<float>& centres, float jump, int offset, int step, bool fused, JumpRange* range) {
  const int size = static_cast<int>(centres.size());
  int first = -1;
  int last = -1;
  for (int i = 0; i < size; ++i) {
    const float c = fused ? std::fmaf(static_cast<float>(offset), jump, centres[i])
                          : centres[i] + jump * static_cast<float>(offset);
    const bool passes = !(c < 0.0f || c > 1.0f);
    if (passes && first < 0) {
      first = i;
    } else if (passes && last >= 0) {
      return false;
    } else if (!passes && first >= 0 && last < 0) {
      last = i;
    }
  }
  if (first < 0) {
    *range = JumpRange{0, 0};
    return true;
  }
  if (last < 0) {
    last = size;
  }
  const long long lowest = static_cast<long long>(first) + static_cast<long long>(step) * offset;
  const long long highest = static_cast<long long>(last - 1) + static_cast<long long>(step) * offset;
  if (lowest < 0 || highest >= size) {
    return false;
  }
  *range = JumpRange{first, last};
  return true;
}

// The runs of a row: between consecutive column-range ends, every candidate column is
// either entirely passing or entirely failing.
std::vector<int> runCuts(const JumpRange (&columns)[3], int width) {
  std::vector<int> cuts = {0, width};
  for (const JumpRange& r : columns) {
    for (int edge : {r.first, r.last}) {
      if (edge > 0 && edge < width) {
        cuts.push_back(edge);
      }
    }
  }
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  return cuts;
}

// Which pixels of an axis read only texel centres (gpu::cpu::centredPixels): pixel i reads
// along the axis at coordinate(i, d) the texel i + shift * d for each offset d in -1..1 whose
// jump passes (i in ranges[d + 1]).
template <class Coordinate>
std::vector<unsigned char> centredJumps(int size, const JumpRange (&ranges)[3], int shift, bool proven,
                                        float fixedScale, Coordinate coordinate) {
  return gpu::cpu::centredPixels(size, proven, fixedScale, [&](int i, auto centred) {
    for (int d = -1; d <= 1; ++d) {
      if (i >= ranges[d + 1].first && i < ranges[d + 1].last && !centred(coordinate(i, d), i + shift * d)) {
        return false;
      }
    }
    return true;
  });
}

// Where a flood pass's jumps stay in the frame: per column offset and row offset, and the runs
// of a row between which no jump changes.
struct FloodGeometry {
  JumpRange columns[3];
  JumpRange rows[3];
  std::vector<int> cuts;

  // Whether the jump (dx, dy) of the pixels [x0, x1) of row y (one run) stays in the frame.
  bool jumps(int dx, int dy, int x0, int x1, int y) const {
    return columns[dx + 1].covers(x0, x1) && rows[dy + 1].covers(y, y + 1);
  }
};

// False where the pass's jumps are not reproduced (see jumpRange).
bool floodGeometry(const JfaCorePass& pass, const std::vector<float>& centresU, const std::vector<float>& centresV,
                   FloodGeometry* geometry) {
  for (int d = -1; d <= 1; ++d) {
    if (!jumpRange(centresU, pass.su, d, pass.step, false, &geometry->columns[d + 1]) ||
        !jumpRange(centresV, pass.sv, d, pass.step, false, &geometry->rows[d + 1])) {
      return false;
    }
  }
  geometry->cuts = runCuts(geometry->columns, pass.width);
  return true;
}

// The run [x0, x1) of row y of a flood pass reading field texels, for a pass of jump `step`
// with geometry `g`: `matte` null where the pass reads no matte; `out` left null.
FloodRun texelRun(const FloodGeometry& g, int step, const gpu::cpu::TexelRows& field, const gpu::cpu::TexelRows* matte,
                  const float* centresU, float v, int x0, int x1, int y) {
  const size_t at = static_cast<size_t>(x0) * 4u;
  FloodRun run;
  run.centresU = centresU + x0;
  run.own = field.row(y) + at;
  run.matte = matte != nullptr ? matte->row(y) + at : nullptr;
  run.out = nullptr;
  run.count = x1 - x0;
  run.v = v;
  for (int k = 0; k < 8; ++k) {
    const int dx = jfa_offsets[k][0];
    const int dy = jfa_offsets[k][1];
    run.candidates[k] =
        g.jumps(dx, dy, x0, x1, y) ? field.row(y + step * dy) + static_cast<size_t>(x0 + step * dx) * 4u : nullptr;
  }
  return run;
}

// The run [x0, x1) of row y of a flood pass reading planar rows, where plane(row, c, x) is plane
// c (0: u, 1: v, 2: distance) of a row of the level before at column x, into outU, outV and
// outDistance (each at the run's first pixel). `centresU` is padded for a vector's loads.
template <class Plane>
PlanarRun planarRun(const FloodGeometry& g, int step, const Plane& plane, const float* centresU, float v, int x0,
                    int x1, int y, float* outU, float* outV, float* outDistance) {
  // The seeds of the three rows the run reads, at the run's first column (rows outside the
  // frame are not read), each looked up once: plane() may cost a division.
  const float* rowU[3] = {};
  const float* rowV[3] = {};
  for (int dy = -1; dy <= 1; ++dy) {
    if (dy == 0 || g.rows[dy + 1].covers(y, y + 1)) {
      rowU[dy + 1] = plane(y + step * dy, 0, x0);
      rowV[dy + 1] = plane(y + step * dy, 1, x0);
    }
  }
  PlanarRun run;
  run.centresU = centresU + x0;
  run.ownU = rowU[1];
  run.ownV = rowV[1];
  run.ownDistance = plane(y, 2, x0);
  run.outU = outU;
  run.outV = outV;
  run.outDistance = outDistance;
  run.count = x1 - x0;
  run.v = v;
  for (int k = 0; k < 8; ++k) {
    const int dx = jfa_offsets[k][0];
    const int dy = jfa_offsets[k][1];
    const bool jumps = g.jumps(dx, dy, x0, x1, y);
    run.candidateU[k] = jumps ? rowU[dy + 1] + step * dx : nullptr;
    run.candidateV[k] = jumps ? rowV[dy + 1] + step * dx : nullptr;
  }
  return run;
}

// The rows and columns of a flood pass whose reads all land on texel centres (centredJumps).
struct CentredReads {
  std::vector<unsigned char> rows;
  std::vector<unsigned char> columns;

  bool everywhere() const {
    return std::find(rows.begin(), rows.end(), 0) == rows.end() &&
           std::find(columns.begin(), columns.end(), 0) == columns.end();
  }
};

CentredReads centredReads(const JfaCorePass& pass, const FloodGeometry& geometry, const std::vector<float>& centresU,
                          const std::vector<float>& centresV, bool proven, const gpu::cpu::FrameTexels& texels) {
  CentredReads reads;
  reads.rows = centredJumps(pass.height, geometry.rows, pass.step, proven, texels.fixedScaleY, [&](int i, int d) {
    return centresV[static_cast<size_t>(i)] + pass.sv * static_cast<float>(d);
  });
  reads.columns = centredJumps(pass.width, geometry.columns, pass.step, proven, texels.fixedScaleX, [&](int i, int d) {
    return centresU[static_cast<size_t>(i)] + pass.su * static_cast<float>(d);
  });
  return reads;
}

// Whether every jump of a flood pass leaves the frame, on both axes as the body tests them.
bool jumpsLeaveFrame(const JfaCorePass& pass) {
  const std::vector<float> centresU = gpu::pixelCentres(pass.width);
  const std::vector<float> centresV = gpu::pixelCentres(pass.height);
  JumpRange columns[3];
  JumpRange rows[3];
  for (int d = -1; d <= 1; d += 2) {
    if (!jumpRange(centresU, pass.su, d, pass.step, false, &columns[d + 1]) ||
        !jumpRange(centresV, pass.sv, d, pass.step, false, &rows[d + 1])) {
      return false;
    }
    if (columns[d + 1].first < columns[d + 1].last || rows[d + 1].first < rows[d + 1].last) {
      return false;
    }
  }
  return pass.step > 0;
}

// Whether the field `reader` reads and the output `writer` writes share no byte.
bool arraysDisjoint(const JfaCorePass& reader, const JfaCorePass& writer) {
  const gpu::cpu::TexelRows in = gpu::cpu::frameTexels(reader.field, reader.width, reader.height).rows;
  const gpu::cpu::WritableTexelRows out = gpu::cpu::surfaceRows(writer.output, writer.width, writer.height);
  return !in.empty() && !out.empty() && gpu::cpu::disjoint(in, out, reader.width, reader.height);
}

// The longest jump of the flood passes a run carries through bands (FusedBands): its rings
// then hold 2 * 16 + 1 rows for the group's first pass and fewer for the others, about 70
// rows of 12 bytes per pixel in all, which at 3840 pixels a row stay within a core's
// second-level cache; longer jumps' rows would not.
constexpr int kMaxFusedStep = 16;

// The rows of the seed pass handed out together: the matte values of the rows between two of
// them are computed once, those at a block's ends twice.
constexpr int kSeedRowsPerBlock = 32;

// Planar rows of a whole frame kept in the memory of an array of texels, whose rows are free
// while a run carries its flood in this layout: row y of the array holds the row's u, v and
// distance, then its alpha, each `width` floats long (planes 0 to 3), in the width * 16 bytes
// of the row's texels. A vector that loads past the end of a plane's run reads the next plane
// (the distance plane's, the alphas), never beyond the row's texels, where the width is at
// least a vector; the lanes it reads there are not used.
struct PlanarFrame {
  unsigned char* base = nullptr;
  size_t pitch = 0;  // bytes from one row to the next
  size_t width = 0;  // floats from one plane of a row to the next

  float* plane(int y, int c, int x) const {
    return reinterpret_cast<float*>(base + static_cast<size_t>(y) * pitch) + static_cast<size_t>(c) * width +
           static_cast<size_t>(x);
  }
};

// The planar frame in the rows of `rows` (width x height texels), or none where a vector is
// wider than a row or the rows are not whole floats apart.
PlanarFrame planarFrame(const gpu::cpu::WritableTexelRows& rows, int width, int lanes) {
  if (rows.empty() || rows.pitch % sizeof(float) != 0 || width < lanes) {
    return PlanarFrame{};
  }
  return PlanarFrame{rows.base, rows.pitch, static_cast<size_t>(width)};
}

// Whether the first width x height texels of two arrays share no byte.
bool arraysApart(const gpu::cpu::WritableTexelRows& a, const gpu::cpu::WritableTexelRows& b, int width, int height) {
  return gpu::cpu::disjoint(gpu::cpu::TexelRows{a.base, a.pitch}, b, width, height);
}

// The bands through which runFusedFlood carries a group of `levels` flood passes.
//
// Level 0 is the group's input field (its texels), level j (1..levels) the output of the
// group's pass j - 1, in planar rows (u, v and distance in rows of their own). A band is a range
// of the frame's columns, walked top down over every row; for it level j must give the band's
// columns widened on both sides by halo[j], the jumps of the passes after it (level j + 1 reads
// columns x - step, x and x + step of level j), cut to the frame. Levels below the last keep
// their rows in a ring of 2 * step + 1 rows (step: the next pass's jump), what the next pass
// reads around its row; the last level's row goes to a row of its own and from there to the
// output's texels. Each level's row is made as soon as the rows it reads of the level before
// are there and the row it replaces in its ring has been read (Walk::run). The band's rings
// are a few dozen rows as wide as the band: they stay in a core's caches, and the passes
// between the first and the last never reach memory.
class FusedBands {
 public:
  FusedBands(const JfaCorePass* passes, int levels, int lanes, int threads)
      : width_(passes[0].width), height_(passes[0].height), levels_(levels) {
    lanes_ = static_cast<size_t>(lanes > 0 ? lanes : 1);
    steps_.assign(static_cast<size_t>(levels) + 1, 0);
    halo_.assign(static_cast<size_t>(levels) + 1, 0);
    for (int j = 1; j <= levels; ++j) {
      steps_[static_cast<size_t>(j)] = passes[j - 1].step;
    }
    for (int j = levels; j >= 1; --j) {
      halo_[static_cast<size_t>(j) - 1] = halo_[static_cast<size_t>(j)] + steps_[static_cast<size_t>(j)];
    }
    ringRows_.assign(static_cast<size_t>(levels) + 1, 1);
    for (int j = 1; j < levels; ++j) {
      ringRows_[static_cast<size_t>(j)] = std::min(height_, 2 * steps_[static_cast<size_t>(j) + 1] + 1);
    }
    // Two bands per thread, so that a thread slowed down by others leaves less to wait for (at
    // 1920 x 1080, four a thread took the frame 2% longer than two, for their halos, and one 1%
    // shorter); no narrower than 128 columns, so that the halos' columns, which the bands beside
    // each other both compute, stay few; no wider than 1024, whose rings (about 70 rows of 12
    // bytes a pixel, 0.9 MB) stay within a core's second-level cache.
    const int perFrame = 2 * std::max(1, threads);
    bandColumns_ = std::max(128, std::min(1024, (width_ + perFrame - 1) / perFrame));
    const size_t widest = static_cast<size_t>(std::min(width_, bandColumns_ + 2 * halo_[1]));
    stride_ = (widest + lanes_ - 1) / lanes_ * lanes_ + lanes_;
    size_t offset = 0;
    ringOffset_.assign(static_cast<size_t>(levels) + 1, 0);
    for (int j = 1; j <= levels; ++j) {
      ringOffset_[static_cast<size_t>(j)] = offset;
      offset += static_cast<size_t>(ringRows_[static_cast<size_t>(j)]) * 3u * stride_;
    }
    floats_ = offset;
  }

  int bandCount() const { return (width_ + bandColumns_ - 1) / bandColumns_; }
  size_t floatsPerBand() const { return floats_; }

  // One band: its columns per level and its rings in a buffer of the scratch, given back when
  // the band ends.
  class Band {
   public:
    Band(const FusedBands& bands, int band, ScratchBuffers& scratch) : bands_(bands), buffer_(scratch) {
      first = band * bands.bandColumns_;
      last = std::min(bands.width_, first + bands.bandColumns_);
      base_ = std::max(0, first - bands.halo_[1]);
    }
    Band(const Band&) = delete;
    Band& operator=(const Band&) = delete;

    int first = 0, last = 0;  // the band's own columns

    // The columns level j computes.
    int lo(int level) const { return std::max(0, first - bands_.halo_[static_cast<size_t>(level)]); }
    int hi(int level) const { return std::min(bands_.width_, last + bands_.halo_[static_cast<size_t>(level)]); }

    // Plane c (0: u, 1: v, 2: distance) of row r of a level (1 or more), at column x.
    float* plane(int level, int r, int c, int x) const {
      const size_t at = static_cast<size_t>(level);
      const int slot = r % bands_.ringRows_[at];
      return buffer_.data() + bands_.ringOffset_[at] +
             (static_cast<size_t>(slot) * 3u + static_cast<size_t>(c)) * bands_.stride_ +
             static_cast<size_t>(x - base_);
    }

    // Calls produce(level, r) for every row r of every level (1 or more), a level's rows in
    // order, each once the rows it reads of the level before are there (level 0, the input, is
    // there from the start) and before a row of its own ring that the level after still reads
    // is written over.
    template <class Produce>
    void run(Produce&& produce) const {
      const int levels = bands_.levels_;
      const int height = bands_.height_;
      std::vector<int> next(static_cast<size_t>(levels) + 1, 0);
      next[0] = height;
      bool progress = true;
      while (progress) {
        progress = false;
        for (int j = 1; j <= levels; ++j) {
          const size_t at = static_cast<size_t>(j);
          const int r = next[at];
          if (r >= height) {
            continue;
          }
          // Rows up to r + step of the level before (those in the frame).
          if (next[at - 1] <= std::min(r + bands_.steps_[at], height - 1)) {
            continue;
          }
          if (j < levels && next[at + 1] < height && r > next[at + 1] + bands_.steps_[at + 1]) {
            continue;  // the row it would replace in its ring is still to be read
          }
          produce(j, r);
          ++next[at];
          progress = true;
        }
      }
    }

   private:
    const FusedBands& bands_;
    ScratchLease buffer_;
    int base_ = 0;  // the first column of the planes
  };

 private:
  int width_;
  int height_;
  int levels_;
  int bandColumns_ = 1;
  size_t lanes_ = 1;
  size_t stride_ = 0;  // floats of a planar row: the widest level's columns in whole vectors, and one more
  size_t floats_ = 0;
  std::vector<int> steps_;  // steps_[j]: the jump of level j's pass (j >= 1)
  std::vector<int> halo_;   // halo_[j]: the columns level j covers beyond the band on each side
  std::vector<int> ringRows_;
  std::vector<size_t> ringOffset_;
};

}  // namespace
}  // namespace edge_bleed
#endif

HWY_BEFORE_NAMESPACE();
namespace edge_bleed {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;
namespace gn = gpu::HWY_NAMESPACE;  // the framework's per-lane forms

// negativeSign of every lane: the sign bit itself, so -0 and NaNs with the sign set count as
// negative, as copysignf(1, v) < 0 does.
template <class D, class V>
HWY_INLINE hn::Mask<D> negativeSigns(D d, V v) {
  const hn::RebindToSigned<D> di;
  return hn::RebindMask(d, hn::Lt(hn::BitCast(di, v), hn::Zero(di)));
}

// One candidate of a pixel's selection: its distance and seed.
template <class V>
struct Candidate {
  V dist, u, v;
};

// The nearer of two candidates, `earlier` first in the body's order: `later` only where it is
// strictly nearer, so ties keep the earlier one.
template <class D, class V>
HWY_INLINE Candidate<V> nearer(D d, const Candidate<V>& earlier, const Candidate<V>& later) {
  (void)d;
  const auto take = hn::Lt(later.dist, earlier.dist);
  return Candidate<V>{hn::IfThenElse(take, later.dist, earlier.dist), hn::IfThenElse(take, later.u, earlier.u),
                      hn::IfThenElse(take, later.v, earlier.v)};
}

// A candidate ranked by the bits of its squared distance (or distance) read as an unsigned
// integer. The distances are not negative (a square is +0 or more, and so is a sum of two),
// where the bits order as the numbers do and are equal where the numbers are; a NaN, whatever
// its sign, ranks above infinity, so that it is never strictly below any key, as the body never
// takes it; a candidate not measured enters as infinity.
template <class VI, class V>
struct Ranked {
  VI key;
  V u, v;
};

// nearer for ranked candidates.
template <class D, class VI, class V>
HWY_INLINE Ranked<VI, V> nearerRanked(D d, const Ranked<VI, V>& earlier, const Ranked<VI, V>& later) {
  const auto take = hn::Lt(later.key, earlier.key);
  const auto takeLanes = hn::RebindMask(d, take);
  return Ranked<VI, V>{hn::IfThenElse(take, later.key, earlier.key), hn::IfThenElse(takeLanes, later.u, earlier.u),
                       hn::IfThenElse(takeLanes, later.v, earlier.v)};
}

// The flood of a vector of pixels: each pixel's own seed (ownU, ownV) at |ownDistance|, its
// candidates (candidate(k, cu, cv) loads candidate k's seed and returns false where the jump
// leaves the frame; it may be called again for the same k) and whether it is inside; returns
// the seed the pixel keeps and its signed, capped distance.
//
// The body scans the candidates in order and takes one where it is strictly nearer than the
// best so far (NaN distances never are), skipping those without a seed and, to save square
// roots, those whose squared distance reaches squaredBound(best). That skip never changes
// the result: squaredBound(best) exceeds best * best despite its two roundings (see its
// comment), so a skipped candidate's square root rounds to no less than best and would not
// have been taken. What the scan finds is therefore the first candidate, in order, of least
// distance among the measured ones, provided that is strictly below the pixel's own: a
// minimum with ties to the earlier, which is associative, so the eight candidates are
// reduced in pairs (a shorter chain of dependent operations than the scan) and the winner
// then compared with the pixel's own. A candidate without a seed enters with an infinite
// distance, which is never strictly below another candidate's nor the own distance (the
// scan would not take an infinite distance either), and a NaN distance enters above infinity
// (Ranked), since the scan never takes it.
template <class V>
struct FloodChoice {
  V u, v, distance;
};

// The candidates of a vector reduced to the first of least key (nearerRanked), pair by pair;
// keys[k] receives candidate k's key. key(cu, cv, noSeed) ranks a loaded candidate.
template <class D, class VI, class V, class CandidateAt, class Key>
HWY_INLINE Ranked<VI, V> reduceCandidates(D d, const CandidateAt& candidateAt, const Key& key, VI (&keys)[8]) {
  const hn::RebindToUnsigned<D> du;
  const V zero = hn::Zero(d);
  const VI unmeasured = hn::BitCast(du, hn::Set(d, INFINITY));
  const auto ranked = [&](int k) {
    V cu = zero;
    V cv = zero;
    if (!candidateAt(k, cu, cv)) {
      return Ranked<VI, V>{unmeasured, zero, zero};
    }
    // A candidate without a seed in every lane (most of them in the first passes) is never
    // nearer than another.
    const auto noSeed = hn::Lt(cu, zero);
    if (hn::AllTrue(d, noSeed)) {
      return Ranked<VI, V>{unmeasured, zero, zero};
    }
    return Ranked<VI, V>{key(cu, cv, noSeed), cu, cv};
  };
  Ranked<VI, V> nearest{unmeasured, zero, zero};
  EB_UNROLL_ALL
  for (int k = 0; k < 8; k += 2) {
    const Ranked<VI, V> first = ranked(k);
    const Ranked<VI, V> second = ranked(k + 1);
    keys[k] = first.key;
    keys[k + 1] = second.key;
    const Ranked<VI, V> pair = nearerRanked(d, first, second);
    nearest = k == 0 ? pair : nearerRanked(d, nearest, pair);
  }
  return nearest;
}

// Square roots are the costliest part of the scan, and one per pixel is enough: the square
// root rounds monotonically, so the least distance is the root of the least squared distance m,
// and the first candidate of least squared distance is the first of least distance unless an
// earlier one's squared distance lies above m with the same root. Two squared distances with
// one root lie within a factor 1 + 2^-22 of each other (the root's rounding interval, half an
// ulp each way, relative 2^-24 at most), so where no candidate's squared distance lies in
// (m, m * (1 + 2^-20)] the first of least squared distance is the scan's, at distance sqrt(m);
// a vector with such a candidate takes the roots of the candidates that may share sqrt(m) and
// chooses the first whose root is sqrt(m), as the scan does. (Denormal squared distances have
// no two with one root; m * (1 + 2^-20) stays m there.) Only the candidates' keys are kept
// for that, so that the vector's values stay in registers.
template <class D, class V, class CandidateAt>
HWY_INLINE FloodChoice<V> floodVector(D d, const FloodConstants& c, V u, V v, V ownU, V ownV, V ownDistance,
                                      hn::Mask<D> inside, const CandidateAt& candidateAt) {
  const hn::RebindToUnsigned<D> du;
  using VI = hn::Vec<decltype(du)>;
  const V squareWidth = hn::Set(d, c.squareWidth);
  const V fheight = hn::Set(d, c.fheight);
  const V infinity = hn::Set(d, INFINITY);
  const auto squaredOf = [&](V cu, V cv) {
    const V ex = hn::Mul(hn::Sub(u, cu), squareWidth);
    const V ey = hn::Mul(hn::Sub(v, cv), fheight);
    return hn::Add(hn::Mul(ex, ex), hn::Mul(ey, ey));
  };
  // The candidates ranked by their squared distances' bits (see Ranked): measured where
  // seeded; a NaN ranks above every distance.
  VI keys[8];
  Ranked<VI, V> nearest = reduceCandidates<D, VI, V>(
      d, candidateAt,
      [&](V cu, V cv, hn::Mask<D> noSeed) {
        return hn::BitCast(du, hn::IfThenElse(noSeed, infinity, squaredOf(cu, cv)));
      },
      keys);
  const V least = hn::BitCast(d, nearest.key);
  const VI tieBound = hn::BitCast(du, hn::Mul(least, hn::Set(d, kSquaredRootWidening)));
  // A candidate's key in (least, tieBound] (in the bits' order, which is the distances'):
  // key - (least + 1) below tieBound - least, as unsigned differences, for the least of them.
  const VI above = hn::Add(nearest.key, hn::Set(du, 1));
  VI closest = hn::Set(du, ~0u);
  EB_UNROLL_ALL
  for (int k = 0; k < 8; ++k) {
    closest = hn::Min(closest, hn::Sub(keys[k], above));
  }
  const V nearestDistance = hn::Sqrt(least);
  if (!hn::AllFalse(du, hn::Lt(closest, hn::Sub(tieBound, nearest.key)))) {
    // The scan's choice is the first candidate whose root is sqrt(least); its squared distance
    // lies in [least, tieBound], so only those are measured, and their seeds loaded again.
    auto decided = hn::Lt(least, least);
    EB_UNROLL_ALL
    for (int k = 0; k < 8; ++k) {
      const auto window = hn::RebindMask(d, hn::Not(hn::Gt(keys[k], tieBound)));
      if (hn::AllFalse(d, hn::AndNot(decided, window))) {
        continue;
      }
      const auto take =
          hn::AndNot(decided, hn::And(window, hn::Eq(hn::Sqrt(hn::BitCast(d, keys[k])), nearestDistance)));
      if (hn::AllFalse(d, take)) {
        continue;
      }
      V cu = hn::Zero(d);
      V cv = hn::Zero(d);
      (void)candidateAt(k, cu, cv);
      nearest.u = hn::IfThenElse(take, cu, nearest.u);
      nearest.v = hn::IfThenElse(take, cv, nearest.v);
      decided = hn::Or(decided, take);
    }
  }
  const Candidate<V> chosen =
      nearer(d, Candidate<V>{hn::Abs(ownDistance), ownU, ownV}, Candidate<V>{nearestDistance, nearest.u, nearest.v});
  const V best = chosen.dist;
  V distance = hn::IfThenElse(inside, hn::Neg(best), best);
  if (c.maxDistance > 0.0f) {
    distance = hn::IfThenElse(hn::Gt(best, hn::Set(d, c.maxDistance)),
                              hn::IfThenElse(inside, hn::Set(d, -c.maxDistance), hn::Set(d, c.maxDistance)), distance);
  }
  return FloodChoice<V>{chosen.u, chosen.v, distance};
}

// Calls vector(n) for the first pixel n of every vector over a run of `count` pixels, `lanes`
// a vector, where count >= lanes. The last vector of a run that vectors do not fill ends with
// the run, overlapping the one before: its pixels are stored again with the same values (a
// pixel's result depends on the inputs only, which the outputs do not overlap).
template <class Vector>
HWY_INLINE void overlappingVectors(int count, int lanes, const Vector& vector) {
  for (int start = 0; start < count; start += lanes) {
    vector(std::min(start, count - lanes));
  }
}

// The vectors of a run of field texels that fills at least one vector (overlappingVectors):
// store(n, chosen, ownAlpha) for the vector at the run's pixel n. Inside is the matte's (FloodRun::matte) or, where the
// run has no matte, the sign of the pixel's own distance.
template <class Store>
HWY_INLINE void floodTexelVectors(const FloodRun& run, const FloodConstants& c, const Store& store) {
  const hn::ScalableTag<float> d;
  using V = hn::Vec<decltype(d)>;
  const int lanes = static_cast<int>(hn::Lanes(d));
  const V threshold = hn::Set(d, c.threshold);
  const V v = hn::Set(d, run.v);
  overlappingVectors(run.count, lanes, [&](int n) {
    const size_t i = static_cast<size_t>(n) * 4u;
    V ownU, ownV, ownDistance, ownAlpha;
    hn::LoadInterleaved4(d, run.own + i, ownU, ownV, ownDistance, ownAlpha);
    hn::Mask<decltype(d)> inside;
    if (run.matte == nullptr) {
      inside = negativeSigns(d, ownDistance);
    } else {
      V matteR, matteG, matteB, matteAlpha;
      hn::LoadInterleaved4(d, run.matte + i, matteR, matteG, matteB, matteAlpha);
      inside = hn::Ge(gn::matteValueLanes(d, c.matteChannel, matteR, matteG, matteB, matteAlpha), threshold);
    }
    const FloodChoice<V> chosen =
        floodVector(d, c, hn::LoadU(d, run.centresU + n), v, ownU, ownV, ownDistance, inside, [&](int k, V& cu, V& cv) {
          if (run.candidates[k] == nullptr) return false;
          V cz, cw;
          hn::LoadInterleaved4(d, run.candidates[k] + i, cu, cv, cz, cw);
          return true;
        });
    store(n, chosen, ownAlpha);
  });
}

// The vectors of a run of field texels into texels; returns the pixels done (all, or none in a
// run shorter than a vector).
int floodRunVectors(const FloodRun& run, const FloodConstants& c) {
  const hn::ScalableTag<float> d;
  using V = hn::Vec<decltype(d)>;
  if (run.count < static_cast<int>(hn::Lanes(d))) {
    return 0;
  }
  floodTexelVectors(run, c, [&](int n, const FloodChoice<V>& chosen, V alpha) {
    hn::StoreInterleaved4(chosen.u, chosen.v, chosen.distance, alpha, d, run.out + static_cast<size_t>(n) * 4u);
  });
  return run.count;
}

// The vectors of a run of planar rows (PlanarRun): every pixel of the run, the last vector
// stored only as far as the run goes (the rows are padded for its loads). Inside is the sign
// of the pixel's own distance.
void floodPlanarRun(const PlanarRun& run, const FloodConstants& c) {
  const hn::ScalableTag<float> d;
  using V = hn::Vec<decltype(d)>;
  const int lanes = static_cast<int>(hn::Lanes(d));
  const V v = hn::Set(d, run.v);
  for (int n = 0; n < run.count; n += lanes) {
    const V ownU = hn::LoadU(d, run.ownU + n);
    const V ownV = hn::LoadU(d, run.ownV + n);
    const V ownDistance = hn::LoadU(d, run.ownDistance + n);
    const FloodChoice<V> chosen = floodVector(d, c, hn::LoadU(d, run.centresU + n), v, ownU, ownV, ownDistance,
                                              negativeSigns(d, ownDistance), [&](int k, V& cu, V& cv) {
                                                if (run.candidateU[k] == nullptr) return false;
                                                cu = hn::LoadU(d, run.candidateU[k] + n);
                                                cv = hn::LoadU(d, run.candidateV[k] + n);
                                                return true;
                                              });
    if (n + lanes <= run.count) {
      hn::StoreU(chosen.u, d, run.outU + n);
      hn::StoreU(chosen.v, d, run.outV + n);
      hn::StoreU(chosen.distance, d, run.outDistance + n);
    } else {
      const auto valid = hn::FirstN(d, static_cast<size_t>(run.count - n));
      hn::BlendedStore(chosen.u, valid, d, run.outU + n);
      hn::BlendedStore(chosen.v, valid, d, run.outV + n);
      hn::BlendedStore(chosen.distance, valid, d, run.outDistance + n);
    }
  }
}

// A row of field texels as planar rows: u, v and the distance, whose sign becomes the matte's
// inside test where `matte` is given and stays as it is otherwise (the flood reads only the
// distance's magnitude besides).
void planarFromTexels(const float* texels, const float* matte, const FloodConstants& c, int width, float* u, float* v,
                      float* distance) {
  const hn::ScalableTag<float> d;
  using V = hn::Vec<decltype(d)>;
  const int lanes = static_cast<int>(hn::Lanes(d));
  if (width >= lanes) {
    const V threshold = hn::Set(d, c.threshold);
    overlappingVectors(width, lanes, [&](int n) {
      const size_t i = static_cast<size_t>(n) * 4u;
      V tu, tv, tz, tw;
      hn::LoadInterleaved4(d, texels + i, tu, tv, tz, tw);
      if (matte != nullptr) {
        V mr, mg, mb, ma;
        hn::LoadInterleaved4(d, matte + i, mr, mg, mb, ma);
        const V magnitude = hn::Abs(tz);
        tz = hn::IfThenElse(hn::Ge(gn::matteValueLanes(d, c.matteChannel, mr, mg, mb, ma), threshold),
                            hn::Neg(magnitude), magnitude);
      }
      hn::StoreU(tu, d, u + n);
      hn::StoreU(tv, d, v + n);
      hn::StoreU(tz, d, distance + n);
    });
    return;
  }
  for (int x = 0; x < width; ++x) {
    const float* t = texels + static_cast<size_t>(x) * 4u;
    u[x] = t[0];
    v[x] = t[1];
    distance[x] = t[2];
    if (matte != nullptr) {
      const float* m = matte + static_cast<size_t>(x) * 4u;
      const bool inside = matteValue(c.matteChannel, make_float4(m[0], m[1], m[2], m[3])) >= c.threshold;
      distance[x] = inside ? -std::fabs(t[2]) : std::fabs(t[2]);
    }
  }
}

// A run of field texels (FloodRun, whose `out` is not used) flooded into planar rows. Inside is
// the matte's, or the sign of each pixel's own distance where the run has no matte. A run
// shorter than a vector is copied into padded planar rows first.
void floodTexelsToPlanar(const FloodRun& run, const FloodConstants& c, float* outU, float* outV, float* outDistance) {
  const hn::ScalableTag<float> d;
  using V = hn::Vec<decltype(d)>;
  if (run.count >= static_cast<int>(hn::Lanes(d))) {
    floodTexelVectors(run, c, [&](int n, const FloodChoice<V>& chosen, V) {
      hn::StoreU(chosen.u, d, outU + n);
      hn::StoreU(chosen.v, d, outV + n);
      hn::StoreU(chosen.distance, d, outDistance + n);
    });
    return;
  }
  constexpr int kPadded = 2 * static_cast<int>(HWY_MAX_BYTES / sizeof(float));
  HWY_ALIGN float centres[kPadded] = {};
  HWY_ALIGN float own[3][kPadded] = {};
  HWY_ALIGN float candidates[8][2][kPadded] = {};
  planarFromTexels(run.own, run.matte, c, run.count, own[0], own[1], own[2]);
  PlanarRun staged;
  for (int n = 0; n < run.count; ++n) {
    centres[n] = run.centresU[n];
  }
  staged.centresU = centres;
  staged.ownU = own[0];
  staged.ownV = own[1];
  staged.ownDistance = own[2];
  for (int k = 0; k < 8; ++k) {
    staged.candidateU[k] = nullptr;
    staged.candidateV[k] = nullptr;
    if (run.candidates[k] == nullptr) continue;
    for (int n = 0; n < run.count; ++n) {
      candidates[k][0][n] = run.candidates[k][static_cast<size_t>(n) * 4u];
      candidates[k][1][n] = run.candidates[k][static_cast<size_t>(n) * 4u + 1u];
    }
    staged.candidateU[k] = candidates[k][0];
    staged.candidateV[k] = candidates[k][1];
  }
  staged.outU = outU;
  staged.outV = outV;
  staged.outDistance = outDistance;
  staged.count = run.count;
  staged.v = run.v;
  floodPlanarRun(staged, c);
}

// Planar rows back into a row of texels, each with the alpha of `alphas`: texels of the same
// row whose fourth channel is carried (`planarAlphas` false), or a planar row of alphas.
void texelsFromPlanar(const float* u, const float* v, const float* distance, const float* alphas, bool planarAlphas,
                      int width, float* out) {
  const hn::ScalableTag<float> d;
  using V = hn::Vec<decltype(d)>;
  const int lanes = static_cast<int>(hn::Lanes(d));
  if (width >= lanes) {
    overlappingVectors(width, lanes, [&](int n) {
      const size_t i = static_cast<size_t>(n) * 4u;
      V alpha;
      if (planarAlphas) {
        alpha = hn::LoadU(d, alphas + n);
      } else {
        V au, av, az;
        hn::LoadInterleaved4(d, alphas + i, au, av, az, alpha);
      }
      hn::StoreInterleaved4(hn::LoadU(d, u + n), hn::LoadU(d, v + n), hn::LoadU(d, distance + n), alpha, d, out + i);
    });
    return;
  }
  for (int x = 0; x < width; ++x) {
    float* t = out + static_cast<size_t>(x) * 4u;
    t[0] = u[x];
    t[1] = v[x];
    t[2] = distance[x];
    t[3] = planarAlphas ? alphas[x] : alphas[static_cast<size_t>(x) * 4u + 3u];
  }
}

// The fourth channel of a row of `width` texels into a planar row of alphas.
void alphasFromTexels(const float* texels, int width, float* alphas) {
  const hn::ScalableTag<float> d;
  using V = hn::Vec<decltype(d)>;
  const int lanes = static_cast<int>(hn::Lanes(d));
  int x = 0;
  for (; x + lanes <= width; x += lanes) {
    V tu, tv, tz, tw;
    hn::LoadInterleaved4(d, texels + static_cast<size_t>(x) * 4u, tu, tv, tz, tw);
    hn::StoreU(tw, d, alphas + x);
  }
  for (; x < width; ++x) {
    alphas[x] = texels[static_cast<size_t>(x) * 4u + 3u];
  }
}

// A row of `width` texels (at least a vector) rewritten in place as planar rows (PlanarFrame):
// its u, v, distance and alpha, each `width` floats long. `copy` holds width texels.
void planarRowInPlace(float* row, int width, float* copy) {
  const hn::ScalableTag<float> d;
  using V = hn::Vec<decltype(d)>;
  const size_t floats = static_cast<size_t>(width);
  std::copy(row, row + 4u * floats, copy);
  overlappingVectors(width, static_cast<int>(hn::Lanes(d)), [&](int n) {
    V u, v, distance, alpha;
    hn::LoadInterleaved4(d, copy + static_cast<size_t>(n) * 4u, u, v, distance, alpha);
    hn::StoreU(u, d, row + n);
    hn::StoreU(v, d, row + floats + n);
    hn::StoreU(distance, d, row + 2u * floats + n);
    hn::StoreU(alpha, d, row + 3u * floats + n);
  });
}

// The matte values of a row of `width` texels (at least a vector), matteValue of each.
void matteValuesOfRow(const float* texels, int channel, int width, float* values) {
  const hn::ScalableTag<float> d;
  using V = hn::Vec<decltype(d)>;
  overlappingVectors(width, static_cast<int>(hn::Lanes(d)), [&](int n) {
    V r, g, b, a;
    hn::LoadInterleaved4(d, texels + static_cast<size_t>(n) * 4u, r, g, b, a);
    hn::StoreU(gn::matteValueLanes(d, channel, r, g, b, a), d, values + n);
  });
}

// The vectors of a seed-pass run; returns the pixels done (as floodRunVectors). For every pixel, the first
// neighbour (in jfa_offsets order) across the threshold places the seed, as jfaSeedPixel's
// loop does. A neighbour across the threshold in no lane not yet seeded changes nothing, and
// its seed is not computed; once every lane is seeded the later neighbours are not read.
// (The baseline target's version is compiled but never chosen: its MulAdd is not fused.)
HWY_MAYBE_UNUSED int seedRunVectors(const SeedRun& run) {
  const hn::ScalableTag<float> d;
  using V = hn::Vec<decltype(d)>;
  const int lanes = static_cast<int>(hn::Lanes(d));
  const V threshold = hn::Set(d, run.threshold);
  const V du = hn::Set(d, run.du);
  const V v = hn::Set(d, run.v);
  const V zero = hn::Zero(d);
  const V one = hn::Set(d, 1.0f);
  const V minStep = hn::Set(d, JFA_MIN_ALPHA_STEP);
  const V noSeed = hn::Set(d, JFA_NO_SEED);
  if (run.count < lanes) {
    return 0;
  }
  overlappingVectors(run.count, lanes, [&](int n) {
    const V centreAlpha = hn::LoadU(d, run.values + n);
    V sr, sg, sb, sourceAlpha;
    hn::LoadInterleaved4(d, run.source + static_cast<size_t>(n) * 4u, sr, sg, sb, sourceAlpha);
    const V u = hn::LoadU(d, run.centresU + n);
    const auto inside = hn::Ge(centreAlpha, threshold);
    auto found = hn::Lt(zero, zero);
    V seedU = noSeed;
    V seedV = noSeed;
    for (int k = 0; k < 8; ++k) {
      if (run.neighbours[k] == nullptr) {
        continue;
      }
      const V neighbourAlpha = hn::LoadU(d, run.neighbours[k] + n);
      const auto across = hn::Xor(hn::Ge(neighbourAlpha, threshold), inside);
      const auto take = hn::AndNot(found, across);
      if (hn::AllFalse(d, take)) {
        continue;  // across only where already seeded: found stays as it is
      }
      const V nu = hn::MulAdd(hn::Set(d, static_cast<float>(jfa_offsets[k][0])), du, u);
      const V nv = hn::Set(d, run.neighbourV[k]);
      const V delta = hn::Sub(neighbourAlpha, centreAlpha);
      const V s = hn::Min(hn::Max(hn::Div(hn::Sub(threshold, centreAlpha), delta), zero), one);
      const auto ramp = hn::Gt(hn::Abs(delta), minStep);
      seedU = hn::IfThenElse(take, hn::IfThenElse(ramp, hn::MulAdd(hn::Sub(nu, u), s, u), u), seedU);
      seedV = hn::IfThenElse(take, hn::IfThenElse(ramp, hn::MulAdd(hn::Sub(nv, v), s, v), v), seedV);
      found = hn::Or(found, across);
      if (hn::AllTrue(d, found)) {
        break;
      }
    }
    const V distance =
        hn::IfThenElse(found, hn::IfThenElse(inside, hn::Set(d, -JFA_SEED_DISTANCE), hn::Set(d, JFA_SEED_DISTANCE)),
                       hn::IfThenElse(inside, hn::Set(d, -JFA_FAR), hn::Set(d, JFA_FAR)));
    hn::StoreInterleaved4(seedU, seedV, distance, sourceAlpha, d, run.out + static_cast<size_t>(n) * 4u);
  });
  return run.count;
}

using Body = gpu::CpuRowFunction<JfaCoreKernel>;

// The seed pass. The clamp of the ramp fraction (fminf, fmaxf) becomes vector min/max, which agree
// with them here: a NaN quotient gives 0 (it is the first operand), and a quotient of -0
// instead of +0 leaves the seed at the pixel centre either way (u + (nu - u) * 0 = u).
// With `planarOutput` each row of the output, once written as texels, is rewritten in place as
// planar rows (planarRowInPlace), for a run of flood passes that reads them so (runPlanarRun).
bool runSeedFast(const JfaCorePass& pass, const gpu::CpuFrameRows& frame, Body body, bool planarOutput) {
#if !HWY_NATIVE_FMA
  (void)pass;
  (void)frame;
  (void)body;
  (void)planarOutput;
  return false;
#else
  const int width = pass.width;
  const int height = pass.height;
  const gpu::cpu::FrameTexels matteTexels = gpu::cpu::frameTexels(pass.matte, width, height);
  const gpu::cpu::FrameTexels sourceTexels = gpu::cpu::frameTexels(pass.source, width, height);
  const gpu::cpu::TexelRows matte = matteTexels.rows;
  const gpu::cpu::TexelRows source = sourceTexels.rows;
  if (width <= 0 || height <= 0 || matte.empty() || source.empty()) {
    return false;
  }
  const gpu::cpu::WritableTexelRows output = gpu::cpu::surfaceRows(pass.output, width, height);
  const hn::ScalableTag<float> d;
  const bool vectors = width >= static_cast<int>(hn::Lanes(d));
  if (output.empty() || !gpu::cpu::disjoint(matte, output, width, height) ||
      !gpu::cpu::disjoint(source, output, width, height) || (planarOutput && !vectors)) {
    return false;
  }
  const std::vector<float> centresU = gpu::pixelCentres(width);
  const std::vector<float> centresV = gpu::pixelCentres(height);
  JumpRange columns[3];
  JumpRange rows[3];
  for (int d = -1; d <= 1; ++d) {
    if (!jumpRange(centresU, pass.du, d, 1, true, &columns[d + 1]) ||
        !jumpRange(centresV, pass.dv, d, 1, true, &rows[d + 1])) {
      return false;
    }
  }
  const std::vector<int> cuts = runCuts(columns, width);
  // Beyond the proven size, the pixels whose reads (the neighbours', and their own at d = 0)
  // are not all texel centres are computed again by the body, which reads through the
  // texture unit: the whole row for such a row, the pixel for such a column.
  const bool proven = matteTexels.proven && sourceTexels.proven;
  const std::vector<unsigned char> exactRows = centredJumps(
      height, rows, 1, proven, matteTexels.fixedScaleY,
      [&](int i, int d) { return std::fmaf(static_cast<float>(d), pass.dv, centresV[static_cast<size_t>(i)]); });
  const std::vector<int> offCentreColumns =
      gpu::offCentrePixels(centredJumps(width, columns, 1, proven, matteTexels.fixedScaleX, [&](int i, int d) {
        return std::fmaf(static_cast<float>(d), pass.du, centresU[static_cast<size_t>(i)]);
      }));
  // Rows are handed out in blocks, each keeping the matte values of the three rows its row
  // reads in a ring (row r in slot r % 3), so that each texel's value is computed once a block.
  const int blocks = (height + kSeedRowsPerBlock - 1) / kSeedRowsPerBlock;
  ScratchBuffers scratch(vectors ? 7u * static_cast<size_t>(width) : 1u);
  frame.runItems(blocks, [&](int block) {
    const int firstRow = block * kSeedRowsPerBlock;
    const int lastRow = std::min(height, firstRow + kSeedRowsPerBlock);
    // Three rows of matte values, then a row of texels for planarRowInPlace.
    const ScratchLease buffer(scratch);
    float* const texels = buffer.data() + 3u * static_cast<size_t>(width);
    const auto values = [&](int row) {
      return buffer.data() + static_cast<size_t>(row % 3) * static_cast<size_t>(width);
    };
    int nextValues = std::max(0, firstRow - 1);
    const auto seedRow = [&](int y) {
      if (!vectors || exactRows[static_cast<size_t>(y)] == 0) {
        body(pass, y, 0, width);
        return;
      }
      for (; nextValues <= std::min(height - 1, y + 1); ++nextValues) {
        matteValuesOfRow(matte.row(nextValues), pass.matteChannel, width, values(nextValues));
      }
      for (size_t c = 0; c + 1 < cuts.size(); ++c) {
        const int x0 = cuts[c];
        const int x1 = cuts[c + 1];
        const size_t first = static_cast<size_t>(x0) * 4u;
        SeedRun run;
        run.centresU = centresU.data() + x0;
        run.values = values(y) + x0;
        run.source = source.row(y) + first;
        run.out = output.row(y) + first;
        run.count = x1 - x0;
        run.v = centresV[static_cast<size_t>(y)];
        run.du = pass.du;
        run.threshold = pass.threshold;
        for (int k = 0; k < 8; ++k) {
          const int dx = jfa_offsets[k][0];
          const int dy = jfa_offsets[k][1];
          const bool inFrame = columns[dx + 1].covers(x0, x1) && rows[dy + 1].covers(y, y + 1);
          run.neighbours[k] = inFrame ? values(y + dy) + (x0 + dx) : nullptr;
          run.neighbourV[k] = std::fmaf(static_cast<float>(dy), pass.dv, run.v);
        }
        body(pass, y, x0 + seedRunVectors(run), x1);
      }
      for (const int x : offCentreColumns) {
        body(pass, y, x, x + 1);
      }
    };
    for (int y = firstRow; y < lastRow; ++y) {
      seedRow(y);
      if (planarOutput) {
        planarRowInPlace(output.row(y), width, texels);
      }
    }
  });
  return true;
#endif
}

// A flood pass over the field's texels. Inside is the matte's test, or the sign of each
// pixel's own distance where `insideFromSign` says that sign carries it (see
// runJfaCoreFastRun) or in the erode phase, whose body reads it so.
bool runFloodFast(const JfaCorePass& pass, const gpu::CpuFrameRows& frame, Body body, bool insideFromSign) {
  const bool readsMatte = !insideFromSign && !pass.erodePhase;
  const int width = pass.width;
  const int height = pass.height;
  const gpu::cpu::FrameTexels fieldTexels = gpu::cpu::frameTexels(pass.field, width, height);
  const gpu::cpu::FrameTexels matteTexels = gpu::cpu::frameTexels(pass.matte, width, height);
  const gpu::cpu::TexelRows field = fieldTexels.rows;
  const gpu::cpu::TexelRows matte = matteTexels.rows;
  if (width <= 0 || height <= 0 || field.empty() || (readsMatte && matte.empty()) || pass.step <= 0) {
    return false;
  }
  const gpu::cpu::WritableTexelRows output = gpu::cpu::surfaceRows(pass.output, width, height);
  if (output.empty() || !gpu::cpu::disjoint(field, output, width, height) ||
      (readsMatte && !gpu::cpu::disjoint(matte, output, width, height))) {
    return false;
  }
  const std::vector<float> centresU = gpu::pixelCentres(width);
  const std::vector<float> centresV = gpu::pixelCentres(height);
  FloodGeometry geometry;
  if (!floodGeometry(pass, centresU, centresV, &geometry)) {
    return false;
  }
  const FloodConstants constants = floodConstants(pass);
  const int step = pass.step;
  // Beyond the proven size, the pixels whose reads (the candidates', and their own and the
  // matte's at d = 0) are not all texel centres are computed again by the body, which reads
  // through the texture unit: the whole row for such a row, the pixel for such a column.
  const bool proven = fieldTexels.proven && (!readsMatte || matteTexels.proven);
  const CentredReads centred = centredReads(pass, geometry, centresU, centresV, proven, fieldTexels);
  const std::vector<int> offCentreColumns = gpu::offCentrePixels(centred.columns);
  frame.runInChains(step, [&](int y) {
    if (centred.rows[static_cast<size_t>(y)] == 0) {
      body(pass, y, 0, width);
      return;
    }
    const std::vector<int>& cuts = geometry.cuts;
    for (size_t c = 0; c + 1 < cuts.size(); ++c) {
      const int x0 = cuts[c];
      const int x1 = cuts[c + 1];
      FloodRun run = texelRun(geometry, step, field, readsMatte ? &matte : nullptr, centresU.data(),
                              centresV[static_cast<size_t>(y)], x0, x1, y);
      run.out = output.row(y) + static_cast<size_t>(x0) * 4u;
      body(pass, y, x0 + floodRunVectors(run, constants), x1);
    }
    for (const int x : offCentreColumns) {
      body(pass, y, x, x + 1);
    }
  });
  return true;
}

// The variant (gpu::CpuFastPass): both kinds of pass.
bool runJfaCoreFast(const JfaCorePass& pass, const gpu::CpuFrameRows& frame, Body body) {
  // The erode phase's seed pass reads distances from the field instead of the matte: it runs
  // on the body. Its flood passes take inside from the sign of the field's own distance and do
  // not read the matte.
  if (pass.seedPass) {
    return !pass.erodePhase && runSeedFast(pass, frame, body, false);
  }
  return runFloodFast(pass, frame, body, false);
}

// The geometry of each of `count` consecutive flood passes (geometry[p]), or false where one
// of them is not carried in planar rows: a jump not reproduced (floodGeometry), a read off
// its texel centre in a frame whose centres are not proven, constants or a phase other than
// those of the first.
bool planarGeometry(const JfaCorePass* passes, int count, const std::vector<float>& centresU,
                    const std::vector<float>& centresV, bool proven, const gpu::cpu::FrameTexels& fieldTexels,
                    std::vector<FloodGeometry>* geometry) {
  const JfaCorePass& first = passes[0];
  const FloodConstants constants = floodConstants(first);
  geometry->assign(static_cast<size_t>(count), FloodGeometry{});
  for (int p = 0; p < count; ++p) {
    const JfaCorePass& pass = passes[p];
    FloodGeometry& g = (*geometry)[static_cast<size_t>(p)];
    if (pass.seedPass || pass.step <= 0 || pass.width != first.width || pass.height != first.height ||
        pass.erodePhase != first.erodePhase || !sameConstants(floodConstants(pass), constants) ||
        !floodGeometry(pass, centresU, centresV, &g)) {
      return false;
    }
    if (!proven && !centredReads(pass, g, centresU, centresV, false, fieldTexels).everywhere()) {
      return false;
    }
  }
  return true;
}

// What a fused group reads as its level 0: the texels of its first pass's field, or planar
// rows of the whole frame, alphas included, that the passes before it left (runPlanarRun).
struct GroupInput {
  const PlanarFrame* planar = nullptr;  // null: the first pass's field texels
};

// A group of consecutive flood passes carried through bands of columns in planar rows (FusedBands):
// passes[0] reads its field's texels (or the planar rows of `input`), passes[count - 1] writes
// its output's texels, and every pass between lives in rings of rows that stay in the caches.
// Inside is the sign of each pixel's own distance, which the first pass takes from the matte
// unless `signCarriesInside`. False, having written nothing, where a read of any pass would
// not land on its texel centre or the arrays overlap.
bool runFusedFlood(const JfaCorePass* passes, int count, bool signCarriesInside, const gpu::CpuFrameRows& frame,
                   const GroupInput& input = GroupInput{}) {
  const JfaCorePass& first = passes[0];
  const int width = first.width;
  const int height = first.height;
  const bool planarInput = input.planar != nullptr;
  const bool readsMatte = !signCarriesInside && !first.erodePhase && !planarInput;
  const gpu::cpu::FrameTexels fieldTexels = gpu::cpu::frameTexels(first.field, width, height);
  const gpu::cpu::FrameTexels matteTexels = gpu::cpu::frameTexels(first.matte, width, height);
  const gpu::cpu::TexelRows field = fieldTexels.rows;
  const gpu::cpu::TexelRows matte = matteTexels.rows;
  // The rows the group reads first: the field's texels or the planar rows.
  const gpu::cpu::TexelRows firstRows =
      planarInput ? gpu::cpu::TexelRows{input.planar->base, input.planar->pitch} : field;
  if (count < 1 || width <= 0 || height <= 0 || fieldTexels.empty() || (readsMatte && matte.empty())) {
    return false;
  }
  const gpu::cpu::WritableTexelRows output = gpu::cpu::surfaceRows(passes[count - 1].output, width, height);
  if (output.empty() || !gpu::cpu::disjoint(firstRows, output, width, height) ||
      (readsMatte && !gpu::cpu::disjoint(matte, output, width, height))) {
    return false;
  }
  const FloodConstants constants = floodConstants(first);
  const std::vector<float> centresU = gpu::pixelCentres(width);
  const std::vector<float> centresV = gpu::pixelCentres(height);
  std::vector<FloodGeometry> geometry;
  const bool proven = fieldTexels.proven && (!readsMatte || matteTexels.proven);
  if (!planarGeometry(passes, count, centresU, centresV, proven, fieldTexels, &geometry)) {
    return false;
  }
  const hn::ScalableTag<float> d;
  const FusedBands bands(passes, count, static_cast<int>(hn::Lanes(d)), gpu::CpuFrameRows::threads());
  // Pixel centres padded for the loads of a run's last vector.
  std::vector<float> paddedCentresU(centresU.size() + hn::Lanes(d), 0.0f);
  std::copy(centresU.begin(), centresU.end(), paddedCentresU.begin());
  ScratchBuffers scratch(bands.floatsPerBand());

  frame.runItems(bands.bandCount(), [&](int index) {
    const FusedBands::Band band(bands, index, scratch);
    band.run([&](int level, int r) {
      const JfaCorePass& pass = passes[level - 1];
      const FloodGeometry& g = geometry[static_cast<size_t>(level - 1)];
      const int step = pass.step;
      const int lo = band.lo(level);
      const int hi = band.hi(level);
      const std::vector<int>& cuts = g.cuts;
      for (size_t c = 0; c + 1 < cuts.size(); ++c) {
        // A run of the pass cut to the level's columns: the jumps that stay in the frame for
        // the whole run stay in it for any part of it.
        const int x0 = std::max(cuts[c], lo);
        const int x1 = std::min(cuts[c + 1], hi);
        if (x0 >= x1) {
          continue;
        }
        float* outU = band.plane(level, r, 0, x0);
        float* outV = band.plane(level, r, 1, x0);
        float* outDistance = band.plane(level, r, 2, x0);
        if (level == 1 && !planarInput) {
          // The group's input texels.
          const FloodRun run = texelRun(g, step, field, readsMatte ? &matte : nullptr, centresU.data(),
                                        centresV[static_cast<size_t>(r)], x0, x1, r);
          floodTexelsToPlanar(run, constants, outU, outV, outDistance);
          continue;
        }
        // The level before: the band's ring, or for the first level the frame's planar rows.
        const auto before = [&](int row, int plane, int x) {
          return level == 1 ? input.planar->plane(row, plane, x) : band.plane(level - 1, row, plane, x);
        };
        floodPlanarRun(planarRun(g, step, before, paddedCentresU.data(), centresV[static_cast<size_t>(r)], x0, x1, r,
                                 outU, outV, outDistance),
                       constants);
      }
      if (level == count) {
        const size_t at = static_cast<size_t>(band.first) * 4u;
        const float* alphas = planarInput ? input.planar->plane(r, 3, band.first) : field.row(r) + at;
        texelsFromPlanar(band.plane(level, r, 0, band.first), band.plane(level, r, 1, band.first),
                         band.plane(level, r, 2, band.first), alphas, planarInput, band.last - band.first,
                         output.row(r) + at);
      }
    });
  });
  gpu::noteCpuFusedPasses(count - 1);
  return true;
}

// The flood passes of long jumps before a fused group, carried in planar rows of the whole
// frame (PlanarFrame) instead of texels: three floats a pixel read from three rows and
// written, where the texels' nine reads and one write moved sixteen bytes each. An even count
// of passes alternates between the arrays of `field` and `other`: the first reads the field's
// texels (and the matte unless `signCarriesInside`) and writes planar rows into `other`, the
// second writes planar rows into the field's array, having first moved each row's alphas (what
// the field carries to the run's last pass) into that row's alpha plane, which the passes
// after it leave alone; so the last pass's planar rows and the alphas end in the field's
// array. With `planarInput` the field's array already holds planar rows with their alphas
// (the seed pass wrote them so), which the first pass reads and the second leaves in place.
// Every check was made beforehand (runPlanarRun).
void runPlanarFlood(const JfaCorePass* passes, int count, const std::vector<FloodGeometry>& geometry,
                    bool signCarriesInside, bool planarInput, const PlanarFrame& field, const PlanarFrame& other,
                    const gpu::CpuFrameRows& frame) {
  const JfaCorePass& first = passes[0];
  const int width = first.width;
  const bool readsMatte = !signCarriesInside && !first.erodePhase;
  const gpu::cpu::TexelRows texels{field.base, field.pitch};
  const gpu::cpu::TexelRows matte = gpu::cpu::frameTexels(first.matte, width, first.height).rows;
  const FloodConstants constants = floodConstants(first);
  const std::vector<float> centresU = gpu::pixelCentres(width);
  const std::vector<float> centresV = gpu::pixelCentres(first.height);
  const hn::ScalableTag<float> d;
  std::vector<float> paddedCentresU(centresU.size() + hn::Lanes(d), 0.0f);
  std::copy(centresU.begin(), centresU.end(), paddedCentresU.begin());
  for (int p = 0; p < count; ++p) {
    const JfaCorePass& pass = passes[p];
    const FloodGeometry& g = geometry[static_cast<size_t>(p)];
    const int step = pass.step;
    const PlanarFrame& out = p % 2 == 0 ? other : field;
    const PlanarFrame& in = p % 2 == 0 ? field : other;
    frame.runInChains(step, [&](int y) {
      if (p == 1 && !planarInput) {
        // The row's texels, read by the first pass only, become planes: the alphas first.
        std::vector<float> alphas(static_cast<size_t>(width));
        alphasFromTexels(texels.row(y), width, alphas.data());
        std::copy(alphas.begin(), alphas.end(), field.plane(y, 3, 0));
      }
      const std::vector<int>& cuts = g.cuts;
      for (size_t c = 0; c + 1 < cuts.size(); ++c) {
        const int x0 = cuts[c];
        const int x1 = cuts[c + 1];
        if (p == 0 && !planarInput) {
          const FloodRun run = texelRun(g, step, texels, readsMatte ? &matte : nullptr, centresU.data(),
                                        centresV[static_cast<size_t>(y)], x0, x1, y);
          floodTexelsToPlanar(run, constants, out.plane(y, 0, x0), out.plane(y, 1, x0), out.plane(y, 2, x0));
          continue;
        }
        const auto before = [&in](int row, int plane, int x) { return in.plane(row, plane, x); };
        floodPlanarRun(planarRun(g, step, before, paddedCentresU.data(), centresV[static_cast<size_t>(y)], x0, x1, y,
                                 out.plane(y, 0, x0), out.plane(y, 1, x0), out.plane(y, 2, x0)),
                       constants);
      }
    });
  }
}

// What carrying the long passes [first, group) of a run and its fused group [group, end) in
// planar rows takes (runPlanarRun): the long passes' geometry and the two arrays as planar
// frames.
struct PlanarRunPlan {
  std::vector<FloodGeometry> geometry;
  PlanarFrame fieldPlanes, otherPlanes;
};

// The plan of a planar run, or false where it cannot be: an odd count of long passes, a check
// of any pass failing, or arrays that do not allow it (the field's array, the group's output
// apart from it, and the matte apart from both). The field's array is `seedArray` where a seed
// pass will write the first field there as planar rows, else the array the first pass reads,
// which the second pass writes. The long passes alternate between the field's array and the
// group's output, whose rows are free until the group writes them: no other array is touched,
// so a frame's flood keeps two frames of memory in use, not three. It looks at the arrays,
// never at what they hold.
bool planPlanarRun(const JfaCorePass* passes, int first, int group, int end, bool signCarriesInside,
                   const gpu::cpu::WritableTexelRows* seedArray, PlanarRunPlan* plan) {
  const JfaCorePass& head = passes[first];
  const int width = head.width;
  const int height = head.height;
  if (group - first < 2 || (group - first) % 2 != 0 || end <= group || width <= 0 || height <= 0) {
    return false;
  }
  const bool readsMatte = !signCarriesInside && !head.erodePhase;
  const gpu::cpu::FrameTexels fieldTexels = gpu::cpu::frameTexels(head.field, width, height);
  const gpu::cpu::FrameTexels matteTexels = gpu::cpu::frameTexels(head.matte, width, height);
  if (fieldTexels.empty() || (readsMatte && matteTexels.empty())) {
    return false;
  }
  const gpu::cpu::WritableTexelRows fieldArray =
      seedArray != nullptr ? *seedArray : gpu::cpu::surfaceRows(passes[first + 1].output, width, height);
  const gpu::cpu::TexelRows field{fieldArray.base, fieldArray.pitch};
  // Without a seed pass the first pass reads the field's texels where the second writes.
  const bool fieldInPlace =
      seedArray != nullptr || (fieldArray.base == fieldTexels.rows.base && fieldArray.pitch == fieldTexels.rows.pitch);
  const gpu::cpu::WritableTexelRows output = gpu::cpu::surfaceRows(passes[end - 1].output, width, height);
  if (fieldArray.empty() || !fieldInPlace || output.empty() || !gpu::cpu::disjoint(field, output, width, height) ||
      (readsMatte && (!gpu::cpu::disjoint(matteTexels.rows, output, width, height) ||
                      !gpu::cpu::disjoint(matteTexels.rows, fieldArray, width, height)))) {
    return false;
  }
  const hn::ScalableTag<float> d;
  const int lanes = static_cast<int>(hn::Lanes(d));
  const PlanarFrame fieldPlanes = planarFrame(fieldArray, width, lanes);
  const PlanarFrame otherPlanes = planarFrame(output, width, lanes);
  if (fieldPlanes.base == nullptr || otherPlanes.base == nullptr) {
    return false;
  }
  const std::vector<float> centresU = gpu::pixelCentres(width);
  const std::vector<float> centresV = gpu::pixelCentres(height);
  const bool proven = fieldTexels.proven && (!readsMatte || matteTexels.proven);
  // The group's checks as runFusedFlood makes them, with its first pass's field texture.
  const gpu::cpu::FrameTexels groupTexels = gpu::cpu::frameTexels(passes[group].field, width, height);
  std::vector<FloodGeometry> geometry;
  std::vector<FloodGeometry> groupGeometry;
  if (groupTexels.empty() ||
      !planarGeometry(passes + first, group - first, centresU, centresV, proven, fieldTexels, &geometry) ||
      !planarGeometry(passes + group, end - group, centresU, centresV, groupTexels.proven, groupTexels,
                      &groupGeometry) ||
      !sameConstants(floodConstants(head), floodConstants(passes[group])) ||
      head.erodePhase != passes[group].erodePhase) {
    return false;
  }
  plan->geometry = std::move(geometry);
  plan->fieldPlanes = fieldPlanes;
  plan->otherPlanes = otherPlanes;
  return true;
}

// The run planned (planPlanarRun), its first pass reading planar rows where `planarInput`
// (runPlanarFlood).
bool runPlannedPlanarRun(const JfaCorePass* passes, int first, int group, int end, bool signCarriesInside,
                         bool planarInput, const PlanarRunPlan& plan, const gpu::CpuFrameRows& frame) {
  runPlanarFlood(passes + first, group - first, plan.geometry, signCarriesInside, planarInput, plan.fieldPlanes,
                 plan.otherPlanes, frame);
  GroupInput input;
  input.planar = &plan.fieldPlanes;
  // Every check runFusedFlood makes was made by the plan, with the same figures: it runs the
  // group.
  const bool ran = runFusedFlood(passes + group, end - group, true, frame, input);
  gpu::noteCpuFusedPasses(group - first);
  return ran;
}

// The long passes [first, group) of a run and its fused group [group, end) carried in planar
// rows (runPlanarFlood, then runFusedFlood from those rows), or false having written nothing
// where planPlanarRun finds that they cannot be.
bool runPlanarRun(const JfaCorePass* passes, int first, int group, int end, bool signCarriesInside,
                  const gpu::CpuFrameRows& frame) {
  PlanarRunPlan plan;
  return planPlanarRun(passes, first, group, end, signCarriesInside, nullptr, &plan) &&
         runPlannedPlanarRun(passes, first, group, end, signCarriesInside, false, plan, frame);
}

// The variant of a run of passes (gpu::CpuFastRun): a seed pass at its head as
// runJfaCoreFast runs it, then the flood passes up to the next seed pass. The passes with
// long jumps run in planar rows of the whole frame (runPlanarRun), which the seed pass then
// writes in place of its texels, or where those cannot be had one by one over the texels;
// the last ones, whose jumps are short, as one group carried through bands of columns
// (runFusedFlood).
//
// Every pass after the first reads what the pass before it wrote, and a seed or flood pass
// writes each distance with the sign of the pixel's inside test (-best or -cap inside, best or
// cap outside; the erode phase's inside is that sign itself): so every pass of the run but its
// first, and every pass of the erode phase, finds the matte's inside test in the sign of the
// pixel's own distance, and reads no matte.
int runJfaCoreFastRun(const JfaCorePass* passes, int count, const gpu::CpuFrameRows& frame, Body body) {
  // A first flood pass whose jumps all leave the frame (every frame whose diagonal is its
  // first jump) and that caps nothing keeps every texel as the seed pass wrote it: the seed
  // pass then writes that pass's output, and the pass is left out.
  const bool seeds = passes[0].seedPass;
  const bool skipsNext = seeds && count > 1 && !passes[0].erodePhase && !passes[1].seedPass &&
                         passes[1].maxDistance <= 0.0f && jumpsLeaveFrame(passes[1]);
  const int done = seeds ? (skipsNext ? 2 : 1) : 0;
  bool signCarriesInside = seeds;
  int end = done;
  while (end < count && !passes[end].seedPass) {
    ++end;
  }
  // The group: the last passes of short jumps, at least two, its input array other than its
  // output array (an odd number of passes, as they alternate between two arrays: one pass
  // more, of the next longer jump, where the count is even).
  int group = end;
  while (group > done && passes[group - 1].step <= kMaxFusedStep) {
    --group;
  }
  if (end - group >= 1 && !arraysDisjoint(passes[group], passes[end - 1])) {
    group += group > done ? -1 : 1;
  }
  if (end - group < 2) {
    group = end;
  }
  // All the long passes in planar rows, an odd count of them with the shortest of them taken
  // into the group (its jump is at most 33 pixels, whose rings still stay in the caches).
  const int evenGroup = (group - done) % 2 == 1 ? group - 1 : group;
  // A single long pass, which no planar run carries, joins the group where the arrays allow.
  if (evenGroup == done && group < end && arraysDisjoint(passes[done], passes[end - 1])) {
    group = done;
  }
  PlanarRunPlan plan;
  bool planar = false;
  if (seeds) {
    JfaCorePass seed = passes[0];
    // After a seed pass the planar run's field is an array the seed pass writes as planar
    // rows: its own or, where that is the run's output, the next pass's.
    for (int k = 0; k < 2 && k < count && !planar && evenGroup > done; ++k) {
      const gpu::cpu::WritableTexelRows seedArray =
          gpu::cpu::surfaceRows(passes[k].output, passes[k].width, passes[k].height);
      planar = planPlanarRun(passes, done, evenGroup, end, signCarriesInside, &seedArray, &plan);
      if (planar) {
        seed.output = passes[k].output;
      }
    }
    if (skipsNext && !planar) {
      seed.output = passes[1].output;
    }
    if (seed.erodePhase || !runSeedFast(seed, frame, body, planar)) {
      return 0;
    }
    if (planar) {
      (void)runPlannedPlanarRun(passes, done, evenGroup, end, signCarriesInside, true, plan, frame);
      return end;
    }
  } else {
    planar = evenGroup > done && planPlanarRun(passes, done, evenGroup, end, signCarriesInside, nullptr, &plan);
  }
  if (planar && runPlannedPlanarRun(passes, done, evenGroup, end, signCarriesInside, false, plan, frame)) {
    return end;
  }
  for (int p = done; p < end; ++p) {
    // The long passes from here in planar rows of the whole frame, then the group from them:
    // from the first pass with an even count of long passes left.
    if (p < group && (group - p) % 2 == 0 && runPlanarRun(passes, p, group, end, signCarriesInside, frame)) {
      return end;
    }
    if (p == group &&
        runFusedFlood(passes + group, end - group, signCarriesInside || passes[group].erodePhase, frame)) {
      return end;
    }
    if (!runFloodFast(passes[p], frame, body, signCarriesInside)) {
      return p;
    }
    signCarriesInside = true;
  }
  return end;
}

}  // namespace HWY_NAMESPACE
}  // namespace edge_bleed
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace edge_bleed {

gpu::CpuFastPass<JfaCoreKernel> jfaCoreFastPass() {
  return gpu::cpu::chooseInstructionSet<gpu::CpuFastPass<JfaCoreKernel>>(
      EB_CPU_AVX3_BUILD(edge_bleed, runJfaCoreFast), EB_CPU_AVX2_BUILD(edge_bleed, runJfaCoreFast),
      &edge_bleed::HWY_STATIC_DISPATCH(runJfaCoreFast));
}

gpu::CpuFastRun<JfaCoreKernel> jfaCoreFastRun() {
  return gpu::cpu::chooseInstructionSet<gpu::CpuFastRun<JfaCoreKernel>>(
      EB_CPU_AVX3_BUILD(edge_bleed, runJfaCoreFastRun), EB_CPU_AVX2_BUILD(edge_bleed, runJfaCoreFastRun),
      &edge_bleed::HWY_STATIC_DISPATCH(runJfaCoreFastRun));
}

}  // namespace edge_bleed
#endif  // HWY_ONCE
