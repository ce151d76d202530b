// Choosing a preset by name the way the renderer's --preset does: through the instance's two
// preset lists, factory presets first, before any frame is rendered.
#include <gtest/gtest.h>

#include <map>
#include <ostream>

#include "host/HostError.h"
#include "host/PresetChoice.h"
#include "presets/PresetManager.h"
#include "tests/presets/ControlsTestSupport.h"
#include "tests/presets/PresetTestSupport.h"

using namespace controlstest;
using presettest::ScopedHome;
using presettest::writeFile;

namespace {

const char* const kEffect = "Edge Bleed";
const char* const kShippedNames =
    "Distance Field View, Hard Edge Stretch, Mirror, Regrain Soft Key, Short Reach, Smooth Fill, Soft Key Erode, Soft "
    "Stretch";

// The factory presets come from the standard location when a bundle is installed there; these
// tests look at the freshly built bundle only.
bool standardBundleInstalled() {
  return PresetManager::fileExists(PresetManager::getFactoryPresetDirectory("edge_bleed"));
}

std::string userPreset(int mode, double threshold) {
  return "<?xml version=\"1.0\"?><preset><meta><effect>Edge Bleed</effect></meta><parameters>"
         "<param name=\"mode\" type=\"choice\" value=\"" +
         std::to_string(mode) + "\"/><param name=\"threshold\" type=\"float\" value=\"" + std::to_string(threshold) +
         "\"/></parameters></preset>";
}

struct ChoiceCase {
  const char* label;
  std::map<std::string, std::string> userPresets;  // name -> file contents, written before the instance exists
  const char* request;
  int mode;  // what the instance shows afterwards
  double threshold;
  double blurRadius;
};

void PrintTo(const ChoiceCase& c, std::ostream* out) { *out << c.label; }

class PresetChoice : public ::testing::TestWithParam<ChoiceCase> {
 protected:
  void SetUp() override {
    if (standardBundleInstalled()) GTEST_SKIP() << "an installed bundle's factory presets take precedence";
  }
  void addUserPresets(const std::map<std::string, std::string>& presets) {
    const std::string folder = PresetManager::getUserPresetDirectory(kEffect);
    ASSERT_TRUE(PresetManager::createDirectoryRecursive(folder));
    for (const auto& preset : presets) writeFile(folder + "/" + preset.first + ".xml", preset.second);
  }
  ScopedHome home;
};

TEST_P(PresetChoice, AppliesThePresetOfThatName) {
  const ChoiceCase& c = GetParam();
  addUserPresets(c.userPresets);
  HostedEffect effect(edgeBleedBundle());
  ASSERT_TRUE(effect.ok());
  ofxhost::applyPresetByName(effect.instance(), c.request);
  EXPECT_EQ(effect.value("mode"), c.mode);
  EXPECT_DOUBLE_EQ(effect.values("threshold")[0], c.threshold);
  EXPECT_DOUBLE_EQ(effect.values("blur_radius")[0], c.blurRadius);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, PresetChoice,
    ::testing::Values(
        // The shipped looks: "Mirror" switches the mode, "Soft Stretch" widens the blur (the
        // defaults are mode 0, threshold 0.5, blur 1).
        ChoiceCase{"FactoryMirror", {}, "Mirror", 1, 0.5, 1.0},
        ChoiceCase{"FactorySoftStretch", {}, "Soft Stretch", 0, 0.5, 4.0},
        ChoiceCase{"User", {{"Soft Glow", userPreset(1, 0.25)}}, "Soft Glow", 1, 0.25, 1.0},
        // A user preset with a factory preset's name: the factory one wins.
        ChoiceCase{"FactoryBeforeUser", {{"Soft Stretch", userPreset(1, 0.125)}}, "Soft Stretch", 0, 0.5, 4.0}),
    [](const ::testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.label); });

TEST_F(PresetChoice, AnUnknownNameListsEveryPreset) {
  addUserPresets({{"Soft Glow", userPreset(1, 0.25)}, {"Alpha", userPreset(0, 0.75)}});
  HostedEffect effect(edgeBleedBundle());
  ASSERT_TRUE(effect.ok());
  const std::vector<double> before = effect.values("threshold");
  try {
    ofxhost::applyPresetByName(effect.instance(), "mirror");  // names are case-sensitive
    ADD_FAILURE() << "no error for an unknown preset";
  } catch (const ofxhost::HostError& e) {
    EXPECT_EQ(std::string(e.what()), std::string("no preset named 'mirror' (factory presets: ") + kShippedNames +
                                         "; user presets: Alpha, Soft Glow)");
  }
  EXPECT_EQ(effect.values("threshold"), before);
  EXPECT_EQ(effect.value("factory_preset_list"), 0);
  EXPECT_EQ(effect.value("preset_list"), 0);
}

TEST_F(PresetChoice, WithoutUserPresetsTheListSaysNone) {
  HostedEffect effect(edgeBleedBundle());
  ASSERT_TRUE(effect.ok());
  EXPECT_EQ(ofxhost::availablePresets(effect.instance()).user, std::vector<std::string>{});
  try {
    ofxhost::applyPresetByName(effect.instance(), "Nope");
    ADD_FAILURE() << "no error for an unknown preset";
  } catch (const ofxhost::HostError& e) {
    EXPECT_NE(std::string(e.what()).find("; user presets: none)"), std::string::npos) << e.what();
  }
}

}  // namespace
