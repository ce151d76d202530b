/*
 * Runs jobs on one worker thread that lives as long as the object. The caller and the thread share
 * job_, running_, stopping_ and failure_ under one mutex and wake each other through one condition
 * variable. start sets running_, run clears it after the job, and wait blocks on that.
 */
#include "host/BackgroundJob.h"

#include <stdexcept>
#include <utility>

namespace ofxhost {

BackgroundJob::BackgroundJob() : thread_([this] { run(); }) {}

BackgroundJob::~BackgroundJob() {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    // A job still queued or running finishes first, so stopping_ is only seen once no job is
    // pending.
    changed_.wait(lock, [this] { return !running_; });
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void BackgroundJob::start(std::function<void()> job) {
  if (started_) throw std::logic_error("a background job was started before the previous one was waited for");
  {
    std::lock_guard<std::mutex> lock(mutex_);
    job_ = std::move(job);
    running_ = true;
    failure_ = nullptr;
  }
  started_ = true;
  changed_.notify_all();
}

void BackgroundJob::wait() {
  if (!started_) return;
  std::exception_ptr failure;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !running_; });
    failure = std::exchange(failure_, nullptr);
  }
  started_ = false;
  if (failure) std::rethrow_exception(failure);
}

void BackgroundJob::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || running_; });
    // running_ is checked before stopping_, so a job that start() set is never dropped by a stop.
    if (!running_) return;  // stopping, with no job
    std::function<void()> job = std::move(job_);
    // The job runs without the lock, so wait() and started() callers are not blocked meanwhile.
    lock.unlock();
    std::exception_ptr failure;
    try {
      job();
    } catch (...) {
      failure = std::current_exception();
    }
    // The job's captures (pictures, files) go before the caller learns that it has ended.
    job = nullptr;
    lock.lock();
    failure_ = failure;
    running_ = false;
    changed_.notify_all();
  }
}

}  // namespace ofxhost
