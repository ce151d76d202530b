#include "host/AtomicOutputFile.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "host/HostError.h"
#include "host/PathParts.h"

namespace ofxhost {
namespace {

const char kTemporaryMark[] = ".tmp-";
constexpr size_t kTemporaryMarkLength = sizeof(kTemporaryMark) - 1;
constexpr size_t kUniqueLength = 6;  // mkstemp's XXXXXX
constexpr size_t kTemporarySuffixLength = kTemporaryMarkLength + kUniqueLength;

// The temporary files not yet in place (one being written, one being flushed while the next
// frame's is written), guarded by a mutex that the signal thread and the exit handler take too:
// they see no file or files that exist under the recorded names, never a file being created or
// renamed.
std::mutex gTemporaryMutex;
std::set<std::string> gTemporaryPaths;

const int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};

// exit() called anywhere (a library's error handler included) removes the files not in place.
// It only tries the lock: a signal thread holding it is ending the process itself.
void removeTemporaryAtExit() {
  if (!gTemporaryMutex.try_lock()) return;
  for (const std::string &temporary : gTemporaryPaths) unlink(temporary.c_str());
  gTemporaryPaths.clear();
  gTemporaryMutex.unlock();
}

std::string errorText(int error) { return std::strerror(error); }

}  // namespace

// Writes at the proxy's positions into the temporary file's descriptor. Every write is
// accepted; the first failure is kept for commit().
class AtomicOutputFile::Proxy : public OIIO::Filesystem::IOProxy {
 public:
  Proxy(const std::string &name, int fd) : IOProxy(name, Write), fd_(fd) {}
  const char *proxytype() const override { return "checked file"; }
  // The descriptor belongs to the AtomicOutputFile, which checks its close.
  void close() override {}
  bool seek(int64_t offset) override {
    if (offset < 0) return false;
    m_pos = offset;
    return true;
  }
  size_t write(const void *buf, size_t size) override {
    const size_t written = pwrite(buf, size, m_pos);
    m_pos += static_cast<int64_t>(written);
    return written;
  }
  size_t pwrite(const void *buf, size_t size, int64_t offset) override {
    std::lock_guard<std::mutex> lock(mutex_);
    const char *data = static_cast<const char *>(buf);
    size_t left = size;
    off_t at = static_cast<off_t>(offset);
    while (failure_ == 0 && left > 0) {
      const ssize_t written = ::pwrite(fd_, data, left, at);
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) {
        failure_ = written < 0 ? errno : EIO;
        break;
      }
      data += written;
      at += written;
      left -= static_cast<size_t>(written);
    }
    end_ = std::max(end_, static_cast<size_t>(offset) + size);
    return size;
  }
  size_t read(void *buf, size_t size) override {
    const size_t got = pread(buf, size, m_pos);
    m_pos += static_cast<int64_t>(got);
    return got;
  }
  size_t pread(void *buf, size_t size, int64_t offset) override {
    char *data = static_cast<char *>(buf);
    size_t got = 0;
    while (got < size) {
      const ssize_t n = ::pread(fd_, data + got, size - got, static_cast<off_t>(offset) + static_cast<off_t>(got));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    return got;
  }
  size_t size() const override {
    std::lock_guard<std::mutex> lock(mutex_);
    return end_;
  }
  int failure() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return failure_;
  }

 private:
  const int fd_;
  mutable std::mutex mutex_;
  int failure_ = 0;
  size_t end_ = 0;
};

std::string temporaryStem(const std::string &fileName, long longestName) {
  const long room = longestName - static_cast<long>(kTemporarySuffixLength);
  if (room <= 0) return std::string();
  if (static_cast<long>(fileName.size()) <= room) return fileName;
  size_t cut = static_cast<size_t>(room);
  // Not inside a UTF-8 character: back up over its continuation bytes (10xxxxxx).
  while (cut > 0 && (static_cast<unsigned char>(fileName[cut]) & 0xC0) == 0x80) --cut;
  return fileName.substr(0, cut);
}

bool isTemporaryName(const std::string &entry, std::string &stem) {
  if (entry.size() <= kTemporarySuffixLength) return false;
  const size_t mark = entry.size() - kTemporarySuffixLength;
  if (entry.compare(mark, kTemporaryMarkLength, kTemporaryMark) != 0) return false;
  for (size_t i = mark + kTemporaryMarkLength; i < entry.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(entry[i]);
    if (!std::isalnum(c)) return false;
  }
  stem = entry.substr(0, mark);
  return true;
}

long longestFileName(const std::string &folder) {
  errno = 0;
  const long longest = pathconf(folder.c_str(), _PC_NAME_MAX);
  return longest > 0 ? longest : 255;
}

AtomicOutputFile::AtomicOutputFile(const std::string &target) : target_(target) {
  const std::string folder = folderOf(target);
  const std::string stem = temporaryStem(fileNameOf(target), longestFileName(folder));
  if (stem.empty()) throw HostError("the folder's longest file name leaves no room for a temporary file");
  const std::string pattern =
      (target.find('/') == std::string::npos ? std::string() : (folder == "/" ? "/" : folder + "/")) + stem +
      kTemporaryMark + std::string(kUniqueLength, 'X');
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  static std::once_flag exitHandler;
  std::call_once(exitHandler, [] { std::atexit(removeTemporaryAtExit); });
  {
    // Created and recorded under the mutex: the signal thread finds either no file or this
    // one, so no file can be created after the signal thread has looked.
    std::lock_guard<std::mutex> lock(gTemporaryMutex);
    fd_ = mkostemp(name.data(), O_CLOEXEC);
    if (fd_ < 0) throw HostError(errorText(errno));
    temporary_ = name.data();
    gTemporaryPaths.insert(temporary_);
  }
  // mkstemp makes the file private; the finished file gets the usual permissions.
  const mode_t mask = umask(0);
  umask(mask);
  (void)fchmod(fd_, 0666 & ~mask);
  proxy_ = std::make_unique<Proxy>(target, fd_);
}

AtomicOutputFile::~AtomicOutputFile() { discard(); }

OIIO::Filesystem::IOProxy &AtomicOutputFile::proxy() { return *proxy_; }

std::string AtomicOutputFile::writeError() const {
  const int failure = proxy_ ? proxy_->failure() : 0;
  return failure == 0 ? std::string() : errorText(failure);
}

void AtomicOutputFile::discard() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (temporary_.empty()) return;
  std::lock_guard<std::mutex> lock(gTemporaryMutex);
  unlink(temporary_.c_str());
  gTemporaryPaths.erase(temporary_);
  temporary_.clear();
}

void AtomicOutputFile::commit() {
  std::string reason = writeError();
  if (reason.empty() && fsync(fd_) != 0) reason = errorText(errno);
  // close() reports what a file system could only find out at the end (NFS quotas, ...).
  const int closed = close(fd_);
  fd_ = -1;
  if (reason.empty() && closed != 0) reason = errorText(errno);
  if (reason.empty()) {
    std::lock_guard<std::mutex> lock(gTemporaryMutex);
    if (std::rename(temporary_.c_str(), target_.c_str()) == 0) {
      gTemporaryPaths.erase(temporary_);
      temporary_.clear();
    } else {
      reason = errorText(errno);
    }
  }
  if (!reason.empty()) {
    discard();
    throw HostError(reason);
  }
  // Makes the rename itself durable; the complete file is in place already, so a failure
  // here changes nothing the caller could act on.
  const int folder = open(folderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    (void)fsync(folder);
    close(folder);
  }
}

void removeTemporaryFilesOnSignals() {
  std::signal(SIGXFSZ, SIG_IGN);
  // The signals are blocked in this thread and so in every thread it starts later, and one
  // thread waits for them: a signal can never run a handler in the middle of creating or
  // renaming the temporary file.
  sigset_t handled;
  sigemptyset(&handled);
  for (const int signal : kCleanupSignals) {
    struct sigaction current;
    // A signal the caller ignores (nohup) stays ignored.
    if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler != SIG_IGN) sigaddset(&handled, signal);
  }
  if (pthread_sigmask(SIG_BLOCK, &handled, nullptr) != 0) return;
  std::thread([handled] {
    int signal = 0;
    if (sigwait(&handled, &signal) != 0) return;
    std::lock_guard<std::mutex> lock(gTemporaryMutex);  // held until the process ends
    for (const std::string &temporary : gTemporaryPaths) unlink(temporary.c_str());
    // End the way the signal ends a process, so the caller sees the conventional status.
    std::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);
  }).detach();
}

}  // namespace ofxhost
