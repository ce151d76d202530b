/*
 * Two plug-ins in one bundle, told apart by colour: "com.test.pair.first" (filter context)
 * multiplies its source by red, "com.test.pair.second" by green in the filter context and,
 * in the generator context, fills its frame with green.
 */
#include "ProbeCommon.h"

/* Reads the render time and window from inArgs and the instance's context from its properties. The
   generator context paints every reachable output pixel with colour, and any other context
   multiplies each source channel by the matching colour channel: source (0.5, 0.4, 0.2, 1) times
   red (1, 0, 0, 1) gives (0.5, 0, 0, 1). */
static OfxStatus render(OfxImageEffectHandle effect, OfxPropertySetHandle inArgs, const float colour[4]) {
  struct Picture out, src;
  double time;
  char *context = NULL;
  int window[4], x, y, generator;
  g_props->propGetDouble(inArgs, kOfxPropTime, 0, &time);
  g_props->propGetIntN(inArgs, kOfxImageEffectPropRenderWindow, 4, window);
  g_props->propGetString(effectProps(effect), kOfxImageEffectPropContext, 0, &context);
  generator = strcmp(context, kOfxImageEffectContextGenerator) == 0;
  if (fetchPicture(clip(effect, kOfxImageEffectOutputClipName), time, &out) != kOfxStatOK) return kOfxStatFailed;
  /* The source is fetched only outside the generator context, and only then released at the end.
     If that fetch fails, the output image already held is released before failing. */
  if (!generator && fetchPicture(clip(effect, kOfxImageEffectSimpleSourceClipName), time, &src) != kOfxStatOK) {
    releasePicture(&out);
    return kOfxStatFailed;
  }
  /* The window holds x1, y1, x2, y2 with exclusive upper ends, so {0, 0, 2, 1} visits (0,0) and
     (1,0). */
  for (y = window[1]; y < window[3]; ++y)
    for (x = window[0]; x < window[2]; ++x) {
      float *p = pixelAt(&out, x, y);
      const float *s = generator ? NULL : pixelAt(&src, x, y);
      /* A pixel for which pixelAt gives NULL is skipped. In the filter path, a NULL source pixel
         leaves the output pixel unwritten. */
      if (p == NULL) continue;
      if (generator)
        setPixel(p, colour[0], colour[1], colour[2], colour[3]);
      else if (s)
        setPixel(p, s[0] * colour[0], s[1] * colour[1], s[2] * colour[2], s[3] * colour[3]);
    }
  if (!generator) releasePicture(&src);
  releasePicture(&out);
  return kOfxStatOK;
}

/* Both entry points go through here and differ only in label, contexts and colour. Actions not
   listed get kOfxStatReplyDefault, leaving them to the host. */
static OfxStatus pairMain(const char *action, OfxImageEffectHandle effect, OfxPropertySetHandle inArgs,
                          const char *label, const char *const *contexts, const float colour[4]) {
  if (isAction(action, kOfxActionDescribe)) {
    describeEffect(effect, label, contexts);
    return kOfxStatOK;
  }
  if (isAction(action, kOfxImageEffectActionDescribeInContext)) {
    defineClips(effect, inArgs);
    return kOfxStatOK;
  }
  if (isAction(action, kOfxImageEffectActionRender)) return render(effect, inArgs, colour);
  return kOfxStatReplyDefault;
}

static OfxStatus firstMain(const char *action, const void *handle, OfxPropertySetHandle inArgs,
                           OfxPropertySetHandle outArgs) {
  static const char *const contexts[] = {kOfxImageEffectContextFilter, NULL};
  static const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
  (void)outArgs;
  return pairMain(action, (OfxImageEffectHandle)handle, inArgs, "First", contexts, red);
}

static OfxStatus secondMain(const char *action, const void *handle, OfxPropertySetHandle inArgs,
                            OfxPropertySetHandle outArgs) {
  static const char *const contexts[] = {kOfxImageEffectContextGenerator, kOfxImageEffectContextFilter, NULL};
  static const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
  (void)outArgs;
  return pairMain(action, (OfxImageEffectHandle)handle, inArgs, "Second", contexts, green);
}

static OfxPlugin g_plugins[] = {
    {kOfxImageEffectPluginApi, 1, "com.test.pair.first", 1, 0, setHost, firstMain},
    {kOfxImageEffectPluginApi, 1, "com.test.pair.second", 1, 0, setHost, secondMain},
};

OfxExport int OfxGetNumberOfPlugins(void) { return 2; }
/* Indexes outside 0 and 1 get NULL; the bound 2 must match both g_plugins and
   OfxGetNumberOfPlugins. */
OfxExport OfxPlugin *OfxGetPlugin(int nth) { return nth >= 0 && nth < 2 ? &g_plugins[nth] : NULL; }
