#include "host/MultiThreadSuite.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "host/ActionContext.h"
#include "host/HandleRegistry.h"

namespace ofxhost {
namespace {

thread_local bool t_spawned = false;
thread_local unsigned int t_index = 0;

// What multiThreadUse reports.
std::atomic<unsigned long long> g_calls{0};
std::atomic<unsigned int> g_largestThreadCount{0};
std::atomic<unsigned long long> g_spawnedRuns{0};

void noteCall(unsigned int nThreads) {
  g_calls.fetch_add(1);
  unsigned int largest = g_largestThreadCount.load();
  while (nThreads > largest && !g_largestThreadCount.compare_exchange_weak(largest, nThreads)) {
  }
}

// Worker threads that take queued jobs; grows when a call asks for more threads than it has,
// so that every index of one multiThread call runs concurrently.
class ThreadPool {
 public:
  void run(OfxThreadFunctionV1 *func, unsigned int count, void *arg) {
    std::mutex doneMutex;
    std::condition_variable doneCv;
    unsigned int remaining = count;
    const std::vector<ActionInProgress> actions = actionsInProgress();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      const unsigned long long generation = generation_;
      while (workers_.size() < count) workers_.emplace_back([this, generation] { workerLoop(generation); });
      for (unsigned int i = 0; i < count; ++i) {
        jobs_.push_back([=, &doneMutex, &doneCv, &remaining, &actions] {
          t_index = i;
          {
            const InheritedActions inherited(actions);
            g_spawnedRuns.fetch_add(1);
            func(i, count, arg);
          }
          std::lock_guard<std::mutex> done(doneMutex);
          if (--remaining == 0) doneCv.notify_all();
        });
      }
    }
    cv_.notify_all();
    std::unique_lock<std::mutex> lock(doneMutex);
    doneCv.wait(lock, [&] { return remaining == 0; });
  }

  // Ends the workers once the jobs queued so far have run. A plug-in's code leaves state in the
  // threads that ran it (its thread-local storage), which must not outlive the plug-in's binary,
  // so a bundle stops the workers before it unloads its binary; the next call starts new ones.
  void stop() {
    std::vector<std::thread> ending;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++generation_;
      ending.swap(workers_);
    }
    cv_.notify_all();
    for (std::thread &worker : ending) worker.join();
  }

 private:
  void workerLoop(unsigned long long generation) {
    t_spawned = true;
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        cv_.wait(lock, [this, generation] { return !jobs_.empty() || generation_ != generation; });
        if (jobs_.empty()) return;  // stopped, and nothing left to run
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      job();
    }
  }

  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> workers_;
  unsigned long long generation_ = 0;  // advanced by stop(): workers of older generations end
};

ThreadPool &pool() {
  // Never destroyed; its workers end in stopHostThreads.
  static ThreadPool *instance = new ThreadPool;
  return *instance;
}

std::atomic<unsigned int> g_reportedCpus{0};
std::atomic<int> g_mutexCount{0};

unsigned int cpuCount() {
  const unsigned int forced = g_reportedCpus.load();
  if (forced) return forced;
  const unsigned int hw = std::thread::hardware_concurrency();
  return hw ? hw : 1;
}

// The recursive mutex behind OfxMutexHandle.
class HostMutex {
 public:
  static constexpr HandleKind kHandleKind = HandleKind::Mutex;
  HostMutex() : registration_(this, kHandleKind) {}
  std::recursive_mutex mutex;

 private:
  HandleRegistration registration_;
};

OfxStatus multiThread(OfxThreadFunctionV1 func, unsigned int nThreads, void *arg) {
  if (func == nullptr) return kOfxStatErrValue;
  if (nThreads == 0) nThreads = cpuCount();
  if (nThreads > kMaxHostThreads) return kOfxStatErrValue;
  noteCall(nThreads);
  // Nested calls from a worker run serially on that worker, which cannot deadlock the pool.
  if (t_spawned || nThreads == 1) {
    const unsigned int saved = t_index;
    for (unsigned int i = 0; i < nThreads; ++i) {
      t_index = i;
      func(i, nThreads, arg);
    }
    t_index = saved;
    return kOfxStatOK;
  }
  pool().run(func, nThreads, arg);
  return kOfxStatOK;
}

OfxStatus multiThreadNumCPUs(unsigned int *count) {
  if (count == nullptr) return kOfxStatErrValue;
  *count = cpuCount();
  return kOfxStatOK;
}

OfxStatus multiThreadIndex(unsigned int *index) {
  if (index == nullptr) return kOfxStatErrValue;
  *index = t_index;
  return kOfxStatOK;
}

int multiThreadIsSpawnedThread() { return t_spawned ? 1 : 0; }

OfxStatus mutexCreate(OfxMutexHandle *mutex, int lockCount) {
  if (mutex == nullptr || lockCount < 0) return kOfxStatErrValue;
  auto *m = new HostMutex;
  for (int i = 0; i < lockCount; ++i) m->mutex.lock();
  ++g_mutexCount;
  *mutex = reinterpret_cast<OfxMutexHandle>(m);
  return kOfxStatOK;
}

OfxStatus mutexDestroy(const OfxMutexHandle handle) {
  HostMutex *m = fromHandle<HostMutex>(handle);
  if (m == nullptr) return kOfxStatErrBadHandle;
  delete m;
  --g_mutexCount;
  return kOfxStatOK;
}

OfxStatus mutexLock(const OfxMutexHandle handle) {
  HostMutex *m = fromHandle<HostMutex>(handle);
  if (m == nullptr) return kOfxStatErrBadHandle;
  m->mutex.lock();
  return kOfxStatOK;
}

OfxStatus mutexUnLock(const OfxMutexHandle handle) {
  HostMutex *m = fromHandle<HostMutex>(handle);
  if (m == nullptr) return kOfxStatErrBadHandle;
  m->mutex.unlock();
  return kOfxStatOK;
}

OfxStatus mutexTryLock(const OfxMutexHandle handle) {
  HostMutex *m = fromHandle<HostMutex>(handle);
  if (m == nullptr) return kOfxStatErrBadHandle;
  return m->mutex.try_lock() ? kOfxStatOK : kOfxStatFailed;
}

const OfxMultiThreadSuiteV1 kMultiThreadSuite = {
    multiThread, multiThreadNumCPUs, multiThreadIndex, multiThreadIsSpawnedThread, mutexCreate, mutexDestroy,
    mutexLock,   mutexUnLock,        mutexTryLock};

}  // namespace

void setReportedCpuCount(unsigned int count) { g_reportedCpus = count; }
int outstandingMutexes() { return g_mutexCount.load(); }
MultiThreadUse multiThreadUse() {
  MultiThreadUse use;
  use.calls = g_calls.load();
  use.largestThreadCount = g_largestThreadCount.load();
  use.spawnedRuns = g_spawnedRuns.load();
  return use;
}
void resetMultiThreadUse() {
  g_calls = 0;
  g_largestThreadCount = 0;
  g_spawnedRuns = 0;
}
const OfxMultiThreadSuiteV1 *multiThreadSuite() { return &kMultiThreadSuite; }

void stopHostThreads() { pool().stop(); }

}  // namespace ofxhost
