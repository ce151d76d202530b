/*
 * Builds the default value of every supported definition parameter and fills a preset's gaps with
 * them. defaultParameterValues walks the parameters in definition order and converts each one by
 * its type text. completedWithDefaults copies the preset's map and adds a default only for names
 * the preset file did not mention.
 */
#include "presets/DefaultParameterValues.h"

#include <cmath>
#include <vector>

namespace {

// Truncation toward zero held inside int's range (NaN gives 0): converting an out-of-range
// double to int would be undefined.
int truncateToInt(double value) {
  // Examples: 3.9 becomes 3 and -3.9 becomes -3. 3e9 and +infinity clamp to 2147483647, and
  // -infinity clamps to the int minimum. NaN is still NaN after std::trunc, so it is caught here.
  const double truncated = std::trunc(value);
  if (std::isnan(truncated)) return 0;
  if (truncated >= 2147483647.0) return 2147483647;
  // The minimum is written as -2147483647 - 1 because the literal 2147483648 does not fit in an
  // int.
  if (truncated <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int>(truncated);
}

// Component i's default, or `missing` when the definition has fewer components.
double componentDefault(const XMLEffectDefinition::ParameterDef& parameter, std::size_t i, double missing) {
  // Components are taken by position. A "color" with only two components gets 0 for blue.
  return i < parameter.components.size() ? parameter.components[i].defaultValue : missing;
}

}  // namespace

std::map<std::string, ParameterValue> defaultParameterValues(const XMLEffectDefinition& definition) {
  std::map<std::string, ParameterValue> values;
  for (const XMLEffectDefinition::ParameterDef& p : definition.getParameters()) {
    const std::string& t = p.type;
    if (t == "double" || t == "float") {
      // operator[] overwrites, so when two parameters share a name, the later one's default wins.
      values[p.name] = ParameterValue(p.defaultValue);
    } else if (t == "int" || t == "choice") {
      // Choices store their option index as an int, converted the same way as "int" parameters.
      values[p.name] = ParameterValue(truncateToInt(p.defaultValue));
    } else if (t == "bool") {
      values[p.name] = ParameterValue(p.defaultBool);
    } else if (t == "vec2") {
      values[p.name] = ParameterValue(componentDefault(p, 0, 0.0), componentDefault(p, 1, 0.0));
    } else if (t == "vec3" || t == "color") {
      values[p.name] =
          ParameterValue(componentDefault(p, 0, 0.0), componentDefault(p, 1, 0.0), componentDefault(p, 2, 0.0));
    } else if (t == "vec4" || t == "color_rgba") {
      values[p.name] = ParameterValue(componentDefault(p, 0, 0.0), componentDefault(p, 1, 0.0),
                                      componentDefault(p, 2, 0.0), componentDefault(p, 3, 1.0));
    } else if (t == "string" || t == "filepath") {
      values[p.name] = ParameterValue(p.defaultString);
    }
  }
  return values;
}

std::map<std::string, ParameterValue> completedWithDefaults(const std::map<std::string, ParameterValue>& values,
                                                            const std::set<std::string>& named,
                                                            const XMLEffectDefinition& definition) {
  std::map<std::string, ParameterValue> completed = values;
  for (const auto& entry : defaultParameterValues(definition)) {
    // insert never replaces an existing key. A name that is absent from `named` but present in
    // `values` keeps the preset's value, and a named name that was refused stays absent.
    if (named.count(entry.first) == 0) completed.insert(entry);
  }
  return completed;
}
