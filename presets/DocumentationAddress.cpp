#include "presets/DocumentationAddress.h"

#include <climits>
#include <cstdlib>

#include "presets/PresetManager.h"

namespace {

const char* const kPageInBundle = "/Contents/Resources/docs/index.html";
const char* const kStandardPluginFolder = "/usr/OFX/Plugins/";

bool isUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

}  // namespace

std::string DocumentationAddress::pagePathInBundle(const std::string& bundlePath) { return bundlePath + kPageInBundle; }

std::string DocumentationAddress::pagePath(const std::string& bundleName, const std::string& loadedBundlePath) {
  // Example: a bundle name of Blur gives
  // /usr/OFX/Plugins/Blur.ofx.bundle/Contents/Resources/docs/index.html. This standard path is
  // also the result whenever the loaded path is empty.
  const std::string standard = pagePathInBundle(kStandardPluginFolder + bundleName + ".ofx.bundle");
  if (loadedBundlePath.empty()) return standard;
  const std::string loaded = pagePathInBundle(loadedBundlePath);
  if (PresetManager::fileExists(loaded)) return loaded;
  if (PresetManager::fileExists(standard)) return standard;
  // When neither page exists, the loaded bundle's path is still returned, so the opener reports
  // the missing file at the loaded location.
  return loaded;
}

std::string DocumentationAddress::fileUrl(const std::string& absolutePath) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string url = "file://";
  for (const char ch : absolutePath) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (isUnreserved(c) || c == '/') {
      url += ch;
    } else {
      url += '%';
      // The high nibble comes first. For example, a blank (0x20) becomes "%20". A multi-byte UTF-8
      // character becomes one %XX per byte.
      url += kHex[c >> 4];
      url += kHex[c & 0x0F];
    }
  }
  return url;
}

std::string DocumentationAddress::address(const std::string& bundleName, const std::string& loadedBundlePath) {
  return fileUrl(pagePath(bundleName, loadedBundlePath));
}

std::string DocumentationAddress::loadedBundlePath() {
  const std::string module = PresetManager::currentModulePath();
  if (module.empty()) return std::string();
  // A host may load the module by a relative path or through a link; a file:// address
  // and the factory folder need the real absolute location.
  char resolved[PATH_MAX];
  // realpath fails when the file does not exist. The empty result then makes pagePath use the
  // standard location.
  if (realpath(module.c_str(), resolved) == nullptr) return std::string();
  return PresetManager::bundlePathFromModulePath(resolved);
}
