#pragma once
// Writing an output file so that it cannot lie: the bytes go to a temporary file beside the
// target, every write is checked, the file is flushed to disk (fsync) and closed, and only then
// is it renamed over the target. Any failure removes the temporary file and leaves the target
// as it was, and the error says why (no space, permission, file too large, ...).
//
// Encoders write through an OpenImageIO I/O proxy. A failed write is recorded and reported
// once the encoder has finished, never to the encoder itself: some encoders answer a short
// write by ending the process (libjpeg's default error handler calls exit), others by
// reporting success for a file they could not finish.
//
// The temporary file is "<target name>.tmp-XXXXXX" in the target's folder (so the rename
// stays on one file system), with the target's name shortened when the whole would be longer
// than the folder's longest file name: a temporary file can be made wherever the target can.
// SIGINT, SIGTERM and SIGHUP (see removeTemporaryFilesOnSignals) and exit() remove the
// temporary file being written.

#include <OpenImageIO/filesystem.h>

#include <memory>
#include <string>

namespace ofxhost {

class AtomicOutputFile {
 public:
  // Creates the temporary file for `target`. Throws HostError with the reason alone (the
  // caller names the file).
  explicit AtomicOutputFile(const std::string &target);
  // Removes the temporary file unless it was committed.
  ~AtomicOutputFile();
  AtomicOutputFile(const AtomicOutputFile &) = delete;
  AtomicOutputFile &operator=(const AtomicOutputFile &) = delete;

  const std::string &temporaryPath() const { return temporary_; }
  // Writes into the temporary file; it must outlive the encoder that uses it.
  OIIO::Filesystem::IOProxy &proxy();
  // The first failed write, "" while every write succeeded.
  std::string writeError() const;

  // Checks every write, flushes the file to disk, closes it and renames it over the target.
  // Throws HostError with the reason; the temporary file is then already removed.
  void commit();

 private:
  class Proxy;
  void discard();

  std::string target_;
  std::string temporary_;
  int fd_ = -1;
  std::unique_ptr<Proxy> proxy_;
};

// The longest temporary-file stem for a file name: the name itself, or its first bytes when
// "<name>.tmp-XXXXXX" would exceed `longestName` bytes (cut before a whole UTF-8 character).
std::string temporaryStem(const std::string &fileName, long longestName);
// True when `entry` is a temporary file name of that pattern; `stem` receives its stem.
bool isTemporaryName(const std::string &entry, std::string &stem);
// The longest file name the folder allows (255 when the system cannot tell).
long longestFileName(const std::string &folder);

// For programs that write pictures, called first thing in main, before any thread exists:
// SIGINT, SIGTERM or SIGHUP removes the temporary files not yet in place, if any, then ends the
// process as the signal would have (status 128 + signal in a shell). The signals are blocked
// in every thread and taken by one waiting thread. Signals the process ignores stay ignored.
// SIGXFSZ is ignored, so that a file-size limit (ulimit -f) fails the write with "File too
// large" instead of killing the process in the middle of it.
void removeTemporaryFilesOnSignals();

}  // namespace ofxhost
