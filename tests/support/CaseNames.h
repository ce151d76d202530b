#pragma once
// Readable names for the cases of parameterised suites. GoogleTest accepts only letters, digits
// and underscores in a case name, and refuses duplicates; these helpers turn a case's own data
// (a label, numbers) into such a name, so every case is named by what it tests and keeps that
// name from build to build.

#include <gtest/gtest.h>

#include <string>

namespace testsupport {

// Letters and digits are kept; every other run of characters becomes one '_', with none at
// either end. Text with no letter or digit at all becomes "empty".
std::string caseName(const std::string& text);

// A number as a name part, to ten significant digits: "3", "2_2", "minus0_5", "0_001".
std::string numberName(double value);

// Name generator for case structs with a `name` member.
struct NameField {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return caseName(info.param.name);
  }
};

}  // namespace testsupport
