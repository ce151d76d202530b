// The plug-in identifier rule, the effect identifier's quotes and the start-up that builds the
// single factory.
#include "plugin/EffectIdentifier.h"
#include "plugin/GenericEffectFactory.h"
#include "plugin/PluginEntry.h"
#include "UnitLogFile.h"
#include "tests/support/CaseNames.h"

#include <gtest/gtest.h>

namespace {

struct IdentifierCase {
  const char* name;
  const char* path;
  const char* expected;
};

class GeneratePluginIdentifier : public ::testing::TestWithParam<IdentifierCase> {};

// The expected identifier is the fixed prefix plus the file name after the last '/' or '\\', cut
// at its last '.'. A path that ends in a separator, or an empty path, leaves only the prefix.
TEST_P(GeneratePluginIdentifier, KeepsTheFileNameWithoutItsLastExtension) {
  EXPECT_EQ(GenericEffectFactory::generatePluginIdentifier(GetParam().path), GetParam().expected);
}

// "name.tar.gz" loses only ".gz". In ".hidden" the only point is the first character, so the whole
// name is cut away and the prefix is left alone.
INSTANTIATE_TEST_SUITE_P(
    Paths, GeneratePluginIdentifier,
    ::testing::Values(IdentifierCase{"bundled_definition",
                                     "/usr/OFX/Plugins/edge_bleed.ofx.bundle/Contents/effects/edge_bleed.xml",
                                     "com.lanternkit.edge_bleed"},
                      IdentifierCase{"windows_path", "C:\\fx\\my.effect.xml", "com.lanternkit.my.effect"},
                      IdentifierCase{"bare_name", "plain", "com.lanternkit.plain"},
                      IdentifierCase{"folder", "/some/folder/", "com.lanternkit."},
                      IdentifierCase{"windows_folder", "C:\\fx\\", "com.lanternkit."},
                      IdentifierCase{"empty", "", "com.lanternkit."},
                      // Only the file name counts: a point in a folder name is not an extension.
                      IdentifierCase{"point_in_folder_name", "/a.b/c", "com.lanternkit.c"},
                      IdentifierCase{"mixed_separators", "mixed\\seps/name.tar.gz", "com.lanternkit.name.tar"},
                      IdentifierCase{"hidden_file", "/x/.hidden", "com.lanternkit."},
                      // Nothing is lower-cased, replaced or validated.
                      IdentifierCase{"kept_as_written", "/x/Mixed Case!.XML", "com.lanternkit.Mixed Case!"}),
    testsupport::NameField());

struct QuoteCase {
  const char* name;
  const char* identifier;
  const char* expected;
};

class EffectIdentifierQuotes : public ::testing::TestWithParam<QuoteCase> {};

// Quotes come off only when the text starts and ends with one and has at least two characters. A
// lone '"' is kept, and in "\"a\"b\"" only the outer pair goes.
TEST_P(EffectIdentifierQuotes, RemovesOnlyAPairOfSurroundingQuotes) {
  EXPECT_EQ(effectIdentifierWithoutQuotes(GetParam().identifier), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Identifiers, EffectIdentifierQuotes,
                         ::testing::Values(QuoteCase{"unquoted", "edge_bleed", "edge_bleed"},
                                           QuoteCase{"quoted", "\"edge_bleed\"", "edge_bleed"},
                                           QuoteCase{"only_quotes", "\"\"", ""}, QuoteCase{"one_quote", "\"", "\""},
                                           QuoteCase{"opening_quote_only", "\"edge_bleed", "\"edge_bleed"},
                                           QuoteCase{"closing_quote_only", "edge_bleed\"", "edge_bleed\""},
                                           QuoteCase{"quote_inside", "\"a\"b\"", "a\"b"}, QuoteCase{"empty", "", ""}),
                         testsupport::NameField());

// The start-up shared by every bundle: a quoted identifier names the same log file as the bare
// one, and a second call hands back the same factory instead of building another.
TEST(AppendEffectFactory, BuildsOneFactoryAndLogsUnderTheUnquotedIdentifier) {
  // The process id in the name keeps concurrent test processes from writing to the same log file.
  const std::string name = plugin_test::uniqueEffectName("eb_plugin_unit_start");
  const std::string quoted = "\"" + name + "\"";
  const char* path = "/usr/OFX/Plugins/x.ofx.bundle/Contents/effects/edge_bleed.xml";

  // The quoted identifier is passed here, but flushedLog reads under the bare name. The assertions
  // therefore hold only if the quotes were stripped before the log was named.
  OFX::PluginFactoryArray first;
  appendEffectFactory(first, quoted.c_str(), path);
  ASSERT_EQ(first.size(), 1u);
  OFX::PluginFactoryArray second;
  appendEffectFactory(second, quoted.c_str(), path);
  ASSERT_EQ(second.size(), 1u);
  // This compares pointers: the second call must append the very object built by the first.
  EXPECT_EQ(first[0], second[0]);
  EXPECT_EQ(currentEffectFactory(), first[0]);
  // The ID comes from the XML path's file name ("edge_bleed.xml"), not from the effect identifier
  // that was passed in.
  EXPECT_EQ(first[0]->getID(), "com.lanternkit.edge_bleed");
  EXPECT_EQ(first[0]->getMajorVersion(), 1u);
  EXPECT_EQ(first[0]->getMinorVersion(), 0u);

  auto* factory = currentEffectFactory();
  EXPECT_EQ(factory->getPluginIdentifier(), "com.lanternkit.edge_bleed");
  EXPECT_EQ(factory->getXmlPath(), path);
  // The backup log checked below records that this definition came from the embedded binary, not
  // from a file at `path`.
  EXPECT_EQ(factory->getDefinition().getName(), "Edge Bleed");

  const std::string log = plugin_test::flushedLog(name);
  EXPECT_NE(log.find("=== " + name + " Plugin Session Started ==="), std::string::npos);
  EXPECT_NE(log.find("[INFO] Creating factory for effect: " + name + "\n"), std::string::npos);
  EXPECT_NE(log.find(std::string("[INFO] XML path: ") + path + "\n"), std::string::npos);
  // The second call rotated the first file away; its own file has no construction lines.
  EXPECT_EQ(log.find("Loaded XML from embedded binary"), std::string::npos);
  // Exactly one "Loaded XML" line in the rotated-away file shows that only the first call built
  // the factory.
  const std::string firstLog = plugin_test::readFile(Logger::backupPathFor(name));
  EXPECT_EQ(plugin_test::countOccurrences(firstLog, "[INFO] Loaded XML from embedded binary (release build)\n"), 1);
  EXPECT_NE(firstLog.find("[INFO] Debug level set from XML: info\n"), std::string::npos);
  // Deletes both the current file and the backup that this test produced.
  plugin_test::removeLogFiles(name);
}

}  // namespace
