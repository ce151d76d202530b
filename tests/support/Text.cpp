/*
 * Counts each position where the needle starts, overlaps included ("aa" occurs twice in "aaa"); an
 * empty needle counts 0.
 */
#include "tests/support/Text.h"

namespace testsupport {

int countOccurrences(const std::string& text, const std::string& needle) {
  if (needle.empty()) return 0;
  int count = 0;
  for (std::string::size_type at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++count;
  return count;
}

}  // namespace testsupport
