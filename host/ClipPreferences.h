#pragma once
// The clip-preferences action: the host proposes a depth and components for every clip, the
// plug-in answers what it wants, and the host checks the answer against what it can give and
// what the plug-in declared before it gives the clips those formats.
//
// The host proposes the deepest depth that it gives and the plug-in supports (float, then
// short, then byte) and, per clip, RGBA when the clip takes it, else Alpha. A plug-in that
// supports multiple clip depths may ask for a depth per clip; otherwise every clip takes the
// depth it asked for the output clip. Anything the host cannot give, or the plug-in did not
// declare, is an error: the host never hands a plug-in pixels it did not agree to.

#include <map>
#include <string>

#include "host/EffectInstance.h"

namespace ofxhost {

struct ClipFormat {
  std::string depth;
  std::string components;
  bool operator==(const ClipFormat &other) const { return depth == other.depth && components == other.components; }
};

struct ClipPreferences {
  std::map<std::string, ClipFormat> clips;  // every clip of the instance
  std::string outputPremultiplication;
  OfxStatus status = kOfxStatReplyDefault;  // the plug-in's answer to the action
};

// Runs the action on the instance and gives its clips the agreed formats. Throws HostError with
// a message that says what the plug-in asked for and what the host gives.
ClipPreferences applyClipPreferences(EffectInstance &instance);

}  // namespace ofxhost
