#pragma once
// Searching text that tests read back (logs, program output).

#include <string>

namespace testsupport {

// How often the needle occurs in the text, counting occurrences that overlap.
int countOccurrences(const std::string& text, const std::string& needle);

inline bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace testsupport
