/*
 * A filter written against the C API only that reports its progress and reads the host's
 * timeline. Built once per version of the progress suite (PROBE_PROGRESS_VERSION 1 or 2, and
 * PROBE_ID). While rendering it starts a progress "Probing frame N" (version 2 with the message
 * id "probe.progress"), updates it in quarters and ends it; it stops early, failing the render,
 * when the host answers that the user asked to stop. Every output pixel is
 * (current time, first time, last time, time after going to the first time) as the timeline
 * suite answers them. The statuses the suites returned are exported for the tests.
 */
#include <stdio.h>
#include <string.h>

#include "ofxImageEffect.h"
#include "ofxProgress.h"
#include "ofxTimeLine.h"

static const OfxPropertySuiteV1 *g_props;
static const OfxImageEffectSuiteV1 *g_effects;
static const OfxTimeLineSuiteV1 *g_timeline;
#if PROBE_PROGRESS_VERSION == 2
static const OfxProgressSuiteV2 *g_progress;
#else
static const OfxProgressSuiteV1 *g_progress;
#endif

static OfxStatus g_updateStatus[4];
static int g_updatesSent;

OfxExport const OfxStatus *progressprobe_update_statuses(void) { return g_updateStatus; }
OfxExport int progressprobe_updates_sent(void) { return g_updatesSent; }

static void setHost(OfxHost *host) {
  g_props = host->fetchSuite(host->host, kOfxPropertySuite, 1);
  g_effects = host->fetchSuite(host->host, kOfxImageEffectSuite, 1);
  g_timeline = host->fetchSuite(host->host, kOfxTimeLineSuite, 1);
  g_progress = host->fetchSuite(host->host, kOfxProgressSuite, PROBE_PROGRESS_VERSION);
}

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

static OfxStatus render(OfxImageEffectHandle effect, OfxPropertySetHandle inArgs) {
  OfxImageClipHandle dstClip;
  OfxPropertySetHandle dst = NULL;
  double time, now = 0.0, first = 0.0, last = 0.0, moved = 0.0;
  int window[4], bounds[4], rowBytes, x, y, i;
  char message[64];
  void *data;

  g_props->propGetDouble(inArgs, kOfxPropTime, 0, &time);
  g_props->propGetIntN(inArgs, kOfxImageEffectPropRenderWindow, 4, window);
  snprintf(message, sizeof message, "Probing frame %g", time);
#if PROBE_PROGRESS_VERSION == 2
  if (g_progress->progressStart(effect, message, "probe.progress") != kOfxStatOK) return kOfxStatFailed;
#else
  if (g_progress->progressStart(effect, message) != kOfxStatOK) return kOfxStatFailed;
#endif
  g_updatesSent = 0;
  for (i = 0; i < 4; ++i) {
    g_updateStatus[i] = g_progress->progressUpdate(effect, 0.25 * (i + 1));
    ++g_updatesSent;
    if (g_updateStatus[i] == kOfxStatReplyNo) {
      g_progress->progressEnd(effect);
      return kOfxStatFailed;
    }
  }
  g_progress->progressEnd(effect);

  if (g_timeline->getTime(effect, &now) != kOfxStatOK || g_timeline->getTimeBounds(effect, &first, &last) != kOfxStatOK)
    return kOfxStatFailed;
  g_timeline->gotoTime(effect, first);
  g_timeline->getTime(effect, &moved);

  g_effects->clipGetHandle(effect, kOfxImageEffectOutputClipName, &dstClip, NULL);
  if (g_effects->clipGetImage(dstClip, time, NULL, &dst) != kOfxStatOK) return kOfxStatFailed;
  g_props->propGetPointer(dst, kOfxImagePropData, 0, &data);
  g_props->propGetIntN(dst, kOfxImagePropBounds, 4, bounds);
  g_props->propGetInt(dst, kOfxImagePropRowBytes, 0, &rowBytes);
  for (y = window[1]; y < window[3]; ++y) {
    float *row = (float *)((char *)data + (size_t)(y - bounds[1]) * rowBytes);
    for (x = window[0]; x < window[2]; ++x) {
      float *p = row + (size_t)(x - bounds[0]) * 4;
      p[0] = (float)now, p[1] = (float)first, p[2] = (float)last, p[3] = (float)moved;
    }
  }
  g_effects->clipReleaseImage(dst);
  return kOfxStatOK;
}

static OfxStatus probeMain(const char *action, const void *handle, OfxPropertySetHandle inArgs,
                           OfxPropertySetHandle outArgs) {
  OfxImageEffectHandle effect = (OfxImageEffectHandle)handle;
  (void)outArgs;
  if (strcmp(action, kOfxActionLoad) == 0)
    return g_props && g_effects && g_timeline && g_progress ? kOfxStatOK : kOfxStatErrMissingHostFeature;
  if (strcmp(action, kOfxActionDescribe) == 0) return describe(effect);
  if (strcmp(action, kOfxImageEffectActionDescribeInContext) == 0) return describeInContext(effect);
  if (strcmp(action, kOfxImageEffectActionRender) == 0) return render(effect, inArgs);
  return kOfxStatReplyDefault;
}

static OfxPlugin g_plugin = {kOfxImageEffectPluginApi, 1, PROBE_ID, 1, 0, setHost, probeMain};

OfxExport int OfxGetNumberOfPlugins(void) { return 1; }

OfxExport OfxPlugin *OfxGetPlugin(int nth) { return nth == 0 ? &g_plugin : NULL; }
