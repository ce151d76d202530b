#pragma once
// Which property names the OpenFX standard defines on each kind of object a host hands to a
// plug-in. The host checks every name a plug-in sets or reads through the property suite
// against this table and records those the standard does not define there: a plug-in that
// relies on one works here (descriptors accept new names) and then meets hosts built on the
// published standard that answer "unknown property".
//
// The table follows the standard's property lists per object (OpenFX 1.4 with the 1.5 render
// modes). Host extensions, such as the layout hints some hosts honour, are deliberately not in
// it: they are legitimate, but a plug-in should know it uses them.

#include <string>

#include "host/Param.h"

namespace ofxhost {

enum class PropertyHolder {
  Host,              // the host descriptor handed to setHost
  EffectDescriptor,  // the effect in the describe and describe-in-context actions
  EffectInstance,
  ClipDescriptor,
  ClipInstance,
  Image,            // an image fetched from a clip
  ParamSet,         // the parameter set of a descriptor or an instance
  ParamDescriptor,  // a parameter defined in describe-in-context, by its kind
  ParamInstance,    // a parameter of an instance, by its kind
};

const char *propertyHolderName(PropertyHolder holder);

// True when the standard defines `property` on objects of `holder`; for parameters, on
// parameters of `kind`.
bool standardDefines(PropertyHolder holder, const std::string &property, ParamKind kind = ParamKind::Unknown);

// Makes `props` record every name the plug-in uses that the standard does not define on
// objects of `holder` (see PropertySet::nonStandardUses).
void auditAgainstStandard(PropertySet &props, PropertyHolder holder, ParamKind kind = ParamKind::Unknown);

}  // namespace ofxhost
