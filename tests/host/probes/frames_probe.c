/*
 * A filter that reads other frames: it declares temporal clip access, needs frames t-1 to t+1
 * of "Source" (kept within the clip's frame range, as plug-ins do at a sequence's ends) and
 * writes (red of frame t-1, red of frame t, red of frame t+1, 1), with -1 for a frame the
 * host did not deliver. It asks for "Source" two pixels beyond the render window on every
 * side (regions of interest) and keeps the region it was asked about for the tests.
 */
#include "ProbeCommon.h"

static double g_roiAsked[4];

OfxExport const double *framesprobe_roi_asked(void) { return g_roiAsked; }

static OfxStatus describeInContext(OfxImageEffectHandle effect, OfxPropertySetHandle inArgs) {
  OfxPropertySetHandle props;
  defineClips(effect, inArgs);
  g_effects->clipGetPropertySet(clip(effect, kOfxImageEffectSimpleSourceClipName), &props);
  g_props->propSetInt(props, kOfxImageEffectPropTemporalClipAccess, 0, 1);
  return kOfxStatOK;
}

static OfxStatus framesNeeded(OfxPropertySetHandle inArgs, OfxPropertySetHandle outArgs) {
  double time;
  g_props->propGetDouble(inArgs, kOfxPropTime, 0, &time);
  g_props->propSetDouble(outArgs, "OfxImageClipPropFrameRange_Source", 0, time - 1.0);
  g_props->propSetDouble(outArgs, "OfxImageClipPropFrameRange_Source", 1, time + 1.0);
  return kOfxStatOK;
}

static OfxStatus regionsOfInterest(OfxPropertySetHandle inArgs, OfxPropertySetHandle outArgs) {
  int i;
  g_props->propGetDoubleN(inArgs, kOfxImageEffectPropRegionOfInterest, 4, g_roiAsked);
  for (i = 0; i < 4; ++i)
    g_props->propSetDouble(outArgs, "OfxImageClipPropRoI_Source", i, g_roiAsked[i] + (i < 2 ? -2.0 : 2.0));
  return kOfxStatOK;
}

static OfxStatus render(OfxImageEffectHandle effect, OfxPropertySetHandle inArgs) {
  struct Picture out, frames[3];
  OfxImageClipHandle source = clip(effect, kOfxImageEffectSimpleSourceClipName);
  OfxPropertySetHandle sourceProps;
  double time, range[2];
  int window[4], x, y, k, have[3];
  g_props->propGetDouble(inArgs, kOfxPropTime, 0, &time);
  g_props->propGetIntN(inArgs, kOfxImageEffectPropRenderWindow, 4, window);
  g_effects->clipGetPropertySet(source, &sourceProps);
  g_props->propGetDoubleN(sourceProps, kOfxImageEffectPropFrameRange, 2, range);
  if (fetchPicture(clip(effect, kOfxImageEffectOutputClipName), time, &out) != kOfxStatOK) return kOfxStatFailed;
  for (k = 0; k < 3; ++k) {
    double at = time + k - 1;
    if (at < range[0]) at = range[0];
    if (at > range[1]) at = range[1];
    have[k] = fetchPicture(source, at, &frames[k]) == kOfxStatOK;
  }
  for (y = window[1]; y < window[3]; ++y)
    for (x = window[0]; x < window[2]; ++x) {
      float *p = pixelAt(&out, x, y);
      float red[3];
      for (k = 0; k < 3; ++k) {
        const float *s = have[k] ? pixelAt(&frames[k], x, y) : NULL;
        red[k] = s ? s[0] : -1.0f;
      }
      if (p) setPixel(p, red[0], red[1], red[2], 1.0f);
    }
  for (k = 0; k < 3; ++k)
    if (have[k]) releasePicture(&frames[k]);
  releasePicture(&out);
  return kOfxStatOK;
}

static OfxStatus framesMain(const char *action, const void *handle, OfxPropertySetHandle inArgs,
                            OfxPropertySetHandle outArgs) {
  static const char *const contexts[] = {kOfxImageEffectContextFilter, NULL};
  OfxImageEffectHandle effect = (OfxImageEffectHandle)handle;
  if (isAction(action, kOfxActionDescribe)) {
    describeEffect(effect, "Frames Probe", contexts);
    g_props->propSetInt(effectProps(effect), kOfxImageEffectPropTemporalClipAccess, 0, 1);
    return kOfxStatOK;
  }
  if (isAction(action, kOfxImageEffectActionDescribeInContext)) return describeInContext(effect, inArgs);
  if (isAction(action, kOfxImageEffectActionGetFramesNeeded)) return framesNeeded(inArgs, outArgs);
  if (isAction(action, kOfxImageEffectActionGetRegionsOfInterest)) return regionsOfInterest(inArgs, outArgs);
  if (isAction(action, kOfxImageEffectActionRender)) return render(effect, inArgs);
  return kOfxStatReplyDefault;
}

static OfxPlugin g_plugin = {kOfxImageEffectPluginApi, 1, "com.test.frames", 1, 0, setHost, framesMain};

OfxExport int OfxGetNumberOfPlugins(void) { return 1; }
OfxExport OfxPlugin *OfxGetPlugin(int nth) { return nth == 0 ? &g_plugin : NULL; }
