/*
 * Applies a preset by choosing its entry in one of the effect's two preset choice parameters. It
 * then reads the change records that choice produced to tell whether the effect loaded anything.
 * Names are the options past each list's leading fixed entries, and option indexes are rebuilt by
 * adding the same offsets back.
 */
#include "host/PresetChoice.h"

#include "host/HostError.h"

namespace ofxhost {
namespace {

const char kFactoryList[] = "factory_preset_list";
const char kUserList[] = "preset_list";
// Options before the first name in each list.
constexpr int kFactoryNamesStart = 1;
// The user list also has its load-defaults entry before the names, so it starts at 2 rather than
// 1.
constexpr int kUserNamesStart = 2;

// Options {"summary", "a", "b"} with start 1 give {"a", "b"}. A list with no more than `start`
// options gives no names.
std::vector<std::string> namesFrom(const std::vector<std::string> &options, int start) {
  if (static_cast<int>(options.size()) <= start) return {};
  return std::vector<std::string>(options.begin() + start, options.end());
}

std::string listed(const std::vector<std::string> &names) {
  if (names.empty()) return "none";
  std::string text;
  for (const std::string &name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

// Returns the first match, or -1 when the name is absent.
int indexOf(const std::vector<std::string> &names, const std::string &name) {
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return static_cast<int>(i);
  return -1;
}

// Chooses an option of a list; true when the effect set any other parameter while handling it.
bool chooseAndSeeApplied(EffectInstance &instance, const char *list, int option) {
  // Only records appended by this setInt are examined, so earlier edits cannot count.
  const size_t before = instance.changes().size();
  instance.setInt(list, option);
  const std::vector<ChangeRecord> &changes = instance.changes();
  for (size_t i = before; i < changes.size(); ++i) {
    const ChangeRecord &change = changes[i];
    // A nested, plug-in-made parameter change other than to either list counts as preset values
    // applied.
    if (change.depth > 0 && change.reason == kOfxChangePluginEdited && change.type == kOfxTypeParameter &&
        change.name != kFactoryList && change.name != kUserList) {
      return true;
    }
  }
  return false;
}

}  // namespace

PresetNames availablePresets(EffectInstance &instance) {
  if (instance.param(kFactoryList) == nullptr || instance.param(kUserList) == nullptr) {
    throw HostError("the effect has no preset lists (" + std::string(kFactoryList) + ", " + kUserList + ")");
  }
  PresetNames names;
  // A secret factory list holds only its placeholder: the bundle ships no factory presets.
  if (!instance.isSecret(kFactoryList)) {
    names.factory = namesFrom(instance.choiceOptions(kFactoryList), kFactoryNamesStart);
  }
  names.user = namesFrom(instance.choiceOptions(kUserList), kUserNamesStart);
  return names;
}

ChosenPreset applyPresetByName(EffectInstance &instance, const std::string &name) {
  const PresetNames names = availablePresets(instance);
  const int factory = indexOf(names.factory, name);
  // The factory list is searched first, so a name in both lists picks the factory preset. Name
  // index 0 becomes option 1.
  if (factory >= 0)
    return ChosenPreset{true, chooseAndSeeApplied(instance, kFactoryList, factory + kFactoryNamesStart)};
  const int user = indexOf(names.user, name);
  if (user >= 0) return ChosenPreset{false, chooseAndSeeApplied(instance, kUserList, user + kUserNamesStart)};
  throw HostError("no preset named '" + name + "' (factory presets: " + listed(names.factory) +
                  "; user presets: " + listed(names.user) + ")");
}

}  // namespace ofxhost
