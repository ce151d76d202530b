#pragma once
// Choosing what a bundle renders: which of its plug-ins (by identifier, or the first image
// effect) and in which context (by name, or the first the plug-in supports of a fixed order of
// preference). Contexts are named in full ("OfxImageEffectContextGenerator") or by their last
// word in lower case ("generator").

#include <string>
#include <vector>

#include "host/Bundle.h"

namespace ofxhost {

// The image effect plug-in with this identifier, or the bundle's first image effect when
// `identifier` is empty. Throws HostError naming the bundle's plug-ins when there is none.
PluginHandle &choosePlugin(Bundle &bundle, const std::string &identifier);

// The full context name for a full or short name; empty when `name` is no context.
std::string contextFromName(const std::string &name);
// The short names of every context, for messages: "generator, filter, ...".
std::string contextNameList();

// The context used when none is asked for: the first of general, filter, generator,
// transition, paint and retimer among `supported`; empty when none is.
std::string defaultContext(const std::vector<std::string> &supported);

// Describes the plug-in and returns the context to render in: `requested` (full or short
// name) when the plug-in supports it, else the default. Throws HostError for a failed describe
// action, an unknown or unsupported context, or a plug-in with no context this host runs.
std::string chooseContext(PluginHandle &plugin, const std::string &requested);

}  // namespace ofxhost
