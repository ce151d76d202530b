/*
 * Reads a whole file into a string, but only a regular file within a byte limit, and otherwise
 * says why. The open does not block, type and size are checked on the opened descriptor, the data
 * is read in 8 KiB chunks with the limit checked again, and the caller's string changes only on
 * success.
 */
#include "presets/RegularFileReader.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace regular_file {

std::string kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  return "a special file";
}

namespace {

bool refuse(std::string* reason, const std::string& text) {
  if (reason != nullptr) *reason = text;
  return false;
}

std::string largerThan(std::size_t maxBytes) {
  return "larger than the " + std::to_string(maxBytes) + " bytes a preset may have";
}

}  // namespace

bool read(const std::string& path, std::string& contents, std::size_t maxBytes, std::string* reason) {
  // O_NONBLOCK keeps the open itself from waiting on a FIFO; it is refused just below.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return refuse(reason, std::strerror(errno));
  struct stat info {};
  // Checking the descriptor rather than the path means the file judged is the one actually read.
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || static_cast<unsigned long long>(info.st_size) > maxBytes) {
    const int error = errno;
    const std::string text = !S_ISREG(info.st_mode) ? "not a regular file but " + kindOf(info.st_mode)
                             : static_cast<unsigned long long>(info.st_size) > maxBytes ? largerThan(maxBytes)
                                                                                        : std::strerror(error);
    close(fd);
    return refuse(reason, text);
  }
  std::string data;
  char buffer[8192];
  std::string failure;
  for (;;) {
    const ssize_t count = ::read(fd, buffer, sizeof(buffer));
    if (count < 0) {
      // A read interrupted by a signal is simply retried.
      if (errno == EINTR) continue;
      failure = std::strerror(errno);
      break;
    }
    if (count == 0) break;
    data.append(buffer, static_cast<std::size_t>(count));
    // The file may grow after fstat; never hold more than the limit.
    if (data.size() > maxBytes) {
      failure = largerThan(maxBytes);
      break;
    }
  }
  close(fd);
  if (!failure.empty()) return refuse(reason, failure);
  // swap hands over the data without a copy; on every failure `contents` keeps what it held.
  contents.swap(data);
  return true;
}

}  // namespace regular_file
