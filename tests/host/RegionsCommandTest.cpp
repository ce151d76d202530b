// The renderer run as a process on the single-behaviour probes: a generator given a frame by
// --size or --like, its region of definition and time domain deciding the output's size and
// frames, a dot placed by a normalised default, a bundle of two plug-ins chosen by --plugin and
// --context, and a plug-in fed the other frames of a sequence it asks for.
#include <OpenImageIO/imageio.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/ImageFile.h"
#include "tests/support/CaseNames.h"
#include "tests/support/Command.h"
#include "tests/support/ExrParts.h"
#include "tests/support/Files.h"
#include "tests/support/Text.h"

namespace {

using ofxhost::Image;
using testsupport::CommandResult;
using testsupport::contains;

// Probe bundles live under PROBE_BUNDLE_DIR as "<name>_probe.ofx.bundle", so "generator" resolves
// to generator_probe.ofx.bundle.
std::string probeBundle(const std::string &name) {
  return std::string(PROBE_BUNDLE_DIR) + "/" + name + "_probe.ofx.bundle";
}

// The line is built for a shell: `timeout 60` ends a renderer that hangs, and the tool and bundle
// paths are single-quoted. The arguments are appended as given, so they split into words.
CommandResult render(const std::string &probe, const std::string &arguments) {
  return testsupport::runCommand(std::string("timeout 60 '") + RENDER_TOOL + "' '" + probeBundle(probe) + "' " +
                                 arguments);
}

// Each test gets its own temporary folder. Several tests check that folder's exact contents to
// prove what the renderer wrote.
class RegionsCommand : public ::testing::Test {
 protected:
  std::string file(const std::string &name) const { return folder_.file(name); }
  // A picture of `width` x `height` whose every pixel is (red, green, 0, 1).
  std::string writeFlat(const std::string &name, int width, int height, float red, float green = 0.0f) const {
    // The path is returned so the caller can splice it straight into the renderer's arguments.
    ofxhost::writeImageFile(file(name), Image::filled({0, 0, width, height}, red, green, 0.0f, 1.0f));
    return file(name);
  }
  const testsupport::TempFolder folder_{"eb_regions_cmd"};
};

// ---- the generator

struct FrameSourceCase {
  const char *name;
  std::string arguments;  // "$LIKE" stands for a 5 x 4 picture file
  int width, height;
  int x0, y0;  // the canonical position of the file's first pixel
};

class GeneratorFrame : public RegionsCommand, public ::testing::WithParamInterface<FrameSourceCase> {};

// The generator writes each output pixel's canonical position into red and green, the time into
// blue, and 1 into alpha. So the whole output checks the frame's size and origin.
TEST_P(GeneratorFrame, OutputHasTheFramesSizeAndTheGeneratorsPixels) {
  const FrameSourceCase &c = GetParam();
  std::string arguments = c.arguments;
  const size_t like = arguments.find("$LIKE");
  // 5 is the length of "$LIKE"; the placeholder is swapped for the path of a freshly written 5 x 4
  // picture.
  if (like != std::string::npos) arguments.replace(like, 5, writeFlat("like.exr", 5, 4, 0.5f));
  const CommandResult r = render("generator", arguments + " --frame 3 --quiet --output " + file("out.exr"));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  const std::unique_ptr<Image> out = ofxhost::readImageFile(file("out.exr"));
  ASSERT_EQ(out->width(), c.width);
  ASSERT_EQ(out->height(), c.height);
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x) {
      const float *p = out->pixel(x, y);
      ASSERT_EQ(p[0], float(c.x0 + x)) << x << "," << y;
      ASSERT_EQ(p[1], float(c.y0 + y)) << x << "," << y;
      // Blue is the time, 3, given by --frame 3.
      ASSERT_EQ(p[2], 3.0f);
      ASSERT_EQ(p[3], 1.0f);
    }
}

// With border=2 the 8 x 6 region grows by 2 on every side, to 12 x 10 starting at (-2, -2). With
// border=-1 the output is the 8 x 6 frame.
INSTANTIATE_TEST_SUITE_P(
    Sources, GeneratorFrame,
    ::testing::Values(FrameSourceCase{"size", "--size 8x6", 8, 6, 0, 0},
                      FrameSourceCase{"like a file", "--like $LIKE", 5, 4, 0, 0},
                      FrameSourceCase{"region grown past the project", "--size 8x6 --set border=2", 12, 10, -2, -2},
                      FrameSourceCase{"infinite region is the project", "--size 8x6 --set border=-1", 8, 6, 0, 0}),
    testsupport::NameField());

// --like a file whose data window is not at the origin, alone or as the first of two parts of
// other sizes: the frame is the first part's display window (the project, as a compositor's
// format), and the output takes it.
struct LikeFileCase {
  const char *name;
  int parts;
  int x, y;  // the first part's data window position
};

class GeneratorLikeFile : public RegionsCommand, public ::testing::WithParamInterface<LikeFileCase> {};

TEST_P(GeneratorLikeFile, TheFrameIsTheFirstPartsDisplayWindow) {
  const LikeFileCase &c = GetParam();
  // The first part is a 5 x 4 half-float data window at (c.x, c.y) inside a 40 x 30 display
  // window. The second is a 9 x 7 float part with the same display size.
  OIIO::ImageSpec first(5, 4, 4, OIIO::TypeDesc::HALF);
  first.x = c.x;
  first.y = c.y;
  first.full_x = 0;
  first.full_y = 0;
  first.full_width = 40;
  first.full_height = 30;
  first.attribute("name", "beauty");
  OIIO::ImageSpec second(9, 7, 4, OIIO::TypeDesc::FLOAT);
  second.full_width = first.full_width;
  second.full_height = first.full_height;
  second.attribute("name", "other");
  std::vector<OIIO::ImageSpec> parts = {first, second};
  // For the one-part cases the second part is dropped.
  parts.resize(static_cast<size_t>(c.parts));
  std::vector<std::vector<float>> pixels;
  for (const OIIO::ImageSpec &part : parts) {
    // Four channels of 0.5 per pixel. The output holds coordinates, so none of these values can
    // reach it.
    pixels.emplace_back(static_cast<size_t>(part.width) * part.height * 4, 0.5f);
  }
  const std::string like = file("like.exr");
  // writeExrParts must report an empty error text.
  ASSERT_EQ(testsupport::writeExrParts(like, parts, pixels), "");

  const CommandResult r = render("generator", "--like " + like + " --frame 3 --quiet --output " + file("out.exr"));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  // The file is opened with OpenImageIO directly to check the written data window and display
  // window, not just the pixels.
  std::unique_ptr<OIIO::ImageInput> written = OIIO::ImageInput::open(file("out.exr"));
  ASSERT_TRUE(written) << OIIO::geterror();
  EXPECT_EQ(written->spec().width, 40);
  EXPECT_EQ(written->spec().height, 30);
  EXPECT_EQ(written->spec().x, 0);
  EXPECT_EQ(written->spec().y, 0);
  EXPECT_EQ(written->spec().full_width, 40);
  EXPECT_EQ(written->spec().full_height, 30);
  const std::unique_ptr<Image> picture = ofxhost::readImageFile(file("out.exr"));
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      // Every pixel of the 40 x 30 output holds its own coordinates. So the output starts at (0,
      // 0) whatever the first part's data window position.
      EXPECT_EQ(picture->pixel(x, y)[0], float(x)) << x << "," << y;
      EXPECT_EQ(picture->pixel(x, y)[1], float(y)) << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, GeneratorLikeFile,
                         ::testing::Values(LikeFileCase{"windowed", 1, 12, -7},
                                           LikeFileCase{"first of two parts", 2, 0, 0},
                                           LikeFileCase{"windowed first of two parts", 2, 3, 20}),
                         testsupport::NameField());

// With no --frame or --frames, the generator's time domain gives frames 2 to 4, reported as the
// third of three for frame 4.
TEST_F(RegionsCommand, WithoutFramesTheTimeDomainGivesTheRange) {
  const CommandResult r = render("generator", "--size 2x2 --output " + file("gen.%04d.exr"));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_TRUE(contains(r.output, "[3/3] frame 4 -> ")) << r.output;
  // Exactly the three frames are written, and nothing else.
  EXPECT_EQ(testsupport::folderEntries(folder_.path()),
            (std::vector<std::string>{"gen.0002.exr", "gen.0003.exr", "gen.0004.exr"}));
  for (int frame = 2; frame <= 4; ++frame) {
    // "gen.000" plus the number matches %04d only because these frames are single digits.
    const std::unique_ptr<Image> out = ofxhost::readImageFile(file("gen.000" + std::to_string(frame) + ".exr"));
    EXPECT_EQ(out->pixel(1, 1)[2], float(frame));
  }
}

struct GeneratorErrorCase {
  const char *name;
  std::string arguments;
  int exitCode;
  std::string message;
};

class GeneratorErrors : public RegionsCommand, public ::testing::WithParamInterface<GeneratorErrorCase> {};

// Each error must print one "error: " line and exit with the case's code, leaving the folder
// empty: no output file, even partial.
TEST_P(GeneratorErrors, OneClearLineAndNoOutput) {
  const GeneratorErrorCase &c = GetParam();
  const CommandResult r = render("generator", c.arguments + " --output " + file("out.exr"));
  EXPECT_EQ(r.exitCode, c.exitCode) << r.output;
  EXPECT_TRUE(contains(r.output, "error: " + c.message + "\n")) << r.output;
  EXPECT_TRUE(testsupport::folderEntries(folder_.path()).empty());
}

// Argument mistakes exit with 2, failures found while rendering with 1. Border 100 grows 8 x 6 to
// 208 x 206, over --max-pixels 1000. A bare --size renders the time domain 2-4 into a single
// --output name.
INSTANTIATE_TEST_SUITE_P(
    Arguments, GeneratorErrors,
    ::testing::Values(
        GeneratorErrorCase{"no frame", "--frame 1", 1,
                           "frame 1: the effect's output is empty: an effect without inputs takes its frame from "
                           "--size WxH or --like FILE"},
        GeneratorErrorCase{"range without pattern", "--size 4x4", 1,
                           "the effect renders frames 2-4: --output needs a frame pattern such as out.%04d.exr (or "
                           "give --frame N)"},
        GeneratorErrorCase{"region past the limits", "--size 8x6 --set border=100 --max-pixels 1000 --frame 1", 1,
                           "frame 1: the effect's output (208x206) is larger than --max-pixels allows"},
        GeneratorErrorCase{"size and like", "--size 4x4 --like x.exr", 2, "give one --size or --like"},
        GeneratorErrorCase{"size without height", "--size 4", 2,
                           "--size expects WIDTHxHEIGHT (whole numbers 1 to 67108864), got '4'"},
        GeneratorErrorCase{"size of zero", "--size 0x4", 2,
                           "--size expects WIDTHxHEIGHT (whole numbers 1 to 67108864), got '0x4'"},
        GeneratorErrorCase{"unreadable like", "--like /nonexistent/like.exr --frame 1", 1,
                           "cannot read image /nonexistent/like.exr: No such file or directory"}),
    testsupport::NameField());

// ---- normalised defaults: the dot sits mid-frame

struct DotCase {
  const char *name;
  int width, height;
  int dotX, dotY;
};

class NormalisedDot : public RegionsCommand, public ::testing::WithParamInterface<DotCase> {};

TEST_P(NormalisedDot, SitsMidFrame) {
  const DotCase &c = GetParam();
  // The dot probe's default position is normalised, so it lands mid-frame whatever the size.
  const CommandResult r = render("dot", "--size " + std::to_string(c.width) + "x" + std::to_string(c.height) +
                                            " --quiet --output " + file("dot.exr"));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  const std::unique_ptr<Image> out = ofxhost::readImageFile(file("dot.exr"));
  ASSERT_EQ(out->width(), c.width);
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x)
      EXPECT_EQ(out->pixel(x, y)[0], x == c.dotX && y == c.dotY ? 1.0f : 0.0f) << x << "," << y;
}

// A 9 x 7 frame puts the dot at (4, 3) and a 20 x 10 frame at (10, 5); every other pixel's red
// must be 0.
INSTANTIATE_TEST_SUITE_P(Frames, NormalisedDot,
                         ::testing::Values(DotCase{"odd", 9, 7, 4, 3}, DotCase{"even", 20, 10, 10, 5}),
                         testsupport::NameField());

// ---- two plug-ins in a bundle

TEST_F(RegionsCommand, ListShowsBothPluginsWithTheirContexts) {
  // Only the bundle path is quoted, and no timeout wraps the listing.
  const CommandResult r = testsupport::runCommand(std::string(RENDER_TOOL) + " --list '" + probeBundle("pair") + "'");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  // The first plug-in is rendered unless --plugin says otherwise. The second supports generator
  // and filter, yet still renders in the filter context by default.
  for (const char *part :
       {"Plug-ins: 2\nRenders: com.test.pair.first unless --plugin names another\n", "Plug-in 0: com.test.pair.first\n",
        "  contexts: OfxImageEffectContextFilter\n  renders in: OfxImageEffectContextFilter unless --context names "
        "another\n",
        "Plug-in 1: com.test.pair.second\n",
        "  contexts: OfxImageEffectContextGenerator OfxImageEffectContextFilter\n  renders in: "
        "OfxImageEffectContextFilter unless --context names another\n"}) {
    EXPECT_TRUE(contains(r.output, part)) << "missing:\n" << part << "\nin:\n" << r.output;
  }
}

struct ChoiceCase {
  const char *name;
  std::string arguments;  // "$SRC" stands for a 3 x 2 picture of (0.5, 0.25, 0, 1)
  int width, height;
  float red, green;
};

class PairChoice : public RegionsCommand, public ::testing::WithParamInterface<ChoiceCase> {};

// Only the last pixel is checked: the first plug-in passes red through (0.5, 0). The second passes
// green (0, 0.25), and as a 4 x 1 generator writes green 1.
TEST_P(PairChoice, RendersTheChosenPluginInTheChosenContext) {
  const ChoiceCase &c = GetParam();
  std::string arguments = c.arguments;
  const size_t src = arguments.find("$SRC");
  // 4 is the length of "$SRC".
  if (src != std::string::npos) arguments.replace(src, 4, writeFlat("src.exr", 3, 2, 0.5f, 0.25f));
  const CommandResult r = render("pair", arguments + " --quiet --output " + file("out.exr"));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  const std::unique_ptr<Image> out = ofxhost::readImageFile(file("out.exr"));
  ASSERT_EQ(out->width(), c.width);
  ASSERT_EQ(out->height(), c.height);
  EXPECT_EQ(out->pixel(c.width - 1, c.height - 1)[0], c.red);
  EXPECT_EQ(out->pixel(c.width - 1, c.height - 1)[1], c.green);
}

INSTANTIATE_TEST_SUITE_P(
    Choices, PairChoice,
    ::testing::Values(ChoiceCase{"first by default", "--input Source=$SRC", 3, 2, 0.5f, 0.0f},
                      ChoiceCase{"second by identifier", "--plugin com.test.pair.second --input Source=$SRC", 3, 2,
                                 0.0f, 0.25f},
                      ChoiceCase{"second as a generator",
                                 "--plugin com.test.pair.second --context generator --size 4x1", 4, 1, 0.0f, 1.0f}),
    testsupport::NameField());

TEST_F(RegionsCommand, UnknownPluginOrContextIsOneClearError) {
  const std::string source = writeFlat("src.exr", 3, 2, 0.5f);
  struct Case {
    std::string arguments;
    int exitCode;
    std::string message;
  };
  // An unknown identifier names the bundle and lists its effects. The generator context is refused
  // for the default first plug-in, which supports only filter. An unknown context name is an
  // argument error, exit 2, listing the accepted names.
  const Case cases[] = {
      {"--plugin com.test.pair.third --input Source=" + source, 1,
       "error: --plugin com.test.pair.third: bundle " + probeBundle("pair") +
           " has no image effect of that identifier (its image effects: com.test.pair.first, com.test.pair.second)\n"},
      {"--context generator --size 2x2", 1,
       "error: --context generator: plug-in com.test.pair.first does not support it (it supports: filter)\n"},
      {"--context sideways --input Source=" + source, 2,
       "error: --context expects one of general, filter, generator, transition, paint, retimer, got 'sideways'\n"},
  };
  for (const Case &c : cases) {
    const CommandResult r = render("pair", c.arguments + " --output " + file("out.exr"));
    EXPECT_EQ(r.exitCode, c.exitCode) << c.arguments;
    EXPECT_TRUE(contains(r.output, c.message)) << c.arguments << " gave:\n" << r.output;
  }
  // Only the source picture remains: none of the three runs wrote an output.
  EXPECT_EQ(testsupport::folderEntries(folder_.path()), std::vector<std::string>{"src.exr"});
}

// A plug-in whose load action fails is reported as such, not as a failed description.
TEST_F(RegionsCommand, APluginThatFailsToLoadIsReportedAsALoadFailure) {
  const std::string source = writeFlat("src.exr", 3, 2, 0.5f);
  // This run uses PROBE_BUNDLE, not a single-behaviour probe, and picks the plug-in whose load
  // action fails with status 42.
  const CommandResult r = testsupport::runCommand(std::string("timeout 60 '") + RENDER_TOOL + "' '" + PROBE_BUNDLE +
                                                  "' --plugin com.test.unloadable --input Source=" + source +
                                                  " --output " + file("out.exr"));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(contains(r.output, "error: the plug-in's load action failed: status 42\n")) << r.output;
  // The failure must stop at load: no mention of the describe step may appear.
  EXPECT_FALSE(contains(r.output, "describe")) << r.output;
  EXPECT_EQ(testsupport::folderEntries(folder_.path()), std::vector<std::string>{"src.exr"});
}

// ---- other frames of a sequence

// Frames 1..4 of a sequence, each of red = its number; the probe writes (red at t-1, red at t,
// red at t+1), kept within the sequence, -1 for a frame it did not receive.
TEST_F(RegionsCommand, SequenceFeedsTheFramesThePluginNeeds) {
  // Files src.1.exr to src.4.exr match the %d pattern, each with red equal to its number.
  for (int frame = 1; frame <= 4; ++frame) writeFlat("src." + std::to_string(frame) + ".exr", 3, 2, float(frame));
  // Without --frame or --frames, the sequence gives the range.
  const CommandResult r = render("frames", "--input Source=" + file("src.%d.exr") + " --output " + file("out.%d.exr"));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_TRUE(contains(r.output, "[4/4] frame 4 -> ")) << r.output;
  // Neighbours are kept within frames 1 to 4. Frame 1's previous frame clamps to 1, giving {1, 1,
  // 2}, and frame 4's next clamps to 4, giving {3, 4, 4}.
  const float expected[4][3] = {{1, 1, 2}, {1, 2, 3}, {2, 3, 4}, {3, 4, 4}};
  for (int frame = 1; frame <= 4; ++frame) {
    const std::unique_ptr<Image> out = ofxhost::readImageFile(file("out." + std::to_string(frame) + ".exr"));
    for (int c = 0; c < 3; ++c) EXPECT_EQ(out->pixel(2, 1)[c], expected[frame - 1][c]) << frame << " channel " << c;
  }
}

TEST_F(RegionsCommand, AFrameMissingFromTheSequenceIsNeverAnotherFrame) {
  // Frame 3 is missing.
  for (int frame : {1, 2, 4}) writeFlat("src." + std::to_string(frame) + ".exr", 3, 2, float(frame));
  const CommandResult r =
      render("frames", "--input Source=" + file("src.%d.exr") + " --frame 2 --output " + file("out.exr"));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  const std::unique_ptr<Image> out = ofxhost::readImageFile(file("out.exr"));
  // Rendering frame 2 reads frames 1, 2 and 3. The missing frame 3 gives -1 rather than a
  // neighbouring frame's red.
  EXPECT_EQ(out->pixel(0, 0)[0], 1.0f);
  EXPECT_EQ(out->pixel(0, 0)[1], 2.0f);
  EXPECT_EQ(out->pixel(0, 0)[2], -1.0f);
}

TEST_F(RegionsCommand, ASequenceWithNoFileNamesTheFileLookedFor) {
  const CommandResult r =
      render("frames", "--input Source=" + file("none.%04d.exr") + " --output " + file("out.%04d.exr"));
  EXPECT_EQ(r.exitCode, 1);
  // The error names the first frame the pattern gives, 0001, as the file it looked for.
  EXPECT_TRUE(contains(r.output, "error: cannot read image " + file("none.0001.exr") + ": No such file or directory\n"))
      << r.output;
}

TEST(RegionsCommandHelp, DocumentsTheOptions) {
  const CommandResult r = testsupport::runCommand(std::string(RENDER_TOOL) + " --help");
  ASSERT_EQ(r.exitCode, 0);
  // The help must name each option, the choice between --size and --like, and the time domain as
  // the source of the range.
  for (const char *option : {"  --plugin ID ", "  --context NAME ", "  --size WxH ", "  --like FILE ",
                             "[--size WxH | --like FILE]", "effect's time domain"}) {
    EXPECT_TRUE(contains(r.output, option)) << option << " missing from:\n" << r.output;
  }
}

}  // namespace
