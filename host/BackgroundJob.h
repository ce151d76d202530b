#pragma once
// One job at a time on a thread of its own: the caller starts a job and goes on with its own
// work, then waits for the job, which hands back whatever the job threw. The renderer reads the
// next frame's files and writes the last frame's file this way while a frame renders.

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace ofxhost {

class BackgroundJob {
 public:
  BackgroundJob();
  // Waits for a job still running (what it throws is dropped), then ends the thread.
  ~BackgroundJob();
  BackgroundJob(const BackgroundJob &) = delete;
  BackgroundJob &operator=(const BackgroundJob &) = delete;

  // Starts `job` on the thread. The previous job must have been waited for.
  void start(std::function<void()> job);
  // Blocks until the job started last has ended; rethrows what it threw. Returns at once when
  // no job was started since the last wait.
  void wait();
  // True between start() and the wait() that follows it.
  bool started() const { return started_; }

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::function<void()> job_;  // set while a job waits to run or runs
  bool running_ = false;
  bool stopping_ = false;
  bool started_ = false;  // only the caller's thread reads and writes it
  std::exception_ptr failure_;
  std::thread thread_;
};

}  // namespace ofxhost
