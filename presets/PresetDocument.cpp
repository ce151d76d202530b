/*
 * Reads a preset file through the size-limited regular-file reader and pugixml, and judges whether
 * it loads as a preset. problem reuses read, so both give the same reasons for an unreadable file.
 */
#include "presets/PresetDocument.h"

#include <pugixml.hpp>

#include "presets/RegularFileReader.h"

namespace preset_document {

bool read(const std::string& path, pugi::xml_document& document, std::string& reason) {
  // The bytes are read here rather than by pugixml so that only regular files of preset size
  // are parsed.
  std::string contents;
  if (!regular_file::read(path, contents, regular_file::kMaxPresetFileBytes, &reason)) return false;
  // Checked before parsing, so an empty file gets its own reason instead of a parse error.
  if (contents.empty()) {
    reason = "the file is empty";
    return false;
  }
  const pugi::xml_parse_result parsed = document.load_buffer(contents.data(), contents.size());
  if (!parsed) {
    reason =
        std::string("not an XML document (") + parsed.description() + " at byte " + std::to_string(parsed.offset) + ")";
    return false;
  }
  return true;
}

std::string problem(const std::string& path) {
  pugi::xml_document document;
  std::string reason;
  if (!read(path, document, reason)) return reason;
  const pugi::xml_node preset = document.child("preset");
  if (!preset) return "not a preset (no <preset> root element)";
  // One param with a non-empty name attribute is enough, whatever its type or value text.
  for (const pugi::xml_node param : preset.child("parameters").children("param")) {
    if (*param.attribute("name").value() != '\0') return std::string();
  }
  return "the preset holds no parameter values";
}

}  // namespace preset_document
