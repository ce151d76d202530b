/*
 * Normalised defaults: a generator whose spatial parameters give their defaults in
 * normalised coordinates (kOfxParamPropDefaultCoordinateSystem), which the host turns into
 * canonical ones when it creates an instance. It renders a black picture in which the pixel
 * holding the point "centre" (default 0.5, 0.5: mid-frame) is white. The other parameters
 * cover the other spatial types and two that must stay as described: a plain double with the
 * normalised flag, and a position given in canonical coordinates.
 */
#include "ProbeCommon.h"

static void defineDouble(OfxParamSetHandle set, const char *type, const char *name, const char *doubleType,
                         const char *coordinates, int count, double x, double y) {
  OfxPropertySetHandle props;
  g_params->paramDefine(set, type, name, &props);
  g_props->propSetString(props, kOfxParamPropDoubleType, 0, doubleType);
  g_props->propSetString(props, kOfxParamPropDefaultCoordinateSystem, 0, coordinates);
  g_props->propSetDouble(props, kOfxParamPropDefault, 0, x);
  if (count == 2) g_props->propSetDouble(props, kOfxParamPropDefault, 1, y);
}

static OfxStatus describeInContext(OfxImageEffectHandle effect, OfxPropertySetHandle inArgs) {
  OfxParamSetHandle set;
  defineClips(effect, inArgs);
  g_effects->getParamSet(effect, &set);
  defineDouble(set, kOfxParamTypeDouble2D, "centre", kOfxParamDoubleTypeXYAbsolute, kOfxParamCoordinatesNormalised, 2,
               0.5, 0.5);
  defineDouble(set, kOfxParamTypeDouble2D, "spread", kOfxParamDoubleTypeXY, kOfxParamCoordinatesNormalised, 2, 0.25,
               0.5);
  defineDouble(set, kOfxParamTypeDouble, "width", kOfxParamDoubleTypeX, kOfxParamCoordinatesNormalised, 1, 0.25, 0);
  defineDouble(set, kOfxParamTypeDouble, "baseline", kOfxParamDoubleTypeYAbsolute, kOfxParamCoordinatesNormalised, 1,
               0.1, 0);
  defineDouble(set, kOfxParamTypeDouble, "amount", kOfxParamDoubleTypePlain, kOfxParamCoordinatesNormalised, 1, 0.5, 0);
  defineDouble(set, kOfxParamTypeDouble2D, "anchor", kOfxParamDoubleTypeXYAbsolute, kOfxParamCoordinatesCanonical, 2,
               3.0, 4.0);
  return kOfxStatOK;
}

static OfxStatus render(OfxImageEffectHandle effect, OfxPropertySetHandle inArgs) {
  struct Picture out;
  double time, cx, cy;
  int window[4], x, y;
  g_props->propGetDouble(inArgs, kOfxPropTime, 0, &time);
  g_props->propGetIntN(inArgs, kOfxImageEffectPropRenderWindow, 4, window);
  g_params->paramGetValueAtTime(param(effect, "centre"), time, &cx, &cy);
  if (fetchPicture(clip(effect, kOfxImageEffectOutputClipName), time, &out) != kOfxStatOK) return kOfxStatFailed;
  for (y = window[1]; y < window[3]; ++y)
    for (x = window[0]; x < window[2]; ++x) {
      float *p = pixelAt(&out, x, y);
      const float on = x <= cx && cx < x + 1 && y <= cy && cy < y + 1 ? 1.0f : 0.0f;
      if (p) setPixel(p, on, on, on, 1.0f);
    }
  releasePicture(&out);
  return kOfxStatOK;
}

static OfxStatus dotMain(const char *action, const void *handle, OfxPropertySetHandle inArgs,
                         OfxPropertySetHandle outArgs) {
  static const char *const contexts[] = {kOfxImageEffectContextGenerator, NULL};
  OfxImageEffectHandle effect = (OfxImageEffectHandle)handle;
  (void)outArgs;
  if (isAction(action, kOfxActionDescribe)) {
    describeEffect(effect, "Dot Probe", contexts);
    return kOfxStatOK;
  }
  if (isAction(action, kOfxImageEffectActionDescribeInContext)) return describeInContext(effect, inArgs);
  if (isAction(action, kOfxImageEffectActionRender)) return render(effect, inArgs);
  return kOfxStatReplyDefault;
}

static OfxPlugin g_plugin = {kOfxImageEffectPluginApi, 1, "com.test.dot", 1, 0, setHost, dotMain};

OfxExport int OfxGetNumberOfPlugins(void) { return 1; }
OfxExport OfxPlugin *OfxGetPlugin(int nth) { return nth == 0 ? &g_plugin : NULL; }
