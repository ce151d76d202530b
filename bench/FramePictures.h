#pragma once
// What the whole-frame benchmarks render and how they read their own memory: a smooth Source
// and a soft-edged disc Matte of any size, and the process's resident-memory figures.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "host/EffectInstance.h"
#include "host/Image.h"

namespace frame_bench {

inline std::shared_ptr<ofxhost::Image> sourcePicture(int w, int h) {
  auto image = std::make_shared<ofxhost::Image>(OfxRectI{0, 0, w, h});
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      float* p = image->pixel(x, y);
      p[0] = static_cast<float>(x) / w;
      p[1] = static_cast<float>(y) / h;
      p[2] = 0.5f + 0.5f * std::sin(0.05f * static_cast<float>(x + y));
      p[3] = 1.0f;
    }
  }
  return image;
}

// The host's Output picture, every page already written: fresh pictures are not resident
// until written, and the plug-in's first write of them must not count as its own memory.
inline std::shared_ptr<ofxhost::Image> outputPicture(int w, int h) {
  auto image = std::make_shared<ofxhost::Image>(OfxRectI{0, 0, w, h});
  std::memset(image->data(), 0, image->byteSize());
  return image;
}

inline std::shared_ptr<ofxhost::Image> mattePicture(int w, int h) {
  auto image = std::make_shared<ofxhost::Image>(OfxRectI{0, 0, w, h});
  const double r = 0.3 * std::min(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const double d = std::hypot(x + 0.5 - 0.5 * w, y + 0.5 - 0.5 * h);
      float* p = image->pixel(x, y);
      p[0] = p[1] = p[2] = 1.0f;
      p[3] = static_cast<float>(std::min(1.0, std::max(0.0, r - d + 0.5)));
    }
  }
  return image;
}

// A /proc/self/status figure in kB (VmRSS, VmHWM).
inline long statusKilobytes(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const size_t keyLength = std::strlen(key);
  while (std::getline(status, line)) {
    if (line.compare(0, keyLength, key) == 0 && line.size() > keyLength && line[keyLength] == ':') {
      return std::atol(line.c_str() + keyLength + 1);
    }
  }
  return 0;
}

// The parameter values the environment's FRAME_BENCH_SET asks for ("name=value", several
// separated by commas; numbers only), set on the instance. False, with a message, when one
// could not be set.
inline bool applyBenchSettings(ofxhost::EffectInstance& instance) {
  const char* text = std::getenv("FRAME_BENCH_SET");
  if (text == nullptr) return true;
  std::string rest = text;
  while (!rest.empty()) {
    const size_t comma = rest.find(',');
    const std::string item = rest.substr(0, comma);
    rest = comma == std::string::npos ? std::string() : rest.substr(comma + 1);
    const size_t equals = item.find('=');
    if (equals == std::string::npos ||
        instance.setDouble(item.substr(0, equals), std::atof(item.c_str() + equals + 1)) != kOfxStatOK) {
      std::fprintf(stderr, "could not set %s\n", item.c_str());
      return false;
    }
  }
  return true;
}

}  // namespace frame_bench
