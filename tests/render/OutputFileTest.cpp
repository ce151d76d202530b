// Outputs that cannot lie: a write that fails (here: beyond a file-size limit, the way a full
// disk fails it) leaves the earlier file as it was and no temporary file, in every format;
// temporary names fit wherever the output's name fits; and the temporary files an interrupted
// run left are recognised as belonging to this run's outputs, and only those.
#include <signal.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/AtomicOutputFile.h"
#include "host/HostError.h"
#include "host/ImageFile.h"
#include "host/StaleTemporaryFiles.h"
#include "tests/support/CaseNames.h"
#include "tests/support/Files.h"

namespace render_test {
namespace {

using testsupport::folderEntries;
using testsupport::TempFolder;

// A picture no format compresses much: every write of it is several KB.
ofxhost::Image noisePicture() {
  ofxhost::Image picture(OfxRectI{0, 0, 64, 48});
  unsigned state = 12345;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x)
      for (int c = 0; c < 4; ++c) {
        state = state * 1103515245u + 12345u;
        picture.pixel(x, y)[c] = static_cast<float>((state >> 16) & 0xFF) / 255.0f;
      }
  return picture;
}

// Limits the size of files this process writes, with SIGXFSZ ignored as the renderer ignores
// it, so that a write past the limit fails with EFBIG ("File too large") as on a full disk.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved_;
    limited.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, previous_);
  }

 private:
  rlimit saved_{};
  sighandler_t previous_;
};

struct WriteCase {
  const char* extension;
  // The reason given; empty where the writer cannot write through the checked proxy (SGI): the
  // file it wrote is read back, and what the reading says varies.
  const char* reason;
};

class FailedWrites : public ::testing::TestWithParam<WriteCase> {
 protected:
  TempFolder folder_{"eb_output_file"};
};

TEST_P(FailedWrites, LeaveTheEarlierFileAndNoTemporaryFile) {
  const std::string name = std::string("keep.") + GetParam().extension;
  const std::string target = folder_.file(name);
  const ofxhost::Image earlier = ofxhost::Image::filled(OfxRectI{0, 0, 64, 48}, 0.25f, 0.5f, 0.75f, 1.0f);
  ofxhost::writeImageFile(target, earlier);
  const std::string before = testsupport::readFile(target);
  ASSERT_FALSE(before.empty());
  std::string message;
  {
    const FileSizeLimit limit(1024);
    try {
      ofxhost::writeImageFile(target, noisePicture());
    } catch (const ofxhost::HostError& e) {
      message = e.what();
    }
  }
  const std::string failure = "cannot write image " + target + ": ";
  if (*GetParam().reason != '\0') {
    EXPECT_EQ(message, failure + GetParam().reason);
  } else {
    EXPECT_EQ(message.rfind(failure, 0), 0u) << message;
  }
  EXPECT_EQ(testsupport::readFile(target), before) << "the earlier file changed";
  EXPECT_EQ(folderEntries(folder_.path()), std::vector<std::string>{name});
}

INSTANTIATE_TEST_SUITE_P(Formats, FailedWrites,
                         ::testing::Values(WriteCase{"exr", "File too large"}, WriteCase{"png", "File too large"},
                                           WriteCase{"jpg", "File too large"}, WriteCase{"tif", "File too large"},
                                           WriteCase{"dpx", "File too large"}, WriteCase{"sgi", ""}),
                         [](const ::testing::TestParamInfo<WriteCase>& info) {
                           return std::string(info.param.extension);
                         });

struct StemCase {
  const char* name;
  std::string fileName;
  long longest;
  std::string stem;
};

const StemCase kStemCases[] = {
    {"ShortNameWhole", "out.0001.exr", 255, "out.0001.exr"},
    {"NameThatJustFits", std::string(244, 'a'), 255, std::string(244, 'a')},
    {"LongNameCut", std::string(250, 'a') + ".png", 255, std::string(244, 'a')},
    // "é" is two bytes; the cut at byte 244 would fall between them.
    {"CutBeforeAWholeCharacter", std::string(243, 'a') + "\xc3\xa9" + ".png", 255, std::string(243, 'a')},
    {"NoRoomAtAll", "a.png", 11, ""},
};

class TemporaryStems : public ::testing::TestWithParam<StemCase> {};

TEST_P(TemporaryStems, FitTheFoldersLongestName) {
  const StemCase& c = GetParam();
  const std::string stem = ofxhost::temporaryStem(c.fileName, c.longest);
  EXPECT_EQ(stem, c.stem);
  EXPECT_LE(static_cast<long>(stem.size()) + 11, c.longest);
  std::string back;
  if (!stem.empty()) {
    ASSERT_TRUE(ofxhost::isTemporaryName(stem + ".tmp-Ab12Cd", back));
    EXPECT_EQ(back, stem);
  }
}

INSTANTIATE_TEST_SUITE_P(Names, TemporaryStems, ::testing::ValuesIn(kStemCases), testsupport::NameField());

// An output whose name is as long as the folder allows is written like any other.
TEST(OutputFile, NamesAsLongAsTheFolderAllowsAreWritten) {
  TempFolder folder("eb_output_file");
  const long longest = ofxhost::longestFileName(folder.path());
  const std::string name = std::string(static_cast<size_t>(longest) - 4, 'n') + ".png";
  ofxhost::writeImageFile(folder.file(name), noisePicture());
  EXPECT_EQ(folderEntries(folder.path()), std::vector<std::string>{name});
}

struct StaleCase {
  const char* name;
  std::string pattern;  // in the scratch folder
  std::vector<std::string> entries;
  std::vector<std::string> removed;
};

// Names of 245 bytes and more: their temporary stems are cut to 244 bytes.
const std::string kLong(236, 'x');
const std::string kLonger(241, 'x');

const StaleCase kStaleCases[] = {
    {"FramesOfTheRun",
     "out.%04d.png",
     {"out.0001.png.tmp-Ab12Cd", "out.0003.png.tmp-ZZZZZZ", "out.0001.png", "out.0004.png.tmp-Ab12Cd",
      "out.1.png.tmp-Ab12Cd", "out.0002.png.tmp-ab", "other.png.tmp-Ab12Cd", "out.0002.png.tmp-Ab12C!"},
     {"out.0001.png.tmp-Ab12Cd", "out.0003.png.tmp-ZZZZZZ"}},
    {"NegativeFrames", "neg.%d.exr", {"neg.-2.exr.tmp-q1w2e3", "neg.-5.exr.tmp-q1w2e3"}, {"neg.-2.exr.tmp-q1w2e3"}},
    {"OneOutput",
     "still.exr",
     {"still.exr.tmp-q1w2e3", "still.exr.tmp-q1w2e", "still.dpx.tmp-q1w2e3"},
     {"still.exr.tmp-q1w2e3"}},
    // The stem is cut after the frame number, which still tells the output.
    {"LongNamesCutAfterTheNumber",
     kLong + ".%04d.exr",
     {kLong + ".0002.ex.tmp-Ab12Cd", kLong + ".0009.ex.tmp-Ab12Cd"},
     {kLong + ".0002.ex.tmp-Ab12Cd"}},
    // Cut inside the number, a stem no longer tells which output it was: it is left alone.
    {"LongNamesCutInTheNumber", kLonger + ".%04d.exr", {kLonger + ".00.tmp-Ab12Cd"}, {}},
};

class StaleTemporaryFiles : public ::testing::TestWithParam<StaleCase> {};

// The run renders frames -3 to 3.
TEST_P(StaleTemporaryFiles, OnlyThoseOfThisRunsOutputsAreRemoved) {
  const StaleCase& c = GetParam();
  TempFolder folder("eb_stale");
  for (const std::string& entry : c.entries) ASSERT_TRUE(testsupport::writeFile(folder.file(entry), "partial"));
  const std::vector<std::string> removed = ofxhost::removeStaleTemporaryFiles(
      folder.file(c.pattern), [](long long frame) { return frame >= -3 && frame <= 3; });
  std::vector<std::string> expected;
  for (const std::string& entry : c.removed) expected.push_back(folder.file(entry));
  std::vector<std::string> sorted = removed;
  std::sort(sorted.begin(), sorted.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(sorted, expected);
  for (const std::string& entry : c.entries) {
    const bool gone = std::find(c.removed.begin(), c.removed.end(), entry) != c.removed.end();
    EXPECT_EQ(testsupport::pathExists(folder.file(entry)), !gone) << entry;
  }
}

INSTANTIATE_TEST_SUITE_P(Folders, StaleTemporaryFiles, ::testing::ValuesIn(kStaleCases), testsupport::NameField());

}  // namespace
}  // namespace render_test
