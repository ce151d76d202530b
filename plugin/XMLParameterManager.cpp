/*
 * Drives the creation and layout of parameters for one description. createParameters makes sure a
 * page exists, refuses names reserved by the framework, and hands each definition parameter to the
 * creation function that its type text selects. organizeUI then defines one group per UI group on
 * the first page in the map and parents the referenced parameters to it. Both take the caller's
 * page map, so whichever runs first on an empty map creates "Main". organizeUI finds parameters by
 * name on the descriptor, so it finds them only after createParameters has defined them.
 */
#include "plugin/XMLParameterManager.h"

#include "openfx/support/ImageEffectDescriptor.h"
#include "plugin/FrameworkParameters.h"
#include "plugin/Logger.h"
#include "plugin/ParameterDefaults.h"

#include <exception>
#include <iostream>
#include <stdexcept>

namespace {

// Definition names share one name space with the framework's own parameters; a clash would
// silently merge two parameters (same kind) or fail deep in the host (other kind), so it is
// refused up front with a clear reason.
void refuseFrameworkName(const std::string& name, const char* what) {
  if (isFrameworkParameterName(name)) {
    Logger::getInstance().logMessage(LOG_ERROR, "Definition %s '%s' uses a name reserved by the framework", what,
                                     name.c_str());
    // The exception unwinds to the catch in createParameters or organizeUI, which turns it into
    // false. Parameters or groups after the clashing one are then not created.
    throw std::runtime_error(std::string("Definition ") + what + " '" + name +
                             "' uses a name reserved by the framework");
  }
}

}  // namespace

bool XMLParameterManager::createParameters(const XMLEffectDefinition& definition, OFX::ImageEffectDescriptor& desc,
                                           PageMap& pages) {
  Logger& log = Logger::getInstance();
  log.logMessage(LOG_INFO, "XMLParameterManager::createParameters called");
  try {
    // A page is added only when the caller's map is empty. If the caller supplied pages, none is
    // added here.
    if (pages.empty()) {
      pages["Main"] = createPage("Main", desc);
    }
    for (const ParameterDef& param : definition.getParameters()) {
      refuseFrameworkName(param.name, "parameter");
      // An unknown type only produces a warning and the loop goes on. A definition full of unknown
      // types therefore still returns true.
      if (!createParameterOfType(param, desc)) {
        std::cerr << "Warning: Unsupported parameter type: " << param.type << std::endl;
      }
    }
    log.logMessage(LOG_INFO, "XMLParameterManager::createParameters completed successfully");
    return true;
  } catch (const std::exception& e) {
    // Whatever was defined before the exception stays on the descriptor. Only the remaining
    // parameters are missing.
    std::cerr << "Error creating parameters: " << e.what() << std::endl;
    return false;
  }
}

bool XMLParameterManager::createParameterOfType(const ParameterDef& def, OFX::ImageEffectDescriptor& desc) {
  const std::string& type = def.type;
  // Type texts are matched exactly and case-sensitively. "Double" or "Int" falls through to false
  // and is skipped with a warning.
  if (type == "double" || type == "float") {
    createDoubleParam(def, desc);
  } else if (type == "int") {
    createIntParam(def, desc);
  } else if (type == "bool") {
    createBooleanParam(def, desc);
  } else if (type == "choice") {
    createChoiceParam(def, desc);
  } else if (type == "color") {
    createColorParam(def, desc);
  } else if (type == "vec2") {
    createVec2Param(def, desc);
  } else if (type == "vec3") {
    createVec3Param(def, desc);
  } else if (type == "color_rgba") {
    createColorRGBAParam(def, desc);
  } else if (type == "string") {
    createStringParam(def, desc);
  } else if (type == "filepath") {
    createFilePathParam(def, desc);
  } else if (type == "pushbutton") {
    createPushButtonParam(def, desc);
  } else if (type == "curve") {
    createCurveParam(def, desc);
  } else {
    return false;
  }
  return true;
}

OFX::PageParamDescriptor* XMLParameterManager::createPage(const std::string& name, OFX::ImageEffectDescriptor& desc) {
  OFX::PageParamDescriptor* page = desc.definePageParam(name);
  page->setLabels(name, name, name);
  return page;
}

void XMLParameterManager::applyResolutionDependency(OFX::ParamDescriptor& param, const std::string& resDependent,
                                                    const std::string& hint) {
  // The hint is replaced, not extended, so any earlier setHint on the same descriptor is lost.
  param.setHint(hint + resolutionDependencySuffix(resDependent));
}

bool XMLParameterManager::organizeUI(const XMLEffectDefinition& definition, OFX::ImageEffectDescriptor& desc,
                                     PageMap& pages) {
  Logger& log = Logger::getInstance();
  log.logMessage(LOG_INFO, "XMLParameterManager::organizeUI called");
  try {
    if (pages.empty()) {
      pages["Main"] = createPage("Main", desc);
    }
    // With several entries, begin() is the page whose name sorts first in the std::map, not the
    // first page added. With only "Main", that page is "Main".
    OFX::PageParamDescriptor* page = pages.begin()->second;

    int groupCount = 0;
    int parentedCount = 0;
    for (const XMLEffectDefinition::UIGroupDef& groupDef : definition.getUIGroups()) {
      refuseFrameworkName(groupDef.name, "group");
      OFX::GroupParamDescriptor* group = desc.defineGroupParam(groupDef.name);
      group->setLabels(groupDef.name, groupDef.name, groupDef.name);
      group->setOpen(groupDef.open);
      // An empty tooltip sets no hint at all.
      if (!groupDef.tooltip.empty()) {
        group->setHint(groupDef.tooltip);
      }
      page->addChild(*group);
      ++groupCount;

      // Parameters are found by definition name. One that was skipped for an unknown type, or
      // never defined, is only logged at debug level. Each resolved reference is counted, so a
      // parameter listed twice counts twice, and the later setParent call runs last.
      auto parent = [&](const XMLEffectDefinition::UIParameterDef& reference) {
        OFX::ParamDescriptor* param = desc.getParamDescriptor(reference.name);
        if (param == nullptr) {
          log.logMessage(LOG_DEBUG, "Parameter not found: %s", reference.name.c_str());
          return;
        }
        param->setParent(*group);
        ++parentedCount;
      };
      // Columns make no host element: their parameters simply follow one another.
      for (const XMLEffectDefinition::UIColumnDef& column : groupDef.columns) {
        for (const auto& reference : column.parameters) parent(reference);
      }
      for (const auto& reference : groupDef.parameters) parent(reference);
    }

    log.logMessage(LOG_DEBUG, "Created %d UI groups with %d total parameters", groupCount, parentedCount);
    log.logMessage(LOG_INFO, "XMLParameterManager::organizeUI completed successfully");
    return true;
  } catch (const std::exception& e) {
    // Unlike createParameters, failures here go to the logger, not stderr.
    log.logMessage(LOG_ERROR, "ERROR in organizeUI: %s", e.what());
    return false;
  }
}
