/*
 * What the small single-behaviour probe plug-ins share: the suites they fetch, and the
 * float RGBA picture access every one of them renders with. Each probe is written against
 * the C API only, as a plug-in built with the published headers would be.
 */
#ifndef HOST_PROBES_PROBE_COMMON_H
#define HOST_PROBES_PROBE_COMMON_H

#include <string.h>

#include "ofxImageEffect.h"

static const OfxPropertySuiteV1 *g_props;
static const OfxImageEffectSuiteV1 *g_effects;
static const OfxParameterSuiteV1 *g_params;

static inline void setHost(OfxHost *host) {
  g_props = host->fetchSuite(host->host, kOfxPropertySuite, 1);
  g_effects = host->fetchSuite(host->host, kOfxImageEffectSuite, 1);
  g_params = host->fetchSuite(host->host, kOfxParameterSuite, 1);
}

static inline int isAction(const char *action, const char *name) { return strcmp(action, name) == 0; }

static inline OfxPropertySetHandle effectProps(OfxImageEffectHandle effect) {
  OfxPropertySetHandle props = NULL;
  g_effects->getPropertySet(effect, &props);
  return props;
}

static inline OfxParamHandle param(OfxImageEffectHandle effect, const char *name) {
  OfxParamSetHandle set;
  OfxParamHandle p = NULL;
  g_effects->getParamSet(effect, &set);
  g_params->paramGetHandle(set, name, &p, NULL);
  return p;
}

static inline OfxImageClipHandle clip(OfxImageEffectHandle effect, const char *name) {
  OfxImageClipHandle handle = NULL;
  g_effects->clipGetHandle(effect, name, &handle, NULL);
  return handle;
}

/* Sets the label, the float depth and the contexts given (a null-terminated list). */
static inline void describeEffect(OfxImageEffectHandle effect, const char *label, const char *const *contexts) {
  OfxPropertySetHandle props = effectProps(effect);
  int i;
  g_props->propSetString(props, kOfxPropLabel, 0, label);
  g_props->propSetString(props, kOfxImageEffectPropSupportedPixelDepths, 0, kOfxBitDepthFloat);
  for (i = 0; contexts[i] != NULL; ++i)
    g_props->propSetString(props, kOfxImageEffectPropSupportedContexts, i, contexts[i]);
}

/* Defines the clips of the context being described: "Source" (except for a generator) and "Output". */
static inline void defineClips(OfxImageEffectHandle effect, OfxPropertySetHandle inArgs) {
  OfxPropertySetHandle props;
  char *context = NULL;
  g_props->propGetString(inArgs, kOfxImageEffectPropContext, 0, &context);
  if (strcmp(context, kOfxImageEffectContextGenerator) != 0) {
    g_effects->clipDefine(effect, kOfxImageEffectSimpleSourceClipName, &props);
    g_props->propSetString(props, kOfxImageEffectPropSupportedComponents, 0, kOfxImageComponentRGBA);
  }
  g_effects->clipDefine(effect, kOfxImageEffectOutputClipName, &props);
  g_props->propSetString(props, kOfxImageEffectPropSupportedComponents, 0, kOfxImageComponentRGBA);
}

/* A fetched float RGBA picture. */
struct Picture {
  OfxPropertySetHandle handle;
  char *data;
  int bounds[4];
  int rowBytes;
};

static inline OfxStatus fetchPicture(OfxImageClipHandle from, double time, struct Picture *picture) {
  picture->handle = NULL;
  if (from == NULL || g_effects->clipGetImage(from, time, NULL, &picture->handle) != kOfxStatOK) return kOfxStatFailed;
  g_props->propGetPointer(picture->handle, kOfxImagePropData, 0, (void **)&picture->data);
  g_props->propGetIntN(picture->handle, kOfxImagePropBounds, 4, picture->bounds);
  g_props->propGetInt(picture->handle, kOfxImagePropRowBytes, 0, &picture->rowBytes);
  return kOfxStatOK;
}

static inline void releasePicture(struct Picture *picture) {
  if (picture->handle) g_effects->clipReleaseImage(picture->handle);
  picture->handle = NULL;
}

/* The pixel at (x, y), or null outside the picture. */
static inline float *pixelAt(const struct Picture *picture, int x, int y) {
  if (x < picture->bounds[0] || x >= picture->bounds[2] || y < picture->bounds[1] || y >= picture->bounds[3])
    return NULL;
  return (float *)(picture->data + (long)(y - picture->bounds[1]) * picture->rowBytes) + 4 * (x - picture->bounds[0]);
}

static inline void setPixel(float *p, float r, float g, float b, float a) { p[0] = r, p[1] = g, p[2] = b, p[3] = a; }

#endif
