// User parameters: common attributes, then what each type reads.
#include "definition/DefinitionDocument.h"
#include "definition/ParameterComponents.h"

using definition_xml::attributeOr;
using definition_xml::requireAttribute;

namespace {

using ParameterDef = XMLEffectDefinition::ParameterDef;

// These types share the numeric range attributes; an int's default is still read as a double.
bool isNumericType(const std::string& type) { return type == "double" || type == "float" || type == "int"; }

// "color_rgba" reads components too, so its host parameter can start at a given colour.
bool hasComponents(const std::string& type) {
  return type == "color" || type == "color_rgba" || type == "vec2" || type == "vec3" || type == "vec4";
}

// Display bounds fall back to the real bounds, which is why min and max are read first. For
// example, min="-1" with no displayMin gives a displayMin of -1.
void readNumericRange(const pugi::xml_node& node, ParameterDef& parameter) {
  parameter.defaultValue = node.attribute("default").as_double(0.0);
  parameter.minValue = node.attribute("min").as_double(0.0);
  parameter.maxValue = node.attribute("max").as_double(1.0);
  parameter.displayMin = node.attribute("displayMin").as_double(parameter.minValue);
  parameter.displayMax = node.attribute("displayMax").as_double(parameter.maxValue);
  parameter.increment = node.attribute("inc").as_double(0.1);
}

// Option labels fall back to their value. requires_input is kept as text and not checked against
// the inputs here.
void readOptions(const pugi::xml_node& node, ParameterDef& parameter) {
  for (const pugi::xml_node optionNode : node.children("option")) {
    XMLEffectDefinition::ParameterOptionDef option;
    option.value = requireAttribute(optionNode, "value", "Option must have a value attribute");
    option.label = attributeOr(optionNode, "label", "");
    if (option.label.empty()) {
      option.label = option.value;
    }
    option.requiredInput = attributeOr(optionNode, "requires_input", "");
    parameter.options.push_back(option);
  }
}

// Picks one branch by exact type text. An unknown type reads only the common attributes and leaves
// the type-specific fields at their defaults.
void readTypeSpecific(const pugi::xml_node& node, ParameterDef& parameter) {
  const std::string& type = parameter.type;
  if (isNumericType(type)) {
    readNumericRange(node, parameter);
  } else if (type == "bool") {
    parameter.defaultBool = node.attribute("default").as_bool(false);
  } else if (type == "choice") {
    // A choice's default is read as a number, not matched against the option value strings.
    parameter.defaultValue = node.attribute("default").as_double(0.0);
    readOptions(node, parameter);
  } else if (type == "string") {
    parameter.defaultString = attributeOr(node, "default", "");
  } else if (type == "filepath") {
    parameter.defaultString = attributeOr(node, "default", "");
    parameter.mustExist = node.attribute("mustexist").as_bool(false);
  } else if (type == "curve") {
    parameter.defaultShape = attributeOr(node, "default_shape", "linear");
    parameter.curveBackground = node.attribute("curve_background").as_int(0);
  } else if (hasComponents(type)) {
    // Colour and vector types get components instead of a range, and a bad number in their lists
    // throws and aborts the document.
    parameter.components = definition_xml::readParameterComponents(node, type);
  }
}

}  // namespace

// Name and type are required for every parameter. Parameters are appended in document order, and
// each name is indexed to its position so identity conditions and process conditions can look it
// up.
void XMLEffectDefinition::readParameters(const pugi::xml_node& parametersNode) {
  for (const pugi::xml_node node : parametersNode.children("parameter")) {
    ParameterDef parameter;
    parameter.name = requireAttribute(node, "name", "Parameter must have a name attribute");
    parameter.type = requireAttribute(node, "type", "Parameter must have a type attribute");
    parameter.label = attributeOr(node, "label", "");
    if (parameter.label.empty()) {
      parameter.label = parameter.name;
    }
    parameter.hint = attributeOr(node, "hint", "");
    parameter.resDependent = attributeOr(node, "res_dependent", "none");
    readTypeSpecific(node, parameter);

    // Indexing after push_back makes size() - 1 the new element's position. A duplicate name keeps
    // both entries in parameters.
    parameters.push_back(parameter);
    // A later parameter of the same name wins the lookup.
    parameterIndex[parameter.name] = parameters.size() - 1;
  }
}
