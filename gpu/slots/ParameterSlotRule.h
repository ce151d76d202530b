#pragma once
// The rule that places parameter values in the AnimatedParameters block, shared by the block
// builder (gpu/KernelParameterBuilders.cpp) and the generator of the named-slot headers
// (ParameterSlotHeader.cpp), so the two cannot disagree.

#include <optional>
#include <string>
#include <vector>

#include "gpu/slots/ParameterSlots.h"

class XMLEffectDefinition;

namespace gpu {

// The kind of slot a definition parameter type takes: "float"/"double" Float, "int"/"choice"
// Int, "bool" Bool, "vec2", "vec3", "color", "color_rgba"; none for every other type (curve,
// string, filepath, pushbutton).
std::optional<SlotKind> slotKindOfType(const std::string& type);

struct AssignedSlot {
  std::string parameter;
  SlotKind kind;
  int index;
};

// The slot of every parameter that takes one, in definition order, as the block builder packs
// them when every parameter has a value: the n-th parameter of a kind gets index n - 1.
std::vector<AssignedSlot> assignParameterSlots(const XMLEffectDefinition& definition);

// The C++ name of a parameter's accessor: snake_case turned into lowerCamelCase
// ("blur_radius" -> "blurRadius"). Empty when the result would not be an identifier.
std::string slotAccessorName(const std::string& parameter);

}  // namespace gpu
