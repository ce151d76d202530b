// Bundled resources: EXR decoding, sampler and wrap modes, the block, lookup keys, failures
// that skip one resource, and the table embedded at build time.

#include "effect/BundledResources.h"
#include "tests/frame/FrameTestSupport.h"

#include <tinyexr.h>

#include <fstream>
#include <iterator>

using frametest::definitionFrom;
using frametest::effectXml;
using frametest::FrameLog;
using Site = gpu::CpuRuntime::FaultSite;

namespace {

// An EXR file of width x height RGBA pixels (r = x, g = y, b = 0.5, a = 1), as bytes.
std::vector<unsigned char> makeExr(int width, int height) {
  // The width is widened to size_t before the multiply, so the float count width*height*4 is
  // computed in size_t and not in int.
  std::vector<float> rgba(static_cast<size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Each pixel takes four floats in row-major order. For example, in a 3x2 image pixel (2,1)
      // starts at (1*3+2)*4 = 20.
      float* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
      // Red holds x and green holds y, so any texel read back shows where it came from. The decode
      // test relies on this when it reads (2,1) and expects 2 and 1.
      p[0] = static_cast<float>(x);
      p[1] = static_cast<float>(y);
      p[2] = 0.5f;
      p[3] = 1.0f;
    }
  // The process id and the image size go into the file name, so test processes running at the same
  // time, and calls with different sizes, never write the same temporary file.
  const std::string path = "/tmp/eb_frametest_" + std::to_string(::getpid()) + "_" + std::to_string(width) + "x" +
                           std::to_string(height) + ".exr";
  const char* error = nullptr;
  // tinyexr's SaveEXR takes four components, and its zero flag selects 32-bit float output instead
  // of half floats. The returned bytes are the encoded file, not the raw float buffer.
  EXPECT_EQ(SaveEXR(rgba.data(), width, height, 4, 0, path.c_str(), &error), TINYEXR_SUCCESS);
  // tinyexr allocates the error text only on failure, so it is freed only when it was set.
  if (error != nullptr) FreeEXRErrorMessage(error);
  std::ifstream in(path, std::ios::binary);
  // The extra parentheses around the first iterator stop this line from parsing as a function
  // declaration. The whole file is read into memory.
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The temporary file is deleted, so the EXR exists afterwards only as the returned bytes.
  std::remove(path.c_str());
  return bytes;
}

// A lookup over records made in the test, counting its calls.
struct TestTable {
  // std::map keeps each node in place when other keys are inserted. The pointer the lookup returns
  // therefore stays valid as long as the table lives.
  std::map<std::string, EmbeddedResource> records;
  // Every key passed to the lookup is recorded in call order, misses included, so tests can check
  // how many lookups ran and in what order.
  std::vector<std::string> asked;
  EmbeddedResourceLookup lookup() {
    // The lambda captures this, so the returned lookup must not be used after the TestTable is
    // destroyed.
    return [this](const char* key) -> const EmbeddedResource* {
      asked.push_back(key);
      const auto found = records.find(key);
      // A null result is how the lookup reports a key that has no record.
      return found == records.end() ? nullptr : &found->second;
    };
  }
  void add(const std::string& key, const std::vector<unsigned char>& bytes, int channels = 4) {
    // The record keeps bytes.data() as a pointer, so the vector passed in must outlive every load
    // that reads this record.
    records[key] = EmbeddedResource{nullptr, bytes.data(), bytes.size(), 3, 2, channels};
  }
};

// Builds one texture element for the effect XML. The sampler and wrap attributes are always
// written, with linear and clamp as defaults.
std::string texture(const std::string& name, const std::string& file, const std::string& sampler = "linear",
                    const std::string& wrap = "clamp") {
  return "<texture name=\"" + name + "\" file=\"" + file + "\" sampler=\"" + sampler + "\" wrap=\"" + wrap + "\"/>";
}

// Every effect definition in this file uses this single source input.
const char kInput[] = R"(<source name="Source"/>)";

}  // namespace

// Only the final extension is removed: "tex/grad.hdr.exr" becomes "tex/grad.hdr", and a name with
// no dot is kept as it is. Mode parsing is case-sensitive, so "Nearest" gives 0, the same value as
// linear.
TEST(BundledResourcesTest, LookupKeyDropsTheLastExtensionOnly) {
  EXPECT_EQ(BundledResourceSet::lookupKey("noise.exr"), "noise");
  EXPECT_EQ(BundledResourceSet::lookupKey("tex/grad.hdr.exr"), "tex/grad.hdr");
  EXPECT_EQ(BundledResourceSet::lookupKey("plain"), "plain");
  EXPECT_EQ(BundledResourceSet::samplerModeFromText("nearest"), 1);
  EXPECT_EQ(BundledResourceSet::samplerModeFromText("Nearest"), 0);
  EXPECT_EQ(BundledResourceSet::wrapModeFromText("repeat"), 1);
  EXPECT_EQ(BundledResourceSet::wrapModeFromText("mirror"), 2);
  EXPECT_EQ(BundledResourceSet::wrapModeFromText("clamp"), 0);
}

// With no textures declared, both loads succeed, but the "nothing to load" message appears only
// once. Populating sets the count back from 9 to 0, which shows the count is written and not left
// stale.
TEST(BundledResourcesTest, WithoutResourcesTheBlockIsEmptyAndNothingIsLoggedAgain) {
  FrameLog log;
  auto def = definitionFrom(effectXml(kInput));
  BundledResourceSet set;
  EXPECT_TRUE(set.loadBundledResources(*def, gpu::cpuRuntime()));
  EXPECT_TRUE(set.loadBundledResources(*def, gpu::cpuRuntime()));
  EXPECT_EQ(log.count("No bundled resources to load"), 1u);
  BundledResources block{};
  block.resourceCount = 9;
  set.populateBundledResources(block);
  EXPECT_EQ(block.resourceCount, 0);
}

TEST(BundledResourcesTest, DecodesUploadsAndDescribesEachResource) {
  FrameLog log;
  // One EXR is registered under two keys with different channel counts (3 and 4). The expectations
  // below show the channel count comes from the record, not from the file.
  const std::vector<unsigned char> exr = makeExr(3, 2);
  TestTable table;
  table.add("grad", exr, 3);
  table.add("tex/noise.hdr", exr, 4);
  auto def = definitionFrom(effectXml(kInput, "",
                                      texture("g", "grad.exr", "nearest", "repeat") +
                                          texture("n", "tex/noise.hdr.exr", "linear", "mirror") +
                                          texture("c", "grad.exr", "linear", "clamp")));
  BundledResourceSet set;
  ASSERT_TRUE(set.loadBundledResources(*def, gpu::cpuRuntime(), table.lookup()));
  // Lookups happen once per texture in declaration order. "grad" is asked for twice because two
  // textures name it and nothing is cached by key.
  EXPECT_EQ(table.asked, (std::vector<std::string>{"grad", "tex/noise.hdr", "grad"}));
  ASSERT_EQ(set.resources().size(), 3u);

  BundledResources block{};
  set.populateBundledResources(block);
  ASSERT_EQ(block.resourceCount, 3);
  // Nearest maps to sampler 1 and point filtering; linear maps to 0. Repeat, mirror and clamp map
  // to wrap 1, 2 and 0, and to the matching address modes.
  const struct {
    const char* name;
    int channels, sampler, wrap;
    gpu::FilterMode filter;
    gpu::AddressMode address;
  } expected[] = {{"g", 3, 1, 1, gpu::FilterMode::Point, gpu::AddressMode::Wrap},
                  {"n", 4, 0, 2, gpu::FilterMode::Linear, gpu::AddressMode::Mirror},
                  {"c", 3, 0, 0, gpu::FilterMode::Linear, gpu::AddressMode::Clamp}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const BundledResource& r = block.resources[i];
    EXPECT_STREQ(r.name, expected[i].name);
    EXPECT_EQ(r.width, 3);
    EXPECT_EQ(r.height, 2);
    EXPECT_EQ(r.channels, expected[i].channels);
    EXPECT_EQ(r.samplerMode, expected[i].sampler);
    EXPECT_EQ(r.wrapMode, expected[i].wrap);
    const auto& tex = frametest::textureOf(r.textureObject);
    EXPECT_EQ(tex.filter, expected[i].filter);
    EXPECT_EQ(tex.addressX, expected[i].address);
    EXPECT_EQ(tex.addressY, expected[i].address);
    EXPECT_EQ(tex.coordScaleX, 3.0f);  // normalised coordinates
    // (2,1) is the last pixel of the 3x2 image. Getting back x=2 and y=1 checks both the channel
    // order and the row order after upload.
    const float4 texel = frametest::texelOf(tex, 2, 1);
    EXPECT_EQ(texel.x, 2.0f);
    EXPECT_EQ(texel.y, 1.0f);
    EXPECT_EQ(texel.z, 0.5f);
    EXPECT_EQ(texel.w, 1.0f);
  }
  EXPECT_TRUE(log.contains("[INFO] Loading 3 bundled resources..."));
  EXPECT_TRUE(log.contains("Loading resource 'g': 3x2, 3 channels, " + std::to_string(exr.size()) + " bytes"));
  EXPECT_TRUE(log.contains("[INFO] Created CUDA texture for resource 'n'"));
  EXPECT_TRUE(log.contains("[INFO] Loaded 3/3 bundled resources successfully"));

  // A snapshot is taken before freeing. Freeing must release exactly one texture and one array for
  // each of the three resources.
  const auto live = gpu::cpuRuntime().liveObjects();
  set.freeBundledResources();
  EXPECT_EQ(gpu::cpuRuntime().liveObjects().textures, live.textures - 3);
  EXPECT_EQ(gpu::cpuRuntime().liveObjects().arrays, live.arrays - 3);
  EXPECT_FALSE(set.loaded());
  EXPECT_TRUE(log.contains("Freeing 3 bundled resources"));
}

// A missing key still lets the load return true. The second load neither calls the lookup again
// (asked stays at one) nor repeats the error.
TEST(BundledResourcesTest, AMissingResourceIsLoggedOnceAndNeverRetried) {
  FrameLog log;
  TestTable table;
  auto def = definitionFrom(effectXml(kInput, "", texture("grain", "grain.exr")));
  BundledResourceSet set;
  EXPECT_TRUE(set.loadBundledResources(*def, gpu::cpuRuntime(), table.lookup()));
  EXPECT_TRUE(set.loadBundledResources(*def, gpu::cpuRuntime(), table.lookup()));
  EXPECT_EQ(log.count("[ERROR] Bundled resource 'grain' (file: grain.exr, lookup: grain) not found in embedded data"),
            1u);
  EXPECT_EQ(table.asked.size(), 1u);
  BundledResources block{};
  set.populateBundledResources(block);
  EXPECT_EQ(block.resourceCount, 0);
  // The denominator counts every declared texture, including the ones that failed.
  EXPECT_TRUE(log.contains("Loaded 0/1 bundled resources successfully"));
}

TEST(BundledResourcesTest, UndecodableDataSkipsOnlyThatResource) {
  FrameLog log;
  // Sixty-four repeated bytes that cannot decode as an EXR.
  const std::vector<unsigned char> garbage(64, 0x42);
  const std::vector<unsigned char> exr = makeExr(2, 2);
  TestTable table;
  table.add("bad", garbage);
  table.add("good", exr);
  auto def = definitionFrom(effectXml(kInput, "", texture("b", "bad.exr") + texture("ok", "good.exr")));
  BundledResourceSet set;
  ASSERT_TRUE(set.loadBundledResources(*def, gpu::cpuRuntime(), table.lookup()));
  // The decode failure drops only "b"; "ok" is still loaded and stays in declaration order.
  ASSERT_EQ(set.resources().size(), 1u);
  EXPECT_EQ(set.resources()[0].name, "ok");
  EXPECT_TRUE(log.contains("[ERROR] Failed to decode EXR 'b': "));
  EXPECT_TRUE(log.contains("Loaded 1/2 bundled resources successfully"));
}

// Each row gives a suffix for the test name, the runtime step that fails, and the log line
// expected for that failure.
struct ResourceFailureCase {
  const char* name;
  Site site;
  const char* line;
};

class ResourceFailureTest : public ::testing::TestWithParam<ResourceFailureCase> {};

TEST_P(ResourceFailureTest, LogsReleasesAndGoesOn) {
  FrameLog log;
  const std::vector<unsigned char> exr = makeExr(2, 2);
  TestTable table;
  table.add("a", exr);
  // Both textures use the same key, so once "first" fails, "second" loads from the very same data.
  auto def = definitionFrom(effectXml(kInput, "", texture("first", "a.exr") + texture("second", "a.exr")));
  const auto live = gpu::cpuRuntime().liveObjects();
  BundledResourceSet set;
  // The fault is armed for the first call at the chosen site, so only the first resource's step
  // fails.
  gpu::cpuRuntime().injectFault(GetParam().site, 1, gpu::Error::MemoryAllocation);
  ASSERT_TRUE(set.loadBundledResources(*def, gpu::cpuRuntime(), table.lookup()));
  // Faults are cleared and the runtime's last error is read and discarded, so later tests start
  // from a clean runtime.
  gpu::cpuRuntime().clearFaults();
  (void)gpu::cpuRuntime().getLastError();
  EXPECT_TRUE(log.contains(GetParam().line)) << log.text();
  ASSERT_EQ(set.resources().size(), 1u);
  EXPECT_EQ(set.resources()[0].name, "second");
  set.freeBundledResources();
  // After the free, live counts match the baseline. This means the partial objects of the failed
  // resource were released as well.
  EXPECT_TRUE(frametest::sameLive(gpu::cpuRuntime().liveObjects(), live));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ResourceFailureTest,
    ::testing::Values(ResourceFailureCase{"Array", Site::Allocation,
                                          "[ERROR] Failed to allocate CUDA array for 'first': out of memory"},
                      ResourceFailureCase{"Copy", Site::CopyToArray,
                                          "[ERROR] Failed to copy data to CUDA array for 'first': out of memory"},
                      ResourceFailureCase{"Texture", Site::ObjectCreation,
                                          "[ERROR] Failed to create CUDA texture object for 'first': out of memory"}),
    [](const ::testing::TestParamInfo<ResourceFailureCase>& info) { return std::string(info.param.name); });

// All 17 stay loaded in the set, but the block holds only 16. It keeps the first sixteen in order,
// so slot 15 is "r15", and a warning is logged.
TEST(BundledResourcesTest, SeventeenResourcesFillTheBlockWithTheFirstSixteen) {
  FrameLog log;
  const std::vector<unsigned char> exr = makeExr(1, 1);
  TestTable table;
  table.add("one", exr);
  std::string textures;
  for (int i = 0; i < 17; ++i) textures += texture("r" + std::to_string(i), "one.exr");
  auto def = definitionFrom(effectXml(kInput, "", textures));
  BundledResourceSet set;
  ASSERT_TRUE(set.loadBundledResources(*def, gpu::cpuRuntime(), table.lookup()));
  ASSERT_EQ(set.resources().size(), 17u);
  BundledResources block{};
  set.populateBundledResources(block);
  EXPECT_EQ(block.resourceCount, 16);
  EXPECT_STREQ(block.resources[15].name, "r15");
  EXPECT_TRUE(log.contains("[ERROR] WARNING: 17 bundled resources exceed MAX_BUNDLED_RESOURCES (16), truncated"));
}

// When no lookup is passed, the build-time table is used. Its keys have no extension, and a null
// key finds nothing.
TEST(BundledResourcesTest, TheBuildTimeTableIsTheDefaultLookup) {
  // tests/frame/CMakeLists.txt embeds a generated 4x3 EXR under the key "fixture_gradient".
  const EmbeddedResource* record = findEmbeddedResource("fixture_gradient");
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->width, 4);
  EXPECT_EQ(record->height, 3);
  EXPECT_EQ(record->channels, 4);
  EXPECT_EQ(findEmbeddedResource("fixture_gradient.exr"), nullptr);
  EXPECT_EQ(findEmbeddedResource(nullptr), nullptr);

  auto def = definitionFrom(effectXml(kInput, "", texture("grad", "fixture_gradient.exr", "nearest", "repeat")));
  BundledResourceSet set;
  ASSERT_TRUE(set.loadBundledResources(*def, gpu::cpuRuntime()));
  ASSERT_EQ(set.resources().size(), 1u);
  BundledResources block{};
  set.populateBundledResources(block);
  ASSERT_EQ(block.resourceCount, 1);
  EXPECT_EQ(block.resources[0].samplerMode, 1);
  EXPECT_EQ(block.resources[0].wrapMode, 1);
  // (3,2) is the last pixel of the 4x3 fixture, read through the nearest/repeat texture, and red
  // is expected to be 3 there.
  EXPECT_EQ(frametest::texelOf(block.resources[0].textureObject, 3, 2).x, 3.0f);
}
