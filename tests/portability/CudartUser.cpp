// Needs the shared CUDA runtime at load time: the portability tests start it to show that their
// launch keeps the CUDA toolkit's library folder out of reach.
#include <cuda_runtime_api.h>

int main() {
  int devices = 0;
  return cudaGetDeviceCount(&devices) == cudaSuccess ? 0 : 1;
}
