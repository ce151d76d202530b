#pragma once
// Named parameter slots: how a kernel body reads one parameter of its effect's definition from
// the AnimatedParameters block.
//
// The processor packs parameter values by kind, in definition order (ParameterSlotRule.h): the
// first float parameter takes floatValues[0], the second floatValues[1], the first choice or
// int parameter intValues[0], and so on. The build turns each effect's definition document
// into a header of accessors named after its parameters (eb_parameter_slots in slots.cmake):
//
//   const float radius = edge_bleed::slots::blurRadius(ap);
//
// so a body never spells a slot number, and inserting a parameter in the definition moves
// every accessor with it. The generated header also lists its slots (`all`) for the tests that
// hold the accessors against the definition.

#include "gpu/KernelParameters.h"
#include "gpu/runtime/DeviceTypes.h"

namespace gpu {

// The array of AnimatedParameters a parameter's value lands in.
enum class SlotKind : int { Float, Int, Bool, Vec2, Vec3, Color, ColorRgba };

// One generated accessor: the parameter's name in the definition, its kind and its index.
struct NamedSlot {
  const char* parameter;
  SlotKind kind;
  int index;
};

}  // namespace gpu
