/*
 * Picks the texture handle a pass launcher works on, based on the pass's place in the pipeline,
 * execution and process hierarchy and on the source layout, and logs that choice together with
 * every connected source. Both functions only read the parameter blocks, and chooseWorkingImage
 * reaches source entries only through sourceTexture's bounds check.
 */
#include "gpu/LaunchSupport.h"

#include "plugin/Logger.h"

namespace gpu {

namespace {

unsigned long long sourceTexture(const SourceConnections& sourceConnections, int index) {
  // The index is also bounded by the fixed array size, so a sourceCount above
  // MAX_SOURCE_CONNECTIONS cannot index past the array; any out-of-range index gives handle 0.
  if (index < 0 || index >= sourceConnections.sourceCount || index >= MAX_SOURCE_CONNECTIONS) {
    return 0;
  }
  return sourceConnections.sources[index].textureObject;
}

}  // namespace

unsigned long long chooseWorkingImage(const SystemParameters& systemParameters,
                                      const SourceConnections& sourceConnections, const void* inputTexture,
                                      int numInputs) {
  if (inputTexture != nullptr) {
    return gpu::handleFromPointer(inputTexture);
  }
  // The cases are checked in priority order. Example with numInputs 2: a repeated process in
  // pipeline 1 reads source 1 + 2 + 1 = 4, a repeated effect execution reads source 2, and
  // pipeline 1 on its first run reads source 3 when sourceCount exceeds 3, else source 0.
  if (systemParameters.currentProcessExecution > 0) {
    return sourceTexture(sourceConnections, systemParameters.currentPipeline + numInputs + 1);
  }
  if (systemParameters.currentPipelineExecution > 0) {
    return sourceTexture(sourceConnections, numInputs);
  }
  if (systemParameters.currentPipeline > 0) {
    const int previousOutput = systemParameters.currentPipeline + numInputs;
    if (previousOutput >= 0 && previousOutput < sourceConnections.sourceCount) {
      return sourceTexture(sourceConnections, previousOutput);
    }
    return sourceTexture(sourceConnections, 0);
  }
  return sourceTexture(sourceConnections, 0);
}

void logWorkingImage(const char* launcherName, const SystemParameters& systemParameters,
                     const SourceConnections& sourceConnections, unsigned long long workingImageTex, int numInputs) {
  Logger& log = Logger::getInstance();
  log.logMessage(LOG_ERROR,
                 "%s: currentPipelineExecution=%d, currentProcessExecution=%d, currentPipeline=%d, "
                 "workingImageTex=%llu, numInputs=%d, sourceCount=%d",
                 launcherName, systemParameters.currentPipelineExecution, systemParameters.currentProcessExecution,
                 systemParameters.currentPipeline, workingImageTex, numInputs, sourceConnections.sourceCount);
  // Clamped like sourceTexture's check, so the listing never reads past the array.
  const int count =
      sourceConnections.sourceCount < MAX_SOURCE_CONNECTIONS ? sourceConnections.sourceCount : MAX_SOURCE_CONNECTIONS;
  for (int i = 0; i < count; ++i) {
    log.logMessage(LOG_ERROR, "  source[%d] textureObject=%llu", i, sourceConnections.sources[i].textureObject);
  }
}

}  // namespace gpu
