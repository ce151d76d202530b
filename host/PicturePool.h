#pragma once
// Frame-sized pictures used again from frame to frame. A picture the system maps afresh costs
// a page fault and the zeroing of every page when it is first written (some 40 ms of CPU time
// for a 3840 x 2160 float RGBA picture); a renderer that makes the same pictures every frame
// (the inputs read, the output written) pays that on every frame. Pictures handed out here come
// back when their last owner lets them go, and the next request of the same size gets one of
// them, with whatever pixels it held: for pictures that are written whole before they are read.

#include <memory>
#include <mutex>
#include <vector>

#include "host/Image.h"

namespace ofxhost {

class PicturePool : public std::enable_shared_from_this<PicturePool> {
 public:
  // At most `kept` pictures wait for reuse; more are freed.
  static std::shared_ptr<PicturePool> create(size_t kept);

  // A picture of these bounds and pixel size: a kept one of the same width and height (moved to
  // these bounds, its pixels left as they were) or a new one (zero). It comes back to the pool when its last owner
  // releases it, for as long as the pool exists.
  std::shared_ptr<Image> take(const OfxRectI &bounds, int bytesPerPixel = 16);
  // The same as a unique picture; give() hands it back.
  std::unique_ptr<Image> takeUnique(const OfxRectI &bounds, int bytesPerPixel = 16);
  // Wraps a picture so that it comes back to the pool when its last owner releases it.
  std::shared_ptr<Image> share(std::unique_ptr<Image> picture);
  void give(std::unique_ptr<Image> picture);

  // The bytes of the pictures waiting for reuse.
  size_t keptBytes() const;

 private:
  explicit PicturePool(size_t kept) : kept_(kept) {}

  const size_t kept_;
  mutable std::mutex mutex_;
  std::vector<std::unique_ptr<Image>> free_;  // oldest first
};

}  // namespace ofxhost
