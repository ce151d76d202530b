/*
 * Parses render-farm frame lists into runs and walks their frames in increasing order without
 * expanding them. parse splits the text on commas and turns each trimmed entry into a run through
 * parseEntry; range builds a single run. Both then call normalise, which sorts and merges the runs
 * and sets the count. Cursor merges the runs through a min-heap holding each run's next frame and
 * skips a frame equal to the one it returned last; normalise counts overlapping runs the same way.
 */
#include "host/FrameList.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <iterator>

#include "host/HostError.h"

namespace ofxhost {
namespace {

std::string notAnEntry(const std::string &item) {
  return "entry '" + item + "' is not a frame, FIRST-LAST or FIRST-LASTxSTEP (as in 7, 1-100, 1-100x2)";
}

std::string trim(const std::string &text) {
  size_t begin = 0, end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return text.substr(begin, end - begin);
}

// Reads [-]digits at `at`; false when there are no digits. Values beyond 18 digits are kept
// as beyond the int range.
bool readNumber(const std::string &text, size_t &at, bool allowSign, long long &value) {
  bool negative = false;
  if (allowSign && at < text.size() && text[at] == '-') {
    negative = true;
    ++at;
  }
  const size_t digitsStart = at;
  long long magnitude = 0;
  while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
    // Accumulation stops once the magnitude reaches 2^40, so a long digit string cannot overflow,
    // and the value stays far beyond INT_MAX for checkFrame or the step check to reject.
    if (magnitude < (1LL << 40)) magnitude = magnitude * 10 + (text[at] - '0');
    ++at;
  }
  if (at == digitsStart) return false;
  value = negative ? -magnitude : magnitude;
  return true;
}

void checkFrame(long long frame, const std::string &item) {
  if (frame < INT_MIN || frame > INT_MAX) {
    throw HostError("entry '" + item + "' holds a frame outside " + std::to_string(INT_MIN) + " to " +
                    std::to_string(INT_MAX));
  }
}

// One entry of a list: N, N-M or N-MxS.
FrameRun parseEntry(const std::string &item) {
  size_t at = 0;
  FrameRun run;
  if (!readNumber(item, at, true, run.first)) throw HostError(notAnEntry(item));
  checkFrame(run.first, item);
  run.last = run.first;
  if (at == item.size()) return run;
  // This '-' separates the two ends, and readNumber then takes the second end's own sign, so
  // '-10--1' reads -10 and -1.
  if (item[at] != '-' || !readNumber(item, ++at, true, run.last)) {
    throw HostError(notAnEntry(item));
  }
  checkFrame(run.last, item);
  if (at < item.size() && item[at] == 'x') {
    if (!readNumber(item, ++at, false, run.step)) throw HostError(notAnEntry(item));
    if (run.step < 1 || run.step > static_cast<long long>(UINT_MAX)) {
      throw HostError("entry '" + item + "' has a step outside 1 to " + std::to_string(UINT_MAX));
    }
  }
  if (at != item.size()) throw HostError(notAnEntry(item));
  if (run.last < run.first) throw HostError("range '" + item + "' ends before it starts");
  // The last frame the step reaches.
  run.last = run.first + (run.last - run.first) / run.step * run.step;
  // A run of one frame gets step 1, so normalise sorts and merges it with the plain ranges.
  if (run.first == run.last) run.step = 1;
  return run;
}

// Exact because parseEntry leaves last on the step: 1-9x4 counts (9 - 1) / 4 + 1 = 3 frames (1, 5,
// 9).
long long runCount(const FrameRun &run) { return (run.last - run.first) / run.step + 1; }

}  // namespace

FrameList FrameList::range(long long first, long long last) {
  FrameList list;
  list.runs_.push_back(FrameRun{first, last, 1});
  list.normalise();
  return list;
}

FrameList FrameList::parse(const std::string &text) {
  if (trim(text).empty()) throw HostError("list is empty");
  FrameList list;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    const std::string item = trim(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (item.empty()) throw HostError("list '" + text + "' has an empty entry");
    list.runs_.push_back(parseEntry(item));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  list.normalise();
  return list;
}

// An empty list answers 0 for both first and last.
long long FrameList::first() const { return runs_.empty() ? 0 : runs_.front().first; }

bool FrameList::contains(long long frame) const {
  for (const FrameRun &run : runs_) {
    if (frame >= run.first && frame <= run.last && (frame - run.first) % run.step == 0) return true;
  }
  return false;
}

long long FrameList::last() const {
  long long last = runs_.empty() ? 0 : runs_.front().last;
  for (const FrameRun &run : runs_) last = std::max(last, run.last);
  return last;
}

void FrameList::normalise() {
  // Ranges of step 1 merge where they overlap or meet.
  std::vector<FrameRun> plain, stepped;
  for (const FrameRun &run : runs_) (run.step == 1 ? plain : stepped).push_back(run);
  auto byFirst = [](const FrameRun &a, const FrameRun &b) {
    return a.first != b.first ? a.first < b.first : a.step < b.step;
  };
  std::sort(plain.begin(), plain.end(), byFirst);
  std::vector<FrameRun> ranges;
  for (const FrameRun &run : plain) {
    // The + 1 also joins ranges that only meet: 1-5 and 6-9 become 1-9.
    if (!ranges.empty() && run.first <= ranges.back().last + 1) {
      ranges.back().last = std::max(ranges.back().last, run.last);
    } else {
      ranges.push_back(run);
    }
  }
  // A stepped run inside a range adds nothing.
  std::vector<FrameRun> merged = ranges;
  for (const FrameRun &run : stepped) {
    // Finds the last plain range starting at or before the run's first frame. The plain ranges are
    // sorted and disjoint, so only that one can hold the whole run.
    auto after = std::upper_bound(ranges.begin(), ranges.end(), run.first,
                                  [](long long frame, const FrameRun &range) { return frame < range.first; });
    const bool inside = after != ranges.begin() && std::prev(after)->last >= run.last;
    if (!inside) merged.push_back(run);
  }
  std::sort(merged.begin(), merged.end(), byFirst);
  runs_ = std::move(merged);

  // Runs that do not overlap are counted by their lengths; overlapping stepped runs by walking
  // their frames, each once.
  bool overlapping = false;
  // The runs are sorted by first frame here, so comparing each with its neighbour finds any
  // overlap.
  for (size_t i = 1; i < runs_.size(); ++i) overlapping = overlapping || runs_[i].first <= runs_[i - 1].last;
  count_ = 0;
  if (!overlapping) {
    for (const FrameRun &run : runs_) count_ += runCount(run);
    return;
  }
  Cursor cursor(*this);
  long long frame = 0;
  while (cursor.next(frame)) ++count_;
}

FrameList::Cursor::Cursor(const FrameList &list) : runs_(&list.runs_) {
  for (size_t i = 0; i < list.runs_.size(); ++i) heads_.push_back(Next{list.runs_[i].first, i});
  std::make_heap(heads_.begin(), heads_.end(), &Cursor::later);
}

bool FrameList::Cursor::next(long long &frame) {
  while (!heads_.empty()) {
    std::pop_heap(heads_.begin(), heads_.end(), &Cursor::later);
    const Next head = heads_.back();
    heads_.pop_back();
    const FrameRun &run = (*runs_)[head.run];
    // A run's next frame is queued only while this one is below last, so each run stops exactly on
    // its last frame.
    if (head.frame < run.last) {
      heads_.push_back(Next{head.frame + run.step, head.run});
      std::push_heap(heads_.begin(), heads_.end(), &Cursor::later);
    }
    // Frames leave the heap in increasing order, so a frame repeated by another run always equals
    // the frame just returned.
    if (started_ && head.frame == previous_) continue;
    started_ = true;
    previous_ = head.frame;
    frame = head.frame;
    return true;
  }
  return false;
}

}  // namespace ofxhost
