// The renderer against what a render farm meets: full disks and file-size limits, outputs with
// long names, temporary files a killed run left, picture files cut short or hostile to their
// library, NaN in a plate, and presets that cannot be loaded. A farm trusts the exit code: a
// frame reported as written is a complete picture, a failed one says why, and a good file in
// place is never replaced by a broken one.
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "host/AtomicOutputFile.h"
#include "host/ImageFile.h"
#include "tests/render/support/HostilePictures.h"
#include "tests/render/support/OiioTestFiles.h"
#include "tests/render/support/RenderHarness.h"
#include "tests/render/support/TestPictures.h"
#include "tests/support/CaseNames.h"
#include "tests/support/Command.h"
#include "tests/support/Files.h"
#include "tests/support/Text.h"

namespace render_test {
namespace {

using testsupport::CommandResult;
using testsupport::contains;
using testsupport::folderEntries;

// Three folders per case; `home` is passed to the renderer as HOME, so user presets are looked up
// under it and not under the real home folder.
struct Folders {
  std::string in, out, home;
  // The user preset folder of Edge Bleed under `home`.
  std::string presets() const { return home + "/.config/brightmoor/presets/Edge Bleed"; }
};

// One run of the command-line renderer: the files it finds, its arguments, and the exit code,
// printed line and output folder entries expected afterwards.
struct HostileRun {
  const char* name;
  // Writes the inputs, earlier outputs and presets the case needs.
  std::function<void(const Folders&)> prepare;
  // Placeholders are replaced by substitute() before the shell sees the line, and so are those in
  // `line`.
  std::string arguments;  // after the bundle; $IN, $OUT, $HOME and $FIXTURES stand for the folders
  std::string limit;      // shell commands run before the renderer (ulimit ...)
  int exitCode;
  std::string line;                       // printed by the renderer (a part of one line)
  // Compared whole, so a leftover temporary file or an unexpected output fails the case.
  std::vector<std::string> outputsAfter;  // the output folder's entries afterwards, sorted
};

const OfxRectI kBounds{0, 0, 96, 64};

// Every case's prepare step ends up calling this, so `kIn` always names existing files.
void writeInputs(const Folders& f) {
  ofxhost::writeImageFile(f.in + "/src.exr", rampPicture(kBounds));
  ofxhost::writeImageFile(f.in + "/matte.png", discMatte(kBounds, 48, 32, 20));
}

// The inputs and an earlier output of the same name: the file a failed write must leave.
std::function<void(const Folders&)> withEarlierOutput(const std::string& name) {
  // `name` is captured by value because the returned function is called after this one has
  // returned.
  return [name](const Folders& f) {
    writeInputs(f);
    // A flat colour, so the bytes of this file differ from anything the renderer would write over
    // it.
    ofxhost::writeImageFile(f.out + "/" + name, flatPicture(kBounds, 0.2f, 0.4f, 0.6f, 1.0f));
  };
}

std::function<void(const Folders&)> withPreset(const std::string& name,
                                               const std::function<void(const std::string&)>& make) {
  // The preset folder name holds a space ("Edge Bleed"), hence the single quotes around it in the
  // shell command.
  return [name, make](const Folders& f) {
    writeInputs(f);
    ASSERT_EQ(system(("mkdir -p '" + f.presets() + "'").c_str()), 0);
    // The file is named after the case, so `--preset <name>` finds it in the user preset folder.
    make(f.presets() + "/" + name + ".xml");
  };
}

std::function<void(const Folders&)> withInput(const std::function<void(const Folders&)>& make) {
  return [make](const Folders& f) {
    writeInputs(f);
    make(f);
  };
}

const std::string kIn = "--input Source=$IN/src.exr --input Matte=$IN/matte.png";

// The earlier output has the same name as the one the run writes; with the file-size limit the
// write fails, and the expected entries, only `output`, show that the earlier file stays and no
// temporary file is left.
HostileRun fullDisk(const char* name, const std::string& extension) {
  const std::string output = "keep." + extension;
  return {name,
          withEarlierOutput(output),
          kIn + " --output $OUT/" + output,
          "ulimit -f 1",  // 512 bytes: every output here is larger
          1,
          "error: cannot write image $OUT/" + output + ": File too large\n",
          {output}};
}

// The run must fail before writing anything: the entries expected afterwards are empty, so not
// even a.png may appear.
HostileRun unloadablePreset(const char* name, const std::function<void(const std::string&)>& make,
                            const std::string& reason) {
  return {name,
          withPreset(name, make),
          kIn + " --preset " + name + " --output $OUT/a.png",
          "",
          1,
          "error: cannot load preset '" + std::string(name) + "' from $HOME/.config/brightmoor/presets/Edge Bleed/" +
              name + ".xml: " + reason + "\n",
          {}};
}

const std::vector<HostileRun>& hostileRuns() {
  // Built once, on the first call; the suite instantiation below reads its size and names, so a
  // case's index is its place in this list.
  static const std::vector<HostileRun> cases = {
      fullDisk("FullDiskPng", "png"),
      fullDisk("FullDiskExr", "exr"),
      fullDisk("FullDiskJpeg", "jpg"),
      fullDisk("FullDiskTiff", "tif"),
      fullDisk("FullDiskDpx", "dpx"),
      {"OutputNameOfTheLongestLength",
       writeInputs,
       kIn + " --output $OUT/" + std::string(251, 'n') + ".png",
       "",
       0,
       "frame 1 -> $OUT/" + std::string(251, 'n') + ".png",
       {std::string(251, 'n') + ".png"}},
      {"StaleTemporaryFilesOfTheRunsOutputs",
       [](const Folders& f) {
         writeInputs(f);
         // This leftover belongs to frame 2, which this run writes, so it must be removed and
         // reported.
         testsupport::writeFile(f.out + "/f.0002.png.tmp-Ab12Cd", "half a picture");
         // Frame 5 is outside the run's 1-2, so this file belongs to another task and must stay,
         // as the expected entries show.
         testsupport::writeFile(f.out + "/f.0005.png.tmp-Ab12Cd", "another task's");
       },
       kIn + " --frames 1-2 --output $OUT/f.%04d.png",
       "",
       0,
       "removed $OUT/f.0002.png.tmp-Ab12Cd (a temporary file an interrupted write left behind)\n",
       {"f.0001.png", "f.0002.png", "f.0005.png.tmp-Ab12Cd"}},
      {"MinIsWhiteTiffOpenImageIOReadsPastItsBuffer",
       writeInputs,
       "--input Source=$FIXTURES/" + std::string(kMinIsWhiteTiffFixture) + " --output $OUT/a.png",
       "",
       1,
       "error: cannot read image $FIXTURES/" + std::string(kMinIsWhiteTiffFixture) +
           ": a min-is-white TIFF of 4 channels of 8 bits is not read: OpenImageIO 2.4 decodes it wrongly (only "
           "single-channel ones of at most 8 bits are read)\n",
       {}},
      {"ExrHeaderAttributeOf2GB",
       writeInputs,
       "--input Source=$FIXTURES/" + std::string(kExrAttributeBombFixture) + " --output $OUT/a.png",
       "",
       1,
       "error: cannot read image $FIXTURES/" + std::string(kExrAttributeBombFixture) +
           ": its OpenEXR header attribute 'comments' declares 2147483647 bytes, but 260 follow it in the file\n",
       {}},
      {"DpxCutInHalf",
       withInput([](const Folders& f) {
         // 10-bit DPX packs three channels into 4 bytes: 64 x 48 pixels x 4 = 12288 bytes after
         // the 8192-byte offset, 20480 in all, and cutting it in half leaves the 10240 the message
         // names.
         OIIO::ImageSpec spec(64, 48, 3, OIIO::TypeDesc::UINT16);
         spec.attribute("oiio:BitsPerSample", 10);
         writeWithOiio(f.in + "/cut.dpx", spec, filePixels(64, 48, 3));
         cutFile(f.in + "/cut.dpx", 0.5);
       }),
       "--input Source=$IN/cut.dpx --output $OUT/a.png",
       "",
       1,
       "error: cannot read image $IN/cut.dpx: its header declares 64 x 48 pixels of 3 channels of 10 bits from byte "
       "8192: at least 20480 bytes, but the file has 10240 (cut short, or a header that is wrong)\n",
       {}},
      {"JpegCutShort",
       withInput([](const Folders& f) {
         // Half of a JPEG stream, so the decoder meets the end of the file inside the picture
         // data.
         writeWithOiio(f.in + "/cut.jpg", OIIO::ImageSpec(320, 200, 3, OIIO::TypeDesc::UINT8), filePixels(320, 200, 3));
         cutFile(f.in + "/cut.jpg", 0.5);
       }),
       "--input Source=$IN/cut.jpg --output $OUT/a.png",
       "",
       1,
       "error: cannot read image $IN/cut.jpg: JPEG error: Premature end of JPEG file",
       {}},
      {"TiffWhoseHeaderClaims16384Square",
       withInput([](const Folders& f) {
         // A header that claims 16384 x 16384 pixels of 3 bytes, 805306368 bytes, while only a few
         // hundred follow; the read must be refused from the header, before that much is
         // allocated.
         testsupport::writeFile(f.in + "/liar.tif",
                                tiffBytes(TiffLayout{16384, 16384, 3, 8, 2, {}, std::string(200, '\x40')}));
       }),
       "--input Source=$IN/liar.tif --output $OUT/a.png",
       "",
       1,
       "error: cannot read image $IN/liar.tif: its header declares 16384 x 16384 pixels of 3 channels of 8 bits, "
       "uncompressed: at least 805306368 bytes",
       {}},
      {"NonFiniteValuesInTheSource",
       withInput([](const Folders& f) {
         ofxhost::Image source = rampPicture(kBounds);
         // One infinity and two NaNs in three different pixels give the "3 pixels" of the warning;
         // the run still succeeds and writes a.exr.
         source.pixel(68, 32)[0] = std::numeric_limits<float>::infinity();
         source.pixel(10, 10)[1] = std::numeric_limits<float>::quiet_NaN();
         source.pixel(11, 10)[3] = std::numeric_limits<float>::quiet_NaN();
         ofxhost::writeImageFile(f.in + "/nan.exr", source);
       }),
       "--input Source=$IN/nan.exr --input Matte=$IN/matte.png --output $OUT/a.exr",
       "",
       0,
       "warning: input Source ($IN/nan.exr): 3 pixels hold NaN or infinite values\n",
       {"a.exr"}},
      unloadablePreset(
          "Big",
          [](const std::string& path) {
            // 17 << 20 is 17825792 bytes, just over the 16 << 20 = 16777216 limit the message
            // quotes.
            testsupport::writeFile(path, "<preset>" + std::string(17 << 20, ' ') + "</preset>");
          },
          "larger than the 16777216 bytes a preset may have"),
      unloadablePreset(
          "Empty", [](const std::string& path) { testsupport::writeFile(path, ""); }, "the file is empty"),
      unloadablePreset(
          "Binary",
          [](const std::string& path) { testsupport::writeFile(path, std::string("\x7f\x45LF\x02\x01<\x01", 8)); },
          "not an XML document (Could not determine tag type at byte 7)"),
      unloadablePreset(
          "Fifo", [](const std::string& path) { mkfifo(path.c_str(), 0644); }, "not a regular file but a FIFO"),
      unloadablePreset(
          "Folder", [](const std::string& path) { mkdir(path.c_str(), 0755); }, "not a regular file but a folder"),
      unloadablePreset(
          "LinkToDevZero", [](const std::string& path) { (void)symlink("/dev/zero", path.c_str()); },
          "not a regular file but a character device"),
      unloadablePreset(
          "EveryValueRefused",
          [](const std::string& path) {
            // The file parses, but its only value is one the effect does not apply, which must
            // still count as a failed load.
            testsupport::writeFile(path,
                                   "<preset><parameters><param name=\"mode\" type=\"choice\" value=\"9\"/>"
                                   "</parameters></preset>");
          },
          "the effect applied none of its values (its log names the values it refused)"),
  };
  return cases;
}

// Replaces each placeholder with its folder, e.g. "$IN/src.exr" with in = "/tmp/x/in" gives
// "/tmp/x/in/src.exr".
std::string substitute(std::string text, const Folders& f) {
  const std::map<std::string, std::string> names = {
      {"$IN", f.in}, {"$OUT", f.out}, {"$HOME", f.home}, {"$FIXTURES", RENDER_FIXTURES_DIR}};
  for (const auto& name : names) {
    for (size_t at = text.find(name.first); at != std::string::npos; at = text.find(name.first, at)) {
      text.replace(at, name.first.size(), name.second);
      // Resuming after the inserted text keeps a folder path that itself contains a placeholder
      // from being replaced again.
      at += name.second.size();
    }
  }
  return text;
}

// Each case gets its own scratch folder, so files one case leaves cannot reach the next.
class HostileRuns : public ::testing::TestWithParam<size_t> {
 protected:
  void SetUp() override {
    folders_ = {scratch_.file("in"), scratch_.file("out"), scratch_.file("home")};
    for (const std::string& folder : {folders_.in, folders_.out, folders_.home}) {
      // mkdir must succeed, so the three folders must not exist before the case runs.
      ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    }
  }
  const testsupport::TempFolder scratch_{"eb_hostile_run"};
  Folders folders_;
};

TEST_P(HostileRuns, ExitAsTheyShouldWithTheFilesAsTheyShouldBe) {
  const HostileRun& c = hostileRuns()[GetParam()];
  c.prepare(folders_);
  // Byte contents of the outputs present before the run, for the comparison at the end.
  std::map<std::string, std::string> earlier;
  for (const std::string& name : folderEntries(folders_.out)) {
    earlier[name] = testsupport::readFile(folders_.out + "/" + name);
  }
  // The limit is set in the same shell, and `exec` replaces that shell with `timeout`, so the
  // renderer inherits the limit; `timeout 60` ends a run that hangs.
  const CommandResult r = testsupport::runCommand((c.limit.empty() ? "" : c.limit + "; ") + "HOME='" + folders_.home +
                                                  "' exec timeout 60 '" + RENDER_TOOL + "' '" + EDGE_BLEED_BUNDLE +
                                                  "' " + substitute(c.arguments, folders_));
  EXPECT_EQ(r.exitCode, c.exitCode) << r.output;
  // A substring test, so `line` may hold only a part of a printed line.
  EXPECT_TRUE(contains(r.output, substitute(c.line, folders_)))
      << "expected: " << substitute(c.line, folders_) << "\ngot:\n"
      << r.output;
  EXPECT_EQ(folderEntries(folders_.out), c.outputsAfter);
  // A run that failed left every earlier output as it was.
  if (c.exitCode != 0) {
    // Byte-for-byte equality: a replaced or truncated earlier output fails here.
    for (const auto& file : earlier) {
      EXPECT_EQ(testsupport::readFile(folders_.out + "/" + file.first), file.second) << file.first << " changed";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileRuns, ::testing::Range<size_t>(0, hostileRuns().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           // Tests are named after the case rather than its index.
                           return std::string(hostileRuns()[info.param].name);
                         });

// A real full file system: a tmpfs of 4 MB, filled up, where this process may mount one.
TEST(FullFileSystem, FailedWritesLeaveTheEarlierOutputs) {
  const testsupport::TempFolder scratch("eb_full_fs");
  // Outputs go into "fs", the mount point; HOME is not set, so `home` is only the scratch path.
  const Folders folders{scratch.file("in"), scratch.file("fs"), scratch.path()};
  ASSERT_EQ(mkdir(folders.in.c_str(), 0755), 0);
  ASSERT_EQ(mkdir(folders.out.c_str(), 0755), 0);
  // Mounting needs privileges a normal test run lacks; the file-size limit cases test the same
  // rule without them.
  if (mount("tmpfs", folders.out.c_str(), "tmpfs", 0, "size=4m") != 0) {
    GTEST_SKIP() << "cannot mount a tmpfs here (" << std::strerror(errno)
                 << "; it takes root with CAP_SYS_ADMIN): the file-size limit cases cover failed writes";
  }
  // Unmounted before the scratch folder is removed.
  struct Unmount {
    std::string path;
    // Declared after `scratch`, so it is destroyed first and the tmpfs is detached before the
    // scratch folder is removed.
    ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
  } unmount{folders.out};
  const char* const extensions[] = {"png", "exr", "jpg", "tif", "dpx"};
  // Writes the inputs and one earlier output per format; the inputs live outside the tmpfs, so
  // only outputs use its space.
  for (const char* extension : extensions) withEarlierOutput(std::string("keep.") + extension)(folders);
  std::map<std::string, std::string> earlier;
  for (const std::string& name : folderEntries(folders.out))
    earlier[name] = testsupport::readFile(folders.out + "/" + name);
  {
    FILE* filler = std::fopen((folders.out + "/filler").c_str(), "wb");
    ASSERT_NE(filler, nullptr);
    const std::string block(64 * 1024, 'f');
    // Writes 64 KiB blocks until a write comes back short, which leaves the tmpfs full.
    while (std::fwrite(block.data(), 1, block.size(), filler) == block.size()) {
    }
    std::fclose(filler);
  }
  for (const char* extension : extensions) {
    const std::string output = folders.out + "/keep." + extension;
    const CommandResult r = testsupport::runCommand("exec timeout 60 '" RENDER_TOOL "' '" EDGE_BLEED_BUNDLE "' " +
                                                    substitute(kIn, folders) + " --output " + output);
    EXPECT_EQ(r.exitCode, 1) << r.output;
    // Unlike the ulimit cases, the error here is ENOSPC from the file system itself.
    EXPECT_TRUE(contains(r.output, "error: cannot write image " + output + ": No space left on device\n")) << r.output;
  }
  for (const auto& file : earlier) {
    EXPECT_EQ(testsupport::readFile(folders.out + "/" + file.first), file.second) << file.first << " changed";
  }
  std::vector<std::string> after = folderEntries(folders.out);
  // Plus one for the filler: any other entry is a temporary file that a failed write left.
  EXPECT_EQ(after.size(), earlier.size() + 1) << "only the earlier outputs and the filler";
}

// SIGKILL cannot be caught: a run killed while it writes leaves its temporary file, and the
// next run that writes that output removes it first.
TEST(InterruptedRun, TheTemporaryFileAKilledRunLeftIsRemovedByTheNextRun) {
  const testsupport::TempFolder scratch("eb_killed_run");
  const std::string out = scratch.file("out");
  ASSERT_EQ(mkdir(out.c_str(), 0755), 0);
  // A large picture passed through unchanged (the identity fixture): the renderer spends its
  // time writing, so a kill mostly lands in the middle of a write.
  ofxhost::writeImageFile(scratch.file("large.exr"), rampPicture(OfxRectI{0, 0, 2048, 1024}));
  // Builds the argument list for one frame range; the same picture and output pattern serve both
  // the killed run and the rerun.
  const auto run = [&](const std::string& frames) {
    return std::vector<std::string>{RENDER_TOOL,
                                    bundlePath("identity"),
                                    "--input",
                                    "Source=" + scratch.file("large.exr"),
                                    "--set",
                                    "flag=true",
                                    "--frames",
                                    frames,
                                    "--quiet",
                                    "--output",
                                    out + "/f.%04d.exr"};
  };
  std::string left;
  // Up to 10 tries, as a kill can land between two writes when no temporary file exists.
  for (int attempt = 0; attempt < 10 && left.empty(); ++attempt) {
    const std::vector<std::string> arguments = run("1-200");
    const pid_t child = testsupport::startProgram(arguments);
    ASSERT_GE(child, 0);
    bool writing = false;
    // Polls every millisecond for at most about 60 seconds until a temporary file appears.
    for (int wait = 0; wait < 60000 && !writing; ++wait) {
      for (const std::string& name : folderEntries(out)) writing = writing || contains(name, ".tmp-");
      if (!writing) usleep(1000);
    }
    // SIGKILL, so the renderer gets no chance to remove its temporary file.
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(writing) << "no temporary file appeared";
    // Read again after the kill, since the write seen in the poll may have finished before the
    // kill arrived.
    for (const std::string& name : folderEntries(out)) {
      if (contains(name, ".tmp-")) left = name;
    }
  }
  ASSERT_FALSE(left.empty()) << "every kill landed between two writes";
  // In "f.0037.exr.tmp-Ab12Cd" the frame number starts at index 2 and is four digits long: "0037".
  const std::string frame = left.substr(2, 4);  // f.NNNN.exr.tmp-XXXXXX
  std::string command;
  // Each argument is quoted for the shell, and the rerun covers only the frame whose temporary
  // file was left, e.g. "0037-0037".
  for (const std::string& a : run(frame + "-" + frame)) command += "'" + a + "' ";
  const CommandResult r = testsupport::runCommand(command);
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_TRUE(
      contains(r.output, "removed " + out + "/" + left + " (a temporary file an interrupted write left behind)\n"))
      << r.output;
  for (const std::string& name : folderEntries(out)) EXPECT_FALSE(contains(name, ".tmp-")) << name;
  // The rerun wrote a complete frame of the full 2048-pixel width in place of the removed
  // leftover.
  EXPECT_EQ(ofxhost::readImageFile(out + "/f." + frame + ".exr")->width(), 2048);
}

}  // namespace
}  // namespace render_test
