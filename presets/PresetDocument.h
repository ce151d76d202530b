#pragma once

#include <string>

namespace pugi {
class xml_document;
}

// Reading a preset file as an XML document, and saying why a file cannot be loaded as a
// preset: one reading rule for the preset controls and for hosts that apply presets by name.
namespace preset_document {

// Reads `path` into `document`: a regular file of preset size (RegularFileReader.h), parsed with
// pugixml's default options and encoding detection. False with `reason` when it cannot be read
// or parsed.
bool read(const std::string& path, pugi::xml_document& document, std::string& reason);

// Why the file at `path` cannot be loaded as a preset; "" when it reads as one: a <preset> root
// holding at least one parameter value. Values a definition refuses (not of their kind, out of
// range) are not judged here; the loader logs each of them.
std::string problem(const std::string& path);

}  // namespace preset_document
