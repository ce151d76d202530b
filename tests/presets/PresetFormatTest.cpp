// The preset file format: the document byte for byte, the type and value texts, numbers.
#include <gtest/gtest.h>

#include <regex>

#include "presets/PresetManager.h"
#include "presets/PresetNumberText.h"
#include "tests/presets/PresetTestSupport.h"
#include "tests/support/CaseNames.h"

using namespace presettest;

namespace {

// The exact text buildPresetDocument must produce for the Edge Bleed defaults: an XML declaration,
// tab indentation, meta before parameters, and each param self-closed with a space before "/>".
// Numbers are written in their shortest form, so 0.5 stays "0.5" and 0.0 and 1.0 become "0" and
// "1". The params follow the definition's order (mode, threshold, max_distance, ...), not the name
// order of the value map.
const char* const kDefaultPresetDocument =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<preset>\n"
    "\t<meta>\n"
    "\t\t<effect>Edge Bleed</effect>\n"
    "\t\t<version>1.0</version>\n"
    "\t\t<created>2024-03-05T14:07:09</created>\n"
    "\t</meta>\n"
    "\t<parameters>\n"
    "\t\t<param name=\"mode\" type=\"choice\" value=\"0\" />\n"
    "\t\t<param name=\"threshold\" type=\"float\" value=\"0.5\" />\n"
    "\t\t<param name=\"max_distance\" type=\"float\" value=\"0\" />\n"
    "\t\t<param name=\"preserve_inside\" type=\"bool\" value=\"true\" />\n"
    "\t\t<param name=\"blur_radius\" type=\"float\" value=\"1\" />\n"
    "\t\t<param name=\"output_mode\" type=\"choice\" value=\"0\" />\n"
    "\t</parameters>\n"
    "</preset>\n";

// The default values as the instance collects them (the map is ordered by name, the file
// by the definition).
std::map<std::string, ParameterValue> edgeBleedDefaults() {
  // Choices are given as ints and floats as doubles. The map iterates as blur_radius,
  // max_distance, mode, output_mode, preserve_inside, threshold, which differs from the document's
  // order, so a match shows the writer walks the definition rather than the map.
  return {{"mode", ParameterValue(0)},           {"threshold", ParameterValue(0.5)},
          {"max_distance", ParameterValue(0.0)}, {"preserve_inside", ParameterValue(true)},
          {"blur_radius", ParameterValue(1.0)},  {"output_mode", ParameterValue(0)}};
}

// gtest builds a fresh fixture for each test, so each test gets its own ScopedHome and LogCapture;
// log.contains in a test only sees lines from that test.
class PresetFormatTest : public ::testing::Test {
 protected:
  ScopedHome home;
  LogCapture log;
};

}  // namespace

// The creation time is passed in rather than read from the clock, which makes the whole document
// fixed and lets it be compared byte for byte.
TEST_F(PresetFormatTest, DefaultValuesGiveTheExactDocument) {
  const auto definition = makeEdgeBleedDefinition();
  EXPECT_EQ(
      PresetManager::buildPresetDocument("Edge Bleed", "1.0", "2024-03-05T14:07:09", edgeBleedDefaults(), *definition),
      kDefaultPresetDocument);
}

// savePreset stamps the current time itself. The test reads the clock just before and just after
// the save, checks the written stamp lies between them, and then swaps in the fixed stamp so the
// rest of the file can be compared exactly.
TEST_F(PresetFormatTest, SavedFileIsTheDocumentWithTheSavingTime) {
  const auto definition = makeEdgeBleedDefinition();
  const std::string path = PresetManager::getUserPresetDirectory("Edge Bleed") + "/Defaults.xml";
  const std::string before = PresetManager::getCurrentTimestamp();
  ASSERT_TRUE(PresetManager::savePreset(path, "Edge Bleed", "1.0", edgeBleedDefaults(), *definition));
  const std::string after = PresetManager::getCurrentTimestamp();

  std::string contents = readFile(path);
  std::smatch created;
  // Group 1 captures only a stamp of the fixed 19-character form YYYY-MM-DDTHH:MM:SS, so a stamp
  // of another shape makes the search fail rather than compare.
  const std::regex createdLine("<created>([0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2})</created>");
  ASSERT_TRUE(std::regex_search(contents, created, createdLine)) << contents;
  // Fixed-width texts compare in time order.
  EXPECT_LE(before, created[1].str());
  EXPECT_GE(after, created[1].str());
  // Only the captured stamp is replaced; any other byte that differs from the default document
  // still fails the comparison below.
  contents.replace(created.position(1), created.length(1), "2024-03-05T14:07:09");
  EXPECT_EQ(contents, kDefaultPresetDocument);
  EXPECT_TRUE(log.contains("[INFO] Preset saved: " + path));
}

// preset_file and save_preset are string parameters, and strings are written elsewhere (see
// MarkupCharactersAreEscaped), so leaving them out is a rule about these controls, not about their
// type. The two pushbuttons are left out too, and not_in_map has a definition but no value.
TEST_F(PresetFormatTest, ControlsButtonsAndUnknownValuesAreNotWritten) {
  const auto definition = makeDefinition(
      "<parameter name=\"preset_file\" type=\"string\"/>\n"
      "<parameter name=\"load_preset\" type=\"pushbutton\"/>\n"
      "<parameter name=\"save_preset\" type=\"string\"/>\n"
      "<parameter name=\"reset_view\" type=\"pushbutton\"/>\n"
      "<parameter name=\"threshold\" type=\"float\" default=\"0.5\"/>\n"
      "<parameter name=\"not_in_map\" type=\"float\"/>\n");
  // "unknown" has a value but no definition entry, so it has no place in a document that follows
  // the definition.
  const std::map<std::string, ParameterValue> values = {
      {"preset_file", ParameterValue("x")}, {"load_preset", ParameterValue(true)}, {"save_preset", ParameterValue("y")},
      {"reset_view", ParameterValue(true)}, {"threshold", ParameterValue(0.25)},   {"unknown", ParameterValue(3)}};
  const std::string document = PresetManager::buildPresetDocument("Edge Bleed", "1.0", "T", values, *definition);
  // Matching the whole parameters block proves threshold is the only param written, and that 0.25
  // is written as "0.25".
  EXPECT_NE(document.find("\t<parameters>\n"
                          "\t\t<param name=\"threshold\" type=\"float\" value=\"0.25\" />\n"
                          "\t</parameters>\n"),
            std::string::npos)
      << document;
  // Each name must be absent from the whole document, meta included, not just from the parameters
  // block.
  for (const char* absent : {"preset_file", "load_preset", "save_preset", "reset_view", "not_in_map", "unknown"}) {
    EXPECT_EQ(document.find(absent), std::string::npos) << absent;
  }
}

// With no parameters to write, the block collapses to a self-closed "<parameters />" instead of an
// empty open and close pair.
TEST_F(PresetFormatTest, NoParametersGiveAnEmptyParametersElement) {
  const auto definition = makeDefinition("");
  EXPECT_EQ(PresetManager::buildPresetDocument("E", "2", "T", {}, *definition),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<preset>\n"
            "\t<meta>\n"
            "\t\t<effect>E</effect>\n"
            "\t\t<version>2</version>\n"
            "\t\t<created>T</created>\n"
            "\t</meta>\n"
            "\t<parameters />\n"
            "</preset>\n");
}

// Escaping applies to element text (the effect name) and to attribute values (the param value)
// alike.
TEST_F(PresetFormatTest, MarkupCharactersAreEscaped) {
  const auto definition = makeDefinition("<parameter name=\"label\" type=\"string\"/>\n");
  const std::string document = PresetManager::buildPresetDocument(
      "A & B <x>", "1.0", "T", {{"label", ParameterValue("say \"hi\" & <bye>")}}, *definition);
  // In element text, & becomes &amp;, < becomes &lt; and > becomes &gt;.
  EXPECT_NE(document.find("<effect>A &amp; B &lt;x&gt;</effect>"), std::string::npos) << document;
  // '>' needs no escape inside an attribute value.
  EXPECT_NE(document.find("value=\"say &quot;hi&quot; &amp; &lt;bye>\""), std::string::npos) << document;
}

// One parameter of each definition type: the type attribute and the value text written.
struct TypeCase {
  // Used as the generated test name through testsupport::NameField.
  const char* name;
  // The type attribute given to the one-parameter definition.
  const char* definitionType;
  ParameterValue value;
  // The type attribute expected in the written param, which can differ from the definition type
  // (double is written as float, color as vec3).
  const char* writtenType;
  const char* writtenValue;
};

// Each TypeCase instance runs WritesTypeAndValueText once.
class PresetTypeTextTest : public ::testing::TestWithParam<TypeCase> {};

// Checks the written param for a parameter "p" of the case's type. It also checks that
// getTypeString maps the definition type to the same text, which keeps the standalone mapping and
// the writer in agreement.
TEST_P(PresetTypeTextTest, WritesTypeAndValueText) {
  const TypeCase& c = GetParam();
  const auto definition = makeDefinition(std::string("<parameter name=\"p\" type=\"") + c.definitionType + "\"/>\n");
  const std::string document = PresetManager::buildPresetDocument("E", "1", "T", {{"p", c.value}}, *definition);
  const std::string expected =
      std::string("<param name=\"p\" type=\"") + c.writtenType + "\" value=\"" + c.writtenValue + "\" />";
  EXPECT_NE(document.find(expected), std::string::npos) << document;
  EXPECT_EQ(PresetManager::getTypeString(c.definitionType), c.writtenType);
}

// Scalars are formatted from the double, so a float 0.1 stays "0.1". Vector components pass
// through single precision first, so 0.1 in a vec2 becomes 0.1000000015 while 0.25, which is exact
// in a float, stays "0.25". A double 2.9 written as int truncates to 2, and a bool from 0 is
// "false". A string from a double gets six decimal places ("0.500000"), and a curve is written
// with an empty value.
INSTANTIATE_TEST_SUITE_P(
    AllTypes, PresetTypeTextTest,
    ::testing::Values(TypeCase{"float", "float", ParameterValue(0.1), "float", "0.1"},
                      TypeCase{"double_is_float", "double", ParameterValue(1e12), "float", "1e+12"},
                      TypeCase{"float_from_int", "float", ParameterValue(7), "float", "7"},
                      TypeCase{"int", "int", ParameterValue(-42), "int", "-42"},
                      TypeCase{"int_from_double_truncates", "int", ParameterValue(2.9), "int", "2"},
                      TypeCase{"choice", "choice", ParameterValue(3), "choice", "3"},
                      TypeCase{"bool", "bool", ParameterValue(true), "bool", "true"},
                      TypeCase{"bool_from_zero", "bool", ParameterValue(0), "bool", "false"},
                      TypeCase{"vec2", "vec2", ParameterValue(0.1, 0.25), "vec2", "0.1000000015,0.25"},
                      TypeCase{"vec3", "vec3", ParameterValue(1.0, -2.0, 2.5e-6), "vec3", "1,-2,2.499999937e-06"},
                      TypeCase{"color_is_vec3", "color", ParameterValue(1.0, 0.5, 0.0), "vec3", "1,0.5,0"},
                      TypeCase{"color_rgba_is_vec4", "color_rgba", ParameterValue(0.25, 0.5, 0.75, 1.0), "vec4",
                               "0.25,0.5,0.75,1"},
                      TypeCase{"vec4", "vec4", ParameterValue(1.0, 2.0, 3.0, 4.0), "vec4", "1,2,3,4"},
                      TypeCase{"string", "string", ParameterValue("Soft, edge"), "string", "Soft, edge"},
                      TypeCase{"filepath", "filepath", ParameterValue("/a b/c.exr"), "filepath", "/a b/c.exr"},
                      TypeCase{"string_from_double", "string", ParameterValue(0.5), "string", "0.500000"},
                      TypeCase{"curve_has_no_value_text", "curve", ParameterValue(1.0), "curve", ""}),
    testsupport::NameField());

// One input for formatNumber and the exact text it must return.
struct NumberCase {
  const char* name;
  double value;
  const char* text;
};

class PresetNumberTextTest : public ::testing::TestWithParam<NumberCase> {};

// Scalars get ten significant digits, enough to show a single-precision value such as 0.1f as
// 0.1000000015.
TEST_P(PresetNumberTextTest, ScalarsUseTenSignificantDigits) {
  EXPECT_EQ(preset_text::formatNumber(GetParam().value), GetParam().text);
}

// The expectations follow the %g rules at ten significant digits. 1234567890 fits in ten digits
// and stays plain, while 12345678901 needs eleven, so it becomes 1.234567890e+10 with the trailing
// zero dropped. 0.0001 stays fixed but 0.00001 turns to exponent form, and the sign of -0 is kept.
// 1/3 and 2/3 round to 0.3333333333 and 0.6666666667.
INSTANTIATE_TEST_SUITE_P(
    Numbers, PresetNumberTextTest,
    ::testing::Values(
        NumberCase{"tenth", 0.1, "0.1"}, NumberCase{"large", 1e12, "1e+12"}, NumberCase{"small", 2.5e-06, "2.5e-06"},
        NumberCase{"ten_digits", 0.1000000015, "0.1000000015"},
        NumberCase{"single_precision_tenth", static_cast<double>(0.1f), "0.1000000015"}, NumberCase{"half", 0.5, "0.5"},
        NumberCase{"one", 1.0, "1"}, NumberCase{"zero", 0.0, "0"}, NumberCase{"negative_zero", -0.0, "-0"},
        NumberCase{"negative", -0.25, "-0.25"}, NumberCase{"ten_digit_integer", 1234567890.0, "1234567890"},
        NumberCase{"eleven_digit_integer", 12345678901.0, "1.23456789e+10"},
        NumberCase{"ten_thousandth", 0.0001, "0.0001"}, NumberCase{"hundred_thousandth", 0.00001, "1e-05"},
        NumberCase{"third", 1.0 / 3.0, "0.3333333333"}, NumberCase{"two_thirds", 2.0 / 3.0, "0.6666666667"}),
    testsupport::NameField());

// formatComponents joins the first count floats with commas and no spaces, each at ten significant
// digits.
TEST(PresetComponentTextTest, ComponentsPassThroughSinglePrecision) {
  const float components[4] = {0.1f, 0.25f, 1e12f, -3.0f};
  // 1e12f is stored as 999999995904, the nearest float, which rounds at ten digits to
  // 9.999999959e+11.
  EXPECT_EQ(preset_text::formatComponents(components, 4), "0.1000000015,0.25,9.999999959e+11,-3");
  // With a count of 1 only the first component is written, with no comma.
  EXPECT_EQ(preset_text::formatComponents(components, 1), "0.1000000015");
}
