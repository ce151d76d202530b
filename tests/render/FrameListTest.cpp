// Frame lists as render farms write them: ranges, steps, lists, negative frames, repeats; each
// frame comes out once and in increasing order, and anything else is refused with a message
// naming the part that is wrong.
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>
#include <vector>

#include "host/FrameList.h"
#include "host/HostError.h"
#include "tests/support/CaseNames.h"

namespace {

// Drains a Cursor until next returns false, keeping the frames in the order it gives them, so the
// tests check order as well as content.
std::vector<long long> framesOf(const ofxhost::FrameList &list) {
  std::vector<long long> frames;
  ofxhost::FrameList::Cursor cursor(list);
  long long frame = 0;
  while (cursor.next(frame)) frames.push_back(frame);
  return frames;
}

// The name labels the instantiated test through NameField. The frames are the expected ones,
// increasing and without repeats.
struct ListCase {
  const char *name;
  const char *text;
  std::vector<long long> frames;
};

// Worked example: "1-10x4" steps through 1, 5 and 9, and 13 passes 10, so the run ends at 9.
// "-3-1" reads as -3 to 1, so the minus in front belongs to the first number.
const ListCase kLists[] = {
    {"one frame", "7", {7}},
    {"range", "1-5", {1, 2, 3, 4, 5}},
    {"every second frame", "1-9x2", {1, 3, 5, 7, 9}},
    {"step past the end stops at the last frame it reaches", "1-10x4", {1, 5, 9}},
    {"step longer than the range", "3-5x10", {3}},
    {"list of ranges and frames", "1-3,20,30-32", {1, 2, 3, 20, 30, 31, 32}},
    {"negative frame", "-5", {-5}},
    {"negative start", "-3-1", {-3, -2, -1, 0, 1}},
    {"negative range", "-10--8", {-10, -9, -8}},
    {"negative stepped range", "-9--1x4", {-9, -5, -1}},
    {"repeats rendered once", "5,5,4-6,6", {4, 5, 6}},
    {"out of order comes in order", "30,1-2,10", {1, 2, 10, 30}},
    {"ranges that meet merge", "1-3,4-6", {1, 2, 3, 4, 5, 6}},
    {"stepped run inside a range", "1-10,2-8x3", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
    {"stepped runs sharing frames", "1-13x3,1-13x2", {1, 3, 4, 5, 7, 9, 10, 11, 13}},
    {"stepped run half over a range", "1-4,3-11x2", {1, 2, 3, 4, 5, 7, 9, 11}},
    {"spaces around entries", " 1-2 , 4 ", {1, 2, 4}},
    {"ends of the int range", "2147483647,-2147483648", {INT_MIN, INT_MAX}},
};

class FrameLists : public ::testing::TestWithParam<ListCase> {};

// The count, first and last must match the walked frames. front and back need a case with at least
// one frame, and every case in kLists has one.
TEST_P(FrameLists, GiveEachFrameOnceInOrder) {
  const ListCase &c = GetParam();
  const ofxhost::FrameList list = ofxhost::FrameList::parse(c.text);
  EXPECT_EQ(framesOf(list), c.frames);
  EXPECT_EQ(list.count(), static_cast<long long>(c.frames.size()));
  EXPECT_EQ(list.first(), c.frames.front());
  EXPECT_EQ(list.last(), c.frames.back());
  // Each frame is in the list, and so is no neighbour the list does not name.
  const std::set<long long> named(c.frames.begin(), c.frames.end());
  for (const long long frame : c.frames) {
    EXPECT_TRUE(list.contains(frame)) << frame;
    // Checking frame plus and minus one catches off-by-one errors at run ends and steps. For
    // "1-9x2", frame 3 has neighbours 2 and 4, neither is named, so contains must say false for
    // both.
    for (const long long neighbour : {frame - 1, frame + 1}) {
      EXPECT_EQ(list.contains(neighbour), named.count(neighbour) == 1) << neighbour;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Lists, FrameLists, ::testing::ValuesIn(kLists), testsupport::NameField());

// Overlapping stepped runs against the set of their frames, counted by brute force.
TEST(FrameListOverlaps, MatchTheSetOfTheirFrames) {
  // Each run is first, last and step. The runs overlap and two of them start at -7; "33-33x1" is a
  // single frame.
  const std::vector<std::vector<long long>> runs = {{-7, 40, 3}, {0, 60, 5}, {10, 12, 1}, {-7, 40, 6}, {33, 33, 1}};
  std::string text;
  std::set<long long> expected;
  for (const auto &run : runs) {
    text += (text.empty() ? "" : ",") + std::to_string(run[0]) + "-" + std::to_string(run[1]) + "x" +
            std::to_string(run[2]);
    // Builds the expected set by stepping from first while not past last. The set drops the frames
    // that runs share and keeps them sorted.
    for (long long f = run[0]; f <= run[1]; f += run[2]) expected.insert(f);
  }
  const ofxhost::FrameList list = ofxhost::FrameList::parse(text);
  EXPECT_EQ(framesOf(list), std::vector<long long>(expected.begin(), expected.end())) << text;
  EXPECT_EQ(list.count(), static_cast<long long>(expected.size()));
  // The probe from -10 to 65 reaches beyond every run's ends, which are -7 and 60.
  for (long long f = -10; f <= 65; ++f) EXPECT_EQ(list.contains(f), expected.count(f) == 1) << f;
}

// Lists as long as the int range are counted, never expanded.
TEST(FrameListSizes, AreCountedWithoutWalkingTheFrames) {
  // The whole int range holds 2147483647 - (-2147483648) + 1 = 4294967296 frames, more than an int
  // can count.
  const ofxhost::FrameList every = ofxhost::FrameList::parse("-2147483648-2147483647");
  EXPECT_EQ(every.count(), 4294967296LL);
  EXPECT_EQ(every.first(), INT_MIN);
  EXPECT_EQ(every.last(), INT_MAX);
  // The two halves already cover every int, so 5 and 7-9x2 add nothing to the count.
  EXPECT_EQ(ofxhost::FrameList::parse("0-2147483647,-2147483648--1,5,7-9x2").count(), 4294967296LL);
  // Step 2 from INT_MIN keeps every second frame: 4294967296 / 2 = 2147483648.
  EXPECT_EQ(ofxhost::FrameList::parse("-2147483648-2147483647x2").count(), 2147483648LL);
}

// The message is the exact what() text the refusal must carry.
struct BadListCase {
  const char *name;
  const char *text;
  std::string message;
};

// The shared tail of the message for any entry that has none of the accepted shapes.
const std::string kForms = "is not a frame, FIRST-LAST or FIRST-LASTxSTEP (as in 7, 1-100, 1-100x2)";

// Refusals come in six kinds: an empty or blank list, an empty entry between commas, an unknown
// shape, a backwards range, a step out of its bounds, and a frame outside the int range.
const BadListCase kBadLists[] = {
    {"empty", "", "list is empty"},
    {"blank", "  ", "list is empty"},
    {"trailing comma", "1-5,", "list '1-5,' has an empty entry"},
    {"two commas", "1,,2", "list '1,,2' has an empty entry"},
    {"word", "all", "entry 'all' " + kForms},
    {"letters after a number", "12a", "entry '12a' " + kForms},
    {"open range", "1-", "entry '1-' " + kForms},
    {"step without a range", "5x2", "entry '5x2' " + kForms},
    {"step without a number", "1-10x", "entry '1-10x' " + kForms},
    {"negative step", "1-10x-2", "entry '1-10x-2' " + kForms},
    {"plus sign", "+3", "entry '+3' " + kForms},
    {"colon step", "1-10:2", "entry '1-10:2' " + kForms},
    {"double minus", "--5", "entry '--5' " + kForms},
    {"backwards", "5-2", "range '5-2' ends before it starts"},
    {"step zero", "1-10x0", "entry '1-10x0' has a step outside 1 to 4294967295"},
    {"beyond the int range", "2147483648", "entry '2147483648' holds a frame outside -2147483648 to 2147483647"},
    {"far beyond the int range", "1-99999999999999999999999",
     "entry '1-99999999999999999999999' holds a frame outside -2147483648 to 2147483647"},
};

class BadFrameLists : public ::testing::TestWithParam<BadListCase> {};

// parse must throw HostError. If it returns, FAIL ends the test, and any other exception escapes
// uncaught and fails it too.
TEST_P(BadFrameLists, AreRefusedWithAClearMessage) {
  const BadListCase &c = GetParam();
  try {
    ofxhost::FrameList::parse(c.text);
    FAIL() << "accepted '" << c.text << "'";
  } catch (const ofxhost::HostError &e) {
    EXPECT_EQ(std::string(e.what()), c.message);
  }
}

INSTANTIATE_TEST_SUITE_P(Lists, BadFrameLists, ::testing::ValuesIn(kBadLists), testsupport::NameField());

}  // namespace
