/*
 * An invert written against the C API only, that declares exactly one pixel format per clip, so
 * that the host's depth and component handling is visible in its pixels. Built once per format:
 *   PROBE_ID            the plug-in identifier
 *   PROBE_SOURCE_DEPTH  the Source clip's depth
 *   PROBE_OUTPUT_DEPTH  the Output clip's depth; when it differs from the source's, the probe
 *                       supports multiple clip depths and asks for both in its clip preferences
 *   PROBE_COMPONENTS    the components of both clips (RGBA or Alpha)
 *   PROBE_SHARED_DEPTHS when defined, the probe asks for the two depths without supporting
 *                       multiple clip depths, and expects every clip in the output's depth
 * Colour is inverted (1 - v, in the clip's own integer steps) and alpha kept; an Alpha clip
 * has its alpha inverted. A fetched image of any other format fails the render with
 * kOfxStatErrFormat. What the clip preferences proposed is exported for the tests.
 */
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "ofxImageEffect.h"

#define PROBE_MIXED_DEPTHS (strcmp(PROBE_SOURCE_DEPTH, PROBE_OUTPUT_DEPTH) != 0)
#ifdef PROBE_SHARED_DEPTHS
#define PROBE_MULTIPLE_DEPTHS 0
#define PROBE_GIVEN_SOURCE_DEPTH PROBE_OUTPUT_DEPTH
#else
#define PROBE_MULTIPLE_DEPTHS PROBE_MIXED_DEPTHS
#define PROBE_GIVEN_SOURCE_DEPTH PROBE_SOURCE_DEPTH
#endif

static const OfxPropertySuiteV1 *g_props;
static const OfxImageEffectSuiteV1 *g_effects;

static char g_proposedDepth[64];
static char g_proposedComponents[64];
static int g_renders;

OfxExport const char *depthprobe_proposed_depth(void) { return g_proposedDepth; }
OfxExport const char *depthprobe_proposed_components(void) { return g_proposedComponents; }
OfxExport int depthprobe_renders(void) { return g_renders; }

static void setHost(OfxHost *host) {
  g_props = host->fetchSuite(host->host, kOfxPropertySuite, 1);
  g_effects = host->fetchSuite(host->host, kOfxImageEffectSuite, 1);
}

static OfxStatus describe(OfxImageEffectHandle effect) {
  OfxPropertySetHandle props;
  g_effects->getPropertySet(effect, &props);
  g_props->propSetString(props, kOfxPropLabel, 0, PROBE_ID);
  g_props->propSetString(props, kOfxImageEffectPropSupportedContexts, 0, kOfxImageEffectContextFilter);
  g_props->propSetString(props, kOfxImageEffectPropSupportedPixelDepths, 0, PROBE_SOURCE_DEPTH);
  if (PROBE_MIXED_DEPTHS) {
    g_props->propSetString(props, kOfxImageEffectPropSupportedPixelDepths, 1, PROBE_OUTPUT_DEPTH);
    g_props->propSetInt(props, kOfxImageEffectPropSupportsMultipleClipDepths, 0, PROBE_MULTIPLE_DEPTHS);
  }
  return kOfxStatOK;
}

static OfxStatus describeInContext(OfxImageEffectHandle effect) {
  OfxPropertySetHandle clip;
  g_effects->clipDefine(effect, kOfxImageEffectSimpleSourceClipName, &clip);
  g_props->propSetString(clip, kOfxImageEffectPropSupportedComponents, 0, PROBE_COMPONENTS);
  g_effects->clipDefine(effect, kOfxImageEffectOutputClipName, &clip);
  g_props->propSetString(clip, kOfxImageEffectPropSupportedComponents, 0, PROBE_COMPONENTS);
  return kOfxStatOK;
}

static OfxStatus clipPreferences(OfxPropertySetHandle outArgs) {
  char *depth = NULL, *components = NULL;
  g_props->propGetString(outArgs, "OfxImageClipPropDepth_Source", 0, &depth);
  g_props->propGetString(outArgs, "OfxImageClipPropComponents_Source", 0, &components);
  snprintf(g_proposedDepth, sizeof g_proposedDepth, "%s", depth ? depth : "");
  snprintf(g_proposedComponents, sizeof g_proposedComponents, "%s", components ? components : "");
  if (!PROBE_MIXED_DEPTHS) return kOfxStatReplyDefault;
  g_props->propSetString(outArgs, "OfxImageClipPropDepth_Source", 0, PROBE_SOURCE_DEPTH);
  g_props->propSetString(outArgs, "OfxImageClipPropDepth_Output", 0, PROBE_OUTPUT_DEPTH);
  return kOfxStatOK;
}

/* The largest component value of a depth; 0 for float. */
static double stepsOf(const char *depth) {
  if (strcmp(depth, kOfxBitDepthByte) == 0) return 255.0;
  if (strcmp(depth, kOfxBitDepthShort) == 0) return 65535.0;
  return 0.0;
}

static double readComponent(const char *row, const char *depth, int index) {
  const double steps = stepsOf(depth);
  if (steps == 255.0) return ((const unsigned char *)row)[index] / steps;
  if (steps == 65535.0) return ((const unsigned short *)row)[index] / steps;
  return ((const float *)row)[index];
}

static void writeComponent(char *row, const char *depth, int index, double value) {
  const double steps = stepsOf(depth);
  if (steps == 255.0)
    ((unsigned char *)row)[index] = (unsigned char)lround(value * steps);
  else if (steps == 65535.0)
    ((unsigned short *)row)[index] = (unsigned short)lround(value * steps);
  else
    ((float *)row)[index] = (float)value;
}

static int hasFormat(OfxPropertySetHandle image, const char *wantDepth) {
  char *depth = NULL, *components = NULL;
  g_props->propGetString(image, kOfxImageEffectPropPixelDepth, 0, &depth);
  g_props->propGetString(image, kOfxImageEffectPropComponents, 0, &components);
  return depth && components && strcmp(depth, wantDepth) == 0 && strcmp(components, PROBE_COMPONENTS) == 0;
}

static OfxStatus render(OfxImageEffectHandle effect, OfxPropertySetHandle inArgs) {
  OfxImageClipHandle srcClip, dstClip;
  OfxPropertySetHandle src = NULL, dst = NULL;
  double time;
  int window[4], srcBounds[4], dstBounds[4], srcRowBytes, dstRowBytes, x, y, c;
  const int channels = strcmp(PROBE_COMPONENTS, kOfxImageComponentAlpha) == 0 ? 1 : 4;
  void *srcData, *dstData;
  OfxStatus status = kOfxStatOK;

  g_props->propGetDouble(inArgs, kOfxPropTime, 0, &time);
  g_props->propGetIntN(inArgs, kOfxImageEffectPropRenderWindow, 4, window);
  g_effects->clipGetHandle(effect, kOfxImageEffectSimpleSourceClipName, &srcClip, NULL);
  g_effects->clipGetHandle(effect, kOfxImageEffectOutputClipName, &dstClip, NULL);
  if (g_effects->clipGetImage(dstClip, time, NULL, &dst) != kOfxStatOK) return kOfxStatFailed;
  if (g_effects->clipGetImage(srcClip, time, NULL, &src) != kOfxStatOK) {
    g_effects->clipReleaseImage(dst);
    return kOfxStatFailed;
  }
  if (!hasFormat(src, PROBE_GIVEN_SOURCE_DEPTH) || !hasFormat(dst, PROBE_OUTPUT_DEPTH)) {
    status = kOfxStatErrFormat;
  } else {
    g_props->propGetPointer(src, kOfxImagePropData, 0, &srcData);
    g_props->propGetPointer(dst, kOfxImagePropData, 0, &dstData);
    g_props->propGetIntN(src, kOfxImagePropBounds, 4, srcBounds);
    g_props->propGetIntN(dst, kOfxImagePropBounds, 4, dstBounds);
    g_props->propGetInt(src, kOfxImagePropRowBytes, 0, &srcRowBytes);
    g_props->propGetInt(dst, kOfxImagePropRowBytes, 0, &dstRowBytes);
    for (y = window[1]; y < window[3]; ++y) {
      const char *in = (const char *)srcData + (size_t)(y - srcBounds[1]) * srcRowBytes;
      char *out = (char *)dstData + (size_t)(y - dstBounds[1]) * dstRowBytes;
      for (x = window[0]; x < window[2]; ++x) {
        for (c = 0; c < channels; ++c) {
          const int from = (x - srcBounds[0]) * channels + c, to = (x - dstBounds[0]) * channels + c;
          const double v = readComponent(in, PROBE_GIVEN_SOURCE_DEPTH, from);
          const int isColour = channels == 1 || c < 3;
          writeComponent(out, PROBE_OUTPUT_DEPTH, to, isColour ? 1.0 - v : v);
        }
      }
    }
    ++g_renders;
  }
  g_effects->clipReleaseImage(src);
  g_effects->clipReleaseImage(dst);
  return status;
}

static OfxStatus probeMain(const char *action, const void *handle, OfxPropertySetHandle inArgs,
                           OfxPropertySetHandle outArgs) {
  OfxImageEffectHandle effect = (OfxImageEffectHandle)handle;
  if (strcmp(action, kOfxActionLoad) == 0) return g_props && g_effects ? kOfxStatOK : kOfxStatErrMissingHostFeature;
  if (strcmp(action, kOfxActionDescribe) == 0) return describe(effect);
  if (strcmp(action, kOfxImageEffectActionDescribeInContext) == 0) return describeInContext(effect);
  if (strcmp(action, kOfxImageEffectActionGetClipPreferences) == 0) return clipPreferences(outArgs);
  if (strcmp(action, kOfxImageEffectActionRender) == 0) return render(effect, inArgs);
  return kOfxStatReplyDefault;
}

static OfxPlugin g_plugin = {kOfxImageEffectPluginApi, 1, PROBE_ID, 1, 0, setHost, probeMain};

OfxExport int OfxGetNumberOfPlugins(void) { return 1; }

OfxExport OfxPlugin *OfxGetPlugin(int nth) { return nth == 0 ? &g_plugin : NULL; }
