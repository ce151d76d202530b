/*
 * Times a one-off CUDA warm-up and logs how long it took at debug level; when no CUDA runtime is
 * available it logs the reason instead, and the elapsed time is still logged.
 */
#include "plugin/CudaWarmUp.h"

#include "gpu/runtime/Runtime.h"
#include "plugin/Logger.h"

#include <chrono>

void warmUpCudaContext() {
  Logger& log = Logger::getInstance();
  log.logMessage(LOG_DEBUG, "Initializing CUDA context (warm-up)...");
  const auto start = std::chrono::steady_clock::now();

  // A null runtime means CUDA cannot be used here, so the warm-up is skipped and only its reason
  // is logged.
  if (gpu::Runtime* cuda = gpu::cudaRuntime()) {
    // cudaFree(nullptr), cudaGetLastError, cudaDeviceSynchronize; results ignored.
    cuda->warmUp();
  } else {
    log.logMessage(LOG_DEBUG, "CUDA warm-up skipped: %s", gpu::cudaUnavailableReason());
  }

  // steady_clock is monotonic, so a wall-clock change during the warm-up cannot give a negative or
  // inflated duration.
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  log.logMessage(LOG_DEBUG, "CUDA context warm-up complete in %lld ms", static_cast<long long>(elapsed.count()));
}
