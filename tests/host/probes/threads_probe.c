/*
 * The threads a host gives a plug-in: a filter whose every output pixel is (the multi-thread
 * suite's CPU count, the thread count a multiThread call for "every CPU" (0 threads) ran with,
 * 0, 1).
 */
#include "ProbeCommon.h"

#include "ofxMultiThread.h"

/* Filled by setHostAndThreads. It stays NULL when the host offers no version 1 of the suite, which
   the load action reports as a missing host feature. */
static const OfxMultiThreadSuiteV1 *g_threads;

static void setHostAndThreads(OfxHost *host) {
  setHost(host);
  g_threads = host->fetchSuite(host->host, kOfxMultiThreadSuite, 1);
}

/* Records the thread count the call ran with (every index sees the same). */
static void countThreads(unsigned int index, unsigned int count, void *arg) {
  /* Only index 0 writes, so the threads never store to arg at the same time. */
  if (index == 0) *(unsigned int *)arg = count;
}

static OfxStatus render(OfxImageEffectHandle effect, OfxPropertySetHandle inArgs) {
  struct Picture out;
  double time;
  unsigned int cpus = 0, ran = 0;
  int window[4], x, y;
  /* Both queries run before the image fetch, so a failure leaves nothing to release. With 8 CPUs
     and a call that ran on 8 threads, each pixel becomes (8, 8, 0, 1). */
  if (g_threads->multiThreadNumCPUs(&cpus) != kOfxStatOK) return kOfxStatFailed;
  if (g_threads->multiThread(countThreads, 0, &ran) != kOfxStatOK) return kOfxStatFailed;
  g_props->propGetDouble(inArgs, kOfxPropTime, 0, &time);
  g_props->propGetIntN(inArgs, kOfxImageEffectPropRenderWindow, 4, window);
  if (fetchPicture(clip(effect, kOfxImageEffectOutputClipName), time, &out) != kOfxStatOK) return kOfxStatFailed;
  for (y = window[1]; y < window[3]; ++y)
    for (x = window[0]; x < window[2]; ++x) {
      float *p = pixelAt(&out, x, y);
      if (p) setPixel(p, (float)cpus, (float)ran, 0.0f, 1.0f);
    }
  releasePicture(&out);
  return kOfxStatOK;
}

static OfxStatus threadsMain(const char *action, const void *handle, OfxPropertySetHandle inArgs,
                             OfxPropertySetHandle outArgs) {
  static const char *const contexts[] = {kOfxImageEffectContextFilter, NULL};
  OfxImageEffectHandle effect = (OfxImageEffectHandle)handle;
  (void)outArgs;
  /* Render calls through g_threads without testing it, so a missing suite must stop the plug-in at
     load. */
  if (isAction(action, kOfxActionLoad)) return g_threads ? kOfxStatOK : kOfxStatErrMissingHostFeature;
  if (isAction(action, kOfxActionDescribe)) {
    describeEffect(effect, "Threads Probe", contexts);
    return kOfxStatOK;
  }
  if (isAction(action, kOfxImageEffectActionDescribeInContext)) {
    defineClips(effect, inArgs);
    return kOfxStatOK;
  }
  if (isAction(action, kOfxImageEffectActionRender)) return render(effect, inArgs);
  return kOfxStatReplyDefault;
}

/* The host hands its pointer to setHostAndThreads, which calls setHost and then fetches the thread
   suite. */
static OfxPlugin g_plugin = {kOfxImageEffectPluginApi, 1, PROBE_ID, 1, 0, setHostAndThreads, threadsMain};

OfxExport int OfxGetNumberOfPlugins(void) { return 1; }
OfxExport OfxPlugin *OfxGetPlugin(int nth) { return nth == 0 ? &g_plugin : NULL; }
