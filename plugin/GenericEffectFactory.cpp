/*
 * Builds the factory around the embedded definition. It parses the definition, applies its debug
 * level to the logger and derives the plug-in identifier from the file name of the path. It then
 * registers the definition under the effect's name for lookup elsewhere.
 */
#include "plugin/GenericEffectFactory.h"

#include "definition/EmbeddedDefinition.h"
#include "plugin/EffectDefinitionRegistry.h"
#include "plugin/Logger.h"
#include "plugin/PluginConstants.h"

#include <stdexcept>

GenericEffectFactory::GenericEffectFactory(const std::string& xmlPath)
    : OFX::PluginFactoryHelper<GenericEffectFactory>(generatePluginIdentifier(xmlPath), 1, 0), xmlPath(xmlPath) {
  Logger& log = Logger::getInstance();
  // The reader has already logged why when it fails.
  if (!definition.parseFromEmbeddedXML(kEmbeddedEffectDefinition)) {
    throw std::runtime_error("Failed to parse embedded XML");
  }
  log.logMessage(LOG_INFO, "Loaded XML from embedded binary (release build)");

  const std::string debugLevel = definition.getDebugLevel();
  // An empty or "none" level leaves the logger's level as it was. Any other text goes to
  // setDebugLevel, which treats unknown text as errors only.
  if (!debugLevel.empty() && debugLevel != "none") {
    log.setDebugLevel(debugLevel);
    log.logMessage(LOG_INFO, "Debug level set from XML: %s", debugLevel.c_str());
  }

  pluginIdentifier = generatePluginIdentifier(xmlPath);

  const std::string effectName = definition.getName();
  // Registers the address of this factory's member, so the entry is only as valid as the factory.
  EffectDefinitionRegistry::registerDefinition(effectName, &definition);
  log.logMessage(LOG_DEBUG, "Registered XML definition for '%s' with EffectDefinitionRegistry", effectName.c_str());
}

std::string GenericEffectFactory::generatePluginIdentifier(const std::string& path) {
  std::string fileName = path;
  // Both separators count: "plugins\Blur.v2.xml" gives the file name "Blur.v2.xml".
  const std::string::size_type separator = path.find_last_of("/\\");
  if (separator != std::string::npos) {
    fileName = path.substr(separator + 1);
  }
  // Only the last extension goes, so "Blur.v2.xml" becomes "Blur.v2". A name without a dot is kept
  // whole, and ".xml" becomes empty.
  const std::string::size_type dot = fileName.find_last_of('.');
  if (dot != std::string::npos) {
    fileName.erase(dot);
  }
  return kPluginIdentifierPrefix + fileName;
}
