// Reading preset files: every rule of the reader and the messages it logs.
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "presets/PresetManager.h"
#include "presets/RegularFileReader.h"
#include "tests/presets/PresetTestSupport.h"

using namespace presettest;

namespace {

// Wraps the given param lines in a complete document whose meta names Edge Bleed at version 1.0.
// Parameters come after meta, as the writer puts them.
std::string presetWith(const std::string& params) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<preset>\n"
         "\t<meta><effect>Edge Bleed</effect><version>1.0</version>"
         "<created>2024-03-05T14:07:09</created></meta>\n"
         "\t<parameters>\n" +
         params +
         "\t</parameters>\n"
         "</preset>\n";
}

// The value goes into the attribute as given, with no escaping, so callers pass text that is
// already escaped, such as "&amp;".
std::string param(const std::string& name, const std::string& type, const std::string& value) {
  return "\t\t<param name=\"" + name + "\" type=\"" + type + "\" value=\"" + value + "\" />\n";
}

// The expected value of one entry, compared by kind and payload.
struct Expected {
  // Compared against getType, so the kind names the stored representation: float parameters read
  // back as "double".
  std::string kind;  // ParameterValue::getType()
  // A scalar, an int or a bool (as 1 or 0) goes in a. Vector components go in a to d in order, and
  // unused ones stay 0.
  double a = 0, b = 0, c = 0, d = 0;
  std::string text;
};

// A float or double parameter is expected to come back as kind "double".
Expected number(double v) { return {"double", v, 0, 0, 0, ""}; }
Expected integer(int v) { return {"int", static_cast<double>(v), 0, 0, 0, ""}; }
Expected boolean(bool v) { return {"bool", v ? 1.0 : 0.0, 0, 0, 0, ""}; }
// The kind is chosen by component count: 2 gives vec2, 3 gives vec3, and anything else gives vec4.
Expected vec(int n, double a, double b, double c = 0, double d = 0) {
  return {n == 2 ? "vec2" : n == 3 ? "vec3" : "vec4", a, b, c, d, ""};
}
Expected text(const std::string& t) { return {"string", 0, 0, 0, 0, t}; }

// Checks the kind first, then the payload that belongs to that kind. A failed ASSERT here returns
// only from this helper, so the calling test keeps running and later checks still report.
void expectValue(const ParameterValue& value, const Expected& expected, const std::string& name) {
  SCOPED_TRACE(name);
  // Fatal on a mismatch, so no accessor is called on a value of the wrong kind.
  ASSERT_EQ(value.getType(), expected.kind);
  if (expected.kind == "double") {
    // EXPECT_DOUBLE_EQ allows a few ULPs of difference rather than demanding bit equality.
    EXPECT_DOUBLE_EQ(value.asDouble(), expected.a);
  }
  if (expected.kind == "int") {
    EXPECT_EQ(value.asInt(), static_cast<int>(expected.a));
  }
  if (expected.kind == "bool") {
    EXPECT_EQ(value.asBool(), expected.a != 0.0);
  }
  if (expected.kind == "string") {
    EXPECT_EQ(value.asString(), expected.text);
  }
  // Vector components are read back as floats and compared with the expected values cast to float.
  // This way 0.1 in a vec2 matches the single-precision value that was stored.
  float x = 0, y = 0, z = 0, w = 0;
  if (expected.kind == "vec2") {
    value.asVec2(x, y);
    EXPECT_FLOAT_EQ(x, static_cast<float>(expected.a));
    EXPECT_FLOAT_EQ(y, static_cast<float>(expected.b));
  }
  if (expected.kind == "vec3") {
    value.asVec3(x, y, z);
    EXPECT_FLOAT_EQ(x, static_cast<float>(expected.a));
    EXPECT_FLOAT_EQ(y, static_cast<float>(expected.b));
    EXPECT_FLOAT_EQ(z, static_cast<float>(expected.c));
  }
  if (expected.kind == "vec4") {
    value.asVec4(x, y, z, w);
    EXPECT_FLOAT_EQ(x, static_cast<float>(expected.a));
    EXPECT_FLOAT_EQ(y, static_cast<float>(expected.b));
    EXPECT_FLOAT_EQ(z, static_cast<float>(expected.c));
    EXPECT_FLOAT_EQ(w, static_cast<float>(expected.d));
  }
}

// One param element: read as the expected value, or left out (with or without a message).
struct ParamCase {
  // The generated test name.
  const char* label;
  std::string type;
  std::string value;
  // Whether "p" must appear in the returned map.
  bool read;
  Expected expected;
  // Compared against the tail of the refusal message. An empty kind means no refusal line is
  // allowed at all.
  std::string kind;  // what the logged refusal says the text is not; empty for no message
};

// The endings of the refusal messages. Vector types prefix kNumbers with their component count,
// giving for example "2 finite numbers separated by commas".
const std::string kNumber = "a complete finite number";
const std::string kWhole = "a whole number";
const std::string kNumbers = "finite numbers separated by commas";

class PresetParamReadTest : public ::testing::TestWithParam<ParamCase> {
 protected:
  ScopedHome home;
  LogCapture log;
};

}  // namespace

// Each case writes "p" with the case's type and value text, loads the file without a definition,
// and checks the map and the log.
TEST_P(PresetParamReadTest, ConvertsTheValueTextByType) {
  const ParamCase& c = GetParam();
  const std::string path = home.path() + "/case.xml";
  // A neighbour parameter shows that one bad entry never stops the rest.
  writeFile(path, presetWith(param("p", c.type, c.value) + param("other", "int", "5")));
  std::string effect, version;
  // No definition is passed, so only the value text is checked, never a range.
  const auto values = PresetManager::loadPreset(path, effect, version);

  // "other" must be read whatever happens to "p".
  ASSERT_EQ(values.count("other"), 1u);
  expectValue(values.at("other"), integer(5), "other");
  EXPECT_EQ(values.count("p"), c.read ? 1u : 0u);
  if (c.read && values.count("p")) expectValue(values.at("p"), c.expected, "p");

  // Every refusal of a param starts with this prefix, so any other refusal line would also be
  // counted here.
  const auto refusals = log.linesStartingWith("[ERROR] Preset " + path + ": parameter");
  if (c.kind.empty()) {
    EXPECT_TRUE(refusals.empty());
  } else {
    ASSERT_EQ(refusals.size(), 1u);
    // The message quotes the raw value text from the attribute and names the kind of text the type
    // wanted.
    EXPECT_EQ(refusals[0],
              "[ERROR] Preset " + path + ": parameter 'p' left unchanged - '" + c.value + "' is not " + c.kind);
  }
  // The count in the loaded line equals the number of returned entries, so a refused entry is not
  // counted.
  EXPECT_TRUE(log.contains("[INFO] Preset loaded: " + path + " (" + std::to_string(values.size()) + " parameters)"));
}

// Blanks around a number are accepted, but any text after it is refused, as are hex, nan, inf and
// 1e999 (outside the double range). Ints refuse decimals, hex, exponent form and 99999999999,
// which exceeds a 32-bit int. Bools accept only lowercase true and false, 1 and 0. Vectors need
// exactly their component count with no empty piece, though blanks around each piece are allowed.
// Entities in strings are decoded. An unknown type, or a type spelled with a different case, is
// dropped without a message.
INSTANTIATE_TEST_SUITE_P(
    Rules, PresetParamReadTest,
    ::testing::Values(ParamCase{"float", "float", "0.5", true, number(0.5), ""},
                      ParamCase{"double", "double", "1e+12", true, number(1e12), ""},
                      ParamCase{"blanks_around", "float", "  0.25 ", true, number(0.25), ""},
                      ParamCase{"negative", "float", "-3", true, number(-3), ""},
                      ParamCase{"text_after_the_number", "float", "0.3abc", false, {}, kNumber},
                      ParamCase{"blanks_and_text_after", "float", "  1.5abc", false, {}, kNumber},
                      ParamCase{"hexadecimal", "float", "0x10", false, {}, kNumber},
                      ParamCase{"not_a_number", "float", "nan", false, {}, kNumber},
                      ParamCase{"infinity", "double", "inf", false, {}, kNumber},
                      ParamCase{"float_no_number", "float", "hello", false, {}, kNumber},
                      ParamCase{"float_empty", "float", "", false, {}, kNumber},
                      ParamCase{"float_out_of_range", "float", "1e999", false, {}, kNumber},
                      ParamCase{"int", "int", "-7", true, integer(-7), ""},
                      ParamCase{"int_from_decimal", "int", "12.7", false, {}, kWhole},
                      ParamCase{"int_hexadecimal", "int", "0x10", false, {}, kWhole},
                      ParamCase{"choice", "choice", "2", true, integer(2), ""},
                      ParamCase{"choice_in_exponent_form", "choice", "1e5", false, {}, kWhole},
                      ParamCase{"int_no_number", "int", "x1", false, {}, kWhole},
                      ParamCase{"int_out_of_range", "choice", "99999999999", false, {}, kWhole},
                      ParamCase{"bool_true", "bool", "true", true, boolean(true), ""},
                      ParamCase{"bool_one", "bool", "1", true, boolean(true), ""},
                      ParamCase{"bool_zero", "bool", "0", true, boolean(false), ""},
                      ParamCase{"bool_false", "bool", "false", true, boolean(false), ""},
                      ParamCase{"bool_upper", "bool", "TRUE", false, {}, "true, false, 1 or 0"},
                      ParamCase{"bool_yes", "bool", "yes", false, {}, "true, false, 1 or 0"},
                      ParamCase{"vec2", "vec2", "0.1,0.25", true, vec(2, 0.1, 0.25), ""},
                      ParamCase{"vec2_extra_pieces", "vec2", "1,2,3", false, {}, "2 " + kNumbers},
                      ParamCase{"vec2_too_few", "vec2", "1", false, {}, "2 " + kNumbers},
                      ParamCase{"vec2_bad_piece", "vec2", "1,abc", false, {}, "2 " + kNumbers},
                      ParamCase{"vec2_nan_piece", "vec2", "1,nan", false, {}, "2 " + kNumbers},
                      ParamCase{"vec3_too_few", "vec3", "1,2", false, {}, "3 " + kNumbers},
                      ParamCase{"vec3_extra_pieces", "vec3", "1,2,3,4", false, {}, "3 " + kNumbers},
                      ParamCase{"vec3_empty_piece", "vec3", "1,,3", false, {}, "3 " + kNumbers},
                      ParamCase{"vec3_trailing_comma", "vec3", "1,2,", false, {}, "3 " + kNumbers},
                      ParamCase{"color", "color", " 1, 0.5 ,0", true, vec(3, 1, 0.5, 0), ""},
                      ParamCase{"vec4", "vec4", "1,2,3,4", true, vec(4, 1, 2, 3, 4), ""},
                      ParamCase{"color_rgba", "color_rgba", "0.25,0.5,0.75,1", true, vec(4, 0.25, 0.5, 0.75, 1), ""},
                      ParamCase{"vec4_too_few", "color_rgba", "1,2,3", false, {}, "4 " + kNumbers},
                      ParamCase{"string", "string", "Soft, edge &amp; more", true, text("Soft, edge & more"), ""},
                      ParamCase{"filepath", "filepath", "/a b/c.exr", true, text("/a b/c.exr"), ""},
                      ParamCase{"unknown_type", "curve", "1", false, {}, ""},
                      ParamCase{"type_is_case_sensitive", "Float", "1", false, {}, ""}),
    [](const ::testing::TestParamInfo<ParamCase>& info) { return std::string(info.param.label); });

namespace {

// Values of the right kind but outside the range of the definition's parameter.
struct RangeCase {
  // The generated test name.
  const char* label;
  std::string name;  // a parameter of kRangeDefinition
  std::string type;
  std::string value;
  bool read;
  // Printed in the refusal as "min to max".
  std::string range;  // the range the refusal names; empty when read
};

// threshold allows 0 to 1 and count allows -5 to 5. mode has three options, so its range is 0 to
// 2, taken from the option count. centre has a range for each component. tint declares no min or
// max.
const char* const kRangeDefinition =
    "<parameter name=\"threshold\" type=\"float\" default=\"0.5\" min=\"0\" max=\"1\"/>\n"
    "<parameter name=\"count\" type=\"int\" default=\"1\" min=\"-5\" max=\"5\"/>\n"
    "<parameter name=\"mode\" type=\"choice\" default=\"0\">"
    "<option value=\"0\" label=\"A\"/><option value=\"1\" label=\"B\"/><option value=\"2\" label=\"C\"/>"
    "</parameter>\n"
    "<parameter name=\"centre\" type=\"vec2\"><component name=\"x\" default=\"0\" min=\"-10\" max=\"10\"/>"
    "<component name=\"y\" default=\"0\" min=\"0\" max=\"2\"/></parameter>\n"
    "<parameter name=\"tint\" type=\"color\" default=\"1,1,1\"/>\n";

class PresetRangeTest : public ::testing::TestWithParam<RangeCase> {
 protected:
  ScopedHome home;
  LogCapture log;
};

}  // namespace

// This time the definition is passed, which adds a range check after the text has converted. A
// name the definition lacks, such as "neighbour", is still read.
TEST_P(PresetRangeTest, ValuesOutsideTheParametersRangeAreLeftOut) {
  const RangeCase& c = GetParam();
  const auto definition = makeDefinition(kRangeDefinition);
  const std::string path = home.path() + "/range.xml";
  writeFile(path, presetWith(param(c.name, c.type, c.value) + param("neighbour", "int", "2")));
  std::string effect, version;
  const auto values = PresetManager::loadPreset(path, effect, version, definition.get());
  EXPECT_EQ(values.count("neighbour"), 1u);  // the other values still apply
  EXPECT_EQ(values.count(c.name), c.read ? 1u : 0u);
  const auto refusals = log.linesStartingWith("[ERROR] Preset " + path + ": parameter");
  if (c.read) {
    EXPECT_TRUE(refusals.empty());
  } else {
    ASSERT_EQ(refusals.size(), 1u);
    // Unlike a text refusal, this message names the range rather than the kind of text.
    EXPECT_EQ(refusals[0], "[ERROR] Preset " + path + ": parameter '" + c.name + "' left unchanged - '" + c.value +
                               "' is outside its range " + c.range);
  }
}

// Both ends are inclusive: 1 for threshold, -5 for count and -10,2 for centre are all read. For a
// vector, each component is checked against its own range, so "0,3" is refused for y with "0 to
// 2". A colour without min and max takes 4 and -1, and a name not in the definition skips the
// range check.
INSTANTIATE_TEST_SUITE_P(Ranges, PresetRangeTest,
                         ::testing::Values(RangeCase{"float_inside", "threshold", "float", "1", true, ""},
                                           RangeCase{"float_above", "threshold", "float", "1.5", false, "0 to 1"},
                                           RangeCase{"float_below", "threshold", "float", "-0.001", false, "0 to 1"},
                                           RangeCase{"int_at_the_low_end", "count", "int", "-5", true, ""},
                                           RangeCase{"int_above", "count", "int", "6", false, "-5 to 5"},
                                           RangeCase{"choice_last_option", "mode", "choice", "2", true, ""},
                                           RangeCase{"choice_past_the_options", "mode", "choice", "3", false, "0 to 2"},
                                           RangeCase{"choice_negative", "mode", "choice", "-1", false, "0 to 2"},
                                           RangeCase{"vector_inside", "centre", "vec2", "-10,2", true, ""},
                                           RangeCase{"vector_second_component_outside", "centre", "vec2", "0,3", false,
                                                     "0 to 2"},
                                           RangeCase{"colour_has_no_range", "tint", "color", "4,0,-1", true, ""},
                                           RangeCase{"not_in_the_definition", "other", "float", "99", true, ""}),
                         [](const ::testing::TestParamInfo<RangeCase>& info) { return std::string(info.param.label); });

namespace {

// effect and version start as sentinel texts, so each test can see whether loadPreset wrote them.
class PresetReadTest : public ::testing::Test {
 protected:
  // Writes the contents to the fixture's path and loads them without a definition.
  std::map<std::string, ParameterValue> load(const std::string& contents) {
    writeFile(path, contents);
    return PresetManager::loadPreset(path, effect, version);
  }

  ScopedHome home;
  LogCapture log;
  // Members are initialized in declaration order, so home must stay declared before path for
  // home.path() to be usable here.
  std::string path = home.path() + "/preset.xml";
  std::string effect = "unchanged effect";
  std::string version = "unchanged version";
};

}  // namespace

// A full meta section sets both outputs.
TEST_F(PresetReadTest, MetaFillsTheOutputs) {
  const auto values = load(presetWith(param("threshold", "float", "0.5")));
  EXPECT_EQ(effect, "Edge Bleed");
  EXPECT_EQ(version, "1.0");
  EXPECT_EQ(values.size(), 1u);
}

// With no meta element the outputs keep their earlier contents, and the parameters are still read.
TEST_F(PresetReadTest, MissingMetaLeavesTheOutputsAndReadsTheParameters) {
  const auto values = load("<preset><parameters>" + param("threshold", "float", "0.5") + param("mode", "choice", "1") +
                           "</parameters></preset>");
  EXPECT_EQ(effect, "unchanged effect");
  EXPECT_EQ(version, "unchanged version");
  ASSERT_EQ(values.size(), 2u);
  expectValue(values.at("threshold"), number(0.5), "threshold");
  expectValue(values.at("mode"), integer(1), "mode");
}

// A meta element without children still sets both outputs, here to empty text, unlike a missing
// meta.
TEST_F(PresetReadTest, MetaWithoutChildrenGivesEmptyTexts) {
  load("<preset><meta/><parameters/></preset>");
  EXPECT_EQ(effect, "");
  EXPECT_EQ(version, "");
}

// The second entry replaces the first even though its type differs, so the result is an int.
TEST_F(PresetReadTest, LaterDuplicateWins) {
  const auto values = load(presetWith(param("threshold", "float", "0.25") + param("threshold", "int", "3")));
  ASSERT_EQ(values.size(), 1u);
  expectValue(values.at("threshold"), integer(3), "threshold");
}

// A param with an empty or missing name, or with no type, is skipped, and so is an element not
// named param. A missing value attribute on a string param reads as empty text, so no_value is the
// only entry kept.
TEST_F(PresetReadTest, EmptyNamesMissingAttributesAndOtherElementsAreSkipped) {
  const auto values = load(presetWith(param("", "float", "1") +
                                      "\t\t<param type=\"float\" value=\"1\" />\n"
                                      "\t\t<param name=\"no_type\" value=\"1\" />\n"
                                      "\t\t<param name=\"no_value\" type=\"string\" />\n"
                                      "\t\t<parameter name=\"wrong_element\" type=\"float\" value=\"1\" />\n"));
  ASSERT_EQ(values.size(), 1u);
  expectValue(values.at("no_value"), text(""), "no_value");
  EXPECT_TRUE(log.contains("[INFO] Preset loaded: " + path + " (1 parameters)"));
}

// A file without a parameters element still loads and fills the meta outputs; it just yields no
// values.
TEST_F(PresetReadTest, MissingParametersElementGivesAnEmptyMap) {
  const auto values = load("<preset><meta><effect>E</effect></meta></preset>");
  EXPECT_TRUE(values.empty());
  EXPECT_EQ(effect, "E");
  EXPECT_TRUE(log.contains("[INFO] Preset loaded: " + path + " (0 parameters)"));
}

// Entities and numeric character references are decoded in attribute values, names included. A
// leading tab in the value must still read as 2.5, and CDATA text is taken literally. meta comes
// after parameters here, so the order of the sections does not matter.
TEST_F(PresetReadTest, EntitiesCdataAndLineEndsAreDecoded) {
  const auto values = load(
      "<preset><parameters>"
      "<param name=\"a&amp;b\" type=\"string\" value=\"x&#x41;&lt;\"/>"
      "<param name=\"c\" type=\"float\" value=\"\t2.5\"/>"
      "</parameters><meta><effect><![CDATA[Edge <Bleed>]]></effect></meta></preset>");
  ASSERT_EQ(values.size(), 2u);
  expectValue(values.at("a&b"), text("xA<"), "a&b");
  expectValue(values.at("c"), number(2.5), "c");
  EXPECT_EQ(effect, "Edge <Bleed>");
}

// A contents of "<missing>" means no file is written.
struct BrokenFileCase {
  const char* label;
  std::string contents;  // nullptr-like "<missing>" means no file at all
  const char* message;
};

class PresetBrokenFileTest : public ::testing::TestWithParam<BrokenFileCase> {
 protected:
  ScopedHome home;
  LogCapture log;
};

// Every broken file yields an empty map, leaves both outputs untouched, logs its error line ending
// in the path, and logs no loaded line.
TEST_P(PresetBrokenFileTest, GivesAnEmptyMapAndLogsWhy) {
  const BrokenFileCase& c = GetParam();
  const std::string path = home.path() + "/broken.xml";
  if (c.contents != "<missing>") writeFile(path, c.contents);
  std::string effect = "kept", version = "kept";
  EXPECT_TRUE(PresetManager::loadPreset(path, effect, version).empty());
  EXPECT_EQ(effect, "kept");
  EXPECT_EQ(version, "kept");
  EXPECT_TRUE(log.contains(std::string("[ERROR] ") + c.message + path)) << c.label;
  EXPECT_TRUE(log.linesStartingWith("[INFO] Preset loaded").empty());
}

// truncated cuts a valid document at 120 characters, leaving open elements. Only a well-formed
// file whose root is not preset gets the distinct "no <preset> root" message.
INSTANTIATE_TEST_SUITE_P(
    Files, PresetBrokenFileTest,
    ::testing::Values(BrokenFileCase{"missing", "<missing>", "Failed to load preset file: "},
                      BrokenFileCase{"empty", "", "Failed to load preset file: "},
                      BrokenFileCase{"no_element", "<?xml version=\"1.0\"?>\n<!-- only a comment -->\n",
                                     "Failed to load preset file: "},
                      BrokenFileCase{"malformed", "<preset><parameters></preset>", "Failed to load preset file: "},
                      BrokenFileCase{"truncated", presetWith(param("a", "float", "1")).substr(0, 120),
                                     "Failed to load preset file: "},
                      BrokenFileCase{"other_root", "<settings><parameters/></settings>",
                                     "Invalid preset file (no <preset> root): "}),
    [](const ::testing::TestParamInfo<BrokenFileCase>& info) { return std::string(info.param.label); });

// A directory is refused with the same message as an unreadable file, even though its name ends in
// ".xml".
TEST_F(PresetReadTest, AFolderIsNotAPreset) {
  const std::string folder = home.path() + "/folder.xml";
  ASSERT_TRUE(PresetManager::createDirectoryRecursive(folder));
  EXPECT_TRUE(PresetManager::loadPreset(folder, effect, version).empty());
  EXPECT_TRUE(log.contains("[ERROR] Failed to load preset file: " + folder));
}

// Saves one parameter of every type with the definition and reads the file back without one.
// Scalars are written with enough digits that 0.1 and -2.5e-6 come back as the same doubles. The
// string carries a comma, tab, newline, markup characters and quotes, all of which must come back
// unchanged.
TEST_F(PresetReadTest, SavedValuesReadBackWithTheirKinds) {
  const auto definition = makeDefinition(
      "<parameter name=\"f\" type=\"float\"/>\n<parameter name=\"d\" type=\"double\"/>\n"
      "<parameter name=\"i\" type=\"int\"/>\n<parameter name=\"ch\" type=\"choice\">"
      "<option value=\"a\"/></parameter>\n<parameter name=\"b\" type=\"bool\"/>\n"
      "<parameter name=\"v2\" type=\"vec2\"/>\n<parameter name=\"v3\" type=\"vec3\"/>\n"
      "<parameter name=\"col\" type=\"color\"/>\n<parameter name=\"rgba\" type=\"color_rgba\"/>\n"
      "<parameter name=\"v4\" type=\"vec4\"/>\n<parameter name=\"s\" type=\"string\"/>\n"
      "<parameter name=\"fp\" type=\"filepath\"/>\n<parameter name=\"cv\" type=\"curve\"/>\n");
  const std::map<std::string, ParameterValue> saved = {{"f", ParameterValue(0.1)},
                                                       {"d", ParameterValue(-2.5e-6)},
                                                       {"i", ParameterValue(-12)},
                                                       {"ch", ParameterValue(1)},
                                                       {"b", ParameterValue(true)},
                                                       {"v2", ParameterValue(0.1, 0.25)},
                                                       {"v3", ParameterValue(1.0, 2.0, 3.0)},
                                                       {"col", ParameterValue(0.5, 0.25, 0.125)},
                                                       {"rgba", ParameterValue(0.1, 0.2, 0.3, 0.4)},
                                                       {"v4", ParameterValue(4.0, 3.0, 2.0, 1.0)},
                                                       {"s", ParameterValue("hello,\t<world> &\n\"you\"")},
                                                       {"fp", ParameterValue("/tmp/a b.exr")},
                                                       {"cv", ParameterValue(1.0)}};
  ASSERT_TRUE(PresetManager::savePreset(path, "Edge Bleed", "1.0", saved, *definition));
  const auto values = PresetManager::loadPreset(path, effect, version);
  EXPECT_EQ(effect, "Edge Bleed");
  EXPECT_EQ(version, "1.0");
  ASSERT_EQ(values.size(), 12u);  // the curve is written with an empty text and not read back
  EXPECT_EQ(values.count("cv"), 0u);
  expectValue(values.at("f"), number(0.1), "f");
  expectValue(values.at("d"), number(-2.5e-6), "d");
  expectValue(values.at("i"), integer(-12), "i");
  expectValue(values.at("ch"), integer(1), "ch");
  expectValue(values.at("b"), boolean(true), "b");
  expectValue(values.at("v2"), vec(2, 0.1, 0.25), "v2");
  expectValue(values.at("v3"), vec(3, 1, 2, 3), "v3");
  expectValue(values.at("col"), vec(3, 0.5, 0.25, 0.125), "col");
  expectValue(values.at("rgba"), vec(4, 0.1, 0.2, 0.3, 0.4), "rgba");
  expectValue(values.at("v4"), vec(4, 4, 3, 2, 1), "v4");
  expectValue(values.at("s"), text("hello,\t<world> &\n\"you\""), "s");
  expectValue(values.at("fp"), text("/tmp/a b.exr"), "fp");
}

// Opening a FIFO for reading normally waits for a writer, and this test makes sure loadPreset
// returns instead.
TEST_F(PresetReadTest, AFifoIsRefusedWithoutWaitingForAWriter) {
  const std::string fifo = home.path() + "/pipe.xml";
  // 0600 gives the owner read and write access, which is all the child needs.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Read in a child process so that a reader which blocks on the FIFO fails the test
  // instead of hanging it.
  const pid_t child = fork();
  // fork returns -1 on failure, and then no child exists to wait for.
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::string e, v;
    // _exit skips atexit handlers and static destructors, so the child's copy of the process does
    // not run gtest's teardown a second time. Exit code 0 means the map came back empty.
    _exit(PresetManager::loadPreset(fifo, e, v).empty() ? 0 : 1);
  }
  int status = 0;
  bool exited = false;
  // Polls every 10 ms for up to 500 tries, about five seconds, before the child is treated as
  // blocked.
  for (int waited = 0; waited < 500 && !exited; ++waited) {
    exited = waitpid(child, &status, WNOHANG) == child;
    if (!exited) usleep(10000);
  }
  if (!exited) {
    // The blocked child is killed and then reaped, so it neither lingers nor stays a zombie.
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    FAIL() << "loading a FIFO blocked";
  }
  // A child ended by a signal, for example a crash, fails here rather than being read as an exit
  // code.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(PresetReadTest, AFileTooLargeForAPresetIsRefused) {
  const std::string big = home.path() + "/big.xml";
  writeFile(big, presetWith(param("a", "float", "1")));
  // Sparse: the size is past the limit without writing the bytes.
  ASSERT_EQ(truncate(big.c_str(), static_cast<off_t>(regular_file::kMaxPresetFileBytes) + 1), 0);
  // The oversized file is refused with the general load error, just like an unreadable one.
  EXPECT_TRUE(PresetManager::loadPreset(big, effect, version).empty());
  EXPECT_TRUE(log.contains("[ERROR] Failed to load preset file: " + big));

  // regular_file::read takes a byte limit as its last argument. The limit is inclusive: 10 bytes
  // pass with a limit of 10 but fail with 9.
  std::string contents = "unchanged";
  writeFile(big, "0123456789");
  EXPECT_TRUE(regular_file::read(big, contents, 10));
  EXPECT_EQ(contents, "0123456789");
  contents = "unchanged";
  EXPECT_FALSE(regular_file::read(big, contents, 9));
  // A refused read leaves the output string exactly as it was.
  EXPECT_EQ(contents, "unchanged");
  // The two-argument form reads with the default limit and fails on a path that does not exist.
  EXPECT_FALSE(regular_file::read(home.path() + "/missing", contents));
}
