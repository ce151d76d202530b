/*
 * Rebuilds the path of the file a preset is loaded from, using PresetManager's directory helpers.
 * It also words the failure message for a preset the effect did not apply.
 */
#include "host/PresetFiles.h"

#include "host/Bundle.h"
#include "presets/PresetDocument.h"
#include "presets/PresetManager.h"

namespace ofxhost {
namespace {

const char kBundleEnding[] = ".ofx.bundle";

// The bundle folder holding the plug-in's binary, and the bundle's name (the folder's name
// without ".ofx.bundle"); both empty for a binary outside a bundle.
void loadedBundle(EffectInstance &instance, std::string &folder, std::string &name) {
  folder = PresetManager::bundlePathFromModulePath(instance.plugin().bundle().binaryPath());
  // With no '/' the position is npos, and npos + 1 is 0, so the leaf is the whole folder.
  const std::string leaf = folder.substr(folder.find_last_of('/') + 1);
  // "/x/Soft.ofx.bundle" gives the leaf "Soft.ofx.bundle" and the name "Soft", after dropping the
  // 11 characters of the ending.
  name = PresetManager::endsWith(leaf, kBundleEnding) ? leaf.substr(0, leaf.size() - (sizeof(kBundleEnding) - 1))
                                                      : std::string();
  if (name.empty()) folder.clear();
}

}  // namespace

std::string presetFilePath(EffectInstance &instance, const std::string &name, bool factory) {
  if (!factory) {
    // The user folder is keyed by the descriptor's label.
    const std::string effect = instance.plugin().descriptor()->props().getString(kOfxPropLabel);
    return PresetManager::getUserPresetDirectory(effect) + "/" + name + ".xml";
  }
  std::string folder, bundleName;
  loadedBundle(instance, folder, bundleName);
  return PresetManager::getFactoryPresetDirectory(bundleName, folder) + "/" + name + ".xml";
}

std::string presetLoadFailure(EffectInstance &instance, const std::string &name, bool factory) {
  const std::string path = presetFilePath(instance, name, factory);
  // An empty reason means the file itself raised no problem, so the failure is put down to the
  // effect refusing the values.
  std::string reason = preset_document::problem(path);
  if (reason.empty()) reason = "the effect applied none of its values (its log names the values it refused)";
  return "cannot load preset '" + name + "' from " + path + ": " + reason;
}

}  // namespace ofxhost
