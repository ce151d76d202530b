/*
 * A generator: no input clip. Its pixels are (x, y, time, 1), so a test can check every
 * pixel's position and frame. The integer parameter "border" grows its region of definition
 * past the project's extent on every side; at 0 it answers nothing and the host's default
 * (the project's extent) holds; below 0 it answers an infinite region. Its time domain is
 * frames 2 to 4.
 */
#include "ProbeCommon.h"

/* Declares the one integer parameter "border" with a default of 0, so a new instance takes the
   host's default region of definition until the value is changed. */
static OfxStatus describeInContext(OfxImageEffectHandle effect, OfxPropertySetHandle inArgs) {
  OfxParamSetHandle set;
  OfxPropertySetHandle props;
  defineClips(effect, inArgs);
  g_effects->getParamSet(effect, &set);
  g_params->paramDefine(set, kOfxParamTypeInteger, "border", &props);
  g_props->propSetInt(props, kOfxParamPropDefault, 0, 0);
  return kOfxStatOK;
}

/* Example: with border 10 and a project extent of 1920 by 1080, the answer is (-10, -10, 1930,
   1090). With border 0 it returns kOfxStatReplyDefault and writes nothing, so the host's own
   region holds. Any negative border answers an infinite region on all four sides. */
static OfxStatus regionOfDefinition(OfxImageEffectHandle effect, OfxPropertySetHandle inArgs,
                                    OfxPropertySetHandle outArgs) {
  double time, extent[2];
  int border = 0;
  g_props->propGetDouble(inArgs, kOfxPropTime, 0, &time);
  /* The value is read at the time the host asks about, so the answer can differ from frame to
     frame. */
  g_params->paramGetValueAtTime(param(effect, "border"), time, &border);
  if (border == 0) return kOfxStatReplyDefault;
  if (border < 0) {
    g_props->propSetDouble(outArgs, kOfxImageEffectPropRegionOfDefinition, 0, kOfxFlagInfiniteMin);
    g_props->propSetDouble(outArgs, kOfxImageEffectPropRegionOfDefinition, 1, kOfxFlagInfiniteMin);
    g_props->propSetDouble(outArgs, kOfxImageEffectPropRegionOfDefinition, 2, kOfxFlagInfiniteMax);
    g_props->propSetDouble(outArgs, kOfxImageEffectPropRegionOfDefinition, 3, kOfxFlagInfiniteMax);
    return kOfxStatOK;
  }
  /* The extent gives only a width and a height, and the lower corner is taken as 0. That is why
     the region starts at -border and ends at extent plus border. */
  g_props->propGetDoubleN(effectProps(effect), kOfxImageEffectPropProjectExtent, 2, extent);
  g_props->propSetDouble(outArgs, kOfxImageEffectPropRegionOfDefinition, 0, -border);
  g_props->propSetDouble(outArgs, kOfxImageEffectPropRegionOfDefinition, 1, -border);
  g_props->propSetDouble(outArgs, kOfxImageEffectPropRegionOfDefinition, 2, extent[0] + border);
  g_props->propSetDouble(outArgs, kOfxImageEffectPropRegionOfDefinition, 3, extent[1] + border);
  return kOfxStatOK;
}

/* Writes each pixel's own x, y and the render time into red, green and blue, with alpha 1, across
   the render window only. Window pixels that fall outside the fetched image are skipped, because
   pixelAt returns null for them. */
static OfxStatus render(OfxImageEffectHandle effect, OfxPropertySetHandle inArgs) {
  struct Picture out;
  double time;
  int window[4], x, y;
  g_props->propGetDouble(inArgs, kOfxPropTime, 0, &time);
  g_props->propGetIntN(inArgs, kOfxImageEffectPropRenderWindow, 4, window);
  /* Without an output image nothing is written, and the render reports failure. */
  if (fetchPicture(clip(effect, kOfxImageEffectOutputClipName), time, &out) != kOfxStatOK) return kOfxStatFailed;
  for (y = window[1]; y < window[3]; ++y)
    for (x = window[0]; x < window[2]; ++x) {
      float *p = pixelAt(&out, x, y);
      if (p) setPixel(p, (float)x, (float)y, (float)time, 1.0f);
    }
  releasePicture(&out);
  return kOfxStatOK;
}

static OfxStatus generatorMain(const char *action, const void *handle, OfxPropertySetHandle inArgs,
                               OfxPropertySetHandle outArgs) {
  static const char *const contexts[] = {kOfxImageEffectContextGenerator, NULL};
  OfxImageEffectHandle effect = (OfxImageEffectHandle)handle;
  if (isAction(action, kOfxActionDescribe)) {
    describeEffect(effect, "Generator Probe", contexts);
    return kOfxStatOK;
  }
  if (isAction(action, kOfxImageEffectActionDescribeInContext)) return describeInContext(effect, inArgs);
  if (isAction(action, kOfxImageEffectActionGetRegionOfDefinition)) return regionOfDefinition(effect, inArgs, outArgs);
  /* Answers a fixed range of frames 2 to 4, whatever the parameters are. */
  if (isAction(action, kOfxImageEffectActionGetTimeDomain)) {
    g_props->propSetDouble(outArgs, kOfxImageEffectPropFrameRange, 0, 2.0);
    g_props->propSetDouble(outArgs, kOfxImageEffectPropFrameRange, 1, 4.0);
    return kOfxStatOK;
  }
  if (isAction(action, kOfxImageEffectActionRender)) return render(effect, inArgs);
  return kOfxStatReplyDefault;
}

static OfxPlugin g_plugin = {kOfxImageEffectPluginApi, 1, "com.test.generator", 1, 0, setHost, generatorMain};

OfxExport int OfxGetNumberOfPlugins(void) { return 1; }
/* Only index 0 returns the plug-in. Any other index gets null, which matches the count of 1 above. */
OfxExport OfxPlugin *OfxGetPlugin(int nth) { return nth == 0 ? &g_plugin : NULL; }
