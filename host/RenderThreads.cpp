/*
 * Decides how many threads a render uses and applies that count. chooseRenderThreads takes an
 * explicit --threads value first, then a valid Slurm CPU count, and otherwise returns 0 with a
 * warning when the variable held something unusable. useRenderThreads then gives that one count to
 * both the host's multi-thread suite and OpenImageIO.
 */
#include "host/RenderThreads.h"

#include <OpenImageIO/imageio.h>

#include <cctype>
#include <cstdlib>

#include "host/MultiThreadSuite.h"

namespace ofxhost {

RenderThreads chooseRenderThreads(int requested, const char *slurmCpusPerTask) {
  RenderThreads threads;
  if (requested > 0) {
    threads.count = static_cast<unsigned int>(requested);
    return threads;
  }
  if (slurmCpusPerTask == nullptr) return threads;
  const std::string text = slurmCpusPerTask;
  // The value counts as a number only if it is one to nine digits, which always fits in a long. A
  // sign, spaces or an empty value fail this check, so value becomes 0 and the warning path is
  // taken. For example, "8" gives 8, while "0", "-2" or "8 " each give a warning and count 0.
  bool digits = !text.empty() && text.size() <= 9;
  for (const char c : text) digits = digits && std::isdigit(static_cast<unsigned char>(c));
  const long value = digits ? std::strtol(text.c_str(), nullptr, 10) : 0;
  if (value < 1 || value > static_cast<long>(kMaxHostThreads)) {
    threads.warning = "SLURM_CPUS_PER_TASK='" + text + "' is not a thread count from 1 to " +
                      std::to_string(kMaxHostThreads) + "; rendering on every CPU of the machine";
    return threads;
  }
  threads.count = static_cast<unsigned int>(value);
  return threads;
}

void useRenderThreads(unsigned int count) {
  setReportedCpuCount(count);
  // 0 is OpenImageIO's own "as many as the machine has".
  OIIO::attribute("threads", static_cast<int>(count));
  // Both OpenImageIO attributes get the same count as the multi-thread suite, including 0.
  OIIO::attribute("exr_threads", static_cast<int>(count));
}

}  // namespace ofxhost
