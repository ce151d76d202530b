/*
 * Turns free text and numbers into parameterised case names made only of letters, digits and
 * underscores.
 */
#include "tests/support/CaseNames.h"

#include <cctype>
#include <cstdio>

namespace testsupport {

std::string caseName(const std::string& text) {
  std::string name;
  bool gap = false;
  for (const char c : text) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      // An underscore is added only between kept characters, so runs at either end leave no
      // underscore.
      if (gap && !name.empty()) name += '_';
      name += c;
      gap = false;
    } else {
      gap = true;
    }
  }
  return name.empty() ? "empty" : name;
}

std::string numberName(double value) {
  char text[64];
  // Only the magnitude is printed; the sign becomes a "minus" prefix, and in an exponent '-'
  // becomes 'm' and '+' becomes 'p', so 1e-20 gives "1em20".
  std::snprintf(text, sizeof text, "%.10g", value < 0 ? -value : value);
  std::string name = value < 0 ? "minus" : "";
  for (const char* c = text; *c != '\0'; ++c) name += (*c == '.' ? '_' : (*c == '-' ? 'm' : (*c == '+' ? 'p' : *c)));
  return name;
}

}  // namespace testsupport
