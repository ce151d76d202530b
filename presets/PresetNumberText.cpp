#include "presets/PresetNumberText.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <system_error>
#include <utility>

namespace preset_text {

std::string formatNumber(double value) {
  // std::to_chars in general format with a precision is defined as printf("%.10g") in the
  // C locale, and never consults the process locale.
  char buffer[64];
  const std::to_chars_result result =
      std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::general, 10);
  return std::string(buffer, result.ptr);
}

std::string formatComponents(const float* components, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    if (i > 0) text += ',';
    text += formatNumber(static_cast<double>(components[i]));
  }
  return text;
}

namespace {

// The text without the white space around it.
std::pair<const char*, const char*> trimmed(const std::string& text) {
  const char* begin = text.c_str();
  const char* end = begin + text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(*begin))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(end[-1]))) --end;
  return {begin, end};
}

}  // namespace

bool parseFiniteNumber(const std::string& text, double& value) {
  const auto [begin, end] = trimmed(text);
  double parsed = 0.0;
  // from_chars reads decimal numbers only and never consults the locale.
  const std::from_chars_result result = std::from_chars(begin, end, parsed, std::chars_format::general);
  if (begin == end || result.ec != std::errc() || result.ptr != end || !std::isfinite(parsed)) return false;
  value = parsed;
  return true;
}

bool parseWholeNumber(const std::string& text, int& value) {
  const auto [begin, end] = trimmed(text);
  int parsed = 0;
  const std::from_chars_result result = std::from_chars(begin, end, parsed, 10);
  if (begin == end || result.ec != std::errc() || result.ptr != end) return false;
  value = parsed;
  return true;
}

}  // namespace preset_text
