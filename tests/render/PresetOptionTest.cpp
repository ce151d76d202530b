// The renderer's --preset NAME: a factory or user preset of the shipped bundle applied before
// any --set, so that the frame equals one rendered with the preset's values spelled out; a
// name that no preset has stops the renderer with the names it offers.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "host/ImageFile.h"
#include "presets/PresetManager.h"
#include "tests/support/Command.h"
#include "tests/support/Files.h"

namespace render_test {
namespace {

using ToolRun = testsupport::CommandResult;

// Runs the renderer with HOME set to `home` (the user preset folder lives under it).
ToolRun renderer(const std::string& home, const std::string& arguments) {
  return testsupport::runCommand("HOME='" + home + "' '" RENDER_TOOL "' " + arguments);
}

// The pixels of a written picture, row after row (the files themselves also hold the time
// they were written).
std::vector<float> readPixels(const std::string& path) {
  const std::unique_ptr<ofxhost::Image> picture = ofxhost::readImageFile(path);
  std::vector<float> pixels;
  for (int y = 0; y < picture->height(); ++y) {
    const float* row = picture->pixel(0, y);
    pixels.insert(pixels.end(), row, row + static_cast<size_t>(picture->width()) * 4u);
  }
  return pixels;
}

// The factory presets come from the standard location when a bundle is installed there; these
// tests look at the freshly built bundle only.
bool standardBundleInstalled() {
  return PresetManager::fileExists(PresetManager::getFactoryPresetDirectory("edge_bleed"));
}

const char kUserLook[] =
    "<?xml version=\"1.0\"?><preset><meta><effect>Edge Bleed</effect></meta><parameters>"
    "<param name=\"mode\" type=\"choice\" value=\"1\"/><param name=\"max_distance\" type=\"float\" value=\"0.1\"/>"
    "<param name=\"blur_radius\" type=\"float\" value=\"3\"/></parameters></preset>";

struct PresetCase {
  const char* label;
  const char* userPreset;  // a user preset of this name (kUserLook) exists; "" for none
  const char* withPreset;  // --preset and --set arguments
  const char* spelledOut;  // the same values as --set arguments alone
};

void PrintTo(const PresetCase& c, std::ostream* out) { *out << c.label; }

class PresetOption : public ::testing::TestWithParam<PresetCase> {
 protected:
  void SetUp() override {
    if (standardBundleInstalled()) GTEST_SKIP() << "an installed bundle's factory presets take precedence";
    common_ = "'" EDGE_BLEED_BUNDLE "' --input Source=" EXAMPLES_DIR "/source.png --input Matte=" EXAMPLES_DIR
              "/matte.png --quiet ";
  }
  void addUserPreset(const std::string& name) {
    const std::string presets = folder_ + "/.config/brightmoor/presets/Edge Bleed";
    ASSERT_TRUE(PresetManager::createDirectoryRecursive(presets));
    std::ofstream(presets + "/" + name + ".xml") << kUserLook;
  }

  const testsupport::TempFolder scratch_{"eb_preset_option"};
  const std::string folder_ = scratch_.path();
  std::string common_;
};

TEST_P(PresetOption, RendersThePresetWithTheSettingsOnTop) {
  const PresetCase& c = GetParam();
  if (*c.userPreset) addUserPreset(c.userPreset);
  const std::string preset = folder_ + "/preset.exr", spelled = folder_ + "/spelled.exr";
  const ToolRun a = renderer(folder_, common_ + c.withPreset + " --output " + preset);
  ASSERT_EQ(a.exitCode, 0) << a.output;
  const ToolRun b = renderer(folder_, common_ + c.spelledOut + " --output " + spelled);
  ASSERT_EQ(b.exitCode, 0) << b.output;
  const std::vector<float> rendered = readPixels(preset);
  ASSERT_FALSE(rendered.empty());
  EXPECT_TRUE(rendered == readPixels(spelled)) << c.label;
}

INSTANTIATE_TEST_SUITE_P(
    Sources, PresetOption,
    ::testing::Values(
        // The shipped "Mirror" (mode Mirror, unlimited reach, blur 1), its blur then changed.
        PresetCase{"Factory", "", "--preset Mirror --set blur_radius=2",
                   "--set mode=Mirror --set max_distance=0 --set blur_radius=2"},
        PresetCase{"User", "Wide Mirror", "--preset 'Wide Mirror' --set max_distance=0.2",
                   "--set mode=Mirror --set max_distance=0.2 --set blur_radius=3"},
        // A user preset with a factory preset's name: the factory one is applied.
        PresetCase{"FactoryBeforeUser", "Mirror", "--preset Mirror", "--set mode=Mirror --set max_distance=0"}),
    [](const ::testing::TestParamInfo<PresetCase>& info) { return std::string(info.param.label); });

TEST_F(PresetOption, AnUnknownNameStopsWithTheAvailableNames) {
  addUserPreset("Wide Mirror");
  const std::string output = folder_ + "/never.exr";
  const ToolRun run = renderer(folder_, common_ + "--preset Nope --output " + output);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(
      run.output.find("error: no preset named 'Nope' (factory presets: Distance Field View, Hard Edge "
                      "Stretch, Mirror, Regrain Soft Key, Short Reach, Smooth Fill, Soft Key Erode, Soft Stretch; "
                      "user presets: Wide Mirror)"),
      std::string::npos)
      << run.output;
  struct stat info;
  EXPECT_NE(stat(output.c_str(), &info), 0) << "nothing may be written";
}

TEST_F(PresetOption, IsParsedOnceAndDocumented) {
  const ToolRun twice = renderer(folder_, common_ + "--preset Mirror --preset Mirror --output x.exr");
  EXPECT_EQ(twice.exitCode, 2);
  EXPECT_NE(twice.output.find("error: --preset given twice"), std::string::npos) << twice.output;
  const ToolRun help = renderer(folder_, "--help");
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.output.find("--preset NAME"), std::string::npos) << help.output;
}

}  // namespace
}  // namespace render_test
