/*
 * Maps a runtime error on a backend to the render action's OFX status, and throws that status as a
 * RenderFailure whose message adds the runtime's error text.
 */
#include "gpu/RenderStatus.h"

#include "openfx/include/ofxGPURender.h"

namespace gpu {

OfxStatus renderFailureStatus(Backend backend, Error error) {
  if (error == Error::Success) return kOfxStatFailed;
  const bool outOfMemory = error == Error::MemoryAllocation;
  // For example, MemoryAllocation gives kOfxStatGPUOutOfMemory on Cuda but kOfxStatErrMemory on
  // the CPU backend; other errors give kOfxStatGPURenderFailed or kOfxStatFailed.
  if (backend == Backend::Cuda) return outOfMemory ? kOfxStatGPUOutOfMemory : kOfxStatGPURenderFailed;
  return outOfMemory ? kOfxStatErrMemory : kOfxStatFailed;
}

RenderFailure::RenderFailure(OfxStatus status, const std::string& message)
    : OFX::Exception::Suite(status, message), message_(message) {}

void throwRenderFailure(const Runtime& runtime, Error error, const std::string& what) {
  const std::string message = error == Error::Success ? what : what + ": " + runtime.getErrorString(error);
  throw RenderFailure(renderFailureStatus(runtime.backend(), error), message);
}

}  // namespace gpu
