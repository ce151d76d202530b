#pragma once
// An independent model of what Edge Bleed renders, for comparing frames made through the host
// with what the effect is meant to do. The nearest boundary point is found by brute force
// over every seed (no jump flooding); seeds, the blur, the extend sampling and the blend
// follow the effect's documented rules, in double precision, with bilinear texture reads
// (clamp to edge) modelled directly.
//
// Pictures are float RGBA, indexed by memory row (row 0 is the first row in memory, the
// bottom row of an OpenFX picture), exactly as the kernels index them.

#include <vector>

#include "host/Image.h"

namespace render_test {

struct EdgeBleedSettings {
  int mode = 0;  // 0 Stretch, else Mirror
  double threshold = 0.5;
  double maxDistance = 0.0;  // fraction of the diagonal, 0 = unlimited
  bool preserveInside = true;
  double blurRadius = 1.0;
  int outputMode = 0;  // 0 Result, 1 Distance Field, 2 Seed UV, 3 Edge Mask
  double blend = 1.0;
  // 0 Auto, 1 Source Alpha, 2 Source Inverted Alpha, 3 Matte Alpha, 4 Matte Inverted Alpha,
  // 5 Matte Luminance, 6 Matte Inverted Luminance
  int matteSource = 0;
  bool sourcePremultiplied = false;
  double erode = 0.0;  // pixels at full size; positive moves the boundary inward
  bool premultiplyOutput = false;
  int outputAlpha = 0;       // 0 Source, 1 Matte, 2 Opaque
  double renderScale = 1.0;  // the host's render scale, the same on both axes
};

// The jump flood finds a nearest boundary point only approximately: it may settle on a point a
// fraction of a pixel farther than the true nearest one, possibly some pixels along the
// boundary. The model therefore accepts, for each pixel, every seed point at most
// kNearestSlack pixels farther than the nearest, and gives the range of outputs those seeds
// produce (with the field blurred as the effect blurs it, and unblurred). Pixels beyond the
// maximum distance keep whichever seed the flood met first: any seed is accepted there.
// Erode is modelled as specified: the exact distance to the matte's boundary points, and a
// boundary where it crosses -erode, interpolated linearly between neighbouring pixels.
inline constexpr double kNearestSlack = 0.35;

struct ReferenceFrame {
  int width = 0;
  int height = 0;
  std::vector<double> low, high;  // width * height * 4 each, memory-row order
  int seedCount = 0;

  const double* lowAt(int x, int y) const { return &low[(static_cast<size_t>(y) * width + x) * 4]; }
  const double* highAt(int x, int y) const { return &high[(static_cast<size_t>(y) * width + x) * 4]; }
};

ReferenceFrame renderReference(const ofxhost::Image& source, const ofxhost::Image& matte,
                               const EdgeBleedSettings& settings);
// The same with the Matte clip not connected when `matte` is null.
ReferenceFrame renderReference(const ofxhost::Image& source, const ofxhost::Image* matte,
                               const EdgeBleedSettings& settings);

}  // namespace render_test
