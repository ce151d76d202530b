#pragma once
// How many threads the renderer's frames use. On a render farm a job gets a number of CPUs and
// must keep to them: Slurm gives that number to a task as SLURM_CPUS_PER_TASK, so it is the
// default when --threads is not given. The count caps the host's multi-thread suite (which
// plug-ins render on) and OpenImageIO's own threads for reading and writing files.

#include <string>

namespace ofxhost {

struct RenderThreads {
  // 0 for the machine's count.
  unsigned int count = 0;
  // Set when SLURM_CPUS_PER_TASK holds something that is not a thread count (it is then ignored).
  std::string warning;
};

// --threads when given (requested > 0), else `slurmCpusPerTask` when it is a whole number from
// 1 to kMaxHostThreads, else 0. `slurmCpusPerTask` is the variable's value, null when unset.
RenderThreads chooseRenderThreads(int requested, const char *slurmCpusPerTask);

// Sets the count the host's multi-thread suite reports and OpenImageIO's thread count
// (0: the machine's count).
void useRenderThreads(unsigned int count);

}  // namespace ofxhost
