/*
 * Picks the plug-in a bundle renders and the context it renders in. choosePlugin scans the bundle
 * in order. chooseContext runs the plug-in's load and describe actions and reads the contexts its
 * descriptor lists, then either checks the requested context or falls back to defaultContext. One
 * kContexts table serves both for mapping full names to short names and as the order of
 * preference. Every failure is thrown as HostError, with the valid choices named in the message.
 */
#include "host/PluginChoice.h"

#include <algorithm>
#include <cctype>

#include "host/HostError.h"

namespace ofxhost {

namespace {

// In order of preference: the general context runs any clip layout, a filter needs one input,
// a generator none.
const char *const kContexts[] = {kOfxImageEffectContextGeneral,   kOfxImageEffectContextFilter,
                                 kOfxImageEffectContextGenerator, kOfxImageEffectContextTransition,
                                 kOfxImageEffectContextPaint,     kOfxImageEffectContextRetimer};
// Without its terminator the prefix is 21 characters long, and that is how many characters
// shortName drops.
constexpr char kContextPrefix[] = "OfxImageEffectContext";

// Meant for full names that start with kContextPrefix: "OfxImageEffectContextGenerator" loses its
// first 21 characters and becomes "generator".
std::string shortName(const std::string &context) {
  std::string name = context.substr(sizeof(kContextPrefix) - 1);
  for (char &c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

// {"a", "b"} gives "a, b", and an empty list gives an empty string.
std::string joined(const std::vector<std::string> &names) {
  std::string text;
  for (const std::string &name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

}  // namespace

// The first image effect that matches is returned; with an empty identifier that is simply the
// first image effect. Plug-ins that are not image effects are skipped, and the identifiers of
// effects passed over are kept for the error message.
PluginHandle &choosePlugin(Bundle &bundle, const std::string &identifier) {
  std::vector<std::string> effects;
  for (int i = 0; i < bundle.pluginCount(); ++i) {
    PluginHandle &plugin = bundle.plugin(i);
    if (!plugin.isImageEffect()) continue;
    if (identifier.empty() || plugin.identifier() == identifier) return plugin;
    effects.push_back(plugin.identifier());
  }
  if (effects.empty()) throw HostError("bundle " + bundle.path() + " holds no image effect plug-in");
  throw HostError("--plugin " + identifier + ": bundle " + bundle.path() + " has no image effect of that identifier (" +
                  "its image effects: " + joined(effects) + ")");
}

std::string contextFromName(const std::string &name) {
  for (const char *context : kContexts) {
    // Either spelling is accepted, and the value returned is the table's full name.
    if (name == context || name == shortName(context)) return context;
  }
  return std::string();
}

std::string contextNameList() {
  std::vector<std::string> names;
  for (const char *context : kContexts) names.push_back(shortName(context));
  return joined(names);
}

// The loop walks kContexts, not `supported`, so the host's order wins: a plug-in listing {Filter,
// General} gets General.
std::string defaultContext(const std::vector<std::string> &supported) {
  for (const char *context : kContexts) {
    if (std::find(supported.begin(), supported.end(), context) != supported.end()) return context;
  }
  return std::string();
}

std::string chooseContext(PluginHandle &plugin, const std::string &requested) {
  // The load action first, so that a plug-in that refuses to load is not reported as one
  // whose description failed.
  const OfxStatus loaded = plugin.load();
  if (loaded != kOfxStatOK) throw HostError("the plug-in's load action failed: " + statusName(loaded));
  const OfxStatus described = plugin.describe();
  if (described != kOfxStatOK) throw HostError("the plug-in's describe action failed: " + statusName(described));
  const std::vector<std::string> supported =
      plugin.descriptor()->props().getStrings(kOfxImageEffectPropSupportedContexts);
  // Short names of the listed contexts this host knows. They are used only in the
  // unsupported-context message.
  std::vector<std::string> known;
  for (const std::string &context : supported) {
    if (!contextFromName(context).empty()) known.push_back(shortName(context));
  }
  if (!requested.empty()) {
    const std::string context = contextFromName(requested);
    if (context.empty()) {
      throw HostError("--context " + requested + ": no such context (the contexts: " + contextNameList() + ")");
    }
    // The check compares full names, because contextFromName has already turned a short request
    // into its full form.
    if (std::find(supported.begin(), supported.end(), context) == supported.end()) {
      throw HostError("--context " + requested + ": plug-in " + plugin.identifier() +
                      " does not support it (it supports: " + joined(known) + ")");
    }
    return context;
  }
  const std::string context = defaultContext(supported);
  if (context.empty()) throw HostError("plug-in " + plugin.identifier() + " supports no context this host runs");
  return context;
}

}  // namespace ofxhost
