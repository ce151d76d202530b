#include "host/FramePipeline.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <utility>

namespace ofxhost {
namespace {

// The path with its folder resolved (links, "..", "."), so that two names of one file compare
// equal; the path itself when the folder does not resolve.
std::string resolvedPath(const std::string &path) {
  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  char resolved[PATH_MAX];
  if (realpath(folder.c_str(), resolved) == nullptr) return path;
  return std::string(resolved) + "/" + name;
}

// Has the system read the whole file into its cache. Regular files only (a FIFO would block
// the opening, and the reading proper reports what is wrong with a file).
void readIntoCache(const std::string &path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  struct stat info;
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) (void)posix_fadvise(fd, 0, 0, POSIX_FADV_WILLNEED);
  close(fd);
}

// Runs `work`; what it throws becomes the failure of `frame`, which names the frame.
template <class Work>
auto asFrameFailure(long long frame, Work &&work) -> decltype(work()) {
  try {
    return work();
  } catch (const std::exception &e) {
    throw FrameFailure(frame, e.what());
  }
}

}  // namespace

FramePipeline::FramePipeline(FrameInputReader reader, std::shared_ptr<PicturePool> pool)
    : reader_(std::move(reader)), pool_(std::move(pool)) {}

FramePipeline::FramePipeline(FrameInputReader reader, std::shared_ptr<PicturePool> pool, InputsReadBefore before)
    : reader_(std::move(reader)), pool_(std::move(pool)), before_(std::move(before)) {}

FramePipeline::~FramePipeline() = default;

bool FramePipeline::isBeingWritten(const std::vector<std::string> &paths, const std::string &unwritten) const {
  std::vector<std::string> written;
  if (writingJob_.started()) written.push_back(resolvedPath(committing_));
  if (!unwritten.empty()) written.push_back(resolvedPath(unwritten));
  for (const std::string &path : paths) {
    for (const std::string &file : written) {
      if (resolvedPath(path) == file) return true;
    }
  }
  return false;
}

void FramePipeline::prefetch(long long frame, const std::string &unwritten) {
  if (readingJob_.started()) return;
  std::vector<std::string> paths;
  for (const std::string &path : reader_.sequencePaths(frame)) {
    if (!isBeingWritten({path}, unwritten)) paths.push_back(path);
  }
  if (paths.empty()) return;
  readingJob_.start([paths] {
    for (const std::string &path : paths) readIntoCache(path);
  });
}

FrameInputs FramePipeline::takeInputs(long long frame) {
  if (before_) {
    InputsReadBefore before = std::move(*before_);
    before_.reset();
    if (before.frame == frame || reader_.sequencePaths(frame).empty()) {
      if (before.failure) asFrameFailure(frame, [&] { std::rethrow_exception(before.failure); });
      if (before.inputs) {
        before.inputs->frame = frame;
        return std::move(*before.inputs);
      }
    }
  }
  readingJob_.wait();
  if (isBeingWritten(reader_.sequencePaths(frame))) finishWriting();
  return asFrameFailure(frame, [&] { return reader_.read(frame); });
}

void FramePipeline::write(const FrameOutput &output, std::function<void(const FrameOutput &)> written) {
  finishWriting();
  const std::shared_ptr<EncodedImageFile> encoded =
      asFrameFailure(output.frame, [&] { return encodeImageFile(output.path, *output.picture, output.options); });
  committing_ = output.path;
  // The job keeps what it reports, not the picture.
  FrameOutput done{output.frame, output.path, nullptr, output.options};
  writingJob_.start([encoded, done, written = std::move(written)] {
    asFrameFailure(done.frame, [&] { encoded->commit(); });
    if (written) written(done);
  });
}

void FramePipeline::finishWriting() {
  try {
    writingJob_.wait();
  } catch (...) {
    committing_.clear();
    throw;
  }
  committing_.clear();
}

}  // namespace ofxhost
