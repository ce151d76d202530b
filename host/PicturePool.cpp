/*
 * Lends Image buffers out and takes them back for reuse. takeUnique searches the free list under
 * the mutex for a picture of the same width, height and pixel size, else allocates a new one;
 * share wraps a picture in a shared_ptr whose deleter hands it to give, holding only a weak
 * reference so that a picture outliving its pool is simply freed; give appends and evicts the
 * oldest beyond the kept count.
 */
#include "host/PicturePool.h"

#include <utility>

namespace ofxhost {

std::shared_ptr<PicturePool> PicturePool::create(size_t kept) {
  // The constructor is private, hence new; shared ownership is needed because share calls
  // shared_from_this.
  return std::shared_ptr<PicturePool>(new PicturePool(kept));
}

std::unique_ptr<Image> PicturePool::takeUnique(const OfxRectI &bounds, int bytesPerPixel) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = free_.begin(); it != free_.end(); ++it) {
      Image &picture = **it;
      if (picture.width() == bounds.x2 - bounds.x1 && picture.height() == bounds.y2 - bounds.y1 &&
          picture.bytesPerPixel() == bytesPerPixel) {
        std::unique_ptr<Image> found = std::move(*it);
        free_.erase(it);
        found->moveTo(bounds.x1, bounds.y1);
        return found;
      }
    }
  }
  return std::make_unique<Image>(bounds, bytesPerPixel);
}

std::shared_ptr<Image> PicturePool::take(const OfxRectI &bounds, int bytesPerPixel) {
  return share(takeUnique(bounds, bytesPerPixel));
}

std::shared_ptr<Image> PicturePool::share(std::unique_ptr<Image> picture) {
  std::weak_ptr<PicturePool> pool = shared_from_this();
  return std::shared_ptr<Image>(picture.release(), [pool](Image *released) {
    std::unique_ptr<Image> owned(released);
    if (std::shared_ptr<PicturePool> alive = pool.lock()) alive->give(std::move(owned));
  });
}

void PicturePool::give(std::unique_ptr<Image> picture) {
  if (!picture) return;
  // The oldest picture beyond the count is freed once the lock is released.
  std::unique_ptr<Image> dropped;
  std::lock_guard<std::mutex> lock(mutex_);
  free_.push_back(std::move(picture));
  // With kept 2, a third picture given back evicts the first. `dropped` was declared before the
  // lock, so it is destroyed after the lock is released.
  if (free_.size() > kept_) {
    dropped = std::move(free_.front());
    free_.erase(free_.begin());
  }
}

size_t PicturePool::keptBytes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  size_t bytes = 0;
  for (const auto &picture : free_) bytes += picture->byteSize();
  return bytes;
}

}  // namespace ofxhost
