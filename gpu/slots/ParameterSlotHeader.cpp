// Writes the named-slot header of one effect definition (see ParameterSlots.h):
//   eb_parameter_slot_header <definition.xml> <namespace> <output header>
// The output is replaced only when its text changes, so dependants rebuild only then.

#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

#include "definition/XMLEffectDefinition.h"
#include "gpu/slots/ParameterSlotRule.h"

namespace {

struct KindText {
  const char* enumerator;  // gpu::SlotKind::...
  const char* type;        // the accessor's return type
  const char* read;        // printf format of the read, given the index
};

KindText kindText(gpu::SlotKind kind) {
  switch (kind) {
    case gpu::SlotKind::Float:
      return {"Float", "float", "ap.floatValues[%d]"};
    case gpu::SlotKind::Int:
      return {"Int", "int", "ap.intValues[%d]"};
    case gpu::SlotKind::Bool:
      return {"Bool", "bool", "ap.boolValues[%d] != 0"};
    case gpu::SlotKind::Vec2:
      return {"Vec2", "const float*", "ap.vec2Values[%d]"};
    case gpu::SlotKind::Vec3:
      return {"Vec3", "const float*", "ap.vec3Values[%d]"};
    case gpu::SlotKind::Color:
      return {"Color", "const float*", "ap.colorValues[%d]"};
    case gpu::SlotKind::ColorRgba:
      break;
  }
  return {"ColorRgba", "const float*", "ap.rgbaValues[%d]"};
}

std::string format(const char* pattern, int index) {
  char text[64];
  std::snprintf(text, sizeof text, pattern, index);
  return text;
}

std::string fileName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s <definition.xml> <namespace> <output header>\n", argv[0]);
    return 2;
  }
  const std::string input = argv[1];
  const std::string space = argv[2];
  const std::string output = argv[3];
  try {
    const XMLEffectDefinition definition(input);
    std::ostringstream accessors;
    std::ostringstream table;
    std::set<std::string> names;
    for (const gpu::AssignedSlot& slot : gpu::assignParameterSlots(definition)) {
      const std::string name = gpu::slotAccessorName(slot.parameter);
      if (name.empty() || !names.insert(name).second) {
        std::fprintf(stderr, "%s: parameter \"%s\" gives no distinct C++ name for its slot\n", input.c_str(),
                     slot.parameter.c_str());
        return 1;
      }
      const KindText text = kindText(slot.kind);
      accessors << "// \"" << slot.parameter << "\"\n"
                << "EB_HOST_DEVICE EB_FORCEINLINE " << text.type << " " << name
                << "(const AnimatedParameters& ap) { return " << format(text.read, slot.index) << "; }\n";
      table << "    {\"" << slot.parameter << "\", gpu::SlotKind::" << text.enumerator << ", " << slot.index << "},\n";
    }
    std::ostringstream header;
    header << "// Generated from " << fileName(input) << " by eb_parameter_slots; do not edit.\n"
           << "#pragma once\n\n"
           << "#include \"gpu/slots/ParameterSlots.h\"\n\n"
           << "namespace " << space << " {\nnamespace slots {\n\n"
           << accessors.str() << "\n"
           << "// Every slot above, in definition order.\n"
           << "inline constexpr gpu::NamedSlot all[] = {\n"
           << table.str() << "};\n\n"
           << "}  // namespace slots\n}  // namespace " << space << "\n";

    std::ifstream existing(output, std::ios::binary);
    const std::string before((std::istreambuf_iterator<char>(existing)), std::istreambuf_iterator<char>());
    if (before == header.str()) return 0;
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    out << header.str();
    return out.good() ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", input.c_str(), e.what());
    return 1;
  }
}
