#pragma once
// The temporal actions a host runs around rendering: the time domain (the frames an effect
// can produce) and the frames needed (the input frames a plug-in with temporal clip access
// reads to render one frame).

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host/EffectInstance.h"

namespace ofxhost {

struct FrameRange {
  double first = 0.0;
  double last = 0.0;
};

// The time-domain action's answer; nothing when the plug-in leaves the domain to the host.
// Throws HostError when the action fails or answers a range that ends before it starts.
std::optional<FrameRange> timeDomain(EffectInstance &instance);

// True when the effect declared temporal clip access: only then does the host ask for frames needed.
bool hasTemporalClipAccess(EffectInstance &instance);

// The frames-needed action at `time`: for each input clip, the frame ranges the plug-in reads
// (the default is the frame itself). Throws HostError when the action fails.
std::map<std::string, std::vector<FrameRange>> framesNeeded(EffectInstance &instance, double time);

}  // namespace ofxhost
