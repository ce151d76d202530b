#pragma once
// Where the Edge Bleed framework keeps the presets an instance lists (by the framework's own
// folder rules: the user's folder named after the effect's label, the factory folder of the
// loaded bundle), so the renderer can name the file of a preset the effect did not apply and say
// what is wrong with it.

#include <string>

#include "host/EffectInstance.h"

namespace ofxhost {

// The file the effect loads the preset `name` from.
std::string presetFilePath(EffectInstance &instance, const std::string &name, bool factory);

// "cannot load preset 'NAME' from FILE: REASON", for a preset the effect did not apply.
std::string presetLoadFailure(EffectInstance &instance, const std::string &name, bool factory);

}  // namespace ofxhost
