/*
 * Adapts the OpenFX multi-thread suite to the CPU thread pool's HostThreads table, a count
 * function and a run function that both read the suite pointer again at each call.
 */
#include "gpu/HostThreads.h"

#include "gpu/runtime/CpuLaunch.h"
#include "openfx/support/Suites.h"

namespace gpu {

namespace {

// Returns 0 when the suite is absent, when either entry it needs is null, or when the count query
// does not return kOfxStatOK.
unsigned int hostThreadCount() {
  const OfxMultiThreadSuiteV1* suite = OFX::Private::gThreadSuite;
  if (suite == nullptr || suite->multiThread == nullptr || suite->multiThreadNumCPUs == nullptr) return 0;
  unsigned int count = 0;
  if (suite->multiThreadNumCPUs(&count) != kOfxStatOK) return 0;
  return count;
}

bool runOnHostThreads(unsigned int count, CpuThreadPool::HostThreads::ThreadFunction function, void* arg) {
  const OfxMultiThreadSuiteV1* suite = OFX::Private::gThreadSuite;
  if (suite == nullptr || suite->multiThread == nullptr) return false;
  return suite->multiThread(function, count, arg) == kOfxStatOK;
}

const CpuThreadPool::HostThreads kHostThreads = {&hostThreadCount, &runOnHostThreads};

}  // namespace

void lendHostThreadsToCpuBackend() { CpuThreadPool::instance().useHostThreads(&kHostThreads); }

}  // namespace gpu
