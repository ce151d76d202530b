#pragma once
// The frames a render covers, written as render farms write them: "7", "1-100", "1-100x2"
// (every second frame), "1-10,20,30-40", negative frames ("-5", "-10--1"). Every frame is an
// int; a range may span every int (2^32 frames), so a list is kept as runs and walked in
// order, never expanded. A frame named twice is rendered once, and frames come out in
// increasing order whatever order the list gives them in.

#include <string>
#include <vector>

namespace ofxhost {

// first, first + step, ... up to last, which is a frame of the run (last = first + k * step).
struct FrameRun {
  long long first = 0;
  long long last = 0;
  long long step = 1;
};

class FrameList {
 public:
  // No frames.
  FrameList() = default;
  // Every frame from `first` to `last` (first <= last).
  static FrameList range(long long first, long long last);
  // Throws HostError naming the part that is wrong, worded to follow the option's name:
  // "range '5-2' ends before it starts", "entry '1-4x0' has a step outside 1 to ...", ...
  static FrameList parse(const std::string &text);

  bool empty() const { return runs_.empty(); }
  // Frames, each counted once; up to 2^32.
  long long count() const { return count_; }
  long long first() const;
  long long last() const;
  // True when the list holds `frame`.
  bool contains(long long frame) const;

  // Walks the frames in increasing order, each once.
  class Cursor {
   public:
    explicit Cursor(const FrameList &list);
    // The next frame; false after the last.
    bool next(long long &frame);

   private:
    struct Next {
      long long frame;
      size_t run;
    };
    // Orders the heap so that its top is the smallest frame.
    static bool later(const Next &a, const Next &b) { return a.frame > b.frame; }
    const std::vector<FrameRun> *runs_;
    // The next frame of each run not yet finished, smallest first (a heap).
    std::vector<Next> heads_;
    bool started_ = false;
    long long previous_ = 0;
  };

 private:
  void normalise();

  // Sorted by first frame; runs of step 1 merged where they meet, and stepped runs inside
  // them dropped. Stepped runs may still share frames with others: the cursor skips repeats.
  std::vector<FrameRun> runs_;
  long long count_ = 0;
};

}  // namespace ofxhost
