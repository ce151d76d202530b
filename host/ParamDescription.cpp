/*
 * Turns a described effect's clips and parameters into plain records and prints the bundle
 * listing. number and quoted format values for display. stringOr and intOr read a property only
 * when it exists with the right type and at least one entry, and otherwise give a fallback.
 * printPluginList walks the bundle twice: first to name the first image-effect plug-in, then to
 * load, describe and describe in each supported context every plug-in, printing clips and
 * parameters. A failure is printed in place and makes the result false but does not stop the
 * listing.
 */
#include "host/ParamDescription.h"

#include <cmath>
#include <sstream>

#include "host/HostError.h"
#include "host/PluginChoice.h"

namespace ofxhost {

namespace {

// Whole values under 1e15 in magnitude print without decimals, e.g. 2.0 gives "2" and -3.0 gives
// "-3". Fractions, infinities, NaN and larger values use default stream formatting, e.g. 0.5 gives
// "0.5".
std::string number(double v) {
  std::ostringstream out;
  if (std::floor(v) == v && std::fabs(v) < 1e15)
    out << static_cast<long long>(v);
  else
    out << v;
  return out.str();
}

// A missing, wrongly typed or empty property gives the fallback instead of being read.
std::string stringOr(const PropertySet &props, const char *name, const std::string &fallback = "") {
  if (!props.has(name) || props.type(name) != PropType::String || props.dimension(name) < 1) return fallback;
  return props.getString(name);
}

int intOr(const PropertySet &props, const char *name, int fallback) {
  if (!props.has(name) || props.type(name) != PropType::Int || props.dimension(name) < 1) return fallback;
  return props.getInt(name);
}

// Escapes only newline, double quote and backslash and wraps the result in quotes, so the text a"b
// prints as "a\"b".
std::string quoted(const std::string &text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\n')
      out += "\\n";
    else if (c == '"' || c == '\\')
      out += std::string("\\") + c;
    else
      out += c;
  }
  return out + "\"";
}

}  // namespace

// Ints are joined with std::to_string and doubles through number, so a Double2D default of {0,
// 0.5} prints "0, 0.5". A pointer default or a missing one prints "-", and an empty numeric list
// prints an empty string.
std::string defaultText(const Param &param) {
  const PropertySet &props = param.props();
  if (!props.has(kOfxParamPropDefault)) return "-";
  switch (props.type(kOfxParamPropDefault)) {
    case PropType::String:
      return quoted(props.getString(kOfxParamPropDefault));
    case PropType::Int: {
      std::string text;
      for (int v : props.getInts(kOfxParamPropDefault)) text += (text.empty() ? "" : ", ") + std::to_string(v);
      return text;
    }
    case PropType::Double: {
      std::string text;
      for (double v : props.getDoubles(kOfxParamPropDefault)) text += (text.empty() ? "" : ", ") + number(v);
      return text;
    }
    case PropType::Pointer:
      break;
  }
  return "-";
}

std::vector<ParamInfo> describeParams(const ImageEffectObject &effect) {
  std::vector<ParamInfo> infos;
  int order = 0;
  for (const auto &p : effect.params().params()) {
    ParamInfo info;
    // order counts from 0 in the set's declaration order; the label falls back to the name, and
    // parent and hint fall back to empty.
    info.order = order++;
    info.name = p->name();
    info.kind = paramKindName(p->kind());
    info.label = stringOr(p->props(), kOfxPropLabel, p->name());
    info.defaultText = defaultText(*p);
    info.parent = stringOr(p->props(), kOfxParamPropParent);
    info.hint = stringOr(p->props(), kOfxParamPropHint);
    infos.push_back(info);
  }
  return infos;
}

std::vector<ClipInfo> describeClips(const ImageEffectObject &effect) {
  std::vector<ClipInfo> infos;
  for (const auto &c : effect.clips()) {
    ClipInfo info;
    info.name = c->name();
    // A missing or non-int Optional or IsMask property counts as false.
    info.optional = intOr(c->props(), kOfxImageClipPropOptional, 0) != 0;
    info.mask = intOr(c->props(), kOfxImageClipPropIsMask, 0) != 0;
    info.components = c->props().getStrings(kOfxImageEffectPropSupportedComponents);
    infos.push_back(info);
  }
  return infos;
}

bool printPluginList(std::ostream &out, Bundle &bundle) {
  bool ok = true;
  out << "Bundle: " << bundle.path() << "\n";
  out << "Plug-ins: " << bundle.pluginCount() << "\n";
  // The first pass stops at the first image-effect plug-in, which is the one named as rendered by
  // default.
  for (int i = 0; i < bundle.pluginCount(); ++i) {
    if (!bundle.plugin(i).isImageEffect()) continue;
    out << "Renders: " << bundle.plugin(i).identifier() << " unless --plugin names another\n";
    break;
  }
  for (int i = 0; i < bundle.pluginCount(); ++i) {
    PluginHandle &plugin = bundle.plugin(i);
    out << "Plug-in " << i << ": " << plugin.identifier() << "\n";
    out << "  version: " << plugin.versionMajor() << "." << plugin.versionMinor() << "\n";
    out << "  api: " << plugin.api() << " " << plugin.apiVersion() << "\n";
    if (!plugin.isImageEffect()) {
      out << "  (not an image effect plug-in: skipped)\n";
      continue;
    }
    // Load and describe must both succeed before the descriptor is read; either failure skips the
    // rest of this plug-in.
    const OfxStatus loaded = plugin.load();
    if (loaded != kOfxStatOK) {
      out << "  load failed: " << statusName(loaded) << "\n";
      ok = false;
      continue;
    }
    const OfxStatus described = plugin.describe();
    if (described != kOfxStatOK) {
      out << "  describe failed: " << statusName(described) << "\n";
      ok = false;
      continue;
    }
    const PropertySet &props = plugin.descriptor()->props();
    out << "  label: " << stringOr(props, kOfxPropLabel) << "\n";
    out << "  grouping: " << stringOr(props, kOfxImageEffectPluginPropGrouping) << "\n";
    const std::vector<std::string> contexts = props.getStrings(kOfxImageEffectPropSupportedContexts);
    out << "  contexts:";
    for (const std::string &c : contexts) out << " " << c;
    out << "\n";
    // An empty choice means none of the advertised contexts is one this host runs.
    const std::string chosen = defaultContext(contexts);
    out << "  renders in: " << (chosen.empty() ? std::string("(no context this host runs)") : chosen)
        << " unless --context names another\n";
    for (const std::string &context : contexts) {
      out << "  context " << context << ":\n";
      // Each context is described on its own, so one failing context is reported while the others
      // still print.
      const OfxStatus status = plugin.describeInContext(context);
      if (status != kOfxStatOK) {
        out << "    describe in context failed: " << statusName(status) << "\n";
        ok = false;
        continue;
      }
      const ImageEffectObject &effect = *plugin.contextDescriptor(context);
      out << "    clips:\n";
      for (const ClipInfo &clip : describeClips(effect)) {
        out << "      " << clip.name << " optional=" << clip.optional << " mask=" << clip.mask << "\n";
      }
      out << "    parameters:\n";
      for (const ParamInfo &p : describeParams(effect)) {
        out << "      #" << p.order << " " << p.name << " kind=" << p.kind << " label=" << quoted(p.label)
            << " default=" << p.defaultText << " parent=" << (p.parent.empty() ? "-" : p.parent) << "\n";
      }
    }
  }
  return ok;
}

}  // namespace ofxhost
