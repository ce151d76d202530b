/*
 * Keeps overlay definitions per effect name behind one mutex. Each method locks for its whole body
 * except registerOverlays, which logs after unlocking. Readers get copies, so the lock is never
 * held while callers use the data.
 */
#include "overlays/OverlayDefinitionRegistry.h"

#include "plugin/Logger.h"

namespace OFX {

OverlayDefinitionRegistry& OverlayDefinitionRegistry::getInstance() {
  // A function-local static is built once, on the first call, and C++11 makes that first
  // construction thread-safe.
  static OverlayDefinitionRegistry registry;
  return registry;
}

void OverlayDefinitionRegistry::registerOverlays(const std::string& effectName,
                                                 const std::vector<XMLEffectDefinition::OverlayDef>& overlays,
                                                 XMLEffectDefinition::OverlayCoordSystem coordSystem) {
  {
    std::lock_guard<std::mutex> lock(mutex);
    // Assignment replaces any earlier entry for the name, so describing the same effect again
    // keeps only the newest list.
    configs[effectName] = OverlayConfig{overlays, coordSystem};
  }
  Logger::getInstance().logMessage(LOG_INFO, "Registered %zu overlays for effect '%s' (coordSystem=%d)",
                                   overlays.size(), effectName.c_str(), static_cast<int>(coordSystem));
}

std::optional<std::vector<XMLEffectDefinition::OverlayDef>> OverlayDefinitionRegistry::getOverlays(
    const std::string& effectName) const {
  std::lock_guard<std::mutex> lock(mutex);
  const auto found = configs.find(effectName);
  if (found == configs.end()) {
    return std::nullopt;
  }
  return found->second.overlays;
}

XMLEffectDefinition::OverlayCoordSystem OverlayDefinitionRegistry::getCoordSystem(const std::string& effectName) const {
  std::lock_guard<std::mutex> lock(mutex);
  const auto found = configs.find(effectName);
  // A name that was never registered gets UV, matching the OverlayConfig default.
  return found == configs.end() ? XMLEffectDefinition::UV : found->second.coordSystem;
}

void OverlayDefinitionRegistry::setActiveEffect(const std::string& effectName) {
  std::lock_guard<std::mutex> lock(mutex);
  activeEffect = effectName;
}

std::string OverlayDefinitionRegistry::getActiveEffect() const {
  std::lock_guard<std::mutex> lock(mutex);
  return activeEffect;
}

}  // namespace OFX
