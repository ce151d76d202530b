/*
 * Maps each Error to CUDA's wording for it. Supplies the process-wide CPU backend, created on the
 * first call and never deleted. In builds without the CUDA backend, it also supplies the CUDA
 * accessors, which always report no runtime and a fixed reason.
 */
#include "gpu/runtime/Runtime.h"

#include "gpu/runtime/CpuRuntime.h"

namespace gpu {

// Each enumerator gets its own case. An Error cast from an int that names no enumerator, such as
// 5, matches no case and falls through to the text after the switch.
const char* errorString(Error error) {
  switch (error) {
    case Error::Success:
      return "no error";
    case Error::InvalidValue:
      return "invalid argument";
    case Error::MemoryAllocation:
      return "out of memory";
    case Error::InitializationError:
      return "initialization error";
    case Error::InvalidConfiguration:
      return "invalid configuration argument";
    case Error::InvalidPitchValue:
      return "invalid pitch argument";
    case Error::InvalidDevicePointer:
      return "invalid device pointer";
    case Error::InvalidTexture:
      return "invalid texture reference";
    case Error::InvalidChannelDescriptor:
      return "invalid channel descriptor";
    case Error::InvalidMemcpyDirection:
      return "invalid copy direction for memcpy";
    case Error::InvalidFilterSetting:
      return "invalid filter setting";
    case Error::InvalidNormSetting:
      return "invalid norm setting";
    case Error::InsufficientDriver:
      return "CUDA driver version is insufficient for CUDA runtime version";
    case Error::InvalidSurface:
      return "invalid surface reference";
    case Error::InvalidDeviceFunction:
      return "invalid device function";
    case Error::NoDevice:
      return "no CUDA-capable device is detected";
    case Error::InvalidResourceHandle:
      return "invalid resource handle";
    case Error::NotReady:
      return "device not ready";
    case Error::IllegalAddress:
      return "an illegal memory access was encountered";
    case Error::LaunchFailure:
      return "unspecified launch failure";
    case Error::NotSupported:
      return "operation not supported";
    case Error::Unknown:
      return "unknown error";
  }
  return "unrecognized error code";
}

// The local static is initialised on the first call, only once even when threads race, so every
// caller shares one backend.
CpuRuntime& cpuRuntime() {
  // Never destroyed: renders may still release objects during static destruction.
  static CpuRuntime* runtime = new CpuRuntime;
  return *runtime;
}

#if !defined(EDGE_BLEED_HAS_CUDA)
// Without the CUDA backend, callers always get null here and a reason that is never empty, so they
// fall back to the CPU backend.
Runtime* cudaRuntime() { return nullptr; }
const char* cudaUnavailableReason() { return "CUDA backend not built"; }
#endif

}  // namespace gpu
