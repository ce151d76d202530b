// Save, load, factory load and delete through the host, with the selections each leaves
// behind and every refusal that leaves the presets and parameters untouched.
#include <gtest/gtest.h>

#include <ostream>

#include "presets/PresetManager.h"
#include "tests/presets/ControlsTestSupport.h"
#include "tests/presets/PresetTestSupport.h"

using namespace controlstest;
using presettest::readFile;
using presettest::ScopedHome;
using presettest::writeFile;

namespace {

// Each test gets a temporary home and a fresh hosted instance of the fixture bundle with factory
// presets. Members are destroyed in reverse order, so the instance goes before the home folder it
// writes into.
class PresetActionsTest : public ::testing::Test {
 protected:
  // Runs after home is constructed, so the plug-in lists user presets under the temporary HOME.
  void SetUp() override {
    effect = std::make_unique<HostedEffect>(fixtureBundle(true));
    ASSERT_TRUE(effect->ok());
  }
  // The fixture effect's user preset folder under the temporary home.
  std::string userFolder() const { return PresetManager::getUserPresetDirectory(fixtureEffectName()); }
  std::string userPath(const std::string& name) const { return userFolder() + "/" + name + ".xml"; }
  // The folder does not exist before the first save, so it is created first. The list is read when
  // an instance is made or refreshed, so tests that write presets this way build a new
  // HostedEffect afterwards.
  void writeUserPreset(const std::string& name, const std::string& text) {
    ASSERT_TRUE(PresetManager::createDirectoryRecursive(userFolder()));
    writeFile(userPath(name), text);
  }
  // A recognisable look, different from every default.
  void dialLook(double amount) {
    // Every value differs from its default. tint uses 0.9, 0.8 and 0.7, which float cannot hold
    // exactly, and caption holds quotes, an ampersand and angle brackets to exercise escaping.
    ofxhost::EffectInstance& i = effect->instance();
    i.setDouble("amount", amount);
    i.setDouble("gain", 3.5);
    i.setInt("count", -4);
    i.setBool("enabled", false);
    i.setInt("style", 2);
    i.setValues("center", {-1.5, 2.25});
    i.setValues("offset", {0.5, -0.5, 4});
    i.setValues("tint", {0.9, 0.8, 0.7});
    i.setValues("overlay", {0.125, 0.25, 0.375, 0.5});
    i.setString("caption", "look \"one\" & <two>");
    i.setString("lut_file", "/luts/show.cube");
  }
  // Destroys the instance and returns the plug-in's log lines. The effect must not be used after
  // this call.
  std::vector<std::string> closeAndReadLog() { return effect->closeAndReadLog(fixtureEffectName()); }

  ScopedHome home;
  std::unique_ptr<HostedEffect> effect;
};

}  // namespace

// Applies a factory preset, overrides it by hand, clears the change record and saves under a name
// that already ends in .xml. It then checks the file, both lists, the log and the re-application
// of the look.
TEST_F(PresetActionsTest, SaveWritesTheLookAndSelectsIt) {
  dialLook(2.5);
  effect->instance().setDouble("Blend", 0.25);
  effect->select("factory_preset_list", 1);  // a factory preset applied first ...
  dialLook(2.5);                             // ... then overridden by hand
  // Drops earlier change records, so the scan below sees only changes caused by the save.
  effect->instance().clearChanges();
  effect->save("Soft Edge.xml");

  // The ending is not doubled; the list shows the saved preset, the factory list nothing.
  EXPECT_EQ(presettest::folderEntries(userFolder()), std::vector<std::string>{"Soft Edge.xml"});
  // The options are the summary, then Load Defaults, then the presets in order, so the first user
  // preset is option 2.
  EXPECT_EQ(effect->options("preset_list"),
            (std::vector<std::string>{"Select from 1 preset", kLoadDefaults, "Soft Edge"}));
  EXPECT_EQ(effect->value("preset_list"), 2);
  EXPECT_EQ(effect->value("factory_preset_list"), 0);

  const std::string text = readFile(userPath("Soft Edge"));
  EXPECT_NE(text.find("<effect>" + fixtureEffectName() + "</effect>"), std::string::npos);
  EXPECT_NE(text.find("<version>2.5</version>"), std::string::npos);
  // tint is written with ten decimals because the values pass through float: 0.9 becomes
  // 0.8999999762. The caption escapes '"', '&' and '<' but leaves '>' as it is.
  for (const char* expected :
       {"<param name=\"amount\" type=\"float\" value=\"2.5\" />",
        "<param name=\"gain\" type=\"float\" value=\"3.5\" />", "<param name=\"count\" type=\"int\" value=\"-4\" />",
        "<param name=\"enabled\" type=\"bool\" value=\"false\" />",
        "<param name=\"style\" type=\"choice\" value=\"2\" />",
        "<param name=\"center\" type=\"vec2\" value=\"-1.5,2.25\" />",
        "<param name=\"offset\" type=\"vec3\" value=\"0.5,-0.5,4\" />",
        "<param name=\"tint\" type=\"vec3\" value=\"0.8999999762,0.8000000119,0.6999999881\" />",
        "<param name=\"overlay\" type=\"vec4\" value=\"0.125,0.25,0.375,0.5\" />",
        "<param name=\"caption\" type=\"string\" value=\"look &quot;one&quot; &amp; &lt;two>\" />",
        "<param name=\"lut_file\" type=\"filepath\" value=\"/luts/show.cube\" />"}) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  }
  // Only the definition's own parameters: no push button, no framework parameter.
  EXPECT_EQ(text.find("name=\"reset\""), std::string::npos);
  EXPECT_EQ(text.find("Blend"), std::string::npos);
  // Any "preset_" text would come from a preset control such as preset_list or preset_name, which
  // must not be saved.
  EXPECT_EQ(text.find("preset_"), std::string::npos);

  // The host reported the selection back synchronously, which re-applied the saved look.
  bool reported = false;
  for (const ofxhost::ChangeRecord& change : effect->instance().changes()) {
    // Only a preset_list change with reason kOfxChangePluginEdited and a depth above zero counts
    // as the host's report.
    if (change.name == "preset_list" && change.reason == kOfxChangePluginEdited && change.depth > 0) reported = true;
  }
  EXPECT_TRUE(reported);
  // amount is still 2.5 after that re-application, so the saved file and the reloaded look agree.
  EXPECT_DOUBLE_EQ(effect->instance().getDouble("amount"), 2.5);

  const std::vector<std::string> log = closeAndReadLog();
  EXPECT_TRUE(hasLine(log, "[INFO] Save Preset button clicked!"));
  EXPECT_TRUE(hasLine(log, "[INFO] Saving preset to: " + userPath("Soft Edge")));
  EXPECT_TRUE(hasLine(log, "[INFO] Preset saved: " + userPath("Soft Edge")));
  EXPECT_TRUE(hasLine(log, "[INFO] Selected saved preset 'Soft Edge' at index 2"));
  EXPECT_TRUE(hasLine(log, "[INFO] Loading preset from dropdown: Soft Edge (index 2)"));
}

// A second save under "look" overwrites the file. The list keeps one entry, and the file holds the
// later amount, written as -3.
TEST_F(PresetActionsTest, SavingAnExistingNameReplacesItAndKeepsOneEntry) {
  dialLook(1.0);
  effect->save("look");
  dialLook(-3.0);
  effect->save("look");
  EXPECT_EQ(effect->options("preset_list"), (std::vector<std::string>{"Select from 1 preset", kLoadDefaults, "look"}));
  EXPECT_NE(readFile(userPath("look")).find("<param name=\"amount\" type=\"float\" value=\"-3\" />"),
            std::string::npos);
}

// The list orders "A" before "a" before "b". Each save logs the index its name took at that
// moment: b at 2, then A at 2 (pushing b down), then a at 3. The last save leaves option 3
// selected.
TEST_F(PresetActionsTest, SavedPositionFollowsTheSortedList) {
  effect->save("b");
  effect->save("A");
  effect->save("a");
  EXPECT_EQ(effect->options("preset_list"),
            (std::vector<std::string>{"Select from 3 presets", kLoadDefaults, "A", "a", "b"}));
  EXPECT_EQ(effect->value("preset_list"), 3);
  const std::vector<std::string> log = closeAndReadLog();
  EXPECT_TRUE(hasLine(log, "[INFO] Selected saved preset 'b' at index 2"));
  EXPECT_TRUE(hasLine(log, "[INFO] Selected saved preset 'A' at index 2"));
  EXPECT_TRUE(hasLine(log, "[INFO] Selected saved preset 'a' at index 3"));
}

// An empty name writes nothing, not even the user folder. The list keeps its "(no presets found)"
// summary and the log says why.
TEST_F(PresetActionsTest, SaveWithoutANameIsRefused) {
  effect->save("");
  EXPECT_FALSE(PresetManager::fileExists(userFolder()));
  EXPECT_EQ(effect->options("preset_list"), (std::vector<std::string>{"(no presets found)", kLoadDefaults}));
  const std::vector<std::string> log = closeAndReadLog();
  EXPECT_TRUE(hasLine(log, "[ERROR] No preset name specified - enter a name in 'Preset Name' field"));
}

namespace {

// One name that saving must refuse. The label names the instance.
struct RefusedName {
  const char* label;
  std::string name;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const RefusedName& c, std::ostream* out) { *out << c.label; }

// Combines the fixture with a parameter, so each refused name runs in its own temporary home with
// its own instance.
class RefusedNameTest : public PresetActionsTest, public ::testing::WithParamInterface<RefusedName> {};

}  // namespace

// Nothing may appear anywhere under the home, wherever the name points. There must be exactly one
// refusal line and no "Saving preset to" line.
TEST_P(RefusedNameTest, NothingIsWrittenAnywhere) {
  effect->save(GetParam().name);
  EXPECT_EQ(filesUnder(home.path()), std::vector<std::string>{}) << GetParam().label;
  EXPECT_EQ(effect->options("preset_list"), (std::vector<std::string>{"(no presets found)", kLoadDefaults}));
  const std::vector<std::string> log = closeAndReadLog();
  EXPECT_EQ(countStartingWith(log, "[ERROR] Refused preset name '"), 1);
  EXPECT_EQ(countStartingWith(log, "[INFO] Saving preset to"), 0);
}

// The refused names contain a separator ('/' or '\'), are absolute, are "." or "..", or become
// ".." or empty once their ".xml" ending is dropped ("...xml", ".xml").
INSTANTIATE_TEST_SUITE_P(Names, RefusedNameTest,
                         ::testing::Values(RefusedName{"parent", "../escaped"}, RefusedName{"nested", "a/b"},
                                           RefusedName{"absolute", "/tmp/escaped"}, RefusedName{"backslash", "a\\b"},
                                           RefusedName{"dot", "."}, RefusedName{"dotdot", ".."},
                                           RefusedName{"dotdot_xml", "...xml"}, RefusedName{"only_ending", ".xml"}),
                         [](const ::testing::TestParamInfo<RefusedName>& info) {
                           return std::string(info.param.label);
                         });

// Saves a look, resets to defaults, then loads factory preset 1 (amount 0.75) before choosing the
// user preset. The saved values return, escaped text included, and the factory list goes to 0.
TEST_F(PresetActionsTest, ChoosingAUserPresetAppliesItAndClearsTheFactoryList) {
  dialLook(4.0);
  effect->save("mine");
  effect->select("preset_list", 1);  // defaults
  effect->select("factory_preset_list", 1);
  ASSERT_DOUBLE_EQ(effect->instance().getDouble("amount"), 0.75);
  effect->select("preset_list", 2);
  EXPECT_DOUBLE_EQ(effect->instance().getDouble("amount"), 4.0);
  EXPECT_EQ(effect->instance().values("overlay"), (std::vector<double>{0.125, 0.25, 0.375, 0.5}));
  EXPECT_EQ(effect->instance().getString("caption"), "look \"one\" & <two>");
  EXPECT_EQ(effect->value("factory_preset_list"), 0);
  EXPECT_EQ(effect->value("preset_list"), 2);
  const std::vector<std::string> log = closeAndReadLog();
  EXPECT_TRUE(hasLine(log, "[INFO] Preset dropdown changed to index 2 - auto-loading"));
  EXPECT_TRUE(hasLine(log, "[INFO] Loading preset from: " + userPath("mine")));
  EXPECT_TRUE(hasLine(log, "[INFO] Preset loaded: " + userPath("mine") + " (11 parameters applied)"));
  // No mismatch line is logged, because the saved file names the fixture effect itself.
  EXPECT_EQ(countStartingWith(log, "[INFO] Preset was created for"), 0);
}

// Wraps param elements in a preset document whose meta names the effect "x" and gives no version.
std::string lookWith(const std::string& params) {
  return "<?xml version=\"1.0\"?><preset><meta><effect>x</effect></meta><parameters>" + params +
         "</parameters></preset>";
}

// "ok.xml" and "ok.xml.xml" list as "ok" and "ok.xml"; each entry loads its own file.
TEST_F(PresetActionsTest, EachListEntryLoadsTheFileItWasListedFrom) {
  // The files ok.xml (amount 3) and ok.xml.xml (amount 9) are listed with a single ".xml" ending
  // dropped, as "ok" and "ok.xml".
  writeUserPreset("ok", lookWith("<param name=\"amount\" type=\"double\" value=\"3\"/>"));
  writeUserPreset("ok.xml", lookWith("<param name=\"amount\" type=\"double\" value=\"9\"/>"));
  effect = std::make_unique<HostedEffect>(fixtureBundle(true));  // lists the folder as it is now
  ASSERT_EQ(effect->options("preset_list"),
            (std::vector<std::string>{"Select from 2 presets", kLoadDefaults, "ok", "ok.xml"}));
  // Alternating selections show that option 3 always loads amount 9 and option 2 always loads
  // amount 3.
  effect->select("preset_list", 3);
  EXPECT_DOUBLE_EQ(effect->instance().getDouble("amount"), 9.0);
  effect->select("preset_list", 2);
  EXPECT_DOUBLE_EQ(effect->instance().getDouble("amount"), 3.0);
  effect->select("preset_list", 3);
  EXPECT_DOUBLE_EQ(effect->instance().getDouble("amount"), 9.0);
}

// A value that is not a complete finite number of its kind, or lies outside the parameter's
// range, leaves that parameter as it was, with one line naming preset, parameter and text;
// the other values of the preset apply.
TEST_F(PresetActionsTest, ValuesNotOfTheirKindOrOutOfRangeLeaveTheirParameterUnchanged) {
  // In "odd", nan is not finite and 0x10 and 1e5 are not plain whole numbers. gain 2.5 and enabled
  // false are valid and must still apply.
  writeUserPreset("odd", lookWith("<param name=\"amount\" type=\"double\" value=\"nan\"/>"
                                  "<param name=\"gain\" type=\"float\" value=\"2.5\"/>"
                                  "<param name=\"count\" type=\"int\" value=\"0x10\"/>"
                                  "<param name=\"style\" type=\"choice\" value=\"1e5\"/>"
                                  "<param name=\"enabled\" type=\"bool\" value=\"false\"/>"));
  // In "wide", gain 40 lies outside the range 0 to 4 named in the log, while amount -2 is
  // accepted.
  writeUserPreset("wide", lookWith("<param name=\"gain\" type=\"float\" value=\"40\"/>"
                                   "<param name=\"amount\" type=\"double\" value=\"-2\"/>"));
  effect = std::make_unique<HostedEffect>(fixtureBundle(true));
  // The values before loading, so the refused parameters can be shown unchanged.
  const double amount = effect->instance().getDouble("amount");
  const int count = effect->value("count");
  const int style = effect->value("style");
  effect->select("preset_list", 2);  // "odd"
  EXPECT_DOUBLE_EQ(effect->instance().getDouble("amount"), amount);
  EXPECT_EQ(effect->value("count"), count);
  EXPECT_EQ(effect->value("style"), style);
  EXPECT_DOUBLE_EQ(effect->instance().getDouble("gain"), 2.5);
  EXPECT_FALSE(effect->instance().getBool("enabled"));
  effect->select("preset_list", 3);  // "wide"
  // gain stays at the 2.5 that "odd" set, because 40 is refused.
  EXPECT_DOUBLE_EQ(effect->instance().getDouble("gain"), 2.5);
  EXPECT_DOUBLE_EQ(effect->instance().getDouble("amount"), -2.0);

  const std::vector<std::string> log = closeAndReadLog();
  const std::string odd = "[ERROR] Preset " + userPath("odd") + ": parameter ";
  EXPECT_TRUE(hasLine(log, odd + "'amount' left unchanged - 'nan' is not a complete finite number"));
  EXPECT_TRUE(hasLine(log, odd + "'count' left unchanged - '0x10' is not a whole number"));
  EXPECT_TRUE(hasLine(log, odd + "'style' left unchanged - '1e5' is not a whole number"));
  EXPECT_TRUE(hasLine(log, "[ERROR] Preset " + userPath("wide") +
                               ": parameter 'gain' left unchanged - '40' is outside its range 0 to 4"));
}

// Saving leaves preset_list on option 2. Loading factory preset "A" sets preset_list to 0, and
// option 0 of the factory list, its summary, loads nothing.
TEST_F(PresetActionsTest, ChoosingAFactoryPresetAppliesItAndClearsTheUserList) {
  effect->save("mine");
  ASSERT_EQ(effect->value("preset_list"), 2);
  effect->select("factory_preset_list", 1);  // "A": amount 0.75, style 2
  EXPECT_DOUBLE_EQ(effect->instance().getDouble("amount"), 0.75);
  EXPECT_EQ(effect->value("style"), 2);
  EXPECT_EQ(effect->value("preset_list"), 0);
  EXPECT_EQ(effect->value("factory_preset_list"), 1);
  effect->select("factory_preset_list", 3);  // "a"
  EXPECT_DOUBLE_EQ(effect->instance().getDouble("amount"), -1.25);
  effect->select("factory_preset_list", 0);  // the summary: nothing happens
  EXPECT_DOUBLE_EQ(effect->instance().getDouble("amount"), -1.25);

  const std::string folder = fixtureBundle(true) + "/Contents/Resources/presets";
  const std::vector<std::string> log = closeAndReadLog();
  EXPECT_TRUE(hasLine(log, "[INFO] Factory preset dropdown changed to index 1 - auto-loading"));
  EXPECT_TRUE(hasLine(log, "[INFO] Loading factory preset: " + folder + "/A.xml"));
  // Each factory preset sets two parameters, for "A" amount and style.
  EXPECT_TRUE(hasLine(log, "[INFO] Factory preset loaded: A (2 parameters applied)"));
  EXPECT_TRUE(hasLine(log, "[INFO] Factory preset loaded: a (2 parameters applied)"));
  // The effect name stored in a factory preset is not compared.
  EXPECT_EQ(countStartingWith(log, "[INFO] Preset was created for"), 0);
}

// "Broken" holds no parameters, so the load counts as failed and the hand-set amount of 1.5 stays.
TEST_F(PresetActionsTest, AnEmptyFactoryPresetChangesNothing) {
  dialLook(1.5);
  effect->select("factory_preset_list", 2);  // "Broken": no parameters
  EXPECT_DOUBLE_EQ(effect->instance().getDouble("amount"), 1.5);
  const std::vector<std::string> log = closeAndReadLog();
  EXPECT_TRUE(hasLine(log, "[ERROR] Failed to load factory preset or preset is empty"));
}

// "drop" sorts before "keep", so it sits at option 2 and is selected. Deleting removes its file,
// rebuilds the list and moves the selection back to the summary.
TEST_F(PresetActionsTest, DeleteRemovesTheSelectedPreset) {
  effect->save("keep");
  effect->save("drop");
  ASSERT_EQ(effect->value("preset_list"), 2);  // drop, keep
  effect->press("delete_preset");
  EXPECT_EQ(presettest::folderEntries(userFolder()), std::vector<std::string>{"keep.xml"});
  EXPECT_EQ(effect->options("preset_list"), (std::vector<std::string>{"Select from 1 preset", kLoadDefaults, "keep"}));
  EXPECT_EQ(effect->value("preset_list"), 0);
  const std::vector<std::string> log = closeAndReadLog();
  EXPECT_TRUE(hasLine(log, "[INFO] Delete Preset button clicked!"));
  EXPECT_TRUE(hasLine(log, "[INFO] Deleted preset: drop"));
}

// Selecting option 2 of the factory list marks a factory selection, so delete is refused even
// though preset_list still shows "mine". The file stays.
TEST_F(PresetActionsTest, DeleteIsRefusedWhileAFactoryPresetIsSelected) {
  effect->save("mine");
  ASSERT_EQ(effect->value("preset_list"), 2);
  // A factory preset that fails to load stays selected and leaves the user list as it was.
  effect->select("factory_preset_list", 2);
  ASSERT_EQ(effect->value("preset_list"), 2);
  effect->press("delete_preset");
  EXPECT_TRUE(PresetManager::fileExists(userPath("mine")));
  const std::vector<std::string> log = closeAndReadLog();
  EXPECT_TRUE(hasLine(log, "[INFO] Cannot delete factory presets - select a user preset to delete"));
  EXPECT_EQ(countStartingWith(log, "[INFO] Deleted preset"), 0);
}

// The summary (0) and Load Defaults (1) both count as no user preset. Each press logs one refusal
// and the file stays.
TEST_F(PresetActionsTest, DeleteWithoutASelectedUserPresetIsRefused) {
  effect->save("mine");
  effect->select("preset_list", 0);
  effect->press("delete_preset");
  effect->select("preset_list", 1);  // ">> Load Defaults <<" is not a preset either
  effect->press("delete_preset");
  EXPECT_TRUE(PresetManager::fileExists(userPath("mine")));
  const std::vector<std::string> log = closeAndReadLog();
  EXPECT_EQ(
      countStartingWith(log, "[ERROR] No user preset selected - choose a preset from 'My Presets' dropdown first"), 2);
}

// The file is removed outside the plug-in while the list still names it. Delete then fails and
// logs the full path.
TEST_F(PresetActionsTest, DeletingAPresetThatIsAlreadyGoneFails) {
  effect->save("mine");
  ASSERT_EQ(std::remove(userPath("mine").c_str()), 0);
  effect->press("delete_preset");
  const std::vector<std::string> log = closeAndReadLog();
  EXPECT_TRUE(hasLine(log, "[ERROR] Failed to delete preset: " + userPath("mine")));
}

// amount applies, and count stored as float 5.9 truncates to 5. bogus is skipped with a line, and
// the other effect's name is logged. The applied count of 3 equals the number of param elements,
// bogus included.
TEST_F(PresetActionsTest, APresetOfAnotherEffectAppliesTheMatchingParameters) {
  writeUserPreset("foreign",
                  "<?xml version=\"1.0\"?><preset><meta><effect>Other Effect</effect><version>9</version></meta>"
                  "<parameters><param name=\"amount\" type=\"float\" value=\"-2\"/>"
                  "<param name=\"bogus\" type=\"float\" value=\"7\"/>"
                  "<param name=\"count\" type=\"float\" value=\"5.9\"/></parameters></preset>");
  // Releases the old instance before the new one is made, so one instance is hosted at a time and
  // the new one lists the file written above.
  effect = nullptr;
  effect = std::make_unique<HostedEffect>(fixtureBundle(true));
  effect->select("preset_list", 2);
  EXPECT_DOUBLE_EQ(effect->instance().getDouble("amount"), -2.0);
  EXPECT_EQ(effect->value("count"), 5);  // a value stored as another kind is converted
  const std::vector<std::string> log = closeAndReadLog();
  EXPECT_TRUE(hasLine(log, "[INFO] Preset was created for 'Other Effect' but loading into '" + fixtureEffectName() +
                               "' - some parameters may not apply"));
  EXPECT_TRUE(hasLine(log, "[INFO] Preset parameter 'bogus' not found in effect - skipping"));
  EXPECT_TRUE(hasLine(log, "[INFO] Preset loaded: " + userPath("foreign") + " (3 parameters applied)"));
}

// A preset that names factory_preset_list or preset_name does not move those controls. Each one
// logs "Parameter not found", while amount applies.
TEST_F(PresetActionsTest, APresetCannotDriveTheControls) {
  writeUserPreset("sneaky",
                  "<?xml version=\"1.0\"?><preset><parameters>"
                  "<param name=\"factory_preset_list\" type=\"int\" value=\"3\"/>"
                  "<param name=\"preset_name\" type=\"string\" value=\"x\"/>"
                  "<param name=\"amount\" type=\"float\" value=\"1.25\"/></parameters></preset>");
  effect = nullptr;
  effect = std::make_unique<HostedEffect>(fixtureBundle(true));
  effect->select("preset_list", 2);
  EXPECT_DOUBLE_EQ(effect->instance().getDouble("amount"), 1.25);
  EXPECT_EQ(effect->value("factory_preset_list"), 0);
  EXPECT_EQ(effect->instance().getString("preset_name"), "");
  const std::vector<std::string> log = closeAndReadLog();
  EXPECT_TRUE(hasLine(log,
                      "[ERROR] Failed to apply preset parameter 'factory_preset_list': Parameter not found: "
                      "factory_preset_list"));
  EXPECT_TRUE(hasLine(log, "[ERROR] Failed to apply preset parameter 'preset_name': Parameter not found: preset_name"));
  // A file without meta counts as made for another effect.
  EXPECT_TRUE(hasLine(log, "[INFO] Preset was created for '' but loading into '" + fixtureEffectName() +
                               "' - some parameters may not apply"));
}

// A truncated file loads as empty. amount keeps 0.5, and the log names the file.
TEST_F(PresetActionsTest, AnUnreadablePresetChangesNothing) {
  writeUserPreset("broken", "<preset><parameters><param name=\"amount\"");
  effect = nullptr;
  effect = std::make_unique<HostedEffect>(fixtureBundle(true));
  effect->instance().setDouble("amount", 0.5);
  effect->select("preset_list", 2);
  EXPECT_DOUBLE_EQ(effect->instance().getDouble("amount"), 0.5);
  const std::vector<std::string> log = closeAndReadLog();
  EXPECT_TRUE(hasLine(log, "[ERROR] Failed to load preset or preset is empty: " + userPath("broken")));
}

// The look is saved with Blend at 0.3. After Blend moves to 0.6, reloading through options 0 and
// then 2 leaves it at 0.6.
TEST_F(PresetActionsTest, LoadingLeavesTheFrameworkParametersAlone) {
  effect->instance().setDouble("Blend", 0.3);
  effect->save("look");
  effect->instance().setDouble("Blend", 0.6);
  effect->select("preset_list", 0);
  effect->select("preset_list", 2);
  EXPECT_DOUBLE_EQ(effect->instance().getDouble("Blend"), 0.6);
}

// The list is reread only when an instance is made or refresh_presets is pressed, so the file
// written here shows up only after the press.
TEST_F(PresetActionsTest, RefreshRereadsTheUserFolder) {
  writeUserPreset("added later",
                  "<preset><parameters><param name=\"amount\" type=\"float\" value=\"1\"/></parameters></preset>");
  ASSERT_EQ(effect->options("preset_list"), (std::vector<std::string>{"(no presets found)", kLoadDefaults}));
  effect->press("refresh_presets");
  EXPECT_EQ(effect->options("preset_list"),
            (std::vector<std::string>{"Select from 1 preset", kLoadDefaults, "added later"}));
  const std::vector<std::string> log = closeAndReadLog();
  EXPECT_TRUE(hasLine(log, "[INFO] Refresh Presets button clicked!"));
}

// With the summary selected, load_preset uses the typed preset_name. Its ".xml" ending is dropped,
// so "typed.xml" loads the file typed.xml.
TEST_F(PresetActionsTest, LoadFallsBackToTheTypedName) {
  dialLook(3.0);
  effect->save("typed");
  effect->select("preset_list", 0);
  effect->instance().setDouble("amount", -1);
  effect->instance().setString("preset_name", "typed.xml");
  effect->press("load_preset");
  EXPECT_DOUBLE_EQ(effect->instance().getDouble("amount"), 3.0);
  const std::vector<std::string> log = closeAndReadLog();
  EXPECT_TRUE(hasLine(log, "[INFO] Load Preset button clicked!"));
  EXPECT_TRUE(hasLine(log, "[INFO] Loading preset from: " + userPath("typed")));
}

// With neither a selected preset nor a typed name, the load is refused with one log line.
TEST_F(PresetActionsTest, LoadWithoutSelectionOrNameIsRefused) {
  effect->press("load_preset");
  const std::vector<std::string> log = closeAndReadLog();
  EXPECT_TRUE(hasLine(log, "[ERROR] No preset selected - choose from dropdown or enter name"));
}

// A valid preset sits one level above the user folder. "../outside" is refused before any read, so
// amount keeps its default of 0.25 and no "Loading preset from" line appears.
TEST_F(PresetActionsTest, LoadByARefusedTypedNameReadsNothing) {
  ASSERT_TRUE(PresetManager::createDirectoryRecursive(home.path() + "/.config/brightmoor/presets"));
  presettest::writeFile(
      home.path() + "/.config/brightmoor/presets/outside.xml",
      "<preset><parameters><param name=\"amount\" type=\"float\" value=\"9\"/></parameters></preset>");
  effect->instance().setString("preset_name", "../outside");
  effect->press("load_preset");
  EXPECT_DOUBLE_EQ(effect->instance().getDouble("amount"), 0.25);
  const std::vector<std::string> log = closeAndReadLog();
  EXPECT_EQ(countStartingWith(log, "[ERROR] Refused preset name '../outside'"), 1);
  EXPECT_EQ(countStartingWith(log, "[INFO] Loading preset from"), 0);
}
