// PresetControls: the two preset lists, rebuilt from their folders.
#include <cstdio>

#include "plugin/Logger.h"
#include "presets/PresetControls.h"
#include "presets/PresetManager.h"

namespace {

// First option of the user list when its folder holds no presets. The defaults entry follows it
// either way, so the list always has at least two options once it is built.
const char* const kEmptyUserList = "(no presets found)";
const char* const kLoadDefaults = ">> Load Defaults <<";

}  // namespace

// Pluralises on the count alone: 1 gives "Select from 1 preset", while 0 or 3 give "presets". Any
// size_t count fits the 64-byte buffer.
std::string PresetControls::summaryText(std::size_t count) {
  char text[64];
  std::snprintf(text, sizeof text, "Select from %zu preset%s", count, count == 1 ? "" : "s");
  return text;
}

void PresetControls::initializeLists() {
  try {
    // User list first, then factory. An exception from the first skips the second and is logged
    // rather than leaving this method.
    refreshPresetList();
    refreshFactoryPresetList();
  } catch (const std::exception& e) {
    Logger::getInstance().logMessage(LOG_ERROR, "Failed to fill the preset lists: %s", e.what());
  }
}

std::vector<std::string> PresetControls::userPresetNames() {
  std::lock_guard<std::mutex> lock(m_namesMutex);
  // Returns a copy made under the names lock, so callers never share the vector with a later
  // refresh.
  return m_userPresetNames;
}

std::vector<std::string> PresetControls::factoryPresetNames() {
  std::lock_guard<std::mutex> lock(m_namesMutex);
  return m_factoryPresetNames;
}

std::string PresetControls::factoryPresetFolder() {
  std::lock_guard<std::mutex> lock(m_namesMutex);
  return m_factoryFolder;
}

void PresetControls::refreshPresetList() {
  Logger& log = Logger::getInstance();
  const std::string folder = userPresetFolder();
  // The cached names are replaced before the list is touched, so they change even when preset_list
  // is missing from the handle table.
  const std::vector<std::string> names = PresetManager::listPresetNames(folder);
  {
    std::lock_guard<std::mutex> lock(m_namesMutex);
    m_userPresetNames = names;
  }
  log.logMessage(LOG_INFO, "Found %zu presets in %s", names.size(), folder.c_str());
  {
    std::lock_guard<std::mutex> lock(m_instance.paramMutex);
    OFX::ChoiceParam* list = lookup<OFX::ChoiceParam>("preset_list");
    if (list == nullptr) {
      log.logMessage(LOG_ERROR, "preset_list parameter not found");
      return;
    }
    // Option layout: 0 is the summary or the empty text, 1 loads defaults, and names[i] is option
    // i + 2. With two presets the list has four options.
    list->resetOptions();
    list->appendOption(names.empty() ? std::string(kEmptyUserList) : summaryText(names.size()), "");
    list->appendOption(kLoadDefaults, "");
    for (const std::string& name : names) list->appendOption(name, "");
    // Set to 0 under the lock: a host that reports it back reaches a dispatcher that
    // handles 0 without the lock.
    list->setValue(0);
  }
  log.logMessage(LOG_INFO, "Preset list refreshed: %zu presets found", names.size());
}

void PresetControls::refreshFactoryPresetList() {
  Logger& log = Logger::getInstance();
  // The standard plug-in location first; a bundle installed elsewhere uses its own folder.
  const std::string folder = PresetManager::getFactoryPresetDirectory(m_instance.bundleName, m_loadedBundlePath);
  const std::vector<std::string> names = PresetManager::listPresetNames(folder);
  {
    std::lock_guard<std::mutex> lock(m_namesMutex);
    m_factoryPresetNames = names;
    m_factoryFolder = folder;
  }
  log.logMessage(LOG_INFO, "Found %zu factory presets in %s", names.size(), folder.c_str());
  {
    std::lock_guard<std::mutex> lock(m_instance.paramMutex);
    OFX::ChoiceParam* list = lookup<OFX::ChoiceParam>("factory_preset_list");
    if (list == nullptr) {
      log.logMessage(LOG_ERROR, "factory_preset_list parameter not found");
      return;
    }
    // With no factory presets the list is only hidden: its earlier options and value stay, while
    // the cached names and folder already hold the empty result.
    if (names.empty()) {
      list->setIsSecret(true);
      log.logMessage(LOG_INFO, "No factory presets found - hiding dropdown");
      return;
    }
    list->setIsSecret(false);
    list->resetOptions();
    // There is no defaults entry here, so names[i] is option i + 1.
    list->appendOption(summaryText(names.size()), "");
    for (const std::string& name : names) list->appendOption(name, "");
    list->setValue(0);
  }
  log.logMessage(LOG_INFO, "Factory preset list refreshed: %zu presets found", names.size());
}
