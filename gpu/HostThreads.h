#pragma once
// The CPU backend's passes on the host's threads. A host that offers the OpenFX multi-thread
// suite decides how many threads a render job gets (a render farm caps them per job there):
// once lent, every run of the CPU backend's thread pool goes to the suite's multiThread with
// the suite's multiThreadNumCPUs threads. Without the suite the pool's own threads run.

namespace gpu {

// Lends the host's threads (read from the suite at every run) to the CPU backend's thread
// pool. Cheap and idempotent: called when a frame is set up on the CPU backend.
void lendHostThreadsToCpuBackend();

}  // namespace gpu
