// Option labels extend a choice descriptor's hint: the hint, an empty line,
// then one "option: label" line per labelled option.
#include "tests/openfx/SupportTestPlugin.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

// One table row: name tags failure messages, options are (option, label) pairs appended in order,
// and expectedHint is the full hint string the descriptor should leave behind.
struct HintCase {
  const char* name;
  std::string hint;
  std::vector<std::pair<std::string, std::string>> options;  // option, label
  std::string expectedHint;
};

// Each test loads the test plugin into its own fake host first; the ASSERT inside SetUp stops the
// test if loading does not return kOfxStatOK.
class SupportChoiceHint : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(supporttest::loadInto(host), kOfxStatOK); }

  // A descriptor over a fresh choice parameter of the fake host.
  std::unique_ptr<OFX::ChoiceParamDescriptor> makeChoice() {
    // Each call adds a new effect, so every case writes to its own choice parameter and no options
    // or hint carry over between rows.
    fakehost::Param& param = host.addParam(host.newEffect(), kOfxParamTypeChoice, "mode", {});
    // Lets the test read back exactly what the descriptor wrote; it points into the host-owned
    // parameter and stays null until makeChoice is first called.
    lastProps = &param.props;
    return std::make_unique<OFX::ChoiceParamDescriptor>("mode", fakehost::FakeHost::handle(param.props));
  }

  fakehost::FakeHost host;
  fakehost::PropertySetStruct* lastProps = nullptr;
};

TEST_F(SupportChoiceHint, OptionLabelsAddLinesBelowTheHint) {
  const std::vector<HintCase> cases = {
      {"labelled options",
       "How the edge is extended",
       {{"Stretch", "Stretch"}, {"Mirror", "Mirror"}},
       "How the edge is extended\n\nStretch: Stretch\nMirror: Mirror"},
      {"options without labels", "Select a preset", {{"(no presets found)", ""}}, "Select a preset"},
      {"only some labelled",
       "Mode",
       {{"a", ""}, {"b", "Second"}, {"c", ""}, {"d", "Fourth"}},
       "Mode\n\nb: Second\nd: Fourth"},
      {"label differs from option", "Output", {{"Result", "Final image"}}, "Output\n\nResult: Final image"},
      {"empty hint", "", {{"x", "X"}, {"y", "Y"}}, "x: X\ny: Y"},
      {"no options", "Just a hint", {}, "Just a hint"},
  };
  // A fresh descriptor per row; reusing one would pile earlier options onto later hints.
  for (const auto& c : cases) {
    auto choice = makeChoice();
    choice->setHint(c.hint);
    for (const auto& option : c.options) choice->appendOption(option.first, option.second);
    // Only labelled options add lines. For "only some labelled", a and c have empty labels and are
    // skipped, giving "Mode\n\nb: Second\nd: Fourth". With no labelled option the hint stays
    // unchanged, with no blank line added.
    EXPECT_EQ(lastProps->getString(kOfxParamPropHint), c.expectedHint) << c.name;
    std::vector<std::string> expectedOptions;
    for (const auto& option : c.options) expectedOptions.push_back(option.first);
    // The option list keeps every option in order, whether or not it has a label.
    EXPECT_EQ(lastProps->getStrings(kOfxParamPropChoiceOption), expectedOptions) << c.name;
    EXPECT_EQ(choice->getNOptions(), static_cast<int>(c.options.size())) << c.name;
  }
}

// The order of calls does not matter: a hint set after the options still gets their lines.
TEST_F(SupportChoiceHint, HintSetAfterTheOptionsKeepsTheirLines) {
  auto choice = makeChoice();
  choice->appendOption("Stretch", "Stretch");
  choice->appendOption("Mirror", "Mirror");
  choice->setHint("Edge mode");
  EXPECT_EQ(lastProps->getString(kOfxParamPropHint), "Edge mode\n\nStretch: Stretch\nMirror: Mirror");
}

TEST_F(SupportChoiceHint, ResettingOptionsRemovesTheirLinesAndKeepsTheHint) {
  auto choice = makeChoice();
  choice->setHint("Edge mode");
  choice->appendOption("Stretch", "Stretch");
  // resetOptions drops both the option list and the lines built from it, but keeps the plain hint
  // so later options can extend it again.
  choice->resetOptions();
  EXPECT_EQ(lastProps->getString(kOfxParamPropHint), "Edge mode");
  EXPECT_EQ(lastProps->dimension(kOfxParamPropChoiceOption), 0);
  choice->appendOption("Mirror", "Reflect");
  EXPECT_EQ(lastProps->getString(kOfxParamPropHint), "Edge mode\n\nMirror: Reflect");
  EXPECT_EQ(lastProps->getStrings(kOfxParamPropChoiceOption), std::vector<std::string>{"Mirror"});
}

// composeHint takes lines already in "option: label" form. An empty hint gives no leading blank
// line, and an empty list gives the hint unchanged.
TEST_F(SupportChoiceHint, ComposeHintIsTheSameRule) {
  EXPECT_EQ(OFX::ChoiceParamDescriptor::composeHint("H", {"a: A"}), "H\n\na: A");
  EXPECT_EQ(OFX::ChoiceParamDescriptor::composeHint("H", {}), "H");
  EXPECT_EQ(OFX::ChoiceParamDescriptor::composeHint("", {"a: A", "b: B"}), "a: A\nb: B");
}

}  // namespace
