/*
 * Declares the parameters every effect has whatever its definition. These are a collapsed Presets
 * & Help group, holding two preset choices, a name field and three buttons, and an open Global
 * Blend group, holding a blend amount from 0 to 1. Each parameter gets one text for all its labels
 * and is parented to its group. isFrameworkParameterName checks a name against the fixed list of
 * these reserved names.
 */
#include "plugin/FrameworkParameters.h"

#include "openfx/support/ImageEffectDescriptor.h"

#include <array>

namespace {

// Every name the two sections declare, groups included. A parameter added to a section but not
// here is not reported as reserved.
constexpr std::array<const char*, 9> kFrameworkParameterNames = {
    "presetsHelp", "factory_preset_list", "preset_list",  "delete_preset", "preset_name",
    "save_preset", "tutorialsButton",     "Global Blend", "Blend",
};

// The same text fills the short, medium and long label, so the host shows it whichever length it
// picks.
void setAllLabels(OFX::ParamDescriptor& param, const std::string& label) { param.setLabels(label, label, label); }

void definePushButton(OFX::ImageEffectDescriptor& desc, const OFX::GroupParamDescriptor& group, const char* name,
                      const char* label, const char* hint) {
  OFX::PushButtonParamDescriptor* button = desc.definePushButtonParam(name);
  setAllLabels(*button, label);
  button->setHint(hint);
  button->setParent(group);
}

// A preset choice starts with one placeholder option, without an option label so the hint
// stays as set; the instance fills in the real preset names.
void definePresetChoice(OFX::ImageEffectDescriptor& desc, const OFX::GroupParamDescriptor& group, const char* name,
                        const char* label, const char* hint, const char* placeholder) {
  OFX::ChoiceParamDescriptor* choice = desc.defineChoiceParam(name);
  setAllLabels(*choice, label);
  choice->setHint(hint);
  choice->appendOption(placeholder);
  // Index 0 is the placeholder, the only option present at description time.
  choice->setDefault(0);
  choice->setParent(group);
}

}  // namespace

void definePresetsHelpSection(OFX::ImageEffectDescriptor& desc) {
  OFX::GroupParamDescriptor* group = desc.defineGroupParam("presetsHelp");
  setAllLabels(*group, "Presets & Help");
  group->setHint("Save and load effect presets, access documentation");
  group->setOpen(false);

  definePresetChoice(desc, *group, "factory_preset_list", "Factory Presets",
                     "Select a factory preset to apply it immediately", "(no factory presets)");
  definePresetChoice(desc, *group, "preset_list", "My Presets", "Select a user preset to apply it immediately",
                     "(no presets found)");
  definePushButton(desc, *group, "delete_preset", "Delete", "Delete the selected preset");

  OFX::StringParamDescriptor* name = desc.defineStringParam("preset_name");
  setAllLabels(*name, "Save As");
  name->setHint("Enter name for new preset (e.g., misty_pane)");
  name->setDefault("");
  name->setParent(*group);

  definePushButton(desc, *group, "save_preset", "Save", "Save current parameters with the given name");
  definePushButton(desc, *group, "tutorialsButton", "Tutorials & Documentation",
                   "View tutorials, guides, and documentation for this effect");
}

void defineGlobalBlendSection(OFX::ImageEffectDescriptor& desc) {
  OFX::GroupParamDescriptor* group = desc.defineGroupParam("Global Blend");
  setAllLabels(*group, "Global Blend");
  group->setHint("Blend the effect with the original image");
  group->setOpen(true);

  OFX::DoubleParamDescriptor* blend = desc.defineDoubleParam("Blend");
  setAllLabels(*blend, "Blend");
  blend->setHint("Amount of effect to apply (0.0 = original image, 1.0 = full effect)");
  blend->setDefault(1.0);
  // setRange bounds the value itself and setDisplayRange only the slider. Both are 0 to 1, so a
  // blend never goes below the original image or past the full effect.
  blend->setRange(0.0, 1.0);
  blend->setDisplayRange(0.0, 1.0);
  // One hundredth per step, so the slider moves from 0 to 1 in 100 steps.
  blend->setIncrement(0.01);
  blend->setParent(*group);
}

// The comparison is exact and case-sensitive: "Blend" is reserved, but "blend" is not.
bool isFrameworkParameterName(const std::string& name) {
  for (const char* reserved : kFrameworkParameterNames) {
    if (name == reserved) return true;
  }
  return false;
}
