// The real Edge Bleed bundle: the preset file of its default values, byte for byte, and the
// factory presets and documentation that ship inside it.
#include <gtest/gtest.h>

#include <regex>

#include "definition/EmbeddedDefinition.h"
#include "presets/PresetManager.h"
#include "tests/presets/ControlsTestSupport.h"
#include "tests/presets/PresetTestSupport.h"

using namespace controlstest;
using presettest::readFile;
using presettest::ScopedHome;

namespace {

// The effect name used in the preset meta and as the user preset folder name.
const char* const kEffect = "Edge Bleed";

// The folder inside the built bundle that holds the shipped factory preset files.
std::string shippedPresetFolder() { return edgeBleedBundle() + "/Contents/Resources/presets"; }

// The factory presets are taken from the standard location when a bundle is installed
// there; these tests look at the freshly built bundle only.
bool standardBundleInstalled() {
  // When the standard install location has a factory preset folder, the tests below that read the
  // built bundle's factory presets are skipped.
  return PresetManager::fileExists(PresetManager::getFactoryPresetDirectory("edge_bleed"));
}

// Parses the definition compiled into the test. A parse failure is recorded as a test failure, but
// the definition is still returned.
std::unique_ptr<XMLEffectDefinition> edgeBleedDefinition() {
  auto definition = std::make_unique<XMLEffectDefinition>();
  EXPECT_TRUE(definition->parseFromEmbeddedXML(kEmbeddedEffectDefinition));
  return definition;
}

// Expected values of one shipped factory preset for the parameters the tests check. detail
// defaults to 0, so only a preset that sets it gives a ninth value.
struct ShippedLook {
  const char* name;
  int mode;
  double threshold;
  double maxDistance;
  bool preserveInside;
  double blurRadius;
  int outputMode;
  double erode;
  double detail = 0.0;
};

// Listed in the order the factory list and the preset folder show them. The factory list test maps
// entry i to option i+1.
const std::vector<ShippedLook> kShippedLooks = {{"Distance Field View", 0, 0.5, 0.0, true, 1.0, 1, 0.0},
                                                {"Hard Edge Stretch", 0, 0.5, 0.0, true, 0.0, 0, 0.0},
                                                {"Mirror", 1, 0.5, 0.0, true, 1.0, 0, 0.0},
                                                {"Regrain Soft Key", 0, 0.5, 0.0, true, 1.5, 0, 2.0, 1.0},
                                                {"Short Reach", 0, 0.5, 0.05, true, 1.0, 0, 0.0},
                                                {"Smooth Fill", 2, 0.5, 0.0, true, 1.0, 0, 0.0},
                                                {"Soft Key Erode", 0, 0.5, 0.0, true, 1.5, 0, 2.0},
                                                {"Soft Stretch", 0, 0.5, 0.0, true, 4.0, 0, 0.0}};

}  // namespace

// Saves the plug-in's own defaults as "Defaults" under a temporary home and compares the whole
// file. Only the creation time may vary.
TEST(EdgeBleedPresetsTest, DefaultValuesAreSavedByteForByte) {
  ScopedHome home;
  HostedEffect effect(edgeBleedBundle());
  ASSERT_TRUE(effect.ok());
  effect.save("Defaults");
  const std::string path = PresetManager::getUserPresetDirectory(kEffect) + "/Defaults.xml";
  // User presets live under HOME/.config/brightmoor/presets/<effect name>. ScopedHome points HOME
  // at a temporary folder, so no real preset folder is written.
  ASSERT_EQ(path, home.path() + "/.config/brightmoor/presets/Edge Bleed/Defaults.xml");
  const std::string text = readFile(path);

  // Captures the timestamp in the form YYYY-MM-DDTHH:MM:SS so the expected text can embed it.
  // Every other byte, including tabs and newlines, must match.
  std::smatch created;
  ASSERT_TRUE(
      std::regex_search(text, created, std::regex("<created>(\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d)</created>")));
  const std::string expected =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<preset>\n"
      "\t<meta>\n"
      "\t\t<effect>Edge Bleed</effect>\n"
      "\t\t<version>1.0</version>\n"
      "\t\t<created>" +
      created[1].str() +
      "</created>\n"
      "\t</meta>\n"
      "\t<parameters>\n"
      "\t\t<param name=\"mode\" type=\"choice\" value=\"0\" />\n"
      "\t\t<param name=\"threshold\" type=\"float\" value=\"0.5\" />\n"
      "\t\t<param name=\"max_distance\" type=\"float\" value=\"0\" />\n"
      "\t\t<param name=\"preserve_inside\" type=\"bool\" value=\"true\" />\n"
      "\t\t<param name=\"blur_radius\" type=\"float\" value=\"1\" />\n"
      "\t\t<param name=\"output_mode\" type=\"choice\" value=\"0\" />\n"
      "\t\t<param name=\"matte_source\" type=\"choice\" value=\"0\" />\n"
      "\t\t<param name=\"source_premultiplied\" type=\"bool\" value=\"false\" />\n"
      "\t\t<param name=\"erode\" type=\"float\" value=\"0\" />\n"
      "\t\t<param name=\"premultiply_output\" type=\"bool\" value=\"false\" />\n"
      "\t\t<param name=\"output_alpha\" type=\"choice\" value=\"0\" />\n"
      "\t\t<param name=\"output_region\" type=\"choice\" value=\"0\" />\n"
      "\t\t<param name=\"overscan\" type=\"int\" value=\"0\" />\n"
      "\t\t<param name=\"detail\" type=\"float\" value=\"0\" />\n"
      "\t\t<param name=\"detail_size\" type=\"float\" value=\"2\" />\n"
      "\t\t<param name=\"mask_invert\" type=\"bool\" value=\"false\" />\n"
      "\t</parameters>\n"
      "</preset>\n";
  // Parameters appear in definition order with tab indentation. Floats are printed in their short
  // form (1, 0.5, 0) and bools as true or false.
  EXPECT_EQ(text, expected);
}

// Checks the factory list: a "Select from N presets" summary followed by each shipped name, with
// the list visible. It then loads each preset in turn and checks its values.
TEST(EdgeBleedPresetsTest, TheBundleOffersItsFactoryPresets) {
  if (standardBundleInstalled()) GTEST_SKIP() << "an installed bundle's factory presets take precedence";
  ScopedHome home;
  HostedEffect effect(edgeBleedBundle());
  ASSERT_TRUE(effect.ok());
  std::vector<std::string> expected = {"Select from " + std::to_string(kShippedLooks.size()) + " presets"};
  for (const ShippedLook& look : kShippedLooks) expected.push_back(look.name);
  EXPECT_EQ(effect.options("factory_preset_list"), expected);
  EXPECT_FALSE(effect.instance().isSecret("factory_preset_list"));

  for (std::size_t i = 0; i < kShippedLooks.size(); ++i) {
    const ShippedLook& look = kShippedLooks[i];
    effect.select("preset_list", 1);  // defaults first, so every value below comes from the preset
    // threshold is moved off its default, so reading 0.5 afterwards shows the preset itself wrote
    // it.
    effect.instance().setDouble("threshold", 0.9);
    // Option 0 is the summary line, so preset i sits at option i+1.
    effect.select("factory_preset_list", static_cast<int>(i) + 1);
    ofxhost::EffectInstance& in = effect.instance();
    EXPECT_EQ(in.getInt("mode"), look.mode) << look.name;
    EXPECT_DOUBLE_EQ(in.getDouble("threshold"), look.threshold) << look.name;
    EXPECT_DOUBLE_EQ(in.getDouble("max_distance"), look.maxDistance) << look.name;
    EXPECT_EQ(in.getBool("preserve_inside"), look.preserveInside) << look.name;
    EXPECT_DOUBLE_EQ(in.getDouble("blur_radius"), look.blurRadius) << look.name;
    EXPECT_EQ(in.getInt("output_mode"), look.outputMode) << look.name;
    EXPECT_DOUBLE_EQ(in.getDouble("erode"), look.erode) << look.name;
    EXPECT_DOUBLE_EQ(in.getDouble("detail"), look.detail) << look.name;
  }
}

// A preset written before the compositor's controls existed names only the first six
// parameters: it loads as before, with every later control at its default whatever it was
// set to, while a parameter it names but whose value is refused stays as it was.
TEST(EdgeBleedPresetsTest, APresetWithoutTheNewerControlsLoadsThemAtTheirDefaults) {
  // The older file names only the first six parameters. The newer controls are moved off their
  // defaults first, so the load can be seen returning them to their defaults.
  ScopedHome home;
  ASSERT_TRUE(PresetManager::createDirectoryRecursive(PresetManager::getUserPresetDirectory(kEffect)));
  presettest::writeFile(PresetManager::getUserPresetDirectory(kEffect) + "/Older.xml",
                        "<?xml version=\"1.0\"?><preset><meta><effect>Edge Bleed</effect><version>1.0</version></meta>"
                        "<parameters><param name=\"mode\" type=\"choice\" value=\"1\"/>"
                        "<param name=\"threshold\" type=\"float\" value=\"0.25\"/>"
                        "<param name=\"max_distance\" type=\"float\" value=\"7\"/>"
                        "<param name=\"preserve_inside\" type=\"bool\" value=\"false\"/>"
                        "<param name=\"blur_radius\" type=\"float\" value=\"2\"/>"
                        "<param name=\"output_mode\" type=\"choice\" value=\"0\"/></parameters></preset>");
  HostedEffect effect(edgeBleedBundle());
  ASSERT_TRUE(effect.ok());
  ofxhost::EffectInstance& in = effect.instance();
  in.setInt("matte_source", 2);
  in.setBool("source_premultiplied", true);
  in.setDouble("erode", 6.0);
  in.setBool("premultiply_output", true);
  in.setInt("output_alpha", 2);
  // Set to 0.3 so that the refused 7 from the file can be told apart from a reset to the default.
  // It must stay at 0.3.
  in.setDouble("max_distance", 0.3);
  in.setDouble("detail", 1.5);
  in.setDouble("detail_size", 9.0);
  in.setBool("mask_invert", true);
  effect.select("preset_list", 2);  // ">> Load Defaults <<" is 1, "Older" 2
  EXPECT_EQ(in.getInt("mode"), 1);
  EXPECT_DOUBLE_EQ(in.getDouble("threshold"), 0.25);
  EXPECT_DOUBLE_EQ(in.getDouble("max_distance"), 0.3);  // 7 is outside its range: unchanged
  EXPECT_FALSE(in.getBool("preserve_inside"));
  EXPECT_DOUBLE_EQ(in.getDouble("blur_radius"), 2.0);
  // The controls the file does not name go back to their definition defaults: 0, false, and 2 for
  // detail_size.
  EXPECT_EQ(in.getInt("matte_source"), 0);
  EXPECT_FALSE(in.getBool("source_premultiplied"));
  EXPECT_DOUBLE_EQ(in.getDouble("erode"), 0.0);
  EXPECT_FALSE(in.getBool("premultiply_output"));
  EXPECT_EQ(in.getInt("output_alpha"), 0);
  EXPECT_DOUBLE_EQ(in.getDouble("detail"), 0.0);
  EXPECT_DOUBLE_EQ(in.getDouble("detail_size"), 2.0);
  EXPECT_FALSE(in.getBool("mask_invert"));
}

// For every shipped file, checks the folder contents, the effect name and version, that every
// definition parameter is present, and that the text is exactly what buildPresetDocument makes of
// those values.
TEST(EdgeBleedPresetsTest, ShippedPresetsAreWrittenInThePresetFileFormat) {
  const std::unique_ptr<XMLEffectDefinition> owned = edgeBleedDefinition();
  const XMLEffectDefinition& definition = *owned;
  std::vector<std::string> files;
  for (const ShippedLook& look : kShippedLooks) files.push_back(std::string(look.name) + ".xml");
  // The folder must hold one file per shipped look and nothing else, in the same order as
  // kShippedLooks.
  EXPECT_EQ(presettest::folderEntries(shippedPresetFolder()), files);
  for (const ShippedLook& look : kShippedLooks) {
    const std::string path = shippedPresetFolder() + "/" + look.name + ".xml";
    std::string effectName;
    std::string version;
    const std::map<std::string, ParameterValue> values = PresetManager::loadPreset(path, effectName, version);
    EXPECT_EQ(effectName, kEffect);
    EXPECT_EQ(version, definition.getVersion());
    // Every definition parameter, and the file exactly as the plug-in itself writes it.
    EXPECT_EQ(values.size(), definition.getParameters().size()) << look.name;
    std::smatch created;
    const std::string text = readFile(path);
    ASSERT_TRUE(std::regex_search(text, created, std::regex("<created>([^<]*)</created>")));
    // Rebuilding the document from the loaded values and the file's own created text must
    // reproduce the file byte for byte. A file laid out any other way fails here.
    EXPECT_EQ(text, PresetManager::buildPresetDocument(kEffect, version, created[1].str(), values, definition))
        << look.name;
    // The built bundle's copy is the source file.
    EXPECT_EQ(text, readFile(std::string(EDGE_BLEED_SHIPPED_DIR) + "/presets/" + look.name + ".xml"));
  }
}

// Checks the shipped page: a non-empty index.html and style.css, a table cell for every parameter
// label and every shipped preset name, and an existing file for each picture it shows.
TEST(EdgeBleedPresetsTest, TheDocumentationPageExplainsEveryParameter) {
  const std::string page = readFile(edgeBleedBundle() + "/Contents/Resources/docs/index.html");
  ASSERT_FALSE(page.empty());
  EXPECT_TRUE(PresetManager::fileExists(edgeBleedBundle() + "/Contents/Resources/docs/style.css"));
  const std::unique_ptr<XMLEffectDefinition> definition = edgeBleedDefinition();
  for (const XMLEffectDefinition::ParameterDef& parameter : definition->getParameters()) {
    EXPECT_NE(page.find("<td>" + parameter.label + "</td>"), std::string::npos) << parameter.label;
  }
  for (const ShippedLook& look : kShippedLooks) {
    EXPECT_NE(page.find(std::string("<td>") + look.name + "</td>"), std::string::npos) << look.name;
  }
  // Every picture the page shows ships with it.
  const std::regex picture("<img src=\"([^\"]+)\"");
  // The first group of each <img src> match is a path relative to the docs folder, and that file
  // must exist in the bundle.
  for (auto it = std::sregex_iterator(page.begin(), page.end(), picture); it != std::sregex_iterator(); ++it) {
    EXPECT_TRUE(PresetManager::fileExists(edgeBleedBundle() + "/Contents/Resources/docs/" + (*it)[1].str()))
        << (*it)[1].str();
  }
}

TEST(EdgeBleedPresetsTest, TheButtonOpensTheBuiltBundlesPage) {
  ScopedHome home;
  writeStandInXdgOpen(home.path(), home.path() + "/received", 0);
  presettest::ScopedEnv path("PATH", (home.path() + ":/usr/bin:/bin").c_str());
  HostedEffect effect(edgeBleedBundle());
  ASSERT_TRUE(effect.ok());
  effect.press("tutorialsButton");
  const std::vector<std::string> received = recordedArguments(home.path() + "/received");
  ASSERT_EQ(received.size(), 1u);
  // rfind starting at position 0 matches only at the start, so this is a prefix check.
  EXPECT_EQ(received[0].rfind("file:///", 0), 0u) << received[0];
  EXPECT_NE(received[0].find("/edge_bleed.ofx.bundle/Contents/Resources/docs/index.html"), std::string::npos)
      << received[0];
}
