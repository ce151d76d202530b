/*
 * Builds picture files that no camera writes, for tests of the picture reader. tiffBytes lays out
 * a little-endian TIFF as a header, one directory, the directory values too long to fit inline,
 * and then the caller's pixel bytes. withExrAttributes inserts raw attributes just before the zero
 * byte that ends an OpenEXR file's first header, and exrIntAttribute builds one such attribute.
 * cutFile truncates a file on disk in place.
 */
#include "tests/render/support/HostilePictures.h"

#include <unistd.h>

#include <cstring>
#include <map>

#include "tests/support/Files.h"

namespace render_test {

const char kMinIsWhiteTiffFixture[] = "min_is_white_rgba_zip.tif";
const char kExrAttributeBombFixture[] = "exr_attribute_bomb.exr";

std::string fixturePath(const std::string& name) { return std::string(RENDER_FIXTURES_DIR) + "/" + name; }

namespace {

// Appends the low byte first, so only the low 16 bits of v are written; for example, 0x1234
// becomes 0x34 then 0x12.
void put16(std::string& out, uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}

void put32(std::string& out, uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

}  // namespace

std::string tiffBytes(const TiffLayout& layout) {
  // The product is taken in 64 bits and then narrowed to 32 bits; for example, 2 × 3 × 4 samples ×
  // 8 bits / 8 gives 24 bytes, however long layout.pixels is.
  const uint32_t declared =
      static_cast<uint32_t>(static_cast<uint64_t>(layout.width) * layout.height * layout.samples * layout.bits / 8);
  const uint16_t kShort = 3, kLong = 4;
  struct Entry {
    uint16_t type;
    std::vector<uint32_t> values;
  };
  // The std::map keeps the entries in ascending tag order, and both passes below walk them in that
  // same order.
  std::map<uint16_t, Entry> entries = {
      {256, {kLong, {static_cast<uint32_t>(layout.width)}}},
      {257, {kLong, {static_cast<uint32_t>(layout.height)}}},
      {258, {kShort, std::vector<uint32_t>(static_cast<size_t>(layout.samples), static_cast<uint32_t>(layout.bits))}},
      {259, {kShort, {1}}},
      {262, {kShort, {static_cast<uint32_t>(layout.photometric)}}},
      {273, {kLong, {0}}},  // the strip's offset, known once the layout is
      {277, {kShort, {static_cast<uint32_t>(layout.samples)}}},
      {278, {kLong, {static_cast<uint32_t>(layout.height)}}},
      {279, {kLong, {declared}}},
      {284, {kShort, {1}}},
  };
  if (!layout.extraSamples.empty()) {
    entries[338] = {kShort, std::vector<uint32_t>(layout.extraSamples.begin(), layout.extraSamples.end())};
  }
  // Header, the directory, then the values longer than 4 bytes, then the strip.
  const uint32_t directoryEnd = 8 + 2 + 12 * static_cast<uint32_t>(entries.size()) + 4;
  std::string extra;
  std::string directory;
  put16(directory, static_cast<uint32_t>(entries.size()));
  uint32_t stripOffset = directoryEnd;
  // The first pass adds up the values that will not fit inline, so that the strip starts after
  // them; with 4 samples, the 4 shorts take 8 bytes, giving a strip offset of 134 + 8 = 142.
  for (const auto& entry : entries) {
    const size_t bytes = entry.second.values.size() * (entry.second.type == kShort ? 2u : 4u);
    if (bytes > 4) stripOffset += static_cast<uint32_t>(bytes);
  }
  for (auto& entry : entries) {
    // The strip offset is a single long, so it fits inline and does not change the sum from the
    // first pass.
    if (entry.first == 273) entry.second.values = {stripOffset};
    std::string value;
    for (const uint32_t v : entry.second.values) (entry.second.type == kShort ? put16 : put32)(value, v);
    put16(directory, entry.first);
    put16(directory, entry.second.type);
    put32(directory, static_cast<uint32_t>(entry.second.values.size()));
    // A value of up to 4 bytes is stored in the entry itself and padded with zeros to 4 bytes.
    if (value.size() <= 4) {
      directory += value + std::string(4 - value.size(), '\0');
    } else {
      // A longer value is stored after the directory, at its running place in `extra`; because the
      // passes share one order, `extra` ends exactly at stripOffset.
      put32(directory, directoryEnd + static_cast<uint32_t>(extra.size()));
      extra += value;
    }
  }
  put32(directory, 0);  // no further directory
  // The first directory is placed at offset 8, directly after this header.
  std::string file("II*\0", 4);
  put32(file, 8);
  return file + directory + extra + layout.pixels;
}

std::string withExrAttributes(const std::string& exr, const std::vector<std::string>& attributes) {
  // Walk the first header's attributes to the zero byte that ends it.
  size_t at = 8;
  // Each attribute is a name, a type, a 4-byte size and a value of that size; the loop stops at
  // the zero byte that ends the header.
  while (at < exr.size() && exr[at] != '\0') {
    at = exr.find('\0', at) + 1;  // name
    at = exr.find('\0', at) + 1;  // type
    int32_t size = 0;
    std::memcpy(&size, exr.data() + at, 4);
    at += 4 + static_cast<size_t>(size);
  }
  std::string added;
  for (const std::string& attribute : attributes) added += attribute;
  // The new attributes go before the terminator, so they become part of the first header.
  return exr.substr(0, at) + added + exr.substr(at);
}

std::string exrIntAttribute(const std::string& name, int32_t value) {
  // The literal contains zero bytes, so its length of 5 must be given; this yields name, zero
  // byte, "int", zero byte, followed by a size of 4 and the value.
  std::string attribute = name + std::string("\0int\0", 5);
  put32(attribute, 4);
  put32(attribute, static_cast<uint32_t>(value));
  return attribute;
}

// An empty or unreadable file returns false without writing anything; otherwise the cut length is
// rounded down, so a fraction of 0.5 of 1001 bytes keeps 500.
bool cutFile(const std::string& path, double fraction) {
  const std::string bytes = testsupport::readFile(path);
  if (bytes.empty()) return false;
  return testsupport::writeFile(path,
                                bytes.substr(0, static_cast<size_t>(static_cast<double>(bytes.size()) * fraction)));
}

}  // namespace render_test
