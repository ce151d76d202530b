#pragma once
// The status the render action returns when a runtime call of the frame failed, and the
// exception that carries it out of the render.
//
// On the CUDA backend a failed render returns one of the GPU statuses of ofxGPURender.h, so
// the host can render the frame again without GPU rendering: kOfxStatGPUOutOfMemory for an
// allocation that found no memory, kOfxStatGPURenderFailed for anything else. On the CPU
// backend the frame fails with kOfxStatErrMemory or kOfxStatFailed.

#include <string>

#include "gpu/runtime/Runtime.h"
#include "openfx/include/ofxCore.h"
#include "openfx/support/Exception.h"

namespace gpu {

// The render action's status for a frame that failed with `error` on `backend`. A failure
// without a runtime error (Error::Success) is a plain kOfxStatFailed on either backend.
OfxStatus renderFailureStatus(Backend backend, Error error);

// A frame that cannot be rendered. The host receives status(); what() is the message alone.
class RenderFailure : public OFX::Exception::Suite {
 public:
  RenderFailure(OfxStatus status, const std::string& message);
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

// Throws RenderFailure for `error` on `runtime`'s backend, with "<what>: <error text>" as
// its message (only `what` when error is Success).
[[noreturn]] void throwRenderFailure(const Runtime& runtime, Error error, const std::string& what);

}  // namespace gpu
