#pragma once
// Inputs read where they are. A host delivers every image with its own bounds in the frame's
// pixel coordinates (a roto matte's box, a CG element's box, a plate with overscan), and
// outside its bounds an image is transparent black. Kernels read each input as a picture of
// the output's size whose texel (i, j) is the output's pixel (x1 + i, y1 + j), so an input
// reaches them as one of:
// - bounds equal to the output's: the host's pixels as they are, read in place;
// - bounds that contain the output's: the window of the host's pixels over the output, read
//   in place with the host's row pitch;
// - any other bounds (smaller, overlapping, outside, empty): a picture of the output's size on
//   the frame's runtime, holding the input's pixels at its bounds and transparent black
//   everywhere else, filled by one copy per frame. It is kept from frame to frame per input
//   (rebuilt when the output's size or the runtime changes) and on the CPU backend its pages
//   go back to the system between frames, as the pipeline buffers' do.
//
// Used by the render thread only.

#include <map>
#include <string>

#include "gpu/runtime/Runtime.h"
#include "openfx/include/ofxCore.h"

// Pixels of an output-sized float RGBA picture: rows `rowBytes` apart, bottom row first.
struct FramePicture {
  const float* pixels = nullptr;
  int rowBytes = 0;
};

enum class InputCoverage {
  Same,      // the input's bounds are the output's
  Contains,  // the input's bounds contain the output's and more
  Partial,   // the input covers part of the output, or none of it
};

InputCoverage coverageOf(const OfxRectI& input, const OfxRectI& output);

// The largest coordinate a bound may have, in either direction: every width, height and
// offset computed from bounds within it fits an int.
constexpr int kLargestBoundCoordinate = 1 << 30;

// Empty when the bounds are valid; otherwise why not ("inverted", "beyond the plug-in's
// limits of +-2^30").
std::string boundsProblem(const OfxRectI& bounds);

class InputPlacement {
 public:
  InputPlacement() = default;
  ~InputPlacement();
  InputPlacement(const InputPlacement&) = delete;
  InputPlacement& operator=(const InputPlacement&) = delete;

  // The output-sized picture of input `name` for this frame: transparent black, with the input's
  // pixels copied in where its bounds overlap the output's. `origin` is the input's pixel
  // (input.x1, input.y1) and `rowBytes` its row pitch (neither is read when the input covers
  // none of the output). Returns a null picture when the runtime refused a step; the error is
  // stored in `failure`.
  FramePicture place(gpu::Runtime& runtime, const std::string& name, const OfxRectI& output, const OfxRectI& input,
                     const float* origin, int rowBytes, gpu::Error* failure);

  // CPU backend only: gives the pages of every placed picture back to the system, keeping the
  // allocations (the next frame fills them again).
  void discardContents();

  // Frees every placed picture.
  void release();

  size_t count() const { return pictures_.size(); }

 private:
  struct Picture {
    gpu::Runtime* runtime = nullptr;
    float* pixels = nullptr;
    int width = 0;
    int height = 0;
    int rowBytes = 0;
  };

  static void freePicture(Picture& picture);

  std::map<std::string, Picture> pictures_;
};
