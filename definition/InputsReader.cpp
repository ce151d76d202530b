// Input clips: name, label, border mode and what an unconnected clip yields.
#include "definition/DefinitionDocument.h"
#include "plugin/Logger.h"

using definition_xml::attributeOr;

namespace {

// Without `noinput`, an explicitly optional input yields white and any other an error.
std::string settleNoInputMode(const pugi::xml_node& source, const pugi::xml_attribute& optionalAttribute) {
  // Presence alone decides: noinput is returned verbatim and unchecked, so an unrecognised or
  // empty value passes through as the mode.
  Logger& log = Logger::getInstance();
  const pugi::xml_attribute noInput = source.attribute("noinput");
  // With noinput="", the mode is empty, and it later counts as optional because it differs from
  // "error".
  if (noInput) {
    log.logMessage(LOG_INFO, "Found noinput attribute: '%s'", noInput.value());
    return noInput.value();
  }
  if (optionalAttribute && optionalAttribute.as_bool()) {
    log.logMessage(LOG_INFO, "No noinput attribute, but optional=true, using 'white'");
    return "white";
  }
  log.logMessage(LOG_INFO, "No noinput attribute and not optional, using 'error'");
  return "error";
}

}  // namespace

void XMLEffectDefinition::readInputs(const pugi::xml_node& inputsNode) {
  Logger& log = Logger::getInstance();
  for (const pugi::xml_node source : inputsNode.children("source")) {
    InputDef input;
    input.name = source.attribute("name").value();
    input.label = source.attribute("label").value();
    input.borderMode = attributeOr(source, "border_mode", "clamp");

    log.logMessage(LOG_INFO, "Parsing noinput for input: %s", input.name.c_str());
    const pugi::xml_attribute optionalAttribute = source.attribute("optional");
    input.noInputMode = settleNoInputMode(source, optionalAttribute);

    // An explicit attribute wins over the inference from the mode.
    if (optionalAttribute) {
      // Example: optional="false" with noinput="white" stays required even though the mode says
      // white.
      input.optional = optionalAttribute.as_bool();
      log.logMessage(LOG_INFO, "Input '%s': optional explicitly set to %d", input.name.c_str(), input.optional ? 1 : 0);
    } else {
      // Example: noinput="black" with no optional attribute makes the input optional; only the
      // "error" mode makes it required.
      input.optional = input.noInputMode != "error";
      log.logMessage(LOG_INFO, "Input '%s': optional inferred as %d from noinput='%s'", input.name.c_str(),
                     input.optional ? 1 : 0, input.noInputMode.c_str());
    }

    input.mask = source.attribute("mask").as_bool();

    // The name check comes after the mode is settled and logged, so an unnamed source still logs
    // before the throw.
    if (input.name.empty()) {
      throw std::runtime_error("Input source must have a name attribute");
    }
    // Since the name is known to be non-empty here, this guarantees every stored input has a
    // non-empty label.
    if (input.label.empty()) {
      input.label = input.name;
    }
    log.logMessage(LOG_INFO, "Input parsed - name: %s, noInputMode: %s", input.name.c_str(), input.noInputMode.c_str());
    inputs.push_back(input);
  }
}
