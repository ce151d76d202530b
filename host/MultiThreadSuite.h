#pragma once
// The multi-thread suite over a pool of worker threads that lives for the process.

#include "ofxMultiThread.h"

namespace ofxhost {

// The most threads one multiThread call may ask for.
constexpr unsigned int kMaxHostThreads = 256;

// The CPU count the suite reports; 0 restores the machine's count.
void setReportedCpuCount(unsigned int count);
// Mutexes created and not destroyed.
int outstandingMutexes();

// What plug-ins asked of multiThread since the last reset: accepted calls, the most threads
// one call asked for, and thread-function runs on spawned threads.
struct MultiThreadUse {
  unsigned long long calls = 0;
  unsigned int largestThreadCount = 0;
  unsigned long long spawnedRuns = 0;
};
MultiThreadUse multiThreadUse();
void resetMultiThreadUse();

const OfxMultiThreadSuiteV1 *multiThreadSuite();

// Ends the suite's worker threads after the work queued so far; the next multiThread call starts
// new ones. A bundle calls it before unloading its binary, whose thread-local storage the
// workers would otherwise keep.
void stopHostThreads();

}  // namespace ofxhost
