// The renderer command, run as a process: a successful render writes readable pictures, and
// every bad argument, missing or unreadable file, unknown clip or parameter and failing frame
// gives one clear error line, a non-zero exit status, and no output file.
#include <OpenImageIO/imageio.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "host/ImageFile.h"
#include "tests/render/support/RenderHarness.h"
#include "tests/render/support/TestPictures.h"
#include "tests/support/Command.h"
#include "tests/support/Text.h"

namespace render_test {
namespace {

using testsupport::CommandResult;
using testsupport::contains;

// The arguments are appended as they are, so the shell splits them; callers quote paths that need
// it, as bundle_ does, and a run stopped by timeout returns timeout's own status, which no test
// expects.
CommandResult runTool(const std::string& arguments) {
  // A run that never ends (a blocking input, a frame loop that does not stop) fails after a
  // minute instead of hanging the suite.
  return testsupport::runCommand(std::string("timeout 60 '") + RENDER_TOOL + "' " + arguments);
}

using testsupport::folderEntries;

// 57 bytes: a PNG header saying 32000 x 32000 RGBA pixels (4 GB as 8-bit RGBA, 16 GB as
// float), an empty data chunk and the end.
void writeHugePngHeader(const std::string& path) {
  static const unsigned char kBytes[] = {
      0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x7d,
      0x00, 0x00, 0x00, 0x7d, 0x00, 0x08, 0x06, 0x00, 0x00, 0x00, 0x83, 0x82, 0xd2, 0x0d, 0x00, 0x00, 0x00, 0x00, 0x49,
      0x44, 0x41, 0x54, 0x35, 0xaf, 0x06, 0x1e, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
  // Binary mode keeps each byte as given; the unnamed stream is closed, and so flushed, at the end
  // of the statement, before the renderer reads the file.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(kBytes), sizeof(kBytes));
}

// Each test gets fresh empty in and out folders inside its own temporary folder; the inputs hold a
// good Source and Matte plus the broken, huge, FIFO, link and folder inputs that the error cases
// and later tests name.
class RenderCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = scratch_.path();
    inputs_ = folder_ + "/in";
    outputs_ = folder_ + "/out";
    // ASSERT in SetUp stops the test before it runs on a missing folder.
    ASSERT_EQ(mkdir(inputs_.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(outputs_.c_str(), 0755), 0);
    // 24 x 16 is the size that the tests check against: 384 pixels, 24 on a side.
    const OfxRectI bounds{0, 0, 24, 16};
    ofxhost::writeImageFile(inputs_ + "/src.exr", rampPicture(bounds));
    ofxhost::writeImageFile(inputs_ + "/matte.png", discMatte(bounds, 12, 8, 5));
    // Text under a .png name, for the UnreadablePng case.
    std::ofstream(inputs_ + "/broken.png") << "this is not a PNG";
    writeHugePngHeader(inputs_ + "/huge.png");
    // With no writer, reading a FIFO would block; InputIsAFifo expects the renderer to refuse it
    // by file type, and runTool's timeout bounds any hang.
    ASSERT_EQ(mkfifo((inputs_ + "/pipe.exr").c_str(), 0644), 0);
    ASSERT_EQ(symlink((inputs_ + "/src.exr").c_str(), (inputs_ + "/link.exr").c_str()), 0);
    // A folder with an image extension, for InputIsAFolder.
    ASSERT_EQ(mkdir((inputs_ + "/folder.exr").c_str(), 0755), 0);
    // Quoted because runTool passes the arguments through the shell.
    bundle_ = "'" + bundlePath("edge_bleed") + "'";
    // Starts with a space so it can follow bundle_ directly.
    sources_ = " --input Source=" + inputs_ + "/src.exr --input Matte=" + inputs_ + "/matte.png";
  }

  // Removed with everything in it after each test.
  const testsupport::TempFolder scratch_{"eb_render_cmd"};
  std::string folder_, inputs_, outputs_, bundle_, sources_;
};

TEST_F(RenderCommand, RendersOneFrameToExrAndPng) {
  // The same command with two extensions: the written format follows the extension of --output.
  for (const char* name : {"one.exr", "one.png"}) {
    const std::string out = outputs_ + "/" + name;
    const CommandResult r =
        runTool(bundle_ + sources_ + " --set mode=Mirror --set max_distance=0.5 --frame 3 --output " + out);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // The progress line names the frame, the file and the picture size.
    EXPECT_TRUE(contains(r.output, "frame 3 -> " + out + " (24x16")) << r.output;
    const std::unique_ptr<ofxhost::Image> picture = ofxhost::readImageFile(out);
    EXPECT_EQ(picture->width(), 24);
    EXPECT_EQ(picture->height(), 16);
  }
  EXPECT_EQ(folderEntries(outputs_).size(), 2u);  // no temporary files left behind
}

TEST_F(RenderCommand, RendersARangeWithProgress) {
  // mode=1 picks a choice by its index; BadChoice lists 1 as "Mirror".
  const CommandResult r =
      runTool(bundle_ + sources_ + " --set mode=1 --frames 2-4 --output " + outputs_ + "/seq.%04d.png");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  // A range of 2-4 counts 3 frames and numbers them from 1; %04d pads frame 2 to 0002.
  EXPECT_TRUE(contains(r.output, "[1/3] frame 2 -> " + outputs_ + "/seq.0002.png")) << r.output;
  EXPECT_TRUE(contains(r.output, "[3/3] frame 4 -> " + outputs_ + "/seq.0004.png")) << r.output;
  // Exactly the three frame files, with no temporary file left.
  EXPECT_EQ(folderEntries(outputs_).size(), 3u);
}

// The written picture is what the effect rendered: the same frame read back from EXR and
// rendered straight through the host agree exactly.
TEST_F(RenderCommand, WritesTheRenderedPixels) {
  const std::string out = outputs_ + "/check.exr";
  ASSERT_EQ(runTool(bundle_ + sources_ + " --set preserve_inside=off --output " + out).exitCode, 0);
  const std::unique_ptr<ofxhost::Image> written = ofxhost::readImageFile(out);

  // The in-process render reads the same two files and sets preserve_inside to false, which the
  // command line spelled "off", so both renders see the same inputs and settings.
  Session session("edge_bleed");
  session.setInput("Source", *ofxhost::readImageFile(inputs_ + "/src.exr"));
  session.setInput("Matte", *ofxhost::readImageFile(inputs_ + "/matte.png"));
  ASSERT_EQ(session.instance().setBool("preserve_inside", false), kOfxStatOK);
  ASSERT_EQ(session.render(OfxRectI{0, 0, 24, 16}), kOfxStatOK);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 24; ++x) {
      // ASSERT stops at the first differing channel; exact equality needs the written EXR to hold
      // the rendered values unrounded.
      for (int c = 0; c < 4; ++c) ASSERT_EQ(written->pixel(x, y)[c], session.output()->pixel(x, y)[c]);
    }
  }
}

// The output format follows the extension; every format reads back at the Source's size.
TEST_F(RenderCommand, WritesTheFormatOfTheExtension) {
  // Both spellings, tif and tiff, must be accepted.
  for (const char* name : {"one.tif", "one.dpx", "one.jpg", "one.tiff"}) {
    const std::string out = outputs_ + "/" + name;
    const CommandResult r = runTool(bundle_ + sources_ + " --output " + out);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const std::unique_ptr<ofxhost::Image> picture = ofxhost::readImageFile(out);
    EXPECT_EQ(picture->width(), 24) << name;
    EXPECT_EQ(picture->height(), 16) << name;
  }
}

// --exr-type and --exr-compression reach the file; the Source's windows and metadata too.
TEST_F(RenderCommand, WritesOpenExrAsAsked) {
  // A 24 x 16 data window placed at (100, 50) inside a 200 x 100 display window, so the test can
  // tell whether the windows were carried to the output.
  OIIO::ImageSpec spec(24, 16, 4, OIIO::TypeDesc::FLOAT);
  spec.x = 100;
  spec.y = 50;
  spec.full_x = 0;
  spec.full_y = 0;
  spec.full_width = 200;
  spec.full_height = 100;
  // A metadata attribute that must reach the rendered file unchanged.
  spec.attribute("Artist", "plate photography");
  std::vector<float> pixels(24 * 16 * 4, 0.5f);
  const std::string source = inputs_ + "/windowed.exr";
  std::unique_ptr<OIIO::ImageOutput> file = OIIO::ImageOutput::create(source);
  // Each step runs only if the one before succeeded; close() finishes the file before the renderer
  // reads it.
  ASSERT_TRUE(file && file->open(source, spec) && file->write_image(OIIO::TypeDesc::FLOAT, pixels.data()) &&
              file->close());

  struct Case {
    const char* arguments;
    OIIO::TypeDesc type;
    const char* compression;
  };
  // With no options a float Source gives a float, zip-compressed file; each later case changes the
  // pixel type, the compression or both.
  for (const Case& c : {Case{"", OIIO::TypeDesc::FLOAT, "zip"}, Case{" --exr-type half", OIIO::TypeDesc::HALF, "zip"},
                        Case{" --exr-type float --exr-compression piz", OIIO::TypeDesc::FLOAT, "piz"},
                        Case{" --exr-type half --exr-compression dwaa", OIIO::TypeDesc::HALF, "dwaa"}}) {
    // Every case writes the same file, so each check reads the file of that case's run.
    const std::string out = outputs_ + "/windowed.exr";
    // Only Source is given; the effect does not require Matte (RequiredClipMissing names only
    // Source).
    const CommandResult r = runTool(bundle_ + " --input Source=" + source + " --output " + out + c.arguments);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::unique_ptr<OIIO::ImageInput> in = OIIO::ImageInput::open(out);
    ASSERT_TRUE(in) << OIIO::geterror();
    const OIIO::ImageSpec& written = in->spec();
    EXPECT_EQ(written.format, c.type) << c.arguments;
    EXPECT_EQ(written.get_string_attribute("compression"), c.compression) << c.arguments;
    EXPECT_EQ(written.x, 100) << c.arguments;
    EXPECT_EQ(written.y, 50) << c.arguments;
    EXPECT_EQ(written.full_width, 200) << c.arguments;
    EXPECT_EQ(written.full_height, 100) << c.arguments;
    EXPECT_EQ(written.get_string_attribute("Artist"), "plate photography") << c.arguments;
  }
}

// A half Source renders to a half OpenEXR file unless --exr-type says otherwise, with the pixels
// --exr-type half writes; a float Source to float (WritesOpenExrAsAsked).
TEST_F(RenderCommand, AHalfSourceRendersToHalf) {
  ofxhost::ImageWriteOptions half;
  half.exrType = ofxhost::ExrPixelType::Half;
  // A Source stored as half, so the default output type can be told from the float one.
  ofxhost::writeImageFile(inputs_ + "/half.exr", rampPicture(OfxRectI{0, 0, 24, 16}), half);
  struct Case {
    const char* arguments;
    OIIO::TypeDesc type;
  };
  // The pixels of each run, keyed by its arguments, are compared once all three runs have written.
  std::map<std::string, std::vector<float>> pixels;
  for (const Case& c : {Case{"", OIIO::TypeDesc::HALF}, Case{" --exr-type half", OIIO::TypeDesc::HALF},
                        Case{" --exr-type float", OIIO::TypeDesc::FLOAT}}) {
    const std::string out = outputs_ + "/half_source.exr";
    const CommandResult r = runTool(bundle_ + " --input Source=" + inputs_ + "/half.exr --input Matte=" + inputs_ +
                                    "/matte.png --output " + out + c.arguments);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::unique_ptr<OIIO::ImageInput> in = OIIO::ImageInput::open(out);
    ASSERT_TRUE(in) << OIIO::geterror();
    EXPECT_EQ(in->spec().format, c.type) << c.arguments;
    pixels[c.arguments] = pixelsOf(*ofxhost::readImageFile(out));
  }
  // A half Source's default output holds the same values as one asked for with --exr-type half.
  EXPECT_EQ(pixels[""], pixels[" --exr-type half"]);
  EXPECT_NE(pixels[""], pixels[" --exr-type float"]) << "the ramp must hold values half cannot, for the test to tell";
}

struct ErrorCase {
  const char* name;
  std::string arguments;  // after the bundle; "$IN" and "$OUT" stand for the folders
  // 2 when an option or its value is refused, 1 when a file, clip, parameter or picture fails (as
  // the cases below show).
  int exitCode;
  std::string message;
};

// Adds parameters to the RenderCommand fixture, so each case gets its own folders and bundle_.
class RenderCommandErrors : public RenderCommand, public ::testing::WithParamInterface<ErrorCase> {};

std::string substitute(std::string text, const std::string& in, const std::string& out) {
  // Each pass restarts the search from the start; 3 and 4 are the lengths of "$IN" and "$OUT".
  for (size_t at = text.find("$IN"); at != std::string::npos; at = text.find("$IN")) text.replace(at, 3, in);
  for (size_t at = text.find("$OUT"); at != std::string::npos; at = text.find("$OUT")) text.replace(at, 4, out);
  return text;
}

TEST_P(RenderCommandErrors, ExitNonZeroWithAClearMessageAndWriteNothing) {
  const ErrorCase& c = GetParam();
  // Messages hold paths too, so they are expanded the same way as the arguments.
  const std::string message = substitute(c.message, inputs_, outputs_);
  const CommandResult r = runTool(bundle_ + " " + substitute(c.arguments, inputs_, outputs_));
  EXPECT_EQ(r.exitCode, c.exitCode) << r.output;
  // The "error: " prefix and the newline make the message match a whole error line, not part of a
  // longer one.
  EXPECT_TRUE(contains(r.output, "error: " + message + "\n")) << "expected: " << message << "\ngot:\n" << r.output;
  // Any refusal, early or late, must leave no output and no temporary file behind.
  EXPECT_TRUE(folderEntries(outputs_).empty());
}

// Starts with a space so it can follow bundle_ directly.
const std::string kIn = " --input Source=$IN/src.exr --input Matte=$IN/matte.png";

// Once an argument is unknown, the rest are echoed with it (UnknownOption); the default limit is
// 16384 on a side and 16384 squared in all; 24 x 16 = 384 pixels breaks a count of 300, and a side
// of 24 breaks 20; with no --frame, the Source pattern is read as src.0001.exr.
const ErrorCase kErrorCases[] = {
    {"NoOutput", kIn, 2, "no --output given"},
    {"FrameNotANumber", kIn + " --frame x --output $OUT/a.png", 2, "--frame expects a whole number, got 'x'"},
    {"BackwardsRange", kIn + " --frames 5-2 --output $OUT/a.%d.png", 2, "--frames range '5-2' ends before it starts"},
    {"RangeWithoutPattern", kIn + " --frames 1-2 --output $OUT/a.png", 2,
     "--output needs a frame pattern such as out.%04d.exr to render a range"},
    {"TwoFrameOptions", kIn + " --frame 1 --frames 1-2 --output $OUT/a.%d.png", 2, "give one --frame or --frames"},
    {"InputWithoutEquals", " --input Source --output $OUT/a.png", 2, "--input expects NAME=VALUE, got 'Source'"},
    {"MissingOptionValue", kIn + " --output", 2, "--output needs a value"},
    {"UnknownOption", kIn + " --fast --output $OUT/a.png", 2, "unknown arguments: --fast --output $OUT/a.png"},
    {"UnknownOutputFormat", kIn + " --output $OUT/a.xyz", 1,
     "--output $OUT/a.xyz: no image format writes files of this extension"},
    {"BadExrType", kIn + " --exr-type double --output $OUT/a.exr", 2, "--exr-type expects half or float, got 'double'"},
    {"RenderScaleZero", kIn + " --render-scale 0 --output $OUT/a.exr", 2,
     "--render-scale expects a number above 0 and at most 1, got '0'"},
    {"RenderScaleAboveOne", kIn + " --render-scale 2 --output $OUT/a.exr", 2,
     "--render-scale expects a number above 0 and at most 1, got '2'"},
    {"PixelAspectNaN", kIn + " --pixel-aspect nan --output $OUT/a.exr", 2,
     "--pixel-aspect expects a number above 0 and at most 100, got 'nan'"},
    {"PixelAspectNegative", kIn + " --pixel-aspect -2 --output $OUT/a.exr", 2,
     "--pixel-aspect expects a number above 0 and at most 100, got '-2'"},
    {"BadExrCompression", kIn + " --exr-compression lzma --output $OUT/a.exr", 2,
     "--exr-compression expects one of none, rle, zips, zip, piz, pxr24, b44, b44a, dwaa, dwab, got 'lzma'"},
    {"MissingOutputFolder", kIn + " --output $OUT/none/a.png", 1,
     "--output $OUT/none/a.png: folder $OUT/none does not exist"},
    {"MissingInputFile", " --input Source=$IN/nothing.exr --input Matte=$IN/matte.png --output $OUT/a.png", 1,
     "cannot read image $IN/nothing.exr: No such file or directory"},
    {"UnreadablePng", " --input Source=$IN/src.exr --input Matte=$IN/broken.png --output $OUT/a.png", 1,
     "cannot read image $IN/broken.png: Not a PNG file"},
    {"UnknownClip", kIn + " --input Garbage=$IN/matte.png --output $OUT/a.png", 1,
     "unknown input clip 'Garbage' (the effect's input clips: Source, Matte, Mask)"},
    {"RequiredClipMissing", " --input Matte=$IN/matte.png --output $OUT/a.png", 1,
     "the effect needs an image for clip 'Source' (--input Source=FILE)"},
    {"UnknownParameter", kIn + " --set strength=2 --output $OUT/a.png", 1,
     "unknown parameter 'strength' (--list shows the parameters)"},
    {"BadChoice", kIn + " --set mode=Sideways --output $OUT/a.png", 1,
     "parameter mode: 'Sideways' is not one of its choices: 0 \"Stretch\", 1 \"Mirror\", 2 \"Smooth\""},
    {"BadNumber", kIn + " --set threshold=high --output $OUT/a.png", 1, "parameter threshold: 'high' is not a number"},
    {"BadBoolean", kIn + " --set preserve_inside=maybe --output $OUT/a.png", 1,
     "parameter preserve_inside: 'maybe' is not a boolean (true/false, on/off, yes/no, 1/0)"},
    {"PictureOverThePixelLimit", " --input Source=$IN/huge.png --input Matte=$IN/matte.png --output $OUT/a.png", 1,
     "cannot read image $IN/huge.png: 32000 x 32000 pixels is more than the limit of 16384 pixels on a side and "
     "268435456 pixels in all (--max-pixels changes it)"},
    {"PictureOverALoweredLimit", kIn + " --max-pixels 300 --output $OUT/a.png", 1,
     "cannot read image $IN/src.exr: 24 x 16 pixels is more than the limit of 16384 pixels on a side and 300 pixels "
     "in all (--max-pixels changes it)"},
    {"PictureOverALoweredSide", kIn + " --max-pixels 1000,20 --output $OUT/a.png", 1,
     "cannot read image $IN/src.exr: 24 x 16 pixels is more than the limit of 20 pixels on a side and 1000 pixels "
     "in all (--max-pixels changes it)"},
    {"MaxPixelsNotANumber", kIn + " --max-pixels lots --output $OUT/a.png", 2,
     "--max-pixels expects COUNT or COUNT,SIDE (whole numbers, COUNT at most 1099511627776, SIDE at most 67108864), "
     "got 'lots'"},
    {"MaxPixelsZero", kIn + " --max-pixels 0 --output $OUT/a.png", 2,
     "--max-pixels expects COUNT or COUNT,SIDE (whole numbers, COUNT at most 1099511627776, SIDE at most 67108864), "
     "got '0'"},
    {"MaxPixelsSideTooLarge", kIn + " --max-pixels 1000,99999999999 --output $OUT/a.png", 2,
     "--max-pixels expects COUNT or COUNT,SIDE (whole numbers, COUNT at most 1099511627776, SIDE at most 67108864), "
     "got '1000,99999999999'"},
    {"InputIsAFolder", " --input Source=$IN/folder.exr --input Matte=$IN/matte.png --output $OUT/a.png", 1,
     "cannot read image $IN/folder.exr: not a regular file but a folder"},
    {"InputIsAFifo", " --input Source=$IN/src.exr --input Matte=$IN/pipe.exr --output $OUT/a.png", 1,
     "cannot read image $IN/pipe.exr: not a regular file but a FIFO"},
    {"MissingFrameInSequence", " --input Source=$IN/src.%04d.exr --input Matte=$IN/matte.png --output $OUT/a.png", 1,
     "cannot read image $IN/src.0001.exr: No such file or directory"},
};

INSTANTIATE_TEST_SUITE_P(Cases, RenderCommandErrors, ::testing::ValuesIn(kErrorCases),
                         [](const ::testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

TEST(RenderCommandBundle, AMissingBundleIsAClearError) {
  // No fixture: the missing bundle is reported before any input or output is looked at.
  const CommandResult r = runTool("/nonexistent/x.ofx.bundle --input Source=a.exr --output /tmp/a.png");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(contains(r.output, "error: No such bundle or plug-in binary: /nonexistent/x.ofx.bundle\n")) << r.output;
}

// A value outside the parameter's range is clamped by the host, with a warning.
TEST_F(RenderCommand, WarnsWhenAValueIsClamped) {
  // The warning shows the range's upper end is 1, and the render still succeeds with exit status
  // 0.
  const CommandResult r = runTool(bundle_ + sources_ + " --set max_distance=50 --output " + outputs_ + "/a.png");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_TRUE(contains(r.output, "warning: parameter max_distance set to 1 instead of 50 (outside its range)\n"))
      << r.output;
}

// Inputs exactly at a lowered limit (24 x 16 = 384 pixels, 24 on a side) render as usual.
TEST_F(RenderCommand, RendersWithinALoweredLimit) {
  // The limits are inclusive: 384 equals 24 x 16 and 24 equals the width, while 300 and 20 fail in
  // the error cases.
  const CommandResult r = runTool(bundle_ + sources_ + " --max-pixels 384,24 --output " + outputs_ + "/a.png");
  EXPECT_EQ(r.exitCode, 0) << r.output;
}

// A link to a regular file is read like the file.
TEST_F(RenderCommand, ReadsThroughALinkToARegularFile) {
  const CommandResult r = runTool(bundle_ + " --input Source=" + inputs_ + "/link.exr --input Matte=" + inputs_ +
                                  "/matte.png --output " + outputs_ + "/a.png");
  EXPECT_EQ(r.exitCode, 0) << r.output;
}

// Ranges at the end of the int range stop at their last frame: each frame is written once.
TEST_F(RenderCommand, RangesEndingAtTheLargestFrameStop) {
  struct Case {
    const char* frames;
    std::vector<std::string> files;
  };
  // Each range must stop at its last frame rather than wrap around; the third runs from INT_MIN to
  // INT_MIN + 1, and the second dash there starts its negative last frame.
  for (const Case& c : {Case{"--frame 2147483647", {"f.2147483647.png"}},
                        Case{"--frames 2147483646-2147483647", {"f.2147483646.png", "f.2147483647.png"}},
                        Case{"--frames -2147483648--2147483647", {"f.-2147483647.png", "f.-2147483648.png"}}}) {
    const CommandResult r = runTool(bundle_ + sources_ + " " + c.frames + " --output " + outputs_ + "/f.%04d.png");
    EXPECT_EQ(r.exitCode, 0) << c.frames << "\n" << r.output;
    std::vector<std::string> written = folderEntries(outputs_);
    // Sorted because folder listings come in no set order; "-2147483647" sorts before
    // "-2147483648" as text.
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, c.files) << c.frames;
    // Emptied between cases so that each listing holds only that case's files.
    for (const std::string& name : written) std::remove((outputs_ + "/" + name).c_str());
  }
}

// SIGINT or SIGTERM while a frame is being written removes the temporary file and ends the
// renderer as the signal does; the files of the frames before are complete.
TEST_F(RenderCommand, ASignalDuringAWriteLeavesNoTemporaryFile) {
  // A large picture passed through unchanged (the identity fixture): the renderer spends its
  // time writing, and every frame makes a temporary file to catch.
  ofxhost::writeImageFile(inputs_ + "/large.exr", rampPicture(OfxRectI{0, 0, 2048, 1024}));
  // A fresh renderer for each signal; 200 frames of a 2048 x 1024 picture keep it busy writing
  // long enough to catch a temporary file.
  for (const int signal : {SIGTERM, SIGINT}) {
    const std::vector<std::string> arguments = {RENDER_TOOL,
                                                bundlePath("identity"),
                                                "--input",
                                                "Source=" + inputs_ + "/large.exr",
                                                "--set",
                                                "flag=true",
                                                "--frames",
                                                "1-200",
                                                "--quiet",
                                                "--output",
                                                outputs_ + "/f.%04d.exr"};
    const pid_t child = testsupport::startProgram(arguments);
    ASSERT_GE(child, 0);
    bool caught = false;
    // Polls about once a millisecond, 60000 times at most, for a file name containing ".tmp-".
    for (int wait = 0; wait < 60000 && !caught; ++wait) {
      for (const std::string& name : folderEntries(outputs_)) caught = caught || contains(name, ".tmp-");
      if (!caught) usleep(1000);
    }
    // With no temporary file seen, SIGKILL still ends the renderer; it is reaped before the ASSERT
    // below can end the test.
    kill(child, caught ? signal : SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(caught) << "no temporary file appeared";
    // The renderer must end by the signal itself, not by a normal exit after cleaning up.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "status " << status;
    // The frames written before the signal (while the next rendered) are complete.
    for (const std::string& name : folderEntries(outputs_)) {
      EXPECT_FALSE(contains(name, ".tmp-")) << name << " left behind after signal " << signal;
      if (!contains(name, ".tmp-")) {
        // A file without ".tmp-" in its name must be a complete picture that reads back without an
        // exception.
        EXPECT_NO_THROW(ofxhost::readImageFile(outputs_ + "/" + name)) << name;
      }
      // Emptied so the next signal's run starts with an empty folder.
      std::remove((outputs_ + "/" + name).c_str());
    }
  }
}

// An empty input file stops the command before anything is rendered or written.
TEST_F(RenderCommand, AnEmptyInputFileWritesNothing) {
  // Creates a zero-byte file; the unnamed stream closes at once.
  std::ofstream(inputs_ + "/empty.exr");
  const CommandResult r = runTool(bundle_ + " --input Source=" + inputs_ + "/src.exr --input Matte=" + inputs_ +
                                  "/empty.exr --output " + outputs_ + "/a.exr");
  EXPECT_EQ(r.exitCode, 1);
  // Only the start of the message is fixed; the reason after the colon is not checked.
  EXPECT_TRUE(contains(r.output, "error: cannot read image " + inputs_ + "/empty.exr: ")) << r.output;
  EXPECT_TRUE(folderEntries(outputs_).empty());
}

}  // namespace
}  // namespace render_test
