// The renderer's picture reading against files no camera writes: each hostile file is refused
// with the reason, from a file and from memory alike, before it can crash the reader, cost
// more memory than its size, or become a picture made up from data the file does not hold;
// and the pixels of a file that are not finite are counted.
#include <OpenImageIO/imageio.h>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "host/HostError.h"
#include "host/ImageFile.h"
#include "tests/render/support/HostilePictures.h"
#include "tests/render/support/OiioTestFiles.h"
#include "tests/support/CaseNames.h"
#include "tests/support/Files.h"

namespace render_test {
namespace {

using testsupport::TempFolder;

constexpr int kWidth = 37;
constexpr int kHeight = 23;

// Writes a picture of the case's format with OpenImageIO; returns its path.
std::string written(const TempFolder& folder, const std::string& name, OIIO::TypeDesc type, int channels, int bits = 0,
                    int width = kWidth, int height = kHeight) {
  const std::string path = folder.file(name);
  OIIO::ImageSpec spec(width, height, channels, type);
  if (bits > 0) spec.attribute("oiio:BitsPerSample", bits);
  writeWithOiio(path, spec, filePixels(width, height, channels));
  return path;
}

std::string writtenBytes(const TempFolder& folder, const std::string& name, const std::string& bytes) {
  testsupport::writeFile(folder.file(name), bytes);
  return folder.file(name);
}

std::string rgbPixels(int width, int height) { return std::string(static_cast<size_t>(width) * height * 3, '\x40'); }

struct HostileCase {
  const char* name;
  // Makes the file (whole: the test reads it once before cutting it) and returns its path.
  std::function<std::string(const TempFolder&)> make;
  double keep;          // the fraction of its bytes the file keeps; 1 for a file not cut
  bool headerDecides;   // the header alone is refused too
  const char* refusal;  // what the message says after "cannot read image PATH: "
};

const HostileCase kHostileCases[] = {
    {"MinIsWhiteRgbaZipTiffFixture", [](const TempFolder&) { return fixturePath(kMinIsWhiteTiffFixture); }, 1, true,
     "a min-is-white TIFF of 4 channels of 8 bits is not read: OpenImageIO 2.4 decodes it wrongly"},
    {"MinIsWhiteRgbaUncompressedTiff",
     [](const TempFolder& f) {
       TiffLayout layout{kWidth, kHeight, 4, 8, 0, {2, 0, 2}, std::string(kWidth * kHeight * 4, '\x10')};
       return writtenBytes(f, "white.tif", tiffBytes(layout));
     },
     1, true, "a min-is-white TIFF of 4 channels of 8 bits is not read"},
    {"MinIsWhiteSixteenBitGreyTiff",
     [](const TempFolder& f) {
       TiffLayout layout{kWidth, kHeight, 1, 16, 0, {}, std::string(kWidth * kHeight * 2, '\x10')};
       return writtenBytes(f, "white16.tif", tiffBytes(layout));
     },
     1, true, "a min-is-white TIFF of 1 channel of 16 bits is not read"},
    {"UncompressedTiffClaiming16384Square",
     [](const TempFolder& f) {
       TiffLayout layout{16384, 16384, 3, 8, 2, {}, rgbPixels(8, 8)};
       return writtenBytes(f, "liar.tif", tiffBytes(layout));
     },
     1, true,
     "its header declares 16384 x 16384 pixels of 3 channels of 8 bits, uncompressed: at least 805306368 bytes"},
    {"UncompressedTiffCutShort",
     [](const TempFolder& f) {
       TiffLayout layout{kWidth, kHeight, 3, 8, 2, {}, rgbPixels(kWidth, kHeight)};
       return writtenBytes(f, "cut.tif", tiffBytes(layout));
     },
     0.6, true, "its header declares 37 x 23 pixels of 3 channels of 8 bits, uncompressed: at least 2553 bytes"},
    {"TenBitDpxCutInHalf", [](const TempFolder& f) { return written(f, "cut10.dpx", OIIO::TypeDesc::UINT16, 3, 10); },
     0.5, true, "its header declares 37 x 23 pixels of 3 channels of 10 bits from byte 8192: at least 11596 bytes"},
    {"SixteenBitDpxCutInHalf", [](const TempFolder& f) { return written(f, "cut16.dpx", OIIO::TypeDesc::UINT16, 4); },
     0.5, true, "its header declares 37 x 23 pixels of 4 channels of 16 bits from byte 8192: at least 15000 bytes"},
    // Large enough for the cut to fall among the compressed pixels, after the tables.
    // DPX readers allocate the user data whole: 3.8 GB declared in a file of a few KB.
    {"DpxUserDataBeyondTheFile",
     [](const TempFolder& f) {
       const std::string path = written(f, "user.dpx", OIIO::TypeDesc::UINT16, 3, 10);
       std::string bytes = testsupport::readFile(path);
       const char size[4] = {'\xe3', 0, 0, 0};  // 0xE3000000 in the file's byte order
       for (int i = 0; i < 4; ++i) bytes[32 + i] = bytes[0] == 'S' ? size[i] : size[3 - i];
       testsupport::writeFile(path, bytes);
       return path;
     },
     1, true, "its DPX header declares 3808428032 bytes of user data, but the file has 11596"},
    // libpng jumps out of the reader half-way through a cut file; the chunks show the cut first.
    {"PngCutInHalf", [](const TempFolder& f) { return written(f, "cut.png", OIIO::TypeDesc::UINT8, 4, 0, 320, 200); },
     0.5, true, "its PNG chunk 'IDAT' at byte "},
    {"PngWithoutItsClosingChunk",
     [](const TempFolder& f) {
       const std::string path = written(f, "open.png", OIIO::TypeDesc::UINT8, 3);
       std::string bytes = testsupport::readFile(path);
       testsupport::writeFile(path, bytes.substr(0, bytes.size() - 12));  // IEND is the last 12 bytes
       return path;
     },
     1, true, "its PNG data is cut short at byte"},
    {"JpegCutInHalf", [](const TempFolder& f) { return written(f, "cut.jpg", OIIO::TypeDesc::UINT8, 3, 0, 320, 200); },
     0.5, false, "JPEG error: Premature end of JPEG file"},
    {"ExrAttributeBombFixture", [](const TempFolder&) { return fixturePath(kExrAttributeBombFixture); }, 1, true,
     "its OpenEXR header attribute 'comments' declares 2147483647 bytes, but 260 follow it in the file"},
    {"ExrOfTooManyAttributes",
     [](const TempFolder& f) {
       const std::string path = written(f, "many.exr", OIIO::TypeDesc::HALF, 4);
       std::vector<std::string> attributes;
       for (int i = 0; i <= 10000; ++i) attributes.push_back(exrIntAttribute("n" + std::to_string(i), i));
       testsupport::writeFile(path, withExrAttributes(testsupport::readFile(path), attributes));
       return path;
     },
     1, true, "its OpenEXR headers hold more than 10000 attributes"},
    {"ExrHeaderCutShort", [](const TempFolder& f) { return written(f, "short.exr", OIIO::TypeDesc::HALF, 4); }, 0.05,
     true, "its OpenEXR header is cut short"},
};

class HostilePictures : public ::testing::TestWithParam<HostileCase> {
 protected:
  TempFolder folder_{"eb_hostile_pictures"};
};

// The message of the HostError `read` throws; "" when it reads.
std::string refusalOf(const std::function<void()>& read) {
  try {
    read();
  } catch (const ofxhost::HostError& e) {
    return e.what();
  }
  return "";
}

TEST_P(HostilePictures, AreRefusedWithTheReasonFromAFileAndFromMemory) {
  const HostileCase& c = GetParam();
  const std::string path = c.make(folder_);
  if (c.keep < 1) {
    ASSERT_EQ(refusalOf([&] { ofxhost::readImageFile(path); }), "") << "the whole file reads";
    ASSERT_TRUE(cutFile(path, c.keep));
  }
  const std::string expected = "cannot read image " + path + ": " + c.refusal;
  const std::string fromFile = refusalOf([&] { ofxhost::readImageFile(path); });
  EXPECT_EQ(fromFile.rfind(expected, 0), 0u) << fromFile;
  const std::string bytes = testsupport::readFile(path);
  const std::string fromMemory = refusalOf([&] { ofxhost::readImageMemoryContents(path, bytes.data(), bytes.size()); });
  EXPECT_EQ(fromMemory, fromFile);
  if (c.headerDecides) {
    EXPECT_EQ(refusalOf([&] { ofxhost::readImageFileInfo(path); }), fromFile);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, HostilePictures, ::testing::ValuesIn(kHostileCases), testsupport::NameField());

// One grey channel of 8 bits, the layout min-is-white TIFFs are made in, still reads, white
// where the file stores 0.
TEST(PictureFileSafety, MinIsWhiteGreyTiffsOfEightBitsRead) {
  TempFolder folder("eb_hostile_pictures");
  std::string pixels;
  for (int i = 0; i < kWidth * kHeight; ++i) pixels += static_cast<char>(i % 256);
  const std::string path =
      writtenBytes(folder, "grey.tif", tiffBytes(TiffLayout{kWidth, kHeight, 1, 8, 0, {}, pixels}));
  const std::unique_ptr<ofxhost::Image> picture = ofxhost::readImageFile(path);
  for (int i = 0; i < kWidth * kHeight; ++i) {
    const int x = i % kWidth, y = i / kWidth;
    ASSERT_EQ(std::lround(picture->pixel(x, kHeight - 1 - y)[0] * 255.0f), 255 - i % 256) << x << ", " << y;
  }
}

// The peak resident memory of this process, in kB, from /proc; -1 when unknown.
long peakKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

// OpenEXR allocates an attribute's declared size before reading it: a file of 648 bytes that
// declares 2 GB must be refused before OpenEXR sees it.
TEST(PictureFileSafety, AnOpenExrHeaderBombCostsNoMemory) {
  // Writing 5 resets the peak to what is resident now.
  if (!testsupport::writeFile("/proc/self/clear_refs", "5")) GTEST_SKIP() << "the peak memory cannot be reset here";
  const long before = peakKilobytes();
  ASSERT_GT(before, 0);
  EXPECT_THROW(ofxhost::readImageFile(fixturePath(kExrAttributeBombFixture)), ofxhost::HostError);
  EXPECT_LT(peakKilobytes() - before, 16 * 1024) << "kB beyond the peak before reading";
}

// Only floating-point files hold values that are not finite; each pixel with any counts once.
TEST(PictureFileSafety, CountsThePixelsThatAreNotFinite) {
  TempFolder folder("eb_hostile_pictures");
  std::vector<float> pixels = filePixels(kWidth, kHeight, 4);
  pixels[0] = std::numeric_limits<float>::quiet_NaN();
  pixels[1] = std::numeric_limits<float>::infinity();  // the same pixel
  pixels[4 * 40 + 3] = -std::numeric_limits<float>::infinity();
  pixels[4 * 100 + 2] = std::numeric_limits<float>::quiet_NaN();
  for (const OIIO::TypeDesc type : {OIIO::TypeDesc::FLOAT, OIIO::TypeDesc::HALF}) {
    const std::string path = folder.file(std::string("nan_") + type.c_str() + ".exr");
    writeWithOiio(path, OIIO::ImageSpec(kWidth, kHeight, 4, type), pixels);
    EXPECT_EQ(ofxhost::readImageFileContents(path).nonFinitePixels, 3) << type.c_str();
  }
  const std::string png = written(folder, "plain.png", OIIO::TypeDesc::UINT8, 4);
  EXPECT_EQ(ofxhost::readImageFileContents(png).nonFinitePixels, 0);
}

}  // namespace
}  // namespace render_test
