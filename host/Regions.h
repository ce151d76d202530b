#pragma once
// The spatial actions a host runs before rendering a frame: the region of definition (what
// the effect can produce, which sizes the output picture) and the regions of interest (what of
// each input it reads to render a window). The actions speak canonical coordinates; pictures
// have bounds in pixels at the render scale s with a pixel aspect ratio p, so a pixel x is the
// canonical x * p / s and a pixel y the canonical y / s.

#include <map>
#include <string>

#include "host/EffectInstance.h"

namespace ofxhost {

// Pixel bounds as canonical coordinates, and canonical coordinates as pixels (not rounded).
OfxRectD pixelsToCanonical(const OfxRectD &bounds, OfxPointD renderScale, double pixelAspect);
OfxRectD canonicalToPixels(const OfxRectD &region, OfxPointD renderScale, double pixelAspect);

// The region of definition a host assumes when the plug-in answers the action by default:
// the union of the regions of the connected input clips that are not optional (and of
// "Source", connected, optional or not); with none, the project's extent. This is the
// standard's default of every context: a generator has no input, a filter's is "Source", a
// transition's "SourceFrom" and "SourceTo".
OfxRectD defaultRegionOfDefinition(EffectInstance &instance, double time);

// The output picture's bounds at `time`: the region-of-definition action's answer, with an
// infinite side (kOfxFlagInfiniteMin/Max) replaced by the project extent's, in pixels at the
// instance's render scale and pixel aspect ratio, rounded outwards to whole pixels. Throws
// HostError when the action fails.
OfxRectI outputRegion(EffectInstance &instance, double time);

// The regions-of-interest action for rendering `window` (pixels at the instance's render
// scale) at `time`: the part of each input clip the plug-in reads, by clip name, in canonical
// coordinates. An input the plug-in leaves alone keeps the default, the window itself.
// `status` receives the action's status.
std::map<std::string, OfxRectD> regionsOfInterest(EffectInstance &instance, double time, const OfxRectD &window,
                                                  OfxStatus *status);

}  // namespace ofxhost
