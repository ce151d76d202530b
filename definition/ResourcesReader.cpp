// Textures delivered with the effect. Out-of-range settings are corrected, not fatal.
#include "definition/DefinitionDocument.h"
#include "plugin/Logger.h"

using definition_xml::attributeOr;

void XMLEffectDefinition::readResources(const pugi::xml_node& resourcesNode) {
  Logger& log = Logger::getInstance();
  // Each <texture> child becomes one entry, appended in document order; other child elements are
  // ignored.
  for (const pugi::xml_node texture : resourcesNode.children("texture")) {
    ResourceDef resource;
    resource.name = texture.attribute("name").value();
    resource.file = texture.attribute("file").value();
    // An absent channels attribute gives 4; any value outside 1 to 4 is replaced below, so
    // channels="6" logs a notice and becomes 4.
    resource.channels = texture.attribute("channels").as_int(4);
    resource.sampler = attributeOr(texture, "sampler", "linear");
    resource.wrap = attributeOr(texture, "wrap", "mirror");

    // A missing name or file attribute reads as an empty string and aborts the whole read; entries
    // appended by earlier loop iterations stay in bundledResources.
    if (resource.name.empty()) {
      throw std::runtime_error("Resource texture must have a name attribute");
    }
    if (resource.file.empty()) {
      throw std::runtime_error("Resource texture must have a file attribute");
    }
    // Comparisons are exact and case-sensitive: sampler="Nearest" is replaced by "linear", and the
    // correction is logged only at info level.
    if (resource.sampler != "linear" && resource.sampler != "nearest") {
      log.logMessage(LOG_INFO, "Resource '%s': invalid sampler '%s', using 'linear'", resource.name.c_str(),
                     resource.sampler.c_str());
      resource.sampler = "linear";
    }
    if (resource.wrap != "clamp" && resource.wrap != "repeat" && resource.wrap != "mirror") {
      log.logMessage(LOG_INFO, "Resource '%s': invalid wrap '%s', using 'mirror'", resource.name.c_str(),
                     resource.wrap.c_str());
      resource.wrap = "mirror";
    }
    if (resource.channels < 1 || resource.channels > 4) {
      log.logMessage(LOG_INFO, "Resource '%s': invalid channels %d, using 4", resource.name.c_str(), resource.channels);
      resource.channels = 4;
    }
    log.logMessage(LOG_INFO, "Resource parsed - name: %s, file: %s, channels: %d, sampler: %s, wrap: %s",
                   resource.name.c_str(), resource.file.c_str(), resource.channels, resource.sampler.c_str(),
                   resource.wrap.c_str());
    bundledResources.push_back(resource);
  }
  // The count is of the whole list, not only of the textures read in this call.
  log.logMessage(LOG_INFO, "Parsed %zu bundled resources", bundledResources.size());
}
