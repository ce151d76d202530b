#pragma once
// Working buffers of the CPU fast variants: memory a pass's items (bands of columns, blocks of
// rows) keep their intermediate rows in, for the length of the pass.

#include <algorithm>
#include <cstddef>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include <sys/mman.h>

namespace gpu {
namespace cpu {

// A pass's working buffer of zeroed floats (a band's rows, a block of rows' intermediate
// values), in pages mapped for it alone and unmapped when it is freed. From the heap, the
// threads' arenas would keep its pages after the pass, resident while the frame's later
// passes hold their largest buffers, which sets the frame's peak; or, where an arena gives
// them back at once, each item of a pass would fault a fresh huge page in and clear it.
class MappedBuffer {
 public:
  explicit MappedBuffer(size_t floats) : bytes_(std::max<size_t>(floats, 1) * sizeof(float)) {
    void* block = mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) throw std::bad_alloc();
    data_ = static_cast<float*>(block);
  }
  ~MappedBuffer() { (void)munmap(data_, bytes_); }
  MappedBuffer(const MappedBuffer&) = delete;
  MappedBuffer& operator=(const MappedBuffer&) = delete;
  float* data() const { return data_; }

 private:
  size_t bytes_;
  float* data_ = nullptr;
};

// Buffers of one size that the items of a pass (bands, blocks of rows) take in turn: as many
// are made as items run at once.
class ScratchBuffers {
 public:
  explicit ScratchBuffers(size_t floats) : floats_(floats) {}
  MappedBuffer* take() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (free_.empty()) {
      all_.push_back(std::make_unique<MappedBuffer>(floats_));
      return all_.back().get();
    }
    MappedBuffer* buffer = free_.back();
    free_.pop_back();
    return buffer;
  }
  void give(MappedBuffer* buffer) {
    std::lock_guard<std::mutex> lock(mutex_);
    free_.push_back(buffer);
  }

 private:
  size_t floats_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<MappedBuffer>> all_;
  std::vector<MappedBuffer*> free_;
};

// A buffer of a ScratchBuffers, taken for as long as the lease lives.
class ScratchLease {
 public:
  explicit ScratchLease(ScratchBuffers& buffers) : buffers_(buffers), buffer_(buffers.take()) {}
  ~ScratchLease() { buffers_.give(buffer_); }
  ScratchLease(const ScratchLease&) = delete;
  ScratchLease& operator=(const ScratchLease&) = delete;
  float* data() const { return buffer_->data(); }

 private:
  ScratchBuffers& buffers_;
  MappedBuffer* buffer_;
};

}  // namespace cpu
}  // namespace gpu
