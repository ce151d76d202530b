/*
 * Turns the renderer's argument list into a RenderRequest, and expands the frame field of a path
 * for one frame. parseRenderCommandLine reads the arguments once, in any order. Each option that
 * takes a value gets it through a helper that also moves the index past it. The first malformed,
 * repeated or conflicting option throws a HostError carrying the message, and the checks between
 * options run after the loop. findFrameField does the work for both hasFramePattern and
 * pathForFrame, so the check and the expansion read a pattern the same way. "%%" is skipped while
 * searching and turned into one "%" by unescapePercent.
 */
#include "host/RenderCommandLine.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "host/HostError.h"
#include "host/MultiThreadSuite.h"
#include "host/PluginChoice.h"

namespace ofxhost {
namespace {

// Accepts a signed decimal that fills the whole text; strtoll lets a leading sign and whitespace
// through. Trailing text, overflow, or a value outside int returns false and leaves `value`
// untouched. For example, "3000000000" fits a long long but exceeds INT_MAX, so it is rejected.
bool parseInteger(const std::string &text, int &value) {
  if (text.empty()) return false;
  char *end = nullptr;
  errno = 0;
  const long long parsed = std::strtoll(text.c_str(), &end, 10);
  // `end == text.c_str()` catches text with no digits at all, such as "-".
  if (end == text.c_str() || *end != '\0' || errno != 0 || parsed < INT_MIN || parsed > INT_MAX) return false;
  value = static_cast<int>(parsed);
  return true;
}

// A whole number 1..largest, in 64 bits.
bool parseCount(const std::string &text, long long largest, long long &value) {
  // Requiring a digit first rejects what strtoll would otherwise accept: "+5", " 5" and "-1" all
  // fail here. It also means `end` always moves past at least one digit.
  if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) return false;
  char *end = nullptr;
  errno = 0;
  const long long parsed = std::strtoll(text.c_str(), &end, 10);
  if (*end != '\0' || errno != 0 || parsed < 1 || parsed > largest) return false;
  value = parsed;
  return true;
}

std::pair<std::string, std::string> splitAssignment(const std::string &option, const std::string &text) {
  const size_t equals = text.find('=');
  // Splits at the first '=', so "a=b=c" gives the name "a" and the value "b=c". An empty name
  // ("=x") or an empty value ("x=") throws.
  if (equals == std::string::npos || equals == 0 || equals + 1 == text.size()) {
    throw HostError(option + " expects NAME=VALUE, got '" + text + "'");
  }
  return {text.substr(0, equals), text.substr(equals + 1)};
}

// The frame field of a pattern: its position, length and zero-padding width; false when
// there is none. Throws for more than one field or a malformed one.
bool findFrameField(const std::string &path, size_t &start, size_t &length, int &width) {
  bool found = false;
  for (size_t i = 0; i < path.size(); ++i) {
    if (path[i] != '%') continue;
    // "%%" is a literal percent; skipping its second '%' keeps "%%d" from being read as a field.
    if (i + 1 < path.size() && path[i + 1] == '%') {
      ++i;
      continue;
    }
    size_t j = i + 1;
    int digits = 0;
    while (j < path.size() && std::isdigit(static_cast<unsigned char>(path[j]))) {
      digits = digits * 10 + (path[j] - '0');
      // The width is checked while its digits build up, so a long run of digits cannot overflow
      // `digits`; "%033d" throws at its third digit.
      if (digits > 32) throw HostError("frame pattern too wide in '" + path + "'");
      ++j;
    }
    // Anything but 'd' after '%' and its digits throws, and so does a lone '%' at the end of the
    // path.
    if (j >= path.size() || path[j] != 'd') throw HostError("bad frame pattern in '" + path + "' (use %d or %04d)");
    // The form is checked before the count, so a malformed second field is reported as malformed.
    if (found) throw HostError("more than one frame pattern in '" + path + "'");
    found = true;
    start = i;
    // The length runs from '%' through 'd': "%04d" gives length 4 and width 4, "%d" length 2 and
    // width 0.
    length = j + 1 - i;
    width = digits;
    // The loop's ++i then steps past the 'd'.
    i = j;
  }
  return found;
}

// WxH: two whole numbers 1..the largest picture side.
void parseSize(const std::string &text, RenderRequest &request) {
  // Splits at the first lowercase 'x'. For "1920x1080x2" the height text is "1080x2", which
  // parseCount rejects.
  const size_t x = text.find('x');
  long long width = 0, height = 0;
  if (x == std::string::npos || !parseCount(text.substr(0, x), kLargestImageSide, width) ||
      !parseCount(text.substr(x + 1), kLargestImageSide, height)) {
    throw HostError("--size expects WIDTHxHEIGHT (whole numbers 1 to " + std::to_string(kLargestImageSide) +
                    "), got '" + text + "'");
  }
  // Both values were bounded by kLargestImageSide before this narrowing.
  request.width = static_cast<int>(width);
  request.height = static_cast<int>(height);
}

// Keeps one '%' of each "%%" pair and copies every other character, a lone '%' included. For
// example, "100%%_" becomes "100%_".
std::string unescapePercent(const std::string &text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    out += text[i];
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == '%') ++i;
  }
  return out;
}

// A finite number above 0 and at most `largest`, written whole (no text after it).
bool parseRatio(const std::string &text, double largest, double &value) {
  if (text.empty()) return false;
  char *end = nullptr;
  errno = 0;
  const double number = std::strtod(text.c_str(), &end);
  // The bounds are written negated so that NaN fails both of them. Infinity fails the upper bound,
  // and any trailing text fails the end check.
  if (errno != 0 || end != text.c_str() + text.size() || !(number > 0.0) || !(number <= largest)) return false;
  value = number;
  return true;
}

}  // namespace

// A malformed pattern throws from findFrameField instead of returning false.
bool hasFramePattern(const std::string &path) {
  size_t start = 0, length = 0;
  int width = 0;
  return findFrameField(path, start, length, width);
}

std::string pathForFrame(const std::string &path, long long frame) {
  size_t start = 0, length = 0;
  int width = 0;
  // With no field, every frame gets the same path, with only "%%" collapsed.
  if (!findFrameField(path, start, length, width)) return unescapePercent(path);
  // The magnitude as unsigned, so that the most negative number has one too.
  const unsigned long long magnitude = frame < 0 ? 0ull - static_cast<unsigned long long>(frame) : frame;
  std::string number = std::to_string(magnitude);
  // The zero-padding happens before the sign is added, so the minus does not count toward the
  // width. Frame -7 with "%04d" gives "-0007", where printf gives "-007". A number longer than the
  // width is kept whole.
  if (static_cast<int>(number.size()) < width) number.insert(0, static_cast<size_t>(width) - number.size(), '0');
  if (frame < 0) number.insert(0, "-");
  // The text before and after the field is unescaped separately, so the inserted number is never
  // rescanned.
  return unescapePercent(path.substr(0, start)) + number + unescapePercent(path.substr(start + length));
}

RenderRequest parseRenderCommandLine(const std::vector<std::string> &arguments) {
  RenderRequest request;
  // Returns the next argument and moves the loop index past it, so that value is never read again
  // as an option. It throws when the option is last. A value that starts with '-' is taken as it
  // stands: "--output -x" sets the output to "-x".
  auto value = [&](size_t &i, const std::string &option) -> const std::string & {
    if (i + 1 >= arguments.size()) throw HostError(option + " needs a value");
    return arguments[++i];
  };

  // The first argument that is not an option becomes the bundle, whether it comes before or after
  // the options.
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string &arg = arguments[i];
    if (arg == "--help" || arg == "-h") {
      request.help = true;
    } else if (arg == "--list") {
      request.list = true;
    } else if (arg == "--cuda") {
      request.cuda = true;
    } else if (arg == "--quiet" || arg == "-q") {
      request.quiet = true;
    } else if (arg == "--skip-existing") {
      request.skipExisting = true;
    } else if (arg == "--print-frames") {
      request.printFrames = true;
    } else if (arg == "--threads") {
      const std::string &text = value(i, arg);
      long long threads = 0;
      if (!parseCount(text, kMaxHostThreads, threads)) {
        throw HostError("--threads expects a whole number from 1 to " + std::to_string(kMaxHostThreads) + ", got '" +
                        text + "'");
      }
      request.threads = static_cast<int>(threads);
    } else if (arg == "--resize-inputs") {
      request.resizeInputs = true;
    } else if (arg == "--render-scale" || arg == "--pixel-aspect") {
      const std::string &text = value(i, arg);
      const bool scale = arg == "--render-scale";
      double number = 0.0;
      // --render-scale is bounded by 1 and --pixel-aspect by 100; zero and negative values fail
      // for both.
      if (!parseRatio(text, scale ? 1.0 : 100.0, number)) {
        throw HostError(
            arg + (scale ? " expects a number above 0 and at most 1" : " expects a number above 0 and at most 100") +
            ", got '" + text + "'");
      }
      (scale ? request.renderScale : request.pixelAspect) = number;
    } else if (arg == "--input" || arg == "-i") {
      request.inputs.push_back(splitAssignment(arg, value(i, arg)));
    } else if (arg == "--preset") {
      // A repeat is caught before its value is read. An empty value is caught after it is stored,
      // which still throws.
      if (!request.preset.empty()) throw HostError("--preset given twice");
      request.preset = value(i, arg);
      if (request.preset.empty()) throw HostError("--preset needs a preset name");
    } else if (arg == "--set" || arg == "-s") {
      request.settings.push_back(splitAssignment(arg, value(i, arg)));
    } else if (arg == "--output" || arg == "-o") {
      if (!request.output.empty()) throw HostError("--output given twice");
      request.output = value(i, arg);
    } else if (arg == "--exr-type") {
      const std::string &text = value(i, arg);
      if (text != "half" && text != "float") throw HostError("--exr-type expects half or float, got '" + text + "'");
      request.exrType = text == "half" ? ExrPixelType::Half : ExrPixelType::Float;
    } else if (arg == "--exr-compression") {
      const std::string &text = value(i, arg);
      if (!isExrCompression(text)) {
        throw HostError(
            "--exr-compression expects one of none, rle, zips, zip, piz, pxr24, b44, b44a, dwaa, dwab, got '" + text +
            "'");
      }
      request.exrCompression = text;
    } else if (arg == "--max-pixels") {
      // COUNT[,SIDE]: pixels per picture and, optionally, pixels per side.
      const std::string &text = value(i, arg);
      const size_t comma = text.find(',');
      ImageLimits limits;
      // Without a comma, substr(0, npos) is the whole text, and maxSide keeps the value
      // ImageLimits gives it by default.
      if (!parseCount(text.substr(0, comma), kLargestImagePixels, limits.maxPixels) ||
          (comma != std::string::npos && !parseCount(text.substr(comma + 1), kLargestImageSide, limits.maxSide))) {
        throw HostError("--max-pixels expects COUNT or COUNT,SIDE (whole numbers, COUNT at most " +
                        std::to_string(kLargestImagePixels) + ", SIDE at most " + std::to_string(kLargestImageSide) +
                        "), got '" + text + "'");
      }
      request.limits = limits;
    } else if (arg == "--plugin") {
      if (!request.plugin.empty()) throw HostError("--plugin given twice");
      request.plugin = value(i, arg);
      if (request.plugin.empty()) throw HostError("--plugin needs a plug-in identifier");
    } else if (arg == "--context") {
      if (!request.context.empty()) throw HostError("--context given twice");
      request.context = value(i, arg);
      // An empty result from contextFromName is taken to mean the name is unknown.
      if (contextFromName(request.context).empty()) {
        throw HostError("--context expects one of " + contextNameList() + ", got '" + request.context + "'");
      }
    } else if (arg == "--size") {
      // A width above 0 marks a --size already given, since parseSize only stores values from 1
      // up.
      if (request.width > 0 || !request.like.empty()) throw HostError("give one --size or --like");
      parseSize(value(i, arg), request);
    } else if (arg == "--like") {
      if (request.width > 0 || !request.like.empty()) throw HostError("give one --size or --like");
      request.like = value(i, arg);
      if (request.like.empty()) throw HostError("--like needs a picture file");
    } else if (arg == "--frame") {
      if (request.frameGiven) throw HostError("give one --frame or --frames");
      const std::string &text = value(i, arg);
      int frame = 0;
      if (!parseInteger(text, frame)) throw HostError("--frame expects a whole number, got '" + text + "'");
      // A single frame is stored as the range from that frame to itself.
      request.frames = FrameList::range(frame, frame);
      request.frameGiven = true;
    } else if (arg == "--frames") {
      if (request.frameGiven) throw HostError("give one --frame or --frames");
      try {
        request.frames = FrameList::parse(value(i, arg));
      } catch (const HostError &e) {
        // The FrameList message is prefixed with the option name, so the user sees which argument
        // failed.
        throw HostError(std::string("--frames ") + e.what());
      }
      request.frameGiven = true;
    } else if (!arg.empty() && arg[0] == '-') {
      std::string rest;
      // The error quotes the rest of the command line, from the unknown option on.
      for (size_t k = i; k < arguments.size(); ++k) rest += (k == i ? "" : " ") + arguments[k];
      throw HostError("unknown arguments: " + rest);
    } else if (request.bundle.empty()) {
      request.bundle = arg;
    } else {
      throw HostError("unexpected argument '" + arg + "' (the bundle is '" + request.bundle + "')");
    }
  }

  // --help skips every later check, even the bundle. --list needs only the bundle.
  if (request.help) return request;
  if (request.bundle.empty()) throw HostError(request.list ? "--list needs a bundle path" : "no bundle given");
  if (request.list) return request;
  if (request.output.empty()) throw HostError("no --output given");
  // A list of several frames needs a field in the output path so that each frame gets its own
  // file.
  if (request.frames.count() > 1 && !hasFramePattern(request.output)) {
    throw HostError("--output needs a frame pattern such as out.%04d.exr to render a range");
  }
  if (request.printFrames && !request.frameGiven) throw HostError("--print-frames needs --frame or --frames");
  // Validates the pattern's form (throws for a malformed one).
  (void)hasFramePattern(request.output);
  // Input paths with a malformed field are rejected here, before any file is opened.
  for (const auto &input : request.inputs) (void)hasFramePattern(input.second);
  return request;
}

}  // namespace ofxhost
