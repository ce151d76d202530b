// bench_render: the command-line renderer's own time per frame, beside bench_frame's (the
// plug-in's frame through the host library). For 1920x1080 and 3840x2160 it writes a Source
// (bench_frame's smooth picture, with film grain under --grain) and a Matte (bench_frame's soft
// disc) as float OpenEXR files, then runs the renderer as a user does and times the lines it
// prints as each frame's file is complete:
//   - first: from starting the process to the first frame's file (loading the libraries and
//     the bundle, reading the inputs, the first render and write);
//   - steady: the median time between two later frames' files;
//   - run: the whole run's wall time (process start to exit) per frame rendered;
//   - cpu: the CPU time of the whole run (every thread), per frame rendered;
//   - peak: the run's peak resident memory;
//   - size: the first output file's size.
// Each configuration runs `runs` times and the medians are printed. With --old RENDERER
// BUNDLE a second renderer runs the same configurations, alternating with the first run by
// run, and the ratio new/old is printed: on a shared machine, ratios of runs taken side by
// side are the figures to trust. Figures are printed, never asserted.
//
// Usage: bench_render [runs, default 3] [--old RENDERER BUNDLE] [--grain] [--sequence]
//                     [--threads N] [--sizes hd|4k|both] [--frames N] [--half] [--zip-levels]
//                     [-- extra renderer arguments]
//   --sequence  the inputs are frame sequences (read every frame) instead of stills (read once)
//   --threads   passed to the renderer (default: the renderer's own choice)
//   --frames    frames per run (default 8 at 1920x1080, 5 at 3840x2160)
//   --half      the inputs are half OpenEXR files (a half plate) instead of float
//   --zip-levels  also writes each size's first rendered frame as float OpenEXR with zip at
//                 each compression level (OpenEXR's default is 4), and with the other lossless
//                 compressions, on one thread: the CPU time and the file size of each
// The configurations: the default output (OpenEXR float, zip) and --exr-compression none; and
// whatever the extra arguments add to both.
#include <OpenImageIO/imageio.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/FramePictures.h"
#include "host/ImageFile.h"

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

double median(std::vector<double> values) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// A hash of the pixel's position and channel, as grain: -0.5 to 0.5.
float grain(uint32_t key) {
  key ^= key >> 16;
  key *= 0x7feb352du;
  key ^= key >> 15;
  key *= 0x846ca68bu;
  key ^= key >> 16;
  return static_cast<float>(key & 0xffffu) / 65535.0f - 0.5f;
}

// The inputs of one frame: bench_frame's Source and Matte; the Source with film grain (what a
// scanned or camera plate holds, and what makes its file large) when asked.
void writeInputs(const std::string &folder, int w, int h, bool withGrain, bool half,
                 const std::vector<std::string> &names) {
  auto source = frame_bench::sourcePicture(w, h);
  if (withGrain) {
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        float *p = source->pixel(x, y);
        const uint32_t key = (static_cast<uint32_t>(y) * 7919u + static_cast<uint32_t>(x)) * 4u;
        for (int c = 0; c < 3; ++c) p[c] += 0.04f * grain(key + static_cast<uint32_t>(c));
      }
    }
  }
  const auto matte = frame_bench::mattePicture(w, h);
  ofxhost::ImageWriteOptions options;
  options.exrType = half ? ofxhost::ExrPixelType::Half : ofxhost::ExrPixelType::Float;
  for (const std::string &name : names) {
    ofxhost::writeImageFile(folder + "/src" + name, *source, options);
    ofxhost::writeImageFile(folder + "/matte" + name, *matte, options);
  }
}

struct Run {
  bool ok = false;
  double firstMs = 0.0;   // process start to the first frame's file
  double steadyMs = 0.0;  // median time between later frames' files
  double runMsPerFrame = 0.0;
  double cpuMsPerFrame = 0.0;
  long peakKb = 0;
  long outputBytes = 0;
};

// Runs the renderer once with `arguments`, timing the lines that report a frame's file.
Run runRenderer(const std::vector<std::string> &arguments, int frames, const std::string &firstOutput) {
  Run run;
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return run;
  std::remove(firstOutput.c_str());
  const Clock::time_point start = Clock::now();
  const pid_t child = fork();
  if (child < 0) return run;
  if (child == 0) {
    dup2(pipeEnds[1], STDOUT_FILENO);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    std::vector<char *> argv;
    for (const std::string &a : arguments) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(pipeEnds[1]);
  std::vector<Clock::time_point> done;
  std::string pending;
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(pipeEnds[0], buffer, sizeof buffer);
    if (got <= 0) break;
    const Clock::time_point now = Clock::now();
    pending.append(buffer, static_cast<size_t>(got));
    for (size_t end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
      // "[3/8] frame 3 -> out.0003.exr (...)": a frame's file is complete.
      if (pending.compare(0, 1, "[") == 0 && pending.find(" -> ") < end) done.push_back(now);
      pending.erase(0, end + 1);
    }
  }
  close(pipeEnds[0]);
  int status = 0;
  struct rusage usage;
  if (wait4(child, &status, 0, &usage) != child) return run;
  run.runMsPerFrame = millisecondsBetween(start, Clock::now()) / frames;
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && static_cast<int>(done.size()) == frames;
  if (!run.ok) return run;
  run.firstMs = millisecondsBetween(start, done.front());
  std::vector<double> intervals;
  for (size_t i = 1; i < done.size(); ++i) intervals.push_back(millisecondsBetween(done[i - 1], done[i]));
  run.steadyMs = median(intervals);
  const double cpuMs =
      1e3 * (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + 1e-3 * (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
  run.cpuMsPerFrame = cpuMs / frames;
  run.peakKb = usage.ru_maxrss;
  struct stat info;
  if (stat(firstOutput.c_str(), &info) == 0) run.outputBytes = static_cast<long>(info.st_size);
  return run;
}

struct Summary {
  bool ok = true;
  std::vector<double> first, steady, wall, cpu, peak, size;
  void add(const Run &run) {
    ok = ok && run.ok;
    first.push_back(run.firstMs);
    steady.push_back(run.steadyMs);
    wall.push_back(run.runMsPerFrame);
    cpu.push_back(run.cpuMsPerFrame);
    peak.push_back(static_cast<double>(run.peakKb));
    size.push_back(static_cast<double>(run.outputBytes));
  }
};

void printRow(const char *size, const std::string &label, const char *which, const Summary &s) {
  std::printf("%-10s %-28s %-4s %9.0f %9.0f %9.2f %9.0f %9.0f %9.0f %9.1f%s\n", size, label.c_str(), which,
              median(s.first), median(s.steady), median(s.first) / std::max(1.0, median(s.steady)), median(s.wall),
              median(s.cpu), median(s.peak) / 1024.0, median(s.size) / 1e6, s.ok ? "" : "  (a run failed)");
}

void printRatio(const char *size, const std::string &label, const Summary &now, const Summary &old) {
  const auto ratio = [](const std::vector<double> &a, const std::vector<double> &b) {
    return median(b) > 0.0 ? median(a) / median(b) : 0.0;
  };
  std::printf("%-10s %-28s %-4s %8.2fx %8.2fx %9s %8.2fx %8.2fx %8.2fx %8.2fx\n", size, label.c_str(), "n/o",
              ratio(now.first, old.first), ratio(now.steady, old.steady), "", ratio(now.wall, old.wall),
              ratio(now.cpu, old.cpu), ratio(now.peak, old.peak), ratio(now.size, old.size));
}

double processCpuMs() {
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return 1e3 * (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         1e-3 * (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

// Writes `picture` (float RGBA, top row first) with each compression, `runs` times each, on one
// thread, and prints the median CPU time and the file size.
void compareCompressions(const char *size, const std::vector<float> &pixels, int w, int h, const std::string &folder,
                         int runs) {
  OIIO::attribute("threads", 1);
  OIIO::attribute("exr_threads", 1);
  const char *compressions[] = {"zip:1", "zip:2", "zip:3", "zip", "zip:5", "zip:6",
                                "zip:9", "zips",  "piz",   "rle", "none"};
  for (const char *compression : compressions) {
    std::vector<double> ms;
    long bytes = 0;
    for (int r = 0; r < runs; ++r) {
      OIIO::ImageSpec imageFormat(w, h, 4, OIIO::TypeDesc::FLOAT);
      imageFormat.attribute("compression", compression);
      const std::string path = folder + "/levels.exr";
      const double start = processCpuMs();
      std::unique_ptr<OIIO::ImageOutput> out = OIIO::ImageOutput::create(path);
      if (!out || !out->open(path, imageFormat) || !out->write_image(OIIO::TypeDesc::FLOAT, pixels.data()) ||
          !out->close()) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return;
      }
      out.reset();
      ms.push_back(processCpuMs() - start);
      struct stat info;
      if (stat(path.c_str(), &info) == 0) bytes = static_cast<long>(info.st_size);
    }
    std::printf("%-10s %-28s %9.0f ms cpu %9.2f MB%s\n", size, compression, median(ms), bytes / 1e6,
                std::strcmp(compression, "zip") == 0 ? "  (zip: level 4, the default)" : "");
  }
}

std::string frameName(int frame) {
  char text[32];
  std::snprintf(text, sizeof text, ".%04d.exr", frame);
  return text;
}

}  // namespace

int main(int argc, char **argv) {
  int runs = 3;
  std::string oldRenderer, oldBundle, threads, sizes = "both";
  bool withGrain = false, sequence = false, zipLevels = false, half = false;
  int framesGiven = 0;
  std::vector<std::string> extra;
  for (int a = 1; a < argc; ++a) {
    const std::string arg = argv[a];
    if (arg == "--old" && a + 2 < argc) {
      oldRenderer = argv[++a];
      oldBundle = argv[++a];
    } else if (arg == "--grain") {
      withGrain = true;
    } else if (arg == "--sequence") {
      sequence = true;
    } else if (arg == "--half") {
      half = true;
    } else if (arg == "--zip-levels") {
      zipLevels = true;
    } else if (arg == "--threads" && a + 1 < argc) {
      threads = argv[++a];
    } else if (arg == "--sizes" && a + 1 < argc) {
      sizes = argv[++a];
    } else if (arg == "--frames" && a + 1 < argc) {
      framesGiven = std::max(2, std::atoi(argv[++a]));
    } else if (arg == "--") {
      extra.assign(argv + a + 1, argv + argc);
      break;
    } else if (std::isdigit(static_cast<unsigned char>(arg[0]))) {
      runs = std::max(1, std::atoi(arg.c_str()));
    } else {
      std::fprintf(stderr, "unknown argument %s\n", arg.c_str());
      return 2;
    }
  }
  char folderTemplate[] = "/tmp/bench_render_XXXXXX";
  if (mkdtemp(folderTemplate) == nullptr) return 1;
  const std::string folder = folderTemplate;

  std::printf("the renderer's frames: %s inputs (%s OpenEXR, zip)%s, %d runs per configuration%s%s\n",
              sequence ? "sequence" : "still", half ? "half" : "float", withGrain ? " with grain" : "", runs,
              threads.empty() ? "" : (", --threads " + threads).c_str(),
              oldRenderer.empty() ? "" : ", new and old renderers alternating");
  std::printf(
      "first = process start to the first file, steady = median time between later files, run/fr = the\n"
      "run's wall time per frame (ms); cpu/fr = CPU ms of all threads per frame (startup included),\n"
      "peak = peak resident MB, size = first output file in MB; n/o = new / old\n\n");
  std::printf("%-10s %-28s %-4s %9s %9s %9s %9s %9s %9s %9s\n", "size", "output", "", "first", "steady", "first/st",
              "run/fr", "cpu/fr", "peak MB", "size MB");

  struct Size {
    const char *label;
    int w, h, frames;
  };
  std::vector<Size> chosen;
  if (sizes != "4k") chosen.push_back({"1920x1080", 1920, 1080, framesGiven > 0 ? framesGiven : 8});
  if (sizes != "hd") chosen.push_back({"3840x2160", 3840, 2160, framesGiven > 0 ? framesGiven : 5});
  const std::vector<std::vector<std::string>> outputs = {{}, {"--exr-compression", "none"}};
  bool failed = false;
  for (const Size &size : chosen) {
    std::vector<std::string> names;
    if (sequence) {
      for (int f = 1; f <= size.frames; ++f) names.push_back(frameName(f));
    } else {
      names.push_back(".exr");
    }
    writeInputs(folder, size.w, size.h, withGrain, half, names);
    const std::string pattern = sequence ? ".%04d.exr" : ".exr";
    for (const std::vector<std::string> &output : outputs) {
      std::string label = output.empty() ? "default" : output[0] + " " + output[1];
      for (const std::string &e : extra) label += " " + e;
      const auto commandFor = [&](const std::string &renderer, const std::string &bundle) {
        std::vector<std::string> command = {renderer,   bundle,
                                            "--input",  "Source=" + folder + "/src" + pattern,
                                            "--input",  "Matte=" + folder + "/matte" + pattern,
                                            "--frames", "1-" + std::to_string(size.frames),
                                            "--output", folder + "/out.%04d.exr"};
        if (!threads.empty()) command.insert(command.end(), {"--threads", threads});
        command.insert(command.end(), output.begin(), output.end());
        command.insert(command.end(), extra.begin(), extra.end());
        return command;
      };
      Summary now, old;
      for (int r = 0; r < runs; ++r) {
        now.add(runRenderer(commandFor(RENDER_BENCH_TOOL, RENDER_BENCH_BUNDLE), size.frames, folder + "/out.0001.exr"));
        if (!oldRenderer.empty()) {
          old.add(runRenderer(commandFor(oldRenderer, oldBundle), size.frames, folder + "/out.0001.exr"));
        }
      }
      printRow(size.label, label, oldRenderer.empty() ? "" : "new", now);
      failed = failed || !now.ok;
      if (!oldRenderer.empty()) {
        printRow(size.label, label, "old", old);
        printRatio(size.label, label, now, old);
        failed = failed || !old.ok;
      }
      std::fflush(stdout);
    }
    if (zipLevels) {
      // The frame rendered (every configuration renders the same pixels).
      std::unique_ptr<OIIO::ImageInput> in = OIIO::ImageInput::open(folder + "/out.0001.exr");
      std::vector<float> pixels(static_cast<size_t>(size.w) * static_cast<size_t>(size.h) * 4u);
      if (in && in->read_image(0, 0, 0, 4, OIIO::TypeDesc::FLOAT, pixels.data())) {
        compareCompressions(size.label, pixels, size.w, size.h, folder, runs);
      }
    }
  }
  const std::string cleanup = "rm -rf '" + folder + "'";
  if (std::system(cleanup.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", folder.c_str());
  return failed ? 1 : 0;
}
