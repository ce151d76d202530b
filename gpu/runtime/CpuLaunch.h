#pragma once
// Kernel launches of the CPU backend: a per-pixel body runs over the threads of a CUDA-style
// grid (grid of blocks x threads per block), spread over a pool of worker threads.
//
//   gpu::Error e = gpu::cpuLaunch(dim3(gx, gy), dim3(16, 16), [&](int x, int y) {
//     myKernelBody(x, y, params...);   // x = blockIdx.x*blockDim.x + threadIdx.x, likewise y
//   });
//
// The body is called once for every (x, y) with x < grid.x * block.x and y < grid.y * block.y,
// exactly the global thread coordinates of the CUDA launch, so bodies keep their own
// "outside width x height: return" test. Bodies must not depend on the order of threads or
// on block-level cooperation (no shared memory, no barriers): each thread is independent.
//
// Scheduling is paid per row of threads, not per pixel: workers take whole rows from an
// atomic counter and run the body in a tight, inlined loop over the row. All cores are used
// (see CpuThreadPool). The call returns when every row has run.
//
// Use it directly only for code that always runs on the CPU. Kernel launchers of the CPU
// backend go through gpu::CpuRuntime::launch (CpuRuntime.h), which also keeps the runtime's
// last-error state, fault injection and kernel-fault reporting in the CUDA manner.

#include "gpu/runtime/DeviceTypes.h"
#include "gpu/runtime/RuntimeTypes.h"

#include <cstdint>

namespace gpu {

class CpuThreadPool {
 public:
  using Task = void (*)(void* context, int item);

  // Threads a host lends for the work (an OpenFX host's multi-thread suite): a host that caps
  // the threads of a render job does so through them.
  struct HostThreads {
    using ThreadFunction = void (*)(unsigned int index, unsigned int count, void* arg);
    // The threads the host offers now; 0 when it offers none (the pool's own threads run).
    unsigned int (*threadCount)();
    // Runs function(i, count, arg) for i = 0 .. count-1 on the host's threads and returns when
    // all have ended; false when the host refused. `function` never throws.
    bool (*run)(unsigned int count, ThreadFunction function, void* arg);
  };

  static CpuThreadPool& instance();

  // Runs task(context, item) for every item in [0, items) and returns when all are done: on
  // the host's threads when a host lends them (useHostThreads), otherwise on all threads of
  // the pool, the calling thread included. An exception thrown by a task is rethrown here (the
  // first one; remaining items still run). A call made from inside a task runs serially on
  // that thread; calls from two outside threads take turns on the pool's own threads.
  // Every item runs exactly once even when the host refuses its threads (the calling thread
  // then runs what is left) or the pool cannot start a thread (fewer threads run).
  void run(int items, Task task, void* context);

  // Threads used by run(), the calling thread included. 0 restores the default: every
  // hardware thread, or as many as the host lends. A count set here also caps the host's.
  void setThreadCount(int count);
  int threadCount() const;

  // Lends the host's threads to run() from now on (null: the pool's own threads again). The
  // table must outlive its use.
  void useHostThreads(const HostThreads* threads);

  // run() calls that ran on the host's threads and on the pool's own workers since the
  // process started (tests check where the work went).
  unsigned long long hostRuns() const;
  unsigned long long ownWorkerRuns() const;

  CpuThreadPool(const CpuThreadPool&) = delete;
  CpuThreadPool& operator=(const CpuThreadPool&) = delete;

 private:
  CpuThreadPool();
  ~CpuThreadPool();
  struct Impl;
  Impl* impl_;
};

// The most threads per block CUDA accepts.
constexpr unsigned int kMaxThreadsPerBlock = 1024;

// InvalidConfiguration where CUDA would refuse the launch: an empty grid or block, more than
// 1024 threads per block, or a third dimension (CPU bodies are two-dimensional).
inline Error validateLaunch(dim3 grid, dim3 block) {
  if (grid.x == 0 || grid.y == 0 || grid.z == 0 || block.x == 0 || block.y == 0 || block.z == 0)
    return Error::InvalidConfiguration;
  if (static_cast<unsigned long long>(block.x) * block.y * block.z > kMaxThreadsPerBlock)
    return Error::InvalidConfiguration;
  if (grid.z != 1 || block.z != 1) return Error::InvalidConfiguration;
  if (static_cast<unsigned long long>(grid.x) * block.x > 0x7fffffffull ||
      static_cast<unsigned long long>(grid.y) * block.y > 0x7fffffffull)
    return Error::InvalidConfiguration;
  return Error::Success;
}

// Row-oriented variant: rowBody(y, xEnd) is called once per row of threads, y in
// [0, grid.y * block.y), with xEnd = grid.x * block.x; the body loops over x itself.
template <class RowBody>
Error cpuLaunchRows(dim3 grid, dim3 block, RowBody&& rowBody) {
  const Error e = validateLaunch(grid, block);
  if (e != Error::Success) return e;
  struct Context {
    RowBody* body;
    int xEnd;
  } ctx{&rowBody, static_cast<int>(grid.x * block.x)};
  const int rows = static_cast<int>(grid.y * block.y);
  CpuThreadPool::instance().run(
      rows,
      [](void* c, int y) {
        auto* context = static_cast<Context*>(c);
        (*context->body)(y, context->xEnd);
      },
      &ctx);
  return Error::Success;
}

// Per-thread variant: body(x, y) for every thread of the grid.
template <class Body>
Error cpuLaunch(dim3 grid, dim3 block, Body&& body) {
  return cpuLaunchRows(grid, block, [&body](int y, int xEnd) {
    for (int x = 0; x < xEnd; ++x) body(x, y);
  });
}

}  // namespace gpu
