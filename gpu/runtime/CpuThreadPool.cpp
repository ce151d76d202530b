#include "gpu/runtime/CpuLaunch.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace gpu {

namespace {
// Set on pool workers and on any thread while it runs tasks: a nested run() from inside a
// task must not wait for the threads it is part of.
thread_local bool insidePoolTask = false;

int hardwareThreads() {
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : static_cast<int>(std::min(n, 256u));
}

// One run(): the threads that work on it take items from one counter until none are left.
struct Job {
  CpuThreadPool::Task task = nullptr;
  void* context = nullptr;
  int items = 0;
  std::atomic<int> nextItem{0};
  std::mutex errorMutex;
  std::exception_ptr error;

  void drain() noexcept {
    const bool wasInside = insidePoolTask;
    insidePoolTask = true;
    for (;;) {
      const int item = nextItem.fetch_add(1, std::memory_order_relaxed);
      if (item >= items) break;
      try {
        task(context, item);
      } catch (...) {
        std::lock_guard<std::mutex> lock(errorMutex);
        if (!error) error = std::current_exception();
      }
    }
    insidePoolTask = wasInside;
  }
};

// The thread function handed to a host: nothing may unwind into the host's thread.
void drainOnHostThread(unsigned int, unsigned int, void* arg) { static_cast<Job*>(arg)->drain(); }

}  // namespace

struct CpuThreadPool::Impl {
  std::mutex callerMutex;  // one run() at a time on the pool's own workers

  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable finished;
  std::vector<std::thread> workers;
  bool stopping = false;

  // The current job; written under `mutex` before a new generation is announced.
  unsigned long long generation = 0;
  Job* job = nullptr;
  int activeWorkers = 0;  // workers that have not finished the current generation
  int participants = 0;   // workers asked to take part in the current generation

  std::atomic<int> requestedThreads{0};  // 0: the default
  std::atomic<const HostThreads*> hostThreads{nullptr};
  std::atomic<unsigned long long> hostRuns{0};
  std::atomic<unsigned long long> ownWorkerRuns{0};

  void workerLoop(int index) {
    insidePoolTask = true;
    unsigned long long seen = 0;
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      wake.wait(lock, [&] { return stopping || (generation != seen && index < participants); });
      if (stopping) return;
      seen = generation;
      Job* current = job;
      lock.unlock();
      current->drain();
      lock.lock();
      if (--activeWorkers == 0) finished.notify_all();
    }
  }

  // Starts workers until there are `count`, as far as the system allows; returns how many
  // there are. Called with `mutex` held.
  int ensureWorkers(int count) {
    try {
      while (static_cast<int>(workers.size()) < count) {
        const int index = static_cast<int>(workers.size());
        workers.emplace_back([this, index] { workerLoop(index); });
      }
    } catch (const std::exception&) {
      // No thread or no memory for one: the work runs on the threads there are.
    }
    return static_cast<int>(workers.size());
  }

  // The job on the host's threads; false when no host lends any.
  bool runOnHostThreads(Job& work) {
    const HostThreads* host = hostThreads.load();
    if (host == nullptr) return false;
    unsigned int count = host->threadCount();
    if (count == 0) return false;
    const int requested = requestedThreads.load();
    if (requested > 0) count = std::min(count, static_cast<unsigned int>(requested));
    count = std::min(count, static_cast<unsigned int>(work.items));
    hostRuns.fetch_add(1, std::memory_order_relaxed);
    // A host that refuses (or runs fewer threads) leaves items to the calling thread.
    (void)host->run(count, &drainOnHostThread, &work);
    work.drain();
    return true;
  }

  void runOnOwnWorkers(Job& work, int helpers) {
    std::lock_guard<std::mutex> callerLock(callerMutex);
    {
      std::lock_guard<std::mutex> lock(mutex);
      helpers = std::min(helpers, ensureWorkers(helpers));
      job = &work;
      participants = helpers;
      activeWorkers = helpers;
      ++generation;
    }
    if (helpers > 0) {
      ownWorkerRuns.fetch_add(1, std::memory_order_relaxed);
      wake.notify_all();
    }
    work.drain();
    std::unique_lock<std::mutex> lock(mutex);
    finished.wait(lock, [&] { return activeWorkers == 0; });
    job = nullptr;
  }
};

CpuThreadPool::CpuThreadPool() : impl_(new Impl) {}

CpuThreadPool::~CpuThreadPool() {
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->stopping = true;
  }
  impl_->wake.notify_all();
  for (auto& t : impl_->workers) t.join();
  delete impl_;
}

CpuThreadPool& CpuThreadPool::instance() {
  static CpuThreadPool pool;
  return pool;
}

void CpuThreadPool::setThreadCount(int count) { impl_->requestedThreads.store(count <= 0 ? 0 : std::min(count, 256)); }

int CpuThreadPool::threadCount() const {
  const int requested = impl_->requestedThreads.load();
  return requested > 0 ? requested : hardwareThreads();
}

void CpuThreadPool::useHostThreads(const HostThreads* threads) { impl_->hostThreads.store(threads); }

unsigned long long CpuThreadPool::hostRuns() const { return impl_->hostRuns.load(); }
unsigned long long CpuThreadPool::ownWorkerRuns() const { return impl_->ownWorkerRuns.load(); }

void CpuThreadPool::run(int items, Task task, void* context) {
  if (items <= 0) return;
  if (insidePoolTask) {
    for (int i = 0; i < items; ++i) task(context, i);
    return;
  }
  Job work;
  work.task = task;
  work.context = context;
  work.items = items;
  if (!impl_->runOnHostThreads(work)) {
    const int helpers = std::min(threadCount(), items) - 1;
    if (helpers <= 0) {
      work.drain();
    } else {
      impl_->runOnOwnWorkers(work, helpers);
    }
  }
  if (work.error) std::rethrow_exception(work.error);
}

}  // namespace gpu
