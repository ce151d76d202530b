/*
 * Maps definition parameter types to slot kinds and numbers the parameters of each kind in
 * definition order, with one counter per kind. Also turns snake_case parameter names into
 * lowerCamelCase identifiers, or an empty string when none results.
 */
#include "gpu/slots/ParameterSlotRule.h"

#include <array>
#include <cctype>

#include "definition/XMLEffectDefinition.h"

namespace gpu {

std::optional<SlotKind> slotKindOfType(const std::string& type) {
  if (type == "double" || type == "float") return SlotKind::Float;
  if (type == "int" || type == "choice") return SlotKind::Int;
  if (type == "bool") return SlotKind::Bool;
  if (type == "vec2") return SlotKind::Vec2;
  if (type == "vec3") return SlotKind::Vec3;
  if (type == "color") return SlotKind::Color;
  if (type == "color_rgba") return SlotKind::ColorRgba;
  return std::nullopt;
}

std::vector<AssignedSlot> assignParameterSlots(const XMLEffectDefinition& definition) {
  // One counter per SlotKind, indexed by the kind's underlying value, which must lie in [0, 7).
  std::array<int, 7> next{};
  std::vector<AssignedSlot> slots;
  for (const XMLEffectDefinition::ParameterDef& parameter : definition.getParameters()) {
    const std::optional<SlotKind> kind = slotKindOfType(parameter.type);
    if (!kind) continue;
    // Parameters whose type has no kind take no index, so float, curve, float gives the indices 0
    // and 1.
    slots.push_back({parameter.name, *kind, next[static_cast<size_t>(*kind)]++});
  }
  return slots;
}

std::string slotAccessorName(const std::string& parameter) {
  std::string name;
  bool upperNext = false;
  for (const char c : parameter) {
    // Underscores are dropped, and one that follows a character capitalises the next one, so
    // "_blur__radius" becomes "blurRadius".
    if (c == '_') {
      upperNext = !name.empty();
      continue;
    }
    if (!std::isalnum(static_cast<unsigned char>(c))) return std::string();
    name += upperNext ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
    upperNext = false;
  }
  // An empty result, or one that starts with a digit once underscores are removed (like "_2d"), is
  // no identifier.
  if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) return std::string();
  return name;
}

}  // namespace gpu
