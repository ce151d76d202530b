/*
 * Builds, per input name, an output-sized float RGBA picture on a gpu::Runtime that holds an
 * input's pixels where its bounds overlap the output and transparent black elsewhere. coverageOf
 * classifies an input's bounds against the output's, and boundsProblem rejects bounds that are
 * inverted or out of range. place reuses or allocates the picture held in pictures_, clears the
 * uncovered bands with memset2D and copies the overlap with a single memcpy2D. Pictures persist
 * across frames until release or the destructor frees them; discardContents only hands back pages
 * on the CPU backend. Each pixel is 16 bytes, four floats.
 */
#include "effect/InputPlacement.h"

#include <algorithm>

#include "effect/PipelineBuffers.h"
#include "effect/TextureCache.h"
#include "gpu/runtime/CpuRuntime.h"
#include "plugin/Logger.h"

namespace {

bool sameRect(const OfxRectI& a, const OfxRectI& b) {
  return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2;
}

// Stores the error for the caller; always a null picture.
FramePicture fail(gpu::Error* failure, gpu::Error e) {
  if (failure != nullptr) *failure = e;
  return FramePicture{};
}

}  // namespace

InputCoverage coverageOf(const OfxRectI& input, const OfxRectI& output) {
  // Same is tested first because equal bounds also pass the containment test below.
  if (sameRect(input, output)) return InputCoverage::Same;
  if (input.x1 <= output.x1 && input.y1 <= output.y1 && input.x2 >= output.x2 && input.y2 >= output.y2) {
    return InputCoverage::Contains;
  }
  return InputCoverage::Partial;
}

std::string boundsProblem(const OfxRectI& bounds) {
  // Inversion is reported before range. Empty bounds with x1 == x2 count as valid.
  if (bounds.x1 > bounds.x2 || bounds.y1 > bounds.y2) return "inverted";
  for (const int c : {bounds.x1, bounds.y1, bounds.x2, bounds.y2}) {
    if (c < -kLargestBoundCoordinate || c > kLargestBoundCoordinate) return "beyond the plug-in's limits of +-2^30";
  }
  return std::string();
}

InputPlacement::~InputPlacement() { release(); }

// The picture is reset even if free fails, so the same pointer is never freed again; the runtime's
// error is only logged.
void InputPlacement::freePicture(Picture& picture) {
  if (picture.runtime != nullptr && picture.pixels != nullptr) {
    const gpu::Error e = picture.runtime->free(picture.pixels);
    if (e != gpu::Error::Success) {
      Logger::getInstance().logMessage(LOG_ERROR, "Failed to free a placed input picture: %s",
                                       picture.runtime->getErrorString(e));
    }
  }
  picture = Picture{};
}

FramePicture InputPlacement::place(gpu::Runtime& runtime, const std::string& name, const OfxRectI& output,
                                   const OfxRectI& input, const float* origin, int rowBytes, gpu::Error* failure) {
  Logger& log = Logger::getInstance();
  const int width = output.x2 - output.x1;
  const int height = output.y2 - output.y1;
  // operator[] creates an empty entry for a new name; its null runtime forces the allocation
  // below.
  Picture& picture = pictures_[name];
  if (picture.runtime != &runtime || picture.width != width || picture.height != height) {
    freePicture(picture);
    // The pitch comes from PipelineBuffers::alignedRowBytes and may exceed width * 16; every
    // offset below uses it.
    const int pitch = PipelineBuffers::alignedRowBytes(width);
    void* memory = nullptr;
    const gpu::Error e = runtime.malloc(&memory, static_cast<size_t>(pitch) * static_cast<size_t>(height));
    if (e != gpu::Error::Success) {
      log.logMessage(LOG_ERROR, "Failed to allocate the %dx%d picture of input %s: %s", width, height, name.c_str(),
                     runtime.getErrorString(e));
      // After a failed allocation no entry remains for the name, so the next call tries again.
      pictures_.erase(name);
      return fail(failure, e);
    }
    picture = Picture{&runtime, static_cast<float*>(memory), width, height, pitch};
  }

  // The part of the output the input covers, in the picture's rows and columns (empty when it
  // covers none: every texel is then transparent black).
  const int left = std::min(std::max(input.x1, output.x1), output.x2) - output.x1;
  const int right = std::max(std::min(input.x2, output.x2), output.x1) - output.x1;
  const int bottom = std::min(std::max(input.y1, output.y1), output.y2) - output.y1;
  const int top = std::max(std::min(input.y2, output.y2), output.y1) - output.y1;
  const bool overlap = left < right && bottom < top;

  auto* base = reinterpret_cast<unsigned char*>(picture.pixels);
  const size_t pitch = static_cast<size_t>(picture.rowBytes);
  const size_t rowWidth = static_cast<size_t>(width) * 16;
  auto rowAt = [&](int row) { return base + static_cast<size_t>(row) * pitch; };
  struct Band {
    unsigned char* start;
    size_t widthBytes;
    int rows;
  };
  // Transparent black around the covered part: the rows below and above it, then the columns
  // left and right of it.
  const Band bands[] = {
      {rowAt(0), rowWidth, overlap ? bottom : height},
      {rowAt(overlap ? top : height), rowWidth, overlap ? height - top : 0},
      {rowAt(overlap ? bottom : 0), static_cast<size_t>(left) * 16, overlap ? top - bottom : 0},
      {rowAt(overlap ? bottom : 0) + static_cast<size_t>(right) * 16, static_cast<size_t>(width - right) * 16,
       overlap ? top - bottom : 0},
  };
  // Without overlap, the first band clears every row and the other three have no rows. With height
  // 50, bottom 10 and top 40, the bands clear rows 0..9, rows 40..49, and the columns left and
  // right of the covered part in rows 10..39.
  for (const Band& band : bands) {
    if (band.rows <= 0 || band.widthBytes == 0) continue;
    const gpu::Error e = runtime.memset2D(band.start, pitch, 0, band.widthBytes, static_cast<size_t>(band.rows));
    if (e != gpu::Error::Success) {
      log.logMessage(LOG_ERROR, "Failed to clear the picture of input %s: %s", name.c_str(), runtime.getErrorString(e));
      // On failure the picture stays in pictures_ for reuse, but a null picture is returned.
      return fail(failure, e);
    }
  }
  if (overlap) {
    // origin is the input's pixel (input.x1, input.y1), so the first copied pixel is offset by the
    // rows and columns between it and the covered part. With input.x1 = 80, output.x1 = 0 and left
    // = 80, that is column 0 of the input.
    const auto* first = reinterpret_cast<const unsigned char*>(origin) +
                        static_cast<size_t>(output.y1 + bottom - input.y1) * static_cast<size_t>(rowBytes) +
                        static_cast<size_t>(output.x1 + left - input.x1) * 16;
    // The copy kind follows where origin lives: device memory is copied device to device, anything
    // else host to device.
    const gpu::MemcpyKind kind = frame_textures::isDeviceMemory(runtime, origin, false)
                                     ? gpu::MemcpyKind::DeviceToDevice
                                     : gpu::MemcpyKind::HostToDevice;
    const gpu::Error e =
        runtime.memcpy2D(rowAt(bottom) + static_cast<size_t>(left) * 16, pitch, first, static_cast<size_t>(rowBytes),
                         static_cast<size_t>(right - left) * 16, static_cast<size_t>(top - bottom), kind);
    if (e != gpu::Error::Success) {
      log.logMessage(LOG_ERROR, "Failed to copy input %s into its picture: %s", name.c_str(),
                     runtime.getErrorString(e));
      return fail(failure, e);
    }
  }
  // The pixels remain owned by pictures_. They stay valid until a later place for the same name
  // reallocates, or release or the destructor frees them.
  return FramePicture{picture.pixels, picture.rowBytes};
}

void InputPlacement::discardContents() {
  for (auto& entry : pictures_) {
    Picture& picture = entry.second;
    // Only CPU runtimes are touched. The static_cast relies on backend() reporting Cpu only for a
    // CpuRuntime, and the call's result is ignored.
    if (picture.runtime == nullptr || picture.runtime->backend() != gpu::Backend::Cpu) continue;
    (void)static_cast<gpu::CpuRuntime&>(*picture.runtime).discardLinearContents(picture.pixels);
  }
}

void InputPlacement::release() {
  // Every picture is freed through freePicture, so a failed free is logged, and the map is
  // emptied.
  for (auto& entry : pictures_) freePicture(entry.second);
  pictures_.clear();
}
