#pragma once
// Constants, tables and step-size helpers shared by the three Edge Bleed kernels.
//
// Every kernel unit includes this header, so each carries its own copy of the tables, as
// device constants under nvcc and as plain constants in the CPU backend. The helpers are
// compiled into both backends from this one definition.

#include "gpu/KernelBody.h"

namespace edge_bleed {

// Inputs of the Edge Bleed definition the kernels see ("Source", "Matte"; the "Mask" is the
// final pass's alone): source 2 of SourceConnections is "effectOutput" and source 3 + k is
// pipeline output k.
constexpr int EDGE_BLEED_NUM_INPUTS = 2;

}  // namespace edge_bleed

// Gaussian falloff exp(-(i / 42.5)^2) rounded to 8 decimals, i = 0..255: normalised
// distance 0 to 6 in steps of 1 / 42.5. Entries 186 to 255 round to 0.
EB_CONSTANT_TABLE float GAUSSIAN_LUT[256] = {
    1.00000000f, 0.99944652f, 0.99778792f, 0.99502969f, 0.99118099f, 0.98625451f, 0.98026651f, 0.97323663f, 0.96518786f,
    0.95614635f, 0.94614133f, 0.93520491f, 0.92337192f, 0.91067972f, 0.89716803f, 0.88287869f, 0.86785546f, 0.85214379f,
    0.83579061f, 0.81884408f, 0.80135335f, 0.78336836f, 0.76493954f, 0.74611766f, 0.72695352f, 0.70749780f, 0.68780077f,
    0.66791216f, 0.64788087f, 0.62775486f, 0.60758093f, 0.58740455f, 0.56726971f, 0.54721879f, 0.52729242f, 0.50752937f,
    0.48796644f, 0.46863837f, 0.44957780f, 0.43081517f, 0.41237871f, 0.39429440f, 0.37658594f, 0.35927477f, 0.34238005f,
    0.32591872f, 0.30990549f, 0.29435293f, 0.27927148f, 0.26466951f, 0.25055344f, 0.23692776f, 0.22379514f, 0.21115650f,
    0.19901114f, 0.18735680f, 0.17618974f, 0.16550493f, 0.15529602f, 0.14555559f, 0.13627511f, 0.12744515f, 0.11905543f,
    0.11109493f, 0.10355197f, 0.09641434f, 0.08966935f, 0.08330393f, 0.07730474f, 0.07165820f, 0.06635058f, 0.06136810f,
    0.05669696f, 0.05232341f, 0.04823379f, 0.04441461f, 0.04085257f, 0.03753463f, 0.03444799f, 0.03158020f, 0.02891911f,
    0.02645295f, 0.02417032f, 0.02206022f, 0.02011205f, 0.01831564f, 0.01666122f, 0.01513947f, 0.01374149f, 0.01245879f,
    0.01128333f, 0.01020746f, 0.00922395f, 0.00832599f, 0.00750712f, 0.00676130f, 0.00608284f, 0.00546640f, 0.00490700f,
    0.00439996f, 0.00394096f, 0.00352593f, 0.00315111f, 0.00281303f, 0.00250843f, 0.00223435f, 0.00198801f, 0.00176687f,
    0.00156859f, 0.00139102f, 0.00123219f, 0.00109029f, 0.00096366f, 0.00085079f, 0.00075032f, 0.00066097f, 0.00058162f,
    0.00051123f, 0.00044886f, 0.00039367f, 0.00034488f, 0.00030180f, 0.00026381f, 0.00023035f, 0.00020091f, 0.00017504f,
    0.00015233f, 0.00013242f, 0.00011498f, 0.00009973f, 0.00008641f, 0.00007478f, 0.00006465f, 0.00005583f, 0.00004816f,
    0.00004149f, 0.00003571f, 0.00003070f, 0.00002637f, 0.00002262f, 0.00001938f, 0.00001659f, 0.00001418f, 0.00001211f,
    0.00001033f, 0.00000881f, 0.00000750f, 0.00000637f, 0.00000541f, 0.00000459f, 0.00000389f, 0.00000329f, 0.00000279f,
    0.00000235f, 0.00000198f, 0.00000167f, 0.00000141f, 0.00000118f, 0.00000099f, 0.00000083f, 0.00000070f, 0.00000059f,
    0.00000049f, 0.00000041f, 0.00000034f, 0.00000028f, 0.00000024f, 0.00000020f, 0.00000016f, 0.00000014f, 0.00000011f,
    0.00000009f, 0.00000008f, 0.00000006f, 0.00000005f, 0.00000004f, 0.00000004f, 0.00000003f, 0.00000002f, 0.00000002f,
    0.00000002f, 0.00000001f, 0.00000001f, 0.00000001f, 0.00000001f, 0.00000001f, 0.00000000f, 0.00000000f, 0.00000000f,
    0.00000000f, 0.00000000f, 0.00000000f, 0.00000000f, 0.00000000f, 0.00000000f, 0.00000000f, 0.00000000f, 0.00000000f,
    0.00000000f, 0.00000000f, 0.00000000f, 0.00000000f, 0.00000000f, 0.00000000f, 0.00000000f, 0.00000000f, 0.00000000f,
    0.00000000f, 0.00000000f, 0.00000000f, 0.00000000f, 0.00000000f, 0.00000000f, 0.00000000f, 0.00000000f, 0.00000000f,
    0.00000000f, 0.00000000f, 0.00000000f, 0.00000000f, 0.00000000f, 0.00000000f, 0.00000000f, 0.00000000f, 0.00000000f,
    0.00000000f, 0.00000000f, 0.00000000f, 0.00000000f, 0.00000000f, 0.00000000f, 0.00000000f, 0.00000000f, 0.00000000f,
    0.00000000f, 0.00000000f, 0.00000000f, 0.00000000f, 0.00000000f, 0.00000000f, 0.00000000f, 0.00000000f, 0.00000000f,
    0.00000000f, 0.00000000f, 0.00000000f, 0.00000000f, 0.00000000f, 0.00000000f, 0.00000000f, 0.00000000f, 0.00000000f,
    0.00000000f, 0.00000000f, 0.00000000f, 0.00000000f,
};

// Neighbour offsets (dx, dy) in the order the jump flood scans them.
EB_CONSTANT_TABLE int jfa_offsets[8][2] = {
    {-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1},
};

// Integer length of the frame diagonal: the squared length in 32-bit integers, a
// single-precision square root, truncated toward zero.
EB_KERNEL_BODY int getDiagonal(int width, int height) {
  return gpu::truncToInt(sqrtf(static_cast<float>(gpu::squaredDiagonal(width, height))));
}

// Frames whose diagonal reaches this many pixels would not reach a jump of one pixel within
// the definition's thirteen executions by halving the diagonal; they flood with powers of two
// instead (getJFAStepSize).
constexpr int JFA_LARGE_FRAME_DIAGONAL = 4096;

// First jump of a large frame: the smallest power of two whose doubling reaches the longer side,
// so the jumps down to 1 add up to any distance across the frame.
EB_KERNEL_BODY int getJFAFirstLargeStep(int width, int height) {
  const int side = width > height ? width : height;
  int step = 1;
  while (step < side - step) {  // 2 * step < side, without overflow
    step *= 2;
  }
  return step;
}

// Jump of flood execution `execution`: none for the seed pass (0), then held at 1 or more.
// Frames with a diagonal below JFA_LARGE_FRAME_DIAGONAL start at the diagonal and halve it
// (integer division) per execution. Larger frames start at getJFAFirstLargeStep and halve
// exactly: halving a diagonal that is not a power of two rounds down, which leaves gaps more
// than twice the next jump and lets pixels keep a seed hundreds of pixels too far. The
// schedule depends only on the frame, so a pass never needs to know how many follow it.
EB_KERNEL_BODY int getJFAStepSize(int width, int height, int execution) {
  if (execution <= 0) {
    return 0;
  }
  const int diagonal = getDiagonal(width, height);
  int step = diagonal >= JFA_LARGE_FRAME_DIAGONAL ? getJFAFirstLargeStep(width, height) : diagonal;
  for (int e = 1; e < execution; ++e) {
    step = step / 2;
    if (step < 1) {
      step = 1;
    }
    if (step == 1) {
      break;  // it stays at 1 from here on
    }
  }
  return step;
}

// Executions of jfa_core for a frame: the seed pass and the flood passes down to a jump of 1,
// but never fewer than the definition declares (`defined`, thirteen for Edge Bleed). Below a
// diagonal of JFA_LARGE_FRAME_DIAGONAL the declared count already ends at step 1 and is kept,
// so those frames run exactly the passes they always did. Larger frames run their power-of-two
// jumps and one more pass at 1, which mends the few pixels the last jump left a pixel or two
// off (3840 x 2160: 14 executions; 5120 x 2880 to 7680 x 4320: 15). A count below 1 (no pass)
// stays as it is.
EB_KERNEL_BODY int getJFAExecutions(int width, int height, int defined) {
  if (defined < 1) {
    return defined;
  }
  int execution = 1;  // the first flood pass
  while (getJFAStepSize(width, height, execution) != 1) {
    ++execution;
  }
  if (getDiagonal(width, height) >= JFA_LARGE_FRAME_DIAGONAL) {
    ++execution;  // the second pass at 1
  }
  return execution + 1 > defined ? execution + 1 : defined;
}
