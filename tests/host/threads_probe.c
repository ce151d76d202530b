/*
 * A filter written against the C API only that reports the threads the host gives it. Every
 * output pixel is (the multi-thread suite's CPU count, the thread count a multiThread call for
 * "every CPU" (0 threads) ran with, 0, 1).
 */
#include <string.h>

#include "ofxImageEffect.h"
#include "ofxMultiThread.h"

/* Suite tables filled by setHost. Any of them may be NULL if the host lacks that suite, and the
   load action refuses to continue unless all three are set. */
static const OfxPropertySuiteV1 *g_props;
static const OfxImageEffectSuiteV1 *g_effects;
static const OfxMultiThreadSuiteV1 *g_threads;

static void setHost(OfxHost *host) {
  g_props = host->fetchSuite(host->host, kOfxPropertySuite, 1);
  g_effects = host->fetchSuite(host->host, kOfxImageEffectSuite, 1);
  g_threads = host->fetchSuite(host->host, kOfxMultiThreadSuite, 1);
}

/* Declares filter as the only context and float as the only depth; render relies on this when it
   reads the pixels as floats. */
static OfxStatus describe(OfxImageEffectHandle effect) {
  OfxPropertySetHandle props;
  g_effects->getPropertySet(effect, &props);
  g_props->propSetString(props, kOfxPropLabel, 0, PROBE_ID);
  g_props->propSetString(props, kOfxImageEffectPropSupportedContexts, 0, kOfxImageEffectContextFilter);
  g_props->propSetString(props, kOfxImageEffectPropSupportedPixelDepths, 0, kOfxBitDepthFloat);
  return kOfxStatOK;
}

static OfxStatus describeInContext(OfxImageEffectHandle effect) {
  OfxPropertySetHandle clip;
  g_effects->clipDefine(effect, kOfxImageEffectSimpleSourceClipName, &clip);
  g_props->propSetString(clip, kOfxImageEffectPropSupportedComponents, 0, kOfxImageComponentRGBA);
  g_effects->clipDefine(effect, kOfxImageEffectOutputClipName, &clip);
  g_props->propSetString(clip, kOfxImageEffectPropSupportedComponents, 0, kOfxImageComponentRGBA);
  return kOfxStatOK;
}

/* Records the thread count the call ran with (every index sees the same). */
static void countThreads(unsigned int index, unsigned int count, void *arg) {
  /* Only index 0 stores, so the threads never write arg at once. */
  if (index == 0) *(unsigned int *)arg = count;
}

/* Queries the CPU count, runs countThreads across every CPU, then writes both counts into each
   window pixel of the output image. A failure before the image fetch returns with nothing held. */
static OfxStatus render(OfxImageEffectHandle effect, OfxPropertySetHandle inArgs) {
  OfxImageClipHandle dstClip;
  OfxPropertySetHandle dst = NULL;
  double time;
  unsigned int cpus = 0, ran = 0;
  int window[4], bounds[4], rowBytes, x, y;
  void *data;

  if (g_threads->multiThreadNumCPUs(&cpus) != kOfxStatOK) return kOfxStatFailed;
  if (g_threads->multiThread(countThreads, 0, &ran) != kOfxStatOK) return kOfxStatFailed;
  g_props->propGetDouble(inArgs, kOfxPropTime, 0, &time);
  g_props->propGetIntN(inArgs, kOfxImageEffectPropRenderWindow, 4, window);
  g_effects->clipGetHandle(effect, kOfxImageEffectOutputClipName, &dstClip, NULL);
  if (g_effects->clipGetImage(dstClip, time, NULL, &dst) != kOfxStatOK) return kOfxStatFailed;
  g_props->propGetPointer(dst, kOfxImagePropData, 0, &data);
  g_props->propGetIntN(dst, kOfxImagePropBounds, 4, bounds);
  g_props->propGetInt(dst, kOfxImagePropRowBytes, 0, &rowBytes);
  /* Rows lie rowBytes apart, counted from bounds[1], and pixels lie four floats apart, counted
     from bounds[0]. With bounds starting at (0, 0) and rowBytes 64, pixel (2, 3) starts at byte 3
     * 64 + 2 * 16 = 224. */
  for (y = window[1]; y < window[3]; ++y) {
    float *row = (float *)((char *)data + (size_t)(y - bounds[1]) * rowBytes);
    for (x = window[0]; x < window[2]; ++x) {
      float *p = row + (size_t)(x - bounds[0]) * 4;
      /* Four floats per pixel follow from the RGBA components and float depth declared in describe
         and describeInContext. */
      p[0] = (float)cpus, p[1] = (float)ran, p[2] = 0.0f, p[3] = 1.0f;
    }
  }
  g_effects->clipReleaseImage(dst);
  return kOfxStatOK;
}

static OfxStatus probeMain(const char *action, const void *handle, OfxPropertySetHandle inArgs,
                           OfxPropertySetHandle outArgs) {
  OfxImageEffectHandle effect = (OfxImageEffectHandle)handle;
  (void)outArgs;
  /* Load fails when any suite is missing, since describe, describeInContext and render all call
     through these pointers without testing them. */
  if (strcmp(action, kOfxActionLoad) == 0)
    return g_props && g_effects && g_threads ? kOfxStatOK : kOfxStatErrMissingHostFeature;
  if (strcmp(action, kOfxActionDescribe) == 0) return describe(effect);
  if (strcmp(action, kOfxImageEffectActionDescribeInContext) == 0) return describeInContext(effect);
  if (strcmp(action, kOfxImageEffectActionRender) == 0) return render(effect, inArgs);
  /* Every other action gets kOfxStatReplyDefault, leaving it to the host. */
  return kOfxStatReplyDefault;
}

static OfxPlugin g_plugin = {kOfxImageEffectPluginApi, 1, PROBE_ID, 1, 0, setHost, probeMain};

OfxExport int OfxGetNumberOfPlugins(void) { return 1; }

/* Only index 0 names a plug-in, matching the count of 1. */
OfxExport OfxPlugin *OfxGetPlugin(int nth) { return nth == 0 ? &g_plugin : NULL; }
