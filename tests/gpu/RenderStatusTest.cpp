// The render action's status for a failed frame, by backend and runtime error, and the
// exception that carries it to the host.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "gpu/RenderStatus.h"
#include "gpu/runtime/CpuRuntime.h"
#include "openfx/include/ofxGPURender.h"

namespace {

using gpu::Backend;
using gpu::Error;

struct StatusCase {
  const char* name;
  Backend backend;
  Error error;
  OfxStatus status;
};

void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }

class RenderFailureStatusTest : public ::testing::TestWithParam<StatusCase> {};

TEST_P(RenderFailureStatusTest, MapsTheErrorToTheStatusOfTheBackend) {
  const StatusCase& c = GetParam();
  EXPECT_EQ(gpu::renderFailureStatus(c.backend, c.error), c.status) << OFX::statusName(c.status);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RenderFailureStatusTest,
    ::testing::Values(
        // CUDA: only an allocation without memory is "out of memory"; every other failure,
        // sticky or not, is a failed GPU render the host may retry without the GPU.
        StatusCase{"CudaAllocation", Backend::Cuda, Error::MemoryAllocation, kOfxStatGPUOutOfMemory},
        StatusCase{"CudaRefusedLaunch", Backend::Cuda, Error::InvalidConfiguration, kOfxStatGPURenderFailed},
        StatusCase{"CudaLaunchFailure", Backend::Cuda, Error::LaunchFailure, kOfxStatGPURenderFailed},
        StatusCase{"CudaIllegalAddress", Backend::Cuda, Error::IllegalAddress, kOfxStatGPURenderFailed},
        StatusCase{"CudaInvalidValue", Backend::Cuda, Error::InvalidValue, kOfxStatGPURenderFailed},
        StatusCase{"CudaMissingKernel", Backend::Cuda, Error::InvalidDeviceFunction, kOfxStatGPURenderFailed},
        StatusCase{"CudaNoDevice", Backend::Cuda, Error::NoDevice, kOfxStatGPURenderFailed},
        StatusCase{"CudaUnknown", Backend::Cuda, Error::Unknown, kOfxStatGPURenderFailed},
        // CPU backend: the standard's plain statuses.
        StatusCase{"HostAllocation", Backend::Cpu, Error::MemoryAllocation, kOfxStatErrMemory},
        StatusCase{"HostRefusedLaunch", Backend::Cpu, Error::InvalidConfiguration, kOfxStatFailed},
        StatusCase{"HostIllegalAddress", Backend::Cpu, Error::IllegalAddress, kOfxStatFailed},
        StatusCase{"HostInvalidValue", Backend::Cpu, Error::InvalidValue, kOfxStatFailed},
        // A failure without a runtime error is a plain failure on either backend.
        StatusCase{"CudaWithoutRuntimeError", Backend::Cuda, Error::Success, kOfxStatFailed},
        StatusCase{"HostWithoutRuntimeError", Backend::Cpu, Error::Success, kOfxStatFailed}),
    [](const ::testing::TestParamInfo<StatusCase>& info) { return std::string(info.param.name); });

struct ThrowCase {
  const char* name;
  Error error;
  OfxStatus status;
  const char* message;
};

void PrintTo(const ThrowCase& c, std::ostream* os) { *os << c.name; }

class ThrowRenderFailureTest : public ::testing::TestWithParam<ThrowCase> {};

// The host receives the status through the support library's exception mapping; the message
// names the step and the runtime's text for the error.
TEST_P(ThrowRenderFailureTest, CarriesTheStatusAndTheMessage) {
  const ThrowCase& c = GetParam();
  std::string what;
  const OfxStatus status = OFX::callAndMapExceptions([&]() -> OfxStatus {
    try {
      gpu::throwRenderFailure(gpu::cpuRuntime(), c.error, "Failed to copy");
    } catch (const std::exception& e) {
      what = e.what();
      throw;
    }
  });
  EXPECT_EQ(status, c.status) << OFX::statusName(status);
  EXPECT_EQ(what, c.message);
}

INSTANTIATE_TEST_SUITE_P(Cases, ThrowRenderFailureTest,
                         ::testing::Values(ThrowCase{"OutOfMemory", Error::MemoryAllocation, kOfxStatErrMemory,
                                                     "Failed to copy: out of memory"},
                                           ThrowCase{"InvalidValue", Error::InvalidValue, kOfxStatFailed,
                                                     "Failed to copy: invalid argument"},
                                           ThrowCase{"NoRuntimeError", Error::Success, kOfxStatFailed,
                                                     "Failed to copy"}),
                         [](const ::testing::TestParamInfo<ThrowCase>& info) { return std::string(info.param.name); });

}  // namespace
