// The renderer's picture files: files written here with OpenImageIO in each format the field
// delivers read back as the same floats within the format's precision; channel layouts map to
// RGBA; the first subimage and the data window are what is read; and pictures the renderer
// writes keep the pixel type, compression, windows and metadata asked for.
#include <OpenImageIO/imageio.h>
#include <dirent.h>
#include <zlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "host/HostError.h"
#include "host/ImageFile.h"
#include "tests/render/support/OiioTestFiles.h"
#include "tests/support/ExrParts.h"

namespace {

constexpr int kWidth = 37;  // odd sizes cross tile and compression-block edges
constexpr int kHeight = 23;

using render_test::filePixels;
using render_test::writeWithOiio;

class TemporaryFolder {
 public:
  TemporaryFolder() {
    char pattern[] = "/tmp/eb_image_file_XXXXXX";
    if (mkdtemp(pattern) != nullptr) path_ = pattern;
  }
  ~TemporaryFolder() {
    if (DIR *dir = opendir(path_.c_str())) {
      while (dirent *entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") std::remove((path_ + "/" + name).c_str());
      }
      closedir(dir);
    }
    rmdir(path_.c_str());
  }
  std::string file(const std::string &name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

OIIO::ImageSpec readSpec(const std::string &path) {
  std::unique_ptr<OIIO::ImageInput> in = OIIO::ImageInput::open(path);
  if (!in) return OIIO::ImageSpec();
  return in->spec();
}

// The picture's value at file position (x, y from the top).
const float *atFilePosition(const ofxhost::Image &picture, int x, int y) {
  return picture.pixel(x, picture.height() - 1 - y);
}

struct FormatCase {
  const char *name;
  const char *extension;
  OIIO::TypeDesc type;
  int channels;
  const char *compression;  // empty: the format's default
  int bitsPerSample;        // 0: the type's own
  bool tiled;
  double tolerance;  // the format's precision for values in 0..1
};

const FormatCase kFormats[] = {
    {"ExrHalfZip", "exr", OIIO::TypeDesc::HALF, 4, "zip", 0, false, 1.0 / 2048},
    {"ExrFloatPiz", "exr", OIIO::TypeDesc::FLOAT, 4, "piz", 0, false, 0.0},
    {"ExrHalfPizTiled", "exr", OIIO::TypeDesc::HALF, 4, "piz", 0, true, 1.0 / 2048},
    {"ExrFloatZipsTiled", "exr", OIIO::TypeDesc::FLOAT, 3, "zips", 0, true, 0.0},
    {"ExrFloatPxr24", "exr", OIIO::TypeDesc::FLOAT, 4, "pxr24", 0, false, 1.0 / 32768},
    {"ExrHalfB44", "exr", OIIO::TypeDesc::HALF, 4, "b44", 0, false, 0.01},
    {"ExrHalfDwaa", "exr", OIIO::TypeDesc::HALF, 4, "dwaa", 0, false, 0.02},
    {"ExrHalfDwab", "exr", OIIO::TypeDesc::HALF, 4, "dwab", 0, false, 0.02},
    {"Tiff8", "tif", OIIO::TypeDesc::UINT8, 4, "", 0, false, 0.5 / 255},
    {"Tiff16", "tif", OIIO::TypeDesc::UINT16, 4, "", 0, false, 0.5 / 65535},
    {"TiffFloat", "tiff", OIIO::TypeDesc::FLOAT, 3, "", 0, false, 0.0},
    {"Dpx10", "dpx", OIIO::TypeDesc::UINT16, 3, "", 10, false, 1.0 / 1023},
    {"Dpx16", "dpx", OIIO::TypeDesc::UINT16, 4, "", 0, false, 0.5 / 65535},
    {"Png8", "png", OIIO::TypeDesc::UINT8, 4, "", 0, false, 0.5 / 255},
    {"Png16", "png", OIIO::TypeDesc::UINT16, 4, "", 0, false, 0.5 / 65535},
    {"Jpeg", "jpg", OIIO::TypeDesc::UINT8, 3, "", 0, false, 0.05},
};

std::string formatCaseName(const ::testing::TestParamInfo<FormatCase> &info) { return info.param.name; }

class ImageFileFormats : public ::testing::TestWithParam<FormatCase> {
 protected:
  TemporaryFolder folder_;
};

// Every value within the format's precision (plus float rounding of the conversions).
void expectSameValues(const ofxhost::Image &picture, const std::vector<float> &expected, int channels, double tolerance,
                      const std::string &label) {
  ASSERT_EQ(picture.width(), kWidth) << label;
  ASSERT_EQ(picture.height(), kHeight) << label;
  int reported = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const float *got = atFilePosition(picture, x, y);
      for (int c = 0; c < 4; ++c) {
        const float want = c < channels ? expected[(static_cast<size_t>(y) * kWidth + x) * channels + c] : 1.0f;
        if (!(std::fabs(got[c] - want) <= tolerance + 1e-6) && ++reported <= 3) {
          ADD_FAILURE() << label << ": (" << x << ", " << y << ") channel " << c << " reads " << got[c] << ", wrote "
                        << want;
        }
      }
    }
  }
}

TEST_P(ImageFileFormats, FilesWrittenWithOpenImageIOReadBackAsTheSameFloats) {
  const FormatCase &f = GetParam();
  const std::string path = folder_.file(std::string("plate.") + f.extension);
  OIIO::ImageSpec spec(kWidth, kHeight, f.channels, f.type);
  if (f.channels == 4) spec.alpha_channel = 3;
  if (f.compression[0] != '\0') spec.attribute("compression", f.compression);
  if (f.bitsPerSample != 0) spec.attribute("oiio:BitsPerSample", f.bitsPerSample);
  if (f.tiled) spec.tile_width = spec.tile_height = 16;
  const std::vector<float> pixels = filePixels(kWidth, kHeight, f.channels);
  writeWithOiio(path, spec, pixels);
  expectSameValues(*ofxhost::readImageFile(path), pixels, f.channels, f.tolerance, f.name);
}

// What the renderer writes in a format reads back the same (8 bits for integer formats
// without a model to follow; OpenEXR as float unless asked for half).
TEST_P(ImageFileFormats, PicturesTheRendererWritesReadBackAsTheSameFloats) {
  const FormatCase &f = GetParam();
  const std::string path = folder_.file(std::string("written.") + f.extension);
  const std::vector<float> pixels = filePixels(kWidth, kHeight, 4);
  ofxhost::Image picture(OfxRectI{0, 0, kWidth, kHeight});
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      for (int c = 0; c < 4; ++c)
        picture.pixel(x, kHeight - 1 - y)[c] = pixels[(static_cast<size_t>(y) * kWidth + x) * 4 + c];
  ofxhost::ImageWriteOptions options;
  options.exrType = f.type == OIIO::TypeDesc::HALF ? ofxhost::ExrPixelType::Half : ofxhost::ExrPixelType::Float;
  if (f.compression[0] != '\0') options.exrCompression = f.compression;
  ofxhost::writeImageFile(path, picture, options);

  const OIIO::ImageSpec written = readSpec(path);
  const bool exr = std::string(f.extension) == "exr";
  double tolerance = f.tolerance;
  if (!exr) tolerance = std::max(tolerance, 0.5 / 255);  // integer formats default to 8 bits
  // Formats without alpha keep the colour; the alpha reads back as 1.
  const int channels = written.nchannels;
  std::vector<float> expected;
  for (size_t i = 0; i < pixels.size(); ++i) {
    if (static_cast<int>(i % 4) < channels) expected.push_back(pixels[i]);
  }
  if (exr) {
    EXPECT_EQ(written.format, f.type) << f.name;
    EXPECT_EQ(written.get_string_attribute("compression"), f.compression) << f.name;
  }
  expectSameValues(*ofxhost::readImageFile(path), expected, channels, tolerance, f.name);
}

INSTANTIATE_TEST_SUITE_P(Formats, ImageFileFormats, ::testing::ValuesIn(kFormats), formatCaseName);

struct LayoutCase {
  const char *name;
  std::vector<std::string> channelNames;
  int alphaChannel;
  // For each of R, G, B, A: the file channel it reads, or -1 for 1.
  int source[4];
};

const LayoutCase kLayouts[] = {
    {"OneChannelIsGrey", {"Y"}, -1, {0, 0, 0, -1}},
    {"TwoChannelsAreGreyAndAlpha", {"Y", "A"}, 1, {0, 0, 0, 1}},
    {"ThreeChannelsHaveAlphaOne", {"R", "G", "B"}, -1, {0, 1, 2, -1}},
    {"FourChannelsAreRgba", {"R", "G", "B", "A"}, 3, {0, 1, 2, 3}},
    {"ExtraChannelsAreLeftOut", {"R", "G", "B", "A", "Z"}, 3, {0, 1, 2, 3}},
};

class ImageFileChannels : public ::testing::TestWithParam<LayoutCase> {
 protected:
  TemporaryFolder folder_;
};

TEST_P(ImageFileChannels, MapToRgba) {
  const LayoutCase &l = GetParam();
  const int channels = static_cast<int>(l.channelNames.size());
  OIIO::ImageSpec spec(kWidth, kHeight, channels, OIIO::TypeDesc::FLOAT);
  spec.channelnames = l.channelNames;
  spec.alpha_channel = l.alphaChannel;
  const std::vector<float> pixels = filePixels(kWidth, kHeight, channels);
  const std::string path = folder_.file("layout.exr");
  writeWithOiio(path, spec, pixels);
  // OpenEXR stores channels by name; the order read back is the file's.
  const OIIO::ImageSpec stored = readSpec(path);
  const std::unique_ptr<ofxhost::Image> picture = ofxhost::readImageFile(path);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      for (int c = 0; c < 4; ++c) {
        const int from = l.source[c];
        float want = 1.0f;
        if (from >= 0) {
          // The value written under the channel name that the file holds at position `from`.
          const std::string &name = stored.channelnames[from];
          int written = 0;
          while (l.channelNames[written] != name) ++written;
          want = pixels[(static_cast<size_t>(y) * kWidth + x) * channels + written];
        }
        ASSERT_EQ(atFilePosition(*picture, x, y)[c], want) << l.name << " (" << x << ", " << y << ") channel " << c;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, ImageFileChannels, ::testing::ValuesIn(kLayouts),
                         [](const ::testing::TestParamInfo<LayoutCase> &info) { return std::string(info.param.name); });

// Of a multi-part file the first part is read; a data window away from the origin gives a
// picture of the window's size.
// Float files are written in chunks of rows: a picture of several chunks (the last one short),
// with padded rows and bounds away from the origin, reads back exactly, top row first.
TEST(ImageFile, TallFloatPicturesWriteEveryRowInPlace) {
  TemporaryFolder folder;
  const int width = 19, height = 300;
  ofxhost::Image picture(OfxRectI{-4, 7, -4 + width, 7 + height}, 16, 24);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      float *p = picture.pixel(-4 + x, 7 + y);
      p[0] = static_cast<float>(x), p[1] = static_cast<float>(y), p[2] = 0.25f * static_cast<float>(x + y), p[3] = 0.5f;
    }
  for (const char *compression : {"zip", "none"}) {
    const std::string path = folder.file(std::string("tall_") + compression + ".exr");
    ofxhost::ImageWriteOptions options;
    options.exrCompression = compression;
    ofxhost::writeImageFile(path, picture, options);
    const std::unique_ptr<ofxhost::Image> back = ofxhost::readImageFile(path);
    ASSERT_EQ(back->width(), width);
    ASSERT_EQ(back->height(), height);
    int mismatches = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        for (int c = 0; c < 4; ++c)
          if (back->pixel(x, y)[c] != picture.pixel(-4 + x, 7 + y)[c] && ++mismatches <= 3) {
            ADD_FAILURE() << compression << ": (" << x << ", " << y << ") channel " << c;
          }
  }
}

TEST(ImageFile, ReadsTheFirstPartAndTheDataWindow) {
  TemporaryFolder folder;
  const std::string path = folder.file("parts.exr");
  OIIO::ImageSpec first(kWidth, kHeight, 4, OIIO::TypeDesc::FLOAT);
  first.x = 7;
  first.y = -5;
  first.full_x = 0;
  first.full_y = 0;
  first.full_width = 64;
  first.full_height = 48;
  first.attribute("name", "beauty");
  OIIO::ImageSpec second(5, 3, 4, OIIO::TypeDesc::FLOAT);
  second.full_width = first.full_width;  // the parts of a file share one display window
  second.full_height = first.full_height;
  second.attribute("name", "other");
  const OIIO::ImageSpec specs[] = {first, second};
  const std::vector<float> pixels = filePixels(kWidth, kHeight, 4);
  const std::vector<float> otherPixels = filePixels(5, 3, 4, 2);
  std::unique_ptr<OIIO::ImageOutput> out = OIIO::ImageOutput::create(path);
  ASSERT_TRUE(out->supports("multiimage"));
  ASSERT_TRUE(out->open(path, 2, specs)) << out->geterror();
  ASSERT_TRUE(out->write_image(OIIO::TypeDesc::FLOAT, pixels.data())) << out->geterror();
  ASSERT_TRUE(out->open(path, specs[1], OIIO::ImageOutput::AppendSubimage)) << out->geterror();
  ASSERT_TRUE(out->write_image(OIIO::TypeDesc::FLOAT, otherPixels.data())) << out->geterror();
  ASSERT_TRUE(out->close());

  expectSameValues(*ofxhost::readImageFile(path), pixels, 4, 0.0, "first part");
}

// The header alone gives the size the whole read gives (the first part's data window) and a
// header an output follows as it follows the whole read's: same windows, same metadata.
struct HeaderCase {
  const char *name;
  const char *fileName;
  int parts;  // 2: a second part of another size and window follows the first
  bool tiled;
  int x, y;  // the data window's position
};

const HeaderCase kHeaderCases[] = {
    {"PlainPng", "plain.png", 1, false, 0, 0},
    {"WindowedExr", "windowed.exr", 1, false, 7, -5},
    {"TiledWindowedExr", "tiled.exr", 1, true, -3, 11},
    {"MultiPartWindowedExr", "parts.exr", 2, false, 7, -5},
};

class ImageFileHeaders : public ::testing::TestWithParam<HeaderCase> {
 protected:
  TemporaryFolder folder_;
};

TEST_P(ImageFileHeaders, TheHeaderAloneGivesTheSizeAndWindowsOfTheWholeRead) {
  const HeaderCase &c = GetParam();
  const std::string path = folder_.file(c.fileName);
  const bool exr = std::string(c.fileName).find(".exr") != std::string::npos;
  OIIO::ImageSpec first(kWidth, kHeight, 4, exr ? OIIO::TypeDesc::HALF : OIIO::TypeDesc::UINT8);
  first.alpha_channel = 3;
  first.x = c.x;
  first.y = c.y;
  first.full_x = 0;
  first.full_y = 0;
  first.full_width = 64;
  first.full_height = 48;
  first.attribute("Artist", "plate photography");
  if (c.tiled) first.tile_width = first.tile_height = 16;
  const std::vector<float> pixels = filePixels(kWidth, kHeight, 4);
  if (c.parts == 1) {
    writeWithOiio(path, first, pixels);
  } else {
    OIIO::ImageSpec second(5, 3, 4, OIIO::TypeDesc::FLOAT);
    second.x = 30;
    second.full_width = first.full_width;
    second.full_height = first.full_height;
    first.attribute("name", "beauty");
    second.attribute("name", "other");
    ASSERT_EQ(testsupport::writeExrParts(path, {first, second}, {pixels, filePixels(5, 3, 4, 2)}), "");
  }

  const ofxhost::ImageFileContents whole = ofxhost::readImageFileContents(path);
  const ofxhost::ImageFileInfo info = ofxhost::readImageFileInfo(path);
  EXPECT_EQ(info.width, whole.picture->width());
  EXPECT_EQ(info.height, whole.picture->height());
  EXPECT_EQ(info.width, kWidth);
  EXPECT_EQ(info.height, kHeight);

  // Outputs written like each: the same windows and metadata.
  const std::string likeWhole = folder_.file("like_whole.exr");
  const std::string likeHeader = folder_.file("like_header.exr");
  ofxhost::ImageWriteOptions options;
  options.like = whole.header;
  ofxhost::writeImageFile(likeWhole, *whole.picture, options);
  options.like = info.header;
  ofxhost::writeImageFile(likeHeader, *whole.picture, options);
  const OIIO::ImageSpec a = readSpec(likeWhole);
  const OIIO::ImageSpec b = readSpec(likeHeader);
  EXPECT_EQ(b.x, c.x);
  EXPECT_EQ(b.y, c.y);
  EXPECT_EQ(b.x, a.x);
  EXPECT_EQ(b.y, a.y);
  EXPECT_EQ(b.full_x, a.full_x);
  EXPECT_EQ(b.full_y, a.full_y);
  EXPECT_EQ(b.full_width, a.full_width);
  EXPECT_EQ(b.full_height, a.full_height);
  EXPECT_EQ(b.get_string_attribute("Artist"), a.get_string_attribute("Artist"));
  EXPECT_EQ(b.get_string_attribute("Artist"), "plate photography");
}

INSTANTIATE_TEST_SUITE_P(Files, ImageFileHeaders, ::testing::ValuesIn(kHeaderCases),
                         [](const ::testing::TestParamInfo<HeaderCase> &info) { return std::string(info.param.name); });

// An output written like an input keeps the input's data and display windows and its
// metadata; the file's own storage (compression, type) is the one asked for.
TEST(ImageFile, AnOutputKeepsTheWindowsAndMetadataOfItsModel) {
  TemporaryFolder folder;
  const std::string model = folder.file("model.exr");
  OIIO::ImageSpec spec(kWidth, kHeight, 4, OIIO::TypeDesc::HALF);
  spec.x = -3;
  spec.y = 11;
  spec.full_x = -10;
  spec.full_y = 2;
  spec.full_width = 80;
  spec.full_height = 60;
  spec.attribute("compression", "piz");
  spec.attribute("Artist", "the plate department");
  spec.attribute("ImageDescription", "shot 042, plate A");
  spec.attribute("DateTime", "2026:12:13 10:00:00");
  writeWithOiio(model, spec, filePixels(kWidth, kHeight, 4));
  const ofxhost::ImageFileContents contents = ofxhost::readImageFileContents(model);

  struct Output {
    const char *file;
    ofxhost::ExrPixelType type;
    const char *compression;
  };
  for (const Output &o : {Output{"out.exr", ofxhost::ExrPixelType::Float, "zip"},
                          Output{"half.exr", ofxhost::ExrPixelType::Half, "dwab"}}) {
    ofxhost::ImageWriteOptions options;
    options.exrType = o.type;
    options.exrCompression = o.compression;
    options.like = contents.header;
    ofxhost::writeImageFile(folder.file(o.file), *contents.picture, options);
    const OIIO::ImageSpec written = readSpec(folder.file(o.file));
    EXPECT_EQ(written.x, -3) << o.file;
    EXPECT_EQ(written.y, 11) << o.file;
    EXPECT_EQ(written.width, kWidth) << o.file;
    EXPECT_EQ(written.height, kHeight) << o.file;
    EXPECT_EQ(written.full_x, -10) << o.file;
    EXPECT_EQ(written.full_y, 2) << o.file;
    EXPECT_EQ(written.full_width, 80) << o.file;
    EXPECT_EQ(written.full_height, 60) << o.file;
    EXPECT_EQ(written.format, o.type == ofxhost::ExrPixelType::Half ? OIIO::TypeDesc::HALF : OIIO::TypeDesc::FLOAT);
    EXPECT_EQ(written.get_string_attribute("compression"), o.compression) << o.file;
    EXPECT_EQ(written.get_string_attribute("Artist"), "the plate department") << o.file;
    EXPECT_EQ(written.get_string_attribute("ImageDescription"), "shot 042, plate A") << o.file;
    EXPECT_EQ(written.get_string_attribute("DateTime"), "2026:12:13 10:00:00") << o.file;
  }

  // A 16-bit model gives a 16-bit file in a format that holds 16 bits.
  const std::string tiffModel = folder.file("model.tif");
  OIIO::ImageSpec tiff(kWidth, kHeight, 4, OIIO::TypeDesc::UINT16);
  tiff.attribute("Artist", "scanner");
  writeWithOiio(tiffModel, tiff, filePixels(kWidth, kHeight, 4));
  ofxhost::ImageWriteOptions options;
  options.like = ofxhost::readImageFileContents(tiffModel).header;
  ofxhost::writeImageFile(folder.file("out.tif"), *contents.picture, options);
  const OIIO::ImageSpec written = readSpec(folder.file("out.tif"));
  EXPECT_EQ(written.format, OIIO::TypeDesc::UINT16);
  EXPECT_EQ(written.get_string_attribute("Artist"), "scanner");
}

// A model of another size lends nothing: the picture is written from the origin.
TEST(ImageFile, AModelOfAnotherSizeIsNotFollowed) {
  TemporaryFolder folder;
  OIIO::ImageSpec spec(8, 8, 4, OIIO::TypeDesc::FLOAT);
  spec.x = 4;
  spec.y = 4;
  writeWithOiio(folder.file("small.exr"), spec, filePixels(8, 8, 4));
  ofxhost::ImageWriteOptions options;
  options.like = ofxhost::readImageFileContents(folder.file("small.exr")).header;
  ofxhost::writeImageFile(folder.file("out.exr"), ofxhost::Image::filled(OfxRectI{0, 0, 10, 6}, 1, 0, 0, 1), options);
  const OIIO::ImageSpec written = readSpec(folder.file("out.exr"));
  EXPECT_EQ(written.x, 0);
  EXPECT_EQ(written.y, 0);
  EXPECT_EQ(written.width, 10);
  EXPECT_EQ(written.full_width, 10);
}

TEST(ImageFile, RefusesUnknownFormatsAndCompressions) {
  TemporaryFolder folder;
  const ofxhost::Image picture = ofxhost::Image::filled(OfxRectI{0, 0, 4, 4}, 0, 0, 0, 1);
  EXPECT_FALSE(ofxhost::canWriteImageFormat("out.nothing"));
  EXPECT_FALSE(ofxhost::canWriteImageFormat("out"));
  EXPECT_TRUE(ofxhost::canWriteImageFormat("out.%04d.dpx"));
  EXPECT_THROW(ofxhost::writeImageFile(folder.file("a.nothing"), picture), ofxhost::HostError);
  ofxhost::ImageWriteOptions options;
  options.exrCompression = "lzma";
  EXPECT_THROW(ofxhost::writeImageFile(folder.file("a.exr"), picture, options), ofxhost::HostError);
  EXPECT_NE(access(folder.file("a.exr").c_str(), F_OK), 0);
}

// A PNG of a header claiming width x height RGBA pixels, an empty data chunk and the end:
// 57 bytes that a reader allocating before it checks turns into gigabytes.
std::string pngHeaderClaiming(uint32_t width, uint32_t height) {
  auto put32 = [](std::string &out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
  };
  std::string png("\x89PNG\r\n\x1a\n", 8);
  auto chunk = [&](const char *type, const std::string &data) {
    put32(png, static_cast<uint32_t>(data.size()));
    const std::string body = std::string(type, 4) + data;
    png += body;
    put32(png, static_cast<uint32_t>(
                   crc32(0, reinterpret_cast<const Bytef *>(body.data()), static_cast<uInt>(body.size()))));
  };
  std::string header;
  put32(header, width);
  put32(header, height);
  header += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, deflate, no filter, no interlace
  chunk("IHDR", header);
  chunk("IDAT", "");
  chunk("IEND", "");
  return png;
}

struct LimitCase {
  const char *name;
  int width;   // a PNG header claiming this size, or
  int height;  // 0: the real 37 x 23 test picture
  ofxhost::ImageLimits limits;
  const char *refusal;  // the reason given; empty when the picture is read
};

const LimitCase kLimitCases[] = {
    {"HeaderOf32000Square",
     32000,
     32000,
     {},
     "32000 x 32000 pixels is more than the limit of 16384 pixels on a side and 268435456 pixels in all"},
    {"HeaderBeyondA32BitByteCount",
     100000,
     100000,
     {},
     "100000 x 100000 pixels is more than the limit of 16384 pixels on a side and 268435456 pixels in all"},
    {"HeaderOf20000Square",
     20000,
     20000,
     {},
     "20000 x 20000 pixels is more than the limit of 16384 pixels on a side and 268435456 pixels in all"},
    {"OneSideTooLong", 16385, 1, {}, "16385 x 1 pixels is more than the limit"},
    {"TooManyPixelsWithinTheSides", 16385, 16385, {20000, 1LL << 28}, "16385 x 16385 pixels is more than the limit"},
    {"LongStrip", 1000000, 1, {}, "1000000 x 1 pixels is more than the limit"},
    {"RealFileOverASideLimit", 0, 0, {36, 1000}, "37 x 23 pixels is more than the limit of 36 pixels on a side"},
    {"RealFileOverAPixelLimit",
     0,
     0,
     {100, 850},
     "37 x 23 pixels is more than the limit of 100 pixels on a side and 850"},
    {"RealFileAtTheLimits", 0, 0, {37, 851}, ""},
};

class ImageFileLimits : public ::testing::TestWithParam<LimitCase> {
 protected:
  TemporaryFolder folder_;
};

// Checked from the header, before any pixel memory: the message names the file, its size and
// the limit.
TEST_P(ImageFileLimits, RefusePicturesBeyondTheLimitFromTheHeader) {
  const LimitCase &l = GetParam();
  const std::string path = folder_.file("picture.png");
  if (l.width > 0) {
    std::ofstream(path, std::ios::binary)
        << pngHeaderClaiming(static_cast<uint32_t>(l.width), static_cast<uint32_t>(l.height));
  } else {
    writeWithOiio(path, OIIO::ImageSpec(kWidth, kHeight, 4, OIIO::TypeDesc::UINT8), filePixels(kWidth, kHeight, 4));
  }
  if (l.refusal[0] == '\0') {
    EXPECT_EQ(ofxhost::readImageFile(path, l.limits)->width(), kWidth);
    EXPECT_EQ(ofxhost::readImageFileInfo(path, l.limits).width, kWidth);
    return;
  }
  // The whole picture and its header alone are refused alike.
  for (const bool headerOnly : {false, true}) {
    try {
      if (headerOnly) {
        ofxhost::readImageFileInfo(path, l.limits);
      } else {
        ofxhost::readImageFile(path, l.limits);
      }
      ADD_FAILURE() << l.name << ": read without complaint" << (headerOnly ? " (header)" : "");
    } catch (const ofxhost::HostError &e) {
      const std::string message = e.what();
      EXPECT_EQ(message.rfind("cannot read image " + path + ": ", 0), 0u) << message;
      EXPECT_NE(message.find(l.refusal), std::string::npos) << message;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Limits, ImageFileLimits, ::testing::ValuesIn(kLimitCases),
                         [](const ::testing::TestParamInfo<LimitCase> &info) { return std::string(info.param.name); });

// Picture sizes are computed in 64 bits: bounds whose width or row pitch would overflow an int
// are refused instead of wrapping into a small or negative size.
TEST(ImageSize, OverflowingSizesAreRefused) {
  const OfxRectI cases[] = {
      {INT_MIN, 0, INT_MAX, 1},  // the width itself overflows an int
      {0, 0, INT_MAX / 8, 1},    // the row pitch overflows an int
  };
  for (const OfxRectI &bounds : cases) {
    EXPECT_THROW(ofxhost::Image picture(bounds), ofxhost::HostError)
        << bounds.x1 << "," << bounds.y1 << " - " << bounds.x2 << "," << bounds.y2;
  }
}

}  // namespace
