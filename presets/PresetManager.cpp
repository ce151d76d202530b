/*
 * Writes and reads preset files. Saving walks the definition's parameters in order and writes one
 * param element per collected value, with its type from getTypeString and its text from valueText.
 * The document is serialised into memory and then handed to atomic_file::replaceFile. Loading
 * reads the file with preset_document::read and converts each param's text with readValue. It
 * drops values outside the definition's ranges via rangeLeft, logs each rejected value and keeps
 * the rest. Number text in both directions goes through preset_text.
 */
#include "presets/PresetManager.h"

#include <ctime>
#include <pugixml.hpp>

#include "plugin/Logger.h"
#include "presets/AtomicFileWriter.h"
#include "presets/PresetNumberText.h"
#include "presets/PresetDocument.h"

namespace {

// Collects pugixml's serialisation in memory so it can be written through the atomic
// replace instead of straight into the target file.
class StringWriter : public pugi::xml_writer {
 public:
  // pugixml may deliver the document in several pieces; each one is appended in order.
  void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
  std::string text;
};

// Controls of the framework that may appear in a definition but are never part of a look.
bool isPresetControl(const XMLEffectDefinition::ParameterDef& parameter) {
  // Any pushbutton is skipped too, whatever its name.
  return parameter.name == "preset_file" || parameter.name == "load_preset" || parameter.name == "save_preset" ||
         parameter.type == "pushbutton";
}

// How many numbers the value text of a vector type must hold; 0 for other types.
int componentCountOf(const std::string& presetType) {
  // Accepts both the spellings written on save (vec3, vec4) and the definition's names (color,
  // color_rgba).
  if (presetType == "vec2") return 2;
  if (presetType == "vec3" || presetType == "color") return 3;
  if (presetType == "vec4" || presetType == "color_rgba") return 4;
  return 0;
}

// Read sets the value. loadPreset skips UnknownType silently, and it logs and skips NotOfItsKind.
enum class ReadOutcome { Read, UnknownType, NotOfItsKind };

// Converts one param element's value text by its type. A text that is not exactly a value of
// the type (a complete finite number, a whole number, true/false/1/0, as many numbers as the
// vector has) is NotOfItsKind; a type presets do not hold is UnknownType.
ReadOutcome readValue(const std::string& type, const std::string& text, ParameterValue& value) {
  if (type == "float" || type == "double") {
    double number = 0.0;
    if (!preset_text::parseFiniteNumber(text, number)) return ReadOutcome::NotOfItsKind;
    value = ParameterValue(number);
    return ReadOutcome::Read;
  }
  if (type == "int" || type == "choice") {
    int number = 0;
    if (!preset_text::parseWholeNumber(text, number)) return ReadOutcome::NotOfItsKind;
    value = ParameterValue(number);
    return ReadOutcome::Read;
  }
  if (type == "bool") {
    // Case-sensitive: "True" or "yes" is NotOfItsKind.
    if (text != "true" && text != "false" && text != "1" && text != "0") return ReadOutcome::NotOfItsKind;
    value = ParameterValue(text == "true" || text == "1");
    return ReadOutcome::Read;
  }
  // Any text, the empty one included, is a valid string value.
  if (type == "string" || type == "filepath") {
    value = ParameterValue(text);
    return ReadOutcome::Read;
  }
  const int count = componentCountOf(type);
  if (count == 0) return ReadOutcome::UnknownType;
  // Split keeping a trailing empty piece, so "1,2," has three pieces.
  std::vector<std::string> pieces = PresetManager::splitString(text, ',');
  if (!text.empty() && text.back() == ',') pieces.emplace_back();
  // Example: the vec3 text "0.5,1,2" gives three pieces, matching the count, and each must then
  // parse as a finite number. "0.5,1" or "0.5,x,2" is NotOfItsKind.
  if (static_cast<int>(pieces.size()) != count) return ReadOutcome::NotOfItsKind;
  // Sized for the largest count, 4.
  double c[4] = {0.0, 0.0, 0.0, 0.0};
  for (int i = 0; i < count; ++i) {
    if (!preset_text::parseFiniteNumber(pieces[i], c[i])) return ReadOutcome::NotOfItsKind;
  }
  if (count == 2) {
    value = ParameterValue(c[0], c[1]);
  } else if (count == 3) {
    value = ParameterValue(c[0], c[1], c[2]);
  } else {
    value = ParameterValue(c[0], c[1], c[2], c[3]);
  }
  return ReadOutcome::Read;
}

// What a value text of the type must be, for the log.
const char* kindText(const std::string& type) {
  if (type == "int" || type == "choice") return "a whole number";
  if (type == "bool") return "true, false, 1 or 0";
  if (type == "vec2") return "2 finite numbers separated by commas";
  if (type == "vec3" || type == "color") return "3 finite numbers separated by commas";
  if (type == "vec4" || type == "color_rgba") return "4 finite numbers separated by commas";
  // Covers float and double, and is also the text for any other type.
  return "a complete finite number";
}

// The range a value must lie in, per component.
struct Range {
  // Both bounds are inclusive: rangeLeft rejects only values strictly below low or above high.
  double low;
  double high;
};

// The ranges of the parameter as the plug-in gives them to the host; none for kinds the host
// does not limit (colours, booleans, strings).
std::vector<Range> rangesOf(const XMLEffectDefinition::ParameterDef& parameter) {
  const std::string& t = parameter.type;
  // Whole numbers are checked against the same double limits as floating ones.
  if (t == "double" || t == "float" || t == "int") return {{parameter.minValue, parameter.maxValue}};
  if (t == "choice") {
    if (parameter.options.empty()) return {};
    // A choice value is an option index: three options give the range 0 to 2. An empty options
    // list sets no limit.
    return {{0.0, static_cast<double>(parameter.options.size() - 1)}};
  }
  if (t == "vec2" || t == "vec3") {
    std::vector<Range> ranges;
    // Components are matched by name per axis, and vec2 stops after y. If several components share
    // an axis name, the last one wins.
    for (const char* axis : {"x", "y", "z"}) {
      if (t == "vec2" && std::string(axis) == "z") break;
      Range range{0.0, 1.0};  // a missing component has the range 0..1
      for (const auto& component : parameter.components) {
        if (component.name == axis) range = {component.minValue, component.maxValue};
      }
      ranges.push_back(range);
    }
    return ranges;
  }
  return {};
}

// The value's numbers, in component order.
std::vector<double> numbersOf(const ParameterValue& value, std::size_t count) {
  float c[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  // count comes from rangesOf: 1 for scalars and choices, 2 or 3 for vectors. Vector components
  // are read through single precision.
  if (count == 1) return {value.asDouble()};
  if (count == 2) value.asVec2(c[0], c[1]);
  if (count == 3) value.asVec3(c[0], c[1], c[2]);
  return std::vector<double>(c, c + count);
}

// The first range the value leaves, or null.
const Range* rangeLeft(const XMLEffectDefinition::ParameterDef& parameter, const ParameterValue& value,
                       std::vector<Range>& ranges) {
  // ranges is filled in the caller's vector so that the returned pointer into it stays valid after
  // this function returns.
  ranges = rangesOf(parameter);
  if (ranges.empty()) return nullptr;
  const std::vector<double> numbers = numbersOf(value, ranges.size());
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    if (numbers[i] < ranges[i].low || numbers[i] > ranges[i].high) return &ranges[i];
  }
  return nullptr;
}

const XMLEffectDefinition::ParameterDef* findParameter(const XMLEffectDefinition* definition, const std::string& name) {
  // Without a definition nothing is found, so loadPreset applies no range checks.
  if (definition == nullptr) return nullptr;
  for (const XMLEffectDefinition::ParameterDef& parameter : definition->getParameters()) {
    if (parameter.name == name) return &parameter;
  }
  return nullptr;
}

// A value text as it goes into the log: at most 80 characters.
std::string shown(const std::string& text) { return text.size() <= 80 ? text : text.substr(0, 77) + "..."; }

}  // namespace

std::string PresetManager::getTypeString(const std::string& definitionType) {
  // Only these three are renamed for the file. The other types keep their definition name.
  if (definitionType == "double") return "float";
  if (definitionType == "color") return "vec3";
  if (definitionType == "color_rgba") return "vec4";
  return definitionType;
}

std::string PresetManager::valueText(const std::string& definitionType, const ParameterValue& value) {
  const std::string& t = definitionType;
  if (t == "float" || t == "double") return preset_text::formatNumber(value.asDouble());
  if (t == "int" || t == "choice") return std::to_string(value.asInt());
  if (t == "bool") return value.asBool() ? "true" : "false";
  if (t == "string" || t == "filepath") return value.asString();
  // Vector components pass through float, so they are saved with single precision.
  float c[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  if (t == "vec2") {
    value.asVec2(c[0], c[1]);
    return preset_text::formatComponents(c, 2);
  }
  if (t == "vec3" || t == "color") {
    value.asVec3(c[0], c[1], c[2]);
    return preset_text::formatComponents(c, 3);
  }
  if (t == "vec4" || t == "color_rgba") {
    value.asVec4(c[0], c[1], c[2], c[3]);
    return preset_text::formatComponents(c, 4);
  }
  // An unhandled type gives empty text. buildPresetDocument still writes the element, and
  // loadPreset later skips it as UnknownType.
  return std::string();
}

std::string PresetManager::buildPresetDocument(const std::string& effectName, const std::string& effectVersion,
                                               const std::string& created,
                                               const std::map<std::string, ParameterValue>& values,
                                               const XMLEffectDefinition& definition) {
  pugi::xml_document document;
  // The XML declaration comes first, with version and encoding attributes.
  pugi::xml_node declaration = document.append_child(pugi::node_declaration);
  declaration.append_attribute("version") = "1.0";
  declaration.append_attribute("encoding") = "UTF-8";

  pugi::xml_node preset = document.append_child("preset");
  pugi::xml_node meta = preset.append_child("meta");
  meta.append_child("effect").text().set(effectName.c_str());
  meta.append_child("version").text().set(effectVersion.c_str());
  meta.append_child("created").text().set(created.c_str());

  pugi::xml_node parameters = preset.append_child("parameters");
  // Elements follow the definition's order, not the map's order. Values with no definition entry
  // are never written.
  for (const XMLEffectDefinition::ParameterDef& parameter : definition.getParameters()) {
    if (isPresetControl(parameter)) continue;
    const auto entry = values.find(parameter.name);
    if (entry == values.end()) continue;
    pugi::xml_node param = parameters.append_child("param");
    param.append_attribute("name") = parameter.name.c_str();
    param.append_attribute("type") = getTypeString(parameter.type).c_str();
    param.append_attribute("value") = valueText(parameter.type, entry->second).c_str();
  }

  StringWriter writer;
  // Indented with tabs; pugixml picks the output encoding.
  document.save(writer, "\t", pugi::format_indent, pugi::encoding_auto);
  return writer.text;
}

bool PresetManager::savePreset(const std::string& filePath, const std::string& effectName,
                               const std::string& effectVersion, const std::map<std::string, ParameterValue>& values,
                               const XMLEffectDefinition& definition) {
  Logger& log = Logger::getInstance();
  // Either slash counts as a separator. A path with none skips folder creation entirely.
  const std::size_t separator = filePath.find_last_of("/\\");
  if (separator != std::string::npos) {
    // A path directly under the root keeps "/" as its folder.
    const std::string folder = separator == 0 ? std::string("/") : filePath.substr(0, separator);
    if (!createDirectoryRecursive(folder)) {
      log.logMessage(LOG_ERROR, "Failed to create preset directory: %s", folder.c_str());
      return false;
    }
  }

  const std::string document =
      buildPresetDocument(effectName, effectVersion, getCurrentTimestamp(), values, definition);
  std::string error;
  // On failure the detail text goes only to the debug log.
  if (!atomic_file::replaceFile(filePath, document, error)) {
    log.logMessage(LOG_ERROR, "Failed to save preset: %s", filePath.c_str());
    log.logMessage(LOG_DEBUG, "Preset write failed at %s", error.c_str());
    return false;
  }
  log.logMessage(LOG_INFO, "Preset saved: %s", filePath.c_str());
  return true;
}

std::map<std::string, ParameterValue> PresetManager::loadPreset(const std::string& filePath, std::string& effectName,
                                                                std::string& effectVersion,
                                                                const XMLEffectDefinition* definition,
                                                                std::set<std::string>* named) {
  Logger& log = Logger::getInstance();
  std::map<std::string, ParameterValue> result;

  pugi::xml_document document;
  std::string unreadable;
  // An unreadable file gives an empty map, as does a missing root. Outside the log, callers cannot
  // tell these from a preset whose values were all rejected.
  if (!preset_document::read(filePath, document, unreadable)) {
    log.logMessage(LOG_ERROR, "Failed to load preset file: %s", filePath.c_str());
    return result;
  }
  const pugi::xml_node preset = document.child("preset");
  if (!preset) {
    log.logMessage(LOG_ERROR, "Invalid preset file (no <preset> root): %s", filePath.c_str());
    return result;
  }
  // Without <meta>, effectName and effectVersion keep what the caller passed in. With it, a
  // missing child gives empty text.
  if (const pugi::xml_node meta = preset.child("meta")) {
    effectName = meta.child("effect").text().get();
    effectVersion = meta.child("version").text().get();
  }

  for (const pugi::xml_node param : preset.child("parameters").children("param")) {
    const std::string name = param.attribute("name").value();
    const std::string type = param.attribute("type").value();
    const std::string text = param.attribute("value").value();
    if (name.empty()) continue;
    // Records every named element, including ones rejected below for type, text or range.
    if (named != nullptr) named->insert(name);
    ParameterValue value;
    const ReadOutcome outcome = readValue(type, text, value);
    if (outcome == ReadOutcome::UnknownType) continue;
    if (outcome == ReadOutcome::NotOfItsKind) {
      log.logMessage(LOG_ERROR, "Preset %s: parameter '%s' left unchanged - '%s' is not %s", filePath.c_str(),
                     name.c_str(), shown(text).c_str(), kindText(type));
      continue;
    }
    // Range checks use the definition's type and limits, not the type attribute written in the
    // file.
    if (const XMLEffectDefinition::ParameterDef* parameter = findParameter(definition, name)) {
      std::vector<Range> ranges;
      if (const Range* left = rangeLeft(*parameter, value, ranges)) {
        log.logMessage(LOG_ERROR, "Preset %s: parameter '%s' left unchanged - '%s' is outside its range %s to %s",
                       filePath.c_str(), name.c_str(), shown(text).c_str(),
                       preset_text::formatNumber(left->low).c_str(), preset_text::formatNumber(left->high).c_str());
        continue;
      }
    }
    // A later element with the same name replaces an earlier accepted one. A later rejected one
    // leaves the earlier value in place.
    result[name] = value;
  }

  log.logMessage(LOG_INFO, "Preset loaded: %s (%zu parameters)", filePath.c_str(), result.size());
  return result;
}

std::string PresetManager::getCurrentTimestamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // The reentrant form: presets may be saved from several instances' threads at once.
  if (localtime_r(&now, &local) == nullptr) return std::string();
  char buffer[32];
  // Local time without a zone offset, 19 characters, so the 32-byte buffer is enough. If strftime
  // returns 0, the result is empty.
  const std::size_t length = std::strftime(buffer, sizeof(buffer), "%Y-%m-%dT%H:%M:%S", &local);
  return std::string(buffer, length);
}
