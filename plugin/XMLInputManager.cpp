/*
 * Declares the effect's clips from its definition. Each input becomes an RGBA, tiled, non-temporal
 * clip, optional as defined, and a mask when its name says so; the RGBA output clip is added last.
 * createInputs returns false on the first bad input or any exception, so the caller can fall back.
 * Clips declared before the failure stay declared.
 */
#include "plugin/XMLInputManager.h"

#include "openfx/support/ImageEffectDescriptor.h"
#include "plugin/Logger.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <string>

namespace {

// tolower gets each character as an unsigned char, since a negative char value would be undefined
// for it.
std::string lowerCased(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

bool namesAMask(const std::string& clipName) {
  const std::string lower = lowerCased(clipName);
  // This is a substring match in any letter case, so "AlphaMatte" and "Mask2" are both masks.
  return lower.find("mask") != std::string::npos || lower.find("matte") != std::string::npos;
}

// An input may not take the output clip's name: the host would merge the two clips, and the
// effect instance keys its output clip as "output".
bool takesOutputName(const std::string& inputName) { return lowerCased(inputName) == "output"; }

}  // namespace

bool XMLInputManager::createInputs(const XMLEffectDefinition& definition, OFX::ImageEffectDescriptor& desc) {
  Logger& log = Logger::getInstance();
  try {
    for (const XMLEffectDefinition::InputDef& input : definition.getInputs()) {
      // Stops at the first failing input, so the inputs after it and the output clip are never
      // declared.
      if (createClip(input, desc) == nullptr) {
        log.logMessage(LOG_DEBUG, "XMLInputManager: ERROR - createClip returned null for '%s'", input.name.c_str());
        return false;
      }
    }
    // Declared after the inputs, so any input named "output" in any letter case has already been
    // refused by createClip.
    OFX::ClipDescriptor* output = desc.defineClip("Output");
    if (output == nullptr) {
      log.logMessage(LOG_DEBUG, "XMLInputManager: ERROR - output clip creation returned null");
      return false;
    }
    output->addSupportedComponent(OFX::ePixelComponentRGBA);
    output->setSupportsTiles(true);
    log.logMessage(LOG_INFO, "✓ XML clips created successfully!");
    return true;
  } catch (const std::exception& e) {
    log.logMessage(LOG_DEBUG, "XMLInputManager: EXCEPTION in createInputs: %s", e.what());
  } catch (...) {
    log.logMessage(LOG_DEBUG, "XMLInputManager: UNKNOWN EXCEPTION in createInputs");
  }
  return false;
}

OFX::ClipDescriptor* XMLInputManager::createClip(const XMLEffectDefinition::InputDef& input,
                                                 OFX::ImageEffectDescriptor& desc) {
  Logger& log = Logger::getInstance();
  // Checked before defineClip so the clashing name is never declared at all.
  if (takesOutputName(input.name)) {
    log.logMessage(LOG_ERROR, "XMLInputManager: ERROR - input '%s' takes the name of the output clip",
                   input.name.c_str());
    return nullptr;
  }
  try {
    OFX::ClipDescriptor* clip = desc.defineClip(input.name);
    if (clip == nullptr) {
      log.logMessage(LOG_DEBUG, "XMLInputManager: ERROR - defineClip returned null for '%s'", input.name.c_str());
      return nullptr;
    }
    clip->addSupportedComponent(OFX::ePixelComponentRGBA);
    clip->setTemporalClipAccess(false);
    clip->setSupportsTiles(true);
    clip->setOptional(input.optional);
    // The mask flag is set in addition to the optional flag taken from the definition and does not
    // change it.
    if (namesAMask(input.name)) {
      clip->setIsMask(true);
    }
    return clip;
  } catch (const std::exception& e) {
    log.logMessage(LOG_DEBUG, "XMLInputManager: EXCEPTION in createClip for '%s': %s", input.name.c_str(), e.what());
  } catch (...) {
    log.logMessage(LOG_DEBUG, "XMLInputManager: UNKNOWN EXCEPTION in createClip for '%s'", input.name.c_str());
  }
  return nullptr;
}
