/*
 * Builds overlay definition records for tests. overlayDef sets the type, the parameter and the
 * "crosshair" style. vectorDef starts from a Vector record with no parameter and adds a direction
 * name, optional centre and magnitude names, and a fixed magnitude. colourDef fills the three
 * channels and marks the colour as set.
 */
#pragma once
// Overlay definition records built in code, the way the definition reader fills them.

#include "definition/XMLEffectDefinition.h"

#include <string>

namespace overlaytest {

using OverlayDef = XMLEffectDefinition::OverlayDef;

inline OverlayDef overlayDef(XMLEffectDefinition::OverlayType type, const std::string& param) {
  OverlayDef def;
  def.type = type;
  def.param = param;
  def.style = "crosshair";
  return def;
}

inline OverlayDef vectorDef(const std::string& direction, const std::string& center = "",
                            const std::string& magnitude = "", float fixedMagnitude = 0.1f) {
  OverlayDef def = overlayDef(XMLEffectDefinition::Vector, "");
  def.direction = direction;
  def.center = center;
  def.magnitude = magnitude;
  // Presumably used when magnitude is empty; the default here is 0.1.
  def.fixedMagnitude = fixedMagnitude;
  return def;
}

inline XMLEffectDefinition::OverlayColorDef colourDef(float r, float g, float b) {
  XMLEffectDefinition::OverlayColorDef colour;
  colour.r = r;
  colour.g = g;
  colour.b = b;
  colour.isSet = true;
  return colour;
}

}  // namespace overlaytest
