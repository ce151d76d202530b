#pragma once
// Applying a preset by name, as a user would in the "Presets & Help" group that the Edge Bleed
// framework gives every effect: the name is looked up among the options of the factory list
// ("factory_preset_list") first, then of the user list ("preset_list"), and that option is
// chosen; the instance loads the preset in its change handler.
//
// The lists' layouts: the factory list holds a summary line and then the names, and is secret
// when the bundle ships no factory presets; the user list holds a summary line, the
// ">> Load Defaults <<" entry and then the names.

#include <string>
#include <vector>

#include "host/EffectInstance.h"

namespace ofxhost {

struct PresetNames {
  std::vector<std::string> factory;
  std::vector<std::string> user;
};

// The preset names an instance offers. Throws HostError when the effect has no preset lists.
PresetNames availablePresets(EffectInstance &instance);

// The preset chosen, and whether the effect applied it: it sets its parameters from the file
// while handling the choice, and sets none when it cannot load the file (the framework's lists
// say nothing to the host about it; their log does).
struct ChosenPreset {
  bool factory = false;
  bool applied = false;
};

// Chooses the preset `name`, a factory preset when both kinds have it. Throws HostError when
// the effect has no preset lists or no preset of that name (the message lists the names).
ChosenPreset applyPresetByName(EffectInstance &instance, const std::string &name);

}  // namespace ofxhost
